// Start-up to a shown main window, against a bare Qt main window shown by the
// same binary: each is a fresh process that exits once its window is exposed.
// Prints the medians and their ratio.

#include "BenchFigures.h"
#include "app/ProgramIdentity.h"
#include "app/TFMenu.h"
#include "common/Portuguese.h"
#include "data/TDTM.h"
#include "support/FakeDialogs.h"
#include "support/TestDatabase.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QProcess>
#include <QTimer>
#include <cstdio>

namespace {

int child(const QString& mode, int argc, char* argv[])
{
    QApplication app(argc, argv);
    std::unique_ptr<TDTM> dtm;
    std::unique_ptr<QMainWindow> window;
    if (mode == QLatin1String("varnel")) {
        // As main() starts the program.
        ApplyProgramIdentity();
        UseBrazilianPortuguese();
        dtm = std::make_unique<TDTM>();
        dtm->beginConnect();
        window = std::make_unique<TFMenu>(*dtm);
    } else {
        window = std::make_unique<QMainWindow>();
        window->resize(839, 558);
    }
    window->show();
    QTimer::singleShot(0, &app, [&] {
        // Exposed and painted once: the user sees the window.
        window->repaint();
        QApplication::exit(0);
    });
    const int rc = app.exec();
    window.reset();
    return rc;
}

// The time from starting a child process in this mode to its exit.
double runMs(const QString& self, const QString& mode)
{
    QElapsedTimer t;
    t.start();
    const int rc = QProcess::execute(self, { QStringLiteral("--child"), mode });
    if (rc != 0) {
        std::fprintf(stderr, "child %s failed (%d)\n", qPrintable(mode), rc);
        return -1;
    }
    return double(t.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc >= 3 && qstrcmp(argv[1], "--child") == 0)
        return child(QString::fromLatin1(argv[2]), argc, argv);

    QCoreApplication app(argc, argv);
    TestDatabase db; // a database of its own, with the demo-sized parameters row
    if (!db.create()) {
        std::fprintf(stderr, "%s\n", qPrintable(db.error()));
        return 1;
    }
    db.exec(QStringLiteral("insert into varnel.parametros (\"NOME_EMPRESA\", \"CNPJ_EMPRESA\") "
                           "values ('Aurora', '11222333000181')"));
    const QString self = QCoreApplication::applicationFilePath();
    const int runs = 51;
    runMs(self, QStringLiteral("bare")); // warm the caches
    runMs(self, QStringLiteral("varnel"));
    // Taken in turns, so that the machine's other work weighs on both alike.
    QList<double> bareTimes;
    QList<double> varnelTimes;
    for (int i = 0; i < runs; ++i) {
        bareTimes.push_back(runMs(self, QStringLiteral("bare")));
        varnelTimes.push_back(runMs(self, QStringLiteral("varnel")));
        if (bareTimes.back() < 0 || varnelTimes.back() < 0)
            return 1;
    }
    const double bare = median(bareTimes);
    const double varnel = median(varnelTimes);
    std::printf("start-up to a shown window (median of %d processes)\n", runs);
    std::printf("  bare Qt main window : %8.1f ms\n", bare);
    std::printf("  Varnel main window  : %8.1f ms\n", varnel);
    std::printf("  ratio               : %8.2fx (goal: at most 1.5x)\n", varnel / bare);
    return 0;
}
