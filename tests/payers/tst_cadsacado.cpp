/*
 * Drives the payer registration window through the keys and fields a user would use, against a
 * test database, and checks the boxes captured by FakeMessageBox, the stored columns and the
 * window's rows. Each test builds a Window helper that shows and activates the form, so key clicks
 * reach whichever control holds the focus. One TDTM connection serves every test. init clears the
 * data and writes back the settings file saved at start, so a [CEP] section one test appends never
 * reaches the next. The CEP tests point those settings at a LocalHttpServer on the loopback, which
 * is served from the lookup's own event loop on this thread.
 */
#include "LocalHttpServer.h"
#include "app/TFMenu.h"
#include "data/TDTM.h"
#include "payers/TFCadSacado.h"
#include "support/FakeDialogs.h"
#include "support/GridCheck.h"
#include "support/TestDatabase.h"
#include "support/TextDrop.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>

// m_dtm is opened once in initTestCase and reused by every test; m_ini holds the settings file as
// the fixture first wrote it.
class TestCadSacado : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void opensWithListOfActiveAndInactive();
    void newPayerGetsNextKeyAndStatusA();
    void saveRefusals();
    void invalidNumberEmptiesField_data();
    void invalidNumberEmptiesField();
    void leavingStateRegistrationChecksAgain();
    void duplicateNamesOtherPayerAndKeepsText();
    void retireThenRegisterSameNumberAgain();
    void retireAnsweredNoAndEmptyList();
    void payerRetiredElsewhere();
    void editWritesChangedRowInPlace();
    void keyClashWithAnotherStation();
    void functionKeysOnBothPages();
    void f3FocusesTheName();
    void enterMovesToNextField();
    void phoneMaskStoresPunctuation();
    void phoneOfEightOrNineDigits_data();
    void phoneOfEightOrNineDigits();
    void incompletePhoneRefused();
    void numberStoredPunctuatedByOlderVersion_data();
    void numberStoredPunctuatedByOlderVersion();
    void letterInCpfRefused();
    void pastedNumberFilteredAndSaved_data();
    void pastedNumberFilteredAndSaved();
    void untouchedPhoneAndStateKeepStoredText();
    void gridShowsDataWhole();
    void cepLookupFillsAddress_data();
    void cepLookupFillsAddress();
    void cepLookupFailureChangesNothing();
    void cepLookupOnlyWhileEntering();
    void openedModallyFromMainWindow();

private:
    // Owns the form for one test scope; showing and activating it first lets key presses land on
    // the focused control.
    struct Window {
        explicit Window(TDTM& dtm)
            : w(dtm)
        {
            w.show();
            QApplication::setActiveWindow(&w);
            QVERIFY(QTest::qWaitForWindowActive(&w));
        }
        // qFatal ends the whole run on a misspelled control name; the default type is QLineEdit,
        // so any other control needs its type given.
        template <class T = QLineEdit> T* get(const char* name)
        {
            T* child = w.findChild<T*>(QLatin1String(name));
            if (!child)
                qFatal("no control %s", name);
            return child;
        }
        // A key as the user presses it, wherever the focus is.
        void press(int key)
        {
            // With nothing focused, the key goes to the form itself.
            QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : &w;
            QTest::keyClick(target, Qt::Key(key));
        }
        void type(const char* name, const QString& text)
        {
            QLineEdit* e = get(name);
            e->setFocus();
            QTest::keyClicks(e, text);
        }
        bool onDetailPage()
        {
            // The detail page is the tab named tsCadastro; any other current page counts as the
            // list.
            return get<QTabWidget>("pcPrincipal")->currentWidget()->objectName() == QLatin1String("tsCadastro");
        }
        QString focusName()
        {
            // Empty when no widget has the focus.
            return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString();
        }
        TFCadSacado w;
    };

    // Reads one column of the payer with that key through the bound :k; a NULL and an empty text
    // both come back as an empty string, so a test that needs to tell them apart queries in SQL.
    QString column(const QString& col, int key)
    {
        return m_db
            .scalar(QStringLiteral("select \"%1\" from varnel.sacado where \"COD_SACADO\" = :k").arg(col),
                { { QStringLiteral("k"), key } })
            .toString();
    }

    TestDatabase m_db;
    std::unique_ptr<TDTM> m_dtm;
    QByteArray m_ini;
};

// m_ini is read before any test rewrites the file, and init writes it back each time.
void TestCadSacado::initTestCase()
{
    QVERIFY2(m_db.create(), qPrintable(m_db.error()));
    m_dtm = m_db.newDtm();
    QVERIFY(m_dtm->isConnected());
    m_ini = m_db.home().read(QStringLiteral("Varnel.ini"));
}

void TestCadSacado::init()
{
    QVERIFY(m_db.clear());
    // The settings as the fixture wrote them (they name the test database).
    QVERIFY(m_db.home().write(QStringLiteral("Varnel.ini"), m_ini));
}

void TestCadSacado::opensWithListOfActiveAndInactive()
{
    // Payer 1 is retired (E) and must be left out; 2 is inactive (I) and still listed; 4 has no
    // number at all.
    m_db.addPayer(3, QStringLiteral("ATIVO"), QStringLiteral("12345678909"));
    m_db.addPayer(1, QStringLiteral("RETIRADO"), QStringLiteral(""), QStringLiteral("E"));
    m_db.addPayer(2, QStringLiteral("INATIVO"), QStringLiteral("11222333000181"), QStringLiteral("I"));
    m_db.addPayer(4, QStringLiteral("SEM NUMERO"), QStringLiteral(""));
    FakeMessageBox boxes;
    Window win(*m_dtm);
    QVERIFY(boxes.shown.isEmpty());
    QCOMPARE(win.w.windowTitle(), QStringLiteral("Cadastro de Sacados"));
    // The form opens at a fixed size of 803 by 507.
    QCOMPARE(win.w.size(), QSize(803, 507));
    QVERIFY(!win.onDetailPage());
    // The page tabs are hidden, so only keys and buttons switch pages.
    QVERIFY(!win.get<QTabWidget>("pcPrincipal")->tabBar()->isVisible());

    auto* grid = win.get<QTableView>("grdSacado");
    QAbstractItemModel* model = grid->model();
    QStringList captions;
    for (int c = 0; c < model->columnCount(); ++c)
        captions << model->headerData(c, Qt::Horizontal).toString();
    QStringList expected;
    for (const char* c : { "Código", "Nome do Sacado", "Cpf/cnpj", "Endereço", "Bairro", "Cep", "Cidade", "Estado",
             "Telefone", "Status" })
        expected << QString::fromUtf8(c);
    QCOMPARE(captions, expected);
    // Three rows: the retired payer is the only one dropped.
    QCOMPARE(model->rowCount(), 3);
    QCOMPARE(model->index(0, 1).data().toString(), QStringLiteral("ATIVO"));
    // Numbers show through a mask chosen by length: 11 digits as a CPF, 14 as a CNPJ; an empty
    // number shows the CPF mask's blanks.
    QCOMPARE(model->index(0, 2).data().toString(), QStringLiteral("123.456.789-09"));
    QCOMPARE(model->index(1, 2).data().toString(), QStringLiteral("11.222.333/0001-81"));
    // Column 9 is Status, and the inactive payer shows I.
    QCOMPARE(model->index(1, 9).data().toString(), QStringLiteral("I"));
    QCOMPARE(model->index(2, 2).data().toString(), QStringLiteral("   .   .   -  "));

    // AjustaBotoes: list buttons on, detail buttons off.
    for (const char* on : { "tbIncluir", "tbEditar", "tbExcluir", "tbSair" })
        QVERIFY2(win.get<QToolButton>(on)->isEnabled(), on);
    for (const char* off : { "tbSalvar", "tbCancelar" })
        QVERIFY2(!win.get<QToolButton>(off)->isEnabled(), off);
    // The buttons' captions carry their function keys.
    QCOMPARE(win.get<QToolButton>("tbIncluir")->text(), QStringLiteral("F2-Incluir"));
    QCOMPARE(win.get<QToolButton>("tbCancelar")->text(), QStringLiteral("F7-Cancelar"));
}

