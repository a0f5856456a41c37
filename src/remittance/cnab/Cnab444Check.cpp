/*
 * Checks a CNAB 444 remittance file byte by byte against the field tables of Cnab444Layout and
 * returns the findings sorted by line. verificar strips a UTF-8 BOM, splits the file into lines
 * while noting bad line ends, and drops trailing blank lines. It then picks header, detail or
 * trailer for each line by its position. Each line is checked for its record type, its length,
 * each field's picture and its sequence number, and then the header-specific or detail-specific
 * rules. All checks append to one Findings object, and a hash of control numbers is shared across
 * the detail lines to catch repeats.
 */
#include "remittance/cnab/Cnab444Check.h"

#include "common/DocumentNumber.h"
#include "remittance/cnab/Cnab444Layout.h"
#include "remittance/cnab/CnabText.h"
#include "remittance/cnab/NfeAccessKey.h"

#include <QHash>
#include <algorithm>

namespace Cnab444Check {

namespace {

using Cnab444Layout::Field;
using Cnab444Layout::Picture;

class Findings {
public:
    void line(int line, const QString& message) { m_out.append({ line, 0, 0, QString(), message }); }
    void field(int line, const Field& f, const QString& message)
    {
        m_out.append({ line, f.first, f.last(), QString::fromUtf8(f.name), message });
    }
    // Marks a single byte; with a null field the finding names no field, as for the BOM.
    void at(int line, int position, const Field* f, const QString& message)
    {
        m_out.append({ line, position, position, f ? QString::fromUtf8(f->name) : QString(), message });
    }
    void file(const QString& message) { m_out.append({ 0, 0, 0, QString(), message }); }
    // By line, in the order found within a line.
    QVector<LayoutFinding> take()
    {
        // The stable sort keeps the order in which findings on the same line were found. The move
        // leaves the collector empty.
        std::stable_sort(
            m_out.begin(), m_out.end(), [](const LayoutFinding& a, const LayoutFinding& b) { return a.line < b.line; });
        return std::move(m_out);
    }

private:
    QVector<LayoutFinding> m_out;
};

QString shown(const QByteArray& value)
{
    return QStringLiteral("\"%1\"").arg(QString::fromLatin1(value));
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool allDigits(const QByteArray& v)
{
    // Unlike a stricter check, an empty value passes here, because std::all_of on an empty range
    // is true.
    return std::all_of(v.cbegin(), v.cend(), isDigit);
}

// What is wrong with one byte of a text field, in words.
QString byteFault(char c)
{
    // The tests run in order: high bytes, control characters, lowercase letters, then any other
    // rejected character. For example, an "é" written in UTF-8 begins with 0xC3 and is reported as
    // the byte 0xC3.
    const auto u = uchar(c);
    if (u >= 0x80)
        return QStringLiteral("tem o byte 0x%1, fora do ASCII (um acento ou um caractere especial em UTF-8 ou "
                              "Latin-1?)")
            .arg(QString::number(u, 16).toUpper());
    // Control characters are padded to two hex digits, so a tab reads as 0x09.
    if (u < 0x20 || u == 0x7F)
        return QStringLiteral("tem o caractere de controle 0x%1")
            .arg(QString::number(u, 16).toUpper().rightJustified(2, QLatin1Char('0')));
    if (c >= 'a' && c <= 'z')
        return QStringLiteral("tem a letra minúscula '%1'; o leiaute pede maiúsculas").arg(QLatin1Char(c));
    return QStringLiteral("tem o caractere '%1', que o leiaute não aceita (só A-Z, 0-9, espaço e . , - /)")
        .arg(QLatin1Char(c));
}

void checkPicture(Findings& out, int n, const QByteArray& line, const Field& f)
{
    const QByteArray v = f.of(line);
    switch (f.picture) {
    case Picture::Literal:
        if (v != f.literal)
            out.field(n, f, QStringLiteral("deve ser %1 e é %2").arg(shown(f.literal), shown(v)));
        break;
    case Picture::Blank:
        if (v.count(' ') != v.size())
            out.field(n, f, QStringLiteral("deve estar em branco"));
        break;
    case Picture::Numeric:
        if (!allDigits(v))
            out.field(n, f, QStringLiteral("deve ter só dígitos, alinhados à direita com zeros, e é %1").arg(shown(v)));
        break;
    case Picture::Document:
        // Only the first bad character produces a finding, so a field with several bad characters
        // is reported once.
        for (const char c : v) {
            if (!isDigit(c) && !(c >= 'A' && c <= 'Z')) {
                out.field(n, f,
                    QStringLiteral("deve ter só dígitos (e letras maiúsculas num CNPJ), completados com zeros "
                                   "à esquerda, e é %1")
                        .arg(shown(v)));
                break;
            }
        }
        break;
    case Picture::Alpha:
        for (int i = 0; i < v.size(); ++i) {
            // The finding points at the exact byte: a bad byte at index 3 of a field starting at
            // 100 is reported at position 103. The return skips the alignment check for that
            // field.
            if (!CnabText::IsAllowed(v.at(i))) {
                out.at(n, f.first + i, &f, byteFault(v.at(i)));
                return;
            }
        }
        // A field of only blanks is accepted, while one that begins with a blank but holds text is
        // reported.
        if (v.startsWith(' ') && v.count(' ') != v.size())
            out.field(n, f, QStringLiteral("deve estar alinhado à esquerda e começa com espaço"));
        break;
    }
}

// A CPF or CNPJ field with its type field: "01" an individual's CPF in the
// last 11 places, "02" a firm's CNPJ.
void checkDocument(Findings& out, int n, const QByteArray& line, const Field& type, const Field& number)
{
    const QByteArray t = type.of(line);
    const QByteArray v = number.of(line);
    // With type "01", the first three characters must be "000" and the remainder must pass
    // ValidCPF. With "02", the whole value must pass ValidCNPJ.
    if (t == "01") {
        if (!v.startsWith("000") || !ValidCPF(QString::fromLatin1(v.mid(3))))
            out.field(n, number, QStringLiteral("%1 não é um CPF válido (dígitos verificadores)").arg(shown(v)));
    } else if (t == "02") {
        if (!ValidCNPJ(QString::fromLatin1(v)))
            out.field(n, number, QStringLiteral("%1 não é um CNPJ válido (dígitos verificadores)").arg(shown(v)));
    } else if (allDigits(t)) {
        out.field(n, type, QStringLiteral("deve ser 01 (CPF) ou 02 (CNPJ) e é %1").arg(shown(t)));
    }
}

QDate checkDate(Findings& out, int n, const QByteArray& line, const Field& f)
{
    const QByteArray v = f.of(line);
    const QDate d = CnabText::ReadDate(v);
    // Values that are not all digits are not reported here. The parsed date is returned even when
    // invalid, so callers compare only valid dates.
    if (!d.isValid() && allDigits(v))
        out.field(n, f, QStringLiteral("%1 não é uma data DDMMAA").arg(shown(v)));
    return d;
}

// The number in a text field, without blanks and leading zeros.
QString bareNumber(const QByteArray& v)
{
    QString s = QString::fromLatin1(v).trimmed();
    // Stripping leading zeros stops at one character, so "000123 " becomes "123" and "0000"
    // becomes "0".
    while (s.size() > 1 && s.startsWith(QLatin1Char('0')))
        s.remove(0, 1);
    return s;
}

void checkDetail(Findings& out, int n, const QByteArray& line, QHash<QByteArray, int>& controls)
{
    // Fields are looked up by their starting position in the detail table, so each number below is
    // the field's first byte.
    const auto at
        = [](int first) -> const Field& { return Cnab444Layout::FieldStarting(Cnab444Layout::Detail(), first); };

    const QByteArray coobrigacao = at(21).of(line);
    // Values that are not all digits are not reported here.
    if (allDigits(coobrigacao) && coobrigacao != "01" && coobrigacao != "02")
        out.field(
            n, at(21), QStringLiteral("deve ser 01 (com coobrigação) ou 02 (sem) e é %1").arg(shown(coobrigacao)));

    const QByteArray control = at(38).of(line).trimmed();
    if (control.isEmpty())
        out.field(n, at(38), QStringLiteral("está em branco; o retorno não poderia achar o título"));
    else if (controls.contains(control))
        out.field(n, at(38),
            QStringLiteral("%1 repete o da linha %2; o retorno não poderia separar os títulos")
                .arg(shown(control))
                .arg(controls.value(control)));
    else
        controls.insert(control, n);

    const QDate due = checkDate(out, n, line, at(121));
    const QDate issued = checkDate(out, n, line, at(151));
    // The due date is compared with the issue date only when both dates parse.
    if (due.isValid() && issued.isValid() && due < issued)
        out.field(n, at(121),
            QStringLiteral("%1 é anterior à data de emissão %2")
                .arg(due.toString(QStringLiteral("dd/MM/yyyy")), issued.toString(QStringLiteral("dd/MM/yyyy"))));

    // Each call pairs a type field with its document field. The field at 381 is also the cedente's
    // CNPJ that the access key is compared with below.
    checkDocument(out, n, line, at(160), at(381));
    checkDocument(out, n, line, at(219), at(221));

    const QByteArray key = at(395).of(line);
    // An all-blank access key is accepted and gets no further checks.
    if (key.count(' ') == key.size())
        return;
    const QString k = QString::fromLatin1(key);
    if (!NfeAccessKey::IsValid(k)) {
        out.field(n, at(395),
            QStringLiteral("%1 não é uma chave de acesso válida (44 caracteres e o dígito verificador)")
                .arg(shown(key)));
        // The cross-checks below need a valid key, so they are skipped when the key is invalid.
        return;
    }
    const QByteArray cedente = at(381).of(line);
    // The issuer CNPJ is compared with the 381 field verbatim.
    if (NfeAccessKey::IssuerCnpj(k) != QString::fromLatin1(cedente))
        out.field(n, at(395),
            QStringLiteral("foi emitida pelo CNPJ %1, que não é o do cedente (%2)")
                .arg(NfeAccessKey::IssuerCnpj(k), QString::fromLatin1(cedente)));
    const QByteArray invoice = at(315).of(line);
    // The invoice number and the series are compared without blanks and leading zeros, so
    // "000000123" matches a key number of "123".
    if (bareNumber(invoice) != bareNumber(NfeAccessKey::Number(k).toLatin1()))
        out.field(n, at(315),
            QStringLiteral("%1 não é o número da nota na chave da NF-e (%2)")
                .arg(shown(invoice), NfeAccessKey::Number(k)));
    const QByteArray series = at(324).of(line);
    if (bareNumber(series) != bareNumber(NfeAccessKey::Series(k).toLatin1()))
        out.field(n, at(324),
            QStringLiteral("%1 não é a série da nota na chave da NF-e (%2)")
                .arg(shown(series), NfeAccessKey::Series(k)));
}

void checkHeader(Findings& out, int n, const QByteArray& line)
{
    const auto at
        = [](int first) -> const Field& { return Cnab444Layout::FieldStarting(Cnab444Layout::Header(), first); };
    checkDate(out, n, line, at(95));
    const QByteArray sequence = at(111).of(line);
    // Only an all-zero sequence is reported here.
    if (sequence == "0000000")
        out.field(n, at(111), QStringLiteral("deve começar em 1"));
}

} // namespace

QVector<LayoutFinding> verificar(const QByteArray& file)
{
    Findings out;
    // An empty file yields just this one file-level finding.
    if (file.isEmpty()) {
        out.file(QStringLiteral("O arquivo está vazio."));
        return out.take();
    }
    QByteArray bytes = file;
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        out.at(1, 1, nullptr, QStringLiteral("o arquivo começa com uma marca de ordem de bytes (BOM) de UTF-8"));
        bytes.remove(0, 3);
    }

