// The title selection window: search, ticks, payer choice, generation and
// its messages, and its single modeless instance from the main window.

#include "RemittanceFixture.h"
#include "app/TFMenu.h"
#include "common/BrazilianFormat.h"
#include "common/FailureText.h"
#include "common/IniFile.h"
#include "data/ConnectionSettings.h"
#include "data/Sql.h"
#include "data/TDTM.h"
#include "payers/TFCadSacado.h"
#include "remittance/RemittanceService.h"
#include "remittance/TFConsulta.h"
#include "support/ComboCheck.h"
#include "support/FakeDialogs.h"
#include "support/GridCheck.h"
#include "titles/TFCadTitulo.h"
#include "ui/DateEdit.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWindow>

using namespace RemittanceFixture;

// Each test function, and each data row, starts from the state init() builds: no titles, a fresh
// Pendentes folder, the company with counter 41 and three payers. The windows are real and are
// driven through their child controls, found by object name.
class TestConsulta : public QObject {
    Q_OBJECT
private slots:
    // Runs once, before any test. It builds the database that every test shares, and on failure
    // reports its error text.
    void initTestCase();
    // Runs before every test function and before each data row, so no test sees titles, files or a
    // counter value left by another.
    void init();

    // Each row gives three things: whether a start date is set, the single information box
    // expected, and the object name of the field that must end up with the focus.
    void datesRequired_data();
    void datesRequired();
    void oneOfFiveUntickedComesBack();
    void allGeneratedThenNothingFound();
    void generateOnEmptyList();
    void noTickedTitle();
    // The remittance file is made impossible to write, and the test checks that nothing in the
    // database moves.
    void failureShowsReasonAndSearchesAgain();
    void errorBoxShowsReasonOnItsOwnLine();
    void titleSentElsewhere_data();
    void titleSentElsewhere();
    void unreachableDatabaseKeepsTheTicks();
    void lostConnectionGeneratesOnANewOne();
    void payerChoice();
    void chosenNumberWrittenWhole();
    void payerStoredPunctuatedFoundByDigits();
    void otherWindowIsNotLeavingTheField();
    void kindInWordsAndFooter();
    void gridShowsDataWhole();
    void menuKeepsOneInstance();
    void payerDropDownWholeAlphabeticalEightRows();
    void oneLookWithTheRegisters();
    void termAskedForTheCustodiansLayout();

private:
    // A unique_ptr member is destroyed in reverse order of declaration, so w goes before dtm and
    // the window never outlives the connection object it was built on. The raw pointers are
    // children of w and are valid only while w lives.
    struct Window {
        std::unique_ptr<TDTM> dtm;
        std::unique_ptr<TFConsulta> w;
        DateEdit* data1;
        DateEdit* data2;
        QLineEdit* cod;
        QComboBox* sacado;
        QToolButton* pesquisar;
        QToolButton* gerar;
        QAbstractItemModel* model;
        QLabel* total;
    };
    // Builds a window on its own fresh TDTM from m_db, shows it, waits until it is active and
    // looks up its controls. No search is run.
    Window open();
    // Titles 1 to count of one payer, entered on the day, listed in a new window.
    Window openListing(int count);
    void setPeriod(Window& w, const QDate& a, const QDate& b);
    // Returns the title numbers listed in the grid, sorted.
    QList<int> listedCodes(Window& w);
    TestDatabase m_db;
    // The fixed day used both as the entry date of every fixture title and as both ends of the
    // searched period.
    const QDate m_day { 2024, 5, 10 };
};

void TestConsulta::initTestCase()
{
    QVERIFY2(m_db.create(), qPrintable(m_db.error()));
}

void TestConsulta::init()
{
    // Empties the tables and resets the Pendentes folder. Each test can then compare
    // pendentesEntries and countStatus against only what it did itself.
    QVERIFY(clearAll(m_db));
    resetPendentes(m_db);
    // The tests read 41 back through counter() when nothing was generated, and 42 with a _42.xml
    // file after one remittance.
    addCompany(m_db, 41);
    // Payer 1 holds an 11-digit CPF and payer 2 a 14-digit CNPJ. Payer 3 has status "E" and no
    // document, and payerChoice still expects it in the drop-down.
    m_db.addPayer(1, QStringLiteral("ANA PAGADORA"), QStringLiteral("52998224725"));
    m_db.addPayer(2, QStringLiteral("BETA COMERCIO LTDA"), QStringLiteral("11222333000181"));
    m_db.addPayer(3, QStringLiteral("CARLOS RETIRADO"), QString(), QStringLiteral("E"));
}

TestConsulta::Window TestConsulta::open()
{
    Window w;
    w.dtm = m_db.newDtm();
    w.w = std::make_unique<TFConsulta>(*w.dtm);
    // The unique_ptr owns the window. Left on, delete-on-close would destroy it a second time when
    // the window is closed; menuKeepsOneInstance shows the window destroys itself when closed.
    w.w->setAttribute(Qt::WA_DeleteOnClose, false);
    w.w->show();
    w.w->activateWindow();
    // QVERIFY returns from the function it sits in, and open() must return a Window. The lambda
    // gives the macro a void function, so a failure is still recorded while open() goes on.
    [&] { QVERIFY(QTest::qWaitForWindowActive(w.w.get())); }();
    w.data1 = w.w->findChild<DateEdit*>(QStringLiteral("edtData1"));
    w.data2 = w.w->findChild<DateEdit*>(QStringLiteral("edtData2"));
    w.cod = w.w->findChild<QLineEdit*>(QStringLiteral("edtCod"));
    w.sacado = w.w->findChild<QComboBox*>(QStringLiteral("edtSacado"));
    w.pesquisar = w.w->findChild<QToolButton*>(QStringLiteral("BitBtn1"));
    w.gerar = w.w->findChild<QToolButton*>(QStringLiteral("BitBtn2"));
    w.model = w.w->findChild<QTableView*>(QStringLiteral("cxGrid1"))->model();
    w.total = w.w->findChild<QLabel*>(QStringLiteral("lblTotal"));
    return w;
}

