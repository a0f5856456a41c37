#include "payers/PayerStore.h"

#include "common/DocumentNumber.h"
#include "data/RecordHelpers.h"
#include "data/ResultRows.h"
#include "data/Sql.h"
#include "data/TDTM.h"


namespace {

// The text columns in table order, with their members.
struct TextColumn {
    const char* name;
    QString Payer::*member;
    bool repeats; // few different values over many payers: read as shared texts
};
constexpr TextColumn kTextColumns[] = {
    { "NOME_SACADO", &Payer::NOME_SACADO, false },
    { "CPF_CNPJ", &Payer::CPF_CNPJ, false },
    { "ENDERECO", &Payer::ENDERECO, false },
    { "BAIRRO", &Payer::BAIRRO, true },
    { "COMPLEMENTO", &Payer::COMPLEMENTO, true },
    { "INSCEST", &Payer::INSCEST, false },
    { "CEP", &Payer::CEP, true },
    { "CIDADE", &Payer::CIDADE, true },
    { "ESTADO", &Payer::ESTADO, true },
    { "FONE", &Payer::FONE, false },
    { "FONE2", &Payer::FONE2, false },
    { "EMAIL", &Payer::EMAIL, false },
    { "STATUS", &Payer::STATUS, true },
};

// Reads rows through column positions looked up once.
class RowReader {
public:
    explicit RowReader(const ResultRows& rows)
        : m_rows(rows)
    {
        m_key = rows.column("COD_SACADO");
        for (const TextColumn& c : kTextColumns)
            m_text.append(rows.column(c.name));
    }
    QString missingColumn() const
    {
        if (m_key < 0)
            return QStringLiteral("COD_SACADO");
        for (int i = 0; i < m_text.size(); ++i) {
            if (m_text.at(i) < 0)
                return QLatin1String(kTextColumns[i].name);
        }
        return {};
    }
    Payer read(int row, SharedTexts& shared) const
    {
        Payer p;
        p.COD_SACADO = int(m_rows.integer(row, m_key).value_or(0));
        for (int i = 0; i < m_text.size(); ++i) {
            p.*(kTextColumns[i].member) = kTextColumns[i].repeats ? shared.text(m_rows, row, m_text.at(i))
                                                                 : m_rows.text(row, m_text.at(i));
        }
        return p;
    }

private:
    const ResultRows& m_rows;
    int m_key = -1;
    QVector<int> m_text;
};

// The payers a statement selects whole (select * from varnel.sacado ...),
// in the statement's order.
Result<QVector<Payer>> readPayers(TDTM& dtm, const QString& sql, const QVariantMap& params = {})
{
    auto q = RunSqlWhole(dtm, sql, params);
    if (!q)
        return q.error();
    auto r = ResultRows::of(std::move(*q));
    if (!r)
        return r.error();
    const RowReader reader(*r);
    if (const QString missing = reader.missingColumn(); !missing.isEmpty())
        return Error { QStringLiteral("Campo %1 não encontrado em varnel.sacado").arg(missing) };
    QVector<Payer> rows(r->rows());
    ReadRowsInStretches(r->rows(), [&](int first, int last) {
        SharedTexts shared;
        for (int row = first; row < last; ++row)
            rows[row] = reader.read(row, shared);
    });
    return rows;
}

// The refusal of a write whose payer is no longer registered.
Error retiredElsewhere(int codSacado)
{
    return Error {
        QStringLiteral("O sacado %1 não está mais cadastrado: foi excluído em outra estação.").arg(codSacado), {},
        ErrorKind::ChangedElsewhere
    };
}

// A payer's number as the lookups compare it: punctuation left out.
QString strippedNumberSql()
{
    return StrippedDocumentSql(QStringLiteral("\"CPF_CNPJ\""));
}

// The key, name and number of the payers a fixed condition or order picks,
// each as a T made of those three.
template <class T> Result<QVector<T>> readNames(TDTM& dtm, const QString& rest)
{
    auto q = RunSqlWhole(
        dtm, QStringLiteral("SELECT \"COD_SACADO\", \"NOME_SACADO\", \"CPF_CNPJ\" FROM varnel.sacado ") + rest);
    if (!q)
        return q.error();
    auto r = ResultRows::of(std::move(*q));
    if (!r)
        return r.error();
    const int key = r->column("COD_SACADO");
    const int name = r->column("NOME_SACADO");
    const int number = r->column("CPF_CNPJ");
    QVector<T> out;
    out.reserve(r->rows());
    for (int row = 0; row < r->rows(); ++row)
        out.append(T { int(r->integer(row, key).value_or(0)), r->text(row, name), r->text(row, number) });
    return out;
}

} // namespace

