#include "titles/TitleStore.h"

#include "common/DocumentNumber.h"
#include "common/TitleKind.h"
#include "data/Sql.h"
#include "data/TDTM.h"

#include <QSqlQuery>
#include <QVariant>

namespace {

// The dates are read as dates: the program stores them without a time of
// day, and a timestamp would be turned into a local date-time row by row.
const QString kColumns = QStringLiteral(
    "\"COD_TITULO\", \"NUM_TITULO\", \"TIPO_TITULO\", cast(\"DATA_ENTRADA\" as date), cast(\"VENCIMENTO\" as date), "
    "\"VALOR_TITULO\", \"COD_SACADO\", \"CPF_CNPJ\", \"NOTA_FISCAL\", \"COMP\", \"BANCO\", \"AGENCIA\", "
    "\"CHEQUE\", \"C3\", \"CONTA\", \"STATUS\", \"REMESSA\", cast(\"DATA_REMESSA\" as date), \"CHAVE_NFE\", "
    "\"EMISSAO_NFE\"");

std::optional<int> optionalInt(const QVariant& v)
{
    if (v.isNull())
        return std::nullopt;
    return v.toInt();
}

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
    QHash<QString, int> byDocument;
    while (q->next()) {
        SacadoAtivo p { q->value(0).toInt(), q->value(1).toString(), q->value(2).toString() };
        // The first payer of a number wins, as a lookup by the number finds
        // it; punctuation that an older version stored does not count.
        const QString number = StripPunctuation(p.cpfCnpj);
        if (!byDocument.contains(number))
            byDocument.insert(number, int(payers.size()));
        payers.append(p);
    }
    m_payers = std::move(payers);
    m_payerByDocument = std::move(byDocument);
    return {};
}

int TitleStore::activePayerIndex(const QString& cpfCnpj) const
{
    return m_payerByDocument.value(StripPunctuation(cpfCnpj), -1);
}

Titulo TitleStore::readTitle(const QSqlQuery& q) const
{
    Titulo t;
    t.codTitulo = q.value(0).toInt();
    t.numTitulo = q.value(1).toString();
    t.tipoTitulo = shared(q.value(2).toString());
    t.dataEntrada = q.value(3).toDate();
    t.vencimento = q.value(4).toDate();
    const QVariant valor = q.value(5);
    if (!valor.isNull())
        t.valorTitulo = valor.toDouble();
    t.codSacado = optionalInt(q.value(6));
    t.cpfCnpj = q.value(7).toString();
    if (const int i = activePayerIndex(t.cpfCnpj); i >= 0) {
        const SacadoAtivo& p = m_payers.at(i);
        if (t.cpfCnpj == p.cpfCnpj)
            t.cpfCnpj = p.cpfCnpj; // one copy of the number, shared with the payer
        t.sacado = p.nomeSacado;
    }
    t.notaFiscal = q.value(8).toString();
    t.comp = q.value(9).toString();
    t.banco = q.value(10).toString();
    t.agencia = q.value(11).toString();
    t.cheque = q.value(12).toString();
    t.c3 = q.value(13).toString();
    t.conta = q.value(14).toString();
    t.status = shared(q.value(15).toString());
    t.remessa = optionalInt(q.value(16));
    t.dataRemessa = q.value(17).toDate();
    t.chaveNfe = q.value(18).toString();
    t.emissaoNfe = q.value(19).toDate();
    return t;
}

Result<QVector<Titulo>> TitleStore::openTitles()
{
    // The rows arrive one by one, so their number is asked first: the list is
    // then built in one allocation instead of growing (and briefly doubling)
    // as it fills. It is only a hint; rows added meanwhile still fit.
    qsizetype expected = 0;
    if (auto n = RunSql(m_dtm, QStringLiteral("SELECT count(*) FROM varnel.titulo WHERE \"STATUS\" = 'A'"));
        n && n->next())
        expected = n->value(0).toLongLong();
    auto q = RunSql(m_dtm, QStringLiteral("SELECT %1 FROM varnel.titulo WHERE \"STATUS\" = 'A'").arg(kColumns));
    if (!q)
        return q.error();
    QVector<Titulo> rows;
    rows.reserve(expected + 16);
    while (q->next())
        rows.append(readTitle(*q));
    return rows;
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
    auto q = RunSql(m_dtm,
        QStringLiteral("SELECT %1, (SELECT s.\"NOME_SACADO\" FROM varnel.sacado s "
                       "WHERE s.\"COD_SACADO\" = titulo.\"COD_SACADO\") FROM varnel.titulo "
                       "WHERE \"CHAVE_NFE\" = :CHAVE_NFE ORDER BY \"NUM_TITULO\", \"COD_TITULO\"")
            .arg(kColumns),
        { { QStringLiteral("CHAVE_NFE"), chaveNfe } });
    if (!q)
        return q.error();
    QVector<Titulo> rows;
    while (q->next()) {
        Titulo t = readTitle(*q);
        t.sacado = q->value(20).toString();
        rows.append(t);
    }
    return rows;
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
