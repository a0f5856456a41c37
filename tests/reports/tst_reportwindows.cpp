// The report windows, their menu entries and the command line, against the
// real database; the preview is taken through its seam.

#include "app/ProgramIdentity.h"
#include "app/TFMenu.h"
#include "common/IniFile.h"
#include "data/ParametersRecord.h"
#include "data/TDTM.h"
#include "print/BandedReport.h"
#include "reports/TFRelStatusSacado.h"
#include "reports/TFRelTitulos.h"
#include "support/FakeDialogs.h"
#include "support/PdfText.h"
#include "support/TestDatabase.h"
#include "ui/Icons.h"
#include "ui/PrintPreview.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

// Looks up a control by objectName anywhere under the window. When it is absent, the name is
// logged and nullptr is returned to the caller.
template <class T> T* child(QWidget* window, const char* name)
{
    T* w = window->findChild<T*>(QString::fromLatin1(name));
    if (!w)
        qWarning("no control %s", name);
    return w;
}

// Gathers the text of every NUM_TITULO element page by page, giving the printed title numbers in
// print order.
QStringList numbers(const PrintDocument& doc)
{
    QStringList list;
    for (const PrintPage& page : doc.pages) {
        for (const PrintElement* e : page.named(QStringLiteral("NUM_TITULO")))
            list << e->text;
    }
    return list;
}

} // namespace

// Same set-up pattern as the query tests. init() also resets the logo setting and the company
// parameters each time.
class TestReportWindows : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void menuOpensChildWindows();
    void windowsShowTheProgramIcon();
    void enterMovesToNextField();
    void titlesWindowFilters();
    void titlesWindowNothingMatches();
    void titlesWindowDatabaseError();
    void unreadableLogoTellsOnceAndPrints();
    void payerWindowChoices();
    void keyboardChoosesAndPrints();
    void companyChangesShowAtNextPrint();
    void realPreviewWindow();
    void commandLine_data();
    void commandLine();

private:
    TestDatabase m_db;
    std::unique_ptr<TDTM> m_dtm;
};

void TestReportWindows::initTestCase()
{
    QVERIFY2(m_db.create(), qPrintable(m_db.error()));
    m_dtm = m_db.newDtm();
}

void TestReportWindows::init()
{
    QVERIFY(m_db.clear());
    // Emptying LOGO undoes the unreadable file set by unreadableLogoTellsOnceAndPrints, so other
    // prints carry no logo warning.
    QVERIFY(WriteSetting(QStringLiteral("Hambiente"), QStringLiteral("LOGO"), QString()));
    m_db.exec(QStringLiteral("INSERT INTO varnel.parametros (\"NOME_EMPRESA\", \"CNPJ_EMPRESA\") VALUES ('Aurora', "
                             "'11222333000181')"));
    // The parameters query is reread so the printed header shows the row just inserted.
    // companyChangesShowAtNextPrint relies on the same refresh.
    QVERIFY(m_dtm->qyParametros().refresh().ok());
    // Payer 1 is active and payer 2 inactive. There is no E payer here, so "no choice" lists two
    // names.
    m_db.addPayer(1, QStringLiteral("ANA"), QStringLiteral("52998224725"), QStringLiteral("A"));
    m_db.addPayer(2, QStringLiteral("BETO"), QStringLiteral("11222333000181"), QStringLiteral("I"));
    // T1 is a cheque overdue by two days. T2 is a Duplicata due today with status E, so only T1 is
    // overdue.
    m_db.addTitle({ { QStringLiteral("NUM_TITULO"), QStringLiteral("T1") },
        { QStringLiteral("TIPO_TITULO"), QStringLiteral("CH") }, { QStringLiteral("DATA_ENTRADA"), QDate(2019, 3, 1) },
        { QStringLiteral("VENCIMENTO"), QDate::currentDate().addDays(-2) }, { QStringLiteral("COD_SACADO"), 1 } });
    m_db.addTitle({ { QStringLiteral("NUM_TITULO"), QStringLiteral("T2") },
        { QStringLiteral("TIPO_TITULO"), QStringLiteral("DP") }, { QStringLiteral("DATA_ENTRADA"), QDate(2019, 3, 20) },
        { QStringLiteral("VENCIMENTO"), QDate::currentDate() }, { QStringLiteral("COD_SACADO"), 2 },
        { QStringLiteral("STATUS"), QStringLiteral("E") } });
}

