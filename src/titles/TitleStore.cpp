#include "titles/TitleStore.h"

#include "common/TitleKind.h"
#include "data/ResultRows.h"
#include "data/Sql.h"
#include "data/TDTM.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <algorithm>
#include <limits>

namespace {

const qint64 kDayZero = QDate(2000, 1, 1).toJulianDay();

QDate dayOf(std::optional<qint64> days)
{
    return days ? QDate::fromJulianDay(kDayZero + *days) : QDate();
}

std::optional<int> optionalInt(std::optional<qint64> v)
{
    return v ? std::optional<int>(int(*v)) : std::nullopt;
}

// The list is compared with the table in stretches of 2^10 keys: one
// changed title costs the reading of its stretch only.
constexpr int kStretchBits = 10;

// A row's share of its stretch's fingerprint, computed alike by the server
// (kFingerprintSql) and here: the key and the row version mixed, kept below
// 2^31 so that a stretch's sum never overflows.
constexpr qint64 kMix = 40503;
constexpr qint64 kModulus = 2147483647;
qint64 fingerprint(qint64 code, qint64 version)
{
    return (code * kMix + version) % kModulus;
}
const QString kFingerprintSql = QStringLiteral("mod(\"COD_TITULO\"::bigint * %1 + xmin::text::bigint, %2)");

QVariant nullable(const std::optional<int>& v)
{
    return v ? QVariant(*v) : QVariant(QMetaType(QMetaType::Int));
}
QVariant nullable(const std::optional<double>& v)
{
    return v ? QVariant(*v) : QVariant(QMetaType(QMetaType::Double));
}
QVariant nullable(const QDate& d)
{
    return d.isValid() ? QVariant(d) : QVariant(QMetaType(QMetaType::QDate));
}

// Most titles repeat a few short texts (kind, status): they share one copy
// instead of holding a hundred thousand.
QString shared(const QString& text)
{
    static const QString known[] = { QStringLiteral("A"), QStringLiteral("I"), QStringLiteral("E"),
        TitleKindCode(TitleKind::Promissoria), TitleKindCode(TitleKind::Cheque), TitleKindCode(TitleKind::Duplicata) };
    for (const QString& k : known) {
        if (text == k)
            return k;
    }
    return text;
}

// The columns of a title row as the lists read them, with the member each
// fills. The dates are read as days since 2000-01-01: the program stores
// them without a time of day, a timestamp would be turned into a local
// date-time row by row, and a number reads much faster than a date's text.
struct TitleColumn {
    const char* name; // as the answer names it
    const char* expression; // what is selected under that name; the column itself when null
    void (*read)(Titulo& t, const ResultRows& r, int row, int column, SharedTexts& shared);
};
const TitleColumn kTitleColumns[] = {
    { "COD_TITULO", nullptr,
        [](Titulo& t, const ResultRows& r, int row, int c, SharedTexts&) { t.codTitulo = int(r.integer(row, c).value_or(0)); } },
    { "NUM_TITULO", nullptr, [](Titulo& t, const ResultRows& r, int row, int c, SharedTexts&) { t.numTitulo = r.text(row, c); } },
    { "TIPO_TITULO", nullptr,
        [](Titulo& t, const ResultRows& r, int row, int c, SharedTexts&) { t.tipoTitulo = shared(r.text(row, c)); } },
    { "DATA_ENTRADA", "cast(\"DATA_ENTRADA\" as date) - date '2000-01-01'",
        [](Titulo& t, const ResultRows& r, int row, int c, SharedTexts&) { t.dataEntrada = dayOf(r.integer(row, c)); } },
    { "VENCIMENTO", "cast(\"VENCIMENTO\" as date) - date '2000-01-01'",
        [](Titulo& t, const ResultRows& r, int row, int c, SharedTexts&) { t.vencimento = dayOf(r.integer(row, c)); } },
    { "VALOR_TITULO", nullptr,
        [](Titulo& t, const ResultRows& r, int row, int c, SharedTexts&) { t.valorTitulo = r.number(row, c); } },
    { "COD_SACADO", nullptr,
        [](Titulo& t, const ResultRows& r, int row, int c, SharedTexts&) { t.codSacado = optionalInt(r.integer(row, c)); } },
    { "CPF_CNPJ", nullptr, [](Titulo& t, const ResultRows& r, int row, int c, SharedTexts&) { t.cpfCnpj = r.text(row, c); } },
    { "NOTA_FISCAL", nullptr, [](Titulo& t, const ResultRows& r, int row, int c, SharedTexts&) { t.notaFiscal = r.text(row, c); } },
    { "COMP", nullptr,
        [](Titulo& t, const ResultRows& r, int row, int c, SharedTexts& shared) { t.comp = shared.text(r, row, c); } },
    { "BANCO", nullptr,
        [](Titulo& t, const ResultRows& r, int row, int c, SharedTexts& shared) { t.banco = shared.text(r, row, c); } },
    { "AGENCIA", nullptr,
        [](Titulo& t, const ResultRows& r, int row, int c, SharedTexts& shared) { t.agencia = shared.text(r, row, c); } },
    { "CHEQUE", nullptr, [](Titulo& t, const ResultRows& r, int row, int c, SharedTexts&) { t.cheque = r.text(row, c); } },
    { "C3", nullptr,
        [](Titulo& t, const ResultRows& r, int row, int c, SharedTexts& shared) { t.c3 = shared.text(r, row, c); } },
    { "CONTA", nullptr, [](Titulo& t, const ResultRows& r, int row, int c, SharedTexts&) { t.conta = r.text(row, c); } },
    { "STATUS", nullptr,
        [](Titulo& t, const ResultRows& r, int row, int c, SharedTexts&) { t.status = shared(r.text(row, c)); } },
    { "REMESSA", nullptr,
        [](Titulo& t, const ResultRows& r, int row, int c, SharedTexts&) { t.remessa = optionalInt(r.integer(row, c)); } },
    { "DATA_REMESSA", "cast(\"DATA_REMESSA\" as date) - date '2000-01-01'",
        [](Titulo& t, const ResultRows& r, int row, int c, SharedTexts&) { t.dataRemessa = dayOf(r.integer(row, c)); } },
    // The row's version, which any write of the row changes.
    { "xmin", "xmin::text::bigint",
        [](Titulo& t, const ResultRows& r, int row, int c, SharedTexts&) { t.version = r.integer(row, c).value_or(0); } },
    { "CHAVE_NFE", nullptr, [](Titulo& t, const ResultRows& r, int row, int c, SharedTexts&) { t.chaveNfe = r.text(row, c); } },
    { "EMISSAO_NFE", "cast(\"EMISSAO_NFE\" as date) - date '2000-01-01'",
        [](Titulo& t, const ResultRows& r, int row, int c, SharedTexts&) { t.emissaoNfe = dayOf(r.integer(row, c)); } },
};

// The select list of kTitleColumns.
const QString& titleColumnsSql()
{
    static const QString sql = [] {
        QStringList items;
        for (const TitleColumn& c : kTitleColumns) {
            const QString quoted = QLatin1Char('"') + QLatin1String(c.name) + QLatin1Char('"');
            items << (c.expression ? QLatin1String(c.expression) + QStringLiteral(" AS ") + quoted : quoted);
        }
        return items.join(QStringLiteral(", "));
    }();
    return sql;
}

// Reads title rows through column positions looked up once per answer, and
// names each title's payer: from the answer's SACADO column when it has one,
// else from the active payers. Several threads may read at once.
class TitleRowReader {
public:
    TitleRowReader(const ResultRows& rows, const ActivePayers& payers)
        : m_rows(rows)
        , m_payers(payers)
        , m_sacado(rows.column("SACADO"))
    {
        for (const TitleColumn& c : kTitleColumns)
            m_index.append(rows.column(c.name));
    }
    QString missingColumn() const
    {
        for (qsizetype i = 0; i < m_index.size(); ++i) {
            if (m_index.at(i) < 0)
                return QLatin1String(kTitleColumns[i].name);
        }
        return {};
    }
    Titulo read(int row, SharedTexts& shared) const
    {
        Titulo t;
        for (qsizetype i = 0; i < m_index.size(); ++i)
            kTitleColumns[i].read(t, m_rows, row, m_index.at(i), shared);
        if (m_sacado >= 0) {
            t.sacado = m_rows.text(row, m_sacado);
            return t;
        }
        // Most titles carry the number as their payer holds it: found as it
        // is, without taking the punctuation out first.
        int p = m_payers.indexOfStored(t.cpfCnpj);
        if (p < 0)
            p = m_payers.indexOf(t.cpfCnpj);
        if (p >= 0) {
            const SacadoAtivo& payer = m_payers.at(p);
            if (t.cpfCnpj == payer.cpfCnpj)
                t.cpfCnpj = payer.cpfCnpj; // one copy of the number, shared with the payer
            t.sacado = payer.nomeSacado;
        }
        return t;
    }

private:
    const ResultRows& m_rows;
    const ActivePayers& m_payers;
    const int m_sacado;
    QVector<int> m_index;
};

Error missingTitleColumn(const QString& name)
{
    return Error { QStringLiteral("Campo %1 não encontrado em varnel.titulo").arg(name) };
}

// The refusal of a write whose title is no longer open.
Error notOpen()
{
    return Error { QStringLiteral("O título não está mais em aberto: foi enviado ou alterado em outra estação."), {},
        ErrorKind::ChangedElsewhere };
}

// The entered columns of a title as named parameters.
QVariantMap enteredColumns(const Titulo& t)
{
    return {
        { QStringLiteral("NUM_TITULO"), t.numTitulo },
        { QStringLiteral("TIPO_TITULO"), t.tipoTitulo },
        { QStringLiteral("DATA_ENTRADA"), nullable(t.dataEntrada) },
        { QStringLiteral("VENCIMENTO"), nullable(t.vencimento) },
        { QStringLiteral("VALOR_TITULO"), nullable(t.valorTitulo) },
        { QStringLiteral("COD_SACADO"), nullable(t.codSacado) },
        { QStringLiteral("CPF_CNPJ"), t.cpfCnpj },
        { QStringLiteral("NOTA_FISCAL"), t.notaFiscal },
        { QStringLiteral("COMP"), t.comp },
        { QStringLiteral("BANCO"), t.banco },
        { QStringLiteral("AGENCIA"), t.agencia },
        { QStringLiteral("CHEQUE"), t.cheque },
        { QStringLiteral("C3"), t.c3 },
        { QStringLiteral("CONTA"), t.conta },
    };
}

} // namespace

