// A remittance of 10,000 open titles, timed from the "Gerar Arquivo" click
// (generation and the follow-up search) until the file is in Pendentes,
// beside the baseline: psql running the same set-based statements in one
// transaction and writing the export rows to a file. Prints the ratio.

#include "BenchFigures.h"
#include "common/IniFile.h"
#include "data/ParametersRecord.h"
#include "data/Sql.h"
#include "data/TDTM.h"
#include "remittance/PendingFiles.h"
#include "remittance/RemittanceService.h"
#include "remittance/RemittanceSql.h"
#include "support/TestDatabase.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTextStream>
#include <algorithm>
#include <cstdio>

namespace {

// The seeded title count. Each run's search before the timer must return exactly this many open
// titles, or the measure stops.
constexpr int kTitles = 10000;
// Runs per layout. Each printed figure is the median over them, and the audit line expects 4 *
// kRuns generations: two layouts, each run once by the program and once by psql.
constexpr int kRuns = 5;

// The selection search as the window runs it (all payers).
const char* const kSearch
    = "select \"COD_TITULO\", \"NUM_TITULO\", \"TIPO_TITULO\", cast(\"DATA_ENTRADA\" as date), "
      "cast(\"VENCIMENTO\" as date), \"CPF_CNPJ\", \"COMP\", \"NOTA_FISCAL\", \"AGENCIA\", "
      "\"BANCO\", \"CHEQUE\", \"C3\", \"CONTA\", \"STATUS\", \"VALOR_TITULO\" from varnel.titulo\n"
      " where 0=0 \n   and \"STATUS\" = 'A' \n"
      "   and (cast(\"DATA_ENTRADA\" as date) between :'datacad1' and :'datacad2' )";

// Rewrites the shared statements' named placeholders into psql variable interpolation. A `:name`
// becomes `:'name'`, which psql inserts as a quoted literal. `:remessa` becomes
// `:SEQUENCIAL_REMESSA`, the variable that `\gset` sets from the counter statement's column of
// that name. `:sequencial_arquivo` and `:termo` are left alone, so the script's `\set` values for
// them are inserted as raw SQL text: NULL or a subquery.
QString psqlText(const char* sql)
{
    QString s = QString::fromLatin1(sql);
    s.replace(QStringLiteral(":codes"), QStringLiteral(":'codes'"));
    s.replace(QStringLiteral(":remessa"), QStringLiteral(":SEQUENCIAL_REMESSA"));
    s.replace(QStringLiteral(":data_remessa"), QStringLiteral(":'hoje'"));
    s.replace(QStringLiteral(":token"), QStringLiteral(":'token'"));
    s.replace(QStringLiteral(":estacao"), QStringLiteral(":'estacao'"));
    s.replace(QStringLiteral(":arquivo"), QStringLiteral(":'arquivo'"));
    s.replace(QStringLiteral(":leiaute"), QStringLiteral(":'leiaute'"));
    return s;
}


} // namespace

