/*
 * Drives the title registry window against a real test database through key presses, clicks and
 * emitted signals, while FakeMessageBox records every box the window shows and answers it with the
 * reply set beforehand. initTestCase creates the database and one TDTM that every case's window
 * shares. init empties the database before each case and adds the same two active payers, so each
 * case starts with payers 1 and 2 and no titles. A case stores its titles through m_db, opens its
 * own window, acts on it, then checks named controls on screen and the stored rows through
 * titleCount or direct queries.
 */
#include "app/TFMenu.h"
#include "data/TDTM.h"
#include "support/ComboCheck.h"
#include "support/FakeDialogs.h"
#include "support/GridCheck.h"
#include "support/TestDatabase.h"
#include "titles/TFCadTitulo.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWheelEvent>
#include <tuple>

// The title registry window against the real database, driven by keys and
// clicks with its boxes answered through the seam.
class TestCadTitulo : public QObject {
    Q_OBJECT
private slots:
    // Runs once: if the database cannot be created, the whole run stops and reports the database's
    // error text.
    void initTestCase();
    void init();
    void openingListsOpenTitlesLastCurrent();
    void gridShowsDataWhole();
    void newTitleDefaultsAndFirstRefusal();
    void saveChecksWired_data();
    void saveChecksWired();
    void promissoryNoteNeedsChecksOneToSix();
    void chequeTakesItsNumberAsTitleNumber();
    void duplicataToChequeKeepsInvoice();
    void payerNumberLookedUp_data();
    void payerNumberLookedUp();
    void payerChosenByName();
    void payersStoredPunctuatedByOlderVersion();
    void f5InPayerNumberRunsExitCheck_data();
    void f5InPayerNumberRunsExitCheck();
    void f5InChequeNumberCopiesIt();
    void valueChangesOnlyByTyping();
    void calendarConfirmedWithEnter();
    void inactivePayerRefused();
    void databaseAssignsKeyAndListIsReread();
    void editKeepsKeyAndCancelRestores();
    void retireAndDeleteFromList();
    void deleteFromListWhileEntering();
    void staleScreenWritesRefused_data();
    void staleScreenWritesRefused();
    void salvarNaLista();
    void emptyListF3F4();
    void enterMovesToNextControl();
    void dueDateFromCalendar();
    void duplicatasGuard();
    void openedModallyFromMainWindow();
    void importedDuplicataShowsItsGroupInView();
    void payerDropDownWholeAlphabeticalEightRows();
    void kindChosenByArrowKeys();

private:
    // The caller owns the window, so it is destroyed when the case ends; reset() followed by a new
    // call gives a window that reads the database afresh.
    std::unique_ptr<TFCadTitulo> openWindow();
    // Finds a control by object name; on a miss it warns with the "no control" prefix, which init
    // turns into a failure of the case, and returns null.
    template <class T> T* child(TFCadTitulo& w, const char* name)
    {
        T* c = w.findChild<T*>(QLatin1String(name));
        if (!c)
            qWarning("no control %s", name);
        return c;
    }
    QLineEdit* edit(TFCadTitulo& w, const char* name) { return child<QLineEdit>(w, name); }
    // Keys go to the focused control, or to the window when nothing has focus, so function keys
    // reach the window's shortcuts as a user's keystroke would.
    void press(TFCadTitulo& w, Qt::Key key)
    {
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &w, key);
    }
    bool browsing(TFCadTitulo& w);
    // Types the payer's number and leaves the field, as the user does.
    void typePayer(TFCadTitulo& w, const QString& number);
    // Clicks rgTipoItem<index>: the cases below use 0 for a promissory note (saved as NP), 1 for a
    // cheque (CH) and 2 for a duplicata (DP), the kind a new title starts with.
    void setKind(TFCadTitulo& w, int index);
    // The default condition "true" makes the query count every row, retired and sent titles
    // included.
    int titleCount(const QString& where = QStringLiteral("true"));

    // One database for the whole run; init clears it before each case, and payerNumberLookedUp
    // clears it again to keep only its own payer.
    TestDatabase m_db;
    std::unique_ptr<TDTM> m_dtm;
};

namespace {
// Stored bare as payer 1's number in init; the payer number rows below accept it as registered and
// valid.
const QString kCpf = QStringLiteral("12345678909");
// Stored bare as payer 2's number in init.
const QString kCnpj = QStringLiteral("11222333000181");
} // namespace

void TestCadTitulo::initTestCase()
{
    QVERIFY2(m_db.create(), qPrintable(m_db.error()));
    m_dtm = m_db.newDtm();
    QVERIFY(m_dtm);
}

// Runs before every case, so no titles or extra payers carry over from an earlier case.
void TestCadTitulo::init()
{
    // The helpers' own complaints (a control not found, the window not
    // active, the toolbar out of step) fail the case that meets them.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("^(no control |window not active|toolbar out of step)")));
    QVERIFY(m_db.clear());
    // Payers 1 and 2 are active, and payer numbers are what the window looks them up by.
    m_db.addPayer(1, QStringLiteral("Ana Souza"), kCpf);
    m_db.addPayer(2, QStringLiteral("Comércio Beta Ltda"), kCnpj);
}

std::unique_ptr<TFCadTitulo> TestCadTitulo::openWindow()
{
    auto w = std::make_unique<TFCadTitulo>(*m_dtm);
    w->show();
    // Key clicks aimed at the focused widget only reach this window once it is active, hence the
    // wait; a window that never activates warns and fails the case.
    QApplication::setActiveWindow(w.get());
    if (!QTest::qWaitForWindowActive(w.get()))
        qWarning("window not active");
    return w;
}

bool TestCadTitulo::browsing(TFCadTitulo& w)
{
    // ToolButton1 to ToolButton3 are enabled exactly while browsing and ToolButton4 and
    // ToolButton5 exactly while entering, so the first button's state tells the mode.
    const bool b = child<QToolButton>(w, "ToolButton1")->isEnabled();
    // The five buttons always move together; Sair never changes.
    if (child<QToolButton>(w, "ToolButton2")->isEnabled() != b || child<QToolButton>(w, "ToolButton3")->isEnabled() != b
        || child<QToolButton>(w, "ToolButton4")->isEnabled() == b
        || child<QToolButton>(w, "ToolButton5")->isEnabled() == b || !child<QToolButton>(w, "ToolButton6")->isEnabled())
        qWarning("toolbar out of step");
    return b;
}

void TestCadTitulo::typePayer(TFCadTitulo& w, const QString& number)
{
    QLineEdit* e = edit(w, "edtCodSacado");
    e->setFocus();
    // Cleared first so the typed digits replace any number already there rather than being
    // appended to it.
    e->clear();
    QTest::keyClicks(e, number);
    // Tab leaves the field, which runs the number's exit check: the lookup, and a warning box on
    // failure.
    QTest::keyClick(e, Qt::Key_Tab);
}

void TestCadTitulo::setKind(TFCadTitulo& w, int index)
{
    // The radio button's name is built from the index, e.g. 1 gives "rgTipoItem1".
    auto* item = child<QRadioButton>(w, QStringLiteral("rgTipoItem%1").arg(index).toLatin1().constData());
    QTest::mouseClick(item, Qt::LeftButton, {}, QPoint(6, item->height() / 2)); // on the round button
}

int TestCadTitulo::titleCount(const QString& where)
{
    // The condition is pasted as it stands into the SQL, so callers double-quote the upper-case
    // column names and single-quote text values.
    return m_db.scalar(QStringLiteral("SELECT count(*) FROM varnel.titulo WHERE ") + where).toInt();
}

