// The "Remessas" window offscreen: its lists and filters, marking the ticked
// titles or the chosen one, a list made old by another station, reopening,
// and its single instance from the main window.

#include "LifecycleFixture.h"
#include "app/TFMenu.h"
#include "data/TDTM.h"
#include "lifecycle/LifecycleService.h"
#include "lifecycle/TFRemessas.h"
#include "support/FakeDialogs.h"
#include "ui/DateEdit.h"

#include <QAbstractItemModel>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QTableView>
#include <QTest>
#include <QToolButton>

using namespace LifecycleFixture;

class TestRemessas : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void listsRemittancesTitlesAndHistory();
    void filters_data();
    void filters();
    void marksTheTickedTitles();
    void marksTheChosenTitleAndSaysWhyNot();
    void oldListIsToldAndReadAgain();
    void reopensAfterAsking();
    void menuKeepsOneInstance();
    void importsAReturnAskingForThePartialRule();

private:
    // Each window gets its own TDTM. dtm is declared before w, so the window is destroyed before
    // the TDTM it was built on.
    struct Window {
        std::unique_ptr<TDTM> dtm;
        std::unique_ptr<TFRemessas> w;
        QTableView* remessas;
        QTableView* titulos;
        QTableView* historico;
        // Looks up child widgets by objectName; the result is null when no child has that name.
        QToolButton* button(const char* name) const { return w->findChild<QToolButton*>(QLatin1String(name)); }
        QLineEdit* edit(const char* name) const { return w->findChild<QLineEdit*>(QLatin1String(name)); }
        QComboBox* combo(const char* name) const { return w->findChild<QComboBox*>(QLatin1String(name)); }
    };
    Window open();
    static QStringList column(QTableView* grid, int column);
    static void choose(QTableView* grid, int row);
    TestDatabase m_db;
    const QDate m_day { 2024, 5, 10 };
    // Codes of titles A-1, A-2 and B-1, kept for checks by code.
    int m_a = 0, m_b = 0, m_c = 0;
};

void TestRemessas::initTestCase()
{
    QVERIFY2(m_db.create(), qPrintable(m_db.error()));
}

void TestRemessas::init()
{
    QVERIFY(clear(m_db));
    // Remittance 20, dated 10/05 at 14:05, holds A-1 (payer 1, 100) and A-2 (payer 2, 200, with
    // "4243", which the NF-e search row finds). Its total is 300 = 100 + 200. Remittance 21, three
    // days later on 13/05, holds only B-1 (50).
    m_db.addPayer(1, QStringLiteral("ANA PAGADORA"), QStringLiteral("52998224725"));
    m_db.addPayer(2, QStringLiteral("BETA COMERCIO LTDA"), QStringLiteral("11222333000181"));
    addRemessa(m_db, 20, QDateTime(m_day, QTime(14, 5)), 2, 300, QStringLiteral("CAIXA1"));
    m_a = addSentTitle(m_db, QStringLiteral("A-1"), 20, m_day, 1, 100);
    m_b = addSentTitle(m_db, QStringLiteral("A-2"), 20, m_day, 2, 200, QStringLiteral("4243"));
    addRemessa(m_db, 21, QDateTime(m_day.addDays(3), QTime(9, 0)), 1, 50, QStringLiteral("CAIXA2"));
    m_c = addSentTitle(m_db, QStringLiteral("B-1"), 21, m_day.addDays(3), 1, 50);
}

TestRemessas::Window TestRemessas::open()
{
    // Turning off WA_DeleteOnClose keeps the unique_ptr the window's only owner. The three grids
    // are then found by their object names.
    Window w;
    w.dtm = m_db.newDtm();
    w.w = std::make_unique<TFRemessas>(*w.dtm);
    w.w->setAttribute(Qt::WA_DeleteOnClose, false);
    w.w->show();
    w.remessas = w.w->findChild<QTableView*>(QStringLiteral("grdRemessas"));
    w.titulos = w.w->findChild<QTableView*>(QStringLiteral("grdTitulos"));
    w.historico = w.w->findChild<QTableView*>(QStringLiteral("grdHistorico"));
    return w;
}

