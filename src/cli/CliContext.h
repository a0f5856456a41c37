#pragma once

#include "common/Result.h"

#include <QStringList>
#include <QTextStream>
#include <functional>
#include <memory>

class TDTM;
struct PrintDocument;

// What a command of varnel-cli gets: its arguments, the output streams and
// the data module (connected on first use with the program's settings).
class CliContext {
public:
    explicit CliContext(QStringList args);
    ~CliContext();

    const QStringList& args() const { return m_args; }
    QTextStream& out() { return m_out; }
    QTextStream& err() { return m_err; }

    // The data module, connected and with the parameters record open; null
    // after printing the database's error.
    TDTM* connectedDtm();

    // The value after an option ("--pdf ARQUIVO"); empty when absent.
    QString option(const QString& name) const;
    // The two values after an option ("--entrada A B"); empty when absent.
    QStringList option2(const QString& name) const;
    bool flag(const QString& name) const { return m_args.contains(name); }

    // Writes a built document to a PDF file; false, with the reason printed,
    // when the document could not be built or the file not written.
    bool writePdf(const Result<PrintDocument>& document, const QString& path);

private:
    QStringList m_args;
    QTextStream m_out;
    QTextStream m_err;
    std::unique_ptr<TDTM> m_dtm;
};

struct CliCommand {
    QString name;
    QString usage; // the command with its options
    QString summary; // what it does, one line
    std::function<int(CliContext&)> run;
};
