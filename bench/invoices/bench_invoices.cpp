// Importing 1,000 NF-e files of three duplicatas each (half the buyers
// registered, half new) as varnel-cli importar-nfe does, and with the review
// the title screen shows first, beside the baseline: psql inserting the same
// payers and titles, one transaction per note. The table already holds
// 100,000 titles of other notes. Prints the ratios.

#include "BenchFigures.h"
#include "common/DocumentNumber.h"
#include "data/TDTM.h"
#include "invoices/InvoiceImport.h"
#include "invoices/InvoiceRules.h"
#include "support/TestDatabase.h"

#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

namespace {

// One generated note file per count, and the psql script has one transaction for each.
constexpr int kNotes = 1000;
// The table is seeded with this many unrelated titles before any timing, so inserts and lookups
// run against a filled table.
constexpr int kExistingTitles = 100000;
// Each run pairs one psql pass with one import pass and one review-then-import pass; the printed
// figures are medians across runs.
constexpr int kRuns = 5;

// A valid CNPJ from twelve digits: the check digits found by the rule itself.
QString cnpj(int n)
{
    // The base is n padded to eight digits plus "0001", which makes twelve digits. Each two-digit
    // suffix from 00 to 99 is tried, and the first one ValidCNPJ accepts is returned. If none is
    // accepted, the result is empty.
    const QString base = QStringLiteral("%1").arg(n, 8, 10, QLatin1Char('0')) + QStringLiteral("0001");
    for (int d = 0; d < 100; ++d) {
        const QString candidate = base + QStringLiteral("%1").arg(d, 2, 10, QLatin1Char('0'));
        if (ValidCNPJ(candidate))
            return candidate;
    }
    return {};
}

// The access key of note nNF of the template's series, with its check digit.
QString accessKey(int nNF)
{
    // The fixed prefix has 25 digits, nNF is padded to 9 and the suffix has 9, making 43. The
    // first digit from 0 to 9 that ValidAccessKey accepts completes the 44-digit key. If none is
    // accepted, the result is empty.
    const QString base = QStringLiteral("4124051122233300018155001")
        + QStringLiteral("%1").arg(nNF, 9, 10, QLatin1Char('0')) + QStringLiteral("110293847");
    for (int d = 0; d < 10; ++d) {
        const QString key = base + QString::number(d);
        if (ValidAccessKey(key))
            return key;
    }
    return {};
}

QString sqlText(const QString& text)
{
    // The text is quoted and each apostrophe doubled, so D'AVILA becomes 'D''AVILA'.
    return QLatin1Char('\'') + QString(text).replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
}

// The medians of the times, and the median of each run's ratio to the psql
// run taken just before it: this machine's speed drifts from one minute to
// the next, and a ratio of neighbours drifts least.
void report(const char* what, const QList<double>& figures, const QList<double>& baselines, double limit)
{
    QList<double> ratios;
    // Figures and baselines are paired by index, so both lists must hold the same runs in the same
    // order.
    for (qsizetype i = 0; i < figures.size(); ++i)
        ratios << figures.at(i) / baselines.at(i);
    const double ratio = median(ratios);
    std::printf("%-44s %8.1f ms   psql %8.1f ms   ratio %.2f (limit %.1f) %s\n", what, median(figures),
        median(baselines), ratio, limit, ratio <= limit ? "ok" : "OVER");
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    TestDatabase db;
    if (!db.create()) {
        std::fprintf(stderr, "%s\n", qPrintable(db.error()));
        return 1;
    }
    const QString company = QStringLiteral("11222333000181");
    db.exec(QStringLiteral("INSERT INTO varnel.parametros (\"NOME_EMPRESA\", \"CNPJ_EMPRESA\") VALUES ('EMPRESA', :c)"),
        { { QStringLiteral("c"), company } });

    QFile templateFile(
        qEnvironmentVariable("VARNEL_SOURCE_DIR") + QStringLiteral("/tests/invoices/nfe/nfe-4243-proc.xml"));
    if (!templateFile.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "template note not found (VARNEL_SOURCE_DIR)\n");
        return 1;
    }
    const QString note = QString::fromUtf8(templateFile.readAll());

