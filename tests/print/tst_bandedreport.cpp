// The banded engine without a database: layout of bands into pages, growing
// elements, the print date and page number, and the renderer's output.

#include "print/BandedReport.h"
#include "print/ReportRenderer.h"
#include "support/PageChecks.h"
#include "support/PdfText.h"

#include <QColor>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

namespace {

const FontSpec kFont { QStringLiteral("Arial"), 8, false };

// A small report: a two-band page header, a detail per row, a summary.
BandedReport sampleReport(int rows, double detailHeight = 10.0)
{
    BandedReport r;
    r.title = QStringLiteral("Amostra");
    Band head(QStringLiteral("head"), 20.0);
    head.add(
        BandElement::label(QStringLiteral("Empresa"), QRectF(1, 1, 80, 5), QStringLiteral("Empresa Teste"), kFont));
    head.add(BandElement::pageNumber(QStringLiteral("Pagina"), QRectF(150, 1, 40, 4), QStringLiteral("Pag: "), kFont));
    Band columns(QStringLiteral("columns"), 6.0);
    columns.add(BandElement::label(QStringLiteral("Coluna"), QRectF(1, 1, 30, 4), QStringLiteral("Número"), kFont));
    r.pageHeader << head << columns;
    r.detail = Band(QStringLiteral("detail"), detailHeight);
    r.detail.add(BandElement::field(
        QStringLiteral("Linha"), QRectF(1, 0.5, 30, 4), [](const BandContext& c) { return QString::number(c.row + 1); },
        kFont));
    r.rowCount = rows;
    r.summary = Band(QStringLiteral("summary"), 15.0);
    r.summary.add(BandElement::label(QStringLiteral("Total"), QRectF(1, 1, 30, 4), QStringLiteral("Total"), kFont));
    return r;
}

} // namespace

class TestBandedReport : public QObject {
    Q_OBJECT
private slots:
    void pageBreaks_data();
    void pageBreaks();
    void summaryKeepsTheLastRow();
    void growingElements();
    void fitStepsTheFontDown();
    void sameLinesAtEveryZoom();
    void pagesLaidOutAsWanted();
    void cancelledPdfLeavesNothing();
    void printDateTimeText();
    void pdfHoldsTheTexts();
    void drawsFillsRectanglesAndRotatedText();
    void pdfToUnwritablePathFails();
};

void TestBandedReport::pageBreaks_data()
{
    QTest::addColumn<int>("rows");
    QTest::newRow("no rows") << 0;
    QTest::newRow("one row") << 1;
    QTest::newRow("three pages") << 70;
}

void TestBandedReport::pageBreaks()
{
    QFETCH(int, rows);
    const BandedReport report = sampleReport(rows);
    const PrintDocument doc = report.build(QDateTime(QDate(2019, 3, 5), QTime(14, 30)));
    QVERIFY(doc.pageCount() >= 1);
    if (rows == 70)
        QCOMPARE(doc.pageCount(), 3);
    QCOMPARE(doc.title, QStringLiteral("Amostra"));

    const double bottom = report.page.paper.height() - report.page.bottom;
    int nextRow = 1;
    for (int i = 0; i < doc.pageCount(); ++i) {
        const PrintPage& page = doc.pages.at(i);
        // The page header on every page, at the top margin, with its number.
        QCOMPARE(page.named(QStringLiteral("Empresa")).size(), 1);
        QCOMPARE(page.find(QStringLiteral("Empresa"))->rect.top(), report.page.top + 1);
        QCOMPARE(page.find(QStringLiteral("Empresa"))->rect.left(), report.page.left + 1);
        QCOMPARE(page.find(QStringLiteral("Pagina"))->text, QStringLiteral("Pag: %1").arg(i + 1));
        QCOMPARE(page.named(QStringLiteral("Coluna")).size(), 1);
        // Rows continue in order, the first one right under the headers.
        const QList<const PrintElement*> lines = page.named(QStringLiteral("Linha"));
        double lastBandBottom = report.page.top + 20.0 + 6.0;
        for (const PrintElement* line : lines) {
            QCOMPARE(line->text, QString::number(nextRow++));
            QCOMPARE(line->rect.top(), lastBandBottom + 0.5);
            lastBandBottom += 10.0;
        }
        QVERIFY(lastBandBottom <= bottom + 1e-9);
        // A page is left only when the next band would not fit on it (or the
        // summary would stand alone on the next).
        if (i + 1 < doc.pageCount()) {
            const bool keptWithSummary
                = i + 2 == doc.pageCount() && doc.pages.at(i + 1).named(QStringLiteral("Linha")).size() == 1;
            const double next = keptWithSummary ? 25.0 : 10.0;
            QVERIFY(lastBandBottom + next > bottom);
        }
        if (page.find(QStringLiteral("Total")) && rows > 0)
            QVERIFY(!lines.isEmpty());
        for (const PrintElement& e : page.elements)
            QVERIFY2(e.rect.bottom() <= bottom + 1e-9, qPrintable(e.name));
    }
    QCOMPARE(nextRow, rows + 1);
    QCOMPARE(doc.count(QStringLiteral("Total")), 1);
    QVERIFY(doc.pages.last().find(QStringLiteral("Total")));
}

