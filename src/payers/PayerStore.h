#pragma once

#include "common/Result.h"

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
    // retired meanwhile by another workstation is not written: the error is
    // retiredElsewhereMessage().
    Status update(const Payer& before, const Payer& after);

    // Retires a payer: STATUS "E" and the document number emptied. Refused
    // while the payer has open titles (the error says how many). The row
    // stays in the table. Returns the row as written. Refused like update()
    // when another workstation retired it first.
    Result<Payer> retire(const Payer& payer);

    // The refusal of a write whose payer is no longer registered.
    static QString retiredElsewhereMessage(int codSacado);

    // The duplicate check `ListaSacado`: the first other payer (any status)
    // holding the same number, punctuation left out on both sides.
    Result<std::optional<Payer>> ListaSacado(const QString& cpfCnpj, int codSacado);

private:
    TDTM& m_dtm;
};

// A telephone laid out from the digits of a text as the payer table keeps
// it: the area code in parentheses, four digits (five for a nine-digit
// mobile number), a hyphen and four digits: "(11)3333-4444",
// "(11)98765-4321". Fewer digits give the part typed so far ("(11)3333-4");
// digits beyond eleven are dropped; no digit at all gives an empty text.
QString FormatPhone(const QString& text);

// Whether a text holds a whole telephone: the area code and eight or nine
// digits.
bool IsCompletePhone(const QString& text);
