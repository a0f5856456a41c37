#pragma once

#include "common/Result.h"

#include <QString>
#include <QStringList>

class TDTM;

// What the import of one return file did.
struct ReturnImportReport {
    QString file; // the file's name, without its folder
    bool alreadyImported = false; // the same bytes were imported before: nothing changed
    bool applied = false; // the file's transaction committed
    int records = 0; // detail lines read
    int events = 0; // events recorded in the titles' lives
    // Lines that keep the file from being applied unless the user agrees:
    // a control number that names no title, a title never sent, a line that
    // cannot be read.
    QStringList blocking;
    // Lines read and left alone, each with its reason: a write-off, a code
    // with no mapping, a code mapped to "ignorar", a title already past the
    // situation the line gives.
    QStringList notApplied;
};

// Reads the bank's CNAB 400 return files and turns each detail into an event
// of the sent title it names (its control number is the title's code), with
// origin RETORNO, through the title's life rules. Each file is one
// transaction, known afterwards by the SHA-256 of its bytes, so the same file
// imported again changes nothing. Written-off occurrences ("baixado") are
// reported and not applied: a write-off at the custodian says neither that
// the payer paid nor that the customer bought the title back, and the title's
// life has no situation for it.
class ReturnImport {
public:
    explicit ReturnImport(TDTM& dtm)
        : m_dtm(dtm)
    {
    }

    // One file. With `partial` false, a blocking line applies nothing of the
    // file; with it true, the rest of the file goes on. An error is a file
    // that cannot be read or is not a return file, a [Retorno] setting in
    // error (naming the key), or the database failing: nothing is applied.
    Result<ReturnImportReport> importFile(const QString& path, bool partial);

private:
    TDTM& m_dtm;
};
