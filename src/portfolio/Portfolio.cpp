/*
 * Builds the portfolio's grouped SQL statements, runs them through RunSql on the TDTM connection
 * and turns each result set into the summary structs the views show. Every statement shares one
 * filter clause from filterSql, bound by filterParams. The aging SQL, AgingBucketOf and the bucket
 * drill-down all take their edges from kLastDay, so an edge changed there moves all three
 * together. PortfolioSql only returns text: the store methods add the parameters each statement
 * names (:hoje, :inicio, :fim, :n) and read columns by position. A column added or moved in a
 * statement must therefore be matched in its reader.
 */
#include "portfolio/Portfolio.h"

#include "data/Sql.h"
#include "data/TDTM.h"

#include <QSqlQuery>
#include <QStringList>
#include <limits>

namespace {

// The last day of each bucket but the farthest, counted from today (negative:
// overdue). Both the SQL and AgingBucketOf read their edges from here.
constexpr std::array<int, kAgingBuckets - 1> kLastDay { -91, -61, -31, -1, 30, 60, 90 };

// Days from today a bucket covers, both ends included; open ends reach far.
std::pair<int, int> bucketDays(AgingBucket bucket)
{
    const int i = int(bucket);
    // Each bucket starts the day after the previous bucket's last day, and the outermost buckets
    // reach ±1000000 days so they act as open ends. For Due0To30 (index 4) this gives kLastDay[3]
    // + 1 = 0 through kLastDay[4] = 30. For Overdue90Plus it gives -1000000 through -91.
    const int first = i == 0 ? -1000000 : kLastDay[std::size_t(i - 1)] + 1;
    const int last = i == kAgingBuckets - 1 ? 1000000 : kLastDay[std::size_t(i)];
    return { first, last };
}

// The bucket number of a day count named `days`, as SQL.
QString bucketSql(const QString& days)
{
    // CASE takes the first WHEN that holds, so testing the edges in ascending order puts a count
    // in the first bucket whose last day it does not pass. For example, -45 fails <= -91 and <=
    // -61, meets <= -31 and yields 2 (Overdue31To60). Anything above 90 falls to ELSE 7.
    QString sql = QStringLiteral("CASE");
    for (std::size_t i = 0; i < kLastDay.size(); ++i)
        sql += QStringLiteral(" WHEN %1 <= %2 THEN %3").arg(days).arg(kLastDay[i]).arg(i);
    return sql + QStringLiteral(" ELSE %1 END").arg(kAgingBuckets - 1);
}

// The kind and payer filters, bound: an empty kind or a payer 0 is "all".
// `table` qualifies the columns when the statement joins ("t.").
QString filterSql(const QString& table = QString())
{
    // The %1 prefix goes in front of both column names, so filterSql("t.") yields t."TIPO_TITULO"
    // and t."COD_SACADO". The unqualified form is used only where varnel.titulo is the sole table
    // in scope.
    return QStringLiteral("(CAST(:tipo AS text) = '' OR %1\"TIPO_TITULO\" = CAST(:tipo AS text)) "
                          "AND (CAST(:sacado AS integer) = 0 OR %1\"COD_SACADO\" = CAST(:sacado AS integer))")
        .arg(table);
}

// An amount in cents, summed by the database as numbers, not floating point.
const QString kCents = QStringLiteral("round(CAST(\"VALOR_TITULO\" AS numeric), 2)");

QVariantMap filterParams(const PortfolioFilter& filter)
{
    // A null kind is bound as an empty string, the value the :tipo = '' test treats as all kinds.
    return {
        { QStringLiteral("tipo"), filter.tipoTitulo.isNull() ? QStringLiteral("") : filter.tipoTitulo },
        { QStringLiteral("sacado"), filter.codSacado },
    };
}

// Takes the count column before the amount column, the reverse of AmountCount's field order, so
// callers pass positions as (count, amount).
AmountCount amountCount(const QSqlQuery& q, int countColumn, int amountColumn)
{
    return { q.value(amountColumn).toDouble(), q.value(countColumn).toLongLong() };
}

QDate firstOfMonth(const QDate& day)
{
    return QDate(day.year(), day.month(), 1);
}

} // namespace

