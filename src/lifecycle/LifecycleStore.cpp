/*
 * Reads the remittance history, one remittance's sent titles and one title's history through the
 * named statements in LifecycleSql, filling their %1 with fixed filter fragments whose values
 * travel only as named parameters. The helpers in the anonymous namespace turn NULL columns into
 * empty optionals or invalid instants, and titleConditions builds the title filters that both
 * remittances() and titles() share. lockSendings and recordEvent run on the caller's transaction
 * connection, so the row locks taken by the first still hold when the second raises each sending's
 * version.
 */
#include "lifecycle/LifecycleStore.h"

#include "data/Sql.h"
#include "data/TDTM.h"
#include "lifecycle/LifecycleSql.h"

#include <QSqlQuery>
#include <QStringList>

namespace {

std::optional<double> optionalDouble(const QVariant& v)
{
    if (v.isNull())
        return std::nullopt;
    return v.toDouble();
}

// The statements already scale amounts (VALOR * 100 cast to bigint), so this only separates NULL,
// meaning no amount, from a real zero.
std::optional<qint64> optionalCents(const QVariant& v)
{
    if (v.isNull())
        return std::nullopt;
    return v.toLongLong();
}

// Instants arrive as epoch seconds cast in SQL; NULL gives an invalid QDateTime, which the structs
// read as no record or not yet confirmed.
QDateTime fromEpoch(const QVariant& v)
{
    if (v.isNull())
        return {};
    return QDateTime::fromSecsSinceEpoch(v.toLongLong());
}

// An unknown or NULL code reads as Enviado instead of failing the whole list.
Situacao situacaoOf(const QVariant& v)
{
    return SituacaoFromCode(v.toString()).value_or(Situacao::Enviado);
}

// The conditions on a sending V and its title T that the payer, the
// situation and the search add, with their parameters.
QString titleConditions(const RemessaFilter& filter, QVariantMap& params)
{
    // Each fragment starts with " AND", so it can follow "WHERE true", follow the remittance
    // condition in Titles, or sit inside the EXISTS built by remittances(); an unset filter adds
    // neither text nor parameter.
    QString sql;
    if (filter.codSacado > 0) {
        sql += QStringLiteral(" AND T.\"COD_SACADO\" = :sacado");
        params.insert(QStringLiteral("sacado"), filter.codSacado);
    }
    if (filter.situacao) {
        sql += QStringLiteral(" AND V.\"SITUACAO\" = :situacao");
        params.insert(QStringLiteral("situacao"), SituacaoCode(*filter.situacao));
    }
    // A blank search narrows nothing; one trimmed value is compared for exact equality with three
    // columns, with no pattern matching.
    if (const QString busca = filter.busca.trimmed(); !busca.isEmpty()) {
        sql += QStringLiteral(
            " AND (T.\"NUM_TITULO\" = :busca OR T.\"NOTA_FISCAL\" = :busca OR T.\"CHAVE_NFE\" = :busca)");
        params.insert(QStringLiteral("busca"), busca);
    }
    return sql;
}

// The first column of every row: title keys.
Result<QList<int>> codesOf(Result<QSqlQuery> q)
{
    if (!q)
        return q.error();
    QList<int> codes;
    while (q->next())
        codes.append(q->value(0).toInt());
    return codes;
}

// A local day's first instant in seconds since the epoch: the record's
// instants are compared with the user's days where the user is, whatever
// time zone the server's session has.
qint64 startOfLocalDay(const QDate& day)
{
    // For 5 March this is local midnight of 5 March in seconds, which to_timestamp on the server
    // turns into that same absolute instant.
    return day.startOfDay().toSecsSinceEpoch();
}

} // namespace