void TestBandedReport::summaryKeepsTheLastRow()
{
    // Room under the headers: 291 - 26 = 265 mm; 26 rows of 10 mm leave 5 mm,
    // too little for the 15 mm summary, which never stands alone under the
    // headers: the last row goes over with it.
    const PrintDocument doc = sampleReport(26).build();
    QCOMPARE(doc.pageCount(), 2);
    QCOMPARE(doc.pages.at(0).named(QStringLiteral("Linha")).size(), 25);
    QVERIFY(!doc.pages.at(0).find(QStringLiteral("Total")));
    const PrintPage& last = doc.pages.at(1);
    QVERIFY(last.find(QStringLiteral("Empresa")));
    QCOMPARE(last.find(QStringLiteral("Pagina"))->text, QStringLiteral("Pag: 2"));
    QCOMPARE(last.named(QStringLiteral("Linha")).size(), 1);
    QCOMPARE(last.find(QStringLiteral("Linha"))->text, QStringLiteral("26"));
    QCOMPARE(last.find(QStringLiteral("Linha"))->rect.top(), 3.0 + 26.0 + 0.5);
    QCOMPARE(last.find(QStringLiteral("Total"))->rect.top(), 3.0 + 26.0 + 10.0 + 1.0);
}

void TestBandedReport::growingElements()
{
    BandedReport r;
    Band detail(QStringLiteral("detail"), 5.0);
    const QString longText
        = QStringLiteral("Reconheço a exatidão desta duplicata de venda mercantil na importância acima");
    detail.add(BandElement::field(
        QStringLiteral("memo"), QRectF(10, 0, 30, 4), [longText](const BandContext&) { return longText; }, kFont)
                   .grows());
    detail.add(BandElement::field(
        QStringLiteral("wide"), QRectF(50, 0, 5, 4), [longText](const BandContext&) { return longText; }, kFont)
                   .autoWidth());
    detail.add(BandElement::field(
        QStringLiteral("right"), QRectF(150, 0, 5, 4), [](const BandContext&) { return QStringLiteral("1.234,56"); },
        kFont, Qt::AlignRight)
                   .autoWidth());
    detail.add(BandElement::label(QStringLiteral("fixed"), QRectF(100, 0, 5, 4), longText, kFont));
    r.detail = detail;
    r.rowCount = 2;
    const PrintDocument doc = r.build();
    const QList<const PrintElement*> memos = doc.pages.at(0).named(QStringLiteral("memo"));
    QCOMPARE(memos.size(), 2);
    // The memo keeps its width and takes several lines; the band grows with it.
    QCOMPARE(memos.at(0)->rect.width(), 30.0);
    QVERIFY(memos.at(0)->rect.height() > 8.0);
    QVERIFY(memos.at(0)->wordWrap);
    QCOMPARE(memos.at(1)->rect.top(), memos.at(0)->rect.bottom());
    // Auto width: wider than designed, left edge kept; right-aligned grows leftwards.
    const PrintElement* wide = doc.pages.at(0).find(QStringLiteral("wide"));
    QVERIFY(wide->rect.width() > 60.0);
    QCOMPARE(wide->rect.left(), 55.0);
    const PrintElement* right = doc.pages.at(0).find(QStringLiteral("right"));
    QCOMPARE(right->rect.right(), 160.0);
    QVERIFY(right->rect.left() < 155.0);
    // A fixed element keeps its box whatever its text, and cuts the text at it;
    // boxes sized to their text never cut it.
    QCOMPARE(doc.pages.at(0).find(QStringLiteral("fixed"))->rect, QRectF(105, 3, 5, 4));
    QVERIFY(doc.pages.at(0).find(QStringLiteral("fixed"))->clip);
    QVERIFY(!wide->clip);
    QVERIFY(!memos.at(0)->clip);
}

