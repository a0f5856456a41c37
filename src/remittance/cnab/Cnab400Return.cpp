/*
 * Parses a CNAB 400 return file into a ReturnFile, and turns its occurrence and reason codes into
 * outcomes and words. ReadReturnFile splits the bytes into lines and refuses the whole file when
 * the header or the trailer is missing. It then reads each line between them, skipping any line
 * whose length, sequence or key fields cannot be read and naming that line in problems instead.
 * ReasonWords looks reason codes up in a fixed table, and ReadReturnCodeMap lays the [Retorno]
 * entries of Varnel.ini over ReturnCodeMap's defaults.
 */
#include "remittance/cnab/Cnab400Return.h"

#include "common/IniFile.h"
#include "remittance/cnab/CnabText.h"

#include <algorithm>

namespace {

// Positions are one-based, as the layout lists them: field(header, 77, 3) takes bytes 77 to 79,
// which are indices 76 to 78.
QByteArray field(const QByteArray& line, int first, int length)
{
    return line.mid(first - 1, length);
}

bool allDigits(const QByteArray& v)
{
    // An empty value counts as not numeric, so a field cut off by a short line never passes as a
    // number.
    return !v.isEmpty() && std::all_of(v.cbegin(), v.cend(), [](char c) { return c >= '0' && c <= '9'; });
}

// The record sequence: 395-400 on a 400-byte line, 439-444 on a 444-byte one.
QByteArray sequenceOf(const QByteArray& line)
{
    return line.right(6);
}

// Bytes are decoded as Latin-1 so that each byte maps to one character, and the surrounding blanks
// of the padded field are dropped.
QString trimmed(const QByteArray& v)
{
    return QString::fromLatin1(v).trimmed();
}

} // namespace

