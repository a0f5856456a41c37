/*
 * Reads the audit rows of one title or payer and turns each row's before and after JSON images
 * into lines of Portuguese text. read runs one query, parses the antes and depois columns as JSON
 * objects and passes them, with the operation code, to DescribeAuditChanges. DescribeAuditChanges
 * walks the table's fixed column list from columnsOf, then any other keys found, and formats each
 * value with valueText according to its Shown kind. keyOf names the column left out of inserts and
 * deletes. FormatAuditEntry and the two Words functions give the text that the window and the
 * command line show.
 */
#include "audit/AuditTrail.h"

#include "common/BrazilianFormat.h"
#include "common/DocumentNumber.h"
#include "common/TitleKind.h"
#include "data/Sql.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <algorithm>

namespace {

// How valueText formats a column's value. Amount matters only for JSON numbers. Text, Number and
// Amount leave a string exactly as stored.
enum class Shown { Text, Number, Amount, Date, Document, TitleKind, TitleStatus, PayerStatus };

// name is matched against the keys of the JSON row images; label is what a line shows; a column
// with no kind given is plain text.
struct Column {
    const char* name;
    const char* label;
    Shown shown = Shown::Text;
};

// Each audited table's columns in the table's order, with the words a
// screen uses for them. A column not listed (added later) is shown under its
// own name.
const QVector<Column>& columnsOf(const QString& tabela)
{
    // Function-local statics, built once on the first call. The order of these entries is the
    // order of the lines DescribeAuditChanges produces.
    static const QVector<Column> titulo = {
        { "COD_TITULO", "Código", Shown::Number },
        { "NUM_TITULO", "Número" },
        { "TIPO_TITULO", "Tipo", Shown::TitleKind },
        { "DATA_ENTRADA", "Data de entrada", Shown::Date },
        { "VENCIMENTO", "Vencimento", Shown::Date },
        { "VALOR_TITULO", "Valor", Shown::Amount },
        { "COD_SACADO", "Sacado", Shown::Number },
        { "CPF_CNPJ", "CPF/CNPJ", Shown::Document },
        { "NOTA_FISCAL", "Nota fiscal" },
        { "COMP", "Comp" },
        { "BANCO", "Banco" },
        { "AGENCIA", "Agência" },
        { "CHEQUE", "Cheque" },
        { "C3", "C3" },
        { "CONTA", "Conta" },
        { "STATUS", "Status", Shown::TitleStatus },
        { "REMESSA", "Remessa", Shown::Number },
        { "DATA_REMESSA", "Data da remessa", Shown::Date },
        { "CHAVE_NFE", "Chave da NF-e" },
        { "EMISSAO_NFE", "Emissão da NF-e", Shown::Date },
    };
    static const QVector<Column> sacado = {
        { "COD_SACADO", "Código", Shown::Number },
        { "NOME_SACADO", "Nome" },
        { "CPF_CNPJ", "CPF/CNPJ", Shown::Document },
        { "ENDERECO", "Endereço" },
        { "BAIRRO", "Bairro" },
        { "COMPLEMENTO", "Complemento" },
        { "INSCEST", "Inscrição estadual" },
        { "CEP", "CEP" },
        { "CIDADE", "Cidade" },
        { "ESTADO", "Estado" },
        { "FONE", "Telefone" },
        { "FONE2", "Celular" },
        { "EMAIL", "E-mail" },
        { "STATUS", "Status", Shown::PayerStatus },
    };
    // Any other table gets this empty list, so every key of its rows is shown under its own name,
    // in alphabetical order.
    static const QVector<Column> none;
    if (tabela == QLatin1String("titulo"))
        return titulo;
    if (tabela == QLatin1String("sacado"))
        return sacado;
    return none;
}

// The record's own key: the trail is read by it, so it is not repeated.
QString keyOf(const QString& tabela)
{
    // For any other table the empty name is returned and no listed column is skipped as the key.
    if (tabela == QLatin1String("titulo"))
        return QStringLiteral("COD_TITULO");
    if (tabela == QLatin1String("sacado"))
        return QStringLiteral("COD_SACADO");
    return {};
}

const QString kEmpty = QStringLiteral("(vazio)");

// Tries a date-time from the first 19 characters, then a bare date from the first 10 at midnight;
// text that parses as neither is returned unchanged. A value at exactly 00:00 shows as a date
// alone, so a timestamp at midnight reads like a date.
QString dateText(const QString& stored)
{
    // jsonb writes a timestamp as 2024-05-14T00:00:00 and a date as 2024-05-14.
    QDateTime dt = QDateTime::fromString(stored.left(19), Qt::ISODate);
    if (!dt.isValid())
        dt = QDateTime(QDate::fromString(stored.left(10), Qt::ISODate), QTime(0, 0));
    if (!dt.isValid())
        return stored;
    return dt.time() == QTime(0, 0) ? FormatDate(dt.date()) : FormatDateTime(dt);
}

// Null or absent gives "(vazio)". A number uses FormatAmount for Amount and plain digits
// otherwise. A boolean gives sim or não, and an object or array gives compact JSON. A non-empty
// string is turned into words by its kind.
QString valueText(const QJsonValue& value, Shown shown)
{
    if (value.isNull() || value.isUndefined())
        return kEmpty;
    if (value.isDouble()) {
        const double d = value.toDouble();
        if (shown == Shown::Amount)
            return FormatAmount(d);
        // A whole value such as 42.0 prints "42"; a fraction such as 2.5 prints "2.5", with up to
        // 15 significant digits.
        return d == double(qint64(d)) ? QString::number(qint64(d)) : QString::number(d, 'g', 15);
    }
    if (value.isBool())
        return value.toBool() ? QStringLiteral("sim") : QStringLiteral("não");
    if (value.isObject())
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    if (value.isArray())
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    const QString text = value.toString();
    // An empty string reads the same as null, so an edit from "" to NULL compares equal in
    // DescribeAuditChanges and is dropped.
    if (text.isEmpty())
        return kEmpty;
    switch (shown) {
    case Shown::Date:
        return dateText(text);
    case Shown::Document:
        return FormatDocument(text);
    case Shown::TitleKind:
        return TitleKindWords(text);
    // The same letters mean different things per table: "I" is Excluído for a title but Inativo
    // for a payer, and "E" is Enviado here but Excluído for a payer. An unknown letter is shown as
    // stored.
    case Shown::TitleStatus:
        if (text == QLatin1String("A"))
            return QStringLiteral("Aberto");
        if (text == QLatin1String("I"))
            return QStringLiteral("Excluído");
        if (text == QLatin1String("E"))
            return QStringLiteral("Enviado");
        return text;
    case Shown::PayerStatus:
        if (text == QLatin1String("A"))
            return QStringLiteral("Ativo");
        if (text == QLatin1String("I"))
            return QStringLiteral("Inativo");
        if (text == QLatin1String("E"))
            return QStringLiteral("Excluído");
        return text;
    case Shown::Text:
    case Shown::Number:
    case Shown::Amount:
        break;
    }
    return text;
}

} // namespace