bool IsListedPayer(const Payer& payer)
{
    return payer.STATUS == QLatin1String("A") || payer.STATUS == QLatin1String("I");
}

Result<QVector<Payer>> PayerStore::loadListed()
{
    // One whole answer rather than row-by-row fetching: the list is read in
    // one go when the screen opens and this is the fast way to get it.
    auto rows = readPayers(m_dtm, QStringLiteral("select * from varnel.sacado"));
    if (!rows)
        return rows.error();
    rows->removeIf([](const Payer& p) { return !IsListedPayer(p); });
    return rows;
}

Result<int> PayerStore::nextKey()
{
    return NextKey(m_dtm, QStringLiteral("SACADO"));
}

Result<int> PayerStore::insert(const Payer& payer)
{
    QString columns = QStringLiteral("\"COD_SACADO\"");
    QString values = QStringLiteral(":COD_SACADO");
    QVariantMap params;
    for (const TextColumn& c : kTextColumns) {
        const QString name = QLatin1String(c.name);
        columns += QStringLiteral(", \"%1\"").arg(name);
        values += QStringLiteral(", :%1").arg(name);
        params.insert(name, payer.*(c.member));
    }
    // A key taken meanwhile inserts nothing instead of failing, so the insert
    // also works inside a caller's transaction, which an error would abort.
    const QString sql
        = QStringLiteral("insert into varnel.sacado (%1) values (%2) on conflict (\"COD_SACADO\") do nothing")
              .arg(columns, values);

    int key = payer.COD_SACADO;
    // Each retry follows a key that another station took in between; a few
    // are plenty, a run-away loop is not.
    for (int attempt = 0; attempt < 20; ++attempt) {
        params.insert(QStringLiteral("COD_SACADO"), key);
        auto q = RunSql(m_dtm, sql, params);
        if (!q)
            return q.error();
        if (q->numRowsAffected() > 0)
            return key;
        auto next = nextKey();
        if (!next)
            return next.error();
        key = *next;
    }
    return Error { QStringLiteral("Não foi possível obter um código livre para o sacado") };
}

Status PayerStore::update(const Payer& before, const Payer& after)
{
    QStringList sets;
    QVariantMap params;
    for (const TextColumn& c : kTextColumns) {
        if (before.*(c.member) == after.*(c.member))
            continue;
        const QString name = QLatin1String(c.name);
        sets << QStringLiteral("\"%1\" = :%1").arg(name);
        params.insert(name, after.*(c.member));
    }
    if (sets.isEmpty())
        return {};
    params.insert(QStringLiteral("KEY_COD_SACADO"), after.COD_SACADO);
    // A retired payer ("E") is never written again from a list read before
    // it was retired.
    const QString sql = QStringLiteral("update varnel.sacado set %1 where \"COD_SACADO\" = :KEY_COD_SACADO "
                                       "and \"STATUS\" <> 'E'")
                            .arg(sets.join(QStringLiteral(", ")));
    auto q = RunSql(m_dtm, sql, params);
    if (!q)
        return q.error();
    if (q->numRowsAffected() == 0)
        return retiredElsewhere(after.COD_SACADO);
    return {};
}

