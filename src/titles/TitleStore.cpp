#include "titles/TitleStore.h"

#include "common/DocumentNumber.h"
#include "common/TitleKind.h"
#include "data/ResultRows.h"
#include "data/Sql.h"
#include "data/TDTM.h"

#include <QCollator>
#include <QLocale>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <algorithm>
#include <limits>

namespace {

// The dates are read as days since 2000-01-01: the program stores them
// without a time of day, a timestamp would be turned into a local date-time
// row by row, and a number reads much faster than a date's text.
const QString kColumns = QStringLiteral(
    "\"COD_TITULO\", \"NUM_TITULO\", \"TIPO_TITULO\", "
    "cast(\"DATA_ENTRADA\" as date) - date '2000-01-01' AS \"DATA_ENTRADA\", "
    "cast(\"VENCIMENTO\" as date) - date '2000-01-01' AS \"VENCIMENTO\", "
    "\"VALOR_TITULO\", \"COD_SACADO\", \"CPF_CNPJ\", \"NOTA_FISCAL\", \"COMP\", \"BANCO\", \"AGENCIA\", "
    "\"CHEQUE\", \"C3\", \"CONTA\", \"STATUS\", \"REMESSA\", "
    "cast(\"DATA_REMESSA\" as date) - date '2000-01-01' AS \"DATA_REMESSA\", "
    "xmin::text::bigint AS \"VERSAO_LINHA\", \"CHAVE_NFE\", "
    "cast(\"EMISSAO_NFE\" as date) - date '2000-01-01' AS \"EMISSAO_NFE\"");

} // namespace

// Where each column of kColumns sits in an answer, found by name once per
// statement.
struct TitleColumns {
    explicit TitleColumns(const ResultRows& r)
        : codTitulo(r.column("COD_TITULO"))
        , numTitulo(r.column("NUM_TITULO"))
        , tipoTitulo(r.column("TIPO_TITULO"))
        , dataEntrada(r.column("DATA_ENTRADA"))
        , vencimento(r.column("VENCIMENTO"))
        , valorTitulo(r.column("VALOR_TITULO"))
        , codSacado(r.column("COD_SACADO"))
        , cpfCnpj(r.column("CPF_CNPJ"))
        , notaFiscal(r.column("NOTA_FISCAL"))
        , comp(r.column("COMP"))
        , banco(r.column("BANCO"))
        , agencia(r.column("AGENCIA"))
        , cheque(r.column("CHEQUE"))
        , c3(r.column("C3"))
        , conta(r.column("CONTA"))
        , status(r.column("STATUS"))
        , remessa(r.column("REMESSA"))
        , dataRemessa(r.column("DATA_REMESSA"))
        , version(r.column("VERSAO_LINHA"))
        , chaveNfe(r.column("CHAVE_NFE"))
        , emissaoNfe(r.column("EMISSAO_NFE"))
        , sacado(r.column("SACADO"))
    {
    }
    int codTitulo, numTitulo, tipoTitulo, dataEntrada, vencimento, valorTitulo, codSacado, cpfCnpj, notaFiscal,
        comp, banco, agencia, cheque, c3, conta, status, remessa, dataRemessa, version, chaveNfe, emissaoNfe,
        sacado;
};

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
        QStringLiteral("NP"), QStringLiteral("CH"), QStringLiteral("DP") };
    for (const QString& k : known) {
        if (text == k)
            return k;
    }
    return text;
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

int KindIndex(const QString& tipoTitulo)
{
    if (tipoTitulo == QLatin1String("NP"))
        return 0;
    if (tipoTitulo == QLatin1String("CH"))
        return 1;
    if (tipoTitulo == QLatin1String("DP"))
        return 2;
    return -1;
}

QString KindCode(int index)
{
    switch (index) {
    case 0:
        return QStringLiteral("NP");
    case 1:
        return QStringLiteral("CH");
    case 2:
        return QStringLiteral("DP");
    }
    return {};
}

QString KindDescription(const QString& tipoTitulo)
{
    return TitleKindWords(tipoTitulo);
}

