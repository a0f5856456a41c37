// The portfolio: its grouped sums against a fixture whose buckets are known
// by construction (titles due on each bucket's edges, today included), the
// window's charts and lists, the printed report and the command line.

#include "common/BrazilianFormat.h"
#include "common/IniFile.h"
#include "data/ParametersRecord.h"
#include "data/TDTM.h"
#include "portfolio/Portfolio.h"
#include "portfolio/PortfolioReport.h"
#include "portfolio/TFCarteira.h"
#include "print/ReportRenderer.h"
#include "support/CliRun.h"
#include "support/FakeDialogs.h"
#include "support/PdfText.h"
#include "support/TestDatabase.h"

#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QLabel>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Dates are built from the current date, and the same today() goes to the store, so program and
// database measure from one day.
QDate today()
{
    return QDate::currentDate();
}

// Due-day offsets on the buckets' edges with the bucket each belongs to; the
// amounts are powers of two, so a bucket's sum tells which titles it holds.
struct Edge {
    // Offset in days from today to the title's due date; negative means overdue.
    int days;
    // The bucket this offset must fall into.
    AgingBucket bucket;
};
// Fourteen edges: the i-th title is worth 2^i, so Due0To30 holds E7 and E8 (128 + 256 = 384), and
// the total is 2^14 − 1 = 16383.
const Edge kEdges[] = {
    { -91, AgingBucket::Overdue90Plus },
    { -90, AgingBucket::Overdue61To90 },
    { -61, AgingBucket::Overdue61To90 },
    { -60, AgingBucket::Overdue31To60 },
    { -31, AgingBucket::Overdue31To60 },
    { -30, AgingBucket::Overdue1To30 },
    { -1, AgingBucket::Overdue1To30 },
    { 0, AgingBucket::Due0To30 },
    { 30, AgingBucket::Due0To30 },
    { 31, AgingBucket::Due31To60 },
    { 60, AgingBucket::Due31To60 },
    { 61, AgingBucket::Due61To90 },
    { 90, AgingBucket::Due61To90 },
    { 91, AgingBucket::Due90Plus },
};

// Reads the first bar set of a chart. It returns an empty list if the view, chart, series or bar
// set is missing, so a missing chart fails a compare instead of crashing.
QList<double> setValues(QChartView* view)
{
    QList<double> values;
    if (!view || !view->chart() || view->chart()->series().isEmpty())
        return values;
    // A null cast, when the first series is not a bar series, also yields the empty list.
    auto* series = qobject_cast<QAbstractBarSeries*>(view->chart()->series().first());
    if (!series || series->barSets().isEmpty())
        return values;
    QBarSet* set = series->barSets().first();
    for (int i = 0; i < set->count(); ++i)
        values << set->at(i);
    return values;
}

} // namespace

// QTEST_MAIN at the end, because TFCarteira needs a GUI application.
class TestPortfolio : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void bucketOfEachEdge_data();
    void bucketOfEachEdge();
    void agingSumsByBucketWithFilters();
    void nextMonthsOpenAndSentSideBySide();
    void topPayersWithTheirShareOfTheWhole();
    void lastRemittancesAndTheirTitles();
    void windowChartsAndTableShowTheSums();
    void clickOnABarListsItsTitles();
    void emptyPortfolioSaysSoWithoutCharts();
    void printedReportHoldsChartsAsVectorsAndTheTable();
    void commandLineWritesTheReport();

private:
    // Adds the 14 edge titles, all for ANA.
    void seedEdges();

    // Scratch database; its home() directory is also handed to the command line in
    // commandLineWritesTheReport.
    TestDatabase m_db;
    // Connection shared by the store and the window under test.
    std::unique_ptr<TDTM> m_dtm;
};

void TestPortfolio::initTestCase()
{
    QVERIFY2(m_db.create(), qPrintable(m_db.error()));
    m_dtm = m_db.newDtm();
}