// Four titles are stored but only the two open ones are listed: RET (status I) and ENV (status E)
// stay out, while A1 and CH7, stored with no status, show as "A".
void TestCadTitulo::openingListsOpenTitlesLastCurrent()
{
    FakeMessageBox boxes;
    m_db.addTitle({ { QStringLiteral("NUM_TITULO"), QStringLiteral("A1") }, { QStringLiteral("CPF_CNPJ"), kCpf },
        { QStringLiteral("COD_SACADO"), 1 }, { QStringLiteral("VALOR_TITULO"), 1234.5 } });
    m_db.addTitle(
        { { QStringLiteral("NUM_TITULO"), QStringLiteral("RET") }, { QStringLiteral("STATUS"), QStringLiteral("I") } });
    m_db.addTitle(
        { { QStringLiteral("NUM_TITULO"), QStringLiteral("ENV") }, { QStringLiteral("STATUS"), QStringLiteral("E") } });
    m_db.addTitle({ { QStringLiteral("NUM_TITULO"), QStringLiteral("CH7") },
        { QStringLiteral("TIPO_TITULO"), QStringLiteral("CH") }, { QStringLiteral("CPF_CNPJ"), kCnpj },
        { QStringLiteral("COD_SACADO"), 2 }, { QStringLiteral("CHEQUE"), QStringLiteral("CH7") } });
    auto w = openWindow();
    QCOMPARE(w->windowTitle(), QStringLiteral("Títulos"));
    QCOMPARE(boxes.shown.size(), 0);
    QVERIFY(browsing(*w));
    auto* grid = child<QTableView>(*w, "GridDBTableView1");
    QAbstractItemModel* m = grid->model();
    // Only A1 and CH7 are listed; the inactive and the sent title are left out.
    QCOMPARE(m->rowCount(), 2);
    QStringList captions;
    for (int c = 0; c < m->columnCount(); ++c)
        captions << m->headerData(c, Qt::Horizontal).toString();
    // Fourteen columns in this order; the indexes used below (1 kind, 4 value, 5 payer, 13 status)
    // depend on it.
    QCOMPARE(captions,
        (QStringList { QStringLiteral("Num.Título"), QStringLiteral("Tipo"), QStringLiteral("Data Entrada"),
            QStringLiteral("Vencimento"), QStringLiteral("Valor Título"), QStringLiteral("Sacado"),
            QStringLiteral("Nota Fiscal"), QStringLiteral("Comp"), QStringLiteral("Banco"), QStringLiteral("Agência"),
            QStringLiteral("Cheque"), QStringLiteral("C3"), QStringLiteral("Conta"), QStringLiteral("Status") }));
    // The order of the two rows is not fixed, so a1 finds A1's row and 1 - a1 is the cheque's.
    const int a1 = m->index(0, 0).data().toString() == QLatin1String("A1") ? 0 : 1;
    QCOMPARE(m->index(a1, 1).data().toString(), QStringLiteral("Duplicata"));
    QCOMPARE(m->index(1 - a1, 1).data().toString(), QStringLiteral("Cheque"));
    // The value is shown with dots between thousands and a comma before the two decimals: 1234.5
    // becomes "1.234,50".
    QCOMPARE(m->index(a1, 4).data().toString(), QStringLiteral("1.234,50"));
    // The grid shows the payer's name, looked up from COD_SACADO 1.
    QCOMPARE(m->index(a1, 5).data().toString(), QStringLiteral("Ana Souza"));
    QCOMPARE(m->index(a1, 13).data().toString(), QStringLiteral("A"));
    // The payer column keeps a width of 342 pixels.
    QCOMPARE(grid->columnWidth(5), 342);

    // The last record is current, shown read-only with its kind's group.
    QCOMPARE(w->currentRow(), 1);
    // Whichever title came last in the list is the one whose fields fill the form.
    const Titulo last = w->listedTitles().at(1);
    QCOMPARE(edit(*w, "edtTitulo")->text(), last.numTitulo);
    const bool lastIsCheque = last.tipoTitulo == QLatin1String("CH");
    QCOMPARE(child<QGroupBox>(*w, "gbCheque")->isVisible(), lastIsCheque);
    QCOMPARE(child<QGroupBox>(*w, "gbDuplicata")->isVisible(), !lastIsCheque);
    QVERIFY(!child<QGroupBox>(*w, "gbCheque")->isEnabled());
    QVERIFY(!child<QGroupBox>(*w, "gbDuplicata")->isEnabled());
    QVERIFY(!child<QGroupBox>(*w, "gbSacado")->isEnabled());
    QVERIFY(!child<QGroupBox>(*w, "rgTipo")->isEnabled());
    QVERIFY(!child<QGroupBox>(*w, "gbTitulo")->isEnabled());

    // Moving in the grid shows the other title and its kind.
    grid->setCurrentIndex(m->index(0, 0));
    QCOMPARE(w->currentRow(), 0);
    QCOMPARE(edit(*w, "edtTitulo")->text(), w->listedTitles().at(0).numTitulo);
    QCOMPARE(child<QGroupBox>(*w, "gbCheque")->isVisible(), !lastIsCheque);
    // A cheque's title number is never typed (the group itself is disabled while browsing).
    QCOMPARE(edit(*w, "edtTitulo")->isEnabledTo(child<QWidget>(*w, "gbTitulo")), lastIsCheque);
    QVERIFY(!child<QGroupBox>(*w, "gbCheque")->isEnabled());
}

// Values as wide as their columns allow are stored; CutInColumn returns text describing any
// clipped cell, and an empty result means every cell shows whole.
void TestCadTitulo::gridShowsDataWhole()
{
    FakeMessageBox boxes;
    m_db.addTitle({ { QStringLiteral("NUM_TITULO"), QStringLiteral("123456789012345") },
        { QStringLiteral("CPF_CNPJ"), kCnpj }, { QStringLiteral("COD_SACADO"), 2 },
        { QStringLiteral("VALOR_TITULO"), 987654321.99 }, { QStringLiteral("DATA_ENTRADA"), QDate(2026, 12, 13) },
        { QStringLiteral("VENCIMENTO"), QDate(2027, 12, 31) },
        { QStringLiteral("NOTA_FISCAL"), QStringLiteral("999999999999999") },
        { QStringLiteral("CONTA"), QStringLiteral("000123456789012") } });
    auto w = openWindow();
    auto* grid = child<QTableView>(*w, "GridDBTableView1");
    // Nine integer digits with thousand dots: 987654321.99 is shown as "987.654.321,99".
    QCOMPARE(grid->model()->index(0, 4).data().toString(), QStringLiteral("987.654.321,99"));
    for (int c = 0; c < grid->model()->columnCount(); ++c) {
        const QString cut = CutInColumn(grid, c);
        QVERIFY2(cut.isEmpty(), qPrintable(cut));
    }
    // Never narrower than designed; wider than the window, so the grid scrolls sideways.
    QCOMPARE(grid->columnWidth(5), 342);
    // The entry date column is at least 73 pixels wide, so a full date fits.
    QVERIFY(grid->columnWidth(2) >= 73);
    QVERIFY(grid->horizontalScrollBar()->maximum() > 0);

    // The list read again after a save is fitted again.
    press(*w, Qt::Key_F2);
    typePayer(*w, kCpf);
    setKind(*w, 0);
    edit(*w, "edtTitulo")->setText(QStringLiteral("NP-1"));
    edit(*w, "edtVencimento")->setText(QStringLiteral("10/01/2027"));
    // A twelve-digit value, wider than any value listed before, so the value column must grow when
    // the list is read again after the save.
    child<QDoubleSpinBox>(*w, "edtValor")->setValue(123456789012.34);
    press(*w, Qt::Key_F5);
    QCOMPARE(boxes.texts(), QStringList());
    // The title stored at the start plus the new one.
    QCOMPARE(grid->model()->rowCount(), 2);
    const QString cut = CutInColumn(grid, 4);
    QVERIFY2(cut.isEmpty(), qPrintable(cut));
}

