/*
 * Turns remittance rows into the persisted-recordset XML file, byte for byte. Build first writes a
 * fixed schema section from kColumns. It then writes one z:row line per row, and each attribute
 * value passes through EscapeAttribute and then EncodeWindows1252. appendLine frames every line
 * with its fixed blanks and CR LF. AmountText and DateText give the text of amounts and dates,
 * while FileName and NamesAFile serve the caller that names the file.
 */
#include "remittance/ExportFileWriter.h"

#include "common/BrazilianFormat.h"
#include "common/DocumentNumber.h"
#include "common/TextUtils.h"

#include <algorithm>
#include <cmath>

namespace ExportFileWriter {

namespace {

// One declared column of the schema section: its name, table word, declared
// length and the blanks that follow each of its three lines.
struct ColumnDeclaration {
    const char* name;
    const char* table;
    int maxLength;
    int blanksA;
    int blanksB;
    int blanksC;
};

// Table order sets each column's rs:number, starting from 1, and the three blank counts go into
// the file unchanged.
constexpr ColumnDeclaration kColumns[20] = {
    { "NOME_SACADO", "SACADO", 40, 18, 131, 162 },
    { "CPF_CNPJ", "SACADO", 18, 24, 131, 162 },
    { "ENDERECO", "SACADO", 30, 24, 131, 162 },
    { "BAIRRO", "SACADO", 30, 28, 131, 162 },
    { "CEP", "SACADO", 10, 34, 131, 162 },
    { "CIDADE", "SACADO", 30, 28, 131, 162 },
    { "ESTADO", "SACADO", 2, 28, 131, 162 },
    { "FONE", "SACADO", 14, 32, 131, 162 },
    { "NUM_TITULO", "TITULO", 15, 20, 131, 162 },
    { "TIPO_TITULO", "TITULO", 2, 2, 116, 147 },
    { "DATA_ENTRADA", "TITULO", 10, 0, 116, 147 },
    { "VENCIMENTO", "TITULO", 10, 4, 116, 147 },
    { "VALOR_TITULO", "TITULO", 12, 0, 114, 145 },
    { "NOTA_FISCAL", "TITULO", 15, 0, 107, 138 },
    { "COMP", "TITULO", 3, 7, 107, 138 },
    { "BANCO", "TITULO", 3, 5, 107, 138 },
    { "AGENCIA", "TITULO", 5, 1, 105, 136 },
    { "CHEQUE", "TITULO", 15, 1, 103, 134 },
    { "C3", "TITULO", 1, 7, 103, 134 },
    { "CONTA", "TITULO", 15, 0, 2, 0 },
};

// The code points of bytes 0x80 to 0x9F in Windows-1252; 0 where the code
// page leaves the byte undefined.
constexpr char16_t kHighHalf[32] = {
    0x20AC,
    0,
    0x201A,
    0x0192,
    0x201E,
    0x2026,
    0x2020,
    0x2021,
    0x02C6,
    0x2030,
    0x0160,
    0x2039,
    0x0152,
    0,
    0x017D,
    0,
    0,
    0x2018,
    0x2019,
    0x201C,
    0x201D,
    0x2022,
    0x2013,
    0x2014,
    0x02DC,
    0x2122,
    0x0161,
    0x203A,
    0x0153,
    0,
    0x017E,
    0x0178,
};

void appendLine(QByteArray& out, int blanksBefore, const QByteArray& text, int blanksAfter)
{
    // The text goes between the blanks before and the blanks after, then CR LF; a count of 0 adds
    // no blanks.
    out.append(blanksBefore, ' ');
    out.append(text);
    out.append(blanksAfter, ' ');
    out.append("\r\n", 2);
}

QString textValue(const std::optional<QString>& v)
{
    // A missing value becomes empty text, so its attribute is still written, with an empty value,
    // rather than left out.
    return v ? *v : QString();
}

QString dateValue(const std::optional<ExportDate>& v)
{
    return v ? DateText(*v) : QString();
}

} // namespace

QString FileName(const QString& cnpjEmpresa, int remessa)
{
    return PadZeros(StripPunctuation(cnpjEmpresa), 14) + QLatin1Char('_') + QString::number(remessa)
        + QStringLiteral(".xml");
}

bool NamesAFile(const QString& cnpjEmpresa)
{
    // Blanks around the document are trimmed away first. An empty result passes, since all_of
    // holds over no characters. Only ASCII letters and digits pass, so an accented letter fails.
    const QString document = StripPunctuation(cnpjEmpresa).trimmed();
    return std::all_of(document.cbegin(), document.cend(),
        [](QChar c) { return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); });
}

