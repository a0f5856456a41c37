#pragma once

#include "common/Result.h"
#include "titles/TitleStore.h"

#include <QHash>
#include <QString>
#include <QVector>

class ParametersRecord;
class TDTM;

// The issuing company as the duplicata's top block prints it, read from the
// shared parameters record (every field empty when the table has no row).
struct DuplicataEmpresa {
    QString nomeEmpresa, endereco, bairro, cep, cidade, cnpjEmpresa;

    static DuplicataEmpresa read(const ParametersRecord& parametros);
};

// The payer's block of a duplicata form: the payer row of the title's key
// (`ListaSacado` by COD_SACADO), whatever its status: a retired payer still
// prints.
struct DuplicataSacado {
    QString nomeSacado, endereco, bairro, cidade, estado, complemento, fone, cep, cpfCnpj, inscEst;
};

// The payers of the listed titles by COD_SACADO, read through the payer
// store in one query. Keys without a payer row, and titles without a key,
// are simply absent from the answer.
Result<QHash<int, DuplicataSacado>> ReadDuplicataPayers(TDTM& dtm, const QVector<Titulo>& titles);

// Whether the duplicata printout has anything to start from: at least one of
// these titles is a duplicata ("DP").
bool HasDuplicata(const QVector<Titulo>& titles);

// The answer when it has not: "Selecione uma Duplicata para gerar a impressão".
QString DuplicataGuardMessage();
