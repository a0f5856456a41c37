#include "ui/PhoneField.h"

#include "common/Phone.h"

#include <QLineEdit>

namespace {

qsizetype digitCount(QStringView text)
{
    qsizetype n = 0;
    for (QChar c : text)
        n += (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ? 1 : 0;
    return n;
}

// The position just after the given number of digits of the text.
int positionAfterDigits(const QString& text, qsizetype digits)
{
    int pos = text.startsWith(QLatin1Char('(')) ? 1 : 0;
    for (int i = 0; i < text.size() && digits > 0; ++i) {
        if (text.at(i).isDigit()) {
            --digits;
            pos = i + 1;
        }
    }
    return pos;
}

} // namespace

void InstallPhoneInput(QLineEdit* field)
{
    QObject::connect(field, &QLineEdit::textEdited, field, [field](const QString& text) {
        const QString laidOut = FormatPhone(text);
        if (laidOut == text)
            return;
        // The caret stays after the digit it followed.
        const qsizetype before = digitCount(QStringView(text).left(field->cursorPosition()));
        field->setText(laidOut);
        field->setModified(true); // the user's edit, though laid out anew
        field->setCursorPosition(positionAfterDigits(laidOut, before));
    });
}
