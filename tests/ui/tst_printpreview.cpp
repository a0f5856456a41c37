// The real print preview window, offscreen: its keys and its save command.

#include "print/BandedReport.h"
#include "print/ReportDocument.h"
#include "support/FakeDialogs.h"
#include "support/PdfText.h"
#include "ui/PrintPreview.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QProgressDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

// Drives the real preview through its widgets, found by object name, with the file dialog replaced
// by FakeFileDialog.
class TestPrintPreview : public QObject {
    Q_OBJECT
private slots:
    void pagingKeysTurnPages();
    void saveProposesTitleAndDate();
    void firstPageAtOnce();
    void saveCancelledLeavesNoFile();
    void proposedFileName_data();
    void proposedFileName();

private:
    // Opens the real preview over a document of `pages` empty pages.
    QDialog* open(int pages, const QString& title);
    // The preview window on screen, active.
    static QDialog* shownPreview();
};

namespace {

// Two forms to a page, each naming its row.
BandedReport formsReport(int forms)
{
    BandedReport report;
    report.title = QStringLiteral("Duplicatas");
    report.detail = Band(QStringLiteral("DetailBand2"), 138.4);
    // The text is built from the row, so the 600th form reads "Duplicata 600", which the saved PDF
    // must contain.
    report.detail.add(BandElement::field(
        QStringLiteral("Folha"), QRectF(10, 10, 80, 5),
        [](const BandContext& c) { return QStringLiteral("Duplicata %1").arg(c.row + 1); },
        FontSpec { QStringLiteral("Arial"), 10, false }));
    // With two forms to a page, 600 forms make 300 pages.
    report.rowCount = forms;
    return report;
}

} // namespace

// Builds a document of empty pages with the given title, shows it with no parent, and returns the
// visible preview or null.
QDialog* TestPrintPreview::open(int pages, const QString& title)
{
    PrintDocument document;
    document.title = title;
    for (int i = 0; i < pages; ++i)
        document.pages.append(PrintPage {});
    PrintPreview::show(nullptr, document);
    return shownPreview();
}

QDialog* TestPrintPreview::shownPreview()
{
    // The preview is found among the top-level widgets by object name, and only while visible.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->objectName() == QLatin1String("PrintPreview") && w->isVisible()) {
            auto* preview = qobject_cast<QDialog*>(w);
            // Activated so key clicks reach the preview's focus widget; a timeout only warns and
            // the preview is still returned.
            QApplication::setActiveWindow(preview);
            if (!QTest::qWaitForWindowActive(preview))
                qWarning("preview not active");
            return preview;
        }
    }
    return nullptr;
}

void TestPrintPreview::pagingKeysTurnPages()
{
    QDialog* preview = open(3, QStringLiteral("Títulos"));
    QVERIFY(preview);
    auto* page = preview->findChild<QLabel*>(QStringLiteral("pageLabel"));
    auto* zoom = preview->findChild<QComboBox*>(QStringLiteral("zoom"));
    QCOMPARE(page->text(), QStringLiteral("Página 1 de 3"));
    QCOMPARE(zoom->currentText(), QStringLiteral("100 %"));
    // The page view has the focus, not the zoom list.
    QVERIFY(QApplication::focusWidget());
    // Keys must reach pageScroll, the page view, and not the zoom list.
    QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("pageScroll"));

    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char* expected;
    } steps[] = {
        { Qt::Key_PageDown, Qt::NoModifier, "Página 2 de 3" },
        { Qt::Key_PageDown, Qt::NoModifier, "Página 3 de 3" },
        { Qt::Key_PageDown, Qt::NoModifier, "Página 3 de 3" }, // the last page stays
        { Qt::Key_PageUp, Qt::NoModifier, "Página 2 de 3" },
        { Qt::Key_Home, Qt::ControlModifier, "Página 1 de 3" },
        { Qt::Key_End, Qt::ControlModifier, "Página 3 de 3" },
    };
    // Each key goes to whatever holds the focus; the zoom staying at 100 % shows that no key
    // reached the zoom list.
    for (const auto& step : steps) {
        QTest::keyClick(QApplication::focusWidget(), step.key, step.modifiers);
        QCOMPARE(page->text(), QString::fromUtf8(step.expected));
        QCOMPARE(zoom->currentText(), QStringLiteral("100 %"));
    }

    // Choosing a zoom gives the keys back to the page.
    zoom->setFocus();
    // Setting the index from code does not emit activated, so the signal is sent by hand as a
    // user's choice would send it.
    zoom->setCurrentIndex(zoom->findData(150));
    emit zoom->activated(zoom->currentIndex());
    // From page 3, PageUp reaching page 2 shows the focus went back to the page view after the
    // zoom choice.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageUp);
    QCOMPARE(page->text(), QStringLiteral("Página 2 de 3"));
    QCOMPARE(zoom->currentText(), QStringLiteral("150 %"));
    preview->close();
}

