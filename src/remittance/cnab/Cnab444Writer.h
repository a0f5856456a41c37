#pragma once

#include "common/Result.h"

#include <QByteArray>
#include <QDate>
#include <QString>

struct Cnab444Settings;
struct RemittanceBatch;

// Writes the CNAB 444 cession file: a header, one detail per title
// (occurrence 01, in the batch's order) and a trailer, every line exactly 444
// bytes of plain ASCII followed by CR LF, the last line included, no
// byte-order mark.
namespace Cnab444Writer {

// "CBDDMMxx.REM": the day and month of the date and the file's number within
// the day, two digits.
QString FileName(const QDate& date, int daySequence);

// The file's bytes. Refused, naming the title and the field, is any value the
// layout cannot hold as it is: a document number longer than 10 characters,
// a kind without a species, a payer document that is neither a CPF nor a
// CNPJ, a CEP without 8 digits, an amount too large... Nothing is ever cut
// silently but texts, which the layout itself cuts to their fields.
Result<QByteArray> Build(const RemittanceBatch& batch, const Cnab444Settings& settings);

} // namespace Cnab444Writer