QString AuditStationWords(const QString& estacao)
{
    return estacao.isEmpty() ? QStringLiteral("(sem estação)") : estacao;
}

QString AuditOperationWords(const QString& operacao)
{
    if (operacao == QLatin1String("I"))
        return QStringLiteral("Inclusão");
    if (operacao == QLatin1String("U"))
        return QStringLiteral("Alteração");
    if (operacao == QLatin1String("D"))
        return QStringLiteral("Exclusão");
    return operacao;
}

QStringList DescribeAuditChanges(
    const QString& tabela, const QString& operacao, const QJsonObject& antes, const QJsonObject& depois)
{
    // Only "U" compares two sides. "D" reads antes, and every other code, an unknown one included,
    // is read like an insert from depois.
    const bool update = operacao == QLatin1String("U");
    // An insert shows the new row, a delete the row as it was.
    const QJsonObject& row = operacao == QLatin1String("D") ? antes : depois;

    struct NamedColumn {
        QString name;
        QString label;
        Shown shown;
    };
    QVector<NamedColumn> columns;
    QSet<QString> listed;
    // Listed columns come first, in table order. Keys from either side that the list lacks follow,
    // each only once and sorted by name. For example, "ZETA" in antes and "ALFA" in depois are
    // appended as ALFA, then ZETA.
    for (const Column& c : columnsOf(tabela)) {
        columns.append({ QString::fromLatin1(c.name), QString::fromUtf8(c.label), c.shown });
        listed.insert(columns.last().name);
    }
    QStringList others;
    for (const QJsonObject* side : { &antes, &depois }) {
        for (auto it = side->begin(); it != side->end(); ++it) {
            if (!listed.contains(it.key()) && !others.contains(it.key()))
                others << it.key();
        }
    }
    std::sort(others.begin(), others.end());
    for (const QString& name : others)
        columns.append({ name, name, Shown::Text });

    // A title sent in a remittance: its status says which one, and the
    // remittance's number and date are not repeated below it.
    const QJsonObject& now = update ? depois : row;
    const QJsonValue remessa = now.value(QLatin1String("REMESSA"));
    // Counts as sent only for a title whose current STATUS is "E" and whose REMESSA is a JSON
    // number. A null or text REMESSA keeps the remittance lines.
    const bool sent = tabela == QLatin1String("titulo")
        && now.value(QLatin1String("STATUS")).toString() == QLatin1String("E") && remessa.isDouble();
    const QString key = keyOf(tabela);

    QStringList lines;
    for (const NamedColumn& c : columns) {
        const QString& name = c.name;
        const QString& label = c.label;
        // The key is skipped only for inserts and deletes; in an update it goes through the
        // comparison and drops out when unchanged.
        if (name == key && !update)
            continue;
        // These two columns are dropped even when they changed, because the status line below
        // carries the remittance number.
        if (sent && (name == QLatin1String("REMESSA") || name == QLatin1String("DATA_REMESSA")))
            continue;
        QString after = update ? valueText(depois.value(name), c.shown) : valueText(row.value(name), c.shown);
        // The suffix goes on the new side only. STATUS A→E with REMESSA 42 gives "Status: Aberto →
        // Enviado na remessa 42". A status that stays E shows a line whenever this suffix makes
        // the two sides differ.
        if (sent && name == QLatin1String("STATUS"))
            after += QStringLiteral(" na remessa %1").arg(valueText(remessa, Shown::Number));
        if (update) {
            const QString was = valueText(antes.value(name), c.shown);
            // An empty text that became NULL, or back, is no change to read.
            if ((!antes.contains(name) && !depois.contains(name)) || was == after)
                continue;
            lines << QStringLiteral("%1: %2 → %3").arg(label, was, after);
        } else if (row.contains(name)) {
            lines << QStringLiteral("%1: %2").arg(label, after);
        }
    }
    return lines;
}