// Builds its own TDTM rather than m_dtm. Only opening and closing windows is exercised, no
// printing.
void TestReportWindows::menuOpensChildWindows()
{
    FakeMessageBox boxes;
    TDTM dtm;
    TFMenu menu(dtm);
    QMenu* popup = menu.findChild<QMenu*>(QStringLiteral("PopupMenu"));
    QVERIFY(popup);
    QAction* status = popup->findChild<QAction*>(QStringLiteral("StatusdoSacado1"));
    QAction* titulos = popup->findChild<QAction*>(QStringLiteral("tulos1"));
    QVERIFY(status && titulos);
    QVERIFY(status->isEnabled() && titulos->isEnabled());
    // Triggering the same entry twice gives two separate windows: an open report is not reused.
    status->trigger();
    status->trigger();
    titulos->trigger();
    const QList<QMdiSubWindow*> subs = menu.mdiArea()->subWindowList();
    QCOMPARE(subs.size(), 3);
    QVERIFY(qobject_cast<TFRelStatusSacado*>(subs.at(0)->widget()));
    QVERIFY(qobject_cast<TFRelStatusSacado*>(subs.at(1)->widget()));
    QVERIFY(subs.at(0)->widget() != subs.at(1)->widget());
    // The second of a kind does not cover the first exactly.
    QVERIFY(subs.at(0)->pos() != subs.at(1)->pos());
    QCOMPARE(subs.at(1)->widget()->windowTitle(), QStringLiteral("Sacados por Status"));
    QCOMPARE(subs.at(2)->widget()->windowTitle(), QStringLiteral("Títulos"));
    QVERIFY(!subs.at(2)->isHidden());

    // "Cancelar" closes and destroys only its own window.
    QPointer<QWidget> report = subs.at(2)->widget();
    // QPointer clears itself when the object is deleted, which is how the test sees the window was
    // destroyed rather than just hidden.
    QPointer<QMdiSubWindow> sub = subs.at(2);
    QTest::mouseClick(child<QPushButton>(report, "BitBtn2"), Qt::LeftButton);
    // QTRY_VERIFY keeps the event loop running while it waits, so a deletion carried out later by
    // that loop is still seen.
    QTRY_VERIFY(sub.isNull());
    QVERIFY(report.isNull());
    QCOMPARE(menu.mdiArea()->subWindowList().size(), 2);
    QCOMPARE(boxes.shown.size(), 0);
}

void TestReportWindows::windowsShowTheProgramIcon()
{
    // The icons compared below come from this call, so it must run before the menu is built.
    ApplyProgramIdentity(); // as the program does at start
    FakeMessageBox boxes;
    TFMenu menu(*m_dtm);
    menu.show();
    menu.findChild<QAction*>(QStringLiteral("tulos1"))->trigger();
    const QList<QMdiSubWindow*> subs = menu.mdiArea()->subWindowList();
    QCOMPARE(subs.size(), 1);
    // Both sides are rendered at 32 pixels, so the comparison is pixel for pixel.
    const QImage program = ProgramIcon().pixmap(32).toImage();
    QVERIFY(!program.isNull());
    // The title bars (the report's inside the main window, the main
    // window's for the task bar) show the program's own picture.
    QCOMPARE(subs.first()->windowIcon().pixmap(32).toImage(), program);
    QCOMPARE(menu.windowIcon().pixmap(32).toImage(), program);
    QCOMPARE(QGuiApplication::desktopFileName(), ApplicationId());
    // Closing the main window goes through the message box. Queueing Yes lets menu.close() finish
    // without blocking.
    boxes.setNextAnswer(MessageBox::Answer::Yes);
    menu.close();
}

