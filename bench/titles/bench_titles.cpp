// Opens the title registry over 100,000 open titles and saves one title
// (after which the list shows what a new reading would), each beside psql
// fetching the same rows in the same run; then the resident memory of the
// program holding the list. Medians of the runs.
#include "BenchFigures.h"
#include "data/TDTM.h"
#include "support/FakeDialogs.h"
#include "support/TestDatabase.h"
#include "titles/TFCadTitulo.h"

#include <QApplication>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QTextStream>
#include <algorithm>
#include <cstdio>

namespace {

// Every one of these titles has STATUS 'A', so this is also the count the screen is expected to
// list.
constexpr int kTitles = 100000;
// Title g gets payer 1 + g % 2000, so each payer holds 50 of the titles.
constexpr int kPayers = 2000;
// An odd count gives a single middle run: sorted, the median of 7 is at index 3.
constexpr int kRuns = 7;


// psql connecting, fetching every open title and writing it out, as a user
// of the database would with the same query.
double psqlFetchMs(const QString& database)
{
    // -X skips the user's psqlrc, -q drops notices and -A writes unaligned rows, so psql spends as
    // little as it can on formatting.
    return psqlRunMs({ QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-A"), QStringLiteral("-d"), database,
        QStringLiteral("-c"), QStringLiteral("SELECT * FROM varnel.titulo WHERE \"STATUS\" = 'A'") });
}

// psql doing what one save does, as a station's login role with the audit
// trail on: the same insert of one open title, then the same fetch of the
// list.
double psqlSaveMs(const QString& database, int run)
{
    // PGUSER makes psql log in as the member role, so the insert is checked against that role and
    // runs through the same audit trail as a station's save.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PGUSER"), TestDatabase::memberRole());
    // Each run inserts 'PSQL' followed by the run number, so the numbers stay distinct. With
    // ON_ERROR_STOP, a failing insert ends psql with a non-zero code, and psqlRunMs reports that
    // as -1.
    return psqlRunMs(
        { QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-A"), QStringLiteral("-v"),
            QStringLiteral("ON_ERROR_STOP=1"), QStringLiteral("-d"), database, QStringLiteral("-c"),
            QStringLiteral("INSERT INTO varnel.titulo (\"NUM_TITULO\", \"TIPO_TITULO\", \"DATA_ENTRADA\", "
                           "\"VENCIMENTO\", \"VALOR_TITULO\", \"COD_SACADO\", \"CPF_CNPJ\", \"NOTA_FISCAL\", "
                           "\"COMP\", \"BANCO\", \"AGENCIA\", \"CHEQUE\", \"C3\", \"CONTA\", \"STATUS\") "
                           "VALUES ('PSQL%1', 'DP', current_date, '2027-02-01', 10, 1, '12345678909', 'NF', "
                           "'', '', '', '', '', '', 'A') RETURNING \"COD_TITULO\"")
                .arg(run),
            QStringLiteral("-c"), QStringLiteral("SELECT * FROM varnel.titulo WHERE \"STATUS\" = 'A'") },
        env);
}


void report(const char* what, double figure, double baseline, double limitRatio)
{
    // For example, 250 ms against a 200 ms fetch gives 1.25. That still passes a 1.25 limit,
    // because the test is <=.
    const double ratio = figure / baseline;
    std::printf("%-46s %7.1f ms   psql fetch %7.1f ms   ratio %.2f (limit %.2f) %s\n", what, figure, baseline, ratio,
        limitRatio, ratio <= limitRatio ? "ok" : "OVER");
}

} // namespace