void TestCadTitulo::newTitleDefaultsAndFirstRefusal()
{
    FakeMessageBox boxes;
    auto w = openWindow();
    // F2 starts a new title.
    press(*w, Qt::Key_F2);
    QVERIFY(!browsing(*w));
    QVERIFY(w->isEntering());
    QVERIFY(child<QRadioButton>(*w, "rgTipoItem2")->isChecked());
    // The entry date starts at today, written as dd/MM/yyyy.
    QCOMPARE(edit(*w, "edtDataEntrada")->text(), QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")));
    // The empty date looks as in every other date field of the program.
    QCOMPARE(edit(*w, "edtVencimento")->displayText(), QStringLiteral("__/__/____"));
    QCOMPARE(child<QDoubleSpinBox>(*w, "edtValor")->value(), 0.0);
    QCOMPARE(edit(*w, "edtCodSacado")->text(), QString());
    QVERIFY(child<QGroupBox>(*w, "gbDuplicata")->isVisible());
    QVERIFY(child<QGroupBox>(*w, "gbDuplicata")->isEnabled());
    QVERIFY(!child<QGroupBox>(*w, "gbCheque")->isVisible());
    QVERIFY(child<QGroupBox>(*w, "gbSacado")->isEnabled());
    QVERIFY(child<QGroupBox>(*w, "gbTitulo")->isEnabled());
    QVERIFY(!child<QWidget>(*w, "pnGrid")->isEnabled());
    // Entry starts on the payer's number.
    QCOMPARE(QApplication::focusWidget(), edit(*w, "edtCodSacado"));
    // A new title starts open (status A) as a duplicata.
    QCOMPARE(w->currentTitle().status, QStringLiteral("A"));
    QCOMPARE(w->currentTitle().tipoTitulo, QStringLiteral("DP"));

    // F2 again is gated by its button.
    press(*w, Qt::Key_F2);
    QCOMPARE(boxes.shown.size(), 0);

    // F5 with nothing filled in fails the first check, the payer's, with an information box.
    press(*w, Qt::Key_F5);
    QCOMPARE(boxes.texts(), QStringList { QStringLiteral("Informe o Sacado!") });
    QCOMPARE(int(boxes.last().kind), int(MessageBox::Kind::Information));
    // The payer check puts the focus on the payer name combo, not on the number field.
    QCOMPARE(QApplication::focusWidget(), child<QWidget>(*w, "EdtSacado"));
    QVERIFY(!browsing(*w));
    // A refused save writes nothing and leaves the window in entry mode.
    QCOMPARE(titleCount(), 0);

    // F6 cancels the entry: browsing again, the grid panel enabled, and still no rows.
    press(*w, Qt::Key_F6);
    QVERIFY(browsing(*w));
    QVERIFY(child<QWidget>(*w, "pnGrid")->isEnabled());
    QCOMPARE(titleCount(), 0);
}

// The save's checks, each case of which the title rules' own test holds:
// here one row per way the window meets them, the check's focus included.
void TestCadTitulo::saveChecksWired_data()
{
    // One row per check: the stored title's kind, the control emptied before saving, and the one
    // message expected.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("field"); // the control emptied
    QTest::addColumn<QString>("message");

    QTest::newRow("save check, payer: focus on the payer's name")
        << "DP"
        << "edtCodSacado" << QStringLiteral("Informe o Sacado!");
    // An empty kind stores TIPO_TITULO as null and empties no control, so the kind check is the
    // one that fails.
    QTest::newRow("save check, kind: focus on its options") << ""
                                                            << "" << QStringLiteral("Informe o Tipo do Título!");
    // A promissory note's value is set to zero rather than emptied, since a spin box cannot be
    // empty.
    QTest::newRow("save check, value: the amount field") << "NP"
                                                         << "edtValor" << QStringLiteral("Informe o Valor do Título!");
    QTest::newRow("save check, cheque: a field of its group") << "CH"
                                                              << "edtC3" << QStringLiteral("Informe o C3 do Cheque!");
}

void TestCadTitulo::saveChecksWired()
{
    QFETCH(QString, kind);
    QFETCH(QString, field);
    QFETCH(QString, message);

    // A complete title of the kind (no kind at all for check 2), edited with
    // one control emptied: exactly that check fails.
    m_db.addTitle({ { QStringLiteral("NUM_TITULO"), QStringLiteral("T1") },
        { QStringLiteral("TIPO_TITULO"), kind.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : kind },
        { QStringLiteral("CPF_CNPJ"), kCpf }, { QStringLiteral("COD_SACADO"), 1 },
        { QStringLiteral("NOTA_FISCAL"), QStringLiteral("NF1") }, { QStringLiteral("COMP"), QStringLiteral("018") },
        { QStringLiteral("BANCO"), QStringLiteral("001") }, { QStringLiteral("AGENCIA"), QStringLiteral("1234") },
        { QStringLiteral("CONTA"), QStringLiteral("9876-5") }, { QStringLiteral("CHEQUE"), QStringLiteral("T1") },
        { QStringLiteral("C3"), QStringLiteral("4") } });
    FakeMessageBox boxes;
    auto w = openWindow();
    press(*w, Qt::Key_F3);
    QVERIFY(!browsing(*w));
    // Zero is the value the value check refuses; any other field is emptied as text.
    if (field == QLatin1String("edtValor"))
        child<QDoubleSpinBox>(*w, "edtValor")->setValue(0);
    else if (!field.isEmpty())
        w->findChild<QLineEdit*>(field)->clear();
    press(*w, Qt::Key_F5);
    QCOMPARE(boxes.texts(), QStringList { message });
    QWidget* focus = QApplication::focusWidget();
    QVERIFY(focus);
    // The expected focus: the kind's group when no kind is stored, the payer name combo when the
    // payer number was emptied, otherwise the emptied control itself.
    const QString expectedFocus = kind.isEmpty() ? QStringLiteral("rgTipo")
        : field == QLatin1String("edtCodSacado") ? QStringLiteral("EdtSacado")
                                                 : field;
    // Focus on a child of the expected control also passes, which covers a radio button inside
    // rgTipo.
    QVERIFY2(focus->objectName() == expectedFocus || focus->parentWidget()->objectName() == expectedFocus,
        qPrintable(focus->objectName()));
    QVERIFY(!browsing(*w));
    // The refused save left the stored row as it was: still exactly one row with the original
    // number, invoice and C3.
    QCOMPARE(titleCount(QStringLiteral("\"NUM_TITULO\" = 'T1' AND \"NOTA_FISCAL\" = 'NF1' AND \"C3\" = '4'")), 1);
}

void TestCadTitulo::promissoryNoteNeedsChecksOneToSix()
{
    FakeMessageBox boxes;
    auto w = openWindow();
    // The payer is typed and looked up first, then the kind is changed to promissory note.
    press(*w, Qt::Key_F2);
    typePayer(*w, kCpf);
    QCOMPARE(boxes.shown.size(), 0);
    QCOMPARE(child<QComboBox>(*w, "EdtSacado")->currentText(), QStringLiteral("Ana Souza"));
    setKind(*w, 0);
    // A promissory note shows neither the duplicata group nor the cheque group.
    QVERIFY(!child<QGroupBox>(*w, "gbDuplicata")->isVisible());
    QVERIFY(!child<QGroupBox>(*w, "gbCheque")->isVisible());
    edit(*w, "edtTitulo")->setText(QStringLiteral("NP-1"));
    edit(*w, "edtVencimento")->setText(QStringLiteral("10/01/2027"));
    child<QDoubleSpinBox>(*w, "edtValor")->setValue(-50.25); // a negative value is accepted
    press(*w, Qt::Key_F5);
    QCOMPARE(boxes.texts(), QStringList());
    QVERIFY(browsing(*w));
    // The dates are cast to date so the stored time of day does not enter the comparisons.
    QSqlQuery q = m_db.exec(QStringLiteral(
        "SELECT \"NUM_TITULO\", \"TIPO_TITULO\", \"COD_SACADO\", \"CPF_CNPJ\", \"VALOR_TITULO\", \"STATUS\", "
        "cast(\"DATA_ENTRADA\" as date), cast(\"VENCIMENTO\" as date), \"NOTA_FISCAL\", \"CHEQUE\" FROM "
        "varnel.titulo"));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("NP-1"));
    QCOMPARE(q.value(1).toString(), QStringLiteral("NP"));
    // The typed CPF resolves to payer 1's code.
    QCOMPARE(q.value(2).toInt(), 1);
    QCOMPARE(q.value(3).toString(), kCpf);
    QCOMPARE(q.value(4).toDouble(), -50.25);
    QCOMPARE(q.value(5).toString(), QStringLiteral("A"));
    QCOMPARE(q.value(6).toDate(), QDate::currentDate());
    QCOMPARE(q.value(7).toDate(), QDate(2027, 1, 10));
    // A promissory note stores no invoice and no cheque number; a null and an empty value both
    // read back as an empty string.
    QCOMPARE(q.value(8).toString(), QString());
    QCOMPARE(q.value(9).toString(), QString());
    QVERIFY(!q.next());
    QVERIFY(!child<QGroupBox>(*w, "gbTitulo")->isEnabled());
    // After a successful save the form is read-only and the grid usable again.
    QVERIFY(child<QWidget>(*w, "pnGrid")->isEnabled());
}

void TestCadTitulo::chequeTakesItsNumberAsTitleNumber()
{
    FakeMessageBox boxes;
    auto w = openWindow();
    press(*w, Qt::Key_F2);
    typePayer(*w, kCnpj);
    setKind(*w, 1);
    // Choosing cheque disables the title number field, since the cheque's number becomes the title
    // number.
    QVERIFY(!edit(*w, "edtTitulo")->isEnabled());
    QVERIFY(child<QGroupBox>(*w, "gbCheque")->isVisible());
    QVERIFY(child<QGroupBox>(*w, "gbCheque")->isEnabled());
    QVERIFY(!child<QGroupBox>(*w, "gbDuplicata")->isVisible());
    QCOMPARE(w->currentTitle().tipoTitulo, QStringLiteral("CH"));
    edit(*w, "edtVencimento")->setText(QStringLiteral("15/02/2027"));
    child<QDoubleSpinBox>(*w, "edtValor")->setValue(300);
    edit(*w, "edtComp")->setText(QStringLiteral("018"));
    edit(*w, "edtBanco")->setText(QStringLiteral("341"));
    edit(*w, "edtAgencia")->setText(QStringLiteral("0123"));
    edit(*w, "edtConta")->setText(QStringLiteral("45678-9"));
    QLineEdit* cheque = edit(*w, "edtCheque");
    cheque->setFocus();
    QTest::keyClicks(cheque, QStringLiteral("000777"));
    QTest::keyClick(cheque, Qt::Key_Tab); // leaving it copies the number
    QCOMPARE(edit(*w, "edtTitulo")->text(), QStringLiteral("000777"));
    // Leaving the cheque number moves the focus on to C3.
    QCOMPARE(QApplication::focusWidget(), edit(*w, "edtC3"));
    QTest::keyClicks(edit(*w, "edtC3"), QStringLiteral("59")); // one character only
    // Of "59" only the "5" is kept.
    QCOMPARE(edit(*w, "edtC3")->text(), QStringLiteral("5"));
    press(*w, Qt::Key_F5);
    QCOMPARE(boxes.texts(), QStringList());
    // One row holds the cheque kind, the same number as title and cheque number, C3, bank and
    // payer 2, the one whose number was typed.
    QCOMPARE(titleCount(QStringLiteral("\"TIPO_TITULO\" = 'CH' AND \"NUM_TITULO\" = '000777' AND \"CHEQUE\" = '000777' "
                                       "AND \"C3\" = '5' AND \"BANCO\" = '341' AND \"COD_SACADO\" = 2")),
        1);

    // The saved cheque is current: its group stays in view, read-only, in
    // browsing, and is there to edit after F3 and again after F6.
    auto* group = child<QGroupBox>(*w, "gbCheque");
    QCOMPARE(w->currentTitle().tipoTitulo, QStringLiteral("CH"));
    QVERIFY(group->isVisible());
    QVERIFY(!group->isEnabled());
    press(*w, Qt::Key_F3);
    QVERIFY(group->isVisible());
    QVERIFY(group->isEnabled());
    press(*w, Qt::Key_F6);
    QVERIFY(browsing(*w));
    QVERIFY(group->isVisible());
    QVERIFY(!group->isEnabled());
    QVERIFY(!child<QGroupBox>(*w, "gbDuplicata")->isVisible());
}

// An invoice number typed while the duplicata group shows survives switching to cheque, and is
// saved with the cheque.
void TestCadTitulo::duplicataToChequeKeepsInvoice()
{
    FakeMessageBox boxes;
    auto w = openWindow();
    press(*w, Qt::Key_F2);
    typePayer(*w, kCpf);
    edit(*w, "edtNota")->setText(QStringLiteral("NF-55"));
    setKind(*w, 1);
    QVERIFY(!child<QGroupBox>(*w, "gbDuplicata")->isVisible());
    QCOMPARE(edit(*w, "edtNota")->text(), QStringLiteral("NF-55"));
    edit(*w, "edtVencimento")->setText(QStringLiteral("15/02/2027"));
    child<QDoubleSpinBox>(*w, "edtValor")->setValue(10);
    // Every cheque field is filled so none of the cheque checks stops the save.
    for (const char* name : { "edtComp", "edtBanco", "edtAgencia", "edtConta", "edtCheque", "edtC3" })
        edit(*w, name)->setText(QStringLiteral("1"));
    press(*w, Qt::Key_F5);
    QCOMPARE(boxes.texts(), QStringList());
    QCOMPARE(
        titleCount(QStringLiteral("\"TIPO_TITULO\" = 'CH' AND \"NOTA_FISCAL\" = 'NF-55' AND \"CHEQUE\" = '1'")), 1);
}