TestConsulta::Window TestConsulta::openListing(int count)
{
    // Title i gets number i and payer 1. listedCodes depends on the number being equal to the
    // code.
    for (int i = 1; i <= count; ++i)
        m_db.addTitle({ { QStringLiteral("NUM_TITULO"), QString::number(i) }, { QStringLiteral("COD_SACADO"), 1 },
            { QStringLiteral("DATA_ENTRADA"), m_day } });
    Window w = open();
    setPeriod(w, m_day, m_day);
    // Searches right away, so the returned window already shows count rows, all ticked.
    QTest::mouseClick(w.pesquisar, Qt::LeftButton);
    return w;
}

void TestConsulta::setPeriod(Window& w, const QDate& a, const QDate& b)
{
    w.data1->setDate(a);
    w.data2->setDate(b);
}

QList<int> TestConsulta::listedCodes(Window& w)
{
    // The codes are not shown: read them back through the titles' numbers,
    // which the fixtures make equal to the codes.
    QList<int> out;
    for (int r = 0; r < w.model->rowCount(); ++r)
        out << w.model->index(r, 1).data().toInt();
    // Sorted so the comparisons do not depend on the order the grid chooses.
    std::sort(out.begin(), out.end());
    return out;
}

void TestConsulta::datesRequired_data()
{
    QTest::addColumn<bool>("withStart");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focused");
    QTest::newRow("no start") << false << QStringLiteral("Informe a Data Inicial!") << QStringLiteral("edtData1");
    QTest::newRow("no end") << true << QStringLiteral("Informe a Data Final!") << QStringLiteral("edtData2");
}

void TestConsulta::datesRequired()
{
    QFETCH(bool, withStart);
    QFETCH(QString, message);
    QFETCH(QString, focused);
    FakeMessageBox boxes;
    Window w = open();
    // Opening the window runs no search.
    QCOMPARE(w.model->rowCount(), 0);
    if (withStart)
        w.data1->setDate(m_day);
    // Focus is put somewhere else first, so the check below proves the window moved it to the
    // missing date.
    w.cod->setFocus();
    QTest::mouseClick(w.pesquisar, Qt::LeftButton);
    QCOMPARE(boxes.texts(), QStringList { message });
    QCOMPARE(int(boxes.last().kind), int(MessageBox::Kind::Information));
    QCOMPARE(QApplication::focusWidget()->objectName(), focused);
}

