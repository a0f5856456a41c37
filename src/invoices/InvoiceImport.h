#pragma once

#include "common/Result.h"
#include "data/Sql.h"
#include "invoices/NfeReader.h"
#include "payers/PayerStore.h"
#include "titles/TitleStore.h"

#include <QDate>
#include <QHash>
#include <QSet>
#include <QStringList>
#include <QVector>
#include <optional>

class TDTM;

// What becomes of one duplicata of an invoice, or of one title of a note
// that an event of the import names.
enum class ImportAction {
    NewPayer, // entered, for a payer made from the invoice's buyer
    ExistingPayer, // entered, for the registered active payer of that number
    AlreadyImported, // skipped: the title is in the table already
    Refused, // nothing of its file is written
    Cancelled, // a duplicata of a cancelled note: never entered
    RetireCancelled, // an open title of a note cancelled since it was imported: retired (status "I")
    SentCancelled, // a title of a cancelled note already sent: left as it is, and warned about
    EventOnly, // an event that changes nothing (ignored, or its note never imported); the reason says why
};

// One line of the review and of the command's output: a duplicata, a whole
// file refused before its duplicatas could be read, a title that an event
// names, or an event that changes nothing.
struct ImportLine {
    QString file; // the file's name, without its folder
    QString nota; // the note number, nNF
    QString parcela; // the installment, nDup
    QString numTitulo; // "nNF/nDup"
    QDate vencimento;
    std::optional<double> valor;
    QString sacado; // the payer's name
    QString cpfCnpj; // the buyer's number
    int codSacado = 0; // the registered payer's key; 0 for a payer still to be made
    ImportAction action = ImportAction::Refused;
    QString reason; // why refused, skipped, cancelled or ignored
    bool written = false; // entered, or retired, by import()
    int remessa = 0; // the remittance a title of a cancelled note was sent in
};

// What happens (or happened) to the line, in the user's words: what first,
// then why.
QString ImportActionText(const ImportLine& line);

// A registered cancellation of a note, as an event of the import gives it.
struct ImportCancellation {
    QString chave; // the cancelled note's access key
    QString nProt; // the protocol number of the cancellation's registration
    int file = -1; // the first file of the import that carries it, by its place in ImportRun::notes
};

// One file of an import.
struct ImportNote {
    QString path;
    bool hasNote = false; // a file of events alone has none
    NfeNote note;
    QVector<NfeEvent> events;
    QString refusal; // why nothing of the file is written; empty while it can be
    QString cancelledBy; // the protocol of the note's cancellation, when an event of the import registers one
    Payer newPayer; // the payer the buyer becomes when no active payer has its number
    QVector<ImportLine> lines; // the note's duplicatas, or the one line of a file refused unread
    QVector<ImportLine> eventLines; // what the file's events do

    bool refused() const { return !refusal.isEmpty(); }
    bool cancelled() const { return !cancelledBy.isEmpty(); }
    // A note that is neither refused nor cancelled: its duplicatas are decided against the database.
    bool toEnter() const { return hasNote && !refused() && !cancelled(); }
};

struct ImportTotals {
    int files = 0;
    int refusedFiles = 0;
    int titles = 0; // to enter, or entered
    double amount = 0; // of those titles
    int newPayers = 0; // to make, or made
    int alreadyImported = 0;
    int cancelledNotes = 0; // notes of the import not entered because cancelled
    int retired = 0; // open titles of cancelled notes to retire, or retired
    int sentCancelled = 0; // titles of cancelled notes already sent
    int eventsWithoutEffect = 0;
};

// The files of one import, in the order given.
struct ImportRun {
    QVector<ImportNote> notes;
    // By access key: the registered cancellations that the import's files carry.
    QHash<QString, ImportCancellation> cancellations;

    // Each file's lines, then its events' lines, file after file.
    QVector<ImportLine> lines() const;
    ImportTotals totals() const;
};

// Enters the payers and duplicatas of NF-e files (layout 4.00) issued by the
// company itself, and applies the cancellations registered for its notes. A
// note is accepted whole or refused whole; within an accepted note each
// duplicata already in the table is skipped, so a file imported twice enters
// nothing the second time. A cancelled note is never entered; the open
// titles of a note cancelled after its import are retired, and its titles
// already sent are left as they are and warned about.
class InvoiceImportService {
public:
    explicit InvoiceImportService(TDTM& dtm);

    // Reads the files and applies every rule that needs no more of the
    // database than the company's own CNPJ, cancellations included. Writes
    // nothing. An error only when the company's row cannot be read.
    Result<ImportRun> read(const QStringList& paths);

    // Decides each duplicata of the notes to enter, and each title of a
    // cancelled note, against the database as it stands, writing nothing:
    // what the review shows.
    Status review(ImportRun& run);

    // Writes the notes to enter, each in its own transaction with its new
    // payer, deciding again under a lock on the buyer's number, since another
    // station may have entered the same note or payer since the review; then
    // retires the open titles of each cancelled note in a transaction of its
    // own. A note that fails to be written is refused with the reason; the
    // others go on.
    void import(ImportRun& run);

private:
    // What the database holds of a note's buyer and duplicatas.
    struct NoteFindings {
        std::optional<Payer> active; // the active payer with the buyer's number
        QString other; // why a payer of that number that is not active stands in the way
        QSet<QString> entered; // numbers of the note's titles already entered
        void take(const QSqlQuery& row);
    };
    // Each duplicata's action from the note's findings.
    void decideWith(ImportNote& note, const NoteFindings& findings);
    Status decide(ImportNote& note);
    Result<QVector<NoteFindings>> findAll(const QVector<ImportNote*>& notes);
    Status write(ImportNote& note);
    // The lines of the file's events; `retire` writes as well.
    Status applyEvents(ImportRun& run, int file, bool retire);

    TDTM& m_dtm;
    // The few statements run for every note, prepared once per import.
    PreparedStatements m_sql;
    TitleStore m_titles;
};

// The outcome of an import in a few lines: titles and payers entered,
// duplicatas skipped as already imported, files refused, and what the
// cancellations did.
QStringList ImportSummary(const ImportRun& run);

// The one warning an import owes when titles of cancelled notes were already
// sent: the remittances and their titles, for the factoring company to be
// told. Empty when there are none.
QStringList SentCancelledWarning(const ImportRun& run);
