/*
 * Writes amounts, dates and times in fixed Brazilian patterns that are built by hand rather than
 * through the locale. Both amount functions share one routine that rounds to the cent and differs
 * only in thousands grouping.
 */
#include "common/BrazilianFormat.h"

#include <cmath>

namespace {

QString formatAmount(double value, bool grouped)
{
    // The minus sign is kept only when the amount is still nonzero after rounding to the cent, so
    // -0.004 prints "0,00".
    const bool negative = value < 0 && std::llround(std::fabs(value) * 100) != 0;
    const long long cents = std::llround(std::fabs(value) * 100.0);
    QString whole = QString::number(cents / 100);
    if (grouped) {
        // A point goes in every three digits counted from the right: "1234567" becomes
        // "1.234.567".
        for (qsizetype i = whole.size() - 3; i > 0; i -= 3)
            whole.insert(i, QLatin1Char('.'));
    }
    const QString frac = QStringLiteral("%1").arg(cents % 100, 2, 10, QLatin1Char('0'));
    return (negative ? QStringLiteral("-") : QString()) + whole + QLatin1Char(',') + frac;
}

} // namespace

QString FormatAmount(double value)
{
    return formatAmount(value, true);
}

QString FormatAmountPlain(double value)
{
    return formatAmount(value, false);
}

QString FormatDate(const QDate& date)
{
    // An invalid date or time gives an empty text instead of a partial pattern.
    return date.isValid() ? date.toString(QStringLiteral("dd/MM/yyyy")) : QString();
}

QString FormatTime(const QTime& time)
{
    return time.isValid() ? time.toString(QStringLiteral("HH:mm:ss")) : QString();
}

QString FormatDateTime(const QDateTime& dt)
{
    return dt.isValid() ? FormatDate(dt.date()) + QLatin1Char(' ') + FormatTime(dt.time()) : QString();
}
