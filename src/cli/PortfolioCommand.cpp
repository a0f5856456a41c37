// relatorio-carteira: the portfolio report, charts and aging table, to a PDF file.

#include "cli/CliContext.h"
#include "common/TitleKind.h"
#include "data/TDTM.h"
#include "portfolio/PortfolioReport.h"
#include "print/ReportDocument.h"

int runRelatorioCarteira(CliContext& cli)
{
    const QString path = cli.option(QStringLiteral("--pdf"));
    // "--pdf" with no value, or followed directly by another option, is refused with status 2.
    if (path.isEmpty() || path.startsWith(QLatin1String("--"))) {
        cli.err() << "Informe o arquivo: --pdf ARQUIVO" << Qt::endl;
        return 2;
    }
    PortfolioFilter filter;
    if (cli.flag(QStringLiteral("--tipo"))) {
        // Uppercased, so "ch" is accepted. The code stays a string in the filter and only has to
        // be one TitleKindFromCode recognises.
        filter.tipoTitulo = cli.option(QStringLiteral("--tipo")).toUpper();
        if (!TitleKindFromCode(filter.tipoTitulo)) {
            cli.err() << "Use --tipo CH, DP ou NP" << Qt::endl;
            return 2;
        }
    }
    TDTM* dtm = cli.connectedDtm();
    if (!dtm)
        return 1;
    // Due dates and aging are judged against today's date.
    Result<PortfolioData> data = PortfolioData::read(*dtm, filter, QDate::currentDate());
    if (!data) {
        cli.err() << data.error().fullText() << Qt::endl;
        return 1;
    }
    data->filterText = PortfolioData::describe(filter, QString());
    const Result<PrintDocument> document
        = PortfolioReportDocument(CompanyHeader::read(dtm->qyParametros()), *data);
    if (!cli.writePdf(document, path))
        return 1;
    // The page count chooses between "página" and "páginas".
    cli.out() << "Relatório gravado em " << path << " (" << document->pageCount()
              << (document->pageCount() == 1 ? " página)" : " páginas)") << Qt::endl;
    return 0;
}
