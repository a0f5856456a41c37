#pragma once

#include "common/Result.h"
#include "data/Sql.h"
#include "invoices/NfeReader.h"
#include "payers/PayerStore.h"
#include "titles/TitleStore.h"

#include <QDate>
#include <QStringList>
#include <QVector>
#include <optional>

class TDTM;

// What becomes of one duplicata of an invoice.
enum class ImportAction {
    NewPayer, // entered, for a payer made from the invoice's buyer
    ExistingPayer, // entered, for the registered active payer of that number
    AlreadyImported, // skipped: the title is in the table already
    Refused, // nothing of its file is written
};

// One line of the review and of the command's output: a duplicata, or a
// whole file refused before its duplicatas could be read.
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
    QString reason; // why refused or skipped
    bool written = false; // entered by import()
};

// What happens (or happened) to the line, in the user's words.
QString ImportActionText(const ImportLine& line);

// One file of an import.
struct ImportNote {
    QString path;
    NfeNote note;
    QString refusal; // why nothing of the file is written; empty while it can be
    Payer newPayer; // the payer the buyer becomes when no active payer has its number
    QVector<ImportLine> lines;

    bool refused() const { return !refusal.isEmpty(); }
};

struct ImportTotals {
    int files = 0;
    int refusedFiles = 0;
    int titles = 0; // to enter, or entered
    double amount = 0; // of those titles
    int newPayers = 0; // to make, or made
    int alreadyImported = 0;
};

// The files of one import, in the order given.
struct ImportRun {
    QVector<ImportNote> notes;

    QVector<ImportLine> lines() const;
    ImportTotals totals() const;
};

// Enters the payers and duplicatas of NF-e files (layout 4.00) issued by the
// company itself. A note is accepted whole or refused whole; within an
// accepted note each duplicata already in the table is skipped, so a file
// imported twice enters nothing the second time.
class InvoiceImportService {
public:
    explicit InvoiceImportService(TDTM& dtm);

    // Reads the files and applies every rule that needs no more of the
    // database than the company's own CNPJ. Writes nothing. An error only
    // when the company's row cannot be read.
    Result<ImportRun> read(const QStringList& paths);

    // Decides each duplicata of the notes not refused against the database
    // as it stands (payer found or new, already imported), writing nothing:
    // what the review shows.
    Status review(ImportRun& run);

    // Writes the notes not refused, each in its own transaction with its new
    // payer, deciding again under a lock on the buyer's number, since another
    // station may have entered the same note or payer since the review. A note
    // that fails to be written is refused with the reason; the others go on.
    void import(ImportRun& run);

private:
    Status decide(ImportNote& note);
    Status write(ImportNote& note);

    TDTM& m_dtm;
    // The few statements run for every note, prepared once per import.
    PreparedStatements m_sql;
    TitleStore m_titles;
};

// The outcome of an import in a few lines: titles and payers entered,
// duplicatas skipped as already imported, files refused.
QStringList ImportSummary(const ImportRun& run);