void TestConsulta::oneOfFiveUntickedComesBack()
{
    // The payer i % 2 + 1 gives titles 1 to 5 the payers 2, 1, 2, 1, 2. The list therefore covers
    // two payers.
    for (int i = 1; i <= 5; ++i)
        m_db.addTitle({ { QStringLiteral("NUM_TITULO"), QString::number(i) },
            { QStringLiteral("COD_SACADO"), i % 2 + 1 }, { QStringLiteral("DATA_ENTRADA"), m_day } });
    FakeMessageBox boxes;
    Window w = open();
    setPeriod(w, m_day, m_day);
    QTest::mouseClick(w.pesquisar, Qt::LeftButton);
    QCOMPARE(w.model->rowCount(), 5);
    int untickedRow = -1;
    // Every row starts ticked. The loop finds the row of title 3; if title 3 were not listed,
    // untickedRow would stay -1.
    for (int r = 0; r < 5; ++r) {
        QCOMPARE(w.model->index(r, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
        if (w.model->index(r, 1).data().toInt() == 3)
            untickedRow = r;
    }
    // Only title 3 is unticked, so four titles are left to generate.
    QVERIFY(w.model->setData(w.model->index(untickedRow, 0), Qt::Unchecked, Qt::CheckStateRole));

    QTest::mouseClick(w.gerar, Qt::LeftButton);
    // A title is still listed: a notice tells which file went out, under
    // which number, with how many titles.
    QCOMPARE(boxes.texts(),
        QStringList { QStringLiteral("Arquivo %1_42.xml gerado na pasta Pendentes: remessa 42 com 4 títulos.")
                          .arg(kCompanyCnpj) });
    // One remittance consumed one number: 41 becomes 42.
    QCOMPARE(counter(m_db), 42);
    QCOMPARE(
        m_db.scalar(QStringLiteral("SELECT count(*) FROM varnel.titulo WHERE \"STATUS\" = 'E' AND \"REMESSA\" = 42"))
            .toInt(),
        4);
    // Exactly one file, named from the company CNPJ and the remittance number.
    QCOMPARE(pendentesEntries(m_db), QStringList { kCompanyCnpj + QStringLiteral("_42.xml") });
    QCOMPARE(
        lines(m_db.home().read(QStringLiteral("Pendentes/") + kCompanyCnpj + QStringLiteral("_42.xml"))).size(), 74);
    // The follow-up search lists the fifth again, ticked, still open.
    QCOMPARE(listedCodes(w), QList<int> { 3 });
    QCOMPARE(w.model->index(0, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
    // Column 14 is the status, and "A" means title 3 was not sent.
    QCOMPARE(w.model->index(0, 14).data().toString(), QStringLiteral("A"));
}

void TestConsulta::allGeneratedThenNothingFound()
{
    m_db.addTitle({ { QStringLiteral("NUM_TITULO"), QStringLiteral("1") }, { QStringLiteral("COD_SACADO"), 1 },
        { QStringLiteral("DATA_ENTRADA"), m_day } });
    m_db.addTitle({ { QStringLiteral("NUM_TITULO"), QStringLiteral("2") }, { QStringLiteral("COD_SACADO"), 2 },
        { QStringLiteral("DATA_ENTRADA"), m_day } });
    FakeMessageBox boxes;
    Window w = open();
    setPeriod(w, m_day, m_day);
    QTest::mouseClick(w.pesquisar, Qt::LeftButton);
    QCOMPARE(w.model->rowCount(), 2);
    QTest::mouseClick(w.gerar, Qt::LeftButton);
    // Nothing was left in the list, so the summary box replaces the per-file notice.
    QCOMPARE(boxes.texts(), QStringList { QStringLiteral("Foram Gerados Todos os Arquivos!") });
    QCOMPARE(w.model->rowCount(), 0);
    QCOMPARE(countStatus(m_db, QStringLiteral("E")), 2);
    // Both titles now have status "E", so the same period finds nothing.
    QTest::mouseClick(w.pesquisar, Qt::LeftButton);
    QCOMPARE(boxes.texts().last(), QStringLiteral("Não Existe Títulos com os Dados Informados!"));
}

void TestConsulta::generateOnEmptyList()
{
    FakeMessageBox boxes;
    Window w = open();
    // Clicked before any search, on an empty grid. Nothing is generated and no number is consumed.
    QTest::mouseClick(w.gerar, Qt::LeftButton);
    setPeriod(w, m_day, m_day);
    QTest::mouseClick(w.pesquisar, Qt::LeftButton);
    QCOMPARE(boxes.texts(),
        (QStringList { QStringLiteral("Não Existe Títulos para Gerar Arquivo!"),
            QStringLiteral("Não Existe Títulos com os Dados Informados!") }));
    QCOMPARE(counter(m_db), 41);
}

void TestConsulta::noTickedTitle()
{
    m_db.addTitle({ { QStringLiteral("NUM_TITULO"), QStringLiteral("1") }, { QStringLiteral("COD_SACADO"), 1 },
        { QStringLiteral("DATA_ENTRADA"), m_day } });
    FakeMessageBox boxes;
    Window w = open();
    setPeriod(w, m_day, m_day);
    QTest::mouseClick(w.pesquisar, Qt::LeftButton);
    // Unticks the only title, so the list is not empty but nothing in it is ticked.
    QVERIFY(w.model->setData(w.model->index(0, 0), Qt::Unchecked, Qt::CheckStateRole));
    QTest::mouseClick(w.gerar, Qt::LeftButton);
    QCOMPARE(boxes.texts(), QStringList { QStringLiteral("Nenhum Título Marcado para Gerar Arquivo!") });
    QCOMPARE(counter(m_db), 41);
    QCOMPARE(countStatus(m_db, QStringLiteral("A")), 1);
    QCOMPARE(w.model->rowCount(), 1);
    QVERIFY(pendentesEntries(m_db).isEmpty());
}

void TestConsulta::failureShowsReasonAndSearchesAgain()
{
    m_db.addTitle({ { QStringLiteral("NUM_TITULO"), QStringLiteral("1") }, { QStringLiteral("COD_SACADO"), 1 },
        { QStringLiteral("DATA_ENTRADA"), m_day } });
    FakeMessageBox boxes;
    Window w = open();
    setPeriod(w, m_day, m_day);
    QTest::mouseClick(w.pesquisar, Qt::LeftButton);
    // Replaces the Pendentes folder with a plain file of the same name, so writing the remittance
    // file there must fail.
    QVERIFY(QDir(pendentes(m_db)).removeRecursively());
    QVERIFY(m_db.home().write(QStringLiteral("Pendentes"), "x"));
    QTest::mouseClick(w.gerar, Qt::LeftButton);
    // Restores the folder right after the click, before any check can return early from the test.
    resetPendentes(m_db);
    QCOMPARE(boxes.shown.size(), 1);
    QCOMPARE(int(boxes.last().kind), int(MessageBox::Kind::Information));
    QVERIFY2(boxes.last().text.startsWith(QStringLiteral("Erro ao gerar arquivo\r")), qPrintable(boxes.last().text));
    // A reason follows the fixed prefix; it is not just the prefix.
    QVERIFY(boxes.last().text.size() > QStringLiteral("Erro ao gerar arquivo\r").size());
    // The failed generation leaves the counter and the title's status as they were.
    QCOMPARE(counter(m_db), 41);
    QCOMPARE(countStatus(m_db, QStringLiteral("A")), 1);
    QCOMPARE(w.model->rowCount(), 1); // the follow-up search ran
}

void TestConsulta::errorBoxShowsReasonOnItsOwnLine()
{
    // The real box: the carriage return before the reason is a line break.
    m_db.addTitle({ { QStringLiteral("NUM_TITULO"), QStringLiteral("1") }, { QStringLiteral("COD_SACADO"), 1 },
        { QStringLiteral("DATA_ENTRADA"), m_day } });
    Window w = open();
    setPeriod(w, m_day, m_day);
    QTest::mouseClick(w.pesquisar, Qt::LeftButton);
    QCOMPARE(w.model->rowCount(), 1);
    QVERIFY(QDir(pendentes(m_db)).removeRecursively());
    QVERIFY(m_db.home().write(QStringLiteral("Pendentes"), "x"));
    // No fake here. The click blocks in the real modal box's own event loop, so a timer firing
    // every 10 ms finds the active QMessageBox, keeps its text and accepts it.
    QStringList shown;
    QTimer answer;
    connect(&answer, &QTimer::timeout, this, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            shown << box->text();
            box->accept();
        }
    });
    answer.start(10);
    QTest::mouseClick(w.gerar, Qt::LeftButton);
    answer.stop();
    resetPendentes(m_db);
    QCOMPARE(shown.size(), 1);
    QVERIFY2(shown.first().startsWith(QStringLiteral("Erro ao gerar arquivo\n")), qPrintable(shown.first()));
    // The displayed text holds no carriage return at all, since the "\r" the fake box receives was
    // turned into "\n".
    QVERIFY(!shown.first().contains(QLatin1Char('\r')));
}

void TestConsulta::titleSentElsewhere_data()
{
    QTest::addColumn<int>("listed");
    QTest::addColumn<QList<int>>("left");
    // With three listed, title 2 goes elsewhere and 1 and 3 stay. With one listed, title 1 goes
    // and the list ends empty.
    QTest::newRow("one of three") << 3 << QList<int> { 1, 3 };
    QTest::newRow("the only one") << 1 << QList<int> {};
}

// Another workstation sends title 2 after this window listed it: one box
// says so, nothing is generated, and the list read again leaves it out (no
// word of files generated when nothing is left).
void TestConsulta::titleSentElsewhere()
{
    QFETCH(int, listed);
    QFETCH(QList<int>, left);
    FakeMessageBox boxes;
    Window w = openListing(listed);
    QCOMPARE(w.model->rowCount(), listed);
    auto other = m_db.newDtm();
    // The only title when a single one is listed, otherwise the middle one.
    const int taken = listed == 1 ? 1 : 2;
    // A second TDTM stands for the other workstation. It generates straight through the service,
    // consuming number 42.
    QVERIFY(RemittanceService(*other).generate({ taken }).ok());
    QCOMPARE(counter(m_db), 42);
    // Removes that workstation's file, so the empty Pendentes check below is about this window
    // alone.
    QVERIFY(QFile::remove(pendentes(m_db) + QStringLiteral("/") + kCompanyCnpj + QStringLiteral("_42.xml")));

    QTest::mouseClick(w.gerar, Qt::LeftButton);
    QCOMPARE(boxes.shown.size(), 1);
    QVERIFY2(boxes.last().text.startsWith(QStringLiteral("Erro ao gerar arquivo\rO título %1 ").arg(taken)),
        qPrintable(boxes.last().text));
    // Still 42: the window consumed no number for the rest of its list.
    QCOMPARE(counter(m_db), 42);
    // Only the title taken elsewhere left the open status.
    QCOMPARE(countStatus(m_db, QStringLiteral("A")), listed - 1);
    QVERIFY(pendentesEntries(m_db).isEmpty());
    QCOMPARE(listedCodes(w), left);
}

// The database gone between the search and "Gerar Arquivo": one box, and
// the list with the user's ticks stays for the next try.
void TestConsulta::unreachableDatabaseKeepsTheTicks()
{
    FakeMessageBox boxes;
    Window w = openListing(3);
    QCOMPARE(w.model->rowCount(), 3);
    // Unticks the middle row and keeps its title number, because the row order is not fixed.
    QVERIFY(w.model->setData(w.model->index(1, 0), Qt::Unchecked, Qt::CheckStateRole));
    const int unticked = w.model->index(1, 1).data().toInt();

    // Only the window's own TDTM is redirected. m_db keeps its connection, so the checks below
    // still reach the database.
    const ConnectionSettings good = w.dtm->settings();
    ConnectionSettings unreachable = good;
    unreachable.host = QStringLiteral("127.0.0.1");
    unreachable.port = 1; // nothing listens there
    w.dtm->setSettings(unreachable);
    QTest::mouseClick(w.gerar, Qt::LeftButton);
    QCOMPARE(boxes.shown.size(), 1);
    // What failed in words, then the client library's own reason on the next line.
    const QString said = boxes.last().text;
    QCOMPARE(said, QStringLiteral("Erro ao gerar arquivo\r") + DatabaseConnectFailureText());
    const QString detail = boxes.last().detail;
    // Either the host or the word "connect" is accepted, since the client library's wording is not
    // fixed here.
    QVERIFY2(
        detail.contains(QStringLiteral("127.0.0.1")) || detail.contains(QStringLiteral("connect")), qPrintable(detail));
    QCOMPARE(listedCodes(w), (QList<int> { 1, 2, 3 }));
    // Each row keeps its tick except the one title the user unticked.
    for (int r = 0; r < 3; ++r)
        QCOMPARE(w.model->index(r, 0).data(Qt::CheckStateRole).toInt(),
            int(w.model->index(r, 1).data().toInt() == unticked ? Qt::Unchecked : Qt::Checked));
    QCOMPARE(counter(m_db), 41);
    QCOMPARE(countStatus(m_db, QStringLiteral("A")), 3);

    // Back again: the same list generates, the unticked title still listed.
    w.dtm->setSettings(good);
    // The same list is generated once the settings are good again: the two ticked titles in
    // remittance 42.
    QTest::mouseClick(w.gerar, Qt::LeftButton);
    QCOMPARE(boxes.shown.size(), 2);
    QVERIFY2(boxes.last().text.endsWith(QStringLiteral("_42.xml gerado na pasta Pendentes: remessa 42 com 2 títulos.")),
        qPrintable(boxes.last().text));
    QCOMPARE(countStatus(m_db, QStringLiteral("E")), 2);
}

// The server ends the window's connection between the search and "Gerar
// Arquivo": one box says the connection was lost, and the list read again
// on a new connection keeps the user's ticks, so that trying again never
// sends a title the user left out.
// The server ended the program's connection while the list was open (a
// restart, an idle time-out): generating begins on a new connection and
// sends what the user ticked, and only that.
void TestConsulta::lostConnectionGeneratesOnANewOne()
{
    FakeMessageBox boxes;
    Window w = openListing(3);
    int row = -1;
    // Finds the row of title 2, which is the one to untick.
    for (int r = 0; r < 3; ++r)
        row = w.model->index(r, 1).data().toInt() == 2 ? r : row;
    QVERIFY(w.model->setData(w.model->index(row, 0), Qt::Unchecked, Qt::CheckStateRole));
    // Asks the window's own connection for its PostgreSQL backend pid. The separate m_db
    // connection then ends that backend with pg_terminate_backend.
    auto pid = RunSql(*w.dtm, QStringLiteral("select pg_backend_pid()"));
    QVERIFY(pid && pid->next());
    QVERIFY(m_db.scalar(QStringLiteral("select pg_terminate_backend(:p)"), { { QStringLiteral("p"), pid->value(0) } })
                .toBool());

    QTest::mouseClick(w.gerar, Qt::LeftButton);
    QCOMPARE(boxes.shown.size(), 1);
    // Only the two ticked titles went out, so title 2 is the single open title listed afterwards.
    QVERIFY2(boxes.last().text.contains(QStringLiteral("remessa 42 com 2 títulos")), qPrintable(boxes.last().text));
    QCOMPARE(counter(m_db), 42);
    QCOMPARE(countStatus(m_db, QStringLiteral("A")), 1);
    QCOMPARE(listedCodes(w), QList<int> { 2 });
}

void TestConsulta::payerChoice()
{
    m_db.addTitle({ { QStringLiteral("NUM_TITULO"), QStringLiteral("1") }, { QStringLiteral("COD_SACADO"), 1 },
        { QStringLiteral("DATA_ENTRADA"), m_day } });
    m_db.addTitle({ { QStringLiteral("NUM_TITULO"), QStringLiteral("2") }, { QStringLiteral("COD_SACADO"), 2 },
        { QStringLiteral("DATA_ENTRADA"), m_day } });
    m_db.addTitle({ { QStringLiteral("NUM_TITULO"), QStringLiteral("3") }, { QStringLiteral("COD_SACADO"), 3 },
        { QStringLiteral("DATA_ENTRADA"), m_day } });
    FakeMessageBox boxes;
    Window w = open();
    setPeriod(w, m_day, m_day);
    // Three payers are listed, payer 3 with status "E" among them, and none is chosen when the
    // window opens.
    QCOMPARE(w.sacado->count(), 3); // every payer, the retired one too
    QCOMPARE(w.sacado->currentIndex(), -1);

    // Choosing by name puts the number into edtCod and narrows the search.
    w.sacado->setCurrentIndex(w.sacado->findText(QStringLiteral("BETA COMERCIO LTDA")));
    // Choosing a name writes that payer's document into edtCod.
    QCOMPARE(w.cod->text(), QStringLiteral("11222333000181"));
    QTest::mouseClick(w.pesquisar, Qt::LeftButton);
    QCOMPARE(listedCodes(w), QList<int> { 2 });

    // Emptying edtCod removes the choice: all payers again.
    w.cod->clear();
    // Clearing edtCod also clears the drop-down's choice.
    QCOMPARE(w.sacado->currentIndex(), -1);
    QTest::mouseClick(w.pesquisar, Qt::LeftButton);
    QCOMPARE(listedCodes(w), (QList<int> { 1, 2, 3 }));

    // A typed registered CPF and Enter show the payer's name.
    w.cod->setFocus();
    QTest::keyClicks(w.cod, QStringLiteral("52998224725"));
    QTest::keyClick(w.cod, Qt::Key_Return);
    // Enter on a registered number moves the focus to the drop-down and selects that payer.
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w.sacado));
    QCOMPARE(w.sacado->currentText(), QStringLiteral("ANA PAGADORA"));
    QTest::mouseClick(w.pesquisar, Qt::LeftButton);
    QCOMPARE(listedCodes(w), QList<int> { 1 });

    // A valid number that no payer holds lists nothing.
    w.cod->clear();
    w.cod->setFocus();
    QTest::keyClicks(w.cod, QStringLiteral("11144477735"));
    QTest::keyClick(w.cod, Qt::Key_Return);
    QCOMPARE(w.sacado->currentIndex(), -1);
    // No payer holds this number: no choice is made, the typed number is kept and the search lists
    // nothing.
    QCOMPARE(w.cod->text(), QStringLiteral("11144477735"));
    boxes.clear();
    QTest::mouseClick(w.pesquisar, Qt::LeftButton);
    QCOMPARE(boxes.texts(), QStringList { QStringLiteral("Não Existe Títulos com os Dados Informados!") });
    QCOMPARE(w.model->rowCount(), 0);

    // Twelve digits: warning, field emptied and focused again, no choice.
    w.cod->clear();
    w.cod->setFocus();
    // Twelve digits is neither the 11 of a CPF nor the 14 of a CNPJ.
    QTest::keyClicks(w.cod, QStringLiteral("123456789012"));
    boxes.clear();
    QTest::keyClick(w.cod, Qt::Key_Return);
    QCOMPARE(boxes.texts(), QStringList { QStringLiteral("CNPJ ou CPF Inválido") });
    QCOMPARE(int(boxes.last().kind), int(MessageBox::Kind::Warning));
    QCOMPARE(w.cod->text(), QString());
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w.cod));
    QCOMPARE(w.sacado->currentIndex(), -1);
    // The rejected number leaves no key for the search.
    QCOMPARE(w.w->payerKey(), QString());
}