void TestCadSacado::newPayerGetsNextKeyAndStatusA()
{
    // Keys 1 and 7 with 7 retired: the next key offered is 8, so retired rows still count.
    m_db.addPayer(1, QStringLiteral("UM"), QStringLiteral("00000000000"));
    m_db.addPayer(7, QStringLiteral("SETE"), QStringLiteral(""), QStringLiteral("E"));
    FakeMessageBox boxes;
    Window win(*m_dtm);
    win.press(Qt::Key_F2);
    QVERIFY(win.onDetailPage());
    QCOMPARE(win.get("edtCod")->text(), QStringLiteral("8"));
    // A new payer starts active and with the focus on the name.
    QVERIFY(win.get<QRadioButton>("rbAtivo")->isChecked());
    QCOMPARE(win.focusName(), QStringLiteral("edtNome"));
    for (const char* on : { "tbSalvar", "tbCancelar" })
        QVERIFY2(win.get<QToolButton>(on)->isEnabled(), on);
    QVERIFY(!win.get<QToolButton>("tbIncluir")->isEnabled());

    QTest::keyClicks(win.get("edtNome"), QStringLiteral("maria s"));
    // The accented letter goes in as key text with no key code; the field upper-cases it with the
    // rest.
    QTest::sendKeyEvent(QTest::Click, win.get("edtNome"), Qt::Key_unknown, QStringLiteral("ã"), Qt::NoModifier);
    QTest::keyClicks(win.get("edtNome"), QStringLiteral("o"));
    QCOMPARE(win.get("edtNome")->text(), QStringLiteral("MARIA SÃO"));
    // Only digits reach the document field.
    win.type("edtCPFCNPJ", QStringLiteral("123.456.789-09"));
    QCOMPARE(win.get("edtCPFCNPJ")->text(), QStringLiteral("12345678909"));
    // The state registration field keeps digits only: "12a-3" becomes "123".
    win.type("DBEdit4", QStringLiteral("12a-3"));
    QCOMPARE(win.get("DBEdit4")->text(), QStringLiteral("123"));
    QVERIFY(boxes.shown.isEmpty());

    win.press(Qt::Key_F6);
    QCOMPARE(boxes.texts(), QStringList { QStringLiteral("Sacado Cadastrado com Sucesso!") });
    QCOMPARE(boxes.last().kind, MessageBox::Kind::Information);
    QVERIFY(!win.onDetailPage());
    QCOMPARE(column(QStringLiteral("NOME_SACADO"), 8), QStringLiteral("MARIA SÃO"));
    QCOMPARE(column(QStringLiteral("CPF_CNPJ"), 8), QStringLiteral("12345678909"));
    QCOMPARE(column(QStringLiteral("INSCEST"), 8), QStringLiteral("123"));
    QCOMPARE(column(QStringLiteral("STATUS"), 8), QStringLiteral("A"));
    // Rows hold keys 1 and 8; the retired 7 is not listed, and the payer just saved comes last.
    QCOMPARE(win.w.rows().size(), 2);
    QCOMPARE(win.w.rows().last().COD_SACADO, 8);
}

void TestCadSacado::saveRefusals()
{
    FakeMessageBox boxes;
    Window win(*m_dtm);
    win.press(Qt::Key_F2);
    // On an empty table the first key offered is 1.
    QCOMPARE(win.get("edtCod")->text(), QStringLiteral("1"));
    win.press(Qt::Key_F6);
    // Checks run name first, then number; each refusal moves the focus to its field and stays on
    // the detail page.
    QCOMPARE(boxes.texts(), QStringList { QStringLiteral("Informe o Nome!") });
    QCOMPARE(boxes.last().kind, MessageBox::Kind::Information);
    QCOMPARE(win.focusName(), QStringLiteral("edtNome"));
    QVERIFY(win.onDetailPage());

    QTest::keyClicks(win.get("edtNome"), QStringLiteral("X"));
    win.press(Qt::Key_F6);
    QCOMPARE(boxes.last().text, QStringLiteral("Informe um CPF ou CNPJ!"));
    QCOMPARE(win.focusName(), QStringLiteral("edtCPFCNPJ"));
    QVERIFY(win.onDetailPage());
    QCOMPARE(m_db.scalar(QStringLiteral("select count(*) from varnel.sacado")).toInt(), 0);

    // F6 with the focus still in the number field runs the field's exit
    // check first: an invalid number is refused there and never stored.
    QTest::keyClicks(win.get("edtCPFCNPJ"), QStringLiteral("123"));
    boxes.clear();
    win.press(Qt::Key_F6);
    QCOMPARE(boxes.texts(), QStringList { QStringLiteral("CNPJ ou CPF Inválido") });
    QCOMPARE(boxes.last().kind, MessageBox::Kind::Warning);
    QCOMPARE(win.get("edtCPFCNPJ")->text(), QString());
    QCOMPARE(win.focusName(), QStringLiteral("edtCPFCNPJ"));
    QCOMPARE(m_db.scalar(QStringLiteral("select count(*) from varnel.sacado")).toInt(), 0);

    // A valid number typed after the refusal saves normally under key 1.
    QTest::keyClicks(win.get("edtCPFCNPJ"), QStringLiteral("12345678909"));
    boxes.clear();
    win.press(Qt::Key_F6);
    QCOMPARE(boxes.texts(), QStringList { QStringLiteral("Sacado Cadastrado com Sucesso!") });
    QCOMPARE(column(QStringLiteral("CPF_CNPJ"), 1), QStringLiteral("12345678909"));
}

void TestCadSacado::invalidNumberEmptiesField_data()
{
    // Each row gives the typed number, the expected warning and the key that triggers the check.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("key"); // Tab leaves the field; F6 saves from within it
    // The number check's cases are the document number test's; here one row
    // for each way the window runs it.
    QTest::newRow("document number check, leaving the field")
        << QStringLiteral("12345678900") << QStringLiteral("CPF Inválido") << int(Qt::Key_Tab);
    // The length picks the message: 11 characters give the CPF check and 14 the CNPJ one;
    // 12345678900 and 11222333000180 differ from the valid 12345678909 and 11222333000181 only in
    // their last digit.
    QTest::newRow("document number check, saving from the field")
        << QStringLiteral("11222333000180") << QStringLiteral("CNPJ Inválido") << int(Qt::Key_F6);
}