QDate ParseEntryDate(const QString& text)
{
    return QDate::fromString(text.trimmed(), QStringLiteral("dd/MM/yyyy"));
}

std::optional<SaveRefusal> CheckTitleEntry(const TitleEntry& e)
{
    const bool cheque = e.kindIndex == 1;
    const bool duplicata = e.kindIndex == 2;
    auto refuse = [](const char16_t* message, const char* focus) {
        return SaveRefusal { QString::fromUtf16(message), QLatin1String(focus) };
    };
    if (e.payerKey.isEmpty())
        return refuse(u"Informe o Sacado!", "EdtSacado");
    if (e.kindIndex < 0)
        return refuse(u"Informe o Tipo do Título!", "rgTipo");
    if (e.numTitulo.isEmpty() && !cheque)
        return refuse(u"Informe o nùmero do Título!", "edtTitulo");
    if (e.dataEntrada == EmptyDatePicture)
        return refuse(u"Informe a Data de Entrada do Título!", "edtDataEntrada");
    if (e.vencimento == EmptyDatePicture)
        return refuse(u"Informe o Vencimento do Título!", "edtVencimento");
    if (e.valor == 0)
        return refuse(u"Informe o Valor do Título!", "edtValor");
    if (cheque) {
        if (e.comp.isEmpty())
            return refuse(u"Informe o COMP do Cheque!", "edtComp");
        if (e.banco.isEmpty())
            return refuse(u"Informe o Banco!", "edtBanco");
        if (e.agencia.isEmpty())
            return refuse(u"Informe a Agência!", "edtAgencia");
        if (e.conta.isEmpty())
            return refuse(u"Informe a Conta!", "edtConta");
        if (e.cheque.isEmpty())
            return refuse(u"Informe o Número do Cheque!", "edtCheque");
        if (e.c3.isEmpty())
            return refuse(u"Informe o C3 do Cheque!", "edtC3");
    }
    if (duplicata && e.notaFiscal.isEmpty())
        return refuse(u"Informe a Nota Fiscal!", "edtNota");
    // A date typed only in part, or one that does not exist, cannot be
    // stored: refuse it rather than save the title without it.
    if (!ParseEntryDate(e.dataEntrada).isValid())
        return refuse(u"Data de Entrada inválida!", "edtDataEntrada");
    if (!ParseEntryDate(e.vencimento).isValid())
        return refuse(u"Vencimento inválido!", "edtVencimento");
    return std::nullopt;
}

TitleStore::TitleStore(TDTM& dtm)
    : m_dtm(dtm)
    , m_prepared(dtm)
{
}

QString TitleStore::inactivePayerMessage()
{
    return QStringLiteral("O CPF ou CNPJ informado não é de um Sacado ativo!");
}

QString TitleStore::notOpenMessage()
{
    return QStringLiteral("O título não está mais em aberto: foi enviado ou alterado em outra estação.");
}

Status TitleStore::readActivePayers()
{
    auto q = RunSql(m_dtm,
        QStringLiteral("SELECT \"COD_SACADO\", \"NOME_SACADO\", \"CPF_CNPJ\" FROM varnel.sacado "
                       "WHERE \"STATUS\" = 'A'"));
    if (!q)
        return q.error();
    QVector<SacadoAtivo> payers;
    while (q->next())
        payers.append({ q->value(0).toInt(), q->value(1).toString(), q->value(2).toString() });
    // The combo offers them alphabetically, as a reader of Portuguese looks
    // a name up ("Átila" before "Bruno"), whatever the database's collation.
    QCollator collator(QLocale(QLocale::Portuguese, QLocale::Brazil));
    std::stable_sort(payers.begin(), payers.end(), [&collator](const SacadoAtivo& a, const SacadoAtivo& b) {
        const int byName = collator.compare(a.nomeSacado, b.nomeSacado);
        return byName != 0 ? byName < 0 : a.codSacado < b.codSacado;
    });
    // The payer of a number is its lowest key, as a lookup by the number
    // finds it; punctuation that an older version stored does not count.
    QHash<QString, int> byDocument;
    for (int i = 0; i < payers.size(); ++i) {
        const QString number = StripPunctuation(payers.at(i).cpfCnpj);
        const auto found = byDocument.constFind(number);
        if (found == byDocument.cend() || payers.at(*found).codSacado > payers.at(i).codSacado)
            byDocument.insert(number, i);
    }
    QHash<QString, int> byStoredNumber;
    for (auto it = byDocument.cbegin(); it != byDocument.cend(); ++it)
        byStoredNumber.insert(payers.at(*it).cpfCnpj, *it);
    m_payers = std::move(payers);
    m_payerByDocument = std::move(byDocument);
    m_payerByStoredNumber = std::move(byStoredNumber);
    return {};
}

