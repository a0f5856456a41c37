/*
 * Computes the module-11 check digit of an NF-e access key; IsValid checks the length and compares
 * the key's last character with CheckDigit's result on the first 43.
 */
#include "remittance/cnab/NfeAccessKey.h"

namespace NfeAccessKey {

int CheckDigit(const QString& first43)
{
    if (first43.size() != Length - 1)
        return -1;
    int sum = 0;
    int weight = 2;
    for (qsizetype i = first43.size() - 1; i >= 0; --i) {
        const QChar c = first43.at(i);
        int value = -1;
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            value = c.unicode() - '0';
        else if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            value = c.unicode() - 48;
        if (value < 0)
            return -1;
        sum += value * weight;
        // Weights run 2, 3, ... 9 and back to 2, from the rightmost character; 'A' counts 17.
        weight = weight == 9 ? 2 : weight + 1;
    }
    const int remainder = sum % 11;
    // Remainder 3 gives 8; the result is always 0 to 9, one character.
    return remainder < 2 ? 0 : 11 - remainder;
}

bool IsValid(const QString& key)
{
    if (key.size() != Length)
        return false;
    const QChar last = key.at(Length - 1);
    const int digit = CheckDigit(key.left(Length - 1));
    return digit >= 0 && last == QChar(u'0' + digit);
}

} // namespace NfeAccessKey
