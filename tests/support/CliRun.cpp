/*
 * Runs a program to completion and gathers its exit code and its UTF-8 output and error text into
 * a CliRun.
 */
#include "support/CliRun.h"

#include <QProcess>

CliRun RunCli(const QString& program, const QStringList& args, const QProcessEnvironment& env, int timeoutMs)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, args);
    CliRun run;
    if (!p.waitForFinished(timeoutMs)) {
        run.err = QStringLiteral("did not finish");
        return run;
    }
    // A crash gives -1 rather than its exit code.
    run.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    run.out = QString::fromUtf8(p.readAllStandardOutput());
    run.err = QString::fromUtf8(p.readAllStandardError());
    return run;
}
