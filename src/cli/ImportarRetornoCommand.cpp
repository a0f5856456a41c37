// varnel-cli importar-retorno: the return files that answer the remittances,
// each one a transaction of its own.

#include "cli/CliContext.h"
#include "data/TDTM.h"
#include "lifecycle/ReturnImport.h"

#include <QDir>

int runImportarRetorno(CliContext& cli)
{
    const bool partial = cli.flag(QStringLiteral("--parcial"));
    QStringList files;
    // Index 0 is the command name. Every other argument except --parcial is a file path, so the
    // flag may stand anywhere among the files.
    for (int i = 1; i < cli.args().size(); ++i) {
        if (cli.args().at(i) != QLatin1String("--parcial"))
            files << cli.args().at(i);
    }
    if (files.isEmpty()) {
        cli.err() << "Uso: varnel-cli importar-retorno ARQUIVO... [--parcial]" << Qt::endl;
        return 2;
    }
    TDTM* dtm = cli.connectedDtm();
    if (!dtm)
        return 1;
    ReturnImport import(*dtm);
    // status becomes 1 for any file that fails or is held back, but the loop goes on, and each
    // remaining file is still imported on its own.
    int status = 0;
    for (const QString& path : files) {
        const QString name = QDir::toNativeSeparators(path);
        auto report = import.importFile(path, partial);
        if (!report) {
            cli.err() << name << ": " << report.error().fullText() << Qt::endl;
            status = 1;
            continue;
        }
        // A file seen before changes nothing, is reported on the output stream and leaves status
        // untouched.
        if (report->alreadyImported) {
            cli.out() << name << ": este arquivo já foi importado; nada foi alterado." << Qt::endl;
            continue;
        }
        for (const QString& line : report->blocking)
            cli.out() << "  " << line << Qt::endl;
        for (const QString& line : report->notApplied)
            cli.out() << "  não aplicada: " << line << Qt::endl;
        // Without --parcial, lines with no sent title stop the whole file. The blocking lines
        // printed above name them, and the next file is still tried.
        if (!report->applied) {
            cli.out() << name
                      << ": nada foi aplicado: há linhas sem título enviado. Use --parcial para aplicar o "
                         "resto do arquivo."
                      << Qt::endl;
            status = 1;
            continue;
        }
        cli.out() << name << ": " << report->records << " linha(s), " << report->events << " ocorrência(s) aplicada(s)."
                  << Qt::endl;
    }
    return status;
}