void TestConsulta::chosenNumberWrittenWhole()
{
    // A payer that an older version stored with its points, slash and
    // hyphen: chosen by name, its number is written bare and passes the
    // field's check on the way out.
    m_db.addPayer(4, QStringLiteral("DELTA PONTUADA"), QStringLiteral("11.444.777/0001-61"));
    FakeMessageBox boxes;
    Window w = open();
    w.sacado->setCurrentIndex(w.sacado->findText(QStringLiteral("DELTA PONTUADA")));
    // Points, slash and hyphen are dropped, which leaves the 14 digits.
    QCOMPARE(w.cod->text(), QStringLiteral("11444777000161"));
    QCOMPARE(w.w->payerKey(), QStringLiteral("11444777000161"));
    w.cod->setFocus();
    // Leaving the field runs its check, which the bare number passes without a box.
    QTest::keyClick(w.cod, Qt::Key_Return);
    QCOMPARE(boxes.texts(), QStringList());
    QCOMPARE(w.sacado->currentText(), QStringLiteral("DELTA PONTUADA"));

    // Typed, the field still takes at most 14 characters.
    w.cod->clear();
    w.cod->setFocus();
    // Sixteen digits are typed and only the first 14 remain, with no box.
    QTest::keyClicks(w.cod, QStringLiteral("1122233300018199"));
    QCOMPARE(w.cod->text(), QStringLiteral("11222333000181"));
    QCOMPARE(boxes.texts(), QStringList());
}

