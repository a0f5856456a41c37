/*
 * Gathers what a duplicata form prints: the issuing company from the parameters record, and the
 * payers of a list of titles read in a single store query keyed by COD_SACADO. It also tells
 * whether a list holds any duplicata and gives the message shown when it holds none.
 */
#include "titles/DuplicataData.h"

#include "common/TitleKind.h"
#include "data/ParametersRecord.h"
#include "payers/PayerStore.h"

#include <QSet>
#include <algorithm>

namespace {

DuplicataSacado sacadoFrom(const Payer& p)
{
    // The initialisation is positional: the payer's columns must be listed in the order
    // DuplicataSacado declares its fields.
    return { p.NOME_SACADO, p.ENDERECO, p.BAIRRO, p.CIDADE, p.ESTADO, p.COMPLEMENTO, p.FONE, p.CEP, p.CPF_CNPJ,
        p.INSCEST };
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

Result<QHash<int, DuplicataSacado>> ReadDuplicataPayers(TDTM& dtm, const QVector<Titulo>& titles)
{
    // The payers of all the forms in one reading: a payer owing many titles
    // is read once, and thousands of forms need no thousands of queries.
    QSet<int> keys;
    // Titles without a payer key are skipped, and the set drops repeats: three titles of payer 7
    // ask for key 7 once.
    for (const Titulo& t : titles) {
        if (t.codSacado)
            keys.insert(*t.codSacado);
    }
    auto rows = PayerStore(dtm).payersByCode(keys);
    // A failed query returns its error and no partial map.
    if (!rows)
        return rows.error();
    QHash<int, DuplicataSacado> payers;
    payers.reserve(rows->size());
    for (auto it = rows->cbegin(); it != rows->cend(); ++it)
        payers.insert(it.key(), sacadoFrom(it.value()));
    return payers;
}

bool HasDuplicata(const QVector<Titulo>& titles)
{
    return std::any_of(titles.cbegin(), titles.cend(),
        [](const Titulo& t) { return IsTitleKind(t.tipoTitulo, TitleKind::Duplicata); });
}

QString DuplicataGuardMessage()
{
    return QStringLiteral("Selecione uma Duplicata para gerar a impressão");
}
