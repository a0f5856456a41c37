/*
 * Builds each CNAB field as bytes. Normalize reduces any text to the layout's ASCII subset, and
 * Alpha pads and cuts it. Digits and Number zero-fill numeric fields and return empty rather than
 * cut. Cents turns an amount into whole cents, and Date and ReadDate convert to and from DDMMAA.
 */
#include "remittance/cnab/CnabText.h"

#include <cmath>

namespace CnabText {

bool IsAllowed(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ' || c == '.' || c == ',' || c == '-' || c == '/';
}

QByteArray Normalize(const QString& text)
{
    // The compatibility decomposition splits "É" into "E" and its accent
    // and "ª" into "a"; what is left outside ASCII becomes a blank.
    const QString decomposed = text.normalized(QString::NormalizationForm_KD);
    QByteArray out;
    out.reserve(decomposed.size());
    // True when the last byte written was a blank, or when nothing is written yet; runs of refused
    // characters collapse into one blank and none leads.
    bool blank = true; // no blank at the start
    for (const QChar c : decomposed) {
        if (c.category() == QChar::Mark_NonSpacing || c.category() == QChar::Mark_SpacingCombining
            || c.category() == QChar::Mark_Enclosing)
            continue;
        char ascii = ' ';
        // Checked before the ASCII branch because '&' is not in the allowed set and would
        // otherwise become a blank.
        if (c == QLatin1Char('&')) {
            ascii = 'E';
        } else if (c.unicode() < 0x80) {
            const char upper = char(QChar::toUpper(c.unicode()));
            if (IsAllowed(upper))
                ascii = upper;
        }
        if (ascii == ' ') {
            if (!blank)
                out.append(' ');
            blank = true;
            continue;
        }
        out.append(ascii);
        blank = false;
    }
    // Runs are already collapsed, so at most one blank can trail.
    if (out.endsWith(' '))
        out.chop(1);
    return out;
}

QByteArray Alpha(const QString& text, int width)
{
    // A cut may leave a blank at the end; it does no harm since the padding adds blanks anyway.
    QByteArray out = Normalize(text).left(width);
    out.append(width - out.size(), ' ');
    return out;
}

QByteArray Digits(const QString& digits, int width)
{
    if (digits.size() > width)
        return {};
    // Empty digits give a field of zeros.
    QByteArray out(width - digits.size(), '0');
    for (const QChar c : digits) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return {};
        out.append(char(c.unicode()));
    }
    return out;
}

QByteArray Number(qint64 value, int width)
{
    if (value < 0)
        return {};
    return Digits(QString::number(value), width);
}

std::optional<qint64> Cents(double value)
{
    if (!std::isfinite(value) || value < 0 || value >= 1e15)
        return std::nullopt;
    // 0.29 * 100 is 28.999999999999996 as a double, and llround gives 29; the 1e15 bound keeps the
    // product below 1e17, inside qint64.
    return std::llround(value * 100.0);
}

QByteArray Date(const QDate& date)
{
    if (!date.isValid())
        return QByteArray(6, '0');
    return date.toString(QStringLiteral("ddMMyy")).toLatin1();
}

QDate ReadDate(const QByteArray& ddmmyy)
{
    if (ddmmyy.size() != 6)
        return {};
    for (const char c : ddmmyy) {
        if (c < '0' || c > '9')
            return {};
    }
    // "150724" gives 15 July 2024; "310224" gives an invalid date, since QDate refuses 31
    // February.
    return QDate(2000 + ddmmyy.mid(4, 2).toInt(), ddmmyy.mid(2, 2).toInt(), ddmmyy.left(2).toInt());
}

} // namespace CnabText
