#pragma once

#include <QString>

// Brazilian taxpayer numbers: the CPF of a person (11 digits) and the CNPJ of
// a firm (14 characters). Both end in two numeric check digits. Since July
// 2026 the first 12 characters of a CNPJ may also be capital letters A-Z,
// each counting as its character code minus 48 (digits keep their values).

// The text without any '.', ',', '-', '/' or ':'; every other character kept.
QString StripPunctuation(const QString& text);

// The characters StripPunctuation removes, for SQL's translate() on a column
// that older versions may have stored with its mask's punctuation.
inline constexpr const char* DocumentPunctuation = ".,-/:";

// Check-digit tests. The last two characters are the check digits; the
// characters before them are summed, skipping '.', '-' and '/'. Neither test
// counts the digits: callers choose the test by the text's length.
// A character that cannot be read as a number makes the test fail and, when
// conversionError is given, describes the character there.
bool ValidCPF(const QString& text, QString* conversionError = nullptr);
bool ValidCNPJ(const QString& text, QString* conversionError = nullptr);

// The rule every document-number field applies when the user leaves it.
struct DocumentCheck {
    enum class Outcome {
        Valid, // passed, or empty (not tested)
        Invalid, // warn with message, empty the field, focus it again
        ConversionError, // a character that is not a number: error box, field kept
    };
    Outcome outcome = Outcome::Valid;
    QString message;

    bool valid() const { return outcome == Outcome::Valid; }
};
// What becomes of a character that cannot be read as a number.
enum class UnreadableCharacter {
    ConversionError, // the error box, the field kept
    Invalid, // refused as an invalid number of the text's length
};
DocumentCheck DocumentNumberCheck(
    const QString& text, UnreadableCharacter unreadable = UnreadableCharacter::ConversionError);

// Display masks. The value's characters fill the digit positions in order and
// the literals '.', '/', '-' stand between them; positions beyond a short
// value show as blanks, and characters beyond the last position are appended.
QString ApplyDocumentMask(const QString& value, const QString& pattern);
QString FormatCPF(const QString& value); // 000.000.000-00
QString FormatCNPJ(const QString& value); // 00.000.000/0000-00

// The number a field shows through a display mask: the text without the
// mask's punctuation and without the blanks the mask shows around a short
// number. A blank among the characters stays.
QString UnmaskDocument(const QString& shown);

// A payer's number, without surrounding blanks and without punctuation (a
// number stored with its mask's points, slash and hyphen is masked afresh):
// through the CPF mask when it has fewer than 12 characters, otherwise
// through the CNPJ mask.
QString FormatDocument(const QString& value);