QString PortfolioSql(PortfolioQuery query)
{
    // PostgreSQL subtracts dates to a whole number of days, negative when the title is overdue: a
    // title due three days before :hoje gives -3.
    const QString daysLeft = QStringLiteral("(CAST(\"VENCIMENTO\" AS date) - CAST(:hoje AS date))");
    switch (query) {
    case PortfolioQuery::Aging:
        // A title without a due date would have a null day count, fail every WHEN and land in the
        // ELSE bucket, hence the IS NOT NULL test. Only buckets holding at least one title produce
        // a row.
        return QStringLiteral("SELECT %1 AS faixa, count(*), sum(%2) FROM varnel.titulo "
                              "WHERE \"STATUS\" = 'A' AND \"VENCIMENTO\" IS NOT NULL AND %3 GROUP BY 1")
            .arg(bucketSql(daysLeft), kCents, filterSql());
    case PortfolioQuery::NextMonths:
        // One pass splits open ('A') and sent ('E') titles with FILTER clauses. The range :inicio
        // to :fim is half-open, so a title due on :fim falls outside the window. Months without
        // titles produce no row.
        return QStringLiteral(
            "SELECT CAST(date_trunc('month', \"VENCIMENTO\") AS date), "
            "count(*) FILTER (WHERE \"STATUS\" = 'A'), sum(%1) FILTER (WHERE \"STATUS\" = 'A'), "
            "count(*) FILTER (WHERE \"STATUS\" = 'E'), sum(%1) FILTER (WHERE \"STATUS\" = 'E') "
            "FROM varnel.titulo WHERE \"STATUS\" IN ('A', 'E') "
            "AND \"VENCIMENTO\" >= CAST(:inicio AS date) AND \"VENCIMENTO\" < CAST(:fim AS date) AND %2 "
            "GROUP BY 1")
            .arg(kCents, filterSql());
    case PortfolioQuery::TopPayers:
        return QStringLiteral("WITH por AS (SELECT \"COD_SACADO\" AS cod, count(*) AS n, sum(%1) AS total "
                              "FROM varnel.titulo WHERE \"STATUS\" = 'A' AND %2 GROUP BY 1), "
                              "todos AS (SELECT sum(total) AS total FROM por) "
                              "SELECT p.cod, s.\"NOME_SACADO\", p.n, p.total, p.total / NULLIF(todos.total, 0) "
                              "FROM por p CROSS JOIN todos LEFT JOIN varnel.sacado s ON s.\"COD_SACADO\" = p.cod "
                              "ORDER BY p.total DESC, s.\"NOME_SACADO\", p.cod LIMIT :n")
            .arg(kCents, filterSql());
    case PortfolioQuery::LastRemittances: {
        // Each sending of a title in its situation now; a title reopened
        // since has left its remittance's figures.
        QStringList columns;
        // Each situation adds a count column and a coalesced sum column, in the order
        // RemittanceSituationCaption and lastRemittances use. coalesce gives 0 instead of null for
        // a situation with no titles.
        for (const char* situacao : { "ENVIADO", "ACEITO", "RECUSADO", "LIQUIDADO", "RECOMPRADO" }) {
            columns << QStringLiteral("count(*) FILTER (WHERE e.\"SITUACAO\" = '%1'), "
                                      "coalesce(sum(%2) FILTER (WHERE e.\"SITUACAO\" = '%1'), 0)")
                           .arg(QLatin1String(situacao), kCents);
        }
        // The date is the remittance record's generation time when one joins, otherwise the latest
        // DATA_REMESSA among its titles. Numbers descend, so LIMIT :n keeps the highest. The
        // filter is qualified with t. because it applies to the joined title.
        return QStringLiteral("SELECT e.\"REMESSA\", coalesce(CAST(max(r.\"GERADA_EM\") AS date), "
                              "max(CAST(t.\"DATA_REMESSA\" AS date))), %1 "
                              "FROM varnel.titulo_envio e JOIN varnel.titulo t ON t.\"COD_TITULO\" = e.\"COD_TITULO\" "
                              "LEFT JOIN varnel.remessa r ON r.\"REMESSA\" = e.\"REMESSA\" "
                              "WHERE e.\"SITUACAO\" <> 'REABERTO' AND %2 "
                              "GROUP BY 1 ORDER BY 1 DESC LIMIT :n")
            .arg(columns.join(QStringLiteral(", ")), filterSql(QStringLiteral("t.")));
    }
    case PortfolioQuery::AgingByPayer: {
        // One coalesced sum per bucket, numbered 0 to kAgingBuckets - 1. agingByPayer reads these
        // from column 2 onward, followed by the payer's total.
        QStringList sums;
        for (int i = 0; i < kAgingBuckets; ++i)
            sums << QStringLiteral("coalesce(sum(valor) FILTER (WHERE faixa = %1), 0)").arg(i);
        // The CTE works out each open title's cents and bucket once, so the outer query only
        // pivots. The LEFT JOIN keeps titles whose payer has no sacado row, giving them a null
        // name.
        return QStringLiteral("WITH t AS (SELECT \"COD_SACADO\" AS cod, %1 AS valor, %2 AS faixa FROM varnel.titulo "
                              "WHERE \"STATUS\" = 'A' AND \"VENCIMENTO\" IS NOT NULL AND %3) "
                              "SELECT t.cod, s.\"NOME_SACADO\", %4, sum(valor) "
                              "FROM t LEFT JOIN varnel.sacado s ON s.\"COD_SACADO\" = t.cod "
                              "GROUP BY t.cod, s.\"NOME_SACADO\" ORDER BY s.\"NOME_SACADO\", t.cod")
            .arg(kCents, bucketSql(daysLeft), filterSql(), sums.join(QStringLiteral(", ")));
    }
    }
    // Reached only for a value outside the enum's cases; the caller then gets empty text.
    return {};
}

