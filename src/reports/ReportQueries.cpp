/*
 * Turns each report's filter into SQL and reads the result into rows. TitleReportSql builds the
 * statement from fixed line slots and fills the caller's parameter map. LoadTitleReport runs it,
 * finds the columns by name, then reads again as text any date the driver could not convert.
 * PayerReportSql and LoadPayerReport do the same for payers, with a status condition.
 * ReportDateText and NoRowsMessage give what both report windows print.
 */
#include "reports/ReportQueries.h"

#include "common/BrazilianFormat.h"
#include "data/Sql.h"

#include <QHash>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>

namespace {

// A timestamp's text as the database writes it ("yyyy-MM-dd HH:mm:ss" and
// maybe fractions), as a date-time holding that very date and time of day,
// never moved by the local time zone.
QDateTime StoredDateTime(const QString& text)
{
    // The date is the first ten characters and the time characters 11 to 18; any fraction after
    // them is ignored.
    const QDate date = QDate::fromString(text.left(10), QStringLiteral("yyyy-MM-dd"));
    const QTime time = QTime::fromString(text.mid(11, 8), QStringLiteral("HH:mm:ss"));
    // UTC has no summer-time gap, so a stored midnight is kept as it is. A missing or unreadable
    // time becomes midnight, and an unreadable date, as from an empty text, gives an invalid
    // value.
    return date.isValid() ? QDateTime(date, time.isValid() ? time : QTime(0, 0), Qt::UTC) : QDateTime();
}

} // namespace

QString TitleReportSql(const TitleReportFilter& filter, QVariantMap* params)
{
    // The statement's fixed lines; 3 to 6 take the conditions in the order
    // kind, entry range, due range, overdue.
    QStringList lines(13);
    // Slots left unset stay empty strings, so the joined text has blank lines where no condition
    // applies.
    lines[0] = QStringLiteral("SELECT *  FROM varnel.sacado as s, varnel.titulo as t");
    lines[1] = QStringLiteral("WHERE s.\"COD_SACADO\" = t.\"COD_SACADO\"");
    lines[12] = QStringLiteral("ORDER BY \"COD_TITULO\"");
    // Cleared so the map holds only the binds of this filter, whatever the caller passed in.
    params->clear();

    // The code is one of the three fixed ones, never outside text.
    if (filter.kind)
        lines[3] = QStringLiteral(" AND \"TIPO_TITULO\" = '%1' ").arg(TitleKindCode(*filter.kind));
    // With only one end filled, the range adds no condition and binds nothing.
    if (filter.entradaIni.isValid() && filter.entradaFin.isValid()) {
        lines[4] = QStringLiteral("   and (cast(\"DATA_ENTRADA\" as date) between :datacad1 and :datacad2 )");
        params->insert(QStringLiteral("datacad1"), filter.entradaIni);
        params->insert(QStringLiteral("datacad2"), filter.entradaFin);
    }
    if (filter.vencimentoIni.isValid() && filter.vencimentoFin.isValid()) {
        lines[5] = QStringLiteral("   and (cast(\"VENCIMENTO\" as date) between :dataven1 and :dataven2 )");
        params->insert(QStringLiteral("dataven1"), filter.vencimentoIni);
        params->insert(QStringLiteral("dataven2"), filter.vencimentoFin);
    }
    if (filter.vencidos) {
        lines[6] = QStringLiteral("   and (cast(\"VENCIMENTO\" as date) < :dataven ) ");
        // Strictly before the day, so a title due today is not overdue.
        params->insert(QStringLiteral("dataven"), filter.today.isValid() ? filter.today : QDate::currentDate());
    }
    return lines.join(QLatin1Char('\n'));
}