void TestCadSacado::invalidNumberEmptiesField()
{
    QFETCH(QString, typed);
    QFETCH(QString, message);
    QFETCH(int, key);
    FakeMessageBox boxes;
    Window win(*m_dtm);
    win.press(Qt::Key_F2);
    QTest::keyClicks(win.get("edtNome"), QStringLiteral("FULANO"));
    win.type("edtCPFCNPJ", typed);
    // Tab leaves the field; F6 saves from inside it, which runs the same exit check first.
    win.press(key);
    QCOMPARE(boxes.texts(), QStringList { message });
    QCOMPARE(boxes.last().kind, MessageBox::Kind::Warning);
    QCOMPARE(win.get("edtCPFCNPJ")->text(), QString());
    QCOMPARE(win.focusName(), QStringLiteral("edtCPFCNPJ"));
    QVERIFY(win.onDetailPage());
    // Neither route writes a row.
    QCOMPARE(m_db.scalar(QStringLiteral("select count(*) from varnel.sacado")).toInt(), 0);
}

void TestCadSacado::leavingStateRegistrationChecksAgain()
{
    FakeMessageBox boxes;
    Window win(*m_dtm);
    win.press(Qt::Key_F2);
    // The number is set without leaving its field through the focus.
    win.get("edtCPFCNPJ")->setText(QStringLiteral("12345678900"));
    win.get("DBEdit4")->setFocus();
    QVERIFY(boxes.shown.isEmpty());
    // Leaving the state registration field checks the number again and catches one that never went
    // through its own field's exit.
    win.press(Qt::Key_Tab);
    QCOMPARE(boxes.texts(), QStringList { QStringLiteral("CPF Inválido") });
    QCOMPARE(win.get("edtCPFCNPJ")->text(), QString());
    QCOMPARE(win.focusName(), QStringLiteral("edtCPFCNPJ"));
}

void TestCadSacado::duplicateNamesOtherPayerAndKeepsText()
{
    m_db.addPayer(1, QStringLiteral("FULANO DE TAL"), QStringLiteral("12345678909"));
    FakeMessageBox boxes;
    Window win(*m_dtm);
    win.press(Qt::Key_F2);
    win.type("edtCPFCNPJ", QStringLiteral("12345678909"));
    // The duplicate is found on leaving the field; the text is kept, shown through its mask, and
    // the focus stays on it.
    win.press(Qt::Key_Tab);
    QCOMPARE(boxes.texts(),
        QStringList { QStringLiteral("Já Existe um Sacado registrado com este Cpf/Cnpj!\rNome: FULANO DE TAL") });
    QCOMPARE(win.get("edtCPFCNPJ")->text(), QStringLiteral("123.456.789-09"));
    QCOMPARE(win.focusName(), QStringLiteral("edtCPFCNPJ"));

    // A payer that an older version stored with the mask's punctuation holds
    // the same number.
    m_db.exec(QStringLiteral("update varnel.sacado set \"CPF_CNPJ\" = '123.456.789-09'"));
    boxes.clear();
    win.get("edtCPFCNPJ")->setFocus();
    // Tabbing out again repeats the search, now against the punctuated stored form.
    win.press(Qt::Key_Tab);
    QCOMPARE(boxes.texts(),
        QStringList { QStringLiteral("Já Existe um Sacado registrado com este Cpf/Cnpj!\rNome: FULANO DE TAL") });
    QCOMPARE(win.focusName(), QStringLiteral("edtCPFCNPJ"));

    // Saving from within the field warns as leaving it does, and nothing is
    // written yet; the user who goes on after the warning saves.
    QTest::keyClicks(win.get("edtNome"), QStringLiteral("OUTRO"));
    win.get("edtCPFCNPJ")->setText(QString());
    win.type("edtCPFCNPJ", QStringLiteral("11222333000181"));
    // Payer 5 appears after the number was typed, stored punctuated while the typed number is
    // bare.
    m_db.addPayer(5, QStringLiteral("EMPRESA"), QStringLiteral("11.222.333/0001-81"));
    boxes.clear();
    win.press(Qt::Key_F6);
    QCOMPARE(boxes.texts(),
        QStringList { QStringLiteral("Já Existe um Sacado registrado com este Cpf/Cnpj!\rNome: EMPRESA") });
    // Still two rows, payers 1 and 5: the warning wrote nothing.
    QCOMPARE(m_db.scalar(QStringLiteral("select count(*) from varnel.sacado")).toInt(), 2);
    boxes.clear();
    // A second F6 after the warning saves, giving three rows.
    win.press(Qt::Key_F6);
    QCOMPARE(boxes.texts(), QStringList { QStringLiteral("Sacado Cadastrado com Sucesso!") });
    QCOMPARE(m_db.scalar(QStringLiteral("select count(*) from varnel.sacado")).toInt(), 3);
}

void TestCadSacado::retireThenRegisterSameNumberAgain()
{
    m_db.addPayer(1, QStringLiteral("ANTIGO"), QStringLiteral("12345678909"));
    m_db.addPayer(2, QStringLiteral("OUTRO"), QStringLiteral("11222333000181"));
    FakeMessageBox boxes;
    Window win(*m_dtm);
    // The next question box answers Yes, so F4 retires at once.
    boxes.setNextAnswer(MessageBox::Answer::Yes);
    win.press(Qt::Key_F4);
    QCOMPARE(boxes.shown.size(), 1);
    QCOMPARE(boxes.last().kind, MessageBox::Kind::Question);
    QCOMPARE(boxes.last().caption, QStringLiteral("ATENÇÃO"));
    QCOMPARE(boxes.last().text, QStringLiteral("Deseja Excluir"));
    QVERIFY(!win.onDetailPage());
    // Retiring sets STATUS to E and blanks the number, and the row leaves the list.
    QCOMPARE(column(QStringLiteral("STATUS"), 1), QStringLiteral("E"));
    // Compared in SQL, since column() reads NULL and empty alike.
    QCOMPARE(
        m_db.scalar(QStringLiteral("select \"CPF_CNPJ\" = '' from varnel.sacado where \"COD_SACADO\" = 1")).toBool(),
        true);
    QCOMPARE(win.w.rows().size(), 1);
    QCOMPARE(win.w.rows().first().NOME_SACADO, QStringLiteral("OUTRO"));

    boxes.clear();
    win.press(Qt::Key_F2);
    // Keys 1 and 2 exist, one of them retired, so the next is 3.
    QCOMPARE(win.get("edtCod")->text(), QStringLiteral("3"));
    QTest::keyClicks(win.get("edtNome"), QStringLiteral("NOVO"));
    win.type("edtCPFCNPJ", QStringLiteral("12345678909"));
    win.press(Qt::Key_Tab);
    // No duplicate warning: the retired payer no longer holds the number.
    QVERIFY(boxes.shown.isEmpty());
    win.press(Qt::Key_F6);
    QCOMPARE(boxes.texts(), QStringList { QStringLiteral("Sacado Cadastrado com Sucesso!") });
    QCOMPARE(column(QStringLiteral("CPF_CNPJ"), 3), QStringLiteral("12345678909"));
}

