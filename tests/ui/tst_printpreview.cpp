// The real print preview window, offscreen: its keys and its save command.

#include "print/ReportDocument.h"
#include "support/FakeDialogs.h"
#include "ui/PrintPreview.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QDialog>
#include <QLabel>
#include <QTest>

class TestPrintPreview : public QObject {
    Q_OBJECT
private slots:
    void pagingKeysTurnPages();
    void saveProposesTitleAndDate();
    void proposedFileName_data();
    void proposedFileName();

private:
    // Opens the real preview over a document of `pages` empty pages.
    QDialog* open(int pages, const QString& title);
};

QDialog* TestPrintPreview::open(int pages, const QString& title)
{
    PrintDocument document;
    document.title = title;
    for (int i = 0; i < pages; ++i)
        document.pages.append(PrintPage {});
    PrintPreview::show(nullptr, document);
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->objectName() == QLatin1String("PrintPreview") && w->isVisible()) {
            auto* preview = qobject_cast<QDialog*>(w);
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
    for (const auto& step : steps) {
        QTest::keyClick(QApplication::focusWidget(), step.key, step.modifiers);
        QCOMPARE(page->text(), QString::fromUtf8(step.expected));
        QCOMPARE(zoom->currentText(), QStringLiteral("100 %"));
    }

    // Choosing a zoom gives the keys back to the page.
    zoom->setFocus();
    zoom->setCurrentIndex(zoom->findData(150));
    emit zoom->activated(zoom->currentIndex());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageUp);
    QCOMPARE(page->text(), QStringLiteral("Página 2 de 3"));
    QCOMPARE(zoom->currentText(), QStringLiteral("150 %"));
    preview->close();
}

void TestPrintPreview::saveProposesTitleAndDate()
{
    FakeFileDialog files; // cancelled: nothing written
    QDialog* preview = open(1, QStringLiteral("Relatório Sacados"));
    QVERIFY(preview);
    preview->findChild<QAction*>(QStringLiteral("saveDocument"))->trigger();
    QCOMPARE(files.asked.size(), 1);
    QCOMPARE(files.asked.first().mode, FileDialog::Mode::Save);
    const QString expected
        = QStringLiteral("Relatório Sacados %1.pdf").arg(QDate::currentDate().toString(QStringLiteral("dd-MM-yyyy")));
    QVERIFY2(files.asked.first().folder.endsWith(QLatin1Char('/') + expected), qPrintable(files.asked.first().folder));
    QVERIFY(files.asked.first().filter.startsWith(QStringLiteral("Arquivo PDF"))); // PDF first
    preview->close();
}

void TestPrintPreview::proposedFileName_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("expected");
    QTest::newRow("report title") << QStringLiteral("Títulos") << QStringLiteral("Títulos 05-03-2027.pdf");
    QTest::newRow("no title") << QString() << QStringLiteral("Relatório 05-03-2027.pdf");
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