// Collects the display text of one column, row by row, from the grid's model.
QStringList TestRemessas::column(QTableView* grid, int column)
{
    QStringList out;
    for (int r = 0; r < grid->model()->rowCount(); ++r)
        out << grid->model()->index(r, column).data().toString();
    return out;
}

void TestRemessas::choose(QTableView* grid, int row)
{
    // Setting the current index on column 1 of a row is what moves the window to that row.
    // Choosing a remittance lists its titles, and choosing a title shows its history.
    grid->setCurrentIndex(grid->model()->index(row, 1));
}

void TestRemessas::listsRemittancesTitlesAndHistory()
{
    FakeMessageBox boxes;
    Window w = open();
    QCOMPARE(w.w->windowTitle(), QStringLiteral("Remessas"));
    // Remittances are listed newest first, 21 before 20, so the last row is remittance 20.
    QCOMPARE(column(w.remessas, 0), (QStringList { QStringLiteral("21"), QStringLiteral("20") }));
    QCOMPARE(column(w.remessas, 1).last(), QStringLiteral("10/05/2024 14:05:00"));
    QCOMPARE(column(w.remessas, 2).last(), QStringLiteral("CAIXA1"));
    QCOMPARE(column(w.remessas, 4).last(), QStringLiteral("300,00"));
    // The newest remittance is chosen, its titles listed, its first title's history shown.
    QCOMPARE(column(w.titulos, 1), QStringList { QStringLiteral("B-1") });
    QCOMPARE(column(w.titulos, 7), QStringList { QStringLiteral("Enviado") });
    QCOMPARE(column(w.historico, 1), QStringList { QStringLiteral("Enviado") });

    // Row 1 is remittance 20.
    choose(w.remessas, 1);
    QCOMPARE(column(w.titulos, 1), (QStringList { QStringLiteral("A-1"), QStringLiteral("A-2") }));
    QCOMPARE(
        column(w.titulos, 3), (QStringList { QStringLiteral("ANA PAGADORA"), QStringLiteral("BETA COMERCIO LTDA") }));
    // No message box may appear in the whole run.
    QCOMPARE(boxes.shown.size(), 0);
}

void TestRemessas::filters_data()
{
    QTest::addColumn<QString>("field"); // objectName
    QTest::addColumn<QString>("value");
    QTest::addColumn<QStringList>("remittances");
    // Each row runs on init() data plus A-1 accepted in filters(), so only A-1 matches Aceito.
    QTest::addColumn<QStringList>("titles"); // of the first remittance listed
    QTest::newRow("busca pelo número do título")
        << QStringLiteral("edtBusca") << QStringLiteral("A-2") << QStringList { QStringLiteral("20") }
        << QStringList { QStringLiteral("A-2") };
    QTest::newRow("busca pela NF-e") << QStringLiteral("edtBusca") << QStringLiteral("4243")
                                     << QStringList { QStringLiteral("20") } << QStringList { QStringLiteral("A-2") };
    QTest::newRow("remessa") << QStringLiteral("edtRemessa") << QStringLiteral("20")
                             << QStringList { QStringLiteral("20") }
                             << QStringList { QStringLiteral("A-1"), QStringLiteral("A-2") };
    QTest::newRow("sacado") << QStringLiteral("edtSacado") << QStringLiteral("BETA COMERCIO LTDA")
                            << QStringList { QStringLiteral("20") } << QStringList { QStringLiteral("A-2") };
    QTest::newRow("situação") << QStringLiteral("cbSituacao") << QStringLiteral("Aceito")
                              << QStringList { QStringLiteral("20") } << QStringList { QStringLiteral("A-1") };
    // A start date of 13/05/2024 leaves out remittance 20, dated 10/05, and keeps 21.
    QTest::newRow("período") << QStringLiteral("edtData1") << QStringLiteral("13/05/2024")
                             << QStringList { QStringLiteral("21") } << QStringList { QStringLiteral("B-1") };
    QTest::newRow("nada encontrado") << QStringLiteral("edtBusca") << QStringLiteral("ZZZ") << QStringList {}
                                     << QStringList {};
}