void TestCadSacado::retireAnsweredNoAndEmptyList()
{
    FakeMessageBox boxes;
    {
        // With an empty list, F3 and F4 are each refused with a box and the window stays on the
        // list; it is destroyed at the block's end, before any payer is added.
        Window empty(*m_dtm);
        empty.press(Qt::Key_F3);
        empty.press(Qt::Key_F4);
        QCOMPARE(boxes.texts(),
            (QStringList { QStringLiteral("Não existe Sacados  para Editar!"),
                QStringLiteral("Não existe Sacados  para Excluir") }));
        QVERIFY(!empty.onDetailPage());
    }
    m_db.addPayer(1, QStringLiteral("FICA"), QStringLiteral("12345678909"));
    boxes.clear();
    Window win(*m_dtm);
    // Answered No, the payer keeps STATUS A and stays listed.
    boxes.setNextAnswer(MessageBox::Answer::No);
    win.press(Qt::Key_F4);
    QCOMPARE(boxes.texts(), QStringList { QStringLiteral("Deseja Excluir") });
    QCOMPARE(column(QStringLiteral("STATUS"), 1), QStringLiteral("A"));
    QCOMPARE(win.w.rows().size(), 1);
}

// Another workstation retires the listed payer first: F4 here is refused in
// one box, writes nothing, and the payer leaves this list too.
void TestCadSacado::payerRetiredElsewhere()
{
    m_db.addPayer(1, QStringLiteral("SAI"), QStringLiteral("12345678909"));
    m_db.addPayer(2, QStringLiteral("FICA"), QStringLiteral("11222333000181"));
    FakeMessageBox boxes;
    Window win(*m_dtm);
    QCOMPARE(win.w.rows().first().COD_SACADO, 1);
    // Another station's retire, with a rename, done behind the open window.
    m_db.exec(QStringLiteral("update varnel.sacado set \"STATUS\" = 'E', \"CPF_CNPJ\" = '', \"NOME_SACADO\" = 'OUTRA' "
                             "where \"COD_SACADO\" = 1"));
    boxes.setNextAnswer(MessageBox::Answer::Yes);
    win.press(Qt::Key_F4);
    // Yes to the question, then a second box reports the payer as already gone.
    QCOMPARE(boxes.texts(),
        (QStringList { QStringLiteral("Deseja Excluir"),
            QStringLiteral("O sacado 1 não está mais cadastrado: foi excluído em outra estação.") }));
    // The name OUTRA is still stored, so nothing was written over the other station's change.
    QCOMPARE(column(QStringLiteral("NOME_SACADO"), 1), QStringLiteral("OUTRA"));
    // Payer 1 leaves this list too; only FICA remains.
    QCOMPARE(win.w.rows().size(), 1);
    QCOMPARE(win.w.rows().first().NOME_SACADO, QStringLiteral("FICA"));
}

void TestCadSacado::editWritesChangedRowInPlace()
{
    m_db.addPayer(1, QStringLiteral("PRIMEIRO"), QStringLiteral("12345678909"));
    m_db.addPayer(2, QStringLiteral("SEGUNDO"), QStringLiteral("11222333000181"));
    FakeMessageBox boxes;
    Window win(*m_dtm);
    auto* grid = win.get<QTableView>("grdSacado");
    // The second row, key 2, is made current so that F3 edits it.
    grid->setCurrentIndex(grid->model()->index(1, 0));
    win.press(Qt::Key_F3);
    QVERIFY(win.onDetailPage());
    QCOMPARE(win.get("edtCod")->text(), QStringLiteral("2"));
    QCOMPARE(win.get("edtNome")->text(), QStringLiteral("SEGUNDO"));
    // The number shows through its mask.
    QCOMPARE(win.get("edtCPFCNPJ")->text(), QStringLiteral("11.222.333/0001-81"));
    win.get("edtNome")->clear();
    win.type("edtNome", QStringLiteral("segundo alterado"));
    // The inactive radio button stores STATUS I.
    win.get<QRadioButton>("rbInativo")->setChecked(true);
    win.press(Qt::Key_F6);
    QCOMPARE(boxes.texts(), QStringList { QStringLiteral("Sacado Cadastrado com Sucesso!") });
    QCOMPARE(column(QStringLiteral("NOME_SACADO"), 2), QStringLiteral("SEGUNDO ALTERADO"));
    QCOMPARE(column(QStringLiteral("STATUS"), 2), QStringLiteral("I"));
    // An untouched number keeps its stored form.
    QCOMPARE(column(QStringLiteral("CPF_CNPJ"), 2), QStringLiteral("11222333000181"));
    QCOMPARE(win.w.rows().size(), 2);
    // Grid row 1 changes in place, and there are still two rows.
    QCOMPARE(grid->model()->index(1, 1).data().toString(), QStringLiteral("SEGUNDO ALTERADO"));
    QCOMPARE(grid->model()->index(1, 9).data().toString(), QStringLiteral("I"));

    // A number changed in place is stored bare, as one typed afresh.
    win.press(Qt::Key_F3);
    QLineEdit* doc = win.get("edtCPFCNPJ");
    doc->setFocus();
    doc->end(false);
    // The last digit is removed and typed again: the same digits, but now typed.
    QTest::keyClick(doc, Qt::Key_Backspace);
    QTest::keyClicks(doc, QStringLiteral("1"));
    win.press(Qt::Key_F6);
    // Stored bare, the same text as before.
    QCOMPARE(column(QStringLiteral("CPF_CNPJ"), 2), QStringLiteral("11222333000181"));
}

void TestCadSacado::keyClashWithAnotherStation()
{
    m_db.addPayer(1, QStringLiteral("UM"), QStringLiteral("00000000000"));
    FakeMessageBox boxes;
    Window win(*m_dtm);
    win.press(Qt::Key_F2);
    // Key 2 is offered here before the other station saves.
    QCOMPARE(win.get("edtCod")->text(), QStringLiteral("2"));

    // Another station, on its own connection, saves its new payer first.
    auto other = m_db.newDtm();
    // A second connection through PayerStore takes key 2 first, as another workstation would.
    PayerStore there(*other);
    auto key = there.nextKey();
    QVERIFY(key);
    QCOMPARE(*key, 2);
    Payer p;
    p.COD_SACADO = *key;
    p.NOME_SACADO = QStringLiteral("DE LA");
    p.CPF_CNPJ = QStringLiteral("11222333000181");
    p.STATUS = QStringLiteral("A");
    QVERIFY(there.insert(p));

    QTest::keyClicks(win.get("edtNome"), QStringLiteral("DAQUI"));
    win.type("edtCPFCNPJ", QStringLiteral("12345678909"));
    win.press(Qt::Key_F6);
    // Two boxes in order: the key that was moved, then the usual success.
    QCOMPARE(boxes.shown.size(), 2);
    QCOMPARE(boxes.shown.at(0).text,
        QStringLiteral("O código 2 foi usado por outra estação. O sacado foi gravado com o código 3."));
    QCOMPARE(boxes.shown.at(1).text, QStringLiteral("Sacado Cadastrado com Sucesso!"));
    // The form shows the key actually used; payer 2 keeps the other station's name.
    QCOMPARE(win.get("edtCod")->text(), QStringLiteral("3"));
    QCOMPARE(column(QStringLiteral("NOME_SACADO"), 2), QStringLiteral("DE LA"));
    QCOMPARE(column(QStringLiteral("NOME_SACADO"), 3), QStringLiteral("DAQUI"));
    QCOMPARE(win.w.rows().last().COD_SACADO, 3);
}

