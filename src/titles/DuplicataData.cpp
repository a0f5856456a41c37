#include "titles/DuplicataData.h"

#include "data/ParametersRecord.h"
#include "data/Sql.h"

#include <QSet>
#include <QSqlQuery>
#include <QVariant>
#include <algorithm>

namespace {

// The payer's columns from `first` on, in the order the queries name them.
DuplicataSacado sacadoFrom(const QSqlQuery& q, int first)
{
    DuplicataSacado s;
    s.nomeSacado = q.value(first).toString();
    s.endereco = q.value(first + 1).toString();
    s.bairro = q.value(first + 2).toString();
    s.cidade = q.value(first + 3).toString();
    s.estado = q.value(first + 4).toString();
    s.complemento = q.value(first + 5).toString();
    s.fone = q.value(first + 6).toString();
    s.cep = q.value(first + 7).toString();
    s.cpfCnpj = q.value(first + 8).toString();
    s.inscEst = q.value(first + 9).toString();
    return s;
}

} // namespace

DuplicataEmpresa DuplicataEmpresa::read(const ParametersRecord& p)
{
    DuplicataEmpresa e;
    e.nomeEmpresa = p.text(QStringLiteral("NOME_EMPRESA"));
    e.endereco = p.text(QStringLiteral("ENDERECO"));
    e.bairro = p.text(QStringLiteral("BAIRRO"));
    e.cep = p.text(QStringLiteral("CEP"));
    e.cidade = p.text(QStringLiteral("CIDADE"));
    e.cnpjEmpresa = p.text(QStringLiteral("CNPJ_EMPRESA"));
    return e;
}

Result<std::optional<DuplicataSacado>> ListaSacado(TDTM& dtm, int codSacado)
{
    auto q = RunSql(dtm,
        QStringLiteral("SELECT \"NOME_SACADO\", \"ENDERECO\", \"BAIRRO\", \"CIDADE\", \"ESTADO\", \"COMPLEMENTO\", "
                       "\"FONE\", \"CEP\", \"CPF_CNPJ\", \"INSCEST\" FROM varnel.sacado "
                       "WHERE \"COD_SACADO\" = :COD_SACADO"),
        { { QStringLiteral("COD_SACADO"), codSacado } });
    if (!q)
        return q.error();
    if (!q->next())
        return std::optional<DuplicataSacado>();
    return std::optional<DuplicataSacado>(sacadoFrom(*q, 0));
}

Result<QHash<int, DuplicataSacado>> ReadDuplicataPayers(TDTM& dtm, const QVector<Titulo>& titles)
{
    // The payers of all the forms in one reading: a payer owing many titles
    // is read once, and thousands of forms need no thousands of queries.
    QSet<int> keys;
    for (const Titulo& t : titles) {
        if (t.codSacado)
            keys.insert(*t.codSacado);
    }
    QHash<int, DuplicataSacado> payers;
    if (keys.isEmpty())
        return payers;
    QStringList list;
    list.reserve(keys.size());
    for (int key : keys)
        list << QString::number(key);
    auto q = RunSql(dtm,
        QStringLiteral("SELECT \"COD_SACADO\", \"NOME_SACADO\", \"ENDERECO\", \"BAIRRO\", \"CIDADE\", \"ESTADO\", "
                       "\"COMPLEMENTO\", \"FONE\", \"CEP\", \"CPF_CNPJ\", \"INSCEST\" FROM varnel.sacado "
                       "WHERE \"COD_SACADO\" = ANY(CAST(:codes AS integer[]))"),
        { { QStringLiteral("codes"), QLatin1Char('{') + list.join(QLatin1Char(',')) + QLatin1Char('}') } });
    if (!q)
        return q.error();
    while (q->next())
        payers.insert(q->value(0).toInt(), sacadoFrom(*q, 1));
    return payers;
}

bool HasDuplicata(const QVector<Titulo>& titles)
{
    return std::any_of(
        titles.cbegin(), titles.cend(), [](const Titulo& t) { return t.tipoTitulo == QLatin1String("DP"); });
}

QString DuplicataGuardMessage()
{
    return QStringLiteral("Selecione uma Duplicata para gerar a impressão");
}