void TestPortfolio::init()
{
    QVERIFY(m_db.clear());
    // Company name and CNPJ in parametros, presumably for report headers.
    QVERIFY(m_db.exec(QStringLiteral("INSERT INTO varnel.parametros (\"NOME_EMPRESA\", \"CNPJ_EMPRESA\") "
                                     "VALUES ('Aurora Tecidos', '11222333000181')"))
                .isActive());
    // Refresh makes the connection's cached parametros query see the row just inserted.
    QVERIFY(m_dtm->qyParametros().refresh().ok());
    // ANA (1) and BRUNO (2) exist in every test; titles added without COD_SACADO are not given to
    // either here.
    m_db.addPayer(1, QStringLiteral("ANA LIMA"), QStringLiteral("52998224725"));
    m_db.addPayer(2, QStringLiteral("BRUNO COSTA"), QStringLiteral("11144477735"));
}

// One open duplicata of ANA on each edge: the i-th worth 2^i reais.
void TestPortfolio::seedEdges()
{
    // i reaches 13, so the largest amount is 1 << 13 = 8192.
    for (int i = 0; i < int(std::size(kEdges)); ++i) {
        QVERIFY(m_db.addTitle({ { QStringLiteral("NUM_TITULO"), QStringLiteral("E%1").arg(i) },
                    { QStringLiteral("VENCIMENTO"), today().addDays(kEdges[i].days) },
                    { QStringLiteral("VALOR_TITULO"), double(1 << i) }, { QStringLiteral("COD_SACADO"), 1 } })
            > 0);
    }
}

// One data row per edge; the %+d name shows the sign, e.g. "-91 dias".
void TestPortfolio::bucketOfEachEdge_data()
{
    QTest::addColumn<int>("days");
    QTest::addColumn<int>("bucket");
    for (const Edge& e : kEdges)
        QTest::addRow("%+d dias", e.days) << e.days << int(e.bucket);
}

// The database and the program put a day on the same side of every edge.
void TestPortfolio::bucketOfEachEdge()
{
    QFETCH(int, days);
    QFETCH(int, bucket);
    // Program side: AgingBucketOf must put the offset into the edge's bucket.
    QCOMPARE(int(AgingBucketOf(today().addDays(days), today())), bucket);
    // Database side: one open title of 7.0 due on that day.
    QVERIFY(m_db.addTitle({ { QStringLiteral("VENCIMENTO"), today().addDays(days) },
                { QStringLiteral("VALOR_TITULO"), 7.0 }, { QStringLiteral("COD_SACADO"), 1 } })
        > 0);
    auto aging = PortfolioStore(*m_dtm).aging({}, today());
    QVERIFY2(aging, qPrintable(aging ? QString() : aging.error().fullText()));
    // Only the expected bucket holds the title; every other bucket counts zero.
    for (int b = 0; b < kAgingBuckets; ++b)
        QCOMPARE(aging->buckets[std::size_t(b)].count, b == bucket ? 1 : 0);
}