void TestCadSacado::functionKeysOnBothPages()
{
    m_db.addPayer(1, QStringLiteral("UM"), QStringLiteral("12345678909"));
    FakeMessageBox boxes;
    Window win(*m_dtm);
    win.press(Qt::Key_F3);
    QVERIFY(win.onDetailPage());
    // Editar is off on the detail page.
    QVERIFY(!win.get<QToolButton>("tbEditar")->isEnabled());
    win.get("DBEdit10")->setFocus();
    QTest::keyClicks(win.get("DBEdit10"), QStringLiteral("01001-000"));
    // F7 cancels: the typed CEP is never written, so the column reads empty.
    win.press(Qt::Key_F7);
    QVERIFY(!win.onDetailPage());
    QVERIFY(boxes.shown.isEmpty());
    QCOMPARE(column(QStringLiteral("CEP"), 1), QString());

    // F2 from the list, F6 from the detail page with its buttons' keys.
    win.press(Qt::Key_F2);
    QVERIFY(win.onDetailPage());
    win.press(Qt::Key_F7);
    QVERIFY(!win.onDetailPage());
    // Cancelling a new entry stores nothing: still one row.
    QCOMPARE(m_db.scalar(QStringLiteral("select count(*) from varnel.sacado")).toInt(), 1);

    // Esc does not drop an entry; F5 closes from either page, discarding it
    // without checking the half-typed number.
    win.press(Qt::Key_F2);
    win.type("edtCPFCNPJ", QStringLiteral("123"));
    win.press(Qt::Key_Escape);
    QVERIFY(win.w.isVisible());
    QVERIFY(win.onDetailPage());
    // F5 closes without the warning the half-typed "123" would raise on leaving the number field.
    win.press(Qt::Key_F5);
    QVERIFY(!win.w.isVisible());
    QVERIFY(boxes.shown.isEmpty());
    QCOMPARE(m_db.scalar(QStringLiteral("select count(*) from varnel.sacado")).toInt(), 1);
}

void TestCadSacado::f3FocusesTheName()
{
    m_db.exec(QStringLiteral("insert into varnel.sacado (\"COD_SACADO\", \"NOME_SACADO\", \"CPF_CNPJ\", "
                             "\"STATUS\") values (1, 'UM', '12345678909', 'A')"));
    FakeMessageBox boxes;
    Window win(*m_dtm);
    win.press(Qt::Key_F3);
    // Código is read-only: the focus goes to the first field that changes.
    QCOMPARE(win.focusName(), QStringLiteral("edtNome"));
    QVERIFY(boxes.shown.isEmpty());
}

void TestCadSacado::enterMovesToNextField()
{
    FakeMessageBox boxes;
    Window win(*m_dtm);
    win.press(Qt::Key_F2);
    QCOMPARE(win.focusName(), QStringLiteral("edtNome"));
    // Return and the keypad Enter both move the focus to the next field.
    win.press(Qt::Key_Return);
    QCOMPARE(win.focusName(), QStringLiteral("edtCPFCNPJ"));
    win.press(Qt::Key_Return);
    QCOMPARE(win.focusName(), QStringLiteral("DBEdit4"));
    win.press(Qt::Key_Enter);
    QCOMPARE(win.focusName(), QStringLiteral("DBEdit10"));
    // On through the reading order; after the status group the focus comes
    // round to Código again.
    for (const char* next : { "edtEndereco", "edtBairro", "DBEdit3", "edtCidade", "edtUF", "DBEdit2", "edtFone",
             "DBEdit1", "rbAtivo", "edtCod", "edtNome" }) {
        win.press(Qt::Key_Return);
        QCOMPARE(win.focusName(), QLatin1String(next));
    }
    QVERIFY(boxes.shown.isEmpty());
}

void TestCadSacado::phoneMaskStoresPunctuation()
{
    // Phones stored with blanks in the mask's places, one with no area code and one with a single
    // area digit.
    m_db.exec(QStringLiteral(
        "insert into varnel.sacado (\"COD_SACADO\", \"NOME_SACADO\", \"CPF_CNPJ\", \"FONE\", "
        "\"FONE2\", \"STATUS\") values (1, 'UM', '12345678909', '(  )2345-6789', '( 9)1111-2222', 'A')"));
    FakeMessageBox boxes;
    Window win(*m_dtm);
    win.press(Qt::Key_F3);
    // Saved unchanged, the stored texts come back as they were.
    win.press(Qt::Key_F6);
    QCOMPARE(column(QStringLiteral("FONE"), 1), QStringLiteral("(  )2345-6789"));
    QCOMPARE(column(QStringLiteral("FONE2"), 1), QStringLiteral("( 9)1111-2222"));

    win.press(Qt::Key_F3);
    QLineEdit* fone = win.get("edtFone");
    fone->setFocus();
    fone->selectAll();
    // Emptied, cursor at the start, then ten digits: two of area code and eight of number, stored
    // with the mask's punctuation.
    QTest::keyClick(fone, Qt::Key_Delete);
    fone->home(false);
    QTest::keyClicks(fone, QStringLiteral("1123456789"));
    win.press(Qt::Key_F6);
    QCOMPARE(column(QStringLiteral("FONE"), 1), QStringLiteral("(11)2345-6789"));
}

void TestCadSacado::phoneOfEightOrNineDigits_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    // Ten digits take the eight-digit layout, eleven the nine-digit one.
    QTest::newRow("landline") << "edtFone"
                              << "FONE"
                              << "1133334444"
                              << "(11)3333-4444";
    QTest::newRow("mobile, nine digits") << "DBEdit1"
                                         << "FONE2"
                                         << "11987654321"
                                         << "(11)98765-4321";
    // Typed punctuation and spaces are dropped and only the digits kept.
    QTest::newRow("typed with its punctuation") << "DBEdit1"
                                                << "FONE2"
                                                << "(21) 99876-5432"
                                                << "(21)99876-5432";
    // Twelve digits: the twelfth is dropped, and the first eleven, 11987654321, show as
    // (11)98765-4321.
    QTest::newRow("digits beyond nine dropped") << "edtFone"
                                                << "FONE"
                                                << "119876543210"
                                                << "(11)98765-4321";
}