QString AgingBucketCaption(AgingBucket bucket)
{
    switch (bucket) {
    case AgingBucket::Overdue90Plus:
        return QStringLiteral("Vencidos há mais de 90 dias");
    case AgingBucket::Overdue61To90:
        return QStringLiteral("Vencidos há 61–90 dias");
    case AgingBucket::Overdue31To60:
        return QStringLiteral("Vencidos há 31–60 dias");
    case AgingBucket::Overdue1To30:
        return QStringLiteral("Vencidos há 1–30 dias");
    case AgingBucket::Due0To30:
        return QStringLiteral("A vencer em 0–30 dias");
    case AgingBucket::Due31To60:
        return QStringLiteral("A vencer em 31–60 dias");
    case AgingBucket::Due61To90:
        return QStringLiteral("A vencer em 61–90 dias");
    case AgingBucket::Due90Plus:
        return QStringLiteral("A vencer em mais de 90 dias");
    }
    return {};
}

AgingBucket AgingBucketOf(const QDate& due, const QDate& today)
{
    // daysTo gives due minus today. A title due today counts 0, misses every overdue edge and
    // lands in Due0To30. One due two days ago counts -2, meets <= -1 and lands in Overdue1To30.
    // The scan mirrors bucketSql's CASE, so the window and the SQL agree.
    const qint64 days = today.daysTo(due);
    for (std::size_t i = 0; i < kLastDay.size(); ++i) {
        if (days <= kLastDay[i])
            return AgingBucket(i);
    }
    return AgingBucket::Due90Plus;
}

QString RemittanceSituationCaption(int index)
{
    // The order matches the situation columns built in PortfolioSql's LastRemittances branch. An
    // index outside 0..4 yields a null string.
    static const char* const captions[kRemittanceSituations]
        = { "Enviado", "Aceito", "Recusado", "Liquidado", "Recomprado" };
    return index >= 0 && index < kRemittanceSituations ? QString::fromUtf8(captions[index]) : QString();
}

AmountCount AgingSummary::total() const
{
    AmountCount sum;
    for (const AmountCount& b : buckets) {
        sum.amount += b.amount;
        sum.count += b.count;
    }
    return sum;
}