// Each row stores one payer's number in one form, types it in another and expects a message, or
// acceptance when the message is empty.
void TestCadTitulo::payerNumberLookedUp_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message"); // empty: accepted
    QTest::addColumn<QString>("kind");

    const QString punctuated = QStringLiteral("123.456.789-09");
    // Found and tested whatever punctuation either side holds.
    QTest::newRow("punctuated, stored bare") << kCpf << punctuated << QString() << QString();
    QTest::newRow("punctuated, stored punctuated") << punctuated << punctuated << QString() << QString();
    QTest::newRow("bare, stored punctuated") << punctuated << kCpf << QString() << QString();
    // A number no payer holds is refused with a warning.
    QTest::newRow("not registered") << kCpf << QStringLiteral("52998224725")
                                    << QStringLiteral("CPF ou CNPJ Não Cadastrado") << QStringLiteral("warning");
    // The number check's cases are the document number test's; here the
    // one row that shows a registered number goes through it.
    QTest::newRow("registered, document number check") << QStringLiteral("12345678900") << QStringLiteral("12345678900")
                                                       << QStringLiteral("CPF Inválido") << QStringLiteral("warning");
}

void TestCadTitulo::payerNumberLookedUp()
{
    QFETCH(QString, stored);
    QFETCH(QString, typed);
    QFETCH(QString, message);
    // Cleared again so payer 5 is the only payer, and the lookup cannot find payer 1 or 2 instead.
    QVERIFY(m_db.clear());
    m_db.addPayer(5, QStringLiteral("Pagador"), stored);
    FakeMessageBox boxes;
    auto w = openWindow();
    press(*w, Qt::Key_F2);
    typePayer(*w, typed);
    if (message.isEmpty()) {
        QCOMPARE(boxes.texts(), QStringList());
        // An accepted number stays as typed, punctuation included, and the combo shows the payer's
        // name.
        QCOMPARE(edit(*w, "edtCodSacado")->text(), typed);
        QCOMPARE(child<QComboBox>(*w, "EdtSacado")->currentText(), QStringLiteral("Pagador"));
        return;
    }
    QCOMPARE(boxes.texts(), QStringList { message });
    QCOMPARE(int(boxes.last().kind), int(MessageBox::Kind::Warning));
    // A refused number is cleared, keeps the focus and leaves the combo with no payer chosen
    // (index -1).
    QCOMPARE(edit(*w, "edtCodSacado")->text(), QString());
    QCOMPARE(QApplication::focusWidget(), edit(*w, "edtCodSacado"));
    QCOMPARE(child<QComboBox>(*w, "EdtSacado")->currentIndex(), -1);
}

void TestCadTitulo::payerChosenByName()
{
    // A stored number that would fail every check is still taken by name.
    m_db.addPayer(3, QStringLiteral("Zeta Sem Validação"), QStringLiteral("999"));
    FakeMessageBox boxes;
    auto w = openWindow();
    press(*w, Qt::Key_F2);
    auto* combo = child<QComboBox>(*w, "EdtSacado");
    // The two payers from init plus payer 3.
    QCOMPARE(combo->count(), 3);
    QCOMPARE(combo->maxVisibleItems(), 8);
    const int zeta = combo->findText(QStringLiteral("Zeta Sem Validação"));
    QVERIFY(zeta >= 0);
    combo->setFocus();
    combo->setCurrentIndex(zeta);
    // setCurrentIndex alone does not emit activated, which Qt emits only for a user's choice, so
    // the signal is emitted by hand as a pick from the list would.
    emit combo->activated(zeta);
    // The chosen payer's stored number fills the number field as stored.
    QCOMPARE(edit(*w, "edtCodSacado")->text(), QStringLiteral("999"));
    QCOMPARE(boxes.shown.size(), 0);
    edit(*w, "edtTitulo")->setText(QStringLiteral("D1"));
    edit(*w, "edtVencimento")->setText(QStringLiteral("01/02/2027"));
    edit(*w, "edtNota")->setText(QStringLiteral("N"));
    child<QDoubleSpinBox>(*w, "edtValor")->setValue(1);
    // Saved from the combo: the number chosen by name is not checked.
    combo->setFocus();
    press(*w, Qt::Key_F5);
    QCOMPARE(boxes.texts(), QStringList());
    QVERIFY(browsing(*w));
    QCOMPARE(edit(*w, "edtCodSacado")->text(), QStringLiteral("999"));
    // The title is saved with payer 3's code and its number exactly as stored.
    QCOMPARE(titleCount(QStringLiteral("\"COD_SACADO\" = 3 AND \"CPF_CNPJ\" = '999'")), 1);

    // Two active payers share a number (one stored punctuated): the title
    // names the one chosen by name, not merely the first with the number.
    m_db.addPayer(4, QStringLiteral("Beta Filial"), QStringLiteral("11.222.333/0001-81"));
    // The old window is destroyed first; the new one lists payer 4 in its combo.
    w.reset();
    w = openWindow();
    press(*w, Qt::Key_F2);
    combo = child<QComboBox>(*w, "EdtSacado");
    const int filial = combo->findText(QStringLiteral("Beta Filial"));
    QVERIFY(filial >= 0);
    combo->setFocus();
    combo->setCurrentIndex(filial);
    emit combo->activated(filial);
    edit(*w, "edtTitulo")->setText(QStringLiteral("D2"));
    edit(*w, "edtVencimento")->setText(QStringLiteral("01/02/2027"));
    edit(*w, "edtNota")->setText(QStringLiteral("N"));
    child<QDoubleSpinBox>(*w, "edtValor")->setValue(1);
    press(*w, Qt::Key_F5);
    QCOMPARE(boxes.texts(), QStringList());
    // The title names payer 4, the payer chosen, not payer 2.
    QCOMPARE(titleCount(QStringLiteral("\"NUM_TITULO\" = 'D2' AND \"COD_SACADO\" = 4")), 1);
}

void TestCadTitulo::payersStoredPunctuatedByOlderVersion()
{
    // An older version stored these payers, and their titles, punctuated.
    const QString cpf = QStringLiteral("111.444.777-35");
    const QString cnpj = QStringLiteral("11.444.777/0001-61");
    // The CPF is stored punctuated on both the payer and its title.
    m_db.addPayer(3, QStringLiteral("Velho Pessoa"), cpf);
    m_db.addPayer(4, QStringLiteral("Velha Firma Ltda"), cnpj);
    m_db.addTitle({ { QStringLiteral("NUM_TITULO"), QStringLiteral("V1") }, { QStringLiteral("CPF_CNPJ"), cpf },
        { QStringLiteral("COD_SACADO"), 3 } });
    m_db.addTitle({ { QStringLiteral("NUM_TITULO"), QStringLiteral("V2") }, { QStringLiteral("CPF_CNPJ"), cnpj },
        { QStringLiteral("COD_SACADO"), 4 } });
    // The payer screen has since stored the CNPJ bare; its title keeps the old form.
    m_db.exec(QStringLiteral("UPDATE varnel.sacado SET \"CPF_CNPJ\" = '11444777000161' WHERE \"COD_SACADO\" = 4"));
    FakeMessageBox boxes;
    auto w = openWindow();
    QStringList names;
    // Each pair is written as "number=payer name" and sorted, since the list order is not fixed.
    for (const Titulo& t : w->listedTitles())
        names << t.numTitulo + QLatin1Char('=') + t.sacado;
    names.sort();
    QCOMPARE(names, (QStringList { QStringLiteral("V1=Velho Pessoa"), QStringLiteral("V2=Velha Firma Ltda") }));
    auto* combo = child<QComboBox>(*w, "EdtSacado");
    // The combo shows the current title's payer, which needs the stored forms to match up.
    QCOMPARE(combo->currentText(), w->currentTitle().sacado);

    // An old title of each payer edited and saved as it stands.
    for (int row = 0; row < 2; ++row) {
        auto* grid = child<QTableView>(*w, "GridDBTableView1");
        grid->setCurrentIndex(grid->model()->index(row, 0));
        const Titulo before = w->currentTitle();
        press(*w, Qt::Key_F3);
        edit(*w, "edtVencimento")->setText(QStringLiteral("01/02/2027"));
        edit(*w, "edtNota")->setText(QStringLiteral("N"));
        child<QDoubleSpinBox>(*w, "edtValor")->setValue(10);
        // F5 is pressed from the invoice field, not from the payer number field, whose F5 runs the
        // number's exit check (see f5InPayerNumberRunsExitCheck).
        child<QWidget>(*w, "edtNota")->setFocus();
        press(*w, Qt::Key_F5);
        QVERIFY2(boxes.shown.isEmpty(), qPrintable(boxes.texts().join(QLatin1Char('|'))));
        // The edited row keeps its key and payer: 3 for V1, 4 for V2.
        QCOMPARE(titleCount(QStringLiteral("\"COD_TITULO\" = %1 AND \"COD_SACADO\" = %2")
                                .arg(before.codTitulo)
                                .arg(before.numTitulo == QLatin1String("V1") ? 3 : 4)),
            1);
    }

    // Typed bare, both are found and named.
    for (const auto& [digits, name, code] : { std::tuple { QStringLiteral("11144477735"), "Velho Pessoa", 3 },
             std::tuple { QStringLiteral("11444777000161"), "Velha Firma Ltda", 4 } }) {
        press(*w, Qt::Key_F2);
        typePayer(*w, digits);
        QVERIFY2(boxes.shown.isEmpty(), qPrintable(boxes.texts().join(QLatin1Char('|'))));
        QCOMPARE(combo->currentText(), QString::fromUtf8(name));
        edit(*w, "edtTitulo")->setText(QStringLiteral("N") + digits);
        edit(*w, "edtVencimento")->setText(QStringLiteral("01/02/2027"));
        edit(*w, "edtNota")->setText(QStringLiteral("N"));
        child<QDoubleSpinBox>(*w, "edtValor")->setValue(20);
        press(*w, Qt::Key_F5);
        QVERIFY2(boxes.shown.isEmpty(), qPrintable(boxes.texts().join(QLatin1Char('|'))));
        // E.g. "11144477735" saves title "N11144477735" with COD_SACADO 3.
        QCOMPARE(titleCount(QStringLiteral("\"NUM_TITULO\" = 'N%1' AND \"COD_SACADO\" = %2").arg(digits).arg(code)), 1);
    }
    // Every listed title, old or new, shows a payer's name.
    for (const Titulo& t : w->listedTitles())
        QVERIFY2(!t.sacado.isEmpty(), qPrintable(t.numTitulo));
}

