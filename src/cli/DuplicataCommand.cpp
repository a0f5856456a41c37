// varnel-cli duplicatas: the duplicata forms of every open title, as the
// title screen's "Duplicatas" button prints them, written to a PDF file.

#include "cli/CliContext.h"
#include "data/TDTM.h"
#include "print/ReportDocument.h"
#include "titles/DuplicataData.h"
#include "titles/DuplicataReport.h"
#include "titles/TitleStore.h"

int runDuplicatas(CliContext& cli)
{
    const QString path = cli.option(QStringLiteral("--pdf"));
    if (path.isEmpty() || path.startsWith(QLatin1String("--"))) {
        cli.err() << "Informe o arquivo: --pdf ARQUIVO" << Qt::endl;
        return 2;
    }
    TDTM* dtm = cli.connectedDtm();
    if (!dtm)
        return 1;
    TitleStore store(*dtm);
    const Result<QVector<Titulo>> titles = store.openTitles();
    if (!titles) {
        cli.err() << titles.error().fullText() << Qt::endl;
        return 1;
    }
    // The screen prints once a duplicata is current; here any open one will do.
    if (!HasDuplicata(*titles)) {
        cli.err() << DuplicataGuardMessage() << Qt::endl;
        return 1;
    }
    const Result<PrintDocument> document = BuildDuplicatas(*dtm, *titles);
    if (!cli.writePdf(document, path))
        return 1;
    cli.out() << "Duplicatas gravadas em " << path << " (" << titles->size()
              << (titles->size() == 1 ? " título, " : " títulos, ") << document->pageCount()
              << (document->pageCount() == 1 ? " página)" : " páginas)") << Qt::endl;
    return 0;
}