void TestConsulta::payerStoredPunctuatedFoundByDigits()
{
    m_db.addPayer(4, QStringLiteral("DELTA PONTUADA"), QStringLiteral("11.444.777/0001-61"));
    // Title 7 belongs to the punctuated payer 4 and title 8 to payer 1, in the same period.
    // Searching by the digits must list only 7.
    m_db.addTitle({ { QStringLiteral("NUM_TITULO"), QStringLiteral("7") }, { QStringLiteral("COD_SACADO"), 4 },
        { QStringLiteral("DATA_ENTRADA"), m_day } });
    m_db.addTitle({ { QStringLiteral("NUM_TITULO"), QStringLiteral("8") }, { QStringLiteral("COD_SACADO"), 1 },
        { QStringLiteral("DATA_ENTRADA"), m_day } });
    FakeMessageBox boxes;
    Window w = open();
    setPeriod(w, m_day, m_day);
    w.cod->setFocus();
    QTest::keyClicks(w.cod, QStringLiteral("11444777000161"));
    QTest::keyClick(w.cod, Qt::Key_Return);
    QCOMPARE(boxes.texts(), QStringList());
    QCOMPARE(w.sacado->currentText(), QStringLiteral("DELTA PONTUADA"));
    QTest::mouseClick(w.pesquisar, Qt::LeftButton);
    QCOMPARE(boxes.texts(), QStringList());
    QCOMPARE(listedCodes(w), QList<int> { 7 });
    // Given with its punctuation, the number selects the same payer.
    QCOMPARE(
        RemittanceService(*w.dtm).searchOpenTitles(m_day, m_day, QStringLiteral("11.444.777/0001-61")).value().size(),
        1);
}

