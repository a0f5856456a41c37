#pragma once

#include <QByteArray>
#include <span>

// The fields of the "CNAB 444" cession file that FIDC custodians take: the
// bank's CNAB 400 collection records widened to 444 bytes, the NF-e access
// key at 395-438 and the record sequence at 439-444 on every line, header
// and trailer included. The writer fills these fields in order and the check
// reads them back by the same table.
namespace Cnab444Layout {

constexpr int LineLength = 444;

enum class Picture {
    Numeric, // 9: digits, right-aligned, zero-filled
    Alpha, // X: A-Z, 0-9, blank and ". , - /", left-aligned, blank-filled
    Document, // a CPF or CNPJ: right-aligned, zero-filled; a CNPJ may hold capitals
    Blank, // blanks only
    Literal, // exactly the given text
};

struct Field {
    int first; // 1-based position of its first byte
    int length;
    Picture picture;
    const char* name; // in the user's words, for messages
    const char* literal = nullptr;

    int last() const { return first + length - 1; }
    QByteArray of(const QByteArray& line) const { return line.mid(first - 1, length); }
};

std::span<const Field> Header();
std::span<const Field> Detail();
std::span<const Field> Trailer();

// The field of the record that holds the 1-based position; null past the end.
const Field* FieldAt(std::span<const Field> record, int position);
// The field that starts at the position (the writer and the check name
// fields by where they start).
const Field& FieldStarting(std::span<const Field> record, int first);

} // namespace Cnab444Layout
