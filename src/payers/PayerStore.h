#pragma once

#include "common/Result.h"
#include "payers/ActivePayers.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QVector>
#include <optional>

class TDTM;

// One row of varnel.sacado, columns as the table spells them.
struct Payer {
    int COD_SACADO = 0;
    QString NOME_SACADO;
    QString CPF_CNPJ;
    QString ENDERECO;
    QString BAIRRO;
    QString COMPLEMENTO;
    QString INSCEST;
    QString CEP;
    QString CIDADE;
    QString ESTADO;
    QString FONE;
    QString FONE2;
    QString EMAIL;
    QString STATUS;

    bool operator==(const Payer&) const = default;
};

// A payer of a drop-down that offers every payer: its name and its document
// number (empty for a retired payer).
struct PayerChoice {
    int COD_SACADO = 0;
    QString NOME_SACADO;
    QString CPF_CNPJ;
};

// The payers "A" (active) and "I" (inactive) are listed; "E" (retired) never.
bool IsListedPayer(const Payer& payer);

// The payer table as the registry screen reads and writes it: every row read
// once, saves by row (insert for a new payer, update by COD_SACADO).
class PayerStore {
public:
    explicit PayerStore(TDTM& dtm)
        : m_dtm(dtm)
    {
    }

    // "select * from varnel.sacado", kept to the listed rows in the order the
    // database returns them.
    Result<QVector<Payer>> loadListed();

    // The key a new payer starts with (NextKey "SACADO").
    Result<int> nextKey();

    // Inserts a new payer under its COD_SACADO. Another station may have
    // taken that key since it was computed: then the next free key is taken
    // and the insert tried again. Returns the key the row was saved under.
    // Works inside a caller's transaction as well.
    Result<int> insert(const Payer& payer);

    // Updates the columns that differ between before and after in the row
    // with after.COD_SACADO; nothing is sent when nothing changed. A payer
    // retired meanwhile by another workstation is not written: the error's
    // kind is ChangedElsewhere, its message names the payer's key.
    Status update(const Payer& before, const Payer& after);

    // Retires a payer: STATUS "E" and the document number emptied. Refused
    // while the payer has open titles (the error says how many). The row
    // stays in the table. Returns the row as written. Refused like update()
    // when another workstation retired it first.
    Result<Payer> retire(const Payer& payer);

    // The duplicate check `ListaSacado`: the first other payer (any status)
    // holding the same number, punctuation left out on both sides.
    Result<std::optional<Payer>> ListaSacado(const QString& cpfCnpj, int codSacado);

    // The payers with these keys, whatever their status (a retired payer
    // still prints on a duplicata), read in one query. Keys without a row
    // are simply absent from the answer.
    Result<QHash<int, Payer>> payersByCode(const QSet<int>& codes);

    // Every payer of any status, by name (then key), as the database orders them.
    Result<QVector<PayerChoice>> choices();

    // The active payers (status "A"), which the title screen offers and
    // names its titles with.
    Result<ActivePayers> readActivePayers();

    // Whether any payer, whatever its status, holds this number.
    Result<bool> isRegistered(const QString& cpfCnpj);

    // The COD_SACADO of the active payer holding this number, read from the
    // database now; `preferred` wins when two active payers share the
    // number. Nothing when no active payer has it.
    Result<std::optional<int>> activePayerCode(const QString& cpfCnpj, int preferred = 0);

private:
    TDTM& m_dtm;
};