Result<QVector<RemessaResumo>> LifecycleStore::remittances(const RemessaFilter& filter)
{
    QVariantMap params;
    QString where;
    // A remittance with a record is compared by its GERADA_EM instant; one without a record
    // (quando NULL) by its titles' day instead.
    if (filter.de.isValid()) {
        where += QStringLiteral(" AND (A.quando >= to_timestamp(:de) OR (A.quando IS NULL AND A.enviada >= :dia_de))");
        params.insert(QStringLiteral("de"), startOfLocalDay(filter.de));
        params.insert(QStringLiteral("dia_de"), filter.de);
    }
    if (filter.ate.isValid()) {
        where += QStringLiteral(" AND (A.quando < to_timestamp(:ate) OR (A.quando IS NULL AND A.enviada <= :dia_ate))");
        // The upper bound is the start of the following day: ate = 5 March gives quando < midnight
        // of 6 March, so all of 5 March is included, while the day-only branch uses <= 5 March.
        params.insert(QStringLiteral("ate"), startOfLocalDay(filter.ate.addDays(1)));
        params.insert(QStringLiteral("dia_ate"), filter.ate);
    }
    if (filter.remessa > 0) {
        where += QStringLiteral(" AND A.\"REMESSA\" = :remessa");
        params.insert(QStringLiteral("remessa"), filter.remessa);
    }
    // Title filters become an EXISTS, so a remittance is listed when at least one of its titles
    // matches; the subquery brings its own V and T, the aliases titleConditions uses.
    if (const QString titles = titleConditions(filter, params); !titles.isEmpty())
        where += QStringLiteral(" AND EXISTS (SELECT 1 FROM varnel.titulo_envio V JOIN varnel.titulo T ON "
                                "T.\"COD_TITULO\" = V.\"COD_TITULO\" WHERE V.\"REMESSA\" = A.\"REMESSA\"%1)")
                     .arg(titles);

    auto q = RunSql(m_dtm, QString::fromLatin1(LifecycleSql::Remittances).arg(where), params);
    if (!q)
        return q.error();
    QVector<RemessaResumo> rows;
    while (q->next()) {
        RemessaResumo r;
        r.remessa = q->value(0).toInt();
        r.geradaEm = fromEpoch(q->value(1));
        r.enviadaEm = q->value(2).toDate();
        r.estacao = q->value(3).toString();
        r.qtdeTitulos = q->value(4).toInt();
        // A NULL total reads as 0.
        r.valorTotal = q->value(5).toDouble();
        r.armazenadaEm = fromEpoch(q->value(6));
        rows.append(r);
    }
    return rows;
}

Result<QVector<TituloEnviado>> LifecycleStore::titles(int remessa, const RemessaFilter& filter)
{
    // The remittance parameter goes in first; titleConditions then adds its own parameters to the
    // same map.
    QVariantMap params { { QStringLiteral("remessa"), remessa } };
    const QString where = titleConditions(filter, params);
    // The LEFT JOIN in Titles takes the event whose SEQUENCIA equals the sending's current VERSAO,
    // its latest one; a sending still at version 0 has none, so its day is invalid and its amount
    // empty.
    auto q = RunSql(m_dtm, QString::fromLatin1(LifecycleSql::Titles).arg(where), params);
    if (!q)
        return q.error();
    QVector<TituloEnviado> rows;
    while (q->next()) {
        TituloEnviado t;
        t.codTitulo = q->value(0).toInt();
        t.remessa = q->value(1).toInt();
        t.situacao = situacaoOf(q->value(2));
        t.versao = q->value(3).toInt();
        t.numTitulo = q->value(4).toString();
        t.tipoTitulo = q->value(5).toString();
        t.vencimento = q->value(6).toDate();
        t.valorTitulo = optionalDouble(q->value(7));
        t.notaFiscal = q->value(8).toString();
        t.codSacado = q->value(9).toInt();
        t.sacado = q->value(10).toString();
        t.dataSituacao = q->value(11).toDate();
        t.valorSituacao = optionalCents(q->value(12));
        t.motivo = q->value(13).toString();
        rows.append(t);
    }
    return rows;
}

