#pragma once

#include <QString>

class QLineEdit;
class QWidget;

// Applies the document-number exit rule to a field: an invalid number is
// reported in a warning box, the field emptied and focused again; a character
// that is not a number is reported in the standard error box and the field
// kept. textToTest is what the screen measures (as typed, or stripped).
// Returns true when the number passed (or was empty).
bool ApplyDocumentNumberCheck(QWidget* parent, QLineEdit* field, const QString& textToTest);

// Filters a typed key for a document field: digits and Backspace pass, and
// the letters A-Z of an alphanumeric CNPJ (typed in either case) pass as
// capitals. Returns the text to insert, or an empty text to drop the key.
QString FilterDocumentKey(const QString& typed);
