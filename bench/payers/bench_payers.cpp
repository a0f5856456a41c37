// Opens the payer registry over 100,000 payers (list read, grid shown and
// painted) and times it beside psql fetching the same rows, in the same run
// and against the same database. Prints both medians and their ratio.

#include "BenchFigures.h"
#include "data/TDTM.h"
#include "payers/TFCadSacado.h"
#include "support/FakeDialogs.h"
#include "support/TestDatabase.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QElapsedTimer>
#include <QTableView>
#include <QTest>
#include <algorithm>
#include <cstdio>

namespace {

constexpr int kPayers = 100000;
constexpr int kRuns = 9;


} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    TestDatabase db;
    if (!db.create()) {
        std::fprintf(stderr, "bench_payers: %s\n", qPrintable(db.error()));
        return 1;
    }
    // Filled the way the screen meets them: most active, some inactive, a
    // few retired (read, then left out of the list).
    const QSqlQuery fill = db.exec(QStringLiteral(
        "insert into varnel.sacado select i, 'SACADO NUMERO ' || i, lpad(i::text, 11, '0'), "
        "'RUA DAS FLORES ' || i, 'CENTRO', 'SALA ' || (i % 100), lpad((i * 7)::text, 12, '0'), "
        "'01001-000', 'SAO PAULO', 'SP', '(11)2345-6789', '(11)9876-5432', 'sacado' || i || '@example.com', "
        "case when i % 50 = 0 then 'E' when i % 10 = 0 then 'I' else 'A' end "
        "from generate_series(1, %1) as i")
                                       .arg(kPayers));
    if (!fill.isActive()) {
        std::fprintf(stderr, "bench_payers: could not fill the payer table\n");
        return 1;
    }
    db.exec(QStringLiteral("vacuum analyze varnel.sacado"));

    // Baseline: psql connecting and fetching every row (unaligned, to nowhere).
    const auto psqlRun = [&] {
        return psqlRunMs({ QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-A"), QStringLiteral("-t"),
            QStringLiteral("-d"), db.name(), QStringLiteral("-c"), QStringLiteral("select * from varnel.sacado") });
    };

    // The screen: a fresh connection (as psql makes one), the window built,
    // shown and painted with its list.
    FakeMessageBox boxes;
    qsizetype listed = 0;
    const auto screenRun = [&]() -> double {
        QElapsedTimer t;
        t.start();
        TDTM dtm;
        if (!dtm.connect()) {
            std::fprintf(stderr, "bench_payers: cannot connect\n");
            return -1;
        }
        TFCadSacado window(dtm);
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            return -1;
        auto* grid = window.findChild<QTableView*>(QStringLiteral("grdSacado"));
        grid->viewport()->repaint();
        QCoreApplication::processEvents();
        const double ms = t.nsecsElapsed() / 1e6;
        listed = grid->model()->rowCount();
        window.close();
        return ms;
    };

    // One of each first, not counted: the server's caches warmed for both,
    // and the program's own first window (fonts, style) made, as the main
    // window has made it before the user opens this screen.
    if (psqlRun() < 0 || screenRun() < 0)
        return 1;
    // Taken in turns, so that the machine's other work weighs on both alike.
    QVector<double> psqlMs;
    QVector<double> screenMs;
    for (int run = 0; run < kRuns; ++run) {
        psqlMs << psqlRun();
        screenMs << screenRun();
        if (psqlMs.last() < 0 || screenMs.last() < 0)
            return 1;
    }
    if (!boxes.shown.isEmpty()) {
        std::fprintf(stderr, "bench_payers: the screen reported: %s\n", qPrintable(boxes.texts().join(u'|')));
        return 1;
    }
    const double psql = median(psqlMs);
    const double screen = median(screenMs);
    std::printf("payers in table: %d, listed: %lld\n", kPayers, static_cast<long long>(listed));
    std::printf("psql fetch (median of %d):          %8.1f ms\n", kRuns, psql);
    std::printf("payer screen open (median of %d):   %8.1f ms\n", kRuns, screen);
    std::printf("ratio screen/psql: %.2f (target: at most 1.25)\n", screen / psql);
    return 0;
}