void TestBandedReport::fitStepsTheFontDown()
{
    BandedReport r;
    Band detail(QStringLiteral("detail"), 20.0);
    const QString name = QStringLiteral("COMÉRCIO E INDÚSTRIA DE CONFECÇÕES SÃO SEBASTIÃO LTDA - MATRIZ");
    const TextSource text = [name](const BandContext&) { return name; };
    detail.add(BandElement::field(QStringLiteral("short"), QRectF(10, 0, 150, 4), text, kFont).fits());
    detail.add(BandElement::field(QStringLiteral("narrow"), QRectF(10, 5, 60, 4), text, kFont).fits());
    detail.add(BandElement::field(QStringLiteral("wraps"), QRectF(10, 10, 60, 4), text, kFont).wrap().fits(7.0));
    detail.add(BandElement::field(QStringLiteral("tiny"), QRectF(150, 0, 5, 4), text, kFont, Qt::AlignRight).fits());
    r.detail = detail;
    r.rowCount = 1;
    const PrintDocument doc = r.build();
    const PrintPage& page = doc.pages.at(0);
    // Room enough: the designed letter.
    QCOMPARE(page.find(QStringLiteral("short"))->font.pointSize, 8.0);
    // Too narrow: a smaller letter in the same box, never cut.
    const PrintElement* narrow = page.find(QStringLiteral("narrow"));
    QVERIFY(narrow->font.pointSize < 8.0);
    QVERIFY(narrow->font.pointSize >= 4.0);
    QCOMPARE(narrow->rect, QRectF(15, 8, 60, 4));
    QVERIFY(!narrow->clip);
    // Wrapping into its room: two lines, the letter as large as they allow.
    const PrintElement* wraps = page.find(QStringLiteral("wraps"));
    QCOMPARE(wraps->lines.size(), 2);
    QVERIFY(wraps->font.pointSize > narrow->font.pointSize);
    QCOMPARE(wraps->lines.join(QLatin1Char(' ')), name);
    QVERIFY(wraps->rect.height() <= 7.0 + 1e-9);
    // No legible size fits: the box widens from its aligned edge.
    const PrintElement* tiny = page.find(QStringLiteral("tiny"));
    QCOMPARE(tiny->font.pointSize, 4.0);
    QCOMPARE(tiny->rect.right(), 160.0);
    QVERIFY(tiny->rect.width() > 50);
    QCOMPARE(CutTexts(page, doc.pageSize, 96), QStringList());
}