Result<Payer> PayerStore::retire(const Payer& payer)
{
    // Retiring empties the number, and an open title of the payer would then
    // be generated without one.
    auto open = RunSql(m_dtm,
        QStringLiteral("SELECT count(*) FROM varnel.titulo WHERE \"COD_SACADO\" = :COD_SACADO AND \"STATUS\" = 'A'"),
        { { QStringLiteral("COD_SACADO"), payer.COD_SACADO } });
    if (!open)
        return open.error();
    const int openTitles = open->next() ? open->value(0).toInt() : 0;
    if (openTitles > 0)
        return Error { openTitles == 1
                ? QStringLiteral("O sacado tem 1 título em aberto e não pode ser excluído. Envie, baixe ou exclua "
                                 "esse título antes.")
                : QStringLiteral("O sacado tem %1 títulos em aberto e não pode ser excluído. Envie, baixe ou exclua "
                                 "esses títulos antes.")
                      .arg(openTitles),
            {}, ErrorKind::RefusedByRule };
    Payer retired = payer;
    retired.STATUS = QStringLiteral("E");
    retired.CPF_CNPJ = QStringLiteral(""); // empty text, not NULL
    if (Status s = update(payer, retired); !s)
        return s.error();
    return retired;
}

Result<std::optional<Payer>> PayerStore::ListaSacado(const QString& cpfCnpj, int codSacado)
{
    // Rows that older versions stored with the mask's punctuation hold the
    // same number as the bare digits.
    auto rows = readPayers(m_dtm,
        QStringLiteral("select * from varnel.sacado\n"
                       " where %1 = :CPF_CNPJ\n"
                       "   and \"COD_SACADO\" <> :COD_SACADO")
            .arg(strippedNumberSql()),
        { { QStringLiteral("CPF_CNPJ"), StripPunctuation(cpfCnpj) }, { QStringLiteral("COD_SACADO"), codSacado } });
    if (!rows)
        return rows.error();
    if (rows->isEmpty())
        return std::optional<Payer>();
    return std::optional<Payer>(rows->first());
}

Result<QHash<int, Payer>> PayerStore::payersByCode(const QSet<int>& codes)
{
    QHash<int, Payer> payers;
    if (codes.isEmpty())
        return payers;
    auto rows = readPayers(m_dtm,
        QStringLiteral("select * from varnel.sacado where \"COD_SACADO\" = ANY(CAST(:codes AS integer[]))"),
        { { QStringLiteral("codes"), IntArrayLiteral(QList<int>(codes.cbegin(), codes.cend())) } });
    if (!rows)
        return rows.error();
    for (Payer& p : *rows) {
        const int key = p.COD_SACADO;
        payers.insert(key, std::move(p));
    }
    return payers;
}

Result<ActivePayers> PayerStore::readActivePayers()
{
    auto payers = readNames<SacadoAtivo>(m_dtm, QStringLiteral("WHERE \"STATUS\" = 'A'"));
    if (!payers)
        return payers.error();
    return ActivePayers(std::move(*payers));
}

Result<bool> PayerStore::isRegistered(const QString& cpfCnpj)
{
    auto q = RunSql(m_dtm,
        QStringLiteral("SELECT 1 FROM varnel.sacado WHERE %1 = :CPF_CNPJ LIMIT 1").arg(strippedNumberSql()),
        { { QStringLiteral("CPF_CNPJ"), StripPunctuation(cpfCnpj) } });
    if (!q)
        return q.error();
    return q->next();
}

Result<std::optional<int>> PayerStore::activePayerCode(const QString& cpfCnpj, int preferred)
{
    auto q = RunSql(m_dtm,
        QStringLiteral("SELECT \"COD_SACADO\" FROM varnel.sacado "
                       "WHERE %1 = :CPF_CNPJ AND \"STATUS\" = 'A' "
                       "ORDER BY (\"COD_SACADO\" = :PREFERIDO) DESC, \"COD_SACADO\" LIMIT 1")
            .arg(strippedNumberSql()),
        { { QStringLiteral("CPF_CNPJ"), StripPunctuation(cpfCnpj) }, { QStringLiteral("PREFERIDO"), preferred } });
    if (!q)
        return q.error();
    if (!q->next())
        return std::optional<int>();
    return std::optional<int>(q->value(0).toInt());
}

Result<QVector<PayerChoice>> PayerStore::choices()
{
    return readNames<PayerChoice>(m_dtm, QStringLiteral("ORDER BY \"NOME_SACADO\", \"COD_SACADO\""));
}