TitleStore::TitleStore(TDTM& dtm)
    : m_dtm(dtm)
    , m_prepared(dtm)
{
}

Result<QVector<Titulo>> TitleStore::openTitles()
{
    // The whole list is one plain statement, its answer taken whole: bound
    // values would make it a prepared statement, and a forward-only query
    // takes its rows one by one, both much slower over many rows.
    return readRows(RunSqlWhole(m_dtm,
        QStringLiteral("SELECT %1 FROM varnel.titulo WHERE \"STATUS\" = 'A' ORDER BY \"COD_TITULO\"")
            .arg(titleColumnsSql())));
}

Result<QVector<Titulo>> TitleStore::readOpenTitles(qint64 fromCode, qint64 toCode)
{
    // In key order, so that a stretch of keys is a stretch of the list.
    return readRows(
        RunSqlWhole(m_dtm,
            QStringLiteral("SELECT %1 FROM varnel.titulo WHERE \"STATUS\" = 'A' "
                           "AND \"COD_TITULO\" BETWEEN :DE AND :ATE ORDER BY \"COD_TITULO\"")
                .arg(titleColumnsSql()),
            // The bounds as the key column's integers.
            { { QStringLiteral("DE"), int(qMax<qint64>(fromCode, std::numeric_limits<int>::min())) },
                { QStringLiteral("ATE"), int(qMin<qint64>(toCode - 1, std::numeric_limits<int>::max())) } }));
}