Result<ReturnFile> ReadReturnFile(const QByteArray& bytes)
{
    // Splitting on LF and then chopping a trailing CR reads CR LF files and LF-only files alike.
    QList<QByteArray> lines = bytes.split('\n');
    for (QByteArray& line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
    }
    // A file that ends with a line break leaves an empty last element after the split; it and any
    // other trailing blank lines go, so that last() is the trailer.
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();

    const auto notReturn = [] {
        return Error { QStringLiteral("O arquivo não é um retorno CNAB 400: ele não começa com o cabeçalho de retorno "
                                      "(\"02RETORNO\")."),
            QString(), ErrorKind::RefusedByRule };
    };
    if (lines.isEmpty() || !lines.first().startsWith("02RETORNO"))
        return notReturn();
    // The trailer is checked before any detail is read, so a cut-off file yields an error and no
    // records at all.
    if (!lines.last().startsWith('9'))
        return Error { QStringLiteral("O arquivo de retorno termina sem o registro final (trailer): pode ter sido "
                                      "cortado no caminho. Nada dele foi lido; peça o arquivo de novo."),
            QString(), ErrorKind::RefusedByRule };

    ReturnFile out;
    const QByteArray& header = lines.first();
    out.bankNumber = trimmed(field(header, 77, 3));
    out.bankName = trimmed(field(header, 80, 15));
    out.fileDate = CnabText::ReadDate(field(header, 95, 6));

    // Each finding spans first to first + length - 1; for example, the control number at 38 with
    // length 25 is reported as bytes 38 to 62.
    const auto problem = [&](int n, int first, int length, const QString& name, const QString& message) {
        out.problems.append({ n, first, first + length - 1, name, message });
    };
    // Index 0 is the header and the last index is the trailer, so only the lines between them are
    // walked; n is the one-based line number used in findings and sequences.
    for (int i = 1; i + 1 < lines.size(); ++i) {
        const int n = i + 1;
        const QByteArray& line = lines.at(i);
        if (line.size() != 400 && line.size() != 444) {
            // A position of 0 to 0 marks the whole line rather than a field.
            problem(n, 0, 1, QString(),
                QStringLiteral("a linha tem %1 bytes; o retorno tem linhas de 400 ou 444").arg(line.size()));
            continue;
        }
        // The last six bytes must be digits and must equal the line number; a line lost or added
        // in transit shifts every later sequence, so each later line is reported. For a 400-byte
        // line the finding spans 395 to 400.
        if (sequenceOf(line).toInt() != n || !allDigits(sequenceOf(line))) {
            problem(n, line.size() - 5, 6, QStringLiteral("sequencial do registro"),
                QStringLiteral("\"%1\" não é o número da linha: falta ou sobra uma linha no arquivo")
                    .arg(QString::fromLatin1(sequenceOf(line))));
            continue;
        }
        // Lines that pass the length and sequence checks but are not type 1 are skipped without a
        // finding.
        if (!line.startsWith('1'))
            continue; // other record types carry nothing for a title
        ReturnRecord r;
        r.line = n;
        r.controlNumber = trimmed(field(line, 38, 25));
        // The occurrence is stored untrimmed before it is validated, so the message can show it
        // exactly as it was sent.
        r.occurrence = QString::fromLatin1(field(line, 109, 2));
        r.documentNumber = trimmed(field(line, 117, 10));
        // A record without a control number is dropped and reported rather than kept.
        if (r.controlNumber.isEmpty()) {
            problem(n, 38, 25, QStringLiteral("número de controle do participante"), QStringLiteral("está em branco"));
            continue;
        }
        if (!allDigits(field(line, 109, 2))) {
            problem(n, 109, 2, QStringLiteral("ocorrência"),
                QStringLiteral("\"%1\" não é um código de ocorrência").arg(r.occurrence));
            continue;
        }
        r.occurrenceDate = CnabText::ReadDate(field(line, 111, 6));
        if (!r.occurrenceDate.isValid()) {
            problem(n, 111, 6, QStringLiteral("data da ocorrência"),
                QStringLiteral("\"%1\" não é uma data DDMMAA").arg(QString::fromLatin1(field(line, 111, 6))));
            continue;
        }
        const QByteArray face = field(line, 153, 13);
        const QByteArray paid = field(line, 254, 13);
        // Both amounts are 13 digits in cents; for example, "0000000012345" reads as 12345, which
        // is 123.45. When both amounts are bad, only the face value is named.
        if (!allDigits(face) || !allDigits(paid)) {
            const bool faceBad = !allDigits(face);
            problem(n, faceBad ? 153 : 254, 13,
                faceBad ? QStringLiteral("valor do título") : QStringLiteral("valor pago"),
                QStringLiteral("não é um valor"));
            continue;
        }
        r.faceValue = face.toLongLong();
        r.amountPaid = paid.toLongLong();
        // The credit date is not checked here; zeros leave it invalid.
        r.creditDate = CnabText::ReadDate(field(line, 296, 6));
        const QByteArray reasons = field(line, 319, 10);
        // The ten bytes hold five two-byte codes; "00" and blank pairs are left out, so "15000000
        // " yields just "15".
        for (int k = 0; k < 10; k += 2) {
            const QByteArray code = reasons.mid(k, 2);
            if (code != "00" && code != "  ")
                r.reasons << QString::fromLatin1(code);
        }
        out.records.append(r);
    }
    return out;
}