// Lines are broken once, at build, and kept: the preview at any zoom and the
// PDF show the same lines, each whole in its box.
void TestBandedReport::sameLinesAtEveryZoom()
{
    BandedReport r;
    Band detail(QStringLiteral("detail"), 20.0);
    const QString text = QStringLiteral("Reconheço(emos) a exatidão desta DUPLICATA DE VENDA MERCANTIL, na importância "
                                        "acima que pagarei(emos)  a,Aurora Têxtil Ltda. ou a sua ordem na praça");
    detail.add(BandElement::label(QStringLiteral("memo"), QRectF(10, 0, 70, 4), text, kFont).grows());
    detail.add(BandElement::label(QStringLiteral("names"), QRectF(100, 0, 72.2, 4),
        QStringLiteral("MARIA APARECIDA DOS SANTOS LEITÃO GOMES"), kFont)
                   .fits());
    r.detail = detail;
    r.rowCount = 1;
    const PrintDocument doc = r.build();
    const PrintElement* memo = doc.pages.at(0).find(QStringLiteral("memo"));
    QVERIFY(memo->lines.size() >= 3);
    QCOMPARE(memo->lines.join(QLatin1Char(' ')).simplified(), text.simplified());
    QVERIFY(memo->rect.height() > 3 * 3.0);
    for (double dpi : { 48.0, 72.0, 96.0, 120.0, 144.0, 192.0 })
        QVERIFY2(CutTexts(doc.pages.at(0), doc.pageSize, dpi).isEmpty(), qPrintable(QString::number(dpi)));
}

void TestBandedReport::pagesLaidOutAsWanted()
{
    const BandedReport report = sampleReport(2590); // 99 full pages and 16 rows
    const QDateTime printed(QDate(2019, 3, 5), QTime(14, 30));
    const PrintDocument whole = report.build(printed);
    QCOMPARE(whole.pageCount(), 100);
    PrintJob job = report.start(printed);
    // The first page at once, the others only when asked for.
    QCOMPARE(job.pageCount(), 1);
    QVERIFY(!job.isComplete());
    QCOMPARE(job.page(0).texts(), whole.pages.at(0).texts());
    job.countUpTo(40);
    QCOMPARE(job.pageCount(), 40);
    // A page counted earlier is laid out again the same.
    QCOMPARE(job.page(37).texts(), whole.pages.at(37).texts());
    QCOMPARE(job.page(2).texts(), whole.pages.at(2).texts());
    int seen = 0;
    QVERIFY(!job.forEachPage([&seen](int index, const PrintPage&) { return ++seen, index < 59; }));
    QCOMPARE(seen, 60);
    QCOMPARE(job.pageCount(), 60);
    while (!job.countFor(10)) { }
    QCOMPARE(job.pageCount(), 100);
    const PrintDocument again = job.document();
    QCOMPARE(again.pageCount(), 100);
    for (int i = 0; i < 100; i += 11)
        QCOMPARE(again.pages.at(i).texts(), whole.pages.at(i).texts());
    QCOMPARE(again.pages.last().texts(), whole.pages.last().texts());
}

// Stopped halfway, the PDF is not there at all, and a file of that name
// from before stays as it was.
void TestBandedReport::cancelledPdfLeavesNothing()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("parcial.pdf"));
    const PrintJob job = sampleReport(500).start();
    int asked = 0;
    const auto stopAtTen = [&asked](int done, int, bool) { return ++asked, done < 10; };
    Result<bool> written = ReportRenderer::writePdf(job, path, stopAtTen);
    QVERIFY(written.ok());
    QVERIFY(!*written);
    QCOMPARE(asked, 10);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());

    QFile old(path);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("anterior");
    old.close();
    written = ReportRenderer::writePdf(job, path, stopAtTen);
    QVERIFY(written.ok() && !*written);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList { QStringLiteral("parcial.pdf") });
    QVERIFY(old.open(QIODevice::ReadOnly));
    QCOMPARE(old.readAll(), QByteArray("anterior"));
    old.close();

    written = ReportRenderer::writePdf(job, path, [](int, int, bool) { return true; });
    QVERIFY(written.ok() && *written);
    QCOMPARE(PdfText(path).count(QLatin1Char('\f')), job.pageCount());
    QVERIFY(job.isComplete());
}

