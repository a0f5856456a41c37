#include "titles/DuplicataData.h"

#include "data/ParametersRecord.h"
#include "data/Sql.h"

#include <QSet>
#include <QSqlQuery>
#include <QVariant>
#include <algorithm>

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
    DuplicataSacado s;
    s.nomeSacado = q->value(0).toString();
    s.endereco = q->value(1).toString();
    s.bairro = q->value(2).toString();
    s.cidade = q->value(3).toString();
    s.estado = q->value(4).toString();
    s.complemento = q->value(5).toString();
    s.fone = q->value(6).toString();
    s.cep = q->value(7).toString();
    s.cpfCnpj = q->value(8).toString();
    s.inscEst = q->value(9).toString();
    return std::optional<DuplicataSacado>(std::move(s));
}

Result<QHash<int, DuplicataSacado>> ReadDuplicataPayers(TDTM& dtm, const QVector<Titulo>& titles)
{
    // A payer owing many titles is read once for all its forms.
    QHash<int, DuplicataSacado> payers;
    QSet<int> asked;
    for (const Titulo& t : titles) {
        if (!t.codSacado || asked.contains(*t.codSacado))
            continue;
        asked.insert(*t.codSacado);
        auto payer = ListaSacado(dtm, *t.codSacado);
        if (!payer)
            return payer.error();
        if (*payer)
            payers.insert(*t.codSacado, std::move(**payer));
    }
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