QString FormatAuditEntry(const AuditEntry& entry)
{
    // Fields are separated by two spaces, each change is indented by four, and every line ends in
    // a newline. An entry with no changes gives only the heading.
    QString text = QStringLiteral("%1  %2  %3  %4\n")
                       .arg(FormatDateTime(entry.quando), entry.usuario, AuditStationWords(entry.estacao),
                           AuditOperationWords(entry.operacao));
    for (const QString& change : entry.changes)
        text += QStringLiteral("    ") + change + QLatin1Char('\n');
    return text;
}

Result<QVector<AuditEntry>> AuditTrail::ofTitle(int codTitulo)
{
    return read(QStringLiteral("titulo"), codTitulo);
}

Result<QVector<AuditEntry>> AuditTrail::ofPayer(int codSacado)
{
    return read(QStringLiteral("sacado"), codSacado);
}

// The key is bound as text for chave. Rows come in id order. A failed query returns its error, and
// nothing is read.
Result<QVector<AuditEntry>> AuditTrail::read(const QString& tabela, int key)
{
    // The moment as milliseconds since the epoch: no session time zone can
    // move it on its way to this machine's clock.
    auto q = RunSql(m_dtm,
        QStringLiteral("SELECT floor(extract(epoch FROM quando) * 1000)::bigint, usuario, estacao, operacao, "
                       "antes::text, depois::text FROM varnel.auditoria "
                       "WHERE tabela = :tabela AND chave = :chave ORDER BY id"),
        { { QStringLiteral("tabela"), tabela }, { QStringLiteral("chave"), QString::number(key) } });
    if (!q)
        return q.error();
    QVector<AuditEntry> entries;
    while (q->next()) {
        AuditEntry e;
        // Turns the epoch milliseconds back into this machine's local time.
        e.quando = QDateTime::fromMSecsSinceEpoch(q->value(0).toLongLong());
        e.usuario = q->value(1).toString();
        e.estacao = q->value(2).toString();
        e.operacao = q->value(3).toString();
        // A NULL or non-object image parses to an empty object, so an insert's missing antes or a
        // delete's missing depois adds no keys.
        const QJsonObject antes = QJsonDocument::fromJson(q->value(4).toString().toUtf8()).object();
        const QJsonObject depois = QJsonDocument::fromJson(q->value(5).toString().toUtf8()).object();
        e.changes = DescribeAuditChanges(tabela, e.operacao, antes, depois);
        entries << e;
    }
    return entries;
}
