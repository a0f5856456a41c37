/*
 * Drives the title and payer screens against a test database and checks that clicking their
 * history button opens a window listing the current record's audit rows in words. initTestCase
 * creates the database and a TDTM once. init empties the database before each test and adds payer
 * 1, so each trail holds only the rows that the test's own inserts and edits produce.
 * clickHistorico finds the button, gives up unless it is visible and labelled, clicks it and
 * returns the TFHistorico child. row reads a grid row as text. Each test holds a FakeMessageBox
 * and expects its shown list to stay empty.
 */
#include "audit/TFHistorico.h"
#include "data/TDTM.h"
#include "payers/PayerStore.h"
#include "payers/TFCadSacado.h"
#include "support/FakeDialogs.h"
#include "support/TestDatabase.h"
#include "titles/TFCadTitulo.h"

#include <QApplication>
#include <QLabel>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

// The "Histórico" button of the title and payer screens opens the current
// record's trail, read back from the database in words.
class TestHistorico : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void titleScreenShowsCurrentTitlesTrail();
    void payerScreenShowsCurrentPayersTrail();
    void recordWithoutTrail();

private:
    // The history window opened by a click on the screen's button.
    TFHistorico* clickHistorico(QWidget& screen);
    static QStringList row(QTableWidget* grid, int r);

    TestDatabase m_db;
    std::unique_ptr<TDTM> m_dtm;
};

void TestHistorico::initTestCase()
{
    // QVERIFY2 reports m_db.error() when creation fails; a failure in initTestCase stops every
    // test function from running.
    QVERIFY2(m_db.create(), qPrintable(m_db.error()));
    m_dtm = m_db.newDtm();
}

void TestHistorico::init()
{
    // Clearing keeps one test's titles, edits and audit rows out of the next test's row counts;
    // the payer test expects this re-added payer to be the only one listed.
    QVERIFY(m_db.clear());
    m_db.addPayer(1, QStringLiteral("JOSÉ DA SILVA"), QStringLiteral("12345678909"));
}

TFHistorico* TestHistorico::clickHistorico(QWidget& screen)
{
    auto* button = screen.findChild<QToolButton*>(QStringLiteral("tbHistorico"));
    // All three checks must hold; a hidden or differently labelled button yields nullptr, so the
    // caller's QVERIFY fails instead of a click landing elsewhere.
    if (!button || !button->isVisible() || button->text() != QStringLiteral("Histórico")) {
        qWarning("no visible \"Histórico\" button");
        return nullptr;
    }
    QTest::mouseClick(button, Qt::LeftButton);
    // The window is looked up among the screen's children, so it must be created with the screen
    // as parent; the first test also relies on it leaving those children once closed.
    return screen.findChild<TFHistorico*>();
}

QStringList TestHistorico::row(QTableWidget* grid, int r)
{
    QStringList cells;
    // Precondition: every cell of row r holds an item, since each one is dereferenced for its
    // text.
    for (int c = 0; c < grid->columnCount(); ++c)
        cells << grid->item(r, c)->text();
    return cells;
}

