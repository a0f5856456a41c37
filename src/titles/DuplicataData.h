#pragma once

#include "common/Result.h"
#include "titles/TitleStore.h"

#include <QHash>
#include <QString>
#include <QVector>
#include <optional>

class ParametersRecord;
class TDTM;

// The issuing company as the duplicata's top block prints it, read from the
// shared parameters record (every field empty when the table has no row).
struct DuplicataEmpresa {
    QString nomeEmpresa, endereco, bairro, cep, cidade, cnpjEmpresa;

    static DuplicataEmpresa read(const ParametersRecord& parametros);
};

// The payer's block of a duplicata form: the columns of `ListaSacado`.
struct DuplicataSacado {
    QString nomeSacado, endereco, bairro, cidade, estado, complemento, fone, cep, cpfCnpj, inscEst;
};

// `ListaSacado`: the payer with this key, whatever its status (a retired
// payer still prints); nothing when no row has the key.
Result<std::optional<DuplicataSacado>> ListaSacado(TDTM& dtm, int codSacado);

// The payers of the listed titles by COD_SACADO, the same rows ListaSacado
// gives key by key, read in one query. Keys without a payer row, and titles
// without a key, are simply absent from the answer.
Result<QHash<int, DuplicataSacado>> ReadDuplicataPayers(TDTM& dtm, const QVector<Titulo>& titles);

// Whether the duplicata printout has anything to start from: at least one of
// these titles is a duplicata ("DP").
bool HasDuplicata(const QVector<Titulo>& titles);

// The answer when it has not: "Selecione uma Duplicata para gerar a impressão".
QString DuplicataGuardMessage();