void TestPrintPreview::saveProposesTitleAndDate()
{
    // With no answer set, the fake dialog cancels, so the test checks only what was asked.
    FakeFileDialog files; // cancelled: nothing written
    QDialog* preview = open(1, QStringLiteral("Relatório Sacados"));
    QVERIFY(preview);
    preview->findChild<QAction*>(QStringLiteral("saveDocument"))->trigger();
    QCOMPARE(files.asked.size(), 1);
    QCOMPARE(files.asked.first().mode, FileDialog::Mode::Save);
    const QString expected
        = QStringLiteral("Relatório Sacados %1.pdf").arg(QDate::currentDate().toString(QStringLiteral("dd-MM-yyyy")));
    // The proposed folder holds a full path whose file name is the title and today's date,
    // dd-MM-yyyy, with a .pdf ending.
    QVERIFY2(files.asked.first().folder.endsWith(QLatin1Char('/') + expected), qPrintable(files.asked.first().folder));
    QVERIFY(files.asked.first().filter.startsWith(QStringLiteral("Arquivo PDF"))); // PDF first
    preview->close();
}

// The first page shows before the others are laid out; they are counted
// while the user reads, and paging goes on meanwhile.
void TestPrintPreview::firstPageAtOnce()
{
    // 600 forms make 300 pages; start() returns before they are all laid out.
    const PrintJob job = formsReport(600).start();
    PrintPreview::show(nullptr, job);
    // Right after showing, only the first page is counted and the job is still running.
    QCOMPARE(job.pageCount(), 1);
    QVERIFY(!job.isComplete());
    QDialog* preview = shownPreview();
    QVERIFY(preview);
    auto* page = preview->findChild<QLabel*>(QStringLiteral("pageLabel"));
    // Paging forward works while the count is still incomplete; the total after "de" is not yet
    // fixed.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageDown);
    QVERIFY2(page->text().startsWith(QStringLiteral("Página 2 de ")), qPrintable(page->text()));
    // Waits up to 60 seconds for layout to reach all 300 pages, keeping page 2 in view.
    QTRY_COMPARE_WITH_TIMEOUT(page->text(), QStringLiteral("Página 2 de 300"), 60000);
    QVERIFY(job.isComplete());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(page->text(), QStringLiteral("Página 300 de 300"));
    preview->close();
}

// "Salvar" over many pages shows its progress; "Cancelar" leaves no PDF,
// whole or in part; saved to the end, every page is in the file.
void TestPrintPreview::saveCancelledLeavesNoFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("duplicatas.pdf"));
    FakeFileDialog files;
    PrintPreview::show(nullptr, formsReport(600).start());
    QDialog* preview = shownPreview();
    QVERIFY(preview);
    files.setNextAnswer(path);
    bool cancelled = false;
    // Runs once the save's progress dialog is up; if no dialog with that name appears, cancelled
    // stays false and the test fails below.
    QTimer::singleShot(0, preview, [preview, &cancelled] {
        if (auto* progress = preview->findChild<QProgressDialog*>(QStringLiteral("printProgress"))) {
            QCOMPARE(progress->findChild<QPushButton*>()->text(), QStringLiteral("Cancelar"));
            progress->cancel();
            cancelled = true;
        }
    });
    preview->findChild<QAction*>(QStringLiteral("saveDocument"))->trigger();
    QVERIFY(cancelled);
    // Hidden files are listed too, so neither the PDF nor any partial file may remain after
    // cancelling.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());

    // A second save, this time not cancelled, must write the whole file under the chosen name.
    files.setNextAnswer(path);
    preview->findChild<QAction*>(QStringLiteral("saveDocument"))->trigger();
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList { QStringLiteral("duplicatas.pdf") });
    const QString text = PdfText(path);
    // 300 form feeds in the extracted text, one per page.
    QCOMPARE(text.count(QLatin1Char('\f')), 300);
    QVERIFY(text.contains(QStringLiteral("Duplicata 600")));
    preview->close();
}

void TestPrintPreview::proposedFileName_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("expected");
    // A fixed date keeps the expected names fixed: 5 March 2027 becomes 05-03-2027.
    QTest::newRow("report title") << QStringLiteral("Títulos") << QStringLiteral("Títulos 05-03-2027.pdf");
    QTest::newRow("no title") << QString() << QStringLiteral("Relatório 05-03-2027.pdf");
    // The characters '/', ':' and '?' each become '-', so a title cannot name a folder or an
    // invalid file name.
    QTest::newRow("no folder in a name") << QStringLiteral("A/B: C?") << QStringLiteral("A-B- C- 05-03-2027.pdf");
}

void TestPrintPreview::proposedFileName()
{
    QFETCH(QString, title);
    QFETCH(QString, expected);
    QCOMPARE(PrintPreview::proposedFileName(title, QDate(2027, 3, 5)), expected);
}

QTEST_MAIN(TestPrintPreview)
#include "tst_printpreview.moc"