void TestBandedReport::printDateTimeText()
{
    BandedReport r;
    Band head(QStringLiteral("head"), 10.0);
    head.add(BandElement::printDateTime(
        QStringLiteral("QRSysData1"), QRectF(100, 1, 40, 4), QStringLiteral("Emissão: "), kFont));
    r.pageHeader << head;
    const PrintDocument doc = r.build(QDateTime(QDate(2019, 3, 5), QTime(14, 30, 0)));
    QCOMPARE(doc.pages.at(0).find(QStringLiteral("QRSysData1"))->text, QStringLiteral("Emissão: 05/03/2019 14:30:00"));
}

void TestBandedReport::pdfHoldsTheTexts()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("amostra.pdf"));
    const PrintDocument doc = sampleReport(70).build();
    QVERIFY(ReportRenderer::writePdf(doc, path).ok());
    const QString text = PdfText(path);
    QCOMPARE(text.count(QStringLiteral("Empresa Teste")), 3);
    QVERIFY2(text.contains(QStringLiteral("Número")), qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("Pag: 3")));
    QCOMPARE(text.count(QStringLiteral("Total")), 1);
    // Three pages: pdftotext separates them with form feeds.
    QCOMPARE(text.count(QLatin1Char('\f')), 3);
}

void TestBandedReport::drawsFillsRectanglesAndRotatedText()
{
    BandedReport r;
    r.page = PageSetup { QSizeF(100, 100), 0, 0, 0, 0 };
    Band detail(QStringLiteral("detail"), 100.0);
    detail.add(BandElement::rectangle(QStringLiteral("box"), QRectF(10, 10, 30, 20), 0.5, QColor(Qt::lightGray)));
    detail.add(BandElement::rectangle(QStringLiteral("dots"), QRectF(50, 10, 30, 20), 0.5, QColor(), Qt::DotLine));
    detail.add(BandElement::label(QStringLiteral("up"), QRectF(10, 40, 8, 50), QStringLiteral("ASSINATURA"),
        FontSpec { QStringLiteral("Arial"), 14, true })
                   .rotated(90));
    QImage logo(4, 4, QImage::Format_RGB32);
    logo.fill(Qt::blue);
    detail.add(BandElement::picture(QStringLiteral("logo"), QRectF(50, 40, 30, 20), logo));
    r.detail = detail;
    r.rowCount = 1;
    const PrintDocument doc = r.build();
    const QImage page = ReportRenderer::pageImage(doc, 0, 254); // 10 pixels per millimetre
    QCOMPARE(page.size(), QSize(1000, 1000));
    QCOMPARE(page.pixelColor(250, 200), QColor(Qt::lightGray)); // filled box inside
    QCOMPARE(page.pixelColor(650, 200), QColor(Qt::white)); // dotted box is not filled
    QCOMPARE(page.pixelColor(650, 500), QColor(Qt::blue)); // picture stretched to its box
    QCOMPARE(page.pixelColor(805, 500), QColor(Qt::white)); // and not beyond it
    // The turned text lies inside its tall narrow box: ink there, none to its right.
    int inkInside = 0, inkOutside = 0;
    for (int y = 400; y < 900; ++y) {
        for (int x = 100; x < 180; ++x)
            inkInside += qGray(page.pixel(x, y)) < 128 ? 1 : 0;
        for (int x = 200; x < 450; ++x)
            inkOutside += qGray(page.pixel(x, y)) < 128 ? 1 : 0;
    }
    QVERIFY(inkInside > 200);
    QCOMPARE(inkOutside, 0);
    // Read upwards, the word runs down the box's middle, far below its first line.
    int inkLow = 0;
    for (int y = 700; y < 800; ++y) {
        for (int x = 100; x < 180; ++x)
            inkLow += qGray(page.pixel(x, y)) < 128 ? 1 : 0;
    }
    QVERIFY(inkLow > 50);
}

void TestBandedReport::pdfToUnwritablePathFails()
{
    const Status s = ReportRenderer::writePdf(sampleReport(1).build(), QStringLiteral("/nonexistent/folder/x.pdf"));
    QVERIFY(!s.ok());
    QVERIFY(s.error().message.contains(QStringLiteral("/nonexistent/folder/x.pdf")));
}

QTEST_MAIN(TestBandedReport)
#include "tst_bandedreport.moc"