void TestHistorico::titleScreenShowsCurrentTitlesTrail()
{
    // Two titles of payer 1, both worth 1500; the test takes the current one from currentTitle()
    // below rather than assuming which of the two it is.
    for (const char* number : { "T1", "T2" })
        m_db.addTitle({ { QStringLiteral("NUM_TITULO"), QLatin1String(number) }, { QStringLiteral("COD_SACADO"), 1 },
            { QStringLiteral("CPF_CNPJ"), QStringLiteral("12345678909") }, { QStringLiteral("VALOR_TITULO"), 1500 } });
    FakeMessageBox boxes;
    TFCadTitulo w(*m_dtm);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // A small change of its own toolbar: the button sits after the others, inside the bar.
    auto* button = w.findChild<QToolButton*>(QStringLiteral("tbHistorico"));
    auto* neighbour = w.findChild<QToolButton*>(QStringLiteral("ToolButton7"));
    QVERIFY(button && neighbour);
    // A shared parent puts the button in the toolbar itself; the next two checks then require it
    // past ToolButton7's right edge and wholly inside the bar's rectangle.
    QCOMPARE(button->parentWidget(), neighbour->parentWidget());
    QVERIFY(button->geometry().left() > neighbour->geometry().right());
    QVERIFY(button->parentWidget()->rect().contains(button->geometry()));

    // Only the current title is updated, so its trail gets an Alteração row while the other title
    // keeps just its Inclusão.
    const int code = w.currentTitle().codTitulo;
    QVERIFY(code > 0);
    m_db.exec(QStringLiteral("UPDATE varnel.titulo SET \"VALOR_TITULO\" = 1600 WHERE \"COD_TITULO\" = :c"),
        { { QStringLiteral("c"), code } });

    TFHistorico* history = clickHistorico(w);
    QVERIFY(history);
    QVERIFY(history->isVisible());
    QCOMPARE(history->windowTitle(), QStringLiteral("Histórico do título %1").arg(code));
    auto* grid = history->findChild<QTableWidget*>(QStringLiteral("grdHistorico"));
    QVERIFY(grid);
    // Two rows in order: the insertion by addTitle, then the raw UPDATE; column 0 is skipped by
    // mid(1), so its content is never checked.
    QCOMPARE(grid->rowCount(), 2);
    // Rows written through the test's direct SQL connection show the user "postgres" and "(sem
    // estação)"; the insertion's text is only required to contain the value, written 1.500,00 in
    // Brazilian form.
    QCOMPARE(row(grid, 0).mid(1, 3),
        (QStringList { QStringLiteral("postgres"), QStringLiteral("(sem estação)"), QStringLiteral("Inclusão") }));
    QVERIFY2(row(grid, 0).at(4).contains(QStringLiteral("Valor: 1.500,00")), qPrintable(row(grid, 0).at(4)));
    // The change row names the field and shows the old and new value joined by an arrow: 1500
    // becomes "1.500,00 → 1.600,00".
    QCOMPARE(row(grid, 1).mid(1),
        (QStringList { QStringLiteral("postgres"), QStringLiteral("(sem estação)"), QStringLiteral("Alteração"),
            QStringLiteral("Valor: 1.500,00 → 1.600,00") }));
    QCOMPARE(boxes.shown.size(), 0);
    history->close();
    // QTRY_VERIFY keeps processing events until the window is gone, since its deletion can take
    // place after close returns.
    QTRY_VERIFY(!w.findChild<TFHistorico*>()); // freed on closing
}

void TestHistorico::payerScreenShowsCurrentPayersTrail()
{
    // The edit goes through PayerStore instead of raw SQL, so its row carries the member role and
    // the application name built from the configured station.
    PayerStore store(*m_dtm);
    auto payers = store.loadListed();
    QVERIFY(payers && payers->size() == 1);
    Payer changed = payers->first();
    changed.NOME_SACADO = QStringLiteral("JOSÉ DA SILVA SOUZA");
    // update gets both the loaded payer and the changed copy; only the name differs between them.
    QVERIFY(store.update(payers->first(), changed));

    FakeMessageBox boxes;
    TFCadSacado w(*m_dtm);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    TFHistorico* history = clickHistorico(w);
    QVERIFY(history);
    // The title uses payer code 1, the one init adds.
    QCOMPARE(history->windowTitle(), QStringLiteral("Histórico do sacado 1"));
    auto* grid = history->findChild<QTableWidget*>(QStringLiteral("grdHistorico"));
    QVERIFY(grid);
    QCOMPARE(grid->rowCount(), 2);
    // Only the change row is compared; row 0 is the insertion made by addPayer.
    QCOMPARE(row(grid, 1).mid(1),
        (QStringList { TestDatabase::memberRole(), ApplicationName(m_dtm->settings().station),
            QStringLiteral("Alteração"), QStringLiteral("Nome: JOSÉ DA SILVA → JOSÉ DA SILVA SOUZA") }));
    QCOMPARE(boxes.shown.size(), 0);
}

// An empty list has no current record: the window says there is nothing.
void TestHistorico::recordWithoutTrail()
{
    // CASCADE also empties tables that reference these; with no titles the screen has no current
    // record, and no earlier audit rows remain.
    m_db.exec(QStringLiteral("TRUNCATE varnel.titulo, varnel.auditoria CASCADE"));
    FakeMessageBox boxes;
    TFCadTitulo w(*m_dtm);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    TFHistorico* history = clickHistorico(w);
    QVERIFY(history);
    // The button still opens the window; the grid is empty and a label says so instead.
    QCOMPARE(history->findChild<QTableWidget*>(QStringLiteral("grdHistorico"))->rowCount(), 0);
    auto* none = history->findChild<QLabel*>(QStringLiteral("lblSemHistorico"));
    QVERIFY(none);
    QCOMPARE(none->text(), QStringLiteral("Nenhuma alteração registrada."));
}

QTEST_MAIN(TestHistorico)
#include "tst_historico.moc"