int TitleStore::activePayerIndex(const QString& cpfCnpj) const
{
    return m_payerByDocument.value(StripPunctuation(cpfCnpj), -1);
}

Titulo TitleStore::readTitle(const ResultRows& r, const TitleColumns& c, int row) const
{
    Titulo t;
    t.codTitulo = int(r.integer(row, c.codTitulo).value_or(0));
    t.numTitulo = r.text(row, c.numTitulo);
    t.tipoTitulo = shared(r.text(row, c.tipoTitulo));
    t.dataEntrada = dayOf(r.integer(row, c.dataEntrada));
    t.vencimento = dayOf(r.integer(row, c.vencimento));
    t.valorTitulo = r.number(row, c.valorTitulo);
    t.codSacado = optionalInt(r.integer(row, c.codSacado));
    t.cpfCnpj = r.text(row, c.cpfCnpj);
    if (c.sacado >= 0) {
        t.sacado = r.text(row, c.sacado);
    } else {
        // Most titles carry the number as their payer holds it: found as it
        // is, without taking the punctuation out first.
        int i = m_payerByStoredNumber.value(t.cpfCnpj, -1);
        if (i < 0)
            i = activePayerIndex(t.cpfCnpj);
        if (i >= 0) {
            const SacadoAtivo& p = m_payers.at(i);
            if (t.cpfCnpj == p.cpfCnpj)
                t.cpfCnpj = p.cpfCnpj; // one copy of the number, shared with the payer
            t.sacado = p.nomeSacado;
        }
    }
    t.notaFiscal = r.text(row, c.notaFiscal);
    t.comp = r.text(row, c.comp);
    t.banco = r.text(row, c.banco);
    t.agencia = r.text(row, c.agencia);
    t.cheque = r.text(row, c.cheque);
    t.c3 = r.text(row, c.c3);
    t.conta = r.text(row, c.conta);
    t.status = shared(r.text(row, c.status));
    t.remessa = optionalInt(r.integer(row, c.remessa));
    t.dataRemessa = dayOf(r.integer(row, c.dataRemessa));
    t.version = r.integer(row, c.version).value_or(0);
    t.chaveNfe = r.text(row, c.chaveNfe);
    t.emissaoNfe = dayOf(r.integer(row, c.emissaoNfe));
    return t;
}

Result<QVector<Titulo>> TitleStore::openTitles()
{
    // The whole list is one plain statement, its answer taken whole: bound
    // values would make it a prepared statement, and a forward-only query
    // takes its rows one by one, both much slower over many rows.
    return readRows(RunSqlWhole(m_dtm,
        QStringLiteral("SELECT %1 FROM varnel.titulo WHERE \"STATUS\" = 'A' ORDER BY \"COD_TITULO\"")
            .arg(kColumns)));
}