Result<QVector<Titulo>> TitleStore::readRows(Result<QSqlQuery> q)
{
    if (!q)
        return q.error();
    auto r = ResultRows::of(std::move(*q));
    if (!r)
        return r.error();
    const TitleRowReader reader(*r, m_payers);
    if (const QString missing = reader.missingColumn(); !missing.isEmpty())
        return missingTitleColumn(missing);
    const int count = r->rows();
    QVector<Titulo> rows;
    // Room for the titles the screen saves next: adding one to a full list
    // would move the whole list, briefly holding it twice.
    rows.reserve(count + 16);
    rows.resize(count);
    // The payers read stay as they are meanwhile.
    ReadRowsInStretches(count, [&](int first, int last) {
        SharedTexts shared;
        for (int row = first; row < last; ++row)
            rows[row] = reader.read(row, shared);
    });
    return rows;
}

std::pair<int, int> TitleListPatch::rangeIn(const QVector<Titulo>& list) const
{
    const auto byCode = [](const Titulo& t, qint64 code) { return t.codTitulo < code; };
    const auto first = std::lower_bound(list.cbegin(), list.cend(), fromCode, byCode);
    const auto last = std::lower_bound(first, list.cend(), toCode, byCode);
    return { int(first - list.cbegin()), int(last - list.cbegin()) };
}