// The same reason code means different things under different occurrences: "15" is "pago com
// cheque" under 06 and "título excluído" under 10. That is why both the code and the occurrence
// must match.
QString ReasonWords(const QString& occurrence, const QString& reason)
{
    struct Entry {
        const char* occurrences;
        const char* code;
        const char* words;
    };
    // The bank's tables of reasons: for a refused entry (03, and 24 for a
    // CEP), a settlement (06) and a write-off (10).
    static constexpr Entry kReasons[] = {
        { "03 24", "02", "código do registro detalhe inválido" },
        { "03 24", "03", "código da ocorrência inválido" },
        { "03 24", "05", "código de ocorrência não numérico" },
        { "03 24", "08", "nosso número inválido" },
        { "03 24", "09", "nosso número duplicado" },
        { "03 24", "16", "data de vencimento inválida" },
        { "03 24", "18", "vencimento fora do prazo da operação" },
        { "03 24", "20", "valor do título inválido" },
        { "03 24", "21", "espécie do título inválida" },
        { "03 24", "22", "espécie do título não permitida" },
        { "03 24", "24", "data de emissão inválida" },
        { "03 24", "38", "prazo para protesto inválido" },
        { "03 24", "45", "nome do sacado não informado" },
        { "03 24", "46", "tipo ou número de inscrição do sacado inválido" },
        { "03 24", "47", "endereço do sacado não informado" },
        { "03 24", "48", "CEP inválido" },
        { "03 24", "63", "título já cadastrado" },
        { "03 24", "65", "limite excedido" },
        { "06", "15", "pago com cheque" },
        { "10", "14", "título protestado" },
        { "10", "15", "título excluído" },
        { "10", "16", "título baixado por decurso de prazo" },
        { "10", "17", "título transferido para outra carteira" },
        { "10", "20", "título transferido para desconto" },
    };
    for (const Entry& e : kReasons) {
        // The occurrence is looked up in a space-separated list, so ReasonWords("24", "48") finds
        // "CEP inválido", while ReasonWords("06", "48") falls through to "motivo 48".
        if (reason == QLatin1String(e.code) && QLatin1String(e.occurrences).contains(occurrence))
            return QString::fromUtf8(e.words);
    }
    return QStringLiteral("motivo %1").arg(reason);
}

// Each default code is inserted once. Codes missing from the map read as Unknown through
// outcome().
ReturnCodeMap::ReturnCodeMap()
{
    for (const char* code : { "02" })
        m_map.insert(QLatin1String(code), ReturnOutcome::Accepted);
    for (const char* code : { "03", "24" })
        m_map.insert(QLatin1String(code), ReturnOutcome::Refused);
    for (const char* code : { "06", "15", "16", "17" })
        m_map.insert(QLatin1String(code), ReturnOutcome::Paid);
    for (const char* code : { "09", "10" })
        m_map.insert(QLatin1String(code), ReturnOutcome::WrittenOff);
}

Result<ReturnCodeMap> ReadReturnCodeMap(const IniFile& ini)
{
    static const std::pair<const char*, ReturnOutcome> kWords[] = {
        { "aceito", ReturnOutcome::Accepted },
        { "recusado", ReturnOutcome::Refused },
        { "liquidado", ReturnOutcome::Paid },
        { "baixado", ReturnOutcome::WrittenOff },
        { "ignorar", ReturnOutcome::Ignored },
    };
    ReturnCodeMap map;
    // The first bad entry returns an error for the whole section, so no partly applied map is ever
    // returned.
    for (const auto& [key, value] : ini.readSection(QStringLiteral("Retorno"))) {
        const QByteArray code = key.toLatin1();
        if (code.size() != 2 || !allDigits(code))
            return Error { QStringLiteral("A configuração [Retorno] %1 de Varnel.ini não é um código de ocorrência de "
                                          "2 dígitos.")
                               .arg(key),
                QString(), ErrorKind::RefusedByRule };
        // The value is matched case-insensitively, so "Liquidado" and "LIQUIDADO" both read as
        // Paid.
        const auto word = std::find_if(std::cbegin(kWords), std::cend(kWords),
            [&](const auto& w) { return value.compare(QLatin1String(w.first), Qt::CaseInsensitive) == 0; });
        if (word == std::cend(kWords))
            return Error { QStringLiteral(
                               "A configuração [Retorno] %1 de Varnel.ini tem o valor \"%2\", que não serve: "
                               "use aceito, recusado, liquidado, baixado ou ignorar.")
                               .arg(key, value),
                QString(), ErrorKind::RefusedByRule };
        // An entry replaces the default for its code; for example, 15=ignorar turns the default
        // Paid into Ignored.
        map.set(key, word->second);
    }
    return map;
}