    // Buyers: the even notes' are registered payers, the odd notes' are new.
    QStringList buyers;
    for (int i = 0; i < kNotes; ++i)
        buyers << cnpj(10000000 + i);
    int payers = 0;
    // Only even notes get a registered payer, with keys 1, 2, 3, and so on: note 0 gets key 1 and
    // note 4 gets key 3. This is the key i/2+1 that the psql script uses below, and it ends with
    // payers at 500.
    for (int i = 0; i < kNotes; i += 2) {
        ++payers;
        db.addPayer(payers, QStringLiteral("SACADO CADASTRADO %1").arg(i), buyers.at(i));
    }
    // Seed titles use numbers 100001 to 200000, so they never clash with the notes' 5000 to 5999.
    // They are spread over the registered payers with 1 + g % p, each carries that payer's own
    // CNPJ, and the status cycles through A, E and I.
    db.exec(
        QStringLiteral("INSERT INTO varnel.titulo (\"NUM_TITULO\", \"TIPO_TITULO\", \"DATA_ENTRADA\", \"VENCIMENTO\", "
                       "\"VALOR_TITULO\", \"COD_SACADO\", \"CPF_CNPJ\", \"NOTA_FISCAL\", \"STATUS\") "
                       "SELECT g || '/001', 'DP', date '2024-01-01', date '2024-02-01' + g % 300, 100, 1 + g % :p, "
                       "(SELECT \"CPF_CNPJ\" FROM varnel.sacado WHERE \"COD_SACADO\" = 1 + g % :p), g::text, "
                       "(ARRAY['A','E','I'])[1 + g % 3] FROM generate_series(100001, 100000 + :n) g"),
        { { QStringLiteral("n"), kExistingTitles }, { QStringLiteral("p"), payers } });
    // Statistics are refreshed after the bulk load, so that both sides' statements are planned
    // against the filled table.
    db.exec(QStringLiteral("VACUUM ANALYZE"));
    // Every title key above this one belongs to a timed pass, and reset deletes only those rows.
    const int keepTitles = db.scalar(QStringLiteral("SELECT max(\"COD_TITULO\") FROM varnel.titulo")).toInt();

    QTemporaryDir dir;
    QStringList files;
    QString script = QStringLiteral("SET client_encoding = 'UTF8';\n");
    // New payers in the script continue after the registered keys, so odd notes get 501, 502, and
    // so on in note order.
    int newKey = payers;
    // The psql rows use today's date as DATA_ENTRADA.
    const QString today = QDate::currentDate().toString(Qt::ISODate);
    for (int i = 0; i < kNotes; ++i) {
        const QString nNF = QString::number(5000 + i);
        const QString key = accessKey(5000 + i);
        QString text = note;
        // Each note its own access key, in its Id and in its protocol.
        text.replace(QStringLiteral("41240511222333000181550010000042431102938474"), key);
        text.replace(QStringLiteral("<nNF>4243</nNF>"), QStringLiteral("<nNF>%1</nNF>").arg(nNF));
        text.replace(
            QStringLiteral("<CNPJ>45789632000114</CNPJ>"), QStringLiteral("<CNPJ>%1</CNPJ>").arg(buyers.at(i)));
        text.replace(
            QStringLiteral("Comércio de Tecidos São João Ltda"), QStringLiteral("Cliente Número %1 Ltda").arg(i));
        const QString path = dir.filePath(QStringLiteral("nfe-%1.xml").arg(nNF));
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(text.toUtf8()) < 0) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
        files << path;