void TestPortfolio::agingSumsByBucketWithFilters()
{
    seedEdges();
    // Not open, so in no bucket: a sent and a retired title.
    m_db.addTitle({ { QStringLiteral("STATUS"), QStringLiteral("E") }, { QStringLiteral("VALOR_TITULO"), 5000.0 } });
    m_db.addTitle({ { QStringLiteral("STATUS"), QStringLiteral("I") }, { QStringLiteral("VALOR_TITULO"), 5000.0 } });
    // A cheque of BRUNO overdue by 10 days.
    m_db.addTitle({ { QStringLiteral("TIPO_TITULO"), QStringLiteral("CH") },
        { QStringLiteral("VENCIMENTO"), today().addDays(-10) }, { QStringLiteral("VALOR_TITULO"), 0.25 },
        { QStringLiteral("COD_SACADO"), 2 } });

    // Expected sums per bucket, e.g. Overdue61To90 holds edges 1 and 2: 2 + 4 = 6.
    std::array<double, kAgingBuckets> expected {};
    for (int i = 0; i < int(std::size(kEdges)); ++i)
        expected[std::size_t(kEdges[i].bucket)] += double(1 << i);

    PortfolioStore store(*m_dtm);
    auto all = store.aging({}, today());
    QVERIFY(all);
    for (int b = 0; b < kAgingBuckets; ++b) {
        // The cheque is 10 days overdue, so its 0.25 adds only to Overdue1To30.
        const double withCheque = expected[std::size_t(b)] + (b == int(AgingBucket::Overdue1To30) ? 0.25 : 0);
        QCOMPARE(all->buckets[std::size_t(b)].amount, withCheque);
    }
    // 14 edge titles plus the cheque make 15.
    QCOMPARE(all->total().count, qint64(std::size(kEdges)) + 1);

    // The filter holds a kind and a payer code, 0 meaning any payer; DP keeps the seeded titles
    // and drops the cheque, so the sums match expected exactly.
    auto duplicatas = store.aging({ QStringLiteral("DP"), 0 }, today());
    QVERIFY(duplicatas);
    for (int b = 0; b < kAgingBuckets; ++b)
        QCOMPARE(duplicatas->buckets[std::size_t(b)].amount, expected[std::size_t(b)]);

    // An empty kind means any kind; payer 2 holds only the cheque.
    auto bruno = store.aging({ QString(), 2 }, today());
    QVERIFY(bruno);
    QCOMPARE(bruno->total().count, 1);
    QCOMPARE(bruno->buckets[std::size_t(AgingBucket::Overdue1To30)].amount, 0.25);

    // ANA has no cheques, so every bucket is empty.
    auto chequesOfAna = store.aging({ QStringLiteral("CH"), 1 }, today());
    QVERIFY(chequesOfAna);
    QVERIFY(chequesOfAna->isEmpty());
}

void TestPortfolio::nextMonthsOpenAndSentSideBySide()
{
    // The first day of this month opens the twelve-month window.
    const QDate first(today().year(), today().month(), 1);
    m_db.addTitle({ { QStringLiteral("VENCIMENTO"), first }, { QStringLiteral("VALOR_TITULO"), 100.0 } });
    m_db.addTitle({ { QStringLiteral("VENCIMENTO"), first.addMonths(1) }, { QStringLiteral("VALOR_TITULO"), 40.5 },
        { QStringLiteral("STATUS"), QStringLiteral("E") }, { QStringLiteral("REMESSA"), 3 } });
    // Day 28 of the twelfth month exists in every month, so this stays inside month 11
    // (zero-based).
    m_db.addTitle({ { QStringLiteral("VENCIMENTO"), first.addMonths(11).addDays(27) },
        { QStringLiteral("VALOR_TITULO"), 7.0 } });
    // Outside the twelve months: before this month and the thirteenth.
    m_db.addTitle({ { QStringLiteral("VENCIMENTO"), first.addDays(-1) }, { QStringLiteral("VALOR_TITULO"), 1.0 } });
    m_db.addTitle({ { QStringLiteral("VENCIMENTO"), first.addMonths(12) }, { QStringLiteral("VALOR_TITULO"), 1.0 } });

    // Twelve months starting at first; each splits its sum into open and sent titles.
    auto months = PortfolioStore(*m_dtm).nextMonths({}, today());
    QVERIFY(months);
    QCOMPARE(months->size(), 12);
    QCOMPARE(months->at(0).month, first);
    QCOMPARE(months->at(0).open.amount, 100.0);
    QCOMPARE(months->at(1).sent.amount, 40.5);
    // Month 1 holds only the sent title (status E, remittance 3), so its open count is 0.
    QCOMPARE(months->at(1).open.count, 0);
    QCOMPARE(months->at(11).open.amount, 7.0);
    double all = 0;
    for (const MonthDue& m : *months)
        all += m.open.amount + m.sent.amount;
    // 100 + 40.5 + 7 = 147.5: the two titles outside the window add nothing.
    QCOMPARE(all, 147.5);
}