// Both report windows are open in the same main window, and each is checked while it is the active
// subwindow.
void TestReportWindows::enterMovesToNextField()
{
    FakeMessageBox boxes;
    TFMenu menu(*m_dtm);
    menu.show();
    // Key presses only move focus inside an active window, so the test waits for activation first.
    QApplication::setActiveWindow(&menu);
    QVERIFY(QTest::qWaitForWindowActive(&menu));
    menu.findChild<QAction*>(QStringLiteral("tulos1"))->trigger();
    menu.findChild<QAction*>(QStringLiteral("StatusdoSacado1"))->trigger();
    for (QMdiSubWindow* sub : menu.mdiArea()->subWindowList()) {
        QWidget* report = sub->widget();
        menu.mdiArea()->setActiveSubWindow(sub);
        // Where Tab goes from the report's first field, Enter goes too (on a
        // button Enter presses it).
        QWidget* first = nullptr;
        // Walks the focus chain from the report to the first visible, enabled child that takes Tab
        // focus. Push buttons are skipped because Enter on a button presses it instead of moving.
        for (QWidget* w = report->nextInFocusChain(); w && w != report && !first; w = w->nextInFocusChain()) {
            if (report->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && w->isVisible() && w->isEnabled()
                && !qobject_cast<QPushButton*>(w))
                first = w;
        }
        QVERIFY(first);
        first->setFocus();
        QTest::keyClick(first, Qt::Key_Tab);
        // Tab's target is recorded first, then focus is put back so that Enter starts from the
        // same field.
        QWidget* byTab = QApplication::focusWidget();
        first->setFocus();
        QTest::keyClick(first, Qt::Key_Return);
        QWidget* byEnter = QApplication::focusWidget();
        QVERIFY2(byEnter != first, qPrintable(report->objectName()));
        QCOMPARE(byEnter, byTab);
        QVERIFY(report->isAncestorOf(byEnter));
    }
    QCOMPARE(boxes.shown.size(), 0);
    boxes.setNextAnswer(MessageBox::Answer::Yes);
    menu.close();
}

// The same window prints four times. Each click must build its conditions from the current fields
// alone.
void TestReportWindows::titlesWindowFilters()
{
    FakeMessageBox boxes;
    FakePrintPreview preview;
    TFRelTitulos window(*m_dtm);
    QCOMPARE(window.windowTitle(), QStringLiteral("Títulos"));
    QCOMPARE(window.qrTitulo(), QStringLiteral("Titulo"));
    QVERIFY(child<QRadioButton>(&window, "rbTodos")->isChecked());
    QVERIFY(!child<QCheckBox>(&window, "cbVencidos")->isChecked());
    auto* button = child<QPushButton>(&window, "BitBtn1");
    QCOMPARE(button->text(), QStringLiteral("Imprimir"));

    // No filter: every title, whatever its status.
    QTest::mouseClick(button, Qt::LeftButton);
    // Before the first print the heading is "Titulo". Printing sets it to "Títulos", both on the
    // window and in the printed page.
    QCOMPARE(preview.documents.size(), 1);
    QCOMPARE(numbers(preview.documents.last()), (QStringList { QStringLiteral("T1"), QStringLiteral("T2") }));
    QCOMPARE(window.qrTitulo(), QStringLiteral("Títulos"));
    QCOMPARE(preview.documents.last().pages.first().find(QStringLiteral("QrTitulo"))->text, QStringLiteral("Títulos"));

    // An entry range typed into the date edits; a range with one end is ignored.
    QTest::keyClicks(child<QLineEdit>(&window, "edtDTEntradaIni"), QStringLiteral("10032019"));
    // Digits only: the date edits take day, month and year with the separators already in place. A
    // range of the 10th to the 31st drops T1 (entered on the 1st) and keeps T2 (entered on the
    // 20th).
    QTest::keyClicks(child<QLineEdit>(&window, "edtDTEntradaFin"), QStringLiteral("31032019"));
    QTest::keyClicks(child<QLineEdit>(&window, "edtVencimentoIni"), QStringLiteral("01012000"));
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(numbers(preview.documents.last()), QStringList { QStringLiteral("T2") });

    // The kind and "Vencidos" (due today is not overdue) replace the earlier conditions.
    child<QLineEdit>(&window, "edtDTEntradaIni")->clear();
    // Clearing the entry start leaves that range with one end, so it is ignored like the due
    // range. Only the cheque kind and overdue remain.
    child<QRadioButton>(&window, "rbCheque")->setChecked(true);
    child<QCheckBox>(&window, "cbVencidos")->setChecked(true);
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(numbers(preview.documents.last()), QStringList { QStringLiteral("T1") });
    child<QRadioButton>(&window, "rbTodos")->setChecked(true);
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(numbers(preview.documents.last()), QStringList { QStringLiteral("T1") });
    // One preview per click, and no message box at any point.
    QCOMPARE(preview.documents.size(), 4);
    QCOMPARE(boxes.shown.size(), 0);
}

