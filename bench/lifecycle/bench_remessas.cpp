// The "Remessas" window opened over 1,000 remittances of 100 titles each
// (100,000 sent titles, a third of them with events), timed from its
// construction until it shows the remittances, the newest one's titles and
// the first title's history; beside the baseline: psql running the same
// statements and fetching the same rows. Prints the ratio.

#include "BenchFigures.h"
#include "data/TDTM.h"
#include "lifecycle/LifecycleService.h"
#include "lifecycle/LifecycleSql.h"
#include "lifecycle/TFRemessas.h"
#include "support/TestDatabase.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTableView>
#include <QTextStream>
#include <algorithm>
#include <cstdio>

namespace {

// Sets how many remittances the table is filled with; the window is expected to list exactly this
// many.
constexpr int kRemittances = 1000;
// Each remittance holds this many titles, and the window must show this count for the newest one.
constexpr int kPerRemittance = 100;
constexpr int kRuns = 5;


} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    TestDatabase db;
    if (!db.create()) {
        std::fprintf(stderr, "%s\n", qPrintable(db.error()));
        return 1;
    }
    // There are 200 payers, each with its key zero-padded to eleven digits as its CPF.
    db.exec(QStringLiteral("INSERT INTO varnel.sacado (\"COD_SACADO\", \"NOME_SACADO\", \"CPF_CNPJ\", \"STATUS\") "
                           "SELECT g, 'SACADO ' || g, lpad(g::text, 11, '0'), 'A' FROM generate_series(1, 200) g"));
    // Remittances are numbered 1 to 1000, with dates one day apart, and their stations cycle
    // through CAIXA0 to CAIXA3.
    db.exec(QStringLiteral("INSERT INTO varnel.remessa (\"REMESSA\", \"TOKEN\", \"ESTACAO\", \"ARQUIVO\", "
                           "\"QTDE_TITULOS\", \"VALOR_TOTAL\", \"GERADA_EM\", \"ARMAZENADA_EM\") "
                           "SELECT r, 'token' || r, 'CAIXA' || (r % 4), '11222333000181_' || r || '.xml', %1, "
                           "%1 * 150, TIMESTAMPTZ '2021-01-01 09:00' + r * INTERVAL '1 day', "
                           "TIMESTAMPTZ '2021-01-01 09:05' + r * INTERVAL '1 day' FROM generate_series(1, %2) r")
                .arg(kPerRemittance)
                .arg(kRemittances));
    // Title g goes to remittance 1 + (g - 1) / 100, so titles 1 to 100 go to remittance 1 and
    // title 100000 goes to remittance 1000. The SQL modulo is written %% and only turned back into
    // % after both arg() calls.
    db.exec(QStringLiteral("INSERT INTO varnel.titulo (\"NUM_TITULO\", \"TIPO_TITULO\", \"DATA_ENTRADA\", "
                           "\"VENCIMENTO\", \"VALOR_TITULO\", \"COD_SACADO\", \"CPF_CNPJ\", \"NOTA_FISCAL\", "
                           "\"STATUS\", \"REMESSA\", \"DATA_REMESSA\") "
                           "SELECT 'T' || g, 'DP', DATE '2021-01-01' + (g / %1), DATE '2021-03-01' + (g / %1), "
                           "100 + g %% 100, 1 + g %% 200, lpad((1 + g %% 200)::text, 11, '0'), 'NF' || g, 'E', "
                           "1 + (g - 1) / %1, DATE '2021-01-01' + (1 + (g - 1) / %1) "
                           "FROM generate_series(1, %2) g")
                .arg(kPerRemittance)
                .arg(kRemittances * kPerRemittance)
                .replace(QStringLiteral("%%"), QStringLiteral("%")));
    // A third accepted, a tenth of those paid, some refused.
    db.exec(QStringLiteral(
        "INSERT INTO varnel.titulo_evento (\"COD_TITULO\", \"REMESSA\", \"SEQUENCIA\", \"SITUACAO\", \"DATA\", "
        "\"ORIGEM\", \"ESTACAO\") SELECT \"COD_TITULO\", \"REMESSA\", 1, CASE WHEN \"COD_TITULO\" % 30 = 0 THEN "
        "'RECUSADO' ELSE 'ACEITO' END, DATE '2021-06-01', 'DIGITADO', 'CAIXA1' FROM varnel.titulo_envio WHERE "
        "\"COD_TITULO\" % 3 = 0"));
    // The LIQUIDADO event goes to titles whose key modulo 30 is 3. These are all multiples of 3
    // that were not refused, so each already has an ACEITO event as sequence 1.
    db.exec(QStringLiteral(
        "INSERT INTO varnel.titulo_evento (\"COD_TITULO\", \"REMESSA\", \"SEQUENCIA\", \"SITUACAO\", \"DATA\", "
        "\"VALOR\", \"ORIGEM\", \"ESTACAO\") SELECT \"COD_TITULO\", \"REMESSA\", 2, 'LIQUIDADO', DATE '2021-07-01', "
        "150, 'RETORNO', 'CAIXA1' FROM varnel.titulo_envio WHERE \"COD_TITULO\" % 30 = 3"));
    // Each sent title takes the SITUACAO and sequence of its highest-numbered event, found with
    // DISTINCT ON ordered by SEQUENCIA descending.
    db.exec(QStringLiteral(
        "UPDATE varnel.titulo_envio V SET \"SITUACAO\" = E.\"SITUACAO\", \"VERSAO\" = E.\"SEQUENCIA\" FROM "
        "(SELECT DISTINCT ON (\"COD_TITULO\") * FROM varnel.titulo_evento ORDER BY \"COD_TITULO\", \"SEQUENCIA\" DESC) "
        "E WHERE E.\"COD_TITULO\" = V.\"COD_TITULO\" AND E.\"REMESSA\" = V.\"REMESSA\""));
    db.exec(QStringLiteral("VACUUM ANALYZE"));
    const int sent = db.scalar(QStringLiteral("SELECT count(*) FROM varnel.titulo_envio")).toInt();
    // The checks below count rows against titulo_envio, so the bench stops unless it holds every
    // sent title.
    if (sent != kRemittances * kPerRemittance) {
        std::fprintf(stderr, "fixture holds %d sent titles\n", sent);
        return 1;
    }

    // This one connection serves the window, which reuses it on every run, and the service
    // statements.
    auto dtm = std::make_unique<TDTM>();
    if (!dtm->connect()) {
        std::fprintf(stderr, "cannot connect\n");
        return 1;
    }

    const QString script = db.home().path() + QStringLiteral("remessas.sql");
    {
        const int newest = kRemittances;
        // This first title of the newest remittance is the one whose history the psql script
        // fetches.
        const int firstTitle = db.scalar(QStringLiteral("SELECT min(\"COD_TITULO\") FROM varnel.titulo_envio WHERE "
                                                        "\"REMESSA\" = :r"),
                                     { { QStringLiteral("r"), newest } })
                                   .toInt();
        QFile f(script);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        QTextStream s(&f);
        // The \set lines define the remittance and title variables for the script. arg(QString())
        // fills the lowest-numbered place marker in the Remittances and Titles statements with
        // nothing.
        s << "\\set remessa " << newest << "\n\\set cod " << firstTitle << "\n"
          << QString::fromLatin1(LifecycleSql::Remittances).arg(QString()) << ";\n"
          << QString::fromLatin1(LifecycleSql::Titles).arg(QString()) << ";\n"
          << LifecycleSql::History << ";\n";
    }

    QList<double> ours, baseline, startup, queries;
    LifecycleService service(*dtm);
    int remittances = 0, titles = 0, history = 0;
    for (int run = 0; run < kRuns; ++run) {
        QElapsedTimer t;
        t.start();
        {
            // The window is destroyed at the end of this block, on every run.
            TFRemessas window(*dtm);
            // The time stops as soon as show() returns, so finding the grids and counting their
            // rows are not timed.
            window.show(); // reads and shows the lists
            ours << t.nsecsElapsed() / 1e6;
            // The row counts come from each grid's model, looked up by object name.
            remittances = window.findChild<QTableView*>(QStringLiteral("grdRemessas"))->model()->rowCount();
            titles = window.findChild<QTableView*>(QStringLiteral("grdTitulos"))->model()->rowCount();
            history = window.findChild<QTableView*>(QStringLiteral("grdHistorico"))->model()->rowCount();
        }
        if (remittances != kRemittances || titles != kPerRemittance || history < 1) {
            std::fprintf(stderr, "the window showed %d remittances, %d titles\n", remittances, titles);
            return 1;
        }

        // The same statements through the program's connection, no window.
        t.restart();
        auto listed = service.remittances();
        auto newest = service.titles(kRemittances);
        // History is asked for only when the newest remittance has titles; otherwise an error
        // result makes the check below fail.
        auto lines = newest && !newest->isEmpty() ? service.history(newest->first().codTitulo)
                                                  : Result<QVector<EventoTitulo>>(Error {});
        queries << t.nsecsElapsed() / 1e6;
        if (!listed || !lines) {
            std::fprintf(stderr, "the service failed\n");
            return 1;
        }

        QProcess psql;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // PGDATABASE in the child's environment picks the database, so the argument list carries
        // no -d.
        env.insert(QStringLiteral("PGDATABASE"), db.name());
        psql.setProcessEnvironment(env);
        t.restart();
        psql.start(QStringLiteral("psql"),
            { QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-A"), QStringLiteral("-t"),
                QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1"), QStringLiteral("-f"), script });
        psql.waitForFinished(120000);
        const QByteArray rows = psql.readAllStandardOutput();
        baseline << t.nsecsElapsed() / 1e6;
        // -A and -t print each row on its own line with no header or footer, so the newline count
        // must equal the rows the window showed.
        if (psql.exitCode() != 0 || rows.count('\n') != remittances + titles + history) {
            std::fprintf(stderr, "psql failed: %s\n", psql.readAllStandardError().constData());
            return 1;
        }
        // psql's own start and connection, which the window (on the
        // program's open connection) does not pay: told apart below.
        t.restart();
        // The same QProcess is reused for a trivial query, so this time measures only psql's start
        // and connection.
        psql.start(QStringLiteral("psql"),
            { QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-c"), QStringLiteral("SELECT 1") });
        psql.waitForFinished(120000);
        startup << t.nsecsElapsed() / 1e6;
    }

    const double a = median(ours), b = median(baseline);
    std::printf("\"Remessas\" opened over %d remittances and %d sent titles (median of %d runs)\n", kRemittances,
        kRemittances * kPerRemittance, kRuns);
    std::printf("  varnel:   %8.1f ms (window built, lists read and shown)\n", a);
    std::printf("  psql:     %8.1f ms (same statements, same %d rows)\n", b, remittances + titles + history);
    std::printf("  ratio varnel/psql: %.2f (target <= 1.50)\n", a / b);
    std::printf("  (the statements alone through the program's connection: %.1f ms)\n", median(queries));
    const double c = median(startup);
    // psql's start time is taken out of the baseline, with a floor of 1 ms. For example, a = 90, b
    // = 80 and c = 30 gives 90 / 50 = 1.80.
    std::printf("  psql start and connection alone: %.1f ms; ratio without it: %.2f\n", c, a / std::max(b - c, 1.0));
    return 0;
}