void TestRemessas::filters()
{
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(QStringList, remittances);
    QFETCH(QStringList, titles);
    FakeMessageBox boxes;
    // A-1 is accepted through a separate TDTM before the window opens, so the window reads it as
    // already marked. The default SituationEvent yields Aceito, as the "situação" row shows.
    auto other = m_db.newDtm();
    LifecycleService service(*other);
    SituationEvent accepted;
    QVERIFY(service.mark(20, { { m_a, 0 } }, accepted));

    Window w = open();
    // When the field is a combo, the value is chosen by text. findText gives -1 for a missing
    // text, so the check above 0 also fails a wrong row name, as well as the first entry.
    if (auto* combo = w.combo(field.toLatin1().constData())) {
        combo->setCurrentIndex(combo->findText(value));
        QVERIFY(combo->currentIndex() > 0);
        QTest::mouseClick(w.button("btnPesquisar"), Qt::LeftButton);
    } else if (field == QLatin1String("edtData1")) {
        w.w->findChild<DateEdit*>(field)->setDate(QDate::fromString(value, QStringLiteral("dd/MM/yyyy")));
        QTest::mouseClick(w.button("btnPesquisar"), Qt::LeftButton);
    } else {
        // A number typed and Enter: found at once.
        QLineEdit* edit = w.edit(field.toLatin1().constData());
        edit->setFocus();
        QTest::keyClicks(edit, value);
        QTest::keyClick(edit, Qt::Key_Return);
    }
    QCOMPARE(column(w.remessas, 0), remittances);
    QCOMPARE(column(w.titulos, 1), titles);
    QCOMPARE(boxes.shown.size(), 0);
}