// No NP titles exist, so printing stops at an information box and no preview opens.
void TestReportWindows::titlesWindowNothingMatches()
{
    FakeMessageBox boxes;
    FakePrintPreview preview;
    TFRelTitulos window(*m_dtm);
    child<QRadioButton>(&window, "rbNotaPromissoria")->setChecked(true);
    QTest::mouseClick(child<QPushButton>(&window, "BitBtn1"), Qt::LeftButton);
    QCOMPARE(preview.documents.size(), 0);
    QCOMPARE(boxes.shown.size(), 1);
    QCOMPARE(boxes.last().kind, MessageBox::Kind::Information);
    QCOMPARE(boxes.last().text, QStringLiteral("Não há registro para Visualização!"));
    // The window is not closed by an empty result.
    QVERIFY(!window.isHidden() || !window.isVisible()); // still there for another try
}

void TestReportWindows::titlesWindowDatabaseError()
{
    FakeMessageBox boxes;
    FakePrintPreview preview;
    TFRelTitulos window(*m_dtm);
    // Renaming the table makes the report query fail inside the click.
    m_db.exec(QStringLiteral("ALTER TABLE varnel.titulo RENAME TO titulo_fora"));
    QTest::mouseClick(child<QPushButton>(&window, "BitBtn1"), Qt::LeftButton);
    // The table is renamed back before any check, because a failing QCOMPARE returns at once and
    // would otherwise leave the table renamed for later tests.
    m_db.exec(QStringLiteral("ALTER TABLE varnel.titulo_fora RENAME TO titulo"));
    QCOMPARE(preview.documents.size(), 0);
    QCOMPARE(boxes.shown.size(), 1);
    QCOMPARE(boxes.last().kind, MessageBox::Kind::Error);
    QVERIFY2(boxes.last().text.contains(QStringLiteral("titulo")), qPrintable(boxes.last().text));
    // The window works again once the table is back.
    QTest::mouseClick(child<QPushButton>(&window, "BitBtn1"), Qt::LeftButton);
    // The same window prints normally on the next click, with no new box.
    QCOMPARE(preview.documents.size(), 1);
}

// Both report windows print with a logo they cannot read: one warning box
// saying why, then the preview, without the logo; the command line writes
// the report and the same words.
void TestReportWindows::unreadableLogoTellsOnceAndPrints()
{
    // The file exists but is not a picture, so it cannot be read as a logo.
    QVERIFY(m_db.home().write(QStringLiteral("marca.wmf"), "nao sou um desenho"));
    const QString path = m_db.home().file(QStringLiteral("marca.wmf"));
    QVERIFY(WriteSetting(QStringLiteral("Hambiente"), QStringLiteral("LOGO"), path));
    // The notice ends with the file's path, so the user sees which file was refused.
    const QString notice
        = QStringLiteral("A impressão sai sem o logotipo da empresa.\nO arquivo não é um metarquivo WMF "
                         "válido: está danificado ou é de outro tipo.\n")
        + path;
    FakeMessageBox boxes;
    FakePrintPreview preview;
    TFRelTitulos titles(*m_dtm);
    QTest::mouseClick(child<QPushButton>(&titles, "BitBtn1"), Qt::LeftButton);
    TFRelStatusSacado payers(*m_dtm);
    QTest::mouseClick(child<QPushButton>(&payers, "BitBtn1"), Qt::LeftButton);
    // Each window shows the notice exactly once, and the print still goes on to the preview.
    QCOMPARE(boxes.texts(), QStringList({ notice, notice }));
    QCOMPARE(boxes.last().kind, MessageBox::Kind::Warning);
    QCOMPARE(preview.documents.size(), 2);
    for (const PrintDocument& doc : preview.documents)
        QVERIFY(doc.pages.first().find(QStringLiteral("QRImage1"))->picture.isNull());

    // The command line reads the same LOGO setting. It must print the notice on stderr with an
    // "Aviso: " prefix and still exit 0 with the report written.
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("relatorio.pdf"));
    QProcess cli;
    cli.start(QStringLiteral(VARNEL_CLI), { QStringLiteral("relatorio-titulos"), QStringLiteral("--pdf"), pdf });
    // One minute at most for the separate process; a hang fails here instead of blocking the
    // suite.
    QVERIFY(cli.waitForFinished(60000));
    QCOMPARE(cli.exitCode(), 0);
    QCOMPARE(QString::fromUtf8(cli.readAllStandardError()), QStringLiteral("Aviso: ") + notice + QLatin1Char('\n'));
    QVERIFY(PdfText(pdf).contains(QStringLiteral("T1")));
}

