#pragma once

#include "common/DocumentNumber.h"

#include <QString>
#include <functional>

class QLineEdit;
class QWidget;

// Applies the document-number exit rule to a field: an invalid number is
// reported in a warning box, the field emptied and focused again; a character
// that is not a number is reported in the standard error box and the field
// kept, unless `unreadable` says to refuse it as an invalid number.
// textToTest is what the screen measures (as typed, or stripped).
// Returns true when the number passed (or was empty).
bool ApplyDocumentNumberCheck(QWidget* parent, QLineEdit* field, const QString& textToTest,
    UnreadableCharacter unreadable = UnreadableCharacter::ConversionError);

// Filters a typed key for a document field: digits and Backspace pass, and
// the letters A-Z of an alphanumeric CNPJ (typed in either case) pass as
// capitals. Returns the text to insert, or an empty text to drop the key.
QString FilterDocumentKey(const QString& typed);

// What a field keeps of a text given to it: the characters to insert.
using DocumentInputFilter = std::function<QString(const QString&)>;

// Every way text enters the field (typed keys, Ctrl+V and Shift+Ins, the
// context menu's paste, drag and drop) goes through the one filter; what it
// keeps is inserted as the user's own edit, so the field counts as changed.
// Keys that type nothing (Backspace, arrows, shortcuts) pass untouched.
void FilterDocumentInput(QLineEdit* field, DocumentInputFilter filter);
