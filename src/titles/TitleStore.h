#pragma once

#include "common/Result.h"
#include "data/Sql.h"
#include "payers/ActivePayers.h"

#include <QDate>
#include <QSet>
#include <QString>
#include <QVariantMap>
#include <QVector>
#include <optional>
#include <utility>

class QSqlQuery;
class ResultRows;
class TDTM;

// One row of varnel.titulo as the title screen shows and writes it, with the
// name of its payer (the `SACADO` lookup) beside the columns.
struct Titulo {
    int codTitulo = 0; // 0 while a new title has not been saved
    QString numTitulo;
    QString tipoTitulo; // "NP", "CH" or "DP"
    QDate dataEntrada;
    QDate vencimento;
    std::optional<double> valorTitulo;
    std::optional<int> codSacado;
    QString cpfCnpj;
    QString notaFiscal;
    QString comp;
    QString banco;
    QString agencia;
    QString cheque;
    QString c3;
    QString conta;
    QString status;
    std::optional<int> remessa;
    QDate dataRemessa;
    // A title entered from an NF-e: the note's access key and issue date;
    // empty for a title typed on the screen, which never writes them.
    QString chaveNfe;
    QDate emissaoNfe;
    // NOME_SACADO of the active payer whose CPF_CNPJ the title carries.
    QString sacado;
    // The version of the row the list read (the database's xmin): a later
    // write anywhere gives the row another, which shows what changed.
    qint64 version = 0;

    bool operator==(const Titulo&) const = default;
};

// The open titles whose COD_TITULO lies in [fromCode, toCode), as the
// database holds them now, in key order: they replace that stretch of a list.
struct TitleListPatch {
    qint64 fromCode = 0;
    qint64 toCode = 0;
    QVector<Titulo> rows;

    // The rows [first, last) of a list in key order that `rows` replace.
    std::pair<int, int> rangeIn(const QVector<Titulo>& list) const;
};

// The installments of one NF-e as the import enters them: open duplicatas
// ("DP") of one payer, entered today.
struct ImportedInstallment {
    QString numTitulo;
    QDate vencimento;
    double valor = 0;
};
struct ImportedDuplicatas {
    int codSacado = 0;
    QString cpfCnpj; // as the payer row holds it
    QString notaFiscal;
    QString chaveNfe; // the note's access key
    QDate emissaoNfe; // the note's issue date
    QVector<ImportedInstallment> installments;
};

// Reads and writes titles: their entry, change, retirement and reopening.
class TitleStore {
public:
    explicit TitleStore(TDTM& dtm);

    // The active payers (PayerStore::readActivePayers()) whose names the
    // titles read from now on carry; a title whose number none of them holds
    // has no name.
    void namePayersFrom(const ActivePayers& payers) { m_payers = payers; }

    // The open titles (status "A") in key order (COD_TITULO), each with its
    // payer's name from namePayersFrom().
    Result<QVector<Titulo>> openTitles();
    // What a list read by openTitles() lacks to be what openTitles() would
    // read now, without reading every title again: the stretches of keys in
    // which a title was added, changed, sent, retired or deleted since, by
    // this or another workstation, each read afresh. Nothing when the list
    // is current.
    Result<QVector<TitleListPatch>> openTitlesChangedSince(const QVector<Titulo>& listed);
    // Inserts a new title (status as given, normally "A"); the database
    // assigns and returns COD_TITULO.
    Result<int> insert(const Titulo& t);
    // The writes of a listed title act only while it is still open ("A"):
    // a screen whose list is old must not touch a title that another
    // workstation sent, retired or deleted meanwhile. Such a write leaves
    // the table as it was and fails with an error of kind ChangedElsewhere.
    // update writes the entered columns; retire sets status "I" (the row
    // stays); remove deletes the row itself.
    Status update(const Titulo& t);
    Status retire(int codTitulo);
    Status remove(int codTitulo);

    // Enters the installments of one imported note in one statement, inside
    // the caller's transaction. Its statements are prepared once and kept,
    // since an import enters note after note.
    Status insertImported(const ImportedDuplicatas& note);
    // Drops the kept statements: after a long pause or a lost connection
    // they are prepared again.
    void clearPrepared() { m_prepared.clear(); }

    // The titles entered from the note with this access key, whatever their
    // status, with their payer's name, in the order of their numbers.
    Result<QVector<Titulo>> titlesOfNote(const QString& chaveNfe);
    // Retires (status "I") the open titles of the note with this access key,
    // as after a cancellation of the note; answers their COD_TITULO. Titles
    // already sent or retired are left as they are.
    Result<QSet<int>> retireOpenTitlesOfNote(const QString& chaveNfe);
    // Makes titles sent in this remittance open again: status "A", their
    // remittance number and date cleared (the remittance keeps them in its
    // history). Only titles still sent in that very remittance change;
    // answers how many did. The caller decides whether a title may reopen.
    Result<int> reopen(const QList<int>& codTitulos, int remessa);

private:
    // The open titles with fromCode <= COD_TITULO < toCode, in key order.
    Result<QVector<Titulo>> readOpenTitles(qint64 fromCode, qint64 toCode);
    Result<QVector<Titulo>> readRows(Result<QSqlQuery> query);
    // Runs a write of one open title; refused as changed elsewhere when it
    // found no such row.
    Status writeOpenTitle(const QString& sql, const QVariantMap& params);

    TDTM& m_dtm;
    ActivePayers m_payers;
    PreparedStatements m_prepared;
};