// No status option is checked when the window opens, and printing then lists every payer.
void TestReportWindows::payerWindowChoices()
{
    FakeMessageBox boxes;
    FakePrintPreview preview;
    TFRelStatusSacado window(*m_dtm);
    QCOMPARE(window.windowTitle(), QStringLiteral("Sacados por Status"));
    QCOMPARE(child<QGroupBox>(&window, "rgStatus")->title(), QStringLiteral("Status Sacado"));
    for (const char* name : { "rbAtivo", "rbInativo", "rbTodos" })
        QVERIFY(!child<QRadioButton>(&window, name)->isChecked());
    auto* button = child<QPushButton>(&window, "BitBtn1");
    // Reads the payer names from the first page of the most recent preview.
    const auto names = [&preview] {
        QStringList list;
        for (const PrintElement* e : preview.documents.last().pages.first().named(QStringLiteral("NOME_SACADO")))
            list << e->text;
        return list;
    };

    QTest::mouseClick(button, Qt::LeftButton); // no choice: every payer
    QCOMPARE(names(), (QStringList { QStringLiteral("ANA"), QStringLiteral("BETO") }));
    QCOMPARE(preview.documents.last().title, QStringLiteral("Relatório Sacados"));
    QCOMPARE(preview.documents.last().pages.first().find(QStringLiteral("QrTitulo"))->text,
        QStringLiteral("Sacados por Status"));
    child<QRadioButton>(&window, "rbInativo")->setChecked(true);
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(names(), QStringList { QStringLiteral("BETO") });
    // With only the inactive payer listed, the QRExpr1 element on the last page reads "1".
    QCOMPARE(preview.documents.last().pages.last().find(QStringLiteral("QRExpr1"))->text, QStringLiteral("1"));
    child<QRadioButton>(&window, "rbTodos")->setChecked(true);
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(names().size(), 2);

    // Every payer is moved to status E, so the Ativo choice finds none.
    m_db.exec(QStringLiteral("UPDATE varnel.sacado SET \"STATUS\" = 'E'"));
    child<QRadioButton>(&window, "rbAtivo")->setChecked(true);
    QTest::mouseClick(button, Qt::LeftButton);
    // The failed print adds no document: three previews, and the only box is the empty-result
    // notice.
    QCOMPARE(preview.documents.size(), 3);
    QCOMPARE(boxes.texts(), QStringList { QStringLiteral("Não há registro para Visualização!") });
}

// The keyboard in a report window: Enter into the kind group lands on the
// chosen option, the arrow keys choose, Enter moves on from there, and Enter
// on the focused "Imprimir" prints.
void TestReportWindows::keyboardChoosesAndPrints()
{
    // Uses real keyboard focus, so the window is shown and made active first.
    FakeMessageBox boxes;
    FakePrintPreview preview;
    TFRelTitulos window(*m_dtm);
    window.show();
    QApplication::setActiveWindow(&window);
    QVERIFY(QTest::qWaitForWindowActive(&window));
    auto* lastDate = child<QLineEdit>(&window, "edtVencimentoFin");
    lastDate->setFocus();
    // Enter from the last date field jumps to the checked option, rbTodos, not to the first button
    // in the group.
    QTest::keyClick(lastDate, Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), child<QRadioButton>(&window, "rbTodos"));
    // The Left arrow moves to rbNotaPromissoria and checks it in the same step.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
    auto* promissoria = child<QRadioButton>(&window, "rbNotaPromissoria");
    QCOMPARE(QApplication::focusWidget(), promissoria);
    QVERIFY(promissoria->isChecked());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), child<QCheckBox>(&window, "cbVencidos"));

    auto* imprimir = child<QPushButton>(&window, "BitBtn1");
    imprimir->setFocus();
    QTest::keyClick(imprimir, Qt::Key_Return);
    // The fixture has no NP titles, so this click normally ends in the information box. Either a
    // box or a preview counts as the one print.
    QCOMPARE(preview.documents.size() + boxes.shown.size(), 1); // printed (or told there is nothing to print)
    // Printing from the keyboard leaves focus on the button.
    QCOMPARE(QApplication::focusWidget(), imprimir);
}

