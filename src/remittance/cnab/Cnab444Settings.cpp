/*
 * Reads the [Remessa] and [CNAB444] sections of the ini file into typed values, checking each key
 * in turn. The first key that is absent when required, or that holds a value outside what the file
 * can carry, stops the read with a rule error naming the section, the key and what it must hold.
 * Keys that select among words go through choice, whose index -1 means the default applies and -2
 * means the value is refused. The width limits enforced here are those of the CNAB 444 header
 * fields that these values fill.
 */
#include "remittance/cnab/Cnab444Settings.h"

#include "common/IniFile.h"
#include "remittance/cnab/CnabText.h"

#include <algorithm>

namespace {

// An empty value gets a "not informed" message, anything else quotes the value, e.g. "[CNAB444]
// Banco" with "12" and the expected text.
Error badSetting(const QString& section, const QString& key, const QString& value, const QString& expected)
{
    const QString where = QStringLiteral("[%1] %2").arg(section, key);
    if (value.isEmpty())
        return Error { QStringLiteral("A configuração %1 de Varnel.ini não foi informada: %2.").arg(where, expected),
            QString(), ErrorKind::RefusedByRule };
    return Error { QStringLiteral("A configuração %1 de Varnel.ini tem o valor \"%2\", que não serve: %3.")
                       .arg(where, value, expected),
        QString(), ErrorKind::RefusedByRule };
}

// Empty text counts as not all digits, so a required numeric key that is absent is refused through
// this test; only ASCII 0-9 pass.
bool allDigits(const QString& text)
{
    return !text.isEmpty() && std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// A choice among words, compared without regard to case; -1 when absent
// (the default applies), -2 when none matches.
int choice(const QString& value, std::initializer_list<const char*> words)
{
    if (value.isEmpty())
        return -1;
    int i = 0;
    for (const char* word : words) {
        if (value.compare(QLatin1String(word), Qt::CaseInsensitive) == 0)
            return i;
        ++i;
    }
    return -2;
}

} // namespace

Result<RemittanceLayoutKind> ReadLayoutKind(const IniFile& ini)
{
    const QString value = ini.readString(QStringLiteral("Remessa"), QStringLiteral("Leiaute"));
    // Index 0 and the absent case (-1) both give Xml, so a missing key keeps the XML layout; an
    // unknown word (-2) reaches default.
    switch (choice(value, { "xml", "cnab444" })) {
    case -1:
    case 0:
        return RemittanceLayoutKind::Xml;
    case 1:
        return RemittanceLayoutKind::Cnab444;
    default:
        return badSetting(
            QStringLiteral("Remessa"), QStringLiteral("Leiaute"), value, QStringLiteral("use xml ou cnab444"));
    }
}

Result<Cnab444Settings> ReadCnab444Settings(const IniFile& ini)
{
    const QString section = QStringLiteral("CNAB444");
    const auto read = [&](const char* key) { return ini.readString(section, QLatin1String(key)); };
    Cnab444Settings s;

    // Twenty is the width of the originator code at header positions 27-46.
    s.originador = read("Originador");
    if (!allDigits(s.originador) || s.originador.size() > 20)
        return badSetting(section, QStringLiteral("Originador"), s.originador,
            QStringLiteral("informe o código de originador que o custodiante atribuiu, só dígitos, até 20"));

    s.banco = read("Banco");
    // Exactly 3, the width of the bank number at header positions 77-79.
    if (!allDigits(s.banco) || s.banco.size() != 3)
        return badSetting(
            section, QStringLiteral("Banco"), s.banco, QStringLiteral("informe o número do banco com 3 dígitos"));

    s.nomeBanco = read("NomeBanco");
    // The name as the file will carry it: one that the layout's characters
    // empty or that would be cut is refused rather than sent changed.
    const QByteArray nameInFile = CnabText::Normalize(s.nomeBanco);
    // Fifteen is the width of the bank name at header positions 80-94; the length is taken from
    // the bytes Normalize yields, not from the text as typed.
    if (nameInFile.isEmpty() || nameInFile.size() > 15)
        return badSetting(section, QStringLiteral("NomeBanco"), s.nomeBanco,
            QStringLiteral("informe o nome do banco, até 15 letras ou números"));

    const QString coobrigacao = read("Coobrigacao");
    // Absent leaves the default "01"; the words are digits, so a match stores exactly "01" or
    // "02".
    switch (choice(coobrigacao, { "01", "02" })) {
    case -1:
        break;
    case -2:
        return badSetting(section, QStringLiteral("Coobrigacao"), coobrigacao,
            QStringLiteral("use 01 (com coobrigação) ou 02 (sem coobrigação)"));
    default:
        s.coobrigacao = coobrigacao;
    }

    const QString acquisition = read("ValorAquisicao");
    // "face" (index 0) and absent both fall to default and keep Face.
    switch (choice(acquisition, { "face", "zero" })) {
    case -2:
        return badSetting(section, QStringLiteral("ValorAquisicao"), acquisition,
            QStringLiteral("use face (o valor do título) ou zero"));
    case 1:
        s.valorAquisicao = Cnab444Settings::AcquisitionValue::Zero;
        break;
    default:
        break;
    }

    const QString invoice = read("NumeroNota");
    // "texto" (index 0) and absent both keep Text.
    switch (choice(invoice, { "texto", "zeros" })) {
    case -2:
        return badSetting(section, QStringLiteral("NumeroNota"), invoice,
            QStringLiteral("use texto (alinhado à esquerda) ou zeros (completado com zeros)"));
    case 1:
        s.numeroNota = Cnab444Settings::InvoiceNumber::Zeros;
        break;
    default:
        break;
    }
    return s;
}