void TestPortfolio::topPayersWithTheirShareOfTheWhole()
{
    // Eleven payers: the smallest stays out of the ten but counts in the whole.
    for (int p = 3; p <= 13; ++p) {
        // Payers 3 to 13 hold one title each of 10 × code, from 30 to 130.
        m_db.addPayer(p, QStringLiteral("SACADO %1").arg(p, 2, 10, QLatin1Char('0')), QString());
        m_db.addTitle({ { QStringLiteral("COD_SACADO"), p }, { QStringLiteral("VALOR_TITULO"), double(p * 10) } });
    }
    // 10 × (3 + … + 13) = 10 × 88 = 880, so the top share is 130 / 880.
    const double whole = 10.0 * (3 + 13) * 11 / 2;
    auto top = PortfolioStore(*m_dtm).topPayers({});
    QVERIFY(top);
    QCOMPARE(top->size(), 10);
    QCOMPARE(top->first().codSacado, 13);
    QCOMPARE(top->first().nomeSacado, QStringLiteral("SACADO 13"));
    QCOMPARE(top->first().open.amount, 130.0);
    QCOMPARE(top->first().share, 130.0 / whole);
    // Tenth place is payer 4 (40); payer 3 (30) is left out but stays in the whole.
    QCOMPARE(top->last().codSacado, 4);
}

void TestPortfolio::lastRemittancesAndTheirTitles()
{
    // Remittances 1 to 12 each hold one sent title worth its number.
    for (int r = 1; r <= 12; ++r)
        m_db.addTitle({ { QStringLiteral("STATUS"), QStringLiteral("E") }, { QStringLiteral("REMESSA"), r },
            { QStringLiteral("DATA_REMESSA"), today() }, { QStringLiteral("VALOR_TITULO"), double(r) } });
    // A second title in remittance 12, worth 1.0; it gets the highest COD_TITULO and so is the one
    // accepted below.
    m_db.addTitle({ { QStringLiteral("STATUS"), QStringLiteral("E") }, { QStringLiteral("REMESSA"), 12 },
        { QStringLiteral("DATA_REMESSA"), today() }, { QStringLiteral("VALOR_TITULO"), 1.0 } });
    // The factoring company bought one title of the last remittance.
    QVERIFY(m_db.exec(QStringLiteral("UPDATE varnel.titulo_envio SET \"SITUACAO\" = 'ACEITO' "
                                     "WHERE \"REMESSA\" = 12 AND \"COD_TITULO\" = (SELECT max(\"COD_TITULO\") "
                                     "FROM varnel.titulo)"))
                .isActive());
    PortfolioStore store(*m_dtm);
    auto last = store.lastRemittances({});
    QVERIFY(last);
    // Ten newest remittances: 12 down to 3.
    QCOMPARE(last->size(), 10);
    QCOMPARE(last->first().remessa, 12);
    // Remittance 12 splits into one title still in situation 0 and the accepted one (1.0) in
    // situation 1.
    QCOMPARE(last->first().situations[0].count, 1);
    QCOMPARE(last->first().situations[1].count, 1);
    QCOMPARE(last->first().situations[1].amount, 1.0);
    QCOMPARE(last->last().remessa, 3);

    PortfolioSlice slice;
    slice.kind = PortfolioSlice::Kind::Remittance;
    slice.remessa = 12;
    auto titles = store.titles({}, slice, today());
    QVERIFY(titles);
    // Listing remittance 12's titles gives both of them.
    QCOMPARE(titles->total, 2);
}

