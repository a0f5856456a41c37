/*
 * Small string helpers: repeating a text, zero-padding to a width, and keeping only the ASCII
 * digits.
 */
#include "common/TextUtils.h"

#include <algorithm>

QString Replicate(const QString& text, int count)
{
    QString out;
    for (int i = 0; i < count; ++i)
        out += text;
    return out;
}

QString PadZeros(const QString& text, int length)
{
    const QString trimmed = text.trimmed();
    const int missing = length - int(trimmed.size());
    if (missing <= 0)
        return trimmed;
    // Example: " 42 " padded to length 5 trims to "42", lacks 3 characters and gives "00042"; the
    // cap of 50 limits how many zeros are added, not the length of the text.
    return Replicate(QStringLiteral("0"), std::min(missing, 50)) + trimmed;
}

QString DigitsOf(const QString& text)
{
    QString digits;
    for (QChar c : text) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digits.append(c);
    }
    return digits;
}
