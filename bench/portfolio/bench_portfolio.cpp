// The portfolio over 1,000,000 titles: the window's first paint and the
// printed report (to PDF), each beside psql running the same grouped
// statements in the same run; then the resident memory with the window open.
#include "BenchFigures.h"
#include "data/ParametersRecord.h"
#include "data/TDTM.h"
#include "portfolio/Portfolio.h"
#include "portfolio/PortfolioReport.h"
#include "portfolio/TFCarteira.h"
#include "print/ReportRenderer.h"
#include "support/FakeDialogs.h"
#include "support/TestDatabase.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cstdio>

namespace {

constexpr int kTitles = 1000000;
// Sets how many payers the titles are spread over (1 + g % 5000).
constexpr int kPayers = 5000;
// Each run times the window and the report once, each right after its own psql run; the figures
// are the medians.
constexpr int kRuns = 5;


// A statement with its named parameters written in as literals for psql:
// every kind, every payer, today.
QString literal(QString sql, const QDate& today)
{
    // For a day in any month, :inicio becomes the first of that month and :fim the first of the
    // same month a year later.
    const QDate first(today.year(), today.month(), 1);
    const std::pair<const char*, QString> values[] = {
        { ":tipo", QStringLiteral("''") },
        { ":sacado", QStringLiteral("0") },
        { ":hoje", QStringLiteral("'%1'").arg(today.toString(Qt::ISODate)) },
        { ":inicio", QStringLiteral("'%1'").arg(first.toString(Qt::ISODate)) },
        { ":fim", QStringLiteral("'%1'").arg(first.addMonths(12).toString(Qt::ISODate)) },
        { ":n", QStringLiteral("10") },
    };
    // Each name is replaced as plain text, in the order listed, wherever it occurs in the
    // statement.
    for (const auto& [name, value] : values)
        sql.replace(QLatin1String(name), value);
    return sql;
}

// psql connecting and running the statements, writing their rows out.
double psqlMs(const QString& database, const QList<PortfolioQuery>& queries, const QDate& today)
{
    // -A prints unaligned rows. Each statement becomes its own -c, so one psql process runs them
    // all in order.
    QStringList args { QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-A"), QStringLiteral("-d"), database };
    for (PortfolioQuery q : queries)
        args << QStringLiteral("-c") << literal(PortfolioSql(q), today);
    return psqlRunMs(args);
}


void report(const char* what, double figure, double baseline, double limit)
{
    // A ratio above the limit is marked OVER.
    const double ratio = figure / baseline;
    std::printf("%-40s %8.1f ms   psql %8.1f ms   ratio %.2f (limit %.1f) %s\n", what, figure, baseline, ratio,
        limit, ratio <= limit ? "ok" : "OVER");
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    TestDatabase db;
    if (!db.create()) {
        std::fprintf(stderr, "%s\n", qPrintable(db.error()));
        return 1;
    }
    // A company row is stored so that CompanyHeader::read finds a header for the printed report.
    db.exec(QStringLiteral("INSERT INTO varnel.parametros (\"NOME_EMPRESA\", \"CNPJ_EMPRESA\") "
                           "VALUES ('Comércio de Tecidos Aurora Ltda', '11222333000181')"));
    db.exec(QStringLiteral("INSERT INTO varnel.sacado (\"COD_SACADO\", \"NOME_SACADO\", \"CPF_CNPJ\", \"STATUS\") "
                           "SELECT g, 'Sacado número ' || g, lpad(g::text, 11, '0'), 'A' "
                           "FROM generate_series(1, :n) g"),
        { { QStringLiteral("n"), kPayers } });
    // Due dates spread over a year either side of today; one title in five
    // sent in one of 2,000 remittances.
    db.exec(QStringLiteral("INSERT INTO varnel.titulo (\"NUM_TITULO\", \"TIPO_TITULO\", \"DATA_ENTRADA\", "
                           "\"VENCIMENTO\", \"VALOR_TITULO\", \"COD_SACADO\", \"STATUS\", \"REMESSA\", "
                           "\"DATA_REMESSA\") "
                           "SELECT 'T' || g, (ARRAY['NP','CH','DP'])[1 + g % 3], current_date - 400 + g % 300, "
                           "current_date - 365 + g % 730, (g % 10000) * 1.25 + 10, 1 + g % :p, "
                           "CASE WHEN g % 5 = 0 THEN 'E' ELSE 'A' END, CASE WHEN g % 5 = 0 THEN 1 + g % 2000 END, "
                           "CASE WHEN g % 5 = 0 THEN current_date - g % 2000 END "
                           "FROM generate_series(1, :n) g"),
        { { QStringLiteral("n"), kTitles }, { QStringLiteral("p"), kPayers } });
    // Statistics are refreshed after the million-row load, before any timing.
    db.exec(QStringLiteral("VACUUM ANALYZE varnel.titulo"));

    // Any message box the screens raise is caught here; the boxes are printed at the end but do
    // not stop the bench.
    FakeMessageBox boxes;
    auto dtm = db.newDtm();
    const QDate today = QDate::currentDate();
    const QList<PortfolioQuery> windowQueries { PortfolioQuery::Aging, PortfolioQuery::NextMonths,
        PortfolioQuery::TopPayers, PortfolioQuery::LastRemittances };
    // The report runs the window's four statements plus AgingByPayer, and its psql baseline does
    // the same.
    QList<PortfolioQuery> reportQueries = windowQueries;
    reportQueries << PortfolioQuery::AgingByPayer;

    QList<double> psqlWindow, windowRuns, psqlReport, reportRuns;
    // The largest resident size seen across all runs is the one reported.
    double rss = 0;
    QTemporaryDir dir;
    for (int i = 0; i < kRuns; ++i) {
        psqlWindow << psqlMs(db.name(), windowQueries, today);
        QElapsedTimer t;
        t.start();
        {
            TFCarteira window(*dtm);
            // A fixed size means every run paints the same area.
            window.resize(1280, 900);
            window.show();
            if (!QTest::qWaitForWindowExposed(&window))
                std::fprintf(stderr, "the window was not shown\n");
            // repaint() paints at once, so the first paint lies inside the timed span.
            window.repaint();
            windowRuns << double(t.nsecsElapsed()) / 1e6;
            // Memory is read while the window is still open, inside the block.
            rss = std::max(rss, memoryMb("VmRSS:"));
        }
        // Events left after the window is destroyed are handled before the report is timed.
        QApplication::processEvents();

        psqlReport << psqlMs(db.name(), reportQueries, today);
        t.restart();
        // Reading the data, building the document and writing the PDF are all timed together; the
        // same file is overwritten on each run.
        auto data = PortfolioData::read(*dtm, {}, today);
        if (!data) {
            std::fprintf(stderr, "%s\n", qPrintable(data.error().fullText()));
            return 1;
        }
        const Result<PrintDocument> doc = PortfolioReportDocument(CompanyHeader::read(dtm->qyParametros()), *data);
        if (!doc || !ReportRenderer::writePdf(*doc, dir.filePath(QStringLiteral("carteira.pdf")))) {
            std::fprintf(stderr, "the report was not written\n");
            return 1;
        }
        reportRuns << double(t.nsecsElapsed()) / 1e6;
    }
    if (!boxes.shown.isEmpty())
        std::fprintf(stderr, "boxes: %s\n", qPrintable(boxes.texts().join(QLatin1Char('|'))));
    std::printf("%d titles, %d payers; median of %d runs\n", kTitles, kPayers, kRuns);
    report("Carteira: first paint", median(windowRuns), median(psqlWindow), 1.5);
    report("Carteira: report to PDF", median(reportRuns), median(psqlReport), 2.0);
    // The memory check is strict: only a peak under 150 MB counts as ok.
    std::printf("%-40s %8.1f MB   (limit 150 MB) %s\n", "memory with the window open (VmRSS)", rss,
        rss < 150 ? "ok" : "OVER");
    return 0;
}