void TestCadSacado::phoneOfEightOrNineDigits()
{
    QFETCH(QString, field);
    QFETCH(QString, column);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    m_db.addPayer(1, QStringLiteral("UM"), QStringLiteral("12345678909"));
    FakeMessageBox boxes;
    Window win(*m_dtm);
    win.press(Qt::Key_F3);
    // Taken once; the same control is checked again after reopening.
    QLineEdit* phone = win.get(field.toLatin1().constData());
    win.type(field.toLatin1().constData(), typed);
    QCOMPARE(phone->text(), shown);
    win.press(Qt::Key_F6);
    QCOMPARE(boxes.texts(), QStringList { QStringLiteral("Sacado Cadastrado com Sucesso!") });
    // this->column reaches the member function, which the fetched QString named column hides here.
    QCOMPARE(this->column(column, 1), shown);
    // Shown again as stored; emptied, it stores nothing.
    win.press(Qt::Key_F3);
    QCOMPARE(phone->text(), shown);
    phone->setFocus();
    phone->selectAll();
    QTest::keyClick(phone, Qt::Key_Delete);
    win.press(Qt::Key_F6);
    // An emptied phone stores nothing and reads back as an empty string.
    QCOMPARE(this->column(column, 1), QString());
}

void TestCadSacado::incompletePhoneRefused()
{
    m_db.exec(QStringLiteral("insert into varnel.sacado (\"COD_SACADO\", \"NOME_SACADO\", \"CPF_CNPJ\", \"FONE\", "
                             "\"STATUS\") values (1, 'UM', '12345678909', '(11)2345-6789', 'A')"));
    FakeMessageBox boxes;
    Window win(*m_dtm);
    win.press(Qt::Key_F3);
    QLineEdit* fone = win.get("edtFone");
    fone->setFocus();
    fone->selectAll();
    QTest::keyClick(fone, Qt::Key_Delete);
    // Nine digits, two of area code and seven of number, one short of the landline form.
    QTest::keyClicks(fone, QStringLiteral("113333444"));
    win.get("edtNome")->setFocus();
    win.press(Qt::Key_F6);
    QCOMPARE(boxes.texts(),
        QStringList { QStringLiteral("Telefone incompleto! Informe o DDD e o número com 8 ou 9 dígitos.") });
    // The save refuses, brings the focus back to the phone and leaves the stored phone untouched.
    QCOMPARE(win.focusName(), QStringLiteral("edtFone"));
    QVERIFY(win.onDetailPage());
    QCOMPARE(column(QStringLiteral("FONE"), 1), QStringLiteral("(11)2345-6789"));

    // Completed, it is saved.
    QTest::keyClicks(fone, QStringLiteral("4"));
    boxes.clear();
    win.press(Qt::Key_F6);
    QCOMPARE(boxes.texts(), QStringList { QStringLiteral("Sacado Cadastrado com Sucesso!") });
    QCOMPARE(column(QStringLiteral("FONE"), 1), QStringLiteral("(11)3333-4444"));
}

void TestCadSacado::numberStoredPunctuatedByOlderVersion_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("bare");
    // Each row gives a punctuated stored number and the same digits bare.
    QTest::newRow("cpf") << "111.444.777-35"
                         << "11144477735";
    QTest::newRow("cnpj") << "11.444.777/0001-61"
                          << "11444777000161";
}

void TestCadSacado::numberStoredPunctuatedByOlderVersion()
{
    QFETCH(QString, stored);
    QFETCH(QString, bare);
    m_db.addPayer(1, QStringLiteral("ANTIGO"), stored);
    FakeMessageBox boxes;
    Window win(*m_dtm);
    auto* grid = win.get<QTableView>("grdSacado");
    // The grid shows the stored text as it is.
    QCOMPARE(grid->model()->index(0, 2).data().toString(), stored);

    // Opened and tabbed through the whole form: no box, nothing emptied.
    win.press(Qt::Key_F3);
    QLineEdit* doc = win.get("edtCPFCNPJ");
    QCOMPARE(doc->text(), stored);
    win.get("edtCod")->setFocus();
    // Fourteen Tabs from Código leave the number field on the way and must raise no box and empty
    // nothing.
    for (int i = 0; i < 14; ++i)
        win.press(Qt::Key_Tab);
    QCOMPARE(doc->text(), stored);

    // Corrected in place: the last digit typed again.
    doc->setFocus();
    doc->end(false);
    QTest::keyClick(doc, Qt::Key_Backspace);
    // bare.right(1) is the last digit: 5 for the CPF row, 1 for the CNPJ row.
    QTest::keyClicks(doc, bare.right(1));
    win.press(Qt::Key_Tab);
    QCOMPARE(doc->text(), stored); // shown through the mask again
    QVERIFY2(boxes.shown.isEmpty(), qPrintable(boxes.texts().join(QLatin1Char('|'))));
    win.press(Qt::Key_F6);
    QCOMPARE(boxes.texts(), QStringList { QStringLiteral("Sacado Cadastrado com Sucesso!") });
    // Saved after the edit, the number is stored bare.
    QCOMPARE(column(QStringLiteral("CPF_CNPJ"), 1), bare);
    // The grid masks the bare number, so it looks as it did before.
    QCOMPARE(grid->model()->index(0, 2).data().toString(), stored);
}

void TestCadSacado::letterInCpfRefused()
{
    FakeMessageBox boxes;
    Window win(*m_dtm);
    win.press(Qt::Key_F2);
    QTest::keyClicks(win.get("edtNome"), QStringLiteral("COM LETRA"));
    win.type("edtCPFCNPJ", QStringLiteral("12345a78909"));
    // Letters get into the field, upper-cased.
    QCOMPARE(win.get("edtCPFCNPJ")->text(), QStringLiteral("12345A78909"));
    // An eleven-character entry is checked as a CPF, and the letter fails it: the field is
    // emptied.
    win.press(Qt::Key_Tab);
    QCOMPARE(boxes.texts(), QStringList { QStringLiteral("CPF Inválido") });
    QCOMPARE(boxes.last().kind, MessageBox::Kind::Warning);
    QCOMPARE(win.get("edtCPFCNPJ")->text(), QString());
    QCOMPARE(win.focusName(), QStringLiteral("edtCPFCNPJ"));
    win.press(Qt::Key_F6);
    // With the field empty, the save stops at the rule that a number is required.
    QCOMPARE(boxes.last().text, QStringLiteral("Informe um CPF ou CNPJ!"));
    QCOMPARE(m_db.scalar(QStringLiteral("select count(*) from varnel.sacado")).toInt(), 0);
}

void TestCadSacado::pastedNumberFilteredAndSaved_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Ctrl+V") << "ctrl+v";
    QTest::newRow("Shift+Ins") << "shift+ins";
    QTest::newRow("context menu") << "menu";
    QTest::newRow("drag and drop") << "drop";
}

