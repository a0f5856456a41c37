// The titles report of 10,000 rows written to PDF, against drawing the same
// texts with a bare QPainter into a PDF. Each side runs in a child process of
// its own, so its peak memory (VmHWM) is its own; the time counted is from
// the loaded rows to the closed PDF file. Best of three runs each.

#include "common/BrazilianFormat.h"
#include "common/DocumentNumber.h"
#include "data/ParametersRecord.h"
#include "data/TDTM.h"
#include "print/ReportRenderer.h"
#include "reports/ReportFrame.h"
#include "reports/ReportQueries.h"
#include "reports/TitlesReport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>
#include <cstdio>

namespace {

constexpr int kRows = 10000;

long peakKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    }
    return -1;
}

// The bare drawing: the same texts at the same places, one page after another.
void drawBare(const CompanyHeader& company, const QList<TitleReportRow>& rows, const QString& path)
{
    QPdfWriter writer(path);
    writer.setResolution(600);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter p(&writer);
    const double s = writer.logicalDpiX() / 25.4;
    const auto box = [s](double x, double y, double w, double h) { return QRectF(x * s, y * s, w * s, h * s); };
    QFont bold10(QStringLiteral("Arial"));
    bold10.setPointSizeF(10);
    bold10.setBold(true);
    QFont plain8(QStringLiteral("Arial"));
    plain8.setPointSizeF(8);
    QFont bold8 = plain8;
    bold8.setBold(true);
    QFont plain7(QStringLiteral("Arial"));
    plain7.setPointSizeF(7);
    const QString printed = QStringLiteral("Emissão: ") + FormatDateTime(QDateTime::currentDateTime());
    const int perPage = 50;
    double total = 0;
    int page = 0;
    for (int i = 0; i < rows.size(); ++i) {
        const int slot = i % perPage;
        if (slot == 0) {
            if (page > 0)
                writer.newPage();
            ++page;
            p.setFont(bold10);
            p.drawText(box(34.6, 4.6, 81.2, 4.5), Qt::AlignLeft | Qt::TextWordWrap, company.empresaText());
            p.drawText(box(5, 31.5, 200, 4.8), Qt::AlignHCenter, QStringLiteral("Títulos"));
            p.setFont(plain8);
            p.drawText(box(34.6, 9.9, 81.2, 19.3), Qt::AlignLeft | Qt::TextWordWrap, company.dadosText());
            p.setFont(plain7);
            p.drawText(box(179.1, 4.1, 24.3, 3.4), Qt::AlignRight, printed);
            p.drawText(box(188.9, 8.3, 14.6, 3.4), Qt::AlignRight, QStringLiteral("Pag: %1").arg(page));
            p.setFont(bold8);
            p.drawText(box(7.1, 37.8, 20.6, 3.6), Qt::AlignLeft, QStringLiteral("Número"));
            p.drawText(box(29.3, 37.8, 26, 3.6), Qt::AlignLeft, QStringLiteral("Tipo"));
            p.drawText(box(57.9, 37.8, 26, 3.6), Qt::AlignLeft, QStringLiteral("Data Entrada"));
            p.drawText(box(85.4, 37.8, 19, 3.6), Qt::AlignLeft, QStringLiteral("Vencimento"));
            p.drawText(box(105, 37.8, 72, 3.6), Qt::AlignLeft, QStringLiteral("Sacado"));
            p.drawText(box(182.5, 37.8, 20.9, 3.6), Qt::AlignRight, QStringLiteral("Valor"));
            p.setFont(plain8);
        }
        const TitleReportRow& r = rows.at(i);
        const double y = 43.4 + slot * 5.0;
        p.drawText(box(7.1, y, 20.6, 3.8), Qt::AlignLeft, r.numTitulo);
        p.drawText(box(29.3, y, 26, 3.8), Qt::AlignLeft, TitleKindWords(r.tipoTitulo));
        p.drawText(box(57.9, y, 26, 3.8), Qt::AlignLeft, ReportDateText(r.dataEntrada));
        p.drawText(box(85.4, y, 19, 3.8), Qt::AlignLeft, ReportDateText(r.vencimento));
        p.drawText(box(104.5, y, 72.2, 3.8), Qt::AlignLeft, r.nomeSacado);
        p.drawText(box(182.5, y, 20.9, 3.8), Qt::AlignRight, FormatAmount(r.valorTitulo));
        total += r.valorTitulo;
    }
    p.setFont(bold8);
    p.drawText(box(7.1, 290, 15, 3.8), Qt::AlignLeft, QStringLiteral("Total"));
    p.setFont(plain8);
    p.drawText(box(183.3, 290, 21.2, 3.8), Qt::AlignRight, FormatAmount(total));
    p.end();
}

