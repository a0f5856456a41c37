#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>
#include <optional>

// The texts and numbers of a fixed-width CNAB record. Custodians read these
// files one byte per character and refuse a whole file for one byte out of
// place, so every field is built here in plain ASCII and measured in bytes.
namespace CnabText {

// A text as the layout allows it: accents removed, upper case, '&' as "E",
// every character outside A-Z, 0-9, blank and ". , - /" as a blank, runs of
// blanks as one and no blank at either end. Not cut.
QByteArray Normalize(const QString& text);

// Whether the byte may stand in an alphanumeric field.
bool IsAllowed(char c);

// An alphanumeric field: the normalised text, left-aligned, blank-filled and
// cut to the width.
QByteArray Alpha(const QString& text, int width);

// A numeric field: the digits right-aligned and zero-filled; empty when they
// do not fit (a field is never cut silently).
QByteArray Digits(const QString& digits, int width);
QByteArray Number(qint64 value, int width);

// An amount in cents: the value times one hundred, rounded to the nearest
// cent (a double such as 0.29 would lose a cent if truncated). Nothing for a
// value that is negative, not finite or too large for any field.
std::optional<qint64> Cents(double value);

// DDMMAA; "000000" for an invalid date.
QByteArray Date(const QDate& date);
// The date of a DDMMAA field, years 2000 to 2099; invalid when the text is
// not a date.
QDate ReadDate(const QByteArray& ddmmyy);

} // namespace CnabText
