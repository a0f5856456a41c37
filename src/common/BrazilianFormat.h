#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

// Amounts, dates and times in the Brazilian forms that screens, paper and the
// export file use, whatever the machine's locale says.

// "1.234,56": two decimals, point for thousands, comma for decimals.
QString FormatAmount(double value);
// "1234,56": two decimals and no grouping.
QString FormatAmountPlain(double value);
QString FormatDate(const QDate& date); // dd/MM/yyyy
QString FormatTime(const QTime& time); // hh:mm:ss (24 hours)
QString FormatDateTime(const QDateTime& dt); // dd/MM/yyyy hh:mm:ss