Result<QVector<TitleListPatch>> TitleStore::openTitlesChangedSince(const QVector<Titulo>& listed)
{
    // Each stretch of keys has a count and a fingerprint of its titles'
    // keys and row versions: the server's and the list's differ exactly
    // where a title came, went or changed (an update always gives the row a
    // new version).
    struct Stretch {
        qint64 count = 0;
        qint64 sum = 0;
    };
    QHash<qint64, Stretch> mine;
    for (const Titulo& t : listed) {
        Stretch& s = mine[t.codTitulo >> kStretchBits];
        ++s.count;
        s.sum += fingerprint(t.codTitulo, t.version);
    }
    auto q = RunSql(m_dtm,
        QStringLiteral("SELECT \"COD_TITULO\" >> %1, count(*), sum(%2)::bigint FROM varnel.titulo "
                       "WHERE \"STATUS\" = 'A' GROUP BY 1")
            .arg(kStretchBits)
            .arg(kFingerprintSql.arg(kMix).arg(kModulus)));
    if (!q)
        return q.error();
    QList<qint64> changed;
    while (q->next()) {
        const qint64 stretch = q->value(0).toLongLong();
        const auto it = mine.constFind(stretch);
        if (it == mine.cend() || it->count != q->value(1).toLongLong() || it->sum != q->value(2).toLongLong())
            changed << stretch;
        mine.remove(stretch);
    }
    changed << mine.keys(); // stretches whose titles all went
    std::sort(changed.begin(), changed.end());

    QVector<TitleListPatch> patches;
    for (qsizetype i = 0; i < changed.size();) {
        // Neighbouring stretches are read together.
        qsizetype j = i + 1;
        while (j < changed.size() && changed.at(j) == changed.at(j - 1) + 1)
            ++j;
        TitleListPatch patch;
        patch.fromCode = changed.at(i) << kStretchBits;
        patch.toCode = (changed.at(j - 1) + 1) << kStretchBits;
        auto rows = readOpenTitles(patch.fromCode, patch.toCode);
        if (!rows)
            return rows.error();
        patch.rows = std::move(*rows);
        patches.append(std::move(patch));
        i = j;
    }
    return patches;
}

Result<int> TitleStore::insert(const Titulo& t)
{
    QVariantMap params = enteredColumns(t);
    params.insert(QStringLiteral("STATUS"), t.status);
    QStringList columns;
    QStringList names;
    for (auto it = params.cbegin(); it != params.cend(); ++it) {
        columns << QLatin1Char('"') + it.key() + QLatin1Char('"');
        names << QLatin1Char(':') + it.key();
    }
    auto q = RunSql(m_dtm,
        QStringLiteral("INSERT INTO varnel.titulo (%1) VALUES (%2) RETURNING \"COD_TITULO\"")
            .arg(columns.join(QStringLiteral(", ")), names.join(QStringLiteral(", "))),
        params);
    if (!q)
        return q.error();
    if (!q->next())
        return Error { QStringLiteral("O banco de dados não devolveu o código do título.") };
    return q->value(0).toInt();
}

Status TitleStore::update(const Titulo& t)
{
    QVariantMap params = enteredColumns(t);
    QStringList sets;
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        sets << QStringLiteral("\"%1\" = :%1").arg(it.key());
    params.insert(QStringLiteral("COD_TITULO"), t.codTitulo);
    return writeOpenTitle(QStringLiteral("UPDATE varnel.titulo SET %1 WHERE \"COD_TITULO\" = :COD_TITULO "
                                         "AND \"STATUS\" = 'A'")
                              .arg(sets.join(QStringLiteral(", "))),
        params);
}

Status TitleStore::retire(int codTitulo)
{
    return writeOpenTitle(QStringLiteral("UPDATE varnel.titulo SET \"STATUS\" = 'I' "
                                         "WHERE \"COD_TITULO\" = :COD_TITULO AND \"STATUS\" = 'A'"),
        { { QStringLiteral("COD_TITULO"), codTitulo } });
}

Status TitleStore::remove(int codTitulo)
{
    return writeOpenTitle(
        QStringLiteral("DELETE FROM varnel.titulo WHERE \"COD_TITULO\" = :COD_TITULO AND \"STATUS\" = 'A'"),
        { { QStringLiteral("COD_TITULO"), codTitulo } });
}