QString AmountText(double value)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
    // Both zeros end here, so negative zero prints as "0" with no sign.
    if (value == 0)
        return QStringLiteral("0");
    // Scientific form rounds to exactly 15 significant digits; the decimal
    // point is then put back in place by hand, so no exponent and no
    // locale ever reach the text.
    const QString sci = QString::number(std::fabs(value), 'e', 14); // d.dddddddddddddde±XX
    const qsizetype e = sci.indexOf(QLatin1Char('e'));
    int exponent = sci.mid(e + 1).toInt();
    // Drops the point. For 1500.5 the scientific text 1.50050000000000e+03 gives exponent 3 and
    // the digits 150050000000000, which are trimmed below to 15005.
    QString digits = sci.left(1) + sci.mid(2, e - 2);
    while (digits.endsWith(QLatin1Char('0')))
        digits.chop(1);
    QString whole;
    QString fraction;
    if (exponent >= 0) {
        // The first exponent+1 digits form the whole part. The digits 15005 give 1500 with
        // fraction 5, so "1500,5". For 1500 the digits 15 are padded to 1500 and there is no
        // fraction.
        whole = digits.left(exponent + 1);
        if (whole.size() < exponent + 1)
            whole += QString(exponent + 1 - whole.size(), QLatin1Char('0'));
        fraction = digits.mid(exponent + 1);
    } else {
        whole = QStringLiteral("0");
        // Below 1 the fraction starts with -exponent-1 zeros: 0.003 has exponent -3, giving 00 and
        // then 3, so "0,003".
        fraction = QString(-exponent - 1, QLatin1Char('0')) + digits;
    }
    QString out = value < 0 ? QStringLiteral("-") + whole : whole;
    if (!fraction.isEmpty())
        out += QLatin1Char(',') + fraction;
    return out;
}

QString DateText(const ExportDate& value)
{
    QString out = FormatDate(value.date);
    // An invalid time is left out, just as midnight is.
    if (value.time.isValid() && value.time != QTime(0, 0))
        out += QLatin1Char(' ') + FormatTime(value.time);
    return out;
}

QString EscapeAttribute(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        switch (c.unicode()) {
        case '&':
            out += QLatin1String("&amp;");
            break;
        case '<':
            out += QLatin1String("&lt;");
            break;
        case '"':
            out += QLatin1String("&quot;");
            break;
        default:
            out += c;
        }
    }
    return out;
}

QByteArray EncodeWindows1252(const QString& text)
{
    QByteArray out;
    out.reserve(text.size());
    const char16_t* p = reinterpret_cast<const char16_t*>(text.utf16());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        char32_t cp = p[i];
        // A surrogate pair becomes one code point. A lone surrogate stays as its own unit and,
        // having no byte, comes out as a reference.
        if (QChar::isHighSurrogate(cp) && i + 1 < n && QChar::isLowSurrogate(p[i + 1])) {
            cp = QChar::surrogateToUcs4(char16_t(cp), p[i + 1]);
            ++i;
        }
        // Below 0x80, and from 0xA0 to 0xFF, the code page's bytes equal the code points, so the
        // value is written directly.
        if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
            out.append(char(cp));
            continue;
        }
        int byte = -1;
        // Bytes 0x80 to 0x9F are found by searching the table, and its undefined slots hold 0 and
        // are skipped. A code point not found falls to a decimal reference: 0x3042 is written
        // "&#12354;".
        for (int b = 0; b < 32; ++b) {
            if (kHighHalf[b] != 0 && kHighHalf[b] == cp) {
                byte = 0x80 + b;
                break;
            }
        }
        if (byte >= 0)
            out.append(char(byte));
        else
            out.append("&#" + QByteArray::number(quint32(cp)) + ';');
    }
    return out;
}