int main(int argc, char** argv)
{
    // The title screen is a widget, so a QApplication is needed rather than a QCoreApplication.
    QApplication app(argc, argv);
    TestDatabase db;
    if (!db.create()) {
        std::fprintf(stderr, "%s\n", qPrintable(db.error()));
        return 1;
    }
    // Payers 1 to 2000 are created with numbers zero-padded to 11 digits: payer 7 gets
    // '00000000007'.
    db.exec(QStringLiteral("INSERT INTO varnel.sacado (\"COD_SACADO\", \"NOME_SACADO\", \"CPF_CNPJ\", \"STATUS\") "
                           "SELECT g, 'Sacado número ' || g, lpad(g::text, 11, '0'), 'A' "
                           "FROM generate_series(1, :n) g"),
        { { QStringLiteral("n"), kPayers } });
    // The type and the columns cycle with g % 3. Take g = 4: 1 + 4 % 3 = 2 picks 'CH' and fills
    // the cheque columns, the payer is 1 + 4 = 5, and the value is 5.00. When g % 3 = 2 the type
    // is 'DP' with a 'NF' invoice, and when g % 3 = 0 it is 'NP' with neither.
    db.exec(QStringLiteral(
                "INSERT INTO varnel.titulo (\"NUM_TITULO\", \"TIPO_TITULO\", \"DATA_ENTRADA\", \"VENCIMENTO\", "
                "\"VALOR_TITULO\", \"COD_SACADO\", \"CPF_CNPJ\", \"NOTA_FISCAL\", \"COMP\", \"BANCO\", \"AGENCIA\", "
                "\"CHEQUE\", \"C3\", \"CONTA\", \"STATUS\") "
                "SELECT 'T' || g, (ARRAY['NP','CH','DP'])[1 + g % 3], date '2026-01-01' + g % 300, "
                "date '2026-03-01' + g % 300, (g % 10000) * 1.25, 1 + g % :p, lpad((1 + g % :p)::text, 11, '0'), "
                "CASE WHEN g % 3 = 2 THEN 'NF' || g END, CASE WHEN g % 3 = 1 THEN '018' END, "
                "CASE WHEN g % 3 = 1 THEN '001' END, CASE WHEN g % 3 = 1 THEN '1234' END, "
                "CASE WHEN g % 3 = 1 THEN 'CH' || g END, CASE WHEN g % 3 = 1 THEN '5' END, "
                "CASE WHEN g % 3 = 1 THEN '12345-6' END, 'A' FROM generate_series(1, :n) g"),
        { { QStringLiteral("n"), kTitles }, { QStringLiteral("p"), kPayers } });
    // Sent and retired titles the screen never lists.
    db.exec(QStringLiteral("INSERT INTO varnel.titulo (\"NUM_TITULO\", \"TIPO_TITULO\", \"STATUS\") "
                           "SELECT 'X' || g, 'DP', CASE WHEN g % 2 = 0 THEN 'E' ELSE 'I' END "
                           "FROM generate_series(1, 10000) g"));
    // The payer the saves use holds a number with valid check digits: the save
    // runs the number field's check as leaving the field would.
    db.exec(QStringLiteral("UPDATE varnel.sacado SET \"CPF_CNPJ\" = '12345678909' WHERE \"COD_SACADO\" = 1"));
    // This brings the payer's 50 titles (the g that are multiples of 2000) to the payer's new
    // number, so the titles and the payer agree.
    db.exec(QStringLiteral("UPDATE varnel.titulo SET \"CPF_CNPJ\" = '12345678909' WHERE \"COD_SACADO\" = 1"));
    // Refreshes the statistics after the bulk inserts, so the timed fetches run on plans made for
    // the real row counts.
    db.exec(QStringLiteral("VACUUM ANALYZE varnel.titulo"));
    // This is 100,000: the 10,000 'X' titles are 'E' or 'I' and are not counted.
    const int open = db.scalar(QStringLiteral("SELECT count(*) FROM varnel.titulo WHERE \"STATUS\" = 'A'")).toInt();

    // Collects what the screens would show in their message boxes. Its texts are printed when a
    // run fails.
    FakeMessageBox boxes;
    auto dtm = db.newDtm(); // the program's connection is up before any screen opens
    // Memory is taken before any screen exists, to stand beside the figure taken with the screen
    // open.
    const double rssBefore = memoryMb("VmRSS:");

    QList<double> psqlRuns;
    QList<double> openRuns;
    std::unique_ptr<TFCadTitulo> window;
    // psql and the screen take turns in each run, so the machine's other work weighs on both
    // alike.
    for (int i = 0; i < kRuns; ++i) {
        psqlRuns << psqlFetchMs(db.name());
        // The previous screen is freed before the clock starts. Its teardown stays out of the
        // time, and only one screen holds the list at once.
        window.reset();
        QElapsedTimer t;
        t.start();
        window = std::make_unique<TFCadTitulo>(*dtm);
        window->show();
        // Lets the events queued by show() run before the clock is read.
        QApplication::processEvents();
        openRuns << double(t.nsecsElapsed()) / 1e6;
        // Each opening has to list every open title. Otherwise the time would be for a smaller
        // list.
        if (window->listedTitles().size() != open) {
            std::fprintf(stderr, "the screen listed %lld titles, expected %d %s\n",
                qlonglong(window->listedTitles().size()), open, qPrintable(boxes.texts().join(QLatin1Char('|'))));
            return 1;
        }
    }
    // Taken with the last opened screen still alive.
    const double rssOpen = memoryMb("VmRSS:");

    QList<double> saveRuns;
    QList<double> psqlSaveRuns;
    for (int i = 0; i < kRuns; ++i) {
        // These fetches are added to the same list, so the baseline is the median of 14 fetches:
        // index 7 once sorted.
        psqlRuns << psqlFetchMs(db.name());
        // Both psql's insert and the screen's save add an open title, so the list grows by two in
        // each run.
        psqlSaveRuns << psqlSaveMs(db.name(), i);
        // Each run starts a new title on the same screen and fills, by object name, the fields the
        // save reads.
        window->IncluirExecute();
        auto* payer = window->findChild<QLineEdit*>(QStringLiteral("edtCodSacado"));
        // The number with valid check digits that payer 1 was given above.
        payer->setText(QStringLiteral("12345678909"));
        window->findChild<QLineEdit*>(QStringLiteral("edtTitulo"))->setText(QStringLiteral("BENCH%1").arg(i));
        window->findChild<QLineEdit*>(QStringLiteral("edtVencimento"))->setText(QStringLiteral("01/02/2027"));
        window->findChild<QLineEdit*>(QStringLiteral("edtNota"))->setText(QStringLiteral("NF"));
        window->findChild<QDoubleSpinBox*>(QStringLiteral("edtValor"))->setValue(10);
        QElapsedTimer t;
        // The clock starts only after the fields are filled, so only the save and the list's
        // update are timed.
        t.start();
        const bool saved = window->SalvarExecute();
        QApplication::processEvents();
        saveRuns << double(t.nsecsElapsed()) / 1e6;
        // Any message shown counts as a refusal, even if the save reported success.
        if (!saved || !boxes.shown.isEmpty()) {
            std::fprintf(stderr, "save refused: %s\n", qPrintable(boxes.texts().join(QLatin1Char('|'))));
            return 1;
        }
    }
    const double rssAfterSaves = memoryMb("VmRSS:");
    // VmHWM is the highest resident size since the process started, so it also covers the peak
    // during the saves.
    const double peak = memoryMb("VmHWM:");

    const double baseline = median(psqlRuns);
    std::printf("%d open titles (%d payers), median of %d runs each\n", open, kPayers, kRuns);
    report("open the title screen", median(openRuns), baseline, 1.25);
    // The save has to take at most half the time of one psql fetch of the whole list.
    report("save one title (insert, list brought up to date)", median(saveRuns), baseline, 0.5);
    std::printf("%-46s %7.1f ms   psql insert + fetch %7.1f ms (audit trail on, as %s)   ratio %.2f\n",
        "  the same save beside psql's same statements", median(saveRuns), median(psqlSaveRuns),
        qPrintable(TestDatabase::memberRole()), median(saveRuns) / median(psqlSaveRuns));
    std::printf("%-44s %9.1f MB   before opening %6.1f MB   limit 150 MB %s\n", "resident memory, screen open", rssOpen,
        rssBefore, rssOpen < 150 ? "ok" : "OVER");
    // The larger of the two values is used, so a peak over 150 MB fails even if memory fell back
    // afterwards.
    std::printf("%-44s %9.1f MB   peak %6.1f MB   limit 150 MB %s\n", "resident memory, after the saves", rssAfterSaves,
        peak, std::max(rssAfterSaves, peak) < 150 ? "ok" : "OVER");
    // The screen is freed before the connection it was built on.
    window.reset();
    return 0;
}