Result<int> TitleStore::reopen(const QList<int>& codTitulos, int remessa)
{
    auto q = RunSql(m_dtm,
        QStringLiteral("UPDATE varnel.titulo SET \"STATUS\" = 'A', \"REMESSA\" = NULL, \"DATA_REMESSA\" = NULL "
                       "WHERE \"COD_TITULO\" = ANY(CAST(:codes AS integer[])) AND \"STATUS\" = 'E' "
                       "AND \"REMESSA\" = :remessa"),
        { { QStringLiteral("codes"), IntArrayLiteral(codTitulos) }, { QStringLiteral("remessa"), remessa } });
    if (!q)
        return q.error();
    return q->numRowsAffected();
}

Status TitleStore::writeOpenTitle(const QString& sql, const QVariantMap& params)
{
    auto q = RunSql(m_dtm, sql, params);
    if (!q)
        return q.error();
    if (q->numRowsAffected() == 0)
        return notOpen();
    return {};
}

// As the title screen enters a title: an open duplicata entered today.
Status TitleStore::insertImported(const ImportedDuplicatas& note)
{
    if (note.installments.isEmpty())
        return {};
    QStringList rows;
    QVariantMap params {
        { QStringLiteral("TIPO_TITULO"), TitleKindCode(TitleKind::Duplicata) },
        { QStringLiteral("DATA_ENTRADA"), QDate::currentDate() },
        { QStringLiteral("COD_SACADO"), note.codSacado },
        { QStringLiteral("CPF_CNPJ"), note.cpfCnpj },
        { QStringLiteral("NOTA_FISCAL"), note.notaFiscal },
        { QStringLiteral("CHAVE_NFE"), note.chaveNfe },
        { QStringLiteral("EMISSAO_NFE"), nullable(note.emissaoNfe) },
    };
    for (int i = 0; i < note.installments.size(); ++i) {
        const ImportedInstallment& d = note.installments.at(i);
        rows << QStringLiteral(
            "(:NUM_TITULO%1, :TIPO_TITULO, :DATA_ENTRADA, :VENCIMENTO%1, :VALOR_TITULO%1, :COD_SACADO, "
            ":CPF_CNPJ, :NOTA_FISCAL, 'A', :CHAVE_NFE, :EMISSAO_NFE)")
                    .arg(i);
        params.insert(QStringLiteral("NUM_TITULO%1").arg(i), d.numTitulo);
        params.insert(QStringLiteral("VENCIMENTO%1").arg(i), d.vencimento);
        params.insert(QStringLiteral("VALOR_TITULO%1").arg(i), d.valor);
    }
    auto q = m_prepared.run(
        QStringLiteral("INSERT INTO varnel.titulo (\"NUM_TITULO\", \"TIPO_TITULO\", "
                       "\"DATA_ENTRADA\", \"VENCIMENTO\", \"VALOR_TITULO\", \"COD_SACADO\", "
                       "\"CPF_CNPJ\", \"NOTA_FISCAL\", \"STATUS\", \"CHAVE_NFE\", \"EMISSAO_NFE\") VALUES ")
            + rows.join(QStringLiteral(", ")),
        params);
    if (!q)
        return q.error();
    return {};
}

Result<QVector<Titulo>> TitleStore::titlesOfNote(const QString& chaveNfe)
{
    // Named after the payer row of the title's key, whatever its status.
    return readRows(RunSqlWhole(m_dtm,
        QStringLiteral("SELECT %1, (SELECT s.\"NOME_SACADO\" FROM varnel.sacado s "
                       "WHERE s.\"COD_SACADO\" = titulo.\"COD_SACADO\") AS \"SACADO\" FROM varnel.titulo "
                       "WHERE \"CHAVE_NFE\" = :CHAVE_NFE ORDER BY \"NUM_TITULO\", \"COD_TITULO\"")
            .arg(titleColumnsSql()),
        { { QStringLiteral("CHAVE_NFE"), chaveNfe } }));
}

Result<QSet<int>> TitleStore::retireOpenTitlesOfNote(const QString& chaveNfe)
{
    auto q = RunSql(m_dtm,
        QStringLiteral("UPDATE varnel.titulo SET \"STATUS\" = 'I' WHERE \"CHAVE_NFE\" = :CHAVE_NFE "
                       "AND \"STATUS\" = 'A' RETURNING \"COD_TITULO\""),
        { { QStringLiteral("CHAVE_NFE"), chaveNfe } });
    if (!q)
        return q.error();
    QSet<int> retired;
    while (q->next())
        retired.insert(q->value(0).toInt());
    return retired;
}