void TestPortfolio::windowChartsAndTableShowTheSums()
{
    seedEdges();
    // Collects message boxes instead of showing them; an empty list means the window opened
    // without an error.
    FakeMessageBox boxes;
    TFCarteira window(*m_dtm);
    window.resize(1200, 800);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY2(boxes.shown.isEmpty(), qPrintable(boxes.texts().join(QLatin1Char('|'))));

    std::array<double, kAgingBuckets> expected {};
    for (int i = 0; i < int(std::size(kEdges)); ++i)
        expected[std::size_t(kEdges[i].bucket)] += double(1 << i);
    // Chart 0 is the aging chart, one bar per bucket.
    const QList<double> bars = setValues(window.chartView(0));
    QCOMPARE(bars.size(), kAgingBuckets);
    for (int b = 0; b < kAgingBuckets; ++b)
        QCOMPARE(bars.at(b), expected[std::size_t(b)]);

    auto* table = window.findChild<QTableWidget*>(QStringLiteral("tblFaixas"));
    QVERIFY(table);
    // One row per bucket plus a total row; row 0 is the most overdue bucket.
    QCOMPARE(table->rowCount(), kAgingBuckets + 1);
    QCOMPARE(table->item(0, 0)->text(), QStringLiteral("Vencidos há mais de 90 dias"));
    QCOMPARE(table->item(int(AgingBucket::Due0To30), 2)->text(), FormatAmount(expected[4]));
    // The total row holds the sum of all edges, 16383, in Brazilian format.
    QCOMPARE(table->item(kAgingBuckets, 2)->text(), QStringLiteral("16.383,00"));

    // The kind filter reads every chart again.
    auto* tipo = window.findChild<QComboBox*>(QStringLiteral("cbTipo"));
    // Only duplicatas are seeded, so the cheque filter leaves no open title and the
    // empty-portfolio label shows.
    tipo->setCurrentIndex(tipo->findData(QStringLiteral("CH")));
    QVERIFY(window.findChild<QLabel*>(QStringLiteral("lblVazio"))->isVisible());
    tipo->setCurrentIndex(tipo->findData(QStringLiteral("DP")));
    // Back on DP, chart 0 is rebuilt and bucket 4 holds 384 again.
    QCOMPARE(setValues(window.chartView(0)).value(4), expected[4]);
}

void TestPortfolio::clickOnABarListsItsTitles()
{
    seedEdges();
    FakeMessageBox boxes;
    TFCarteira window(*m_dtm);
    QList<int> opened;
    // Records the title code instead of opening a title window.
    window.setTitleOpener([&opened](int code) { opened << code; });
    auto* series = qobject_cast<QAbstractBarSeries*>(window.chartView(0)->chart()->series().first());
    QVERIFY(series);
    // "A vencer 0–30" holds the titles due today and in 30 days.
    emit series->barSets().first()->clicked(int(AgingBucket::Due0To30));
    auto* grid = window.findChild<QTableWidget*>(QStringLiteral("tblTitulos"));
    QCOMPARE(grid->rowCount(), 2);
    QCOMPARE(grid->item(0, 0)->text(), QStringLiteral("E7"));
    QCOMPARE(grid->item(0, 3)->text(), FormatDate(today()));
    QCOMPARE(grid->item(1, 0)->text(), QStringLiteral("E8"));
    // Row 1 is E8, due in 30 days and worth 2^8 = 256.
    QCOMPARE(grid->item(1, 4)->text(), QStringLiteral("256,00"));

    // Double-clicking row 1 must hand E8's code to the opener; the query below maps that code back
    // to its NUM_TITULO.
    emit grid->cellDoubleClicked(1, 0);
    QCOMPARE(opened.size(), 1);
    QCOMPARE(m_db.scalar(QStringLiteral("SELECT \"NUM_TITULO\" FROM varnel.titulo WHERE \"COD_TITULO\" = :c"),
                 { { QStringLiteral("c"), opened.first() } })
                 .toString(),
        QStringLiteral("E8"));
}

void TestPortfolio::emptyPortfolioSaysSoWithoutCharts()
{
    // The only title is sent, so nothing is open.
    m_db.addTitle({ { QStringLiteral("STATUS"), QStringLiteral("E") } });
    FakeMessageBox boxes;
    TFCarteira window(*m_dtm);
    window.show();
    auto* empty = window.findChild<QLabel*>(QStringLiteral("lblVazio"));
    QVERIFY(empty->isVisible());
    QCOMPARE(empty->text(), QStringLiteral("Não há títulos em aberto"));
    // No chart view exists at all, and printing is disabled.
    QVERIFY(!window.chartView(0));
    QVERIFY(!window.findChild<QWidget*>(QStringLiteral("btnImprimir"))->isEnabled());
    QVERIFY(boxes.shown.isEmpty());
}

