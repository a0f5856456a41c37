#pragma once

#include "common/Result.h"
#include "data/Sql.h"

#include <QDate>
#include <QHash>
#include <QSet>
#include <QString>
#include <QVariantMap>
#include <QVector>
#include <optional>
#include <utility>

class QSqlQuery;
class ResultRows;
struct TitleColumns;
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

// An active payer as the payer combo offers it.
struct SacadoAtivo {
    int codSacado = 0;
    QString nomeSacado;
    QString cpfCnpj;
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

// The title kinds in the order of the kind radio group; -1 for none.
int KindIndex(const QString& tipoTitulo);
QString KindCode(int index);
// "Nota Promissória", "Cheque", "Duplicata"; the code itself when unknown.
QString KindDescription(const QString& tipoTitulo);

// What the save checks look at: the texts of the entry panel as shown.
struct TitleEntry {
    QString payerKey; // the CPF/CNPJ the payer combo is keyed on
    int kindIndex = -1;
    QString numTitulo;
    QString dataEntrada; // the date edits' text, "  /  /    " when empty
    QString vencimento;
    double valor = 0;
    QString comp;
    QString banco;
    QString agencia;
    QString conta;
    QString cheque;
    QString c3;
    QString notaFiscal;
};

// The first failing save check: its message and the objectName of the
// control that takes the focus.
struct SaveRefusal {
    QString message;
    QString focus;
};

// The empty picture of a date edit.
inline const QString EmptyDatePicture = QStringLiteral("  /  /    ");

// The date a date edit's "dd/MM/yyyy" text stands for; null when it is not a
// whole valid date.
QDate ParseEntryDate(const QString& text);

// Runs the checks of a save in their fixed order; nothing when all pass.
std::optional<SaveRefusal> CheckTitleEntry(const TitleEntry& entry);

// Reads and writes titles and reads the active payers for the title screen.
class TitleStore {
public:
    explicit TitleStore(TDTM& dtm);

    // The open titles (status "A") in key order (COD_TITULO), each with its
    // payer's name from activePayers().
    Result<QVector<Titulo>> openTitles();
    // What a list read by openTitles() lacks to be what openTitles() would
    // read now, without reading every title again: the stretches of keys in
    // which a title was added, changed, sent, retired or deleted since, by
    // this or another workstation, each read afresh. Nothing when the list
    // is current.
    Result<QVector<TitleListPatch>> openTitlesChangedSince(const QVector<Titulo>& listed);
    // Reads the active payers (status "A"), which name the titles and fill
    // the payer combo; openTitles() names titles from the last read.
    Status readActivePayers();
    const QVector<SacadoAtivo>& activePayers() const { return m_payers; }
    // Payers are found by their number with punctuation left out on both
    // sides: older versions stored some numbers with the mask's points,
    // slash and hyphen, and their titles with them.

    // The index in activePayers() of the first payer with this number; -1
    // when none.
    int activePayerIndex(const QString& cpfCnpj) const;

    // Whether any payer, whatever its status, holds this number.
    Result<bool> payerRegistered(const QString& cpfCnpj);

    // The COD_SACADO of the active payer holding this number, read from the
    // database now; `preferred` wins when two active payers share the
    // number. Nothing when no active payer has it.
    Result<std::optional<int>> activePayerCode(const QString& cpfCnpj, int preferred = 0);

    // Inserts a new title (status as given, normally "A"); the database
    // assigns and returns COD_TITULO.
    Result<int> insert(const Titulo& t);
    // The writes of a listed title act only while it is still open ("A"):
    // a screen whose list is old must not touch a title that another
    // workstation sent, retired or deleted meanwhile. Each answers whether
    // the row was written; false leaves the table as it was.
    // update writes the entered columns; retire sets status "I" (the row
    // stays); remove deletes the row itself.
    Result<bool> update(const Titulo& t);
    Result<bool> retire(int codTitulo);
    Result<bool> remove(int codTitulo);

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

    // The message of a save refused because the number is no active payer's.
    static QString inactivePayerMessage();
    // The message of a write that found its title no longer open.
    static QString notOpenMessage();

private:
    // A row of an answer to a statement of kColumns; its payer's name from
    // a SACADO column when the statement has one, else from the payers read.
    Titulo readTitle(const ResultRows& rows, const TitleColumns& columns, int row) const;
    // The open titles with fromCode <= COD_TITULO < toCode, in key order.
    Result<QVector<Titulo>> readOpenTitles(qint64 fromCode, qint64 toCode);
    Result<QVector<Titulo>> readRows(Result<QSqlQuery> query);
    // Runs a write of one title; whether it changed a row.
    Result<bool> writeOpenTitle(const QString& sql, const QVariantMap& params);

    TDTM& m_dtm;
    QVector<SacadoAtivo> m_payers;
    QHash<QString, int> m_payerByDocument;
    PreparedStatements m_prepared;
    QHash<QString, int> m_payerByStoredNumber; // the same payers by their number as stored
};