void TestCadSacado::pastedNumberFilteredAndSaved()
{
    QFETCH(QString, how);
    m_db.addPayer(1, QStringLiteral("UM"), QStringLiteral("12345678909"));
    FakeMessageBox boxes;
    Window win(*m_dtm);
    win.press(Qt::Key_F3);
    QLineEdit* doc = win.get("edtCPFCNPJ");
    doc->setFocus();
    doc->selectAll();
    QTest::keyClick(doc, Qt::Key_Delete);
    // Dots, slash and dash are filtered out and letters stay, upper-cased: 12ABC34501DE35,
    // fourteen characters.
    const QString pasted = QStringLiteral("12.abc.345/01de-35");
    QGuiApplication::clipboard()->setText(pasted);
    if (how == QLatin1String("ctrl+v")) {
        QTest::keyClick(doc, Qt::Key_V, Qt::ControlModifier);
    } else if (how == QLatin1String("shift+ins")) {
        QTest::keyClick(doc, Qt::Key_Insert, Qt::ShiftModifier);
    } else if (how == QLatin1String("menu")) {
        // Runs on a later pass of the event loop, once the field's context menu is the active
        // popup.
        QTimer::singleShot(0, this, [] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            // The menu's paste: the entry with the paste key beside it.
            const QString pasteKey = QKeySequence(QKeySequence::Paste).toString(QKeySequence::NativeText);
            for (QAction* action : menu ? menu->actions() : QList<QAction*>()) {
                // The paste entry's text ends in a tab followed by the native paste shortcut.
                if (action->text().endsWith(QLatin1Char('\t') + pasteKey))
                    action->trigger();
            }
            // Closed whether or not an entry matched.
            if (menu)
                menu->close();
        });
        // A keyboard context-menu event opens the field's own menu at a point inside it.
        QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(5, 5), doc->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(doc, &event);
        // The offscreen platform does not hand the activation back when the
        // menu closes, as a desktop does.
        QApplication::setActiveWindow(&win.w);
        doc->setFocus();
    } else {
        DropText(doc, pasted);
    }
    // Every route yields the same filtered text.
    QCOMPARE(doc->text(), QStringLiteral("12ABC34501DE35"));
    win.press(Qt::Key_F6);
    QCOMPARE(boxes.texts(), QStringList { QStringLiteral("Sacado Cadastrado com Sucesso!") });
    // Stored as shown, with no number warning.
    QCOMPARE(column(QStringLiteral("CPF_CNPJ"), 1), QStringLiteral("12ABC34501DE35"));
}

void TestCadSacado::untouchedPhoneAndStateKeepStoredText()
{
    // Texts written by other means than this screen: neither fits its control.
    m_db.exec(QStringLiteral("insert into varnel.sacado (\"COD_SACADO\", \"NOME_SACADO\", \"CPF_CNPJ\", \"FONE\", "
                             "\"FONE2\", \"ESTADO\", \"STATUS\") values (1, 'UM', '12345678909', '(11) 2345-6789', "
                             "'11999998888', 'XX', 'A')"));
    FakeMessageBox boxes;
    Window win(*m_dtm);
    win.press(Qt::Key_F3);
    // Only the name is typed into; the other fields are left alone.
    win.type("edtNome", QStringLiteral(" E DOIS"));
    win.press(Qt::Key_F6);
    QCOMPARE(boxes.texts(), QStringList { QStringLiteral("Sacado Cadastrado com Sucesso!") });
    QCOMPARE(column(QStringLiteral("NOME_SACADO"), 1), QStringLiteral("UM E DOIS"));
    // Untouched, the phone with a space, the bare mobile and the unknown state XX are written back
    // exactly as they were.
    QCOMPARE(column(QStringLiteral("FONE"), 1), QStringLiteral("(11) 2345-6789"));
    QCOMPARE(column(QStringLiteral("FONE2"), 1), QStringLiteral("11999998888"));
    QCOMPARE(column(QStringLiteral("ESTADO"), 1), QStringLiteral("XX"));

    // Changed by the user, they are written.
    win.press(Qt::Key_F3);
    auto* uf = win.get<QComboBox>("edtUF");
    uf->setFocus();
    // Down from XX, which is not in the list, picks AC.
    QTest::keyClick(uf, Qt::Key_Down);
    QLineEdit* celular = win.get("DBEdit1");
    celular->setFocus();
    celular->selectAll();
    QTest::keyClick(celular, Qt::Key_Delete);
    celular->home(false);
    // Ten digits in the mobile field take the eight-digit layout.
    QTest::keyClicks(celular, QStringLiteral("4199887766"));
    win.press(Qt::Key_F6);
    QCOMPARE(column(QStringLiteral("ESTADO"), 1), QStringLiteral("AC"));
    QCOMPARE(column(QStringLiteral("FONE2"), 1), QStringLiteral("(41)9988-7766"));
    // FONE, still untouched, keeps its spaced form.
    QCOMPARE(column(QStringLiteral("FONE"), 1), QStringLiteral("(11) 2345-6789"));
}

void TestCadSacado::gridShowsDataWhole()
{
    m_db.addPayer(1, QStringLiteral("COMERCIO DE MATERIAIS DE CONSTRUCAO LTDA"), QStringLiteral("11444777000161"));
    // No WHERE clause: only payer 1 exists at this point, so only it changes.
    m_db.exec(QStringLiteral("update varnel.sacado set \"ENDERECO\" = 'AVENIDA PRESIDENTE JUSCELINO KUBITSCHEK', "
                             "\"CEP\" = '01310-100', \"FONE\" = '(11) 2345-6789'"));
    m_db.addPayer(2, QStringLiteral("ANA"), QStringLiteral("12345678909"));
    FakeMessageBox boxes;
    Window win(*m_dtm);
    auto* grid = win.get<QTableView>("grdSacado");
    // Column 2 shows the fourteen-digit number through the CNPJ mask.
    QCOMPARE(grid->model()->index(0, 2).data().toString(), QStringLiteral("11.444.777/0001-61"));
    for (int c = 0; c < grid->model()->columnCount(); ++c) {
        // An empty result from CutInColumn passes, and any other is printed as the failure.
        const QString cut = CutInColumn(grid, c);
        QVERIFY2(cut.isEmpty(), qPrintable(cut));
    }
    QVERIFY(grid->columnWidth(1) >= 200);
}

void TestCadSacado::cepLookupFillsAddress_data()
{
    QTest::addColumn<bool>("byKey");
    // Two ways of asking: the field's button action, and F8 inside the field.
    QTest::newRow("button") << false;
    QTest::newRow("F8 in the CEP field") << true;
}

