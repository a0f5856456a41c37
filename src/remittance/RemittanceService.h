#pragma once

#include "common/Result.h"
#include "remittance/PendingFiles.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QVector>
#include <chrono>
#include <optional>

class TDTM;

// One open title of the selection list, its texts cut to the list's widths
// (the export reads the database, not this list).
struct SelectionRow {
    bool GERAR = true;
    int COD_TITULO = 0;
    QString NUM_TITULO;
    QString TIPO_TITULO;
    QDate DATA_ENTRADA;
    QDate VENCIMENTO;
    QString COD_SACADO; // the title's own CPF_CNPJ, as the list shows it
    QString COMP;
    QString NOTA_FISCAL;
    QString AGENCIA;
    QString BANCO;
    QString CHEQUE;
    QString C3;
    QString CONTA;
    QString STATUS;
    std::optional<double> VALOR_TITULO;
};

// What a generation is given besides its titles.
struct GenerationOptions {
    // CNAB 444: the assignment-term number the titles are ceded under (at
    // most 19 characters); empty when none.
    QString termo;
};

// What a generation produced.
struct Remittance {
    int number = 0; // the raised SEQUENCIAL_REMESSA
    int titles = 0; // titles marked and written
    QString filePath; // the file in Pendentes
    QString layout; // "xml" or "cnab444"
};

// The remittance to the factoring company: the search for open titles and
// the generation of one remittance with its export file, shared by the
// selection window and the command line.
class RemittanceService {
public:
    explicit RemittanceService(TDTM& dtm)
        : m_dtm(dtm)
    {
    }

    // Open titles ("A") entered between the two days, both included;
    // with a payer document, only titles of the payer holding that number,
    // punctuation left out on both sides (none when no payer holds it).
    Result<QVector<SelectionRow>> searchOpenTitles(
        const QDate& start, const QDate& end, const QString& payerDocument = QString());

    // One remittance of the titles with these codes, all or nothing, in an
    // order that a crash or a lost connection at any step cannot break: the
    // hidden files an interrupted generation left are settled first; then,
    // in one transaction, the counter is raised in the database, the titles
    // still open are marked "E" with the new number and today's date and
    // their export rows read, and the remittance record is inserted with a
    // new random token; the file is written hidden under that token
    // (readable by its owner only) and flushed to disk; the transaction
    // commits; only then does the file take its name
    // in Pendentes, with the folder flushed before success is reported.
    // Nothing is committed when a title is no longer open (another
    // workstation sent it meanwhile), when a title has no payer row or its
    // payer no CPF/CNPJ (a retired payer), when the number has a record, when the
    // file's name is already in Pendentes or Enviados, or when the company's
    // CNPJ cannot name a file. A commit whose answer was lost keeps the
    // hidden file for the next settling. On success the shared parameters
    // record is read again.
    // The layout is the one Varnel.ini chooses ([Remessa] Leiaute); a missing
    // or malformed setting stops the generation before anything changes.
    // Whatever the layout, the hidden file is read back from disk and checked
    // whole before the commit: a failed check commits nothing and names the
    // title and the field.
    Result<Remittance> generate(
        const QList<int>& codes, const QDate& today = QDate::currentDate(), const GenerationOptions& options = {});

    // The most characters of an assignment-term number (the field 174-192).
    static constexpr int kTermoLength = 19;

    // How long to wait for another station's generation before giving up.
    void setLockWait(std::chrono::milliseconds wait) { m_lockWait = wait; }

    // The message for a generation with no title ticked: nothing is done.
    static QString noTitleChosenMessage();

private:
    TDTM& m_dtm;
    std::chrono::milliseconds m_lockWait = PendingFiles::kLockWait;
};