void TestPortfolio::printedReportHoldsChartsAsVectorsAndTheTable()
{
    seedEdges();
    // BRUNO's huge amount makes the total 300,000,016,383, a figure long enough to be cut if
    // columns don't grow.
    m_db.addTitle({ { QStringLiteral("VALOR_TITULO"), 300000000000.0 }, { QStringLiteral("COD_SACADO"), 2 } });
    FakeMessageBox boxes;
    FakePrintPreview previews;
    TFCarteira window(*m_dtm);
    // Called directly; FakePrintPreview captures the built document instead of showing a preview.
    window.ImprimirClick();
    QVERIFY2(boxes.shown.isEmpty(), qPrintable(boxes.texts().join(QLatin1Char('|'))));
    QCOMPARE(previews.documents.size(), 1);
    const PrintDocument& doc = previews.documents.first();
    // Each of the four charts appears exactly once in the document.
    for (const char* chart : { "GraficoVencimentos", "GraficoMeses", "GraficoSacados", "GraficoRemessas" })
        QCOMPARE(doc.count(QLatin1String(chart)), 1);
    QCOMPARE(doc.count(QStringLiteral("NOME_SACADO")), 2);

    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("carteira.pdf"));
    // PdfText extracts the text of the PDF just written.
    QVERIFY(ReportRenderer::writePdf(doc, pdf).ok());
    const QString text = PdfText(pdf);
    QVERIFY2(text.contains(QStringLiteral("Vencimentos por sacado")), qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("ANA LIMA")));
    QVERIFY(text.contains(QStringLiteral("Maiores sacados em aberto")));
    // The whole of the largest figure, never cut.
    QVERIFY(text.contains(QStringLiteral("300.000.016.383,00")));
    // Charts stay vectors: no picture of pixels in the file.
    QCOMPARE(PdfImageCount(pdf), 0);
}

void TestPortfolio::commandLineWritesTheReport()
{
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("carteira.pdf"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // VARNEL_HOME points the command-line program at the scratch database.
    env.insert(QStringLiteral("VARNEL_HOME"), m_db.home().path());

    // No titles yet: exit status 1, the empty message on stderr, and no file.
    CliRun empty = RunCli(QStringLiteral(VARNEL_CLI), { QStringLiteral("relatorio-carteira"), QStringLiteral("--pdf"), pdf }, env);
    QCOMPARE(empty.status, 1);
    QVERIFY2(empty.err.contains(QStringLiteral("Não há títulos em aberto")), qPrintable(empty.err));
    QVERIFY(!QFile::exists(pdf));

    CliRun badKind = RunCli(QStringLiteral(VARNEL_CLI),
        { QStringLiteral("relatorio-carteira"), QStringLiteral("--pdf"), pdf, QStringLiteral("--tipo"), QStringLiteral("XX") },
        env);
    // An unknown kind gives exit status 2 (only seen here after no-titles 1 and success 0).
    QCOMPARE(badKind.status, 2);

    seedEdges();
    // The only cheque belongs to BRUNO, so the CH report lists him and not ANA.
    m_db.addTitle({ { QStringLiteral("TIPO_TITULO"), QStringLiteral("CH") }, { QStringLiteral("COD_SACADO"), 2 } });
    CliRun cheques = RunCli(QStringLiteral(VARNEL_CLI),
        { QStringLiteral("relatorio-carteira"), QStringLiteral("--pdf"), pdf, QStringLiteral("--tipo"), QStringLiteral("CH") },
        env);
    QVERIFY2(cheques.status == 0, qPrintable(cheques.err));
    const QString text = PdfText(pdf);
    QVERIFY2(text.contains(QStringLiteral("Tipo: Cheque")), qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("BRUNO COSTA")));
    QVERIFY(!text.contains(QStringLiteral("ANA LIMA")));
}

// A GUI application is needed here, for the window and its charts.
QTEST_MAIN(TestPortfolio)
#include "tst_portfolio.moc"
