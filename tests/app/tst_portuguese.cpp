// The program's language set-up: the locale and Qt's own texts in pt_BR,
// whatever the machine's locale.

#include "common/Portuguese.h"
#include "support/CliRun.h"
#include "ui/FileDialog.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLocale>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeView>

class TestPortuguese : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void localeIsBrazilian();
    void standardDialogsSpeakPortuguese();
    void fileDialogsWriteBrazilianDatesAndSizes();
    void cliTerminalFreeOfQtStartUpWords();
};

void TestPortuguese::initTestCase()
{
    // As on a machine set up in English.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QVERIFY2(UseBrazilianPortuguese(), "Qt's pt_BR catalogue (qt6-translations-l10n) was not loaded");
    // A second call must still report success.
    QVERIFY(UseBrazilianPortuguese()); // a second call changes nothing
}

void TestPortuguese::localeIsBrazilian()
{
    const QLocale locale;
    QCOMPARE(locale.name(), QStringLiteral("pt_BR"));
    // Brazilian format: a dot groups the thousands and a comma marks the decimals.
    QCOMPARE(locale.toString(1234567.5, 'f', 2), QStringLiteral("1.234.567,50"));
    QCOMPARE(locale.toString(QDate(2026, 12, 13), QLocale::ShortFormat), QStringLiteral("13/12/2026"));
    QCOMPARE(locale.monthName(12), QStringLiteral("dezembro"));
}

void TestPortuguese::standardDialogsSpeakPortuguese()
{
    QFileDialog files(nullptr, QStringLiteral("Salvar relatório"));
    // Qt's own dialog is forced so that its button box exists as a child widget the test can find.
    files.setOption(QFileDialog::DontUseNativeDialog);
    files.setAcceptMode(QFileDialog::AcceptSave);
    auto* buttons = files.findChild<QDialogButtonBox*>();
    QVERIFY(buttons);
    QCOMPARE(buttons->button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Cancelar"));
    // The '&' mnemonic marker is stripped before comparing.
    QCOMPARE(buttons->button(QDialogButtonBox::Save)->text().remove(QLatin1Char('&')), QStringLiteral("Salvar"));

    // The calendar drop-down names its months in Portuguese.
    QCalendarWidget calendar;
    calendar.setCurrentPage(2026, 12);
    calendar.show();
    auto* month = calendar.findChild<QToolButton*>(QStringLiteral("qt_calendar_monthbutton"));
    QVERIFY(month);
    QCOMPARE(month->text(), QStringLiteral("dezembro"));
}

// The file list of the program's dialogs: "13/12/2026 10:00" and "1,1 kB",
// not the machine's "13 Dec 2026" and "1.12 KiB".
void TestPortuguese::fileDialogsWriteBrazilianDatesAndSizes()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QFile file(folder.filePath(QStringLiteral("remessa.xml")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // 1150 bytes: the list must show this as 1,1 in decimal kB, not as KiB.
    file.write(QByteArray(1150, 'x'));
    file.close();
    // setFileTime needs an open file; Append opens it without truncating the 1150 bytes.
    QVERIFY(file.open(QIODevice::Append));
    QVERIFY(file.setFileTime(QDateTime(QDate(2026, 12, 13), QTime(10, 0)), QFileDevice::FileModificationTime));
    file.close();

    std::unique_ptr<QFileDialog> dialog(FileDialog::createDialog(
        nullptr, FileDialog::Mode::Open, QStringLiteral("Abrir"), folder.path(), QStringLiteral("Xml|*.xml")));
    dialog->setViewMode(QFileDialog::Detail);
    dialog->show();
    auto* list = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
    QVERIFY(list);
    QAbstractItemModel* model = list->model();
    const QModelIndex root = list->rootIndex();
    // The file model reads the folder asynchronously, so the test waits for the row.
    QTRY_COMPARE(model->rowCount(root), 1);
    QCOMPARE(model->index(0, 0, root).data().toString(), QStringLiteral("remessa.xml"));
    QCOMPARE(model->index(0, 1, root).data().toString(), QStringLiteral("1,1 kB"));
    // Column 1 is the size and column 3 the modification time in the dialog's detail view.
    QCOMPARE(model->index(0, 3, root).data().toString(), QStringLiteral("13/12/2026 10:00"));
}

// varnel-cli on a machine without a session (no XDG_RUNTIME_DIR, no
// display): the terminal shows the command's own words only.
void TestPortuguese::cliTerminalFreeOfQtStartUpWords()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Removing these variables imitates a machine with no session. Any word Qt prints to the
    // terminal at start-up then lands in err, which must stay empty.
    env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    const CliRun run = RunCli(QStringLiteral(VARNEL_CLI_PATH), { QStringLiteral("--version") }, env);
    // The command must succeed and print its own version line.
    QCOMPARE(run.status, 0);
    QVERIFY(run.out.startsWith(QStringLiteral("Varnel ")));
    QCOMPARE(run.err, QString());
}

QTEST_MAIN(TestPortuguese)
#include "tst_portuguese.moc"