void TestCadTitulo::f5InPayerNumberRunsExitCheck_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");
    // A number no payer holds.
    QTest::newRow("unknown number") << QStringLiteral("52998224725") << QStringLiteral("CPF ou CNPJ Não Cadastrado");
    // Payer 7 holds this number, which fails the number check; it is added in the case itself.
    QTest::newRow("registered, wrong check digits") << QStringLiteral("12345678900") << QStringLiteral("CPF Inválido");
    // An empty message means the save goes through.
    QTest::newRow("registered, valid") << kCpf << QString();
}

void TestCadTitulo::f5InPayerNumberRunsExitCheck()
{
    QFETCH(QString, typed);
    QFETCH(QString, message);
    m_db.addPayer(7, QStringLiteral("Dígitos Errados"), QStringLiteral("12345678900"));
    FakeMessageBox boxes;
    auto w = openWindow();
    press(*w, Qt::Key_F2);
    edit(*w, "edtTitulo")->setText(QStringLiteral("F5"));
    edit(*w, "edtVencimento")->setText(QStringLiteral("01/02/2027"));
    edit(*w, "edtNota")->setText(QStringLiteral("N"));
    child<QDoubleSpinBox>(*w, "edtValor")->setValue(1);
    // A payer chosen first, then another number typed over it.
    auto* combo = child<QComboBox>(*w, "EdtSacado");
    // Payer 2 is chosen by name before its number is overwritten.
    combo->setCurrentIndex(combo->findText(QStringLiteral("Comércio Beta Ltda")));
    emit combo->activated(combo->currentIndex());
    QLineEdit* number = edit(*w, "edtCodSacado");
    number->setFocus();
    // Selected so the typed digits replace the chosen payer's number.
    number->selectAll();
    QTest::keyClicks(number, typed);
    // F5 is pressed while the number field still has the focus, with no Tab, so the exit check has
    // to run as part of the save.
    press(*w, Qt::Key_F5);
    if (message.isEmpty()) {
        QCOMPARE(boxes.texts(), QStringList());
        QVERIFY(browsing(*w));
        // The saved title names payer 1, whose number was typed, not payer 2, chosen by name
        // earlier.
        QCOMPARE(titleCount(QStringLiteral("\"NUM_TITULO\" = 'F5' AND \"COD_SACADO\" = 1")), 1);
        return;
    }
    QCOMPARE(boxes.texts(), QStringList { message });
    QCOMPARE(int(boxes.last().kind), int(MessageBox::Kind::Warning));
    // On a failed check the field is cleared and keeps the focus, and no title is written.
    QCOMPARE(number->text(), QString());
    QCOMPARE(QApplication::focusWidget(), number);
    QVERIFY(!browsing(*w));
    QCOMPARE(titleCount(), 0);
}

void TestCadTitulo::f5InChequeNumberCopiesIt()
{
    // addTitle returns the new row's key, used to find the same row after the edit.
    const int code = m_db.addTitle({ { QStringLiteral("NUM_TITULO"), QStringLiteral("100") },
        { QStringLiteral("TIPO_TITULO"), QStringLiteral("CH") }, { QStringLiteral("CPF_CNPJ"), kCpf },
        { QStringLiteral("COD_SACADO"), 1 }, { QStringLiteral("COMP"), QStringLiteral("018") },
        { QStringLiteral("BANCO"), QStringLiteral("001") }, { QStringLiteral("AGENCIA"), QStringLiteral("1234") },
        { QStringLiteral("CONTA"), QStringLiteral("9876-5") }, { QStringLiteral("CHEQUE"), QStringLiteral("100") },
        { QStringLiteral("C3"), QStringLiteral("4") } });
    FakeMessageBox boxes;
    auto w = openWindow();
    // An edited cheque whose number is changed and saved from its field.
    press(*w, Qt::Key_F3);
    QLineEdit* cheque = edit(*w, "edtCheque");
    cheque->setFocus();
    cheque->selectAll();
    // The whole old number is selected, so "101" replaces "100".
    QTest::keyClicks(cheque, QStringLiteral("101"));
    press(*w, Qt::Key_F5);
    QCOMPARE(boxes.texts(), QStringList());
    // Saving straight from the cheque field copied the new number into the title number of the
    // same row.
    QCOMPARE(
        titleCount(QStringLiteral("\"COD_TITULO\" = %1 AND \"NUM_TITULO\" = '101' AND \"CHEQUE\" = '101'").arg(code)),
        1);

    // A new cheque entered the same way.
    press(*w, Qt::Key_F2);
    typePayer(*w, kCnpj);
    setKind(*w, 1);
    edit(*w, "edtVencimento")->setText(QStringLiteral("15/02/2027"));
    child<QDoubleSpinBox>(*w, "edtValor")->setValue(300);
    for (const char* name : { "edtComp", "edtBanco", "edtAgencia", "edtConta", "edtC3" })
        edit(*w, name)->setText(QStringLiteral("1"));
    // The same control serves the new entry.
    cheque->setFocus();
    // Typed without selecting first: the saved '000888' shows F2 left the field empty.
    QTest::keyClicks(cheque, QStringLiteral("000888"));
    press(*w, Qt::Key_F5);
    QCOMPARE(boxes.texts(), QStringList());
    QCOMPARE(titleCount(QStringLiteral("\"NUM_TITULO\" = '000888' AND \"CHEQUE\" = '000888'")), 1);
}

void TestCadTitulo::valueChangesOnlyByTyping()
{
    FakeMessageBox boxes;
    auto w = openWindow();
    press(*w, Qt::Key_F2);
    auto* valor = child<QDoubleSpinBox>(*w, "edtValor");
    valor->setFocus();
    valor->selectAll();
    // The decimal comma is typed; 1234,56 is read as 1234.56.
    QTest::keyClicks(valor, QStringLiteral("1234,56"));
    QCOMPARE(valor->value(), 1234.56);
    for (Qt::Key key : { Qt::Key_Up, Qt::Key_Down, Qt::Key_PageUp, Qt::Key_PageDown })
        QTest::keyClick(valor, key);
    QCOMPARE(valor->value(), 1234.56);
    const QPointF at(valor->width() / 2.0, valor->height() / 2.0);
    // Each 120 units of wheel delta is one notch: one notch up, one down, then two up.
    for (int delta : { 120, -120, 240 }) {
        QWheelEvent wheel(at, valor->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
            Qt::NoScrollPhase, false);
        QApplication::sendEvent(valor, &wheel);
    }
    QCOMPARE(valor->value(), 1234.56);
    // The displayed text keeps the thousands dot and decimal comma.
    QCOMPARE(valor->text(), QStringLiteral("1.234,56"));
}

void TestCadTitulo::calendarConfirmedWithEnter()
{
    FakeMessageBox boxes;
    auto w = openWindow();
    press(*w, Qt::Key_F2);
    QLineEdit* due = edit(*w, "edtVencimento");
    due->setText(QStringLiteral("09/03/2027"));
    // The due date field's first action opens a calendar, created as a child of the field.
    due->actions().first()->trigger();
    auto* calendar = due->findChild<QCalendarWidget*>();
    QVERIFY(calendar);
    // The keys go to the calendar at once: a day on, then Enter.
    QWidget* focus = QApplication::focusWidget();
    // The calendar takes the focus as soon as it opens, so keys need no click first.
    QVERIFY(focus && calendar->isAncestorOf(focus));
    QTest::keyClick(focus, Qt::Key_Right);
    QTest::keyClick(focus, Qt::Key_Return);
    // One day on from 09/03/2027 is 10/03/2027, written into the field when Enter confirms.
    QCOMPARE(due->text(), QStringLiteral("10/03/2027"));
    // Retries until the field has no calendar child any more.
    QTRY_VERIFY(!due->findChild<QCalendarWidget*>());
    QVERIFY(!browsing(*w));
    QCOMPARE(boxes.shown.size(), 0);
}