    // The lines, each without its line end.
    QVector<QByteArray> lines;
    qsizetype pos = 0;
    // Each pass takes one line up to the next LF. The CR before the LF is dropped, and a missing
    // CR is reported for that line.
    while (pos < bytes.size()) {
        const qsizetype newline = bytes.indexOf('\n', pos);
        const int n = int(lines.size()) + 1;
        // A final line with no LF is still kept and checked, with one finding for the missing line
        // end.
        if (newline < 0) {
            lines.append(bytes.mid(pos));
            out.line(n, QStringLiteral("a última linha não termina com CR LF"));
            break;
        }
        qsizetype end = newline;
        // The check end > pos makes an empty LF-only line count as a bare LF.
        if (end > pos && bytes.at(end - 1) == '\r')
            --end;
        else
            out.line(n, QStringLiteral("a linha termina só com LF; o leiaute pede CR LF"));
        lines.append(bytes.mid(pos, end - pos));
        pos = newline + 1;
    }

    // Blank lines after the trailer belong to no record.
    while (lines.size() > 1 && lines.last().isEmpty()) {
        out.line(int(lines.size()), QStringLiteral("linha em branco depois do trailer"));
        lines.removeLast();
    }

    const int count = int(lines.size());
    // The check goes on even when the file has too few lines, so the lines present are still
    // examined.
    if (count < 3)
        out.file(QStringLiteral("O arquivo tem %1 linha(s); precisa de um cabeçalho, ao menos um título e um "
                                "trailer.")
                     .arg(count));
    QHash<QByteArray, int> controls;
    for (int i = 0; i < count; ++i) {
        const int n = i + 1;
        const QByteArray& line = lines.at(i);
        if (line.isEmpty()) {
            out.line(n, QStringLiteral("linha em branco"));
            continue;
        }
        const char type = line.at(0);
        std::span<const Field> record;
        QString expected;
        // The role follows only from the position: the first line is the header, the last is the
        // trailer, and all others are details. With a single line, n == 1 wins and that line is
        // checked as a header.
        if (n == 1) {
            record = Cnab444Layout::Header();
            expected = QStringLiteral("0 (cabeçalho)");
        } else if (n == count) {
            record = Cnab444Layout::Trailer();
            expected = QStringLiteral("9 (trailer)");
        } else {
            record = Cnab444Layout::Detail();
            expected = QStringLiteral("1 (título)");
        }
        // The first field of each record holds its type literal. A wrong type stops all further
        // checks on that line, since the fields would not apply.
        if (type != record.front().literal[0]) {
            out.field(n, record.front(),
                QStringLiteral("o registro é do tipo %1; nesta linha o arquivo pede o tipo %2")
                    .arg(shown(QByteArray(1, type)), expected));
            continue;
        }
        // A line of the wrong length has shifted positions, so its fields are not checked; only
        // its first byte outside printable ASCII is named.
        if (line.size() != Cnab444Layout::LineLength) {
            out.line(n, QStringLiteral("a linha tem %1 bytes; o leiaute pede exatamente 444").arg(line.size()));
            // The byte that lengthened the line, most often an accent
            // written in UTF-8, is worth naming too.
            for (int p = 0; p < line.size(); ++p) {
                const uchar u = uchar(line.at(p));
                if (u >= 0x80 || u < 0x20 || u == 0x7F) {
                    out.at(n, p + 1, Cnab444Layout::FieldAt(record, p + 1), byteFault(line.at(p)));
                    break;
                }
            }
            continue;
        }
        for (const Field& f : record)
            checkPicture(out, n, line, f);
        const Field& sequence = record.back();
        const QByteArray seq = sequence.of(line);
        // A sequence that is not all digits gets no finding here.
        if (allDigits(seq) && seq.toInt() != n)
            out.field(n, sequence, QStringLiteral("é %1 e deveria ser %2, o número da linha").arg(shown(seq)).arg(n));
        // The trailer gets only the picture and sequence checks; the header and each detail get
        // their own extra rules.
        if (n == 1)
            checkHeader(out, n, line);
        else if (n < count)
            checkDetail(out, n, line, controls);
    }
    return out.take();
}

} // namespace Cnab444Check