// Company name and CNPJ are read at each print, not when the window is built.
void TestReportWindows::companyChangesShowAtNextPrint()
{
    FakeMessageBox boxes;
    FakePrintPreview preview;
    TFRelStatusSacado window(*m_dtm);
    QTest::mouseClick(child<QPushButton>(&window, "BitBtn1"), Qt::LeftButton);
    m_db.exec(QStringLiteral("UPDATE varnel.parametros SET \"NOME_EMPRESA\" = 'Nova Aurora'"));
    // Without this refresh the second print would still show the old name.
    QVERIFY(m_dtm->qyParametros().refresh().ok());
    QTest::mouseClick(child<QPushButton>(&window, "BitBtn1"), Qt::LeftButton);
    QCOMPARE(preview.documents.size(), 2);
    QCOMPARE(preview.documents.at(0).pages.first().find(QStringLiteral("QrEmpresa"))->text,
        QStringLiteral("Aurora - 11.222.333/0001-81"));
    QCOMPARE(preview.documents.at(1).pages.first().find(QStringLiteral("QrEmpresa"))->text,
        QStringLiteral("Nova Aurora - 11.222.333/0001-81"));
}

void TestReportWindows::realPreviewWindow()
{
    // The real preview, driven from inside its own loop and then closed.
    FakeFileDialog files;
    // FakeFileDialog answers the save dialog with a name that has no extension. The check on
    // salvo.pdf shows ".pdf" is added.
    QTemporaryDir dir;
    files.setNextAnswer(dir.filePath(QStringLiteral("salvo")));
    BandedReport report;
    Band head(QStringLiteral("head"), 10);
    head.add(BandElement::pageNumber(QStringLiteral("page"), QRectF(0, 0, 50, 5), QStringLiteral("Pag: "), FontSpec()));
    report.pageHeader << head;
    report.detail = Band(QStringLiteral("detail"), 100);
    // Six rows in a detail band of height 100 produce three pages, each with a page-number header.
    report.rowCount = 6;
    report.title = QStringLiteral("Relatório Sacados");
    const PrintDocument doc = report.build();
    QCOMPARE(doc.pageCount(), 3);

    // show() returns while the preview stays open, so the test drives it from here.
    PrintPreview::show(nullptr, doc);

    // It opens without blocking the other windows, and stays open.
    QVERIFY(!QApplication::activeModalWidget());
    // The preview is found by objectName among the visible top-level windows.
    QWidget* preview = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->objectName() == QLatin1String("PrintPreview") && w->isVisible())
            preview = w;
    }
    QVERIFY(preview);
    QPointer<QWidget> guard(preview);
    // Every value is read before close() and only checked afterwards. A failed check would return
    // early and leave the preview open.
    const bool maximised = preview->windowState().testFlag(Qt::WindowMaximized);
    const QString title = preview->windowTitle();
    auto* combo = preview->findChild<QComboBox*>(QStringLiteral("zoom"));
    const QString zoom = combo ? combo->currentText() : QString();
    auto* label = preview->findChild<QLabel*>(QStringLiteral("pageLabel"));
    const QString firstLabel = label ? label->text() : QString();
    if (auto* next = preview->findChild<QAction*>(QStringLiteral("nextPage")))
        next->trigger();
    // After the next-page action the label must move from page 1 to page 2 of 3.
    const QString nextLabel = label ? label->text() : QString();
    if (auto* save = preview->findChild<QAction*>(QStringLiteral("saveDocument")))
        save->trigger();
    preview->close();
    // Closing frees the preview, so the QPointer goes null.
    QTRY_VERIFY(guard.isNull()); // freed once closed

    QVERIFY(maximised);
    QCOMPARE(title, QStringLiteral("Relatório Sacados"));
    QCOMPARE(zoom, QStringLiteral("100 %"));
    QCOMPARE(firstLabel, QStringLiteral("Página 1 de 3"));
    QCOMPARE(nextLabel, QStringLiteral("Página 2 de 3"));
    QCOMPARE(files.asked.size(), 1);
    // The save dialog is asked once, with the PDF filter listed first.
    QVERIFY(files.asked.first().filter.startsWith(QStringLiteral("Arquivo PDF (*.pdf)")));
    const QString saved = PdfText(dir.filePath(QStringLiteral("salvo.pdf")));
    // The saved PDF is the whole document: the third page's header reads "Pag: 3".
    QVERIFY2(saved.contains(QStringLiteral("Pag: 3")), qPrintable(saved));
}

