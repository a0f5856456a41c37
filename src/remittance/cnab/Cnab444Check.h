#pragma once

#include "remittance/ExportLayout.h"

#include <QByteArray>
#include <QVector>

// Reads a CNAB 444 cession file back as a custodian would and names every
// fault by line, positions and field: each line exactly 444 bytes followed by
// CR LF (the last one too), no byte-order mark, header first, details, the
// trailer last, the record sequence equal to the line number; each field's
// picture; the payers' and the cedente's CPF/CNPJ check digits; each NF-e
// key's check digit, its issuer being the cedente and its number and series
// those of the line; a due date not before the issue date; control numbers
// that the return file can tell apart. It knows nothing of the database, so
// it checks a file from anywhere.
namespace Cnab444Check {

// No findings for a good file.
QVector<LayoutFinding> verificar(const QByteArray& file);

} // namespace Cnab444Check
