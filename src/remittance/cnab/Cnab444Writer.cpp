/*
 * Turns a remittance batch into the bytes of a CNAB 444 file: one header line from the batch and
 * the settings, one detail line per title in batch order, then a trailer, each 444 bytes plus CR
 * LF. RecordBuilder walks a layout table field by field, so each call in header, detail and
 * trailer must match the table entry at the same index. The record sequence runs from 1 on the
 * header through the details to the trailer. Any title that cannot be written refuses the whole
 * build with an error naming the title and field, and no bytes are returned.
 */
#include "remittance/cnab/Cnab444Writer.h"

#include "common/DocumentNumber.h"
#include "common/TextUtils.h"
#include "common/TitleKind.h"
#include "remittance/ExportLayout.h"
#include "remittance/cnab/Cnab444Layout.h"
#include "remittance/cnab/Cnab444Settings.h"
#include "remittance/cnab/CnabText.h"
#include "remittance/cnab/NfeAccessKey.h"

#include <QStringList>

namespace Cnab444Writer {

namespace {

using Cnab444Layout::Field;

// Fills a record field after field; the first value that does not fit its
// field's width is remembered and the record is not used.
class RecordBuilder {
public:
    // Reserves 446 bytes, the 444 of the record plus CR LF.
    explicit RecordBuilder(std::span<const Field> fields)
        : m_fields(fields)
    {
        m_line.reserve(Cnab444Layout::LineLength + 2);
    }

    // Every call consumes the next field, even after a failure, so later calls still line up with
    // their own fields; exactly one call per table entry is required, and an extra call would
    // index past the table.
    void add(const QByteArray& value)
    {
        const Field& f = m_fields[m_next++];
        if (m_failed)
            return;
        // The value must already have the exact width of the field; only the first mismatch is
        // kept, and nothing more is appended after it.
        if (value.size() != f.length) {
            m_failed = &f;
            return;
        }
        m_line += value;
    }
    // The helpers read the field at m_next before add advances it, so each one sizes its value for
    // the field it is about to fill.
    void literal() { add(QByteArray(m_fields[m_next].literal)); }
    void blanks() { add(QByteArray(m_fields[m_next].length, ' ')); }
    void zeros() { add(QByteArray(m_fields[m_next].length, '0')); }
    void alpha(const QString& text) { add(CnabText::Alpha(text, m_fields[m_next].length)); }
    void number(qint64 value) { add(CnabText::Number(value, m_fields[m_next].length)); }
    void digits(const QString& text) { add(CnabText::Digits(text, m_fields[m_next].length)); }

