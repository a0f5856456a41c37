#pragma once

#include <QString>

// The 44-character access key of an NF-e: state (2), year and month (4), the
// issuer's CNPJ (14), model (2), series (3), number (9), emission type (1), a
// random code (8) and a module-11 check digit. From July 2026 the issuer's
// CNPJ may hold capital letters, so the key is read as text.
namespace NfeAccessKey {

constexpr int Length = 44;

// The check digit the first 43 characters call for: weights 2 to 9 from the
// right, a letter counting as its code minus 48 as in the CNPJ; a remainder
// of 0 or 1 gives 0. -1 when a character is neither a digit nor a capital.
int CheckDigit(const QString& first43);

// 44 characters, digits and capitals only, the last one the check digit.
bool IsValid(const QString& key);

// The parts the remittance compares with its own fields.
inline QString IssuerCnpj(const QString& key)
{
    return key.mid(6, 14);
}
inline QString Series(const QString& key)
{
    return key.mid(22, 3);
}
inline QString Number(const QString& key)
{
    return key.mid(25, 9);
}

} // namespace NfeAccessKey