Result<QVector<Titulo>> TitleStore::readOpenTitles(qint64 fromCode, qint64 toCode)
{
    // In key order, so that a stretch of keys is a stretch of the list.
    return readRows(
        RunSqlWhole(m_dtm,
            QStringLiteral("SELECT %1 FROM varnel.titulo WHERE \"STATUS\" = 'A' "
                           "AND \"COD_TITULO\" BETWEEN :DE AND :ATE ORDER BY \"COD_TITULO\"")
                .arg(kColumns),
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
    const TitleColumns columns(*r);
    const int count = r->rows();
    QVector<Titulo> rows;
    // Room for the titles the screen saves next: adding one to a full list
    // would move the whole list, briefly holding it twice.
    rows.reserve(count + 16);
    rows.resize(count);
    // The payers read stay as they are meanwhile.
    ReadRowsInStretches(count, [&](int first, int last) {
        for (int row = first; row < last; ++row)
            rows[row] = readTitle(*r, columns, row);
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

Result<bool> TitleStore::payerRegistered(const QString& cpfCnpj)
{
    auto q = RunSql(m_dtm,
        QStringLiteral("SELECT 1 FROM varnel.sacado WHERE %1 = :CPF_CNPJ LIMIT 1")
            .arg(StrippedDocumentSql(QStringLiteral("\"CPF_CNPJ\""))),
        { { QStringLiteral("CPF_CNPJ"), StripPunctuation(cpfCnpj) } });
    if (!q)
        return q.error();
    return q->next();
}

Result<std::optional<int>> TitleStore::activePayerCode(const QString& cpfCnpj, int preferred)
{
    auto q = RunSql(m_dtm,
        QStringLiteral("SELECT \"COD_SACADO\" FROM varnel.sacado "
                       "WHERE %1 = :CPF_CNPJ AND \"STATUS\" = 'A' "
                       "ORDER BY (\"COD_SACADO\" = :PREFERIDO) DESC, \"COD_SACADO\" LIMIT 1")
            .arg(StrippedDocumentSql(QStringLiteral("\"CPF_CNPJ\""))),
        { { QStringLiteral("CPF_CNPJ"), StripPunctuation(cpfCnpj) }, { QStringLiteral("PREFERIDO"), preferred } });
    if (!q)
        return q.error();
    if (!q->next())
        return std::optional<int>();
    return std::optional<int>(q->value(0).toInt());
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

Result<bool> TitleStore::update(const Titulo& t)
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

Result<bool> TitleStore::retire(int codTitulo)
{
    return writeOpenTitle(QStringLiteral("UPDATE varnel.titulo SET \"STATUS\" = 'I' "
                                         "WHERE \"COD_TITULO\" = :COD_TITULO AND \"STATUS\" = 'A'"),
        { { QStringLiteral("COD_TITULO"), codTitulo } });
}

Result<bool> TitleStore::remove(int codTitulo)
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

Result<bool> TitleStore::writeOpenTitle(const QString& sql, const QVariantMap& params)
{
    auto q = RunSql(m_dtm, sql, params);
    if (!q)
        return q.error();
    return q->numRowsAffected() > 0;
}

// As the title screen enters a title: an open duplicata entered today.
Status TitleStore::insertImported(const ImportedDuplicatas& note)
{
    if (note.installments.isEmpty())
        return {};
    QStringList rows;
    QVariantMap params {
        { QStringLiteral("DATA_ENTRADA"), QDate::currentDate() },
        { QStringLiteral("COD_SACADO"), note.codSacado },
        { QStringLiteral("CPF_CNPJ"), note.cpfCnpj },
        { QStringLiteral("NOTA_FISCAL"), note.notaFiscal },
        { QStringLiteral("CHAVE_NFE"), note.chaveNfe },
        { QStringLiteral("EMISSAO_NFE"), nullable(note.emissaoNfe) },
    };
    for (int i = 0; i < note.installments.size(); ++i) {
        const ImportedInstallment& d = note.installments.at(i);
        rows << QStringLiteral("(:NUM_TITULO%1, 'DP', :DATA_ENTRADA, :VENCIMENTO%1, :VALOR_TITULO%1, :COD_SACADO, "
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
    return readRows(RunSqlWhole(m_dtm,
        QStringLiteral("SELECT %1, (SELECT s.\"NOME_SACADO\" FROM varnel.sacado s "
                       "WHERE s.\"COD_SACADO\" = titulo.\"COD_SACADO\") AS \"SACADO\" FROM varnel.titulo "
                       "WHERE \"CHAVE_NFE\" = :CHAVE_NFE ORDER BY \"NUM_TITULO\", \"COD_TITULO\"")
            .arg(kColumns),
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