void TestCadSacado::cepLookupFillsAddress()
{
    QFETCH(bool, byKey);
    LocalHttpServer server;
    QVERIFY(server.listening());
    QFile fixture(
        qEnvironmentVariable("VARNEL_SOURCE_DIR") + QStringLiteral("/tests/payers/cep/republicavirtual-found.xml"));
    QVERIFY(fixture.open(QIODevice::ReadOnly));
    // The CEP reaches the path as digits only: 50020-000 becomes 50020000.
    server.setAnswer("/rv?cep=50020000", { 200, "text/xml", fixture.readAll() });
    // The [CEP] section names one service and its URL template, where {cep} marks the place of the
    // digits.
    QVERIFY(m_db.home().write(QStringLiteral("Varnel.ini"),
        m_ini + "\n[CEP]\nServicos=republicavirtual\nrepublicavirtual=" + server.base().toLatin1()
            + "/rv?cep={cep}\n"));
    FakeMessageBox boxes;
    Window win(*m_dtm);
    win.press(Qt::Key_F2);
    win.type("edtEndereco", QStringLiteral("DIGITADO"));
    // edtBairro holds SALA 1, which the lookup must leave alone.
    win.type("edtBairro", QStringLiteral("SALA 1"));
    win.type("DBEdit10", QStringLiteral("50020-000"));
    // While the answer is awaited the busy cursor shows.
    bool busyWhileWaiting = false;
    // Set only now, so the check runs while the client waits for this one request.
    server.onRequest = [&] {
        busyWhileWaiting = QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor;
    };
    // The lookup button is a QAction named DBEdit10Button.
    auto* cepButton = win.get<QAction>("DBEdit10Button");
    // The button names its key.
    QVERIFY2(cepButton->toolTip().contains(QLatin1String("F8")), qPrintable(cepButton->toolTip()));
    if (byKey)
        win.press(Qt::Key_F8);
    else
        cepButton->trigger();
    QVERIFY(busyWhileWaiting);
    QVERIFY2(boxes.shown.isEmpty(), qPrintable(boxes.texts().join(QLatin1Char('|'))));
    // Exactly one request for one lookup.
    QCOMPARE(server.requests.size(), 1);
    QCOMPARE(win.get("edtEndereco")->text(), QStringLiteral("Avenida Dantas Barreto"));
    // The neighbourhood lands in DBEdit3, while edtBairro keeps SALA 1.
    QCOMPARE(win.get("DBEdit3")->text(), QStringLiteral("São José"));
    QCOMPARE(win.get("edtCidade")->text(), QStringLiteral("Recife"));
    QCOMPARE(win.get<QComboBox>("edtUF")->currentText(), QStringLiteral("PE"));
    // The CEP keeps its masked form.
    QCOMPARE(win.get("DBEdit10")->text(), QStringLiteral("50020-000"));
    QCOMPARE(win.get("edtBairro")->text(), QStringLiteral("SALA 1"));
    // The wait cursor is gone once the answer is in.
    QVERIFY(!QApplication::overrideCursor());
    // Typing on after the lookup turns the typed letters into capitals only.
    win.type("edtEndereco", QStringLiteral(", n 5"));
    // Only the typed ", n 5" is upper-cased; the looked-up words keep their case.
    QCOMPARE(win.get("edtEndereco")->text(), QStringLiteral("Avenida Dantas Barreto, N 5"));
}

void TestCadSacado::cepLookupFailureChangesNothing()
{
    LocalHttpServer server;
    QVERIFY(server.listening());
    // A 400 answer for this CEP's path.
    server.setAnswer("/ws/50020000/xml/", { 400, "text/html", "<html>Bad Request</html>" });
    QVERIFY(m_db.home().write(QStringLiteral("Varnel.ini"),
        m_ini + "\n[CEP]\nServicos=viacep\nviacep=" + server.base().toLatin1() + "/ws/{cep}/xml/\n"));
    FakeMessageBox boxes;
    Window win(*m_dtm);
    win.press(Qt::Key_F2);
    win.type("edtCidade", QStringLiteral("MINHA"));
    win.type("DBEdit10", QStringLiteral("50020-000"));
    win.get<QAction>("DBEdit10Button")->trigger();
    QCOMPARE(boxes.shown.size(), 1);
    QCOMPARE(boxes.last().kind, MessageBox::Kind::Error);
    // The box names the failing service together with its message.
    QCOMPARE(boxes.last().text, QStringLiteral("Erro ao consultar o CEP\nviacep: CEP inválido"));
    QCOMPARE(win.get("edtCidade")->text(), QStringLiteral("MINHA"));

    boxes.clear();
    // "abc" has no digits, so no request goes out: the count stays at the one from before.
    win.get("DBEdit10")->setText(QStringLiteral("abc"));
    win.get<QAction>("DBEdit10Button")->trigger();
    QCOMPARE(boxes.texts(), QStringList { QStringLiteral("CEP deve ser informado") });
    QCOMPARE(server.requests.size(), 1);
    QVERIFY(!QApplication::overrideCursor());
}

void TestCadSacado::cepLookupOnlyWhileEntering()
{
    LocalHttpServer server;
    QVERIFY(server.listening());
    QVERIFY(m_db.home().write(QStringLiteral("Varnel.ini"),
        m_ini + "\n[CEP]\nServicos=viacep\nviacep=" + server.base().toLatin1() + "/ws/{cep}/xml/\n"));
    m_db.addPayer(1, QStringLiteral("UM"), QStringLiteral("12345678909"));
    FakeMessageBox boxes;
    Window win(*m_dtm);
    win.press(Qt::Key_F3);
    // F3 and then F7 leave the window browsing the list.
    win.press(Qt::Key_F7);
    // Browsing: the field still holds text but nothing is asked.
    win.get("DBEdit10")->setText(QStringLiteral("01001-000"));
    win.get<QAction>("DBEdit10Button")->trigger();
    // The server has no answers set, and any request would still be recorded here.
    QVERIFY(server.requests.isEmpty());
    QVERIFY(boxes.shown.isEmpty());
    // An empty field: nothing happens either, also while entering.
    win.press(Qt::Key_F2);
    win.get<QAction>("DBEdit10Button")->trigger();
    QVERIFY(server.requests.isEmpty());
    QVERIFY(boxes.shown.isEmpty());
}

void TestCadSacado::openedModallyFromMainWindow()
{
    m_db.addPayer(1, QStringLiteral("UM"), QStringLiteral("12345678909"));
    FakeMessageBox boxes;
    TFMenu menu(*m_dtm);
    menu.show();
    // ToolButton1 on the main window opens the payer window.
    auto* button = menu.findChild<QToolButton*>(QStringLiteral("ToolButton1"));
    QVERIFY(button && button->isEnabled());
    QStringList seen;
    // Each click makes a fresh modal window; it is gone when the loop returns.
    for (int click = 0; click < 2; ++click) {
        // Queued before the click, it runs once the modal window's loop is spinning, records the
        // title and row count, then closes the window.
        QTimer::singleShot(0, this, [&] {
            auto* window = qobject_cast<TFCadSacado*>(QApplication::activeModalWidget());
            if (!window)
                return;
            seen << QStringLiteral("%1:%2").arg(window->windowTitle()).arg(window->rows().size());
            window->close();
        });
        button->click();
        // No TFCadSacado child is left on the menu once the window closes.
        QVERIFY(menu.findChildren<TFCadSacado*>().isEmpty());
        // Payer 2 and then 3 are added between clicks; the second window lists two rows, so each
        // opening reads the table afresh.
        m_db.addPayer(2 + click, QStringLiteral("NOVO"), QStringLiteral("1"));
    }
    QCOMPARE(seen, (QStringList { QStringLiteral("Cadastro de Sacados:1"), QStringLiteral("Cadastro de Sacados:2") }));
}

// QTEST_MAIN supplies main; the moc include builds the Q_OBJECT code of the class declared in this
// file.
QTEST_MAIN(TestCadSacado)
#include "tst_cadsacado.moc"