void TestCadTitulo::inactivePayerRefused()
{
    const QString retired = QStringLiteral("52998224725");
    // Payer 9 has a valid number but status I.
    m_db.addPayer(9, QStringLiteral("Inativo"), retired, QStringLiteral("I"));
    FakeMessageBox boxes;
    auto w = openWindow();
    press(*w, Qt::Key_F2);
    typePayer(*w, retired); // registered and valid: accepted on leaving
    QCOMPARE(boxes.texts(), QStringList());
    // The combo has no entry for payer 9, so no name is chosen.
    QCOMPARE(child<QComboBox>(*w, "EdtSacado")->currentIndex(), -1);
    edit(*w, "edtTitulo")->setText(QStringLiteral("D1"));
    edit(*w, "edtVencimento")->setText(QStringLiteral("01/02/2027"));
    edit(*w, "edtNota")->setText(QStringLiteral("N"));
    child<QDoubleSpinBox>(*w, "edtValor")->setValue(1);
    press(*w, Qt::Key_F5);
    // The save refuses the number for not belonging to an active payer.
    QCOMPARE(boxes.texts(), QStringList { QStringLiteral("O CPF ou CNPJ informado não é de um Sacado ativo!") });
    QCOMPARE(QApplication::focusWidget(), edit(*w, "edtCodSacado"));
    QVERIFY(!browsing(*w));
    QCOMPARE(titleCount(), 0);
    // With an active payer's number the same entry goes through.
    typePayer(*w, kCpf);
    press(*w, Qt::Key_F5);
    // Still the single box from the refused save: the second save showed none.
    QCOMPARE(boxes.shown.size(), 1);
    QCOMPARE(titleCount(QStringLiteral("\"COD_SACADO\" = 1")), 1);
}

void TestCadTitulo::databaseAssignsKeyAndListIsReread()
{
    // Stored before the window opens, so it is the one listed title.
    const int first = m_db.addTitle({ { QStringLiteral("NUM_TITULO"), QStringLiteral("OLD") } });
    FakeMessageBox boxes;
    auto w = openWindow();
    QCOMPARE(w->listedTitles().size(), 1);
    press(*w, Qt::Key_F2);
    typePayer(*w, kCpf);
    edit(*w, "edtTitulo")->setText(QStringLiteral("NEW"));
    edit(*w, "edtVencimento")->setText(QStringLiteral("01/02/2027"));
    edit(*w, "edtNota")->setText(QStringLiteral("N"));
    child<QDoubleSpinBox>(*w, "edtValor")->setValue(99.9);
    // Another workstation adds a title meanwhile: the re-read shows it too.
    const int other = m_db.addTitle({ { QStringLiteral("NUM_TITULO"), QStringLiteral("OTHER") } });
    press(*w, Qt::Key_F5);
    QCOMPARE(boxes.texts(), QStringList());
    const int saved
        = m_db.scalar(QStringLiteral("SELECT \"COD_TITULO\" FROM varnel.titulo WHERE \"NUM_TITULO\" = 'NEW'")).toInt();
    // Keys are assigned by the database in the order rows are stored: OLD, then OTHER, then NEW.
    QVERIFY(saved > other && other > first);
    QList<int> listed;
    for (const Titulo& t : w->listedTitles())
        listed << t.codTitulo;
    // Sorted because the list order is not fixed; all three titles appear, OTHER included.
    std::sort(listed.begin(), listed.end());
    QCOMPARE(listed, (QList<int> { first, other, saved }));
    // After the post the first record of the re-read list is current.
    QCOMPARE(w->currentRow(), 0);
    QCOMPARE(w->currentTitle().codTitulo, w->listedTitles().first().codTitulo);
    QCOMPARE(edit(*w, "edtTitulo")->text(), w->listedTitles().first().numTitulo);
    QVERIFY(child<QGroupBox>(*w, "gbDuplicata")->isVisible()); // the first is a duplicata
    QVERIFY(!child<QGroupBox>(*w, "gbDuplicata")->isEnabled());
}

void TestCadTitulo::editKeepsKeyAndCancelRestores()
{
    const int code
        = m_db.addTitle({ { QStringLiteral("NUM_TITULO"), QStringLiteral("E1") }, { QStringLiteral("CPF_CNPJ"), kCpf },
            { QStringLiteral("COD_SACADO"), 1 }, { QStringLiteral("NOTA_FISCAL"), QStringLiteral("N") } });
    FakeMessageBox boxes;
    auto w = openWindow();
    press(*w, Qt::Key_F3);
    QVERIFY(!browsing(*w));
    // F3 starts editing with the focus on the payer number.
    QCOMPARE(QApplication::focusWidget(), edit(*w, "edtCodSacado"));
    edit(*w, "edtTitulo")->setText(QStringLiteral("CHANGED"));
    press(*w, Qt::Key_F6);
    QVERIFY(browsing(*w));
    // F6 puts the stored values back on screen and writes nothing.
    QCOMPARE(edit(*w, "edtTitulo")->text(), QStringLiteral("E1"));
    QCOMPARE(titleCount(QStringLiteral("\"NUM_TITULO\" = 'E1'")), 1);

    press(*w, Qt::Key_F3);
    // The payer is changed to kCnpj's payer, payer 2.
    typePayer(*w, kCnpj);
    edit(*w, "edtTitulo")->setText(QStringLiteral("E2"));
    press(*w, Qt::Key_F5);
    QCOMPARE(boxes.texts(), QStringList());
    // Still one row: the edit updated it rather than adding another.
    QCOMPARE(titleCount(), 1);
    // The same key now holds the new number and payer 2, and stays open.
    QCOMPARE(titleCount(QStringLiteral("\"COD_TITULO\" = %1 AND \"NUM_TITULO\" = 'E2' AND \"COD_SACADO\" = 2 "
                                       "AND \"STATUS\" = 'A'")
                            .arg(code)),
        1);
}

void TestCadTitulo::retireAndDeleteFromList()
{
    const int a = m_db.addTitle({ { QStringLiteral("NUM_TITULO"), QStringLiteral("A") } });
    const int b = m_db.addTitle({ { QStringLiteral("NUM_TITULO"), QStringLiteral("B") } });
    FakeMessageBox boxes;
    auto w = openWindow();
    QCOMPARE(w->listedTitles().size(), 2);
    // Which title is current is not fixed, so the other one's key is worked out from it.
    const int current = w->currentTitle().codTitulo;
    const int otherCode = current == a ? b : a;

    // The answer is set before the key is pressed, since the question comes up during the press.
    boxes.setNextAnswer(MessageBox::Answer::No);
    press(*w, Qt::Key_F4);
    QCOMPARE(boxes.last().caption, QStringLiteral("ATENÇÃO"));
    QCOMPARE(boxes.last().text, QStringLiteral("Deseja Excluir"));
    QCOMPARE(int(boxes.last().kind), int(MessageBox::Kind::Question));
    // Answered No: both titles are still open.
    QCOMPARE(titleCount(QStringLiteral("\"STATUS\" = 'A'")), 2);

    boxes.setNextAnswer(MessageBox::Answer::Yes);
    // F4 answered Yes retires the title: the row stays with status I, and the list drops it.
    press(*w, Qt::Key_F4); // retire: the row stays with status I
    QCOMPARE(w->listedTitles().size(), 1);
    QCOMPARE(titleCount(), 2);
    QCOMPARE(titleCount(QStringLiteral("\"STATUS\" = 'I' AND \"COD_TITULO\" = %1").arg(current)), 1);
    QVERIFY(browsing(*w));
    // The duplicata now current shows its group, read-only.
    QVERIFY(child<QGroupBox>(*w, "gbDuplicata")->isVisible());
    QVERIFY(!child<QGroupBox>(*w, "gbDuplicata")->isEnabled());

    boxes.setNextAnswer(MessageBox::Answer::No);
    // BitBtn5 also asks first; answered No, nothing is removed.
    QTest::mouseClick(child<QWidget>(*w, "BitBtn5"), Qt::LeftButton);
    QCOMPARE(titleCount(), 2);
    boxes.setNextAnswer(MessageBox::Answer::Yes);
    // Answered Yes, BitBtn5 removes the row itself, leaving only the retired title in the table.
    QTest::mouseClick(child<QWidget>(*w, "BitBtn5"), Qt::LeftButton); // the row itself goes
    QCOMPARE(boxes.last().caption, QStringLiteral("ATENÇÃO"));
    QCOMPARE(titleCount(), 1);
    QCOMPARE(titleCount(QStringLiteral("\"COD_TITULO\" = %1").arg(otherCode)), 0);
    // The list is empty and the window stays in browsing mode.
    QCOMPARE(w->listedTitles().size(), 0);
    QVERIFY(browsing(*w));
}

void TestCadTitulo::deleteFromListWhileEntering()
{
    m_db.addTitle({ { QStringLiteral("NUM_TITULO"), QStringLiteral("KEEP") } });
    FakeMessageBox boxes;
    auto w = openWindow();
    press(*w, Qt::Key_F2);
    edit(*w, "edtTitulo")->setText(QStringLiteral("DROPPED"));
    boxes.setNextAnswer(MessageBox::Answer::Yes);
    // BitBtn5 is pressed while a new title is being entered, and answered Yes.
    QTest::mouseClick(child<QWidget>(*w, "BitBtn5"), Qt::LeftButton);
    QCOMPARE(boxes.texts(), QStringList { QStringLiteral("Deseja Excluir") });
    QCOMPARE(titleCount(), 1); // no row removed
    QCOMPARE(w->listedTitles().size(), 1);
    QVERIFY(!browsing(*w)); // the toolbar stays in entry mode
    // The form shows the listed title again, in place of the unsaved entry.
    QCOMPARE(edit(*w, "edtTitulo")->text(), QStringLiteral("KEEP"));
    // Nothing is pending: saving writes nothing and returns to browsing.
    press(*w, Qt::Key_F5);
    QVERIFY(browsing(*w));
    QCOMPARE(titleCount(), 1);
    QCOMPARE(titleCount(QStringLiteral("\"NUM_TITULO\" = 'KEEP'")), 1);
}

void TestCadTitulo::staleScreenWritesRefused_data()
{
    // Each row names one of four writes and whether its target was sent (true) or deleted (false)
    // by the other workstation.
    QTest::addColumn<QString>("write");
    QTest::addColumn<bool>("sentElsewhere"); // else deleted elsewhere
    // Four writes times two cases gives eight rows, e.g. "retire a sent title".
    for (const char* write : { "edit", "retire", "delete", "delete while editing" }) {
        QTest::addRow("%s a sent title", write) << QString::fromLatin1(write) << true;
        QTest::addRow("%s a deleted title", write) << QString::fromLatin1(write) << false;
    }
}