Result<QVector<EventoTitulo>> LifecycleStore::history(int codTitulo)
{
    // Sendings (sequence 0) and events come in one list ordered by remittance, then sequence, so
    // each sending precedes its own events.
    auto q = RunSql(m_dtm, QString::fromLatin1(LifecycleSql::History), { { QStringLiteral("cod"), codTitulo } });
    if (!q)
        return q.error();
    QVector<EventoTitulo> rows;
    while (q->next()) {
        EventoTitulo e;
        e.remessa = q->value(0).toInt();
        e.sequencia = q->value(1).toInt();
        e.situacao = situacaoOf(q->value(2));
        e.data = q->value(3).toDate();
        e.valor = optionalCents(q->value(4));
        e.motivo = q->value(5).toString();
        e.observacao = q->value(6).toString();
        e.origem = OriginFromCode(q->value(7).toString());
        e.usuario = q->value(8).toString();
        e.estacao = q->value(9).toString();
        e.registradoEm = fromEpoch(q->value(10));
        // A sending is dated by its record where it has one, on the local day.
        if (e.sequencia == 0 && e.registradoEm.isValid())
            e.data = e.registradoEm.date();
        rows.append(e);
    }
    return rows;
}

Result<QList<int>> LifecycleStore::findByNumber(int remessa, const QString& numTitulo)
{
    // No situation filter: reopened sendings match too, and several titles may share a number,
    // returned in key order.
    return codesOf(RunSql(m_dtm,
        QStringLiteral("SELECT V.\"COD_TITULO\" FROM varnel.titulo_envio V JOIN varnel.titulo T ON "
                       "T.\"COD_TITULO\" = V.\"COD_TITULO\" WHERE V.\"REMESSA\" = :remessa AND T.\"NUM_TITULO\" = :num "
                       "ORDER BY V.\"COD_TITULO\""),
        { { QStringLiteral("remessa"), remessa }, { QStringLiteral("num"), numTitulo } }));
}

Result<QList<int>> LifecycleStore::sentTitles(int remessa)
{
    // Sendings marked REABERTO are left out; the rest come in key order.
    return codesOf(RunSql(m_dtm,
        QStringLiteral("SELECT \"COD_TITULO\" FROM varnel.titulo_envio WHERE \"REMESSA\" = :remessa "
                       "AND \"SITUACAO\" <> 'REABERTO' ORDER BY \"COD_TITULO\""),
        { { QStringLiteral("remessa"), remessa } }));
}

Result<QVector<SendingLock>> LifecycleStore::lockSendings(QSqlDatabase db, int remessa, const QList<int>& codes)
{
    // Locked in key order, so that two stations changing overlapping sets
    // wait for each other instead of deadlocking.
    auto q = RunSql(m_dtm, db,
        QStringLiteral("SELECT V.\"COD_TITULO\", V.\"SITUACAO\", V.\"VERSAO\", "
                       "(T.\"STATUS\" = 'E' AND T.\"REMESSA\" = V.\"REMESSA\"), T.\"NUM_TITULO\", T.\"VALOR_TITULO\" "
                       "FROM varnel.titulo_envio V JOIN varnel.titulo T ON T.\"COD_TITULO\" = V.\"COD_TITULO\" "
                       "WHERE V.\"REMESSA\" = :remessa AND V.\"COD_TITULO\" = ANY(CAST(:codes AS integer[])) "
                       "ORDER BY V.\"COD_TITULO\" FOR UPDATE OF V"),
        { { QStringLiteral("remessa"), remessa }, { QStringLiteral("codes"), IntArrayLiteral(codes) } });
    if (!q)
        return q.error();
    // A code with no sending in this remittance yields no row, so the list can be shorter than
    // codes; FOR UPDATE OF V locks only the sending rows, not the titles.
    QVector<SendingLock> rows;
    while (q->next()) {
        SendingLock s;
        s.codTitulo = q->value(0).toInt();
        s.situacao = situacaoOf(q->value(1));
        s.versao = q->value(2).toInt();
        // Computed in SQL: true only while the title's STATUS is 'E' and its current REMESSA is
        // this sending's remittance.
        s.stillSent = q->value(3).toBool();
        s.numTitulo = q->value(4).toString();
        s.valorTitulo = optionalDouble(q->value(5));
        rows.append(s);
    }
    return rows;
}

