/*
 * Implements relatorio-titulos and relatorio-sacados as option parsing around a shared writeReport
 * template. Each command takes the output path from pdfPath and checks its own filter options,
 * exiting with 2 on bad input. It then hands writeReport a loader lambda and a document-builder
 * lambda. writeReport opens the connection, loads the rows, builds the document with the company
 * header and writes the PDF, then prints the path and page count. Failures after parsing give 1.
 */
#include "cli/ReportCommands.h"

#include "cli/CliContext.h"
#include "data/TDTM.h"
#include "print/ReportDocument.h"
#include "reports/PayerStatusReport.h"
#include "reports/ReportFrame.h"
#include "reports/ReportQueries.h"
#include "reports/TitlesReport.h"

namespace {

// Reads "--name AAAA-MM-DD AAAA-MM-DD"; false (with the message printed) on a bad date.
bool readRange(CliContext& cli, const QString& name, QDate* from, QDate* to)
{
    // Without the flag, *from and *to are left untouched, so the filter's own defaults stand.
    if (!cli.flag(name))
        return true;
    const QStringList values = cli.option2(name);
    // On a wrong value count or an unparseable date, the first target may already hold a parsed
    // date, but callers stop with 2 on false anyway.
    if (values.size() == 2) {
        *from = QDate::fromString(values.at(0), Qt::ISODate);
        *to = QDate::fromString(values.at(1), Qt::ISODate);
        if (from->isValid() && to->isValid())
            return true;
    }
    cli.err() << "Use " << name << " AAAA-MM-DD AAAA-MM-DD" << Qt::endl;
    return false;
}

QString pdfPath(CliContext& cli)
{
    const QString path = cli.option(QStringLiteral("--pdf"));
    if (path.isEmpty() || path.startsWith(QLatin1String("--")))
        cli.err() << "Informe o arquivo: --pdf ARQUIVO" << Qt::endl;
    // An empty return always means the message was printed, whether the value was missing or
    // another option stood in its place.
    return path.startsWith(QLatin1String("--")) ? QString() : path;
}

// Loads the rows, builds the document from them and writes it; the query's
// error or the "nothing matched" message on the error stream with status 1.
template <class Row, class Load, class Build>
int writeReport(CliContext& cli, const QString& path, Load load, Build build)
{
    TDTM* dtm = cli.connectedDtm();
    if (!dtm)
        return 1;
    // Row must be given explicitly at the call site because it cannot be deduced from the lambdas.
    const Result<QList<Row>> rows = load(*dtm);
    if (!rows) {
        cli.err() << rows.error().fullText() << Qt::endl;
        return 1;
    }
    if (rows->isEmpty()) {
        cli.err() << NoRowsMessage() << Qt::endl;
        return 1;
    }
    const Result<PrintDocument> document = build(CompanyHeader::read(dtm->qyParametros()), *rows);
    // A false from writePdf ends with status 1, and the page count is printed only after a
    // successful write.
    if (!cli.writePdf(document, path))
        return 1;
    cli.out() << "Relatório gravado em " << path << " (" << document->pageCount()
              << (document->pageCount() == 1 ? " página)" : " páginas)") << Qt::endl;
    return 0;
}

} // namespace

int runRelatorioTitulos(CliContext& cli)
{
    const QString path = pdfPath(cli);
    if (path.isEmpty())
        return 2;
    TitleReportFilter filter;
    if (cli.flag(QStringLiteral("--tipo"))) {
        // toUpper lets "dp" through. An unrecognised code leaves kind empty, and that is the error
        // case.
        filter.kind = TitleKindFromCode(cli.option(QStringLiteral("--tipo")).toUpper());
        if (!filter.kind) {
            cli.err() << "Use --tipo CH, DP ou NP" << Qt::endl;
            return 2;
        }
    }
    if (!readRange(cli, QStringLiteral("--entrada"), &filter.entradaIni, &filter.entradaFin)
        || !readRange(cli, QStringLiteral("--vencimento"), &filter.vencimentoIni, &filter.vencimentoFin))
        return 2;
    filter.vencidos = cli.flag(QStringLiteral("--vencidos"));
    filter.today = QDate::currentDate();

    // filter is captured by reference, which holds because the loader runs inside writeReport
    // before this function returns.
    return writeReport<TitleReportRow>(
        cli, path, [&filter](TDTM& dtm) { return LoadTitleReport(dtm, filter); },
        [](const CompanyHeader& company, const QList<TitleReportRow>& rows) {
            return TitlesReportDocument(company, QStringLiteral("Títulos"), rows);
        });
}

int runRelatorioSacados(CliContext& cli)
{
    const QString path = pdfPath(cli);
    if (path.isEmpty())
        return 2;
    // None stays when --status is absent. "a" or "i" are accepted through toUpper, and anything
    // else exits with 2.
    PayerStatusChoice choice = PayerStatusChoice::None;
    if (cli.flag(QStringLiteral("--status"))) {
        const QString status = cli.option(QStringLiteral("--status")).toUpper();
        if (status == QLatin1String("A"))
            choice = PayerStatusChoice::Ativo;
        else if (status == QLatin1String("I"))
            choice = PayerStatusChoice::Inativo;
        else {
            cli.err() << "Use --status A ou I" << Qt::endl;
            return 2;
        }
    }
    return writeReport<PayerReportRow>(
        cli, path, [choice](TDTM& dtm) { return LoadPayerReport(dtm, choice); },
        [](const CompanyHeader& company, const QList<PayerReportRow>& rows) {
            return PayerStatusReportDocument(company, QStringLiteral("Sacados por Status"), rows);
        });
}