// The window lists three open titles; meanwhile another workstation sends one
// and deletes another. Every write of the window on either is refused with
// one box, changes nothing, and the list is read again once the user leaves
// the mode the write was made in.
void TestCadTitulo::staleScreenWritesRefused()
{
    QFETCH(QString, write);
    QFETCH(bool, sentElsewhere);
    // Columns every stored title shares: payer 1 and an invoice number.
    const QVariantMap common = { { QStringLiteral("CPF_CNPJ"), kCpf }, { QStringLiteral("COD_SACADO"), 1 },
        { QStringLiteral("NOTA_FISCAL"), QStringLiteral("NF") } };
    auto add = [&](const char* number) {
        QVariantMap columns = common;
        columns.insert(QStringLiteral("NUM_TITULO"), QLatin1String(number));
        return m_db.addTitle(columns);
    };
    const int sent = add("SENT");
    const int deleted = add("GONE");
    add("KEEP");
    FakeMessageBox boxes;
    auto w = openWindow();
    QCOMPARE(w->listedTitles().size(), 3);

    // The other workstation, on a connection of its own.
    m_db.exec(QStringLiteral("UPDATE varnel.titulo SET \"STATUS\" = 'E', \"REMESSA\" = 7 WHERE \"COD_TITULO\" = %1")
                  .arg(sent));
    m_db.exec(QStringLiteral("DELETE FROM varnel.titulo WHERE \"COD_TITULO\" = %1").arg(deleted));
    // A snapshot of every row as text, ordered by key, to prove after the write that nothing in
    // the table changed.
    const QString before = m_db.scalar(QStringLiteral("SELECT string_agg(t::text, '|' ORDER BY \"COD_TITULO\") "
                                                      "FROM varnel.titulo t"))
                               .toString();

    const int target = sentElsewhere ? sent : deleted;
    const QVector<Titulo>& rows = w->listedTitles();
    int row = -1;
    // Finds the target title's row in the window's old list, which still holds it.
    for (int i = 0; i < rows.size(); ++i)
        row = rows.at(i).codTitulo == target ? i : row;
    QVERIFY(row >= 0);
    auto* grid = child<QTableView>(*w, "GridDBTableView1");
    grid->setCurrentIndex(grid->model()->index(row, 0));
    QCOMPARE(w->currentTitle().codTitulo, target);

    const QString notOpen
        = QStringLiteral("O título não está mais em aberto: foi enviado ou alterado em outra estação.");
    // Edit and delete-while-editing start in entry mode with the title number changed.
    const bool entering = write == QLatin1String("edit") || write == QLatin1String("delete while editing");
    if (entering) {
        press(*w, Qt::Key_F3);
        edit(*w, "edtTitulo")->setText(QStringLiteral("CHANGED"));
    }
    if (write == QLatin1String("edit")) {
        press(*w, Qt::Key_F5);
        QCOMPARE(boxes.texts(), QStringList { notOpen });
    } else if (write == QLatin1String("retire")) {
        // Retire asks first; the refusal comes after the Yes.
        boxes.setNextAnswer(MessageBox::Answer::Yes);
        press(*w, Qt::Key_F4);
        QCOMPARE(boxes.texts(), (QStringList { QStringLiteral("Deseja Excluir"), notOpen }));
    } else {
        // The remaining writes, delete and delete while editing, both go through BitBtn5.
        boxes.setNextAnswer(MessageBox::Answer::Yes);
        QTest::mouseClick(child<QWidget>(*w, "BitBtn5"), Qt::LeftButton);
        QCOMPARE(boxes.texts(), (QStringList { QStringLiteral("Deseja Excluir"), notOpen }));
    }
    // The table is exactly as it was before the write.
    QCOMPARE(m_db.scalar(QStringLiteral("SELECT string_agg(t::text, '|' ORDER BY \"COD_TITULO\") FROM varnel.titulo t"))
                 .toString(),
        before);

    if (entering) {
        // The entry and what the user typed stay; the list is the old one
        // until the user leaves the entry.
        QVERIFY(!browsing(*w));
        QCOMPARE(edit(*w, "edtTitulo")->text(), QStringLiteral("CHANGED"));
        QCOMPARE(w->listedTitles().size(), 3);
        press(*w, Qt::Key_F6);
    }
    QVERIFY(browsing(*w));
    // The list read again holds only KEEP: SENT now has status E and GONE no longer exists.
    QCOMPARE(w->listedTitles().size(), 1);
    QCOMPARE(w->currentTitle().numTitulo, QStringLiteral("KEEP"));
}

void TestCadTitulo::salvarNaLista()
{
    FakeMessageBox boxes;
    auto w = openWindow();
    QWidget* button = child<QWidget>(*w, "BitBtn1");
    // Pressed while browsing: no question and no save.
    QTest::mouseClick(button, Qt::LeftButton); // browsing: nothing at all
    QCOMPARE(boxes.shown.size(), 0);

    press(*w, Qt::Key_F2);
    typePayer(*w, kCpf);
    edit(*w, "edtTitulo")->setText(QStringLiteral("S1"));
    boxes.setNextAnswer(MessageBox::Answer::No);
    // While entering, BitBtn1 asks "Deseja Salvar" first; answered No, the entry and its typed
    // text stay.
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(boxes.texts(), QStringList { QStringLiteral("Deseja Salvar") });
    QCOMPARE(boxes.last().caption, QStringLiteral("ATENÇÃO"));
    QVERIFY(!browsing(*w));
    QCOMPARE(edit(*w, "edtTitulo")->text(), QStringLiteral("S1"));
    // After No the focus goes to ToolButton4, one of the buttons enabled only while entering.
    QCOMPARE(QApplication::focusWidget(), child<QWidget>(*w, "ToolButton4"));

    // Yes with a check failing: the check's box, focus stays with its control.
    boxes.clear();
    boxes.setNextAnswer(MessageBox::Answer::Yes);
    // Answered Yes with no due date: the question, then the due date check's box.
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(boxes.texts(),
        (QStringList { QStringLiteral("Deseja Salvar"), QStringLiteral("Informe o Vencimento do Título!") }));
    QCOMPARE(QApplication::focusWidget(), edit(*w, "edtVencimento"));

    edit(*w, "edtVencimento")->setText(QStringLiteral("01/02/2027"));
    edit(*w, "edtNota")->setText(QStringLiteral("N"));
    child<QDoubleSpinBox>(*w, "edtValor")->setValue(5);
    boxes.clear();
    boxes.setNextAnswer(MessageBox::Answer::Yes);
    // With every field filled, Yes saves: only the question is shown.
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(boxes.texts(), QStringList { QStringLiteral("Deseja Salvar") });
    QVERIFY(browsing(*w));
    QCOMPARE(titleCount(QStringLiteral("\"NUM_TITULO\" = 'S1'")), 1);
    // After the save the focus goes to ToolButton1, enabled again in browsing.
    QCOMPARE(QApplication::focusWidget(), child<QWidget>(*w, "ToolButton1"));
}

void TestCadTitulo::emptyListF3F4()
{
    // A retired title, stored but not listed, so the list is empty.
    m_db.addTitle({ { QStringLiteral("STATUS"), QStringLiteral("I") } }); // not listed
    FakeMessageBox boxes;
    auto w = openWindow();
    QCOMPARE(w->listedTitles().size(), 0);
    press(*w, Qt::Key_F3);
    press(*w, Qt::Key_F4);
    // F3 and F4 each report that there is nothing to edit or to delete.
    QCOMPARE(boxes.texts(),
        (QStringList {
            QStringLiteral("Não Existe Títulos  para Editar!"), QStringLiteral("Não Existe Títulos  para Excluir!") }));
    QCOMPARE(int(boxes.last().kind), int(MessageBox::Kind::Information));
    QVERIFY(browsing(*w));
    // The retired row is untouched.
    QCOMPARE(titleCount(QStringLiteral("\"STATUS\" = 'I'")), 1);
    press(*w, Qt::Key_F7); // Sair, from either mode
    QVERIFY(!w->isVisible());
}

void TestCadTitulo::enterMovesToNextControl()
{
    FakeMessageBox boxes;
    auto w = openWindow();
    press(*w, Qt::Key_F2);
    QCOMPARE(QApplication::focusWidget(), edit(*w, "edtCodSacado"));
    // Return on the payer number moves to the payer name combo.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), child<QWidget>(*w, "EdtSacado"));
    edit(*w, "edtTitulo")->setFocus();
    // The keypad's Enter moves on like Return: from title number to due date.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Enter, Qt::KeypadModifier);
    QCOMPARE(QApplication::focusWidget(), edit(*w, "edtVencimento"));
    QCOMPARE(boxes.shown.size(), 0);
    QVERIFY(!browsing(*w));
    // Escape leaves the window open and the entry in progress.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape); // does not close the window
    QVERIFY(w->isVisible());
    QVERIFY(!browsing(*w));
}

void TestCadTitulo::dueDateFromCalendar()
{
    FakeMessageBox boxes;
    auto w = openWindow();
    press(*w, Qt::Key_F2);
    QLineEdit* due = edit(*w, "edtVencimento");
    // The field has exactly one action, the one that opens the calendar.
    QCOMPARE(due->actions().size(), 1);
    due->actions().first()->trigger();
    auto* calendar = due->findChild<QCalendarWidget*>();
    QVERIFY(calendar);
    QVERIFY(calendar->isVisible());
    QCOMPARE(calendar->selectedDate(), QDate::currentDate()); // an empty field starts at today
    // A click on a day writes it as dd/MM/yyyy, e.g. 9 March 2027 as "09/03/2027".
    emit calendar->clicked(QDate(2027, 3, 9));
    QCOMPARE(due->text(), QStringLiteral("09/03/2027"));
    // The calendar goes away after the pick.
    QTRY_VERIFY(!due->findChild<QCalendarWidget*>());
}