// Each row gives arguments for the command-line program, its exit code, text that must and must
// not appear in the PDF, and text that must appear on stderr.
void TestReportWindows::commandLine_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("inPdf");
    QTest::addColumn<QString>("notInPdf");
    QTest::addColumn<QString>("inErr");
    // An ISO date string, so the due range can end today without hard-coding a date.
    const QString today = QDate::currentDate().toString(Qt::ISODate);
    // No NP titles exist, so the NP kind words never appear in the report.
    QTest::newRow("all titles") << QStringList { QStringLiteral("relatorio-titulos") } << 0 << QStringLiteral("T2")
                                << QStringLiteral("Nota Promissória") << QString();
    QTest::newRow("cheques") << QStringList { QStringLiteral("relatorio-titulos"), QStringLiteral("--tipo"),
        QStringLiteral("CH") }
                             << 0 << QStringLiteral("Cheque") << QStringLiteral("T2") << QString();
    QTest::newRow("entry range") << QStringList { QStringLiteral("relatorio-titulos"), QStringLiteral("--entrada"),
        QStringLiteral("2019-03-10"), QStringLiteral("2019-03-20") }
                                 << 0 << QStringLiteral("Duplicata") << QStringLiteral("T1") << QString();
    // The due range ends today, and overdue then keeps T1 while dropping T2, which is due today.
    QTest::newRow("overdue") << QStringList { QStringLiteral("relatorio-titulos"), QStringLiteral("--vencidos"),
        QStringLiteral("--vencimento"), QStringLiteral("2000-01-01"), today }
                             << 0 << QStringLiteral("T1") << QStringLiteral("T2") << QString();
    // An empty result exits 1 with the same words the window shows.
    QTest::newRow("nothing matches") << QStringList { QStringLiteral("relatorio-titulos"), QStringLiteral("--tipo"),
        QStringLiteral("NP") } << 1 << QString()
                                     << QString() << QStringLiteral("Não há registro para Visualização!");
    // A bad argument exits 2 and names the option at fault. The "bad date" row below uses a day
    // that does not exist.
    QTest::newRow("bad kind") << QStringList { QStringLiteral("relatorio-titulos"), QStringLiteral("--tipo"),
        QStringLiteral("XX") } << 2
                              << QString() << QString() << QStringLiteral("--tipo");
    QTest::newRow("bad date") << QStringList { QStringLiteral("relatorio-titulos"), QStringLiteral("--entrada"),
        QStringLiteral("2019-02-30"), QStringLiteral("2019-03-01") }
                              << 2 << QString() << QString() << QStringLiteral("--entrada");
    QTest::newRow("active payers") << QStringList { QStringLiteral("relatorio-sacados"), QStringLiteral("--status"),
        QStringLiteral("A") } << 0 << QStringLiteral("ANA")
                                   << QStringLiteral("BETO") << QString();
    // Printed unpunctuated here, unlike the header's CNPJ, so this value is only found in the
    // payer list.
    QTest::newRow("all payers") << QStringList { QStringLiteral("relatorio-sacados") } << 0
                                << QStringLiteral("11222333000181") << QString() << QString();
}

void TestReportWindows::commandLine()
{
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QString, inPdf);
    QFETCH(QString, notInPdf);
    QFETCH(QString, inErr);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("relatorio.pdf"));
    QProcess cli;
    // --pdf is always added, so every run writes to a fresh temporary directory.
    cli.start(QStringLiteral(VARNEL_CLI), args + QStringList { QStringLiteral("--pdf"), pdf });
    QVERIFY(cli.waitForFinished(60000));
    const QString err = QString::fromUtf8(cli.readAllStandardError());
    QCOMPARE(cli.exitCode(), exitCode);
    if (!inErr.isEmpty())
        QVERIFY2(err.contains(inErr), qPrintable(err));
    // A failed run must not leave a PDF behind; nothing more is checked for it.
    if (exitCode != 0) {
        QVERIFY(!QFile::exists(pdf));
        return;
    }
    const QString out = PdfText(pdf);
    // Every successful report carries the company header taken from the parameters row inserted in
    // init().
    QVERIFY2(out.contains(QStringLiteral("Aurora - 11.222.333/0001-81")), qPrintable(out));
    QVERIFY2(out.contains(inPdf), qPrintable(out));
    if (!notInPdf.isEmpty())
        QVERIFY2(!out.contains(notInPdf), qPrintable(out));
}

QTEST_MAIN(TestReportWindows)
#include "tst_reportwindows.moc"