Result<QList<TitleReportRow>> LoadTitleReport(TDTM& dtm, const TitleReportFilter& filter)
{
    QVariantMap params;
    const QString sql = TitleReportSql(filter, &params);
    Result<QSqlQuery> query = RunSql(dtm, sql, params);
    if (!query)
        return query.error();
    const QSqlRecord record = query->record();
    // Each column is found by name once; SELECT * returns the columns of both tables.
    const int num = record.indexOf(QStringLiteral("NUM_TITULO"));
    const int tipo = record.indexOf(QStringLiteral("TIPO_TITULO"));
    const int entrada = record.indexOf(QStringLiteral("DATA_ENTRADA"));
    const int vencimento = record.indexOf(QStringLiteral("VENCIMENTO"));
    const int valor = record.indexOf(QStringLiteral("VALOR_TITULO"));
    const int nome = record.indexOf(QStringLiteral("NOME_SACADO"));
    const int key = record.indexOf(QStringLiteral("COD_TITULO"));
    QList<TitleReportRow> rows;
    QHash<int, qsizetype> unread; // COD_TITULO -> row whose date the driver could not give
    while (query->next()) {
        TitleReportRow row;
        row.numTitulo = query->value(num).toString();
        row.tipoTitulo = query->value(tipo).toString();
        row.dataEntrada = query->value(entrada).toDateTime();
        row.vencimento = query->value(vencimento).toDateTime();
        row.valorTitulo = query->value(valor).toDouble();
        row.nomeSacado = query->value(nome).toString();
        // A row is queued only when a date is present in the database but came back invalid; a
        // NULL stays an invalid date-time with no second query.
        if ((!row.dataEntrada.isValid() && !query->isNull(entrada))
            || (!row.vencimento.isValid() && !query->isNull(vencimento)))
            unread.insert(query->value(key).toInt(), rows.size());
        rows << std::move(row);
    }
    if (unread.isEmpty())
        return rows;

    // A date stored at midnight of a day whose clocks jumped from 23:59 to
    // 01:00 (Brazil's summer time until 2018) is no local date-time, and the
    // driver gives no value for it. Those dates are read again as text.
    query = RunSql(dtm,
        QStringLiteral("select \"COD_TITULO\", cast(\"DATA_ENTRADA\" as text), cast(\"VENCIMENTO\" as text) "
                       "from varnel.titulo where \"COD_TITULO\" = ANY(CAST(:codes AS integer[]))"),
        { { QStringLiteral("codes"), IntArrayLiteral(unread.keys()) } });
    if (!query)
        return query.error();
    while (query->next()) {
        // The second query returns only codes taken from unread, so each lookup finds a queued
        // row; both dates of that row are replaced from the text, even a date that was already
        // readable.
        TitleReportRow& row = rows[unread.value(query->value(0).toInt())];
        row.dataEntrada = StoredDateTime(query->value(1).toString());
        row.vencimento = StoredDateTime(query->value(2).toString());
    }
    return rows;
}

QString ReportDateText(const QDateTime& value)
{
    if (!value.isValid())
        return QString();
    // A midnight value prints as the date alone; any other time adds the formatted time after a
    // blank.
    if (value.time() == QTime(0, 0))
        return FormatDate(value.date());
    return FormatDate(value.date()) + QLatin1Char(' ') + FormatTime(value.time());
}

QString PayerReportSql(PayerStatusChoice choice)
{
    QStringList lines(7);
    lines[0] = QStringLiteral("select * from varnel.sacado");
    // "0=0" lets the status condition start with AND.
    lines[1] = QStringLiteral(" where 0=0");
    lines[6] = QStringLiteral("order by \"COD_SACADO\"");
    if (choice == PayerStatusChoice::Ativo)
        lines[2] = QStringLiteral(" AND \"STATUS\" = 'A' ");
    else if (choice == PayerStatusChoice::Inativo)
        lines[2] = QStringLiteral(" AND \"STATUS\" = 'I' ");
    return lines.join(QLatin1Char('\n'));
}

Result<QList<PayerReportRow>> LoadPayerReport(TDTM& dtm, PayerStatusChoice choice)
{
    Result<QSqlQuery> query = RunSql(dtm, PayerReportSql(choice));
    if (!query)
        return query.error();
    const QSqlRecord record = query->record();
    const int cod = record.indexOf(QStringLiteral("COD_SACADO"));
    const int nome = record.indexOf(QStringLiteral("NOME_SACADO"));
    const int doc = record.indexOf(QStringLiteral("CPF_CNPJ"));
    QList<PayerReportRow> rows;
    while (query->next())
        rows << PayerReportRow { query->value(cod).toInt(), query->value(nome).toString(),
            query->value(doc).toString() };
    return rows;
}

QString NoRowsMessage()
{
    return QStringLiteral("Não há registro para Visualização!");
}
