#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// What one run of the command-line program left: its exit status (-1 when
// it crashed or did not finish in time) and its two output streams.
struct CliRun {
    int status = -1;
    QString out;
    QString err;
};

// Runs the program with these arguments and environment and waits for it.
CliRun RunCli(const QString& program, const QStringList& args,
    const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment(), int timeoutMs = 60000);