QByteArray Build(const QVector<ExportRow>& rows)
{
    QByteArray out;
    // Reserves room for the schema section plus an estimate per row; a larger file simply grows
    // the array.
    out.reserve(12000 + rows.size() * 400);
    appendLine(out, 0, "<?xml version=\"1.0\"?>", 0);
    appendLine(out, 0,
        "<xml xmlns:z=\"#RowsetSchema\" xmlns:rs=\"urn:schemas-microsoft-com:rowset\" "
        "xmlns:dt=\"uuid:C2F41010-65B3-11d1-A29F-00AA00C14882\" "
        "xmlns:s=\"uuid:BDC6E3F0-6DA3-11d1-A2A3-00AA00C14882\">",
        1);
    appendLine(out, 1, "<s:Schema id=\"RowsetSchema\">", 151);
    appendLine(out, 2, "<s:ElementType rs:updatable=\"true\" content=\"eltOnly\" name=\"row\">", 115);
    int number = 1;
    for (const ColumnDeclaration& c : kColumns) {
        const QByteArray name(c.name);
        appendLine(out, 3,
            "<s:AttributeType name=\"" + name + "\" rs:basecolumn=\"" + name + "\" rs:basetable=\""
                + QByteArray(c.table) + "\" rs:writeunknown=\"true\" rs:maydefer=\"true\" rs:nullable=\"true\" "
                + "rs:number=\"" + QByteArray::number(number) + "\">",
            c.blanksA);
        appendLine(out, 3, "<s:datatype dt:maxLength=\"" + QByteArray::number(c.maxLength) + "\" dt:type=\"string\"/>",
            c.blanksB);
        appendLine(out, 3, "</s:AttributeType>", c.blanksC);
        ++number;
    }
    appendLine(out, 3, "<s:extends type=\"rs:rowbase\"/>", 1);
    appendLine(out, 2, "</s:ElementType>", 1);
    appendLine(out, 0, "</s:Schema>", 1);
    appendLine(out, 0, "<rs:data>", 1);

    for (const ExportRow& r : rows) {
        // The attributes run in the exact reverse of the schema's first fourteen columns. The last
        // six declared columns, COMP to CONTA, never appear on a row.
        const std::pair<const char*, QString> attributes[14] = {
            { "NOTA_FISCAL", textValue(r.NOTA_FISCAL) },
            { "VALOR_TITULO", r.VALOR_TITULO ? AmountText(*r.VALOR_TITULO) : QString() },
            { "VENCIMENTO", dateValue(r.VENCIMENTO) },
            { "DATA_ENTRADA", dateValue(r.DATA_ENTRADA) },
            { "TIPO_TITULO", textValue(r.TIPO_TITULO) },
            { "NUM_TITULO", textValue(r.NUM_TITULO) },
            { "FONE", textValue(r.FONE) },
            { "ESTADO", textValue(r.ESTADO) },
            { "CIDADE", textValue(r.CIDADE) },
            { "CEP", textValue(r.CEP) },
            { "BAIRRO", textValue(r.BAIRRO) },
            { "ENDERECO", textValue(r.ENDERECO) },
            { "CPF_CNPJ", textValue(r.CPF_CNPJ) },
            { "NOME_SACADO", textValue(r.NOME_SACADO) },
        };
        QByteArray line("<z:row");
        for (const auto& [name, value] : attributes) {
            line.append(' ');
            line.append(name);
            line.append("=\"", 2);
            // Escaping comes before encoding, so the "&#N;" references that the encoding adds are
            // not themselves turned into "&amp;#N;".
            line.append(EncodeWindows1252(EscapeAttribute(value)));
            line.append('"');
        }
        line.append("/>", 2);
        // Row lines take two leading blanks and none after.
        appendLine(out, 2, line, 0);
    }

    appendLine(out, 0, "</rs:data>", 1);
    appendLine(out, 0, "</xml>", 1);
    return out;
}

} // namespace ExportFileWriter
