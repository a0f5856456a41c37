#pragma once

#include "common/Result.h"

#include <QString>

class IniFile;

// The custodian's data for the CNAB 444 file: section [CNAB444] of Varnel.ini.
struct Cnab444Settings {
    enum class AcquisitionValue {
        Face, // the title's value (the default)
        Zero, // zeros: the custodian prices the titles itself
    };
    enum class InvoiceNumber {
        Text, // left-aligned, as the layout's picture says (the default)
        Zeros, // right-aligned and zero-filled, as some custodians read it
    };

    QString originador; // the code the custodian assigned: digits, at most 20
    QString banco; // the custodian's bank number: 3 digits
    QString nomeBanco; // at most 15 characters
    QString coobrigacao = QStringLiteral("01"); // "01" with recourse, "02" without
    AcquisitionValue valorAquisicao = AcquisitionValue::Face;
    InvoiceNumber numeroNota = InvoiceNumber::Text;
};

// The layout chosen by [Remessa] Leiaute.
enum class RemittanceLayoutKind { Xml, Cnab444 };

// [Remessa] Leiaute: "xml" or absent gives Xml, "cnab444" Cnab444 (any case);
// anything else is an error naming the key.
Result<RemittanceLayoutKind> ReadLayoutKind(const IniFile& ini);

// [CNAB444]: Originador, Banco and NomeBanco are required; Coobrigacao
// (01|02), ValorAquisicao (face|zero) and NumeroNota (texto|zeros) take their
// defaults when absent. A missing or malformed value is an error naming the
// key and what it must hold.
Result<Cnab444Settings> ReadCnab444Settings(const IniFile& ini);