Result<AgingSummary> PortfolioStore::aging(const PortfolioFilter& filter, const QDate& today) const
{
    QVariantMap params = filterParams(filter);
    params.insert(QStringLiteral("hoje"), today);
    auto q = RunSql(m_dtm, PortfolioSql(PortfolioQuery::Aging), params);
    if (!q)
        return q.error();
    AgingSummary summary;
    while (q->next()) {
        // A bucket with no row from the query keeps its zero AmountCount. A number outside
        // 0..kAgingBuckets - 1 is skipped rather than indexing past the array.
        const int bucket = q->value(0).toInt();
        if (bucket >= 0 && bucket < kAgingBuckets)
            summary.buckets[std::size_t(bucket)] = amountCount(*q, 1, 2);
    }
    return summary;
}

Result<QList<MonthDue>> PortfolioStore::nextMonths(const PortfolioFilter& filter, const QDate& today) const
{
    const QDate first = firstOfMonth(today);
    QVariantMap params = filterParams(filter);
    params.insert(QStringLiteral("inicio"), first);
    params.insert(QStringLiteral("fim"), first.addMonths(12));
    auto q = RunSql(m_dtm, PortfolioSql(PortfolioQuery::NextMonths), params);
    if (!q)
        return q.error();
    QList<MonthDue> months;
    // All twelve months are created first, so empty ones still appear in order; query rows then
    // overwrite the matching slot.
    for (int i = 0; i < 12; ++i)
        months.append(MonthDue { first.addMonths(i), {}, {} });
    while (q->next()) {
        const QDate month = q->value(0).toDate();
        // This is the month's offset from the first month. A row for March, when the window starts
        // in November of the prior year, gives 1 * 12 + 3 - 11 = 4. Rows outside 0..11 are
        // ignored.
        const int i = int((month.year() - first.year()) * 12 + month.month() - first.month());
        if (i < 0 || i >= 12)
            continue;
        months[i].open = amountCount(*q, 1, 2);
        months[i].sent = amountCount(*q, 3, 4);
    }
    return months;
}

Result<QList<PayerShare>> PortfolioStore::topPayers(const PortfolioFilter& filter, int count) const
{
    QVariantMap params = filterParams(filter);
    params.insert(QStringLiteral("n"), count);
    auto q = RunSql(m_dtm, PortfolioSql(PortfolioQuery::TopPayers), params);
    if (!q)
        return q.error();
    QList<PayerShare> payers;
    while (q->next()) {
        payers.append(PayerShare {
            q->value(0).toInt(), q->value(1).toString(), amountCount(*q, 2, 3), q->value(4).toDouble() });
    }
    return payers;
}

Result<QList<RemittanceSituations>> PortfolioStore::lastRemittances(const PortfolioFilter& filter, int count) const
{
    QVariantMap params = filterParams(filter);
    params.insert(QStringLiteral("n"), count);
    auto q = RunSql(m_dtm, PortfolioSql(PortfolioQuery::LastRemittances), params);
    if (!q)
        return q.error();
    QList<RemittanceSituations> list;
    while (q->next()) {
        RemittanceSituations r;
        r.remessa = q->value(0).toInt();
        r.date = q->value(1).toDate();
        // Each situation takes two columns after remessa and date: situation i has its count at 2
        // + 2i and its amount at 3 + 2i, so Recomprado (i = 4) reads columns 10 and 11.
        for (int i = 0; i < kRemittanceSituations; ++i)
            r.situations[std::size_t(i)] = amountCount(*q, 2 + 2 * i, 3 + 2 * i);
        list.append(r);
    }
    return list;
}

Result<QList<PayerAging>> PortfolioStore::agingByPayer(const PortfolioFilter& filter, const QDate& today) const
{
    QVariantMap params = filterParams(filter);
    params.insert(QStringLiteral("hoje"), today);
    auto q = RunSql(m_dtm, PortfolioSql(PortfolioQuery::AgingByPayer), params);
    if (!q)
        return q.error();
    QList<PayerAging> list;
    while (q->next()) {
        PayerAging p;
        p.codSacado = q->value(0).toInt();
        p.nomeSacado = q->value(1).toString();
        // Bucket i is column 2 + i, and the total comes right after the last bucket at column 2 +
        // kAgingBuckets. Only amounts come back here, no counts.
        for (int i = 0; i < kAgingBuckets; ++i)
            p.buckets[std::size_t(i)] = q->value(2 + i).toDouble();
        p.total = q->value(2 + kAgingBuckets).toDouble();
        list.append(p);
    }
    return list;
}