        // The same rows for psql.
        script += QStringLiteral("BEGIN;\n");
        // Even notes reuse the registered payer key i/2+1. Odd notes first insert their new payer
        // in the same transaction and then use its key for all three titles.
        int payerKey = i / 2 + 1;
        if (i % 2 == 1) {
            payerKey = ++newKey;
            script += QStringLiteral("INSERT INTO varnel.sacado (\"COD_SACADO\", \"NOME_SACADO\", \"CPF_CNPJ\", "
                                     "\"ENDERECO\", \"BAIRRO\", \"COMPLEMENTO\", \"INSCEST\", \"CEP\", \"CIDADE\", "
                                     "\"ESTADO\", \"FONE\", \"FONE2\", \"EMAIL\", \"STATUS\") VALUES (%1, %2, '%3', "
                                     "'AVENIDA DAS ARAUCÁRIAS, 1500', 'JARDIM BOTÂNICO', 'GALPÃO 2', '1234567890', "
                                     "'80210-010', 'CURITIBA', 'PR', '(41)3333-4444', NULL, "
                                     "'compras@tecidos-sao-joao.example', 'A');\n")
                          .arg(payerKey)
                          .arg(sqlText(QStringLiteral("CLIENTE NÚMERO %1 LTDA").arg(i)), buyers.at(i));
        }
        // Three duplicatas per note, numbered nNF/001 to nNF/003, each worth 1500 and each with
        // its own due date.
        const char* const due[] = { "2024-06-10", "2024-07-10", "2024-08-09" };
        for (int d = 0; d < 3; ++d) {
            script += QStringLiteral(
                "INSERT INTO varnel.titulo (\"NUM_TITULO\", \"TIPO_TITULO\", \"DATA_ENTRADA\", "
                "\"VENCIMENTO\", \"VALOR_TITULO\", \"COD_SACADO\", \"CPF_CNPJ\", "
                "\"NOTA_FISCAL\", \"STATUS\", \"CHAVE_NFE\", \"EMISSAO_NFE\") VALUES ('%1/00%2', 'DP', "
                "'%3', '%4', 1500, %5, '%6', '%1', 'A', '%7', '2024-05-10');\n")
                          .arg(nNF)
                          .arg(d + 1)
                          .arg(today, QLatin1String(due[d]))
                          .arg(payerKey)
                          .arg(buyers.at(i), key);
        }
        // Each note's payer and titles commit together, so the baseline pays one commit per note.
        script += QStringLiteral("COMMIT;\n");
    }
    const QString scriptPath = dir.filePath(QStringLiteral("baseline.sql"));
    {
        QFile f(scriptPath);
        if (!f.open(QIODevice::WriteOnly) || f.write(script.toUtf8()) < 0)
            return 1;
    }

    // Titles and payers above the seeded keys are deleted, so every pass starts from the same
    // seeded table.
    auto reset = [&] {
        db.exec(QStringLiteral("DELETE FROM varnel.titulo WHERE \"COD_TITULO\" > %1").arg(keepTitles));
        db.exec(QStringLiteral("DELETE FROM varnel.sacado WHERE \"COD_SACADO\" > %1").arg(payers));
    };
    // A correct pass leaves 3000 new titles (3 per note) and 500 new payers (one per odd note).
    auto check = [&](const char* who) {
        const int titles
            = db.scalar(QStringLiteral("SELECT count(*) FROM varnel.titulo WHERE \"COD_TITULO\" > %1").arg(keepTitles))
                  .toInt();
        const int made = db.scalar(QStringLiteral("SELECT count(*) FROM varnel.sacado")).toInt() - payers;
        if (titles != 3 * kNotes || made != kNotes / 2) {
            std::fprintf(stderr, "%s entered %d titles and %d payers\n", who, titles, made);
            return false;
        }
        return true;
    };

    auto dtm = db.newDtm();
    QList<double> psqlRuns, importRuns, reviewRuns;
    for (int run = 0; run < kRuns; ++run) {
        reset();
        // A negative time from psqlRunMs means psql failed. -X skips the startup file, and
        // ON_ERROR_STOP=1 stops the script at the first failing statement.
        const double psql = psqlRunMs({ QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-v"),
            QStringLiteral("ON_ERROR_STOP=1"), QStringLiteral("-d"), db.name(), QStringLiteral("-f"), scriptPath });
        if (psql < 0)
            return 1;
        psqlRuns << psql;
        if (!check("psql"))
            return 1;

        // The import without review and the import with review each start from a fresh reset, and
        // both are timed against the same psql run.
        for (bool review : { false, true }) {
            reset();
            QElapsedTimer t;
            t.start();
            // Building the service, reading the files, the optional review and the import all fall
            // inside the timing.
            InvoiceImportService service(*dtm);
            auto imported = service.read(files);
            if (imported && review) {
                if (Status s = service.review(*imported); !s) {
                    std::fprintf(stderr, "%s\n", qPrintable(s.error().fullText()));
                    return 1;
                }
            }
            if (imported)
                service.import(*imported);
            (review ? reviewRuns : importRuns) << double(t.nsecsElapsed()) / 1e6;
            if (!imported || imported->totals().refusedFiles != 0) {
                // Only the first refused note's path and reason are printed.
                for (const ImportNote& n : imported ? imported->notes : QVector<ImportNote>()) {
                    if (n.refused()) {
                        std::fprintf(stderr, "%s: %s\n", qPrintable(n.path), qPrintable(n.refusal));
                        break;
                    }
                }
                std::fprintf(stderr, "import refused files\n");
                return 1;
            }
            if (!check("the import"))
                return 1;
        }
    }
    std::printf("%d notes, 3 duplicatas each, %d new payers; %d titles already in the table; median of %d runs, "
                "each beside a psql run\n",
        kNotes, kNotes / 2, kExistingTitles, kRuns);
    // Import alone may take up to twice the psql time; review then import may take up to 1.5
    // times.
    report("import (varnel-cli importar-nfe)", importRuns, psqlRuns, 2.0);
    report("review, then import (title screen)", reviewRuns, psqlRuns, 1.5);
    return 0;
}