Status LifecycleStore::recordEvent(QSqlDatabase db, int remessa, const QList<int>& codes, const EventRecord& event)
{
    // An empty reason or note is bound as a typed NULL string, so the column stores NULL instead
    // of an empty text.
    QVariantMap params {
        { QStringLiteral("remessa"), remessa },
        { QStringLiteral("codes"), IntArrayLiteral(codes) },
        { QStringLiteral("situacao"), SituacaoCode(event.situacao) },
        { QStringLiteral("data"), event.data },
        { QStringLiteral("motivo"), event.motivo.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : event.motivo },
        { QStringLiteral("observacao"),
            event.observacao.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : event.observacao },
        { QStringLiteral("origem"), OriginCode(event.origem) },
        { QStringLiteral("estacao"), event.estacao },
    };
    // The amount kind picks the VALOR expression: None writes NULL, Given binds the cents
    // converted to a decimal, TitleValue takes each title's own value rounded to two places inside
    // the statement.
    QString valor = QStringLiteral("NULL");
    if (event.amount == EventRecord::Amount::Given) {
        valor = QStringLiteral("CAST(:valor AS numeric)");
        params.insert(QStringLiteral("valor"), CentsToDecimal(event.valor));
    } else if (event.amount == EventRecord::Amount::TitleValue) {
        valor = QStringLiteral("round(CAST(T.\"VALOR_TITULO\" AS numeric), 2)");
    }
    // The insert must run before the update: it reads VERSAO + 1 while VERSAO is still the old
    // value, so each event's sequence equals the sending's new version, which is the link Titles
    // uses to find the latest event.
    auto inserted = RunSql(m_dtm, db,
        QStringLiteral("INSERT INTO varnel.titulo_evento (\"COD_TITULO\", \"REMESSA\", \"SEQUENCIA\", \"SITUACAO\", "
                       "\"DATA\", \"VALOR\", \"MOTIVO\", \"OBSERVACAO\", \"ORIGEM\", \"ESTACAO\") "
                       "SELECT V.\"COD_TITULO\", V.\"REMESSA\", V.\"VERSAO\" + 1, :situacao, :data, %1, :motivo, "
                       ":observacao, :origem, :estacao "
                       "FROM varnel.titulo_envio V JOIN varnel.titulo T ON T.\"COD_TITULO\" = V.\"COD_TITULO\" "
                       "WHERE V.\"REMESSA\" = :remessa AND V.\"COD_TITULO\" = ANY(CAST(:codes AS integer[]))")
            .arg(valor),
        params);
    if (!inserted)
        return inserted.error();
    auto updated = RunSql(m_dtm, db,
        QStringLiteral("UPDATE varnel.titulo_envio SET \"SITUACAO\" = :situacao, \"VERSAO\" = \"VERSAO\" + 1 "
                       "WHERE \"REMESSA\" = :remessa AND \"COD_TITULO\" = ANY(CAST(:codes AS integer[]))"),
        { { QStringLiteral("remessa"), remessa }, { QStringLiteral("codes"), IntArrayLiteral(codes) },
            { QStringLiteral("situacao"), SituacaoCode(event.situacao) } });
    if (!updated)
        return updated.error();
    // A code not sent in this remittance, or a code listed twice, makes the updated count differ
    // from codes.size(); the insert has already run on the same connection, so what happens to it
    // depends on the caller's transaction.
    if (updated->numRowsAffected() != codes.size())
        return Error { QStringLiteral("A situação dos títulos não foi gravada."), QString(),
            ErrorKind::ChangedElsewhere };
    return {};
}