int runChild(const QString& mode, const QString& path)
{
    SchemaPrefix = QStringLiteral("varnel.");
    TDTM dtm;
    if (Status s = dtm.connect(); !s || !dtm.qyParametros().open().ok()) {
        std::fprintf(stderr, "cannot connect\n");
        return 1;
    }
    auto rows = LoadTitleReport(dtm, TitleReportFilter());
    if (!rows || rows->size() != kRows) {
        std::fprintf(stderr, "query failed or wrong row count\n");
        return 1;
    }
    const CompanyHeader company = CompanyHeader::read(dtm.qyParametros());
    QElapsedTimer timer;
    timer.start();
    int pages = 0;
    if (mode == QLatin1String("engine")) {
        auto doc = TitlesReportDocument(company, QStringLiteral("Títulos"), *rows);
        if (!doc || !ReportRenderer::writePdf(*doc, path).ok())
            return 1;
        pages = doc->pageCount();
    } else {
        drawBare(company, *rows, path);
        pages = (kRows + 49) / 50;
    }
    const qint64 ms = timer.elapsed();
    std::printf(
        "%lld %ld %d %lld\n", static_cast<long long>(ms), peakKb(), pages, static_cast<long long>(QFile(path).size()));
    return 0;
}

bool setUpDatabase(const QString& name, const QString& home)
{
    {
        QSqlDatabase admin = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("bench_admin"));
        admin.setDatabaseName(QStringLiteral("postgres"));
        if (!admin.open()) {
            std::fprintf(stderr, "no server: %s\n", qPrintable(admin.lastError().text()));
            return false;
        }
        QSqlQuery q(admin);
        q.exec(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(name));
        if (!q.exec(QStringLiteral("CREATE DATABASE %1 TEMPLATE varnel_template").arg(name))) {
            std::fprintf(stderr, "%s\n", qPrintable(q.lastError().text()));
            return false;
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bench_admin"));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("bench_fill"));
        db.setDatabaseName(name);
        if (!db.open())
            return false;
        QSqlQuery q(db);
        const bool ok = q.exec(QStringLiteral(
                            "INSERT INTO varnel.parametros (\"NOME_EMPRESA\", \"CNPJ_EMPRESA\", \"ENDERECO\", "
                            "\"BAIRRO\", \"CEP\", \"CIDADE\", \"ESTADO\") VALUES ('Comércio de Tecidos Aurora', "
                            "'11222333000181', 'RUA DAS PALMEIRAS, 120', 'CENTRO', '80010-000', 'CURITIBA', 'PR')"))
            && q.exec(QStringLiteral("INSERT INTO varnel.sacado (\"COD_SACADO\", \"NOME_SACADO\", \"CPF_CNPJ\", "
                                     "\"STATUS\") SELECT g, 'SACADO NÚMERO ' || g, lpad(g::text, 11, '0'), 'A' "
                                     "FROM generate_series(1, 500) g"))
            && q.exec(QStringLiteral("INSERT INTO varnel.titulo (\"NUM_TITULO\", \"TIPO_TITULO\", \"DATA_ENTRADA\", "
                                     "\"VENCIMENTO\", \"VALOR_TITULO\", \"COD_SACADO\", \"STATUS\") "
                                     "SELECT 'T' || g, (array['CH','DP','NP'])[g % 3 + 1], "
                                     "timestamp '2019-01-01' + g * interval '37 minutes', "
                                     "date '2019-02-01' + g % 90, (g * 7919 % 100000) / 100.0, g % 500 + 1, 'A' "
                                     "FROM generate_series(1, %1) g")
                          .arg(kRows));
        if (!ok)
            std::fprintf(stderr, "%s\n", qPrintable(q.lastError().text()));
        db.close();
        if (!ok)
            return false;
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bench_fill"));
    QFile ini(home + QStringLiteral("/Varnel.ini"));
    if (!ini.open(QIODevice::WriteOnly))
        return false;
    ini.write(QStringLiteral("[Banco]\r\nBanco=%1\r\n").arg(name).toUtf8());
    return true;
}

void dropDatabase(const QString& name)
{
    {
        QSqlDatabase admin = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("bench_admin"));
        admin.setDatabaseName(QStringLiteral("postgres"));
        if (admin.open())
            QSqlQuery(admin).exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bench_admin"));
}

struct Run {
    qint64 ms = -1;
    long peakKb = -1;
    int pages = 0;
    qint64 bytes = 0;
};

Run runOnce(const QString& mode, const QString& path)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), { QStringLiteral("--child"), mode, path });
    Run run;
    if (!child.waitForFinished(600000) || child.exitCode() != 0)
        return run;
    const QList<QByteArray> parts = child.readAllStandardOutput().trimmed().split(' ');
    if (parts.size() == 4)
        run = Run { parts[0].toLongLong(), parts[1].toLong(), parts[2].toInt(), parts[3].toLongLong() };
    return run;
}

} // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 4 && args.at(1) == QLatin1String("--child"))
        return runChild(args.at(2), args.at(3));

    QTemporaryDir home;
    qputenv("VARNEL_HOME", home.path().toUtf8());
    const QString name = QStringLiteral("bench_reports_%1").arg(QCoreApplication::applicationPid());
    if (!setUpDatabase(name, home.path())) {
        dropDatabase(name);
        return 1;
    }
    Run best[2];
    const QString modes[2] = { QStringLiteral("baseline"), QStringLiteral("engine") };
    for (int round = 0; round < 3; ++round) {
        for (int m = 0; m < 2; ++m) {
            const Run r = runOnce(modes[m], home.filePath(modes[m] + QStringLiteral(".pdf")));
            if (r.ms < 0) {
                std::fprintf(stderr, "%s run failed\n", qPrintable(modes[m]));
                dropDatabase(name);
                return 1;
            }
            if (best[m].ms < 0 || r.ms < best[m].ms)
                best[m] = r;
            best[m].peakKb = qMax(best[m].peakKb, r.peakKb);
        }
    }
    dropDatabase(name);

    std::printf("titles report, %d rows to PDF (best of 3, rows already loaded)\n", kRows);
    std::printf("  bare QPainter : %6lld ms  peak %7ld kB  %d pages  %lld bytes\n", best[0].ms, best[0].peakKb,
        best[0].pages, best[0].bytes);
    std::printf("  report engine : %6lld ms  peak %7ld kB  %d pages  %lld bytes\n", best[1].ms, best[1].peakKb,
        best[1].pages, best[1].bytes);
    const double timeRatio = best[0].ms > 0 ? double(best[1].ms) / double(best[0].ms) : 0;
    const double memRatio = best[0].peakKb > 0 ? double(best[1].peakKb) / double(best[0].peakKb) : 0;
    std::printf("  time ratio engine/bare   : %.2f (target <= 1.50)\n", timeRatio);
    std::printf("  peak memory ratio        : %.2f\n", memRatio);
    return 0;
}