Result<SliceTitles> PortfolioStore::titles(
    const PortfolioFilter& filter, const PortfolioSlice& slice, const QDate& today, int limit) const
{
    QVariantMap params = filterParams(filter);
    params.insert(QStringLiteral("limite"), limit);
    QString where;
    switch (slice.kind) {
    case PortfolioSlice::Kind::Bucket: {
        // Uses the same edges as the aging SQL, turned into an inclusive range of days around
        // :hoje. For example, Due31To60 selects due dates from today + 31 through today + 60.
        const auto [first, last] = bucketDays(slice.bucket);
        where = QStringLiteral("t.\"STATUS\" = 'A' AND CAST(t.\"VENCIMENTO\" AS date) "
                               "BETWEEN CAST(:hoje AS date) + CAST(:de AS integer) "
                               "AND CAST(:hoje AS date) + CAST(:ate AS integer)");
        params.insert(QStringLiteral("hoje"), today);
        params.insert(QStringLiteral("de"), first);
        params.insert(QStringLiteral("ate"), last);
        break;
    }
    case PortfolioSlice::Kind::MonthOpen:
    case PortfolioSlice::Kind::MonthSent:
        where = QStringLiteral("t.\"STATUS\" = :status AND t.\"VENCIMENTO\" >= CAST(:inicio AS date) "
                               "AND t.\"VENCIMENTO\" < CAST(:fim AS date)");
        // Both month slices share one statement and differ only in the bound status. The month is
        // the half-open range from its first day to the next month's first day, as in the
        // NextMonths query.
        params.insert(QStringLiteral("status"),
            slice.kind == PortfolioSlice::Kind::MonthOpen ? QStringLiteral("A") : QStringLiteral("E"));
        params.insert(QStringLiteral("inicio"), firstOfMonth(slice.month));
        params.insert(QStringLiteral("fim"), firstOfMonth(slice.month).addMonths(1));
        break;
    case PortfolioSlice::Kind::Payer:
        where = QStringLiteral("t.\"STATUS\" = 'A' AND t.\"COD_SACADO\" = :cod");
        params.insert(QStringLiteral("cod"), slice.codSacado);
        break;
    case PortfolioSlice::Kind::Remittance:
        where = QStringLiteral("EXISTS (SELECT 1 FROM varnel.titulo_envio e WHERE e.\"COD_TITULO\" = t.\"COD_TITULO\" "
                               "AND e.\"REMESSA\" = :remessa AND e.\"SITUACAO\" <> 'REABERTO')");
        params.insert(QStringLiteral("remessa"), slice.remessa);
        break;
    }
    // The slice condition and the common filter are ANDed. Ordering by due date and then code
    // keeps the list order fixed when dates tie.
    auto q = RunSql(m_dtm,
        QStringLiteral("SELECT t.\"COD_TITULO\", t.\"NUM_TITULO\", t.\"TIPO_TITULO\", s.\"NOME_SACADO\", "
                       "CAST(t.\"VENCIMENTO\" AS date), t.\"VALOR_TITULO\", t.\"STATUS\", count(*) OVER () "
                       "FROM varnel.titulo t LEFT JOIN varnel.sacado s ON s.\"COD_SACADO\" = t.\"COD_SACADO\" "
                       "WHERE %1 AND %2 ORDER BY t.\"VENCIMENTO\", t.\"COD_TITULO\" LIMIT :limite")
            .arg(where, filterSql(QStringLiteral("t."))),
        params);
    if (!q)
        return q.error();
    SliceTitles result;
    while (q->next()) {
        result.titles.append(PortfolioTitle { q->value(0).toInt(), q->value(1).toString(), q->value(2).toString(),
            q->value(3).toString(), q->value(4).toDate(), q->value(5).toDouble(), q->value(6).toString() });
        // count(*) OVER () is computed before LIMIT, so every row carries the full number of
        // matches, and the row read last leaves that number. With no rows the total stays 0.
        result.total = q->value(7).toLongLong();
    }
    return result;
}