    const Field* failed() const { return m_failed; }
    // Expects every field to be filled and the line to be 444 bytes long unless a field failed;
    // after a failure the line is partial, so header and detail check failed() before calling
    // this.
    QByteArray finish()
    {
        Q_ASSERT(m_failed || (m_next == int(m_fields.size()) && m_line.size() == Cnab444Layout::LineLength));
        m_line += "\r\n";
        return m_line;
    }

private:
    std::span<const Field> m_fields;
    int m_next = 0;
    QByteArray m_line;
    const Field* m_failed = nullptr;
};

Error refused(const QString& what)
{
    return Error { what + QStringLiteral(" Nenhum arquivo foi gerado."), QString(), ErrorKind::RefusedByRule };
}

// The message names the title, the field and its positions, e.g. "número do documento (posições
// 111-120)", followed by the reason.
Error fieldRefused(const RemittanceTitle& title, const Field& field, const QString& why)
{
    return refused(QStringLiteral("O título %1 não cabe no arquivo CNAB 444: %2 (posições %3-%4) %5.")
                       .arg(TitleName(title), QString::fromUtf8(field.name))
                       .arg(field.first)
                       .arg(field.last())
                       .arg(why));
}

// An absent value becomes empty text, and a present one is trimmed.
QString text(const std::optional<QString>& v)
{
    return v ? v->trimmed() : QString();
}

// The kind's species in the custodians' table (not a bank's).
QString species(const QString& code)
{
    // A code with no known kind gives empty text, which detail refuses at the species field
    // (148-149).
    const std::optional<TitleKind> kind = TitleKindFromCode(code);
    if (!kind)
        return {};
    switch (*kind) {
    case TitleKind::Duplicata:
        return QStringLiteral("01");
    case TitleKind::Cheque:
        return QStringLiteral("51");
    case TitleKind::Promissoria:
        return QStringLiteral("02");
    }
    return {};
}

// "01" for a CPF (11 characters), "02" for a CNPJ (14); empty otherwise.
QString documentType(const QString& document)
{
    // The document is measured after punctuation has been stripped, e.g. "123.456.789-01" becomes
    // 11 characters, which gives "01".
    if (document.size() == 11)
        return QStringLiteral("01");
    if (document.size() == 14)
        return QStringLiteral("02");
    return {};
}

// A document right-aligned and zero-filled to 14; a CNPJ may hold capitals.
QByteArray documentField(const QString& document)
{
    // Pads on the left, e.g. 11 digits get 3 zeros: "00012345678901". A character outside 0-9 and
    // A-Z gives an empty result, which Build refuses for the company and the builder's width check
    // refuses for a payer.
    QByteArray out(14 - document.size(), '0');
    for (const QChar c : document) {
        if (!((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z')))
            return {};
        out.append(char(c.unicode()));
    }
    return out;
}

// Street, district and city/state joined by ", ", empty parts left out: the
// layout has no other address field.
QString address(const ExportRow& r)
{
    // E.g. street "Rua A", no district, city "Recife" and state "PE" give "Rua A, Recife/PE"; a
    // state with no city gives just "PE".
    QString cityState = text(r.CIDADE);
    const QString state = text(r.ESTADO);
    if (!state.isEmpty())
        cityState = cityState.isEmpty() ? state : cityState + QLatin1Char('/') + state;
    QStringList parts;
    for (const QString& part : { text(r.ENDERECO), text(r.BAIRRO), cityState }) {
        if (!part.isEmpty())
            parts << part;
    }
    return parts.join(QStringLiteral(", "));
}

// Appends the header; the field whose value does not fit, if any. does not fit its field.
const Field* header(const RemittanceBatch& batch, const Cnab444Settings& settings, QByteArray& out)
{
    // The calls follow kHeader: the five leading literals, the originator, company name, bank
    // number, bank name, recording date, blanks, the system literal, the file sequence, blanks,
    // and record sequence 1.
    RecordBuilder b(Cnab444Layout::Header());
    b.literal();
    b.literal();
    b.literal();
    b.literal();
    b.literal();
    b.digits(settings.originador);
    b.alpha(batch.NOME_EMPRESA);
    b.digits(settings.banco);
    b.alpha(settings.nomeBanco);
    b.add(CnabText::Date(batch.date));
    b.blanks();
    b.literal();
    b.number(batch.fileSequence);
    b.blanks();
    b.number(1);
    // On failure nothing is appended to out, and the field is returned for Build to name.
    if (b.failed())
        return b.failed();
    out += b.finish();
    return nullptr;
}

// Checks the title's values first so that each refusal gives a specific reason, then fills the
// detail line with the given record sequence; company and companyType come from Build's single
// check of the company CNPJ.
Result<QByteArray> detail(const RemittanceTitle& t, const RemittanceBatch& batch, const Cnab444Settings& settings,
    const QByteArray& company, const QString& companyType, int sequence)
{
    const ExportRow& r = t.row;
    const auto at
        = [](int first) -> const Field& { return Cnab444Layout::FieldStarting(Cnab444Layout::Detail(), first); };

    const QString number = text(r.NUM_TITULO);
    // Ten is the width of the document number at 111-120; checking here lets the refusal quote the
    // number and its length.
    if (number.size() > 10)
        return fieldRefused(
            t, at(111), QStringLiteral("tem 10 caracteres, e o número \"%1\" tem %2").arg(number).arg(number.size()));
    const QString kind = text(r.TIPO_TITULO);
    const QString speciesCode = species(kind);
    if (speciesCode.isEmpty())
        return fieldRefused(t, at(148), QStringLiteral("não tem código para o tipo \"%1\"").arg(kind));
    if (!r.VENCIMENTO || !r.VENCIMENTO->date.isValid())
        return fieldRefused(t, at(121), QStringLiteral("não foi informada"));
    // An absent value, or one that CnabText::Cents cannot turn into cents, is refused at 127-139.
    const std::optional<qint64> cents = r.VALOR_TITULO ? CnabText::Cents(*r.VALOR_TITULO) : std::nullopt;
    if (!cents)
        return fieldRefused(t, at(127), QStringLiteral("não tem um valor que o arquivo possa levar"));
    const QString payer = StripPunctuation(text(r.CPF_CNPJ));
    // Only 11 characters (CPF) or 14 (CNPJ) after stripping punctuation are accepted.
    const QString payerType = documentType(payer);
    if (payerType.isEmpty())
        return fieldRefused(t, at(221), QStringLiteral("não é um CPF nem um CNPJ (\"%1\")").arg(text(r.CPF_CNPJ)));
    const QString cep = DigitsOf(text(r.CEP));
    // The CEP must give exactly 8 digits after non-digits are dropped.
    if (cep.size() != 8)
        return fieldRefused(t, at(327), QStringLiteral("precisa de 8 dígitos (\"%1\")").arg(text(r.CEP)));
    const bool cheque = IsTitleKind(kind, TitleKind::Cheque);
    // Only a cheque carries its bank; for any other kind the empty text goes into the cheque bank
    // field at 063-065.
    const QString chequeBank = cheque ? t.BANCO.trimmed() : QString();

    // The invoice's number and series and its key travel only with a title
    // imported from an NF-e.
    const QString key = t.CHAVE_NFE.trimmed();
    QString invoice;
    QString series;
    if (!key.isEmpty()) {
        // A key is 44 characters, matching field 395-438.
        if (key.size() != NfeAccessKey::Length)
            return fieldRefused(
                t, at(395), QStringLiteral("tem 44 caracteres, e a chave \"%1\" tem %2").arg(key).arg(key.size()));
        invoice = text(r.NOTA_FISCAL);
        if (invoice.isEmpty())
            invoice = QString::number(NfeAccessKey::Number(key).toLongLong());
        series = NfeAccessKey::Series(key);
        // Nine is the width of the invoice number at 315-323.
        if (invoice.size() > 9)
            return fieldRefused(t, at(315),
                QStringLiteral("tem 9 caracteres, e o número \"%1\" tem %2").arg(invoice).arg(invoice.size()));
    }
    // A title imported from an NF-e was issued with its note; any other on
    // the day it was entered.
    const QDate issued = t.EMISSAO_NFE.isValid() ? t.EMISSAO_NFE : (r.DATA_ENTRADA ? r.DATA_ENTRADA->date : QDate());

    // One call per kDetail entry in order; the trailing position comments match the table.
    RecordBuilder b(Cnab444Layout::Detail());
    b.literal(); // 001
    b.blanks(); // 002-020
    b.digits(settings.coobrigacao); // 021-022
    b.zeros(); // 023-024 SCR 3040 codes: not used for these titles
    b.zeros(); // 025-028
    b.zeros(); // 029-030
    b.zeros(); // 031-034
    b.blanks(); // 035-036
    b.literal(); // 037
    // The title's code is written as the participant control number, which the return file sends
    // back to identify the title.
    b.alpha(QString::number(t.COD_TITULO)); // 038-062: the return echoes it
    b.digits(chequeBank); // 063-065
    b.zeros(); // 066-070
    b.zeros(); // 071-081
    b.blanks(); // 082
    b.zeros(); // 083-092 paid only on a write-off
    b.blanks(); // 093
    b.blanks(); // 094
    b.zeros(); // 095-100
    b.blanks(); // 101-104
    b.blanks(); // 105
    b.blanks(); // 106
    b.blanks(); // 107-108
    // Occurrence "01" marks the line as a cession.
    b.add("01"); // 109-110 cession
    b.alpha(number); // 111-120
    b.add(CnabText::Date(r.VENCIMENTO->date)); // 121-126
    b.number(*cents); // 127-139
    b.zeros(); // 140-142
    b.zeros(); // 143-147
    b.add(speciesCode.toLatin1()); // 148-149
    b.blanks(); // 150
    b.add(CnabText::Date(issued)); // 151-156
    b.zeros(); // 157-158
    b.zeros(); // 159
    b.add(companyType.toLatin1()); // 160-161
    b.zeros(); // 162-173
    b.alpha(batch.termo); // 174-192
    // The Zero setting writes zeros in place of the value in cents.
    b.number(settings.valorAquisicao == Cnab444Settings::AcquisitionValue::Face ? *cents : 0); // 193-205
    b.zeros(); // 206-218
    b.add(payerType.toLatin1()); // 219-220
    b.add(documentField(payer)); // 221-234
    b.alpha(text(r.NOME_SACADO)); // 235-274
    b.alpha(address(r)); // 275-314
    // The zero-filled style applies only to a non-empty number, and an empty invoice always goes
    // through alpha.
    if (!invoice.isEmpty() && settings.numeroNota == Cnab444Settings::InvoiceNumber::Zeros)
        b.digits(invoice); // 315-323
    else
        b.alpha(invoice);
    b.alpha(series); // 324-326
    b.digits(cep); // 327-334
    b.alpha(batch.NOME_EMPRESA); // 335-380
    b.add(company); // 381-394
    b.alpha(key); // 395-438
    b.number(sequence); // 439-444
    // Any field whose value came out the wrong width ends up here, e.g. a payer document that
    // documentField emptied.
    if (const Field* f = b.failed())
        return fieldRefused(t, *f, QStringLiteral("não comporta o valor do título"));
    return b.finish();
}

// The sequence is the last line's number, which is the title count plus 2.
QByteArray trailer(int sequence)
{
    RecordBuilder b(Cnab444Layout::Trailer());
    b.literal();
    b.blanks();
    b.number(sequence);
    return b.finish();
}

} // namespace

QString FileName(const QDate& date, int daySequence)
{
    // E.g. 5 March with day sequence 3 gives "CB050303.REM".
    return QStringLiteral("CB%1%2.REM")
        .arg(date.toString(QStringLiteral("ddMM")))
        .arg(daySequence, 2, 10, QLatin1Char('0'));
}

Result<QByteArray> Build(const RemittanceBatch& batch, const Cnab444Settings& settings)
{
    // The name holds the day sequence in two digits, so only 1 to 99 fit.
    if (batch.daySequence < 1 || batch.daySequence > 99)
        return refused(QStringLiteral("Já foram gerados 99 arquivos CNAB 444 hoje, o máximo que o nome do arquivo "
                                      "comporta."));
    // Seven digits is the width of the file sequence at header positions 111-117.
    if (batch.fileSequence < 1 || batch.fileSequence > 9999999)
        return refused(
            QStringLiteral("O sequencial do arquivo CNAB 444 (%1) não cabe em 7 dígitos.").arg(batch.fileSequence));
    const QString termo = batch.termo.trimmed();
    // Nineteen is the width of the cession term at 174-192, measured in the bytes Normalize
    // yields.
    if (CnabText::Normalize(termo).size() > 19)
        return refused(QStringLiteral("O número do termo de cessão \"%1\" tem mais de 19 caracteres.").arg(termo));
    const QString cnpj = StripPunctuation(batch.CNPJ_EMPRESA.trimmed());
    const QString companyType = documentType(cnpj);
    const QByteArray company = documentField(cnpj);
    // documentType catches a wrong length and documentField a character outside 0-9 and A-Z; both
    // lead to this one refusal.
    if (companyType.isEmpty() || company.isEmpty())
        return refused(QStringLiteral("O CNPJ da empresa (%1) não é um CNPJ nem um CPF. Corrija-o em Configurações.")
                           .arg(batch.CNPJ_EMPRESA.trimmed()));

    QByteArray out;
    // Room for every line at 446 bytes, with 2 extra for the header and trailer.
    out.reserve((batch.titles.size() + 2) * (Cnab444Layout::LineLength + 2));
    if (const Field* f = header(batch, settings, out))
        return refused(QStringLiteral("O campo %1 do cabeçalho (posições %2-%3) não comporta o valor de Varnel.ini.")
                           .arg(QString::fromUtf8(f->name))
                           .arg(f->first)
                           .arg(f->last()));
    // The header took 1; pre-incrementing gives the first detail 2, e.g. three titles get 2, 3 and
    // 4 and the trailer 5.
    int sequence = 1;
    for (const RemittanceTitle& t : batch.titles) {
        auto line = detail(t, batch, settings, company, companyType, ++sequence);
        // The first refused title ends the build, and out is discarded, so no partial file is
        // returned.
        if (!line)
            return line.error();
        out += *line;
    }
    out += trailer(++sequence);
    return out;
}

} // namespace Cnab444Writer