void TestConsulta::otherWindowIsNotLeavingTheField()
{
    FakeMessageBox boxes;
    Window w = open();
    w.cod->setFocus();
    QTest::keyClicks(w.cod, QStringLiteral("123456789012"));

    // Another window taking the activation does not leave the field.
    QWidget other;
    other.show();
    other.activateWindow();
    // The field loses the focus to another window, which does not count as leaving it.
    QVERIFY(QTest::qWaitForWindowActive(&other));
    QCOMPARE(boxes.texts(), QStringList());
    QCOMPARE(w.cod->text(), QStringLiteral("123456789012"));

    // Back in the window, moving on checks the number once.
    w.w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w.w.get()));
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w.cod));
    // The check runs once, on Enter, after the window is active again: the warning appears and the
    // field is emptied.
    QTest::keyClick(w.cod, Qt::Key_Return);
    QCOMPARE(boxes.texts(), QStringList { QStringLiteral("CNPJ ou CPF Inválido") });
    QCOMPARE(w.cod->text(), QString());
}

void TestConsulta::kindInWordsAndFooter()
{
    // 1000.5 + 234.06 = 1234.56, which the footer shows in Brazilian format as 1.234,56. The kinds
    // "NP" and "CH" are shown in words.
    m_db.addTitle({ { QStringLiteral("NUM_TITULO"), QStringLiteral("1") }, { QStringLiteral("COD_SACADO"), 1 },
        { QStringLiteral("TIPO_TITULO"), QStringLiteral("NP") }, { QStringLiteral("VALOR_TITULO"), 1000.5 },
        { QStringLiteral("DATA_ENTRADA"), m_day } });
    m_db.addTitle({ { QStringLiteral("NUM_TITULO"), QStringLiteral("2") }, { QStringLiteral("COD_SACADO"), 1 },
        { QStringLiteral("TIPO_TITULO"), QStringLiteral("CH") }, { QStringLiteral("VALOR_TITULO"), 234.06 },
        { QStringLiteral("DATA_ENTRADA"), m_day } });
    FakeMessageBox boxes;
    Window w = open();
    setPeriod(w, m_day, m_day);
    QTest::mouseClick(w.pesquisar, Qt::LeftButton);
    QStringList kinds;
    for (int r = 0; r < w.model->rowCount(); ++r)
        kinds << w.model->index(r, 2).data().toString();
    kinds.sort();
    QCOMPARE(kinds, (QStringList { QStringLiteral("Cheque"), QStringLiteral("Nota Promissória") }));
    QCOMPARE(w.model->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Tipo"));
    QCOMPARE(w.total->text(), QStringLiteral("1.234,56"));
    // Unticked rows still count in the footer.
    QVERIFY(w.model->setData(w.model->index(0, 0), Qt::Unchecked, Qt::CheckStateRole));
    QCOMPARE(w.total->text(), QStringLiteral("1.234,56"));
}

void TestConsulta::gridShowsDataWhole()
{
    // A punctuated document on the title and a nine-digit value are the widest data for the cut
    // check.
    m_db.addTitle({ { QStringLiteral("NUM_TITULO"), QStringLiteral("1") }, { QStringLiteral("COD_SACADO"), 2 },
        { QStringLiteral("CPF_CNPJ"), QStringLiteral("11.222.333/0001-81") },
        { QStringLiteral("TIPO_TITULO"), QStringLiteral("NP") }, { QStringLiteral("VALOR_TITULO"), 987654321.99 },
        { QStringLiteral("DATA_ENTRADA"), m_day }, { QStringLiteral("VENCIMENTO"), QDate(2027, 12, 31) } });
    FakeMessageBox boxes;
    Window w = open();
    setPeriod(w, m_day, m_day);
    QTest::mouseClick(w.pesquisar, Qt::LeftButton);
    QCOMPARE(w.model->rowCount(), 1);
    // Column 6 shows the title's document as stored, with its punctuation.
    QCOMPARE(w.model->index(0, 6).data().toString(), QStringLiteral("11.222.333/0001-81"));
    auto* grid = w.w->findChild<QTableView*>(QStringLiteral("cxGrid1"));
    for (int c = 0; c < w.model->columnCount(); ++c) {
        // An empty result means nothing in that column is cut. Otherwise the result is printed as
        // the failure message.
        const QString cut = CutInColumn(grid, c);
        QVERIFY2(cut.isEmpty(), qPrintable(cut));
    }
    QCOMPARE(grid->columnWidth(2), 123); // never narrower than designed
}

void TestConsulta::menuKeepsOneInstance()
{
    FakeMessageBox boxes;
    TDTM dtm;
    TFMenu menu(dtm);
    menu.show();
    auto* button = menu.findChild<QToolButton*>(QStringLiteral("ToolButton2"));
    QVERIFY(button && button->isEnabled());
    // The first click creates the window as a child of the menu.
    QTest::mouseClick(button, Qt::LeftButton);
    QList<TFConsulta*> windows = menu.findChildren<TFConsulta*>();
    QCOMPARE(windows.size(), 1);
    TFConsulta* first = windows.first();
    QVERIFY(first->isVisible());
    QVERIFY(!first->isModal());
    QCOMPARE(first->windowTitle(), QStringLiteral("Consulta"));
    // It belongs to the main window: a dialog kept above it, not a window of its own.
    QCOMPARE(first->windowType(), Qt::Dialog);
    QCOMPARE(first->parentWidget(), &menu);
    QCOMPARE(first->windowHandle()->transientParent(), menu.windowHandle());
    // A second click creates no other window; the same one is kept.
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(menu.findChildren<TFConsulta*>(), QList<TFConsulta*> { first });

    // Delete-on-close deletes the window later, from the event loop, so QTRY_VERIFY waits until
    // the QPointer turns null.
    QPointer<TFConsulta> watch(first);
    first->close();
    QTRY_VERIFY(watch.isNull()); // destroyed when closed
    QTest::mouseClick(button, Qt::LeftButton);
    windows = menu.findChildren<TFConsulta*>();
    QCOMPARE(windows.size(), 1);
    QVERIFY(windows.first()->isVisible());
    // The window created after the close starts with an empty grid.
    QCOMPARE(windows.first()->findChild<QTableView*>(QStringLiteral("cxGrid1"))->model()->rowCount(), 0);
    // Any question the menu asks when it closes is answered Yes by the fake.
    boxes.setNextAnswer(MessageBox::Answer::Yes);
    menu.close();
}

// The payer drop-down: every name whole (the register holds 40
// characters), alphabetical as a reader looks a name up, eight rows when
// opened.
void TestConsulta::payerDropDownWholeAlphabeticalEightRows()
{
    // This name is exactly 40 characters, the register's full width.
    m_db.addPayer(4, QStringLiteral("JOSÉ DA CONCEIÇÃO ARAÚJO DOS SANTOS FILH"), QStringLiteral("11144477735"));
    // Á orders before ANA, as alphabetical order places it, even though its code point comes after
    // every unaccented capital.
    m_db.addPayer(5, QStringLiteral("ÁGUA MINERAL SERRANA LTDA"), QStringLiteral("44555666000190"));
    // Ten more payers make 15 in all, more than the eight rows shown when the list drops down.
    for (int i = 6; i <= 15; ++i)
        m_db.addPayer(i, QStringLiteral("ZULMIRA %1").arg(i), QString());
    FakeMessageBox boxes;
    Window w = open();
    const QStringList items = ComboItems(w.sacado);
    QCOMPARE(items.mid(0, 5),
        (QStringList { QStringLiteral("ÁGUA MINERAL SERRANA LTDA"), QStringLiteral("ANA PAGADORA"),
            QStringLiteral("BETA COMERCIO LTDA"), QStringLiteral("CARLOS RETIRADO"),
            QStringLiteral("JOSÉ DA CONCEIÇÃO ARAÚJO DOS SANTOS FILH") }));
    QCOMPARE(CutInCombo(w.sacado), QString());
    QCOMPARE(RowsWhenDropped(w.sacado), 8);
    QCOMPARE(boxes.shown.size(), 0);
}

// The selection grid looks as the registers' grids do (row height, empty
// dates), and a new search starts at the tick column, not where the last
// list was scrolled to.
void TestConsulta::oneLookWithTheRegisters()
{
    FakeMessageBox boxes;
    Window w = openListing(3);
    auto* grid = w.w->findChild<QTableView*>(QStringLiteral("cxGrid1"));
    const auto dtm = m_db.newDtm();
    TFCadTitulo titles(*dtm);
    TFCadSacado payers(*dtm);
    // This grid's default row height must equal those of the titles' and payers' grids, and the
    // first row must use it.
    const int rowHeight = grid->verticalHeader()->defaultSectionSize();
    QCOMPARE(titles.findChild<QTableView*>(QStringLiteral("GridDBTableView1"))->verticalHeader()->defaultSectionSize(),
        rowHeight);
    QCOMPARE(
        payers.findChild<QTableView*>(QStringLiteral("grdSacado"))->verticalHeader()->defaultSectionSize(), rowHeight);
    QCOMPARE(grid->rowHeight(0), rowHeight);
    // Starts a new title, so its empty due-date field can be compared with this window's cleared
    // date field.
    titles.IncluirExecute();
    w.data1->clear();
    QCOMPARE(titles.findChild<QLineEdit*>(QStringLiteral("edtVencimento"))->displayText(), w.data1->displayText());

    setPeriod(w, m_day, m_day);
    QScrollBar* sideways = grid->horizontalScrollBar();
    // The grid must be wider than its viewport for the scroll check to mean anything.
    QVERIFY(sideways->maximum() > 0);
    sideways->setValue(sideways->maximum());
    QTest::mouseClick(w.pesquisar, Qt::LeftButton);
    // The new search returns the view to its left edge, and the tick cell of the first row is
    // visible.
    QCOMPARE(sideways->value(), 0);
    QVERIFY(grid->viewport()->rect().contains(grid->visualRect(w.model->index(0, 0))));
    QCOMPARE(boxes.shown.size(), 0);
}

// The custodians' layout asks for the assignment term and the record keeps it.
void TestConsulta::termAskedForTheCustodiansLayout()
{
    // The settings file in the test's home folder, which the window reads when it opens.
    const IniFile ini(m_db.home().file(QStringLiteral("Varnel.ini")));
    {
        Window w = open();
        // In its own scope, so this window is gone before the layout is changed. The default
        // layout hides the term field.
        QVERIFY(!w.w->findChild<QLineEdit*>(QStringLiteral("edtTermo"))->isVisibleTo(w.w.get()));
    }
    // Switches to the cnab444 layout and gives it its section values.
    QVERIFY(ini.write(QStringLiteral("Remessa"), QStringLiteral("Leiaute"), QStringLiteral("cnab444")).ok());
    QVERIFY(ini.write(QStringLiteral("CNAB444"), QStringLiteral("Originador"), QStringLiteral("123")).ok());
    QVERIFY(ini.write(QStringLiteral("CNAB444"), QStringLiteral("Banco"), QStringLiteral("611")).ok());
    QVERIFY(ini.write(QStringLiteral("CNAB444"), QStringLiteral("NomeBanco"), QStringLiteral("PAULISTA")).ok());
    // Gives every payer an address and a CEP before generating in this layout.
    m_db.exec(QStringLiteral("UPDATE varnel.sacado SET \"ENDERECO\" = 'RUA A, 1', \"CEP\" = '80020310'"));
    m_db.addTitle({ { QStringLiteral("NUM_TITULO"), QStringLiteral("1") }, { QStringLiteral("COD_SACADO"), 1 },
        { QStringLiteral("CPF_CNPJ"), QStringLiteral("52998224725") }, { QStringLiteral("DATA_ENTRADA"), m_day } });
    FakeMessageBox boxes;
    Window w = open();
    QLineEdit* termo = w.w->findChild<QLineEdit*>(QStringLiteral("edtTermo"));
    QVERIFY(termo->isVisibleTo(w.w.get()));
    termo->setText(QStringLiteral("TC-9"));
    setPeriod(w, m_day, m_day);
    QTest::mouseClick(w.pesquisar, Qt::LeftButton);
    QTest::mouseClick(w.gerar, Qt::LeftButton);
    // Puts the xml layout back before the checks, so an early return cannot leave cnab444 for
    // later tests.
    QVERIFY(ini.write(QStringLiteral("Remessa"), QStringLiteral("Leiaute"), QStringLiteral("xml")).ok());
    QCOMPARE(m_db.scalar(QStringLiteral("SELECT \"TERMO\" FROM varnel.remessa")).toString(), QStringLiteral("TC-9"));
    QCOMPARE(pendentesEntries(m_db).size(), 1);
    // The term typed on the window is stored on the remittance, and the single file in Pendentes
    // has the .REM extension.
    QVERIFY(pendentesEntries(m_db).first().endsWith(QStringLiteral(".REM")));
}

QTEST_MAIN(TestConsulta)
#include "tst_consulta.moc"