void TestCadTitulo::duplicatasGuard()
{
    // The only listed title is a promissory note, not a duplicata.
    m_db.addTitle({ { QStringLiteral("NUM_TITULO"), QStringLiteral("NP1") },
        { QStringLiteral("TIPO_TITULO"), QStringLiteral("NP") } });
    FakeMessageBox boxes;
    auto w = openWindow();
    int printed = 0;
    // The printer is replaced by a counter; the window calls it only when printing goes ahead.
    w->setDuplicataPrinter([&printed](TFCadTitulo& window) {
        ++printed;
        QCOMPARE(window.listedTitles().size(), 1);
    });
    // BitBtn2 with a promissory note current refuses with a box and does not print.
    QTest::mouseClick(child<QWidget>(*w, "BitBtn2"), Qt::LeftButton);
    QCOMPARE(boxes.texts(), QStringList { QStringLiteral("Selecione uma Duplicata para gerar a impressão") });
    QCOMPARE(printed, 0);
    boxes.clear();
    // Every title becomes a duplicata; a new window reads the changed kind.
    m_db.exec(QStringLiteral("UPDATE varnel.titulo SET \"TIPO_TITULO\" = 'DP'"));
    auto w2 = openWindow();
    w2->setDuplicataPrinter([&printed](TFCadTitulo&) { ++printed; });
    QTest::mouseClick(child<QWidget>(*w2, "BitBtn2"), Qt::LeftButton);
    QCOMPARE(boxes.shown.size(), 0);
    // With a duplicata current, the printer is called once and no box is shown.
    QCOMPARE(printed, 1);
}

void TestCadTitulo::openedModallyFromMainWindow()
{
    FakeMessageBox boxes;
    TDTM dtm;
    TFMenu menu(dtm);
    menu.show();
    // ToolButton7 on the main window opens the title registry.
    auto* button = menu.findChild<QToolButton*>(QStringLiteral("ToolButton7"));
    QVERIFY(button);
    QVERIFY(button->isEnabled());
    QVERIFY(menu.findChildren<TFCadTitulo*>().isEmpty());
    bool seen = false;
    bool modal = false;
    // The zero-delay timer runs inside the event loop the click opens, so it finds the title
    // window while it is open, notes whether it is modal and visible, then closes it with
    // SairExecute.
    QTimer::singleShot(0, &menu, [&] {
        auto* w = menu.findChild<TFCadTitulo*>();
        seen = w != nullptr;
        if (w) {
            modal = w->isModal() && w->isVisible();
            w->SairExecute();
        }
    });
    // Returns only after the title window has closed.
    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(seen);
    QVERIFY(modal);
    QVERIFY(menu.findChildren<TFCadTitulo*>().isEmpty()); // destroyed when closed
    // Answered Yes in case closing the main window asks a question.
    boxes.setNextAnswer(MessageBox::Answer::Yes);
    menu.close();
}

// After "Importar NF-e" the list is read again: the current duplicata shows
// its group (the invoice number) and stands in view, and so does every
// duplicata the user moves to.
void TestCadTitulo::importedDuplicataShowsItsGroupInView()
{
    FakeMessageBox boxes;
    FakeFileDialog files;
    m_db.exec(QStringLiteral("INSERT INTO varnel.parametros (\"NOME_EMPRESA\", \"CNPJ_EMPRESA\") "
                             "VALUES ('MALHARIA MODELO DE TESTES LTDA', '11222333000181')"));
    // Thirty open duplicatas of payer 1, more rows than the grid shows at once, so whether the
    // current row is in view matters.
    for (int i = 1; i <= 30; ++i)
        m_db.addTitle({ { QStringLiteral("NUM_TITULO"), QString::number(i) },
            { QStringLiteral("NOTA_FISCAL"), QString::number(100 + i) }, { QStringLiteral("COD_SACADO"), 1 },
            { QStringLiteral("CPF_CNPJ"), kCpf } });
    auto w = openWindow();
    auto* grid = child<QTableView>(*w, "GridDBTableView1");
    auto* group = child<QGroupBox>(*w, "gbDuplicata");
    // True when the current cell lies wholly inside the grid's visible area.
    auto inView = [grid] {
        const QRect cell = grid->visualRect(grid->currentIndex());
        return grid->currentIndex().isValid() && grid->viewport()->rect().contains(cell);
    };
    QVERIFY(group->isVisible());
    QVERIFY(inView());

    // The file dialog answers with an invoice file from the source tree, found through the
    // VARNEL_SOURCE_DIR variable.
    files.setNextAnswers(
        { qEnvironmentVariable("VARNEL_SOURCE_DIR") + QStringLiteral("/tests/invoices/nfe/nfe-4243-proc.xml") });
    // The zero-delay timer runs inside the modal review window's event loop and clicks its import
    // button.
    QTimer::singleShot(0, this, [] {
        QWidget* review = QApplication::activeModalWidget();
        if (auto* import = review ? review->findChild<QPushButton*>(QStringLiteral("btnImportar")) : nullptr)
            QTest::mouseClick(import, Qt::LeftButton);
    });
    QTest::mouseClick(child<QToolButton>(*w, "ToolButton7"), Qt::LeftButton);
    // The thirty stored titles plus three from the import.
    QCOMPARE(w->listedTitles().size(), 33);
    QCOMPARE(w->currentTitle().tipoTitulo, QStringLiteral("DP"));
    QVERIFY(group->isVisible());
    // The current duplicata's invoice number fills the invoice field.
    QCOMPARE(edit(*w, "edtNota")->text(), w->currentTitle().notaFiscal);
    QVERIFY(inView());

    grid->setFocus();
    // Up three times: each duplicata reached shows its group and stays in view.
    for (int i = 0; i < 3; ++i) {
        QTest::keyClick(grid, Qt::Key_Up);
        QCOMPARE(w->currentTitle().tipoTitulo, QStringLiteral("DP"));
        QVERIFY(group->isVisible());
        QVERIFY(inView());
    }
}

// The payer drop-down: every name whole, alphabetical as a reader looks a
// name up (not in key order), eight rows when opened.
void TestCadTitulo::payerDropDownWholeAlphabeticalEightRows()
{
    // Thirteen payers are added to the two from init, with accented and capital initials to test
    // the sort.
    m_db.addPayer(3, QStringLiteral("Bruno Lima"), QStringLiteral("11144477735"));
    m_db.addPayer(4, QStringLiteral("Átila Ramos"), QStringLiteral("52998224725"));
    m_db.addPayer(5, QStringLiteral("JOSÉ DA CONCEIÇÃO ARAÚJO DOS SANTOS FILH"), QStringLiteral("44555666000190"));
    for (int i = 6; i <= 15; ++i)
        m_db.addPayer(
            i, QStringLiteral("Zulmira %1").arg(i), QStringLiteral("0000000%1").arg(i, 4, 10, QLatin1Char('0')));
    auto w = openWindow();
    auto* combo = child<QComboBox>(*w, "EdtSacado");
    // Sorted as a reader looks a name up: "Átila" comes right after "Ana" and before "Bruno",
    // though its key, 4, is higher than Bruno's 3.
    QCOMPARE(ComboItems(combo).mid(0, 5),
        (QStringList { QStringLiteral("Ana Souza"), QStringLiteral("Átila Ramos"), QStringLiteral("Bruno Lima"),
            QStringLiteral("Comércio Beta Ltda"), QStringLiteral("JOSÉ DA CONCEIÇÃO ARAÚJO DOS SANTOS FILH") }));
    // An empty result means no name is clipped, the long capitalised one included.
    QCOMPARE(CutInCombo(combo), QString());
    // Starts a new title so the combo is enabled and can drop down.
    w->IncluirExecute();
    // Fifteen names, of which eight rows show when the list drops.
    QCOMPARE(RowsWhenDropped(combo), 8);
    // Chosen by name, the number follows, from the sorted list.
    combo->setCurrentIndex(2);
    emit combo->activated(2);
    QCOMPARE(edit(*w, "edtCodSacado")->text(), QStringLiteral("11144477735"));
}

// The kind group by the keyboard: Enter lands on the chosen kind, the arrow
// keys choose another (its group showing), Enter moves on from it.
void TestCadTitulo::kindChosenByArrowKeys()
{
    FakeMessageBox boxes;
    auto w = openWindow();
    press(*w, Qt::Key_F2);
    child<QComboBox>(*w, "EdtSacado")->setFocus();
    // Return in the payer combo moves to the kind group, on the checked option.
    press(*w, Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), child<QWidget>(*w, "rgTipoItem2")); // Duplicata, a new title's kind
    // Left moves to the option before it and checks it: cheque, whose group shows in place of the
    // duplicata group.
    press(*w, Qt::Key_Left);
    QCOMPARE(QApplication::focusWidget(), child<QWidget>(*w, "rgTipoItem1"));
    QVERIFY(child<QRadioButton>(*w, "rgTipoItem1")->isChecked());
    QVERIFY(child<QGroupBox>(*w, "gbCheque")->isVisible());
    QVERIFY(!child<QGroupBox>(*w, "gbDuplicata")->isVisible());
    // Return moves on from the kind group to the entry date.
    press(*w, Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), edit(*w, "edtDataEntrada"));
    QCOMPARE(boxes.shown.size(), 0);
}

QTEST_MAIN(TestCadTitulo)
#include "tst_cadtitulo.moc"