int main(int argc, char* argv[])
{
    // QCoreApplication is created before any Qt SQL or process use. When the test database cannot
    // be created, the run ends with its error text and exit code 1.
    QCoreApplication app(argc, argv);
    TestDatabase db;
    if (!db.create()) {
        std::fprintf(stderr, "%s\n", qPrintable(db.error()));
        return 1;
    }
    // SEQUENCIAL_REMESSA starts at 0, so the counter raised by each generation counts from this
    // row.
    db.exec(QStringLiteral("INSERT INTO varnel.parametros (\"NOME_EMPRESA\", \"CNPJ_EMPRESA\", \"SEQUENCIAL_REMESSA\") "
                           "VALUES ('Empresa', '11222333000181', 0)"));
    // Two hundred active payers. Their names carry '&' and accented letters, so the export has to
    // handle them.
    db.exec(QStringLiteral("INSERT INTO varnel.sacado (\"COD_SACADO\", \"NOME_SACADO\", \"CPF_CNPJ\", \"ENDERECO\", "
                           "\"BAIRRO\", \"CEP\", \"CIDADE\", \"ESTADO\", \"FONE\", \"STATUS\") "
                           "SELECT g, 'SACADO ' || g || ' & FILHOS CONCEIÇÃO', lpad(g::text, 11, '0'), "
                           "'RUA DAS FLORES, ' || g, 'CENTRO', '80020-310', 'CURITIBA', 'PR', '(41)3222-1010', 'A' "
                           "FROM generate_series(1, 200) g"));
    // For g = 1, the type index is 1 + 1 % 3 = 2, giving 'CH'. The entry date is 2024-05-02 and
    // NOTA_FISCAL is NULL, since g % 3 = 1. Entry dates span 2024-05-01 to 2024-05-30, all inside
    // the search window used below. Payers cycle through 1 to 200.
    db.exec(
        QStringLiteral("INSERT INTO varnel.titulo (\"NUM_TITULO\", \"TIPO_TITULO\", \"DATA_ENTRADA\", "
                       "\"VENCIMENTO\", \"VALOR_TITULO\", \"COD_SACADO\", \"CPF_CNPJ\", \"NOTA_FISCAL\", \"STATUS\") "
                       "SELECT 'T' || g, (ARRAY['DP','CH','NP'])[1 + g % 3], DATE '2024-05-01' + (g % 30), "
                       "DATE '2024-07-01' + (g % 60), 100 + g * 1.37, 1 + g % 200, lpad((1 + g % 200)::text, 11, '0'), "
                       "CASE WHEN g % 3 = 1 THEN NULL ELSE 'NF' || g END, 'A' FROM generate_series(1, %1) g")
            .arg(kTitles));
    // Payer numbers with their check digits, as the 444 file's check wants them.
    db.exec(QStringLiteral(
        "WITH b AS (SELECT g, lpad((100000000 + g)::text, 9, '0') AS n FROM generate_series(1, 200) g), "
        "c AS (SELECT g, n || (CASE WHEN r < 2 THEN 0 ELSE 11 - r END)::text AS n FROM "
        "(SELECT g, n, (SELECT sum(substr(n, i, 1)::int * (11 - i)) FROM generate_series(1, 9) i) % 11 AS r FROM b) x), "
        "d AS (SELECT g, n || (CASE WHEN r < 2 THEN 0 ELSE 11 - r END)::text AS n FROM "
        "(SELECT g, n, (SELECT sum(substr(n, i, 1)::int * (12 - i)) FROM generate_series(1, 10) i) % 11 AS r FROM c) y) "
        "UPDATE varnel.sacado s SET \"CPF_CNPJ\" = d.n FROM d WHERE s.\"COD_SACADO\" = d.g"));
    // Copies each payer's recomputed document onto its titles, so a title's CPF_CNPJ matches its
    // payer's.
    db.exec(QStringLiteral("UPDATE varnel.titulo t SET \"CPF_CNPJ\" = s.\"CPF_CNPJ\" FROM varnel.sacado s "
                           "WHERE s.\"COD_SACADO\" = t.\"COD_SACADO\""));
    // Cheque titles get a bank code; the other types keep it NULL.
    db.exec(QStringLiteral("UPDATE varnel.titulo SET \"BANCO\" = '001' WHERE \"TIPO_TITULO\" = 'CH'"));
    // Refreshes planner statistics after the bulk inserts and updates, so both sides are timed
    // against the same plans.
    db.exec(QStringLiteral("ANALYZE"));

    // Built by plain concatenation, so the path depends on home().path() ending in a separator.
    const QString pendentes = db.home().path() + QStringLiteral("Pendentes");
    const QDate start(2024, 5, 1), end(2024, 5, 31);
    // Reopens every title and clears its remittance marks, then empties and recreates Pendentes.
    // It runs before each timed side, so the program and psql both start from the same state.
    const auto reset = [&] {
        db.exec(
            QStringLiteral("UPDATE varnel.titulo SET \"STATUS\" = 'A', \"REMESSA\" = NULL, \"DATA_REMESSA\" = NULL"));
        QDir(pendentes).removeRecursively();
        QDir().mkpath(pendentes);
    };

    // The program's data module. Its parameters query must be open before RemittanceService uses
    // it.
    auto dtm = std::make_unique<TDTM>();
    if (!dtm->connect() || !dtm->qyParametros().open()) {
        std::fprintf(stderr, "cannot connect\n");
        return 1;
    }
    RemittanceService service(*dtm);

    // psql's script: the same statements, codes bound as one array literal.
    const QString psqlOut = db.home().path() + QStringLiteral("psql-export.txt");
    // Rewritten from scratch (Truncate) on every run, with that run's codes, token and file name.
    const QString script = db.home().path() + QStringLiteral("remessa.sql");

    // One layout's runs: the program's generations and psql's, alternated.
    const auto measure = [&](const QString& leiaute, const QString& arquivo, bool numbered,
                             QList<double>& ours, QList<double>& baseline) -> bool {
        // The program's run and psql's run alternate inside each iteration, so a slow moment of
        // the machine falls on both.
        for (int run = 0; run < kRuns; ++run) {
            reset();
            // Done outside the timer; it only supplies the codes the click would pass to the
            // generation.
            auto listed = service.searchOpenTitles(start, end);
            if (!listed || listed->size() != kTitles) {
                std::fprintf(stderr, "search failed\n");
                return false;
            }
            QList<int> codes;
            for (const SelectionRow& r : *listed)
                codes << r.COD_TITULO;

            // The click: generation, then the follow-up search.
            QElapsedTimer t;
            t.start();
            auto result = service.generate(codes);
            auto after = service.searchOpenTitles(start, end);
            const double ms = t.nsecsElapsed() / 1e6;
            // A run counts only if the generation succeeded, no open titles remain in the window
            // afterwards, and the reported file exists.
            if (!result || !after || !after->isEmpty() || !QFile::exists(result->filePath)) {
                // When the generation succeeded but a later check failed, the message is empty.
                std::fprintf(stderr, "generation failed: %s\n", result ? "" : qPrintable(result.error().fullText()));
                return false;
            }
            ours << ms;

            reset();
            {
                QFile f(script);
                f.open(QIODevice::WriteOnly | QIODevice::Truncate);
                QTextStream s(&f);
                // The codes go in as one array literal in a single `\set`. `\o` sends the export
                // rows to psqlOut, and the closing `\o` restores output before the search. The
                // counter statement's `\gset` stores its result columns as variables for the
                // statements that follow.
                s << "\\set codes '" << IntArrayLiteral(codes) << "'\n"
                  << "\\set hoje '" << QDate::currentDate().toString(Qt::ISODate) << "'\n"
                  << "\\set datacad1 '2024-05-01'\n\\set datacad2 '2024-05-31'\n"
                  << "\\set token '" << PendingFiles::NewToken() << "'\n\\set estacao 'psql'\n"
                  << "\\set arquivo '" << arquivo << run << "'\n\\set leiaute '" << leiaute << "'\n"
                  // The 444 file's number as the generation takes it: the largest plus one.
                  << "\\set sequencial_arquivo "
                  << (numbered ? QStringLiteral("'(SELECT coalesce(max(\"SEQUENCIAL_ARQUIVO\"), 0) + 1 FROM varnel.remessa)'")
                               : QStringLiteral("NULL"))
                  << "\n"
                  << "\\set termo NULL\n"
                  << "\\o " << psqlOut << "\n"
                  << "BEGIN;\n"
                  << psqlText(RemittanceSql::RaiseCounter) << " \\gset\n"
                  << psqlText(RemittanceSql::MarkTitles) << ";\n"
                  << psqlText(RemittanceSql::ExportRows) << ";\n"
                  << psqlText(RemittanceSql::InsertRecord) << ";\n"
                  << "COMMIT;\n"
                  << "\\o\n"
                  << kSearch << ";\n";
            }
            // The child inherits the system environment, with PGDATABASE and PGUSER overridden so
            // psql reaches the test database under the same role.
            QProcess psql;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("PGDATABASE"), db.name());
            // The same login role as the program: a station's, with the trail on.
            env.insert(QStringLiteral("PGUSER"), TestDatabase::memberRole());
            psql.setProcessEnvironment(env);
            t.restart();
            // -X skips psqlrc and -q silences messages. -A and -t write bare unaligned rows, and
            // ON_ERROR_STOP=1 makes any failing statement end psql with a nonzero exit code.
            psql.start(QStringLiteral("psql"),
                { QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-A"), QStringLiteral("-t"),
                    QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1"), QStringLiteral("-f"), script });
            // Waits at most 120 seconds. The measured time includes starting the psql process and
            // connecting.
            psql.waitForFinished(120000);
            const double psqlMs = t.nsecsElapsed() / 1e6;
            // A nonzero code covers both a failed statement, through ON_ERROR_STOP, and a failed
            // start.
            if (psql.exitCode() != 0) {
                std::fprintf(stderr, "psql failed: %s\n", psql.readAllStandardError().constData());
                return false;
            }
            baseline << psqlMs;
        }
        return true;
    };

    QList<double> ours, baseline;
    // The XML layout carries no file number, so sequencial_arquivo is NULL for psql.
    if (!measure(QStringLiteral("xml"), QStringLiteral("psql.xml"), false, ours, baseline))
        return 1;

    // The custodians' layout: the same generation writing and checking a
    // 444 file; psql runs the same statements with a 444 record.
    IniFile ini(db.home().file(QStringLiteral("Varnel.ini")));
    // Written before the second measure, so its generations use the 444 layout with these
    // originator and bank values.
    ini.writeString(QStringLiteral("Remessa"), QStringLiteral("Leiaute"), QStringLiteral("cnab444"));
    ini.writeString(QStringLiteral("CNAB444"), QStringLiteral("Originador"), QStringLiteral("00123456789"));
    ini.writeString(QStringLiteral("CNAB444"), QStringLiteral("Banco"), QStringLiteral("611"));
    ini.writeString(QStringLiteral("CNAB444"), QStringLiteral("NomeBanco"), QStringLiteral("PAULISTA S.A."));
    QList<double> oursCnab, baselineCnab;
    // numbered = true makes psql take the file number as the largest in varnel.remessa plus one.
    if (!measure(QStringLiteral("cnab444"), QStringLiteral("CBPSQL"), true, oursCnab, baselineCnab))
        return 1;

    // Medians come from BenchFigures. A ratio above 1 means the program is slower than psql.
    const double a = median(ours), b = median(baseline);
    std::printf("remittance of %d titles (median of %d runs), click to file in Pendentes\n", kTitles, kRuns);
    std::printf("  varnel:   %8.1f ms\n", a);
    std::printf("  psql:     %8.1f ms (same statements, one transaction, rows to a file)\n", b);
    // Every generation above, the program's and psql's, ran with the trail on.
    std::printf("  audit trail: %d rows written by the %d generations of both\n",
        db.scalar(QStringLiteral("SELECT count(*) FROM varnel.auditoria WHERE usuario = :u"),
              { { QStringLiteral("u"), TestDatabase::memberRole() } })
            .toInt(),
        4 * kRuns);
    std::printf("  ratio varnel/psql: %.2f (target <= 2.00)\n", a / b);
    const double c = median(oursCnab), d = median(baselineCnab);
    std::printf("CNAB 444 remittance of %d titles (median of %d runs), the file checked before the COMMIT\n",
        kTitles, kRuns);
    std::printf("  varnel:   %8.1f ms\n", c);
    std::printf("  psql:     %8.1f ms (same statements, one transaction, rows to a file)\n", d);
    std::printf("  ratio varnel/psql: %.2f (target <= 2.00)\n", c / d);
    return 0;
}