void TestRemessas::marksTheTickedTitles()
{
    FakeMessageBox boxes;
    Window w = open();
    choose(w.remessas, 1);
    QAbstractItemModel* model = w.titulos->model();
    // Ticks both titles of remittance 20 in column 0, then chooses only the first. Both ticked
    // titles are marked.
    for (int r = 0; r < 2; ++r)
        QVERIFY(model->setData(model->index(r, 0), Qt::Checked, Qt::CheckStateRole));
    choose(w.titulos, 0);
    QTest::mouseClick(w.button("btnAceito"), Qt::LeftButton);
    QCOMPARE(boxes.shown.size(), 0);
    QCOMPARE(column(w.titulos, 7), (QStringList { QStringLiteral("Aceito"), QStringLiteral("Aceito") }));
    QCOMPARE(situacao(m_db, m_a, 20), QStringLiteral("ACEITO"));
    QCOMPARE(situacao(m_db, m_b, 20), QStringLiteral("ACEITO"));
    // The ticks went with the list read again; the chosen title's history shows the mark.
    QCOMPARE(model->index(0, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
    // History of the chosen title A-1: its send, then the accept.
    QCOMPARE(column(w.historico, 1), (QStringList { QStringLiteral("Enviado"), QStringLiteral("Aceito") }));

    // Paid with the amount typed, on the day typed.
    choose(w.titulos, 1);
    w.w->findChild<DateEdit*>(QStringLiteral("edtDataEvento"))->setDate(QDate(2024, 6, 9));
    w.edit("edtValor")->setText(QStringLiteral("199,50"));
    QTest::mouseClick(w.button("btnLiquidado"), Qt::LeftButton);
    QCOMPARE(boxes.shown.size(), 0);
    QCOMPARE(column(w.titulos, 7), (QStringList { QStringLiteral("Aceito"), QStringLiteral("Liquidado") }));
    QCOMPARE(column(w.titulos, 8).last(), QStringLiteral("09/06/2024"));
    QCOMPARE(column(w.titulos, 9).last(), QStringLiteral("199,50"));
    // The chosen row stays on A-2 after the list is read again.
    QCOMPARE(w.titulos->currentIndex().row(), 1);
}

void TestRemessas::marksTheChosenTitleAndSaysWhyNot()
{
    FakeMessageBox boxes;
    Window w = open();
    choose(w.remessas, 1);
    choose(w.titulos, 1);
    // Without a reason in edtMotivo the refusal is stopped by a message, and nothing is recorded.
    QTest::mouseClick(w.button("btnRecusado"), Qt::LeftButton);
    QCOMPARE(boxes.texts(), QStringList { QStringLiteral("Informe o motivo da recusa.") });
    QCOMPARE(events(m_db), 0);

    boxes.clear();
    // With a reason, A-2 becomes Recusado, the reason shows in column 10, and the reason field is
    // emptied for the next mark.
    w.edit("edtMotivo")->setText(QStringLiteral("Sacado com restrição"));
    QTest::mouseClick(w.button("btnRecusado"), Qt::LeftButton);
    QCOMPARE(boxes.shown.size(), 0);
    QCOMPARE(column(w.titulos, 7), (QStringList { QStringLiteral("Enviado"), QStringLiteral("Recusado") }));
    QCOMPARE(column(w.titulos, 10).last(), QStringLiteral("Sacado com restrição"));
    QVERIFY(w.edit("edtMotivo")->text().isEmpty());

    // A refused title cannot be paid; the message names it by its number, A-2.
    QTest::mouseClick(w.button("btnLiquidado"), Qt::LeftButton);
    QCOMPARE(
        boxes.texts(), QStringList { QStringLiteral("O título A-2 está Recusado e não pode passar a Liquidado.") });
    QCOMPARE(situacao(m_db, m_b, 20), QStringLiteral("RECUSADO"));
}

void TestRemessas::oldListIsToldAndReadAgain()
{
    FakeMessageBox boxes;
    Window w = open();
    // The window opens on the newest remittance, 21, whose only title is B-1, still sent.
    QCOMPARE(column(w.titulos, 7), QStringList { QStringLiteral("Enviado") });
    // Another station accepts the title while this list shows it as sent.
    auto other = m_db.newDtm();
    LifecycleService there(*other);
    QVERIFY(there.mark(21, { { m_c, 0 } }, SituationEvent {}));

    w.edit("edtMotivo")->setText(QStringLiteral("Sem lastro"));
    // The refusal is made from the stale list. It is stopped with a message, the list is read
    // again showing Aceito, and only the other station's event exists.
    QTest::mouseClick(w.button("btnRecusado"), Qt::LeftButton);
    QCOMPARE(boxes.texts(), QStringList { QStringLiteral("A situação do título B-1 foi alterada em outra estação.") });
    QCOMPARE(column(w.titulos, 7), QStringList { QStringLiteral("Aceito") });
    QCOMPARE(situacao(m_db, m_c, 21), QStringLiteral("ACEITO"));
    QCOMPARE(events(m_db), 1);
}

void TestRemessas::reopensAfterAsking()
{
    FakeMessageBox boxes;
    Window w = open();
    // Refuses B-1, the title chosen when the window opens, so that it can be reopened.
    w.edit("edtMotivo")->setText(QStringLiteral("Sem lastro"));
    QTest::mouseClick(w.button("btnRecusado"), Qt::LeftButton);

    // Answered "No": nothing changes.
    QTest::mouseClick(w.button("btnReabrir"), Qt::LeftButton);
    QCOMPARE(boxes.last().kind, MessageBox::Kind::Question);
    QCOMPARE(situacao(m_db, m_c, 21), QStringLiteral("RECUSADO"));

    // Answered Yes: B-1 becomes Reaberto and its stored STATUS is "A". Its history gains a third
    // entry.
    boxes.setNextAnswer(MessageBox::Answer::Yes);
    QTest::mouseClick(w.button("btnReabrir"), Qt::LeftButton);
    QCOMPARE(column(w.titulos, 7), QStringList { QStringLiteral("Reaberto") });
    QCOMPARE(m_db.scalar(QStringLiteral("SELECT \"STATUS\" FROM varnel.titulo WHERE \"COD_TITULO\" = :c"),
                     { { QStringLiteral("c"), m_c } })
                 .toString(),
        QStringLiteral("A"));
    QCOMPARE(column(w.historico, 1),
        (QStringList { QStringLiteral("Enviado"), QStringLiteral("Recusado"), QStringLiteral("Reaberto") }));
}

void TestRemessas::menuKeepsOneInstance()
{
    FakeMessageBox boxes;
    // A TDTM built without m_db.newDtm() still lists the two remittances, as the check of 2 rows
    // shows.
    TDTM dtm;
    TFMenu menu(dtm);
    menu.show();
    // The menu's ToolButton8 is the one labelled "Remessas"; a second click must not add a second
    // window.
    auto* button = menu.findChild<QToolButton*>(QStringLiteral("ToolButton8"));
    QVERIFY(button);
    QCOMPARE(button->text(), QStringLiteral("Remessas"));
    QTest::mouseClick(button, Qt::LeftButton);
    QList<TFRemessas*> windows = menu.findChildren<TFRemessas*>();
    QCOMPARE(windows.size(), 1);
    QVERIFY(windows.first()->isVisible());
    QCOMPARE(windows.first()->findChild<QTableView*>(QStringLiteral("grdRemessas"))->model()->rowCount(), 2);
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(menu.findChildren<TFRemessas*>(), windows);
    QPointer<TFRemessas> watch(windows.first());
    // Closing the window leads to its deletion; QTRY_VERIFY waits for the deferred delete to
    // happen.
    watch->close();
    QTRY_VERIFY(watch.isNull());
    boxes.setNextAnswer(MessageBox::Answer::Yes);
}

void TestRemessas::importsAReturnAskingForThePartialRule()
{
    // As in the CLI test, the import record is emptied and titles 101 to 105 are sent, this time
    // in remittance 20.
    QVERIFY(m_db.exec(QStringLiteral("DELETE FROM varnel.retorno_importado")).isActive());
    for (int code = 101; code <= 105; ++code)
        m_db.addTitle({ { QStringLiteral("COD_TITULO"), code }, { QStringLiteral("NUM_TITULO"), QString::number(code) },
            { QStringLiteral("STATUS"), QStringLiteral("E") }, { QStringLiteral("REMESSA"), 20 },
            { QStringLiteral("DATA_REMESSA"), m_day }, { QStringLiteral("COD_SACADO"), 1 },
            { QStringLiteral("VALOR_TITULO"), 100.0 } });
    const QString file = qEnvironmentVariable("VARNEL_SOURCE_DIR") + QStringLiteral("/tests/cnab/golden/CB200301.RET");
    FakeMessageBox boxes;
    FakeFileDialog files;
    Window w = open();

    // Refused: nothing of the file.
    files.setNextAnswers({ file });
    boxes.setNextAnswer(MessageBox::Answer::No);
    QTest::mouseClick(w.button("btnImportarRetorno"), Qt::LeftButton);
    QVERIFY2(boxes.texts().first().contains(QStringLiteral("\"999\"")), qPrintable(boxes.texts().join(QLatin1Char('|'))));
    QCOMPARE(events(m_db), 0);

    // Agreed: the rest of the file.
    boxes.clear();
    // Answering Yes applies the rest: 101 becomes ACEITO, 102 becomes RECUSADO, and the last
    // message counts 3 applied occurrences.
    files.setNextAnswers({ file });
    boxes.setNextAnswer(MessageBox::Answer::Yes);
    QTest::mouseClick(w.button("btnImportarRetorno"), Qt::LeftButton);
    QCOMPARE(situacao(m_db, 101, 20), QStringLiteral("ACEITO"));
    QCOMPARE(situacao(m_db, 102, 20), QStringLiteral("RECUSADO"));
    QVERIFY2(boxes.texts().last().contains(QStringLiteral("3 ocorrência(s) aplicada(s)")),
        qPrintable(boxes.texts().join(QLatin1Char('|'))));
}

// QTEST_MAIN provides the application object that the widgets need.
QTEST_MAIN(TestRemessas)
#include "tst_remessas.moc"
