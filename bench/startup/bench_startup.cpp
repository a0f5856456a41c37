// Start-up to a shown main window, against a bare Qt main window shown by the
// same binary: each is a fresh process that exits once its window is exposed.
// Prints the medians and their ratio.

#include "app/ProgramIdentity.h"
#include "app/TFMenu.h"
#include "data/TDTM.h"
#include "support/FakeDialogs.h"
#include "support/TestDatabase.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QProcess>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

int child(const QString& mode, int argc, char* argv[])
{
    QApplication app(argc, argv);
    std::unique_ptr<TDTM> dtm;
    std::unique_ptr<QMainWindow> window;
    if (mode == QLatin1String("varnel")) {
        ApplyProgramIdentity(); // its name and icon, as main() gives them
        dtm = std::make_unique<TDTM>();
        dtm->beginConnect(); // as main() does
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

double medianMs(const QString& self, const QString& mode, int runs)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        const int rc = QProcess::execute(self, { QStringLiteral("--child"), mode });
        times.push_back(double(t.nsecsElapsed()) / 1e6);
        if (rc != 0) {
            std::fprintf(stderr, "child %s failed (%d)\n", qPrintable(mode), rc);
            return -1;
        }
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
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
    const int runs = 21;
    medianMs(self, QStringLiteral("bare"), 2); // warm the caches
    const double bare = medianMs(self, QStringLiteral("bare"), runs);
    const double varnel = medianMs(self, QStringLiteral("varnel"), runs);
    if (bare <= 0 || varnel <= 0)
        return 1;
    std::printf("start-up to a shown window (median of %d processes)\n", runs);
    std::printf("  bare Qt main window : %8.1f ms\n", bare);
    std::printf("  Varnel main window  : %8.1f ms\n", varnel);
    std::printf("  ratio               : %8.2fx (goal: at most 1.5x)\n", varnel / bare);
    return 0;
}
