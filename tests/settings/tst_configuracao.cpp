// The company parameters screen against a real database: the shared record
// it edits, the settings file it writes the logo to, and the main window's
// button that opens it.

#include "app/TFMenu.h"
#include "common/DocumentNumber.h"
#include "common/IniFile.h"
#include "data/ParametersRecord.h"
#include "data/TDTM.h"
#include "print/PictureLoader.h"
#include "settings/TFConfiguracao.h"
#include "support/FakeDialogs.h"
#include "support/Metafiles.h"
#include "support/TestDatabase.h"
#include "support/TextDrop.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTcpServer>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <memory>

using State = ParametersRecord::State;

namespace {

// Values written by seedCompany; tests compare the database and the shared record against them to
// show that a cancelled or refused save left the stored row as it was.
const QString kNome = QStringLiteral("Empresa Antiga Ltda");
// Fourteen characters that the exit rule accepts (row "company CNPJ" of documentExitRule_data), so
// tests reuse it wherever a company number must pass without a message box.
const QString kCnpj = QStringLiteral("11222333000181");

// Types text key by key; QTest::keyClicks takes ASCII only, and the screen
// must see accented letters typed as well.
void typeText(QWidget* widget, const QString& text)
{
    for (QChar c : text) {
        // ASCII characters go through keyClick, which derives the key code from the character. Any
        // other character is sent as Key_unknown with the character as event text, so the widget
        // gets it only through the event's text.
        if (c.unicode() < 128)
            QTest::keyClick(widget, char(c.unicode()));
        else
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

// LOGO key of the Hambiente section; init writes it empty, so each test starts with no logo unless
// it writes one itself.
QString logoSetting()
{
    return ReadSetting(QStringLiteral("Hambiente"), QStringLiteral("LOGO"));
}

} // namespace

// Qt Test runs every private slot as a test case, with init before and cleanup after each one; a
// slot with the _data suffix supplies the rows that the slot of the same name reads with QFETCH.
class TestConfiguracao : public QObject {
    Q_OBJECT

private slots:
    // Runs once before all cases and creates the database they share.
    void initTestCase();
    // Gives each case an empty table, an empty logo setting, fresh fakes and a new data module.
    void init();
    // Releases in dependency order: the screen first, since it is built over the data module.
    void cleanup();

    void window();
    void firstRunInsertsThenEdits();
    void closingWithoutSalvarDropsChanges_data();
    void closingWithoutSalvarDropsChanges();
    void emptyCompanyCnpjRefused();
    void invalidNumberThenSalvar();
    void documentExitRule_data();
    void documentExitRule();
    void punctuatedCnpjFromOlderVersion();
    void numberDroppedWithoutFocusCheckedAtSalvar_data();
    void numberDroppedWithoutFocusCheckedAtSalvar();
    void documentKeysFiltered_data();
    void documentKeysFiltered();
    void enterMovesInTabOrder();
    void fieldLimitsAndCase_data();
    void fieldLimitsAndCase();
    void formShowRereadsRecord();
    void longValuesShowTheirStart();
    void saveWritesOnlyWhatChanged();
    void refusedSaveKeepsWindowOpen();
    void unreachableDatabase();
    void incluirThenCancelarKeepsLogo();
    void incluirCancelledDialogChangesNothing();
    void limparWritesEmptyLogo();
    void incluirRefusesNameWithLineBreak();
    void unreadableLogo();
    void metafileLogoFillsFrame_data();
    void metafileLogoFillsFrame();
    void unreadableMetafileSaysWhy_data();
    void unreadableMetafileSaysWhy();
    void logoPathWithoutFileShowsNothing_data();
    void logoPathWithoutFileShowsNothing();
    void pictureFilterInQtForm_data();
    void pictureFilterInQtForm();
    void mainWindowOpensModalScreen();

private:
    // Inserts the single company row with known values and makes the shared record reread it.
    void seedCompany();
    // With no argument the screen is built over m_dtm; unreachableDatabase passes its own module
    // instead.
    TFConfiguracao* openForm(TDTM* dtm = nullptr);
    // Looks a widget up by object name under the current screen. It warns when the name is not
    // found and returns null, also when no screen is open.
    template <class T> T* control(const char* name)
    {
        T* w = m_form ? m_form->findChild<T*>(QLatin1String(name)) : nullptr;
        if (!w)
            qWarning("control %s not found", name);
        return w;
    }
    // Replaces the whole content of a field by typing, the way a user would, so the field's key
    // filtering and the record binding both see each character.
    void typeInto(QLineEdit* edit, const QString& text);
    // A real mouse click, so the focused field loses focus first and its exit rule runs before the
    // button's handler.
    void click(const char* button) { QTest::mouseClick(control<QPushButton>(button), Qt::LeftButton); }
    // Writes a 24x16 solid bitmap under the test home and returns its full path; the logo tests
    // later check that size on the shown pixmap.
    QString writeBitmap(const QString& name);
    // Reads one column of the table, which holds at most one row, straight from the database and
    // bypassing the shared record.
    QVariant dbValue(const QString& column);

    // Created once in initTestCase and cleared by init; it also owns the home folder where the
    // settings file and the pictures live.
    TestDatabase m_db;
    // Rebuilt by init for every case; the screen and the tests share its parameters record.
    std::unique_ptr<TDTM> m_dtm;
    // Records every message box the code under test asks for; tests read shown, last() and texts()
    // from it.
    std::unique_ptr<FakeMessageBox> m_boxes;
    // Holds queued answers for the file dialog and records each request in asked; with no answer
    // queued the request is treated as cancelled.
    std::unique_ptr<FakeFileDialog> m_files;
    // Declared last, so it is destroyed first, before the fakes and the data module it uses.
    std::unique_ptr<TFConfiguracao> m_form;
};

void TestConfiguracao::initTestCase()
{
    // On failure the database error text becomes the failure message, and every case is skipped.
    QVERIFY2(m_db.create(), qPrintable(m_db.error()));
}

void TestConfiguracao::init()
{
    // Empties the table, so each case starts on the first-run path unless it calls seedCompany.
    QVERIFY(m_db.clear());
    QVERIFY(WriteSetting(QStringLiteral("Hambiente"), QStringLiteral("LOGO"), QString()));
    // New fakes for every case, so the counts of shown boxes and asked dialogs start at zero.
    m_boxes = std::make_unique<FakeMessageBox>();
    m_files = std::make_unique<FakeFileDialog>();
    m_dtm = m_db.newDtm();
    // Every case relies on the record being open; unreachableDatabase builds a separate module to
    // get a closed one.
    QVERIFY(m_dtm->qyParametros().isOpen());
}

void TestConfiguracao::cleanup()
{
    // Same order as the members' destructors: the screen before the module it was built on.
    m_form.reset();
    m_dtm.reset();
    m_files.reset();
    m_boxes.reset();
}

void TestConfiguracao::seedCompany()
{
    // Name and number are bound as parameters. SEQUENCIAL_REMESSA and the mail columns have no
    // field on the screen; saveWritesOnlyWhatChanged checks that saving leaves them alone.
    m_db.exec(
        QStringLiteral("INSERT INTO varnel.parametros (\"NOME_EMPRESA\", \"CNPJ_EMPRESA\", \"NOME_FACTORING\", "
                       "\"CNPJ_FACTORING\", \"EMAIL\", \"ENDERECO\", \"BAIRRO\", \"CIDADE\", \"ESTADO\", \"CEP\", "
                       "\"SERVIDOR_EMAIL\", \"SENHA_EMAIL\", \"SEQUENCIAL_REMESSA\") VALUES (:n, :c, 'Fomento SA', "
                       "'', 'contato@empresa.com.br', 'RUA DAS FLORES 10', 'CENTRO', 'SÃO PAULO', 'SP', "
                       "'01000-000', 'smtp.empresa.com.br', 'segredo', 7)"),
        { { QStringLiteral("n"), kNome }, { QStringLiteral("c"), kCnpj } });
    // The row was inserted behind the shared record, which has to reload before the screen reads
    // from it.
    QVERIFY(m_dtm->qyParametros().refresh());
}

TFConfiguracao* TestConfiguracao::openForm(TDTM* dtm)
{
    // When a case opens a second screen, the new one is built before the assignment destroys the
    // old one.
    m_form = std::make_unique<TFConfiguracao>(dtm ? *dtm : *m_dtm);
    m_form->show();
    m_form->activateWindow();
    // Only warns; focus checks made later in the case fail on their own if the window never became
    // active.
    if (!QTest::qWaitForWindowActive(m_form.get()))
        qWarning("the screen did not become active");
    return m_form.get();
}

void TestConfiguracao::typeInto(QLineEdit* edit, const QString& text)
{
    // selectAll plus one Backspace removes the old text; the Backspace is skipped for an empty
    // field, where it would only be an extra key event.
    edit->setFocus();
    edit->selectAll();
    if (!edit->text().isEmpty())
        QTest::keyClick(edit, Qt::Key_Backspace);
    typeText(edit, text);
}

QString TestConfiguracao::writeBitmap(const QString& name)
{
    // The 24x16 size is what incluirThenCancelarKeepsLogo reads back from the shown pixmap.
    QImage image(24, 16, QImage::Format_RGB32);
    image.fill(Qt::darkBlue);
    const QString path = m_db.home().file(name);
    // Names such as "logos/marca.bmp" need their folder created before QImage::save can write.
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (!image.save(path, "BMP"))
        qWarning("cannot write %s", qPrintable(path));
    return path;
}

QVariant TestConfiguracao::dbValue(const QString& column)
{
    // Column names come from the test itself.
    return m_db.scalar(QStringLiteral("SELECT \"%1\" FROM varnel.parametros").arg(column));
}

// Checks the fixed layout: its title, its fixed size, which buttons the title bar offers, the
// captions, and the empty logo frame.
void TestConfiguracao::window()
{
    openForm();
    QCOMPARE(m_form->windowTitle(), QStringLiteral("Configuração"));
    // Minimum and maximum are equal, so the user cannot resize the window.
    QCOMPARE(m_form->minimumSize(), QSize(593, 374));
    QCOMPARE(m_form->maximumSize(), QSize(593, 374));
    // The buttons' strip follows the last group with no empty band between.
    const QRect factoring = m_form->findChild<QGroupBox*>(QStringLiteral("GroupBox2"))->geometry();
    const QRect strip = m_form->findChild<QWidget*>(QStringLiteral("Panel1"))->geometry();
    // The failure message prints the actual gap in pixels between the factoring group and the
    // button strip.
    QVERIFY2(strip.top() - factoring.bottom() <= 10, qPrintable(QString::number(strip.top() - factoring.bottom())));
    // The strip ends on the last pixel row of the window.
    QCOMPARE(strip.bottom(), m_form->height() - 1);
    QVERIFY(m_form->windowFlags() & Qt::WindowMinimizeButtonHint);
    QVERIFY(!(m_form->windowFlags() & Qt::WindowMaximizeButtonHint));

    QStringList groups;
    for (auto* box : m_form->findChildren<QGroupBox*>())
        groups << box->title();
    // Sorted, so the check does not depend on the order findChildren returns.
    groups.sort();
    QCOMPARE(groups, QStringList({ QStringLiteral("Dados da Empresa"), QStringLiteral("Dados da Factoring") }));
    QCOMPARE(control<QPushButton>("BtnIncImg")->text(), QStringLiteral("Incluir"));
    QCOMPARE(control<QPushButton>("BtnExcImg")->text(), QStringLiteral("Limpar"));
    QCOMPARE(control<QPushButton>("BitBtn1")->text(), QStringLiteral("Salvar"));
    QCOMPARE(control<QPushButton>("BitBtn2")->text(), QStringLiteral("Cancelar"));
    QCOMPARE(control<QComboBox>("edtUF")->count(), 28);

    // No logo chosen: the frame shows its caption and no picture.
    auto* image = control<QLabel>("Image1");
    QVERIFY(image->pixmap().isNull());
    // Scaled contents makes any logo stretch to the frame; metafileLogoFillsFrame checks this from
    // the pixels.
    QVERIFY(image->hasScaledContents());
    // The caption shares the frame with the picture and is shown only while there is no picture.
    QVERIFY(image->parentWidget()->isAncestorOf(control<QLabel>("lblLogoMarca")));
    QCOMPARE(image->parentWidget()->size(), QSize(115, 124));
    QVERIFY(control<QLabel>("lblLogoMarca")->isVisible());
    QCOMPARE(control<QLabel>("lblLogoMarca")->text(), QStringLiteral("LogoMarca"));
}

// With no row in the table the screen starts an insert; after Salvar the row exists, and the next
// opening edits it.
void TestConfiguracao::firstRunInsertsThenEdits()
{
    QCOMPARE(m_db.scalar(QStringLiteral("SELECT count(*) FROM varnel.parametros")).toInt(), 0);
    openForm();
    QCOMPARE(m_dtm->qyParametros().state(), State::Insert);
    for (const char* name :
        { "DBEdit1", "DBEdit2", "edtEndereco", "edtCidade", "DBEdit10", "DBEdit5", "DBEdit3", "DBEdit4" }) {
        QVERIFY2(control<QLineEdit>(name)->text().isEmpty(), name);
        QVERIFY2(control<QLineEdit>(name)->isEnabled(), name);
    }
    // Index -1 means no state is selected in an empty insert.
    QCOMPARE(control<QComboBox>("edtUF")->currentIndex(), -1);

    typeInto(control<QLineEdit>("DBEdit1"), QStringLiteral("Comércio Nova Era"));
    typeInto(control<QLineEdit>("DBEdit2"), kCnpj);
    // Typed in lower case; the city is stored in capitals, as the checks below show.
    typeInto(control<QLineEdit>("edtCidade"), QStringLiteral("campinas"));
    control<QComboBox>("edtUF")->setCurrentIndex(control<QComboBox>("edtUF")->findText(QStringLiteral("SP")));
    click("BitBtn1");

    QVERIFY2(m_boxes->shown.isEmpty(), qPrintable(m_boxes->texts().join(QLatin1Char('|'))));
    // Salvar accepts and hides the dialog.
    QCOMPARE(m_form->result(), int(QDialog::Accepted));
    QVERIFY(!m_form->isVisible());
    QCOMPARE(m_db.scalar(QStringLiteral("SELECT count(*) FROM varnel.parametros")).toInt(), 1);
    QCOMPARE(dbValue(QStringLiteral("NOME_EMPRESA")).toString(), QStringLiteral("Comércio Nova Era"));
    QCOMPARE(dbValue(QStringLiteral("CNPJ_EMPRESA")).toString(), kCnpj);
    QCOMPARE(dbValue(QStringLiteral("CIDADE")).toString(), QStringLiteral("CAMPINAS"));
    QCOMPARE(dbValue(QStringLiteral("ESTADO")).toString(), QStringLiteral("SP"));
    // The screen has no field for this column, so an insert leaves it NULL.
    QVERIFY(dbValue(QStringLiteral("SEQUENCIAL_REMESSA")).isNull());
    // Every other screen reads the saved row from the shared record at once.
    QCOMPARE(m_dtm->qyParametros().state(), State::Browse);
    QCOMPARE(m_dtm->qyParametros().text(QStringLiteral("NOME_EMPRESA")), QStringLiteral("Comércio Nova Era"));

    openForm();
    // The row now exists, so the screen edits it instead of inserting.
    QCOMPARE(m_dtm->qyParametros().state(), State::Edit);
    QCOMPARE(control<QLineEdit>("DBEdit1")->text(), QStringLiteral("Comércio Nova Era"));
    QCOMPARE(control<QLineEdit>("DBEdit2")->text(), kCnpj);
    QCOMPARE(control<QLineEdit>("edtCidade")->text(), QStringLiteral("CAMPINAS"));
    QCOMPARE(control<QComboBox>("edtUF")->currentText(), QStringLiteral("SP"));
}

// Six rows: three ways of leaving (Cancelar, the title-bar close button, Esc), each over an
// existing row and over an empty table.
void TestConfiguracao::closingWithoutSalvarDropsChanges_data()
{
    QTest::addColumn<bool>("rowExists");
    QTest::addColumn<QString>("how");
    for (bool exists : { true, false }) {
        const char* tag = exists ? "edit" : "insert";
        QTest::addRow("Cancelar, %s", tag) << exists << QStringLiteral("Cancelar");
        QTest::addRow("title-bar button, %s", tag) << exists << QStringLiteral("close");
        QTest::addRow("Esc, %s", tag) << exists << QStringLiteral("Esc");
    }
}

void TestConfiguracao::closingWithoutSalvarDropsChanges()
{
    QFETCH(bool, rowExists);
    QFETCH(QString, how);
    if (rowExists)
        seedCompany();
    openForm();
    typeInto(control<QLineEdit>("DBEdit1"), QStringLiteral("Nome Pela Metade"));
    // An eleven-character number that the exit rule accepts, so leaving the field raises no box
    // that could stop the close.
    typeInto(control<QLineEdit>("DBEdit2"), QStringLiteral("12345678909"));
    typeInto(control<QLineEdit>("edtEndereco"), QStringLiteral("avenida nova"));
    // Typing changes the shared record at once, so leaving without saving has to discard the
    // record's pending change, not just the widgets' text.
    QCOMPARE(m_dtm->qyParametros().text(QStringLiteral("NOME_EMPRESA")), QStringLiteral("Nome Pela Metade"));

    // QWidget::close sends a close event, and Esc on a QDialog calls reject; the checks below
    // require both to end like Cancelar.
    if (how == QLatin1String("Cancelar"))
        click("BitBtn2");
    else if (how == QLatin1String("close"))
        QVERIFY(m_form->close());
    else
        QTest::keyClick(control<QLineEdit>("edtEndereco"), Qt::Key_Escape);

    QVERIFY2(m_boxes->shown.isEmpty(), qPrintable(m_boxes->texts().join(QLatin1Char('|'))));
    QVERIFY(!m_form->isVisible());
    QCOMPARE(m_form->result(), int(QDialog::Rejected));
    ParametersRecord& record = m_dtm->qyParametros();
    // Whatever the state was before, the record is back to Browse after closing.
    QCOMPARE(record.state(), State::Browse);
    if (rowExists) {
        QCOMPARE(record.text(QStringLiteral("NOME_EMPRESA")), kNome);
        QCOMPARE(record.text(QStringLiteral("CNPJ_EMPRESA")), kCnpj);
        QCOMPARE(record.text(QStringLiteral("ENDERECO")), QStringLiteral("RUA DAS FLORES 10"));
        QCOMPARE(dbValue(QStringLiteral("NOME_EMPRESA")).toString(), kNome);
        QCOMPARE(dbValue(QStringLiteral("ENDERECO")).toString(), QStringLiteral("RUA DAS FLORES 10"));
    } else {
        // A cancelled insert leaves neither a record row nor a table row.
        QVERIFY(record.isEmpty());
        QVERIFY(record.value(QStringLiteral("NOME_EMPRESA")).isNull());
        QCOMPARE(m_db.scalar(QStringLiteral("SELECT count(*) FROM varnel.parametros")).toInt(), 0);
    }
}

// An empty company number stops Salvar with an information box and returns focus to the number
// field; the record stays in Edit, so the user can finish the same save.
void TestConfiguracao::emptyCompanyCnpjRefused()
{
    seedCompany();
    openForm();
    typeInto(control<QLineEdit>("DBEdit1"), QStringLiteral("Nome Novo"));
    typeInto(control<QLineEdit>("DBEdit2"), QString());
    QVERIFY(control<QLineEdit>("DBEdit2")->text().isEmpty());
    click("BitBtn1");

    QCOMPARE(m_boxes->shown.size(), 1);
    QCOMPARE(m_boxes->last().kind, MessageBox::Kind::Information);
    QCOMPARE(m_boxes->last().text, QStringLiteral("Informe o CNPJ da Empresa!"));
    QVERIFY(m_form->isVisible());
    // Focus goes back to the empty field.
    QCOMPARE(QApplication::focusWidget(), control<QLineEdit>("DBEdit2"));
    QCOMPARE(m_dtm->qyParametros().state(), State::Edit);
    QCOMPARE(dbValue(QStringLiteral("NOME_EMPRESA")).toString(), kNome);
    QCOMPARE(dbValue(QStringLiteral("CNPJ_EMPRESA")).toString(), kCnpj);

    // The record is still being edited: with a number the same save goes through.
    typeText(control<QLineEdit>("DBEdit2"), QStringLiteral("12345678909"));
    click("BitBtn1");
    // Still one box: the second save raises none.
    QCOMPARE(m_boxes->shown.size(), 1);
    QVERIFY(!m_form->isVisible());
    QCOMPARE(dbValue(QStringLiteral("NOME_EMPRESA")).toString(), QStringLiteral("Nome Novo"));
    QCOMPARE(dbValue(QStringLiteral("CNPJ_EMPRESA")).toString(), QStringLiteral("12345678909"));
}

// A twelve-character number fails the exit rule, which empties the field; the save then meets an
// empty number. The two boxes appear in that order.
void TestConfiguracao::invalidNumberThenSalvar()
{
    seedCompany();
    openForm();
    typeInto(control<QLineEdit>("DBEdit1"), QStringLiteral("Nome Novo"));
    typeInto(control<QLineEdit>("DBEdit2"), QStringLiteral("123456789012"));
    // Pressing "Salvar" takes the focus from the field first: the exit rule
    // empties it, and the save then stops on the empty number.
    click("BitBtn1");
    QCOMPARE(m_boxes->texts(),
        QStringList({ QStringLiteral("CNPJ ou CPF Inválido"), QStringLiteral("Informe o CNPJ da Empresa!") }));
    QVERIFY(m_form->isVisible());
    QCOMPARE(QApplication::focusWidget(), control<QLineEdit>("DBEdit2"));
    // Neither the name nor the number reached the database.
    QCOMPARE(dbValue(QStringLiteral("CNPJ_EMPRESA")).toString(), kCnpj);
    QCOMPARE(dbValue(QStringLiteral("NOME_EMPRESA")).toString(), kNome);
}

// Rows choose the field, the record column behind it, what is typed, and the expected warning. The
// length sets the case: 11 characters are checked as a CPF, 14 as a CNPJ, and 12 or 13 are
// neither.
void TestConfiguracao::documentExitRule_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message"); // empty: accepted

    const QString company = QStringLiteral("DBEdit2");
    const QString companyColumn = QStringLiteral("CNPJ_EMPRESA");
    const QString factoring = QStringLiteral("DBEdit4");
    const QString factoringColumn = QStringLiteral("CNPJ_FACTORING");
    // Accepted rows are saved afterwards and checked in the database.
    QTest::newRow("company CPF, 11 digits") << company << companyColumn << QStringLiteral("12345678909") << QString();
    QTest::newRow("company CPF, wrong digits")
        << company << companyColumn << QStringLiteral("12345678900") << QStringLiteral("CPF Inválido");
    QTest::newRow("company, 12 digits") << company << companyColumn << QStringLiteral("123456789012")
                                        << QStringLiteral("CNPJ ou CPF Inválido");
    QTest::newRow("company, 13 digits") << company << companyColumn << QStringLiteral("1234567890123")
                                        << QStringLiteral("CNPJ ou CPF Inválido");
    QTest::newRow("company CNPJ") << company << companyColumn << QStringLiteral("11222333000181") << QString();
    QTest::newRow("company CNPJ, wrong digits")
        << company << companyColumn << QStringLiteral("11222333000180") << QStringLiteral("CNPJ Inválido");
    // Fourteen characters with letters pass as a company number.
    QTest::newRow("company alphanumeric CNPJ")
        << company << companyColumn << QStringLiteral("12ABC34501DE35") << QString();
    QTest::newRow("factoring CNPJ") << factoring << factoringColumn << QStringLiteral("11222333000181") << QString();
    QTest::newRow("factoring CPF") << factoring << factoringColumn << QStringLiteral("12345678909") << QString();
    QTest::newRow("factoring, 12 digits")
        << factoring << factoringColumn << QStringLiteral("123456789012") << QStringLiteral("CNPJ ou CPF Inválido");
    QTest::newRow("factoring CNPJ, wrong digits")
        << factoring << factoringColumn << QStringLiteral("11222333000180") << QStringLiteral("CNPJ Inválido");
    // A letter cannot stand in a CPF: refused like a wrong number, never kept.
    QTest::newRow("company CPF with a letter")
        << company << companyColumn << QStringLiteral("12345A78909") << QStringLiteral("CPF Inválido");
    QTest::newRow("factoring CPF with a letter")
        << factoring << factoringColumn << QStringLiteral("1A345678909") << QStringLiteral("CPF Inválido");
}

// Types the value, then Tab leaves the field and runs its exit rule. A refused value gives one
// warning, an emptied field and column, and focus kept on the field. An accepted value stays, and
// Salvar stores it exactly as typed.
void TestConfiguracao::documentExitRule()
{
    QFETCH(QString, field);
    QFETCH(QString, column);
    QFETCH(QString, typed);
    QFETCH(QString, message);
    seedCompany();
    openForm();
    auto* edit = m_form->findChild<QLineEdit*>(field);
    QVERIFY(edit);
    typeInto(edit, typed);
    QCOMPARE(edit->text(), typed);
    // Tab is what leaves the field; the check happens on exit, not while typing.
    QTest::keyClick(edit, Qt::Key_Tab);

    if (!message.isEmpty()) {
        QCOMPARE(m_boxes->shown.size(), 1);
        QCOMPARE(m_boxes->last().kind, MessageBox::Kind::Warning);
        QCOMPARE(m_boxes->last().text, message);
        QVERIFY(edit->text().isEmpty());
        // Focus stays on the refused field.
        QCOMPARE(QApplication::focusWidget(), edit);
        // The emptied field empties the column of the record as well.
        QVERIFY(m_dtm->qyParametros().text(column).isEmpty());
        return;
    }
    QVERIFY2(m_boxes->shown.isEmpty(), qPrintable(m_boxes->texts().join(QLatin1Char('|'))));
    QCOMPARE(edit->text(), typed);
    // The accepted value lets the focus move on.
    QVERIFY(QApplication::focusWidget() != edit);
    click("BitBtn1");
    QVERIFY2(m_boxes->shown.isEmpty(), qPrintable(m_boxes->texts().join(QLatin1Char('|'))));
    QCOMPARE(dbValue(column).toString(), typed);
}

// Numbers stored with punctuation are shown as bare characters, pass the exit rule unchanged, and
// are saved back without punctuation.
void TestConfiguracao::punctuatedCnpjFromOlderVersion()
{
    seedCompany();
    m_db.exec(QStringLiteral("UPDATE varnel.parametros SET \"CNPJ_EMPRESA\" = '11.222.333/0001-81', "
                             "\"CNPJ_FACTORING\" = '123.456.789-09'"));
    // The record has to reload the punctuated values written behind it.
    QVERIFY(m_dtm->qyParametros().refresh());
    openForm();
    QCOMPARE(control<QLineEdit>("DBEdit2")->text(), kCnpj);
    QCOMPARE(control<QLineEdit>("DBEdit4")->text(), QStringLiteral("12345678909"));
    // Tabbed through both fields: nothing refused, nothing emptied.
    control<QLineEdit>("DBEdit2")->setFocus();
    QTest::keyClick(control<QLineEdit>("DBEdit2"), Qt::Key_Tab);
    control<QLineEdit>("DBEdit4")->setFocus();
    QTest::keyClick(control<QLineEdit>("DBEdit4"), Qt::Key_Tab);
    QVERIFY2(m_boxes->shown.isEmpty(), qPrintable(m_boxes->texts().join(QLatin1Char('|'))));
    click("BitBtn1");
    QVERIFY2(m_boxes->shown.isEmpty(), qPrintable(m_boxes->texts().join(QLatin1Char('|'))));
    QCOMPARE(dbValue(QStringLiteral("CNPJ_EMPRESA")).toString(), kCnpj);
    QCOMPARE(dbValue(QStringLiteral("CNPJ_FACTORING")).toString(), QStringLiteral("12345678909"));
}

// Rows: two values that Salvar must refuse with their warning, and one that must be saved with its
// punctuation removed.
void TestConfiguracao::numberDroppedWithoutFocusCheckedAtSalvar_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("dropped");
    QTest::addColumn<QString>("message"); // empty: accepted and saved
    QTest::newRow("company, wrong digits") << QStringLiteral("DBEdit2") << QStringLiteral("CNPJ_EMPRESA")
                                           << QStringLiteral("11.222.333/0001-80") << QStringLiteral("CNPJ Inválido");
    QTest::newRow("factoring, 12 digits") << QStringLiteral("DBEdit4") << QStringLiteral("CNPJ_FACTORING")
                                          << QStringLiteral("123456789012") << QStringLiteral("CNPJ ou CPF Inválido");
    QTest::newRow("factoring, valid") << QStringLiteral("DBEdit4") << QStringLiteral("CNPJ_FACTORING")
                                      << QStringLiteral("123.456.789-09") << QString();
}

// A value dropped onto a field that never has focus is not checked on exit; Salvar runs the same
// check and refuses before writing anything.
void TestConfiguracao::numberDroppedWithoutFocusCheckedAtSalvar()
{
    QFETCH(QString, field);
    QFETCH(QString, column);
    QFETCH(QString, dropped);
    QFETCH(QString, message);
    seedCompany();
    openForm();
    // Stored value read before the drop, so a refused save can be shown to leave it untouched.
    const QString before = dbValue(column).toString();
    auto* edit = m_form->findChild<QLineEdit*>(field);
    QVERIFY(edit);
    // Cleared first, so the field's text after the drop is only the dropped value.
    edit->clear();
    // Dragged from another program onto the field while the focus stays in
    // the name: the field is never left, so only "Salvar" can check it.
    control<QLineEdit>("DBEdit1")->setFocus();
    DropText(edit, dropped);
    // A drop loses punctuation the same way typing does.
    QCOMPARE(edit->text(), StripPunctuation(dropped));
    QCOMPARE(QApplication::focusWidget(), control<QLineEdit>("DBEdit1"));
    QVERIFY(m_boxes->shown.isEmpty());

    click("BitBtn1");
    if (message.isEmpty()) {
        QVERIFY2(m_boxes->shown.isEmpty(), qPrintable(m_boxes->texts().join(QLatin1Char('|'))));
        QCOMPARE(dbValue(column).toString(), StripPunctuation(dropped));
        return;
    }
    QCOMPARE(m_boxes->texts(), QStringList { message });
    QCOMPARE(m_boxes->last().kind, MessageBox::Kind::Warning);
    QVERIFY(edit->text().isEmpty());
    QCOMPARE(QApplication::focusWidget(), edit);
    QVERIFY(m_form->isVisible());
    // The refused save wrote nothing.
    QCOMPARE(dbValue(column).toString(), before);
}

// The company field keeps at most 18 characters, the factoring field at most 14. Both drop
// punctuation, blanks, symbols and accented letters, and turn letters into capitals. Example:
// twenty digits typed into the company field leave the first 18.
void TestConfiguracao::documentKeysFiltered_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("expected");

    QTest::newRow("company, points slash hyphen")
        << QStringLiteral("DBEdit2") << QStringLiteral("11.222.333/0001-81") << QStringLiteral("11222333000181");
    QTest::newRow("company, letters to capitals")
        << QStringLiteral("DBEdit2") << QStringLiteral("12abc34501de35") << QStringLiteral("12ABC34501DE35");
    QTest::newRow("company, blanks and symbols")
        << QStringLiteral("DBEdit2") << QStringLiteral("1 2(3)4,5+6_7") << QStringLiteral("1234567");
    QTest::newRow("company, accented letters")
        << QStringLiteral("DBEdit2") << QStringLiteral("1ç2ã3") << QStringLiteral("123");
    QTest::newRow("company, at most 18") << QStringLiteral("DBEdit2") << QStringLiteral("12345678901234567890")
                                         << QStringLiteral("123456789012345678");
    QTest::newRow("factoring, points slash hyphen")
        << QStringLiteral("DBEdit4") << QStringLiteral("11.222.333/0001-81") << QStringLiteral("11222333000181");
    QTest::newRow("factoring, at most 14")
        << QStringLiteral("DBEdit4") << QStringLiteral("1122233300018199") << QStringLiteral("11222333000181");
    QTest::newRow("factoring, letters to capitals")
        << QStringLiteral("DBEdit4") << QStringLiteral("x1-y2") << QStringLiteral("X1Y2");
}

// Checks typing, the record column bound to the field, ordinary Backspace editing, and a paste
// from the clipboard; all give the same filtered text.
void TestConfiguracao::documentKeysFiltered()
{
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QString, expected);
    openForm();
    auto* edit = m_form->findChild<QLineEdit*>(field);
    QVERIFY(edit);
    typeInto(edit, typed);
    QCOMPARE(edit->text(), expected);

    QCOMPARE(m_dtm->qyParametros().text(
                 field == QLatin1String("DBEdit2") ? QStringLiteral("CNPJ_EMPRESA") : QStringLiteral("CNPJ_FACTORING")),
        expected);
    QTest::keyClick(edit, Qt::Key_Backspace);
    // Backspace still removes one character, so the filter lets editing keys through.
    QCOMPARE(edit->text(), expected.chopped(1));

    // A number pasted with its punctuation arrives as bare characters.
    edit->clear();
    edit->setFocus();
    // The raw, unfiltered value goes on the clipboard; Ctrl+V must filter it like typed text.
    QGuiApplication::clipboard()->setText(typed);
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(edit->text(), expected);
}

// Enter moves focus along the tab order through eleven stops, from the company name to Salvar. On
// the logo buttons it only moves on; on Cancelar it presses the button.
void TestConfiguracao::enterMovesInTabOrder()
{
    seedCompany();
    openForm();
    control<QLineEdit>("DBEdit1")->setFocus();
    QStringList visited;
    for (int i = 0; i < 11; ++i) {
        // Each press goes to whichever widget has focus now, so the list records the order that
        // Enter follows.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        visited << QApplication::focusWidget()->objectName();
    }
    QCOMPARE(visited,
        QStringList({ QStringLiteral("DBEdit2"), QStringLiteral("edtEndereco"), QStringLiteral("edtCidade"),
            QStringLiteral("edtUF"), QStringLiteral("DBEdit10"), QStringLiteral("DBEdit5"), QStringLiteral("BtnIncImg"),
            QStringLiteral("BtnExcImg"), QStringLiteral("DBEdit3"), QStringLiteral("DBEdit4"),
            QStringLiteral("BitBtn1") }));
    // Enter on the logo buttons moved on without pressing them.
    QVERIFY(m_files->asked.isEmpty());
    QCOMPARE(logoSetting(), QString());
    QVERIFY(m_form->isVisible());
    // After Salvar, Tab reaches Cancelar, the one stop Enter was not used on.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("BitBtn2"));

    // On "Cancelar" Enter presses the button.
    typeInto(control<QLineEdit>("DBEdit3"), QStringLiteral("Outra Factoring"));
    control<QPushButton>("BitBtn2")->setFocus();
    // Pressing Cancelar discards the factoring name typed just before, and the record keeps the
    // seeded value.
    QTest::keyClick(control<QPushButton>("BitBtn2"), Qt::Key_Return);
    QVERIFY(!m_form->isVisible());
    QCOMPARE(m_dtm->qyParametros().text(QStringLiteral("NOME_FACTORING")), QStringLiteral("Fomento SA"));
}

// Rows give each text field its character limit and whether it turns input into capitals.
void TestConfiguracao::fieldLimitsAndCase_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("column");
    QTest::addColumn<int>("limit");
    QTest::addColumn<bool>("upper");

    QTest::newRow("Nome da empresa") << QStringLiteral("DBEdit1") << QStringLiteral("NOME_EMPRESA") << 60 << false;
    QTest::newRow("Endereço") << QStringLiteral("edtEndereco") << QStringLiteral("ENDERECO") << 60 << true;
    QTest::newRow("Cidade") << QStringLiteral("edtCidade") << QStringLiteral("CIDADE") << 50 << true;
    QTest::newRow("CEP") << QStringLiteral("DBEdit10") << QStringLiteral("CEP") << 10 << false;
    QTest::newRow("Bairro") << QStringLiteral("DBEdit5") << QStringLiteral("BAIRRO") << 40 << true;
    QTest::newRow("Nome da factoring") << QStringLiteral("DBEdit3") << QStringLiteral("NOME_FACTORING") << 60 << false;
}

void TestConfiguracao::fieldLimitsAndCase()
{
    QFETCH(QString, field);
    QFETCH(QString, column);
    QFETCH(int, limit);
    QFETCH(bool, upper);
    seedCompany();
    openForm();
    auto* edit = m_form->findChild<QLineEdit*>(field);
    QVERIFY(edit);
    // Seventeen characters repeated five times gives 85, more than any limit; the accented letters
    // take the non-ASCII path of typeText.
    const QString typed = QStringLiteral("São João d'Ávila ").repeated(5);
    typeInto(edit, typed);
    // Cut to the limit first, then upper-cased. Example for CEP, limit 10: "São João d" is kept as
    // typed, because CEP does not turn letters into capitals.
    const QString expected = upper ? typed.left(limit).toUpper() : typed.left(limit);
    QCOMPARE(edit->text(), expected);
    // The record holds the same cut text as the widget.
    QCOMPARE(m_dtm->qyParametros().text(column), expected);

    click("BitBtn1");
    QVERIFY2(m_boxes->shown.isEmpty(), qPrintable(m_boxes->texts().join(QLatin1Char('|'))));
    QCOMPARE(dbValue(column).toString(), expected);
}

// Opening the screen rereads the row from the database, so another workstation's rename shows and
// the record's pending change is discarded; the record is then left in Edit.
void TestConfiguracao::formShowRereadsRecord()
{
    seedCompany();
    // Another workstation renamed the company, and something left a pending
    // change in the shared record.
    m_db.exec(QStringLiteral("UPDATE varnel.parametros SET \"NOME_EMPRESA\" = 'Nome Da Outra Estação'"));
    ParametersRecord& record = m_dtm->qyParametros();
    // Puts the shared record in Edit with an unsaved city before the screen opens.
    record.edit();
    QVERIFY(record.setValue(QStringLiteral("CIDADE"), QStringLiteral("PENDENTE")));

    openForm();
    QCOMPARE(record.state(), State::Edit);
    QCOMPARE(control<QLineEdit>("DBEdit1")->text(), QStringLiteral("Nome Da Outra Estação"));
    QCOMPARE(control<QLineEdit>("edtCidade")->text(), QStringLiteral("SÃO PAULO"));
    // The pending value is gone from the record too, not just from the field.
    QCOMPARE(record.text(QStringLiteral("CIDADE")), QStringLiteral("SÃO PAULO"));
}

// Values longer than their fields show their start when the screen opens.
void TestConfiguracao::longValuesShowTheirStart()
{
    seedCompany();
    const QString nome = QStringLiteral("Malharia e Comércio de Confecções São Sebastião Ltda ME");
    const QString endereco = QStringLiteral("AVENIDA PRESIDENTE GETÚLIO VARGAS 1234 SALA 56 BLOCO B");
    m_db.exec(QStringLiteral("UPDATE varnel.parametros SET \"NOME_EMPRESA\" = :n, \"ENDERECO\" = :e, "
                             "\"NOME_FACTORING\" = :n"),
        { { QStringLiteral("n"), nome }, { QStringLiteral("e"), endereco } });
    openForm();
    for (const char* name : { "DBEdit1", "edtEndereco" }) {
        auto* edit = control<QLineEdit>(name);
        // Guards the check below: the value really is wider than the field.
        QVERIFY(edit->fontMetrics().horizontalAdvance(edit->text()) > edit->width()); // longer than shown
        // Cursor at 0 means the field shows the start of the text.
        QCOMPARE(edit->cursorPosition(), 0);
    }
    QCOMPARE(control<QLineEdit>("DBEdit1")->text(), nome);
}

// Changes a few fields and clears the postcode. Only those columns change; a cleared field is
// stored as NULL, and columns the screen does not show keep their seeded values.
void TestConfiguracao::saveWritesOnlyWhatChanged()
{
    seedCompany();
    openForm();
    typeInto(control<QLineEdit>("DBEdit3"), QStringLiteral("Nova Factoring"));
    typeInto(control<QLineEdit>("DBEdit4"), kCnpj);
    control<QComboBox>("edtUF")->setCurrentIndex(control<QComboBox>("edtUF")->findText(QStringLiteral("RJ")));
    // An emptied CEP field makes the column NULL, not an empty string.
    typeInto(control<QLineEdit>("DBEdit10"), QString());
    click("BitBtn1");
    QVERIFY2(m_boxes->shown.isEmpty(), qPrintable(m_boxes->texts().join(QLatin1Char('|'))));

    QCOMPARE(dbValue(QStringLiteral("NOME_FACTORING")).toString(), QStringLiteral("Nova Factoring"));
    QCOMPARE(dbValue(QStringLiteral("CNPJ_FACTORING")).toString(), kCnpj);
    QCOMPARE(dbValue(QStringLiteral("ESTADO")).toString(), QStringLiteral("RJ"));
    QVERIFY(dbValue(QStringLiteral("CEP")).isNull());
    // Untouched columns, and those the screen does not show, keep their values.
    QCOMPARE(dbValue(QStringLiteral("NOME_EMPRESA")).toString(), kNome);
    QCOMPARE(dbValue(QStringLiteral("CIDADE")).toString(), QStringLiteral("SÃO PAULO"));
    QCOMPARE(dbValue(QStringLiteral("EMAIL")).toString(), QStringLiteral("contato@empresa.com.br"));
    QCOMPARE(dbValue(QStringLiteral("SENHA_EMAIL")).toString(), QStringLiteral("segredo"));
    QCOMPARE(dbValue(QStringLiteral("SEQUENCIAL_REMESSA")).toInt(), 7);
    // Saving an existing row adds no second row.
    QCOMPARE(m_db.scalar(QStringLiteral("SELECT count(*) FROM varnel.parametros")).toInt(), 1);
}

void TestConfiguracao::refusedSaveKeepsWindowOpen()
{
    seedCompany();
    // A CHECK constraint makes the database refuse one city, so Salvar fails on the server side.
    m_db.exec(QStringLiteral("ALTER TABLE varnel.parametros ADD CONSTRAINT cidade_conhecida CHECK (\"CIDADE\" <> "
                             "'LUGAR NENHUM')"));
    openForm();
    typeInto(control<QLineEdit>("edtCidade"), QStringLiteral("lugar nenhum"));
    click("BitBtn1");
    // Removed before the checks, which return early on failure, so the constraint never outlives
    // this case.
    m_db.exec(QStringLiteral("ALTER TABLE varnel.parametros DROP CONSTRAINT cidade_conhecida"));

    QCOMPARE(m_boxes->shown.size(), 1);
    QCOMPARE(m_boxes->last().kind, MessageBox::Kind::Error);
    // The error text carries the constraint name that came from the database.
    QVERIFY2(m_boxes->last().text.contains(QLatin1String("cidade_conhecida")), qPrintable(m_boxes->last().text));
    QVERIFY(m_form->isVisible());
    QCOMPARE(m_dtm->qyParametros().state(), State::Edit);
    // The refused value stays in the record, which is still in Edit, so the next Salvar can retry.
    QCOMPARE(m_dtm->qyParametros().text(QStringLiteral("CIDADE")), QStringLiteral("LUGAR NENHUM"));
    QCOMPARE(dbValue(QStringLiteral("CIDADE")).toString(), QStringLiteral("SÃO PAULO"));

    typeInto(control<QLineEdit>("edtCidade"), QStringLiteral("Santos"));
    click("BitBtn1");
    QCOMPARE(m_boxes->shown.size(), 1);
    QVERIFY(!m_form->isVisible());
    QCOMPARE(dbValue(QStringLiteral("CIDADE")).toString(), QStringLiteral("SANTOS"));
}

// A data module pointed at a closed port: opening the screen shows one error box and leaves the
// record closed. Data fields are disabled, while the logo buttons, which only touch the settings
// file, stay enabled.
void TestConfiguracao::unreachableDatabase()
{
    // A port that nothing answers on: listen, note the port, stop listening.
    quint16 port = 0;
    {
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        // The server stops listening when the block ends, so nothing answers on this port
        // afterwards.
        port = server.serverPort();
    }
    TDTM offline;
    ConnectionSettings settings = offline.settings();
    settings.host = QStringLiteral("127.0.0.1");
    settings.port = port;
    // A short timeout keeps the failed connection attempt from slowing the case.
    settings.connectTimeoutSeconds = 2;
    offline.setSettings(settings);

    openForm(&offline);
    QCOMPARE(m_boxes->shown.size(), 1);
    QCOMPARE(m_boxes->last().kind, MessageBox::Kind::Error);
    QVERIFY(!m_boxes->last().text.isEmpty());
    QVERIFY(!offline.qyParametros().isOpen());
    QVERIFY(!control<QLineEdit>("DBEdit1")->isEnabled());
    QVERIFY(control<QPushButton>("BtnIncImg")->isEnabled());

    click("BitBtn1");
    // With the record closed, Salvar still stops on the empty company number.
    QCOMPARE(m_boxes->last().text, QStringLiteral("Informe o CNPJ da Empresa!"));
    click("BitBtn2");
    QVERIFY(!m_form->isVisible());
    // The screen was built over the local module, so it is destroyed before that module goes out
    // of scope.
    m_form.reset();
}

// Incluir writes the chosen path to the settings file at once. Cancelar then drops the typed name
// but not the logo, and the next opening shows the picture.
void TestConfiguracao::incluirThenCancelarKeepsLogo()
{
    seedCompany();
    const QString logo = writeBitmap(QStringLiteral("logos/marca.bmp"));
    m_files->setNextAnswer(logo);
    openForm();
    QVERIFY(control<QLabel>("lblLogoMarca")->isVisible());
    typeInto(control<QLineEdit>("DBEdit1"), QStringLiteral("Nome Descartado"));
    click("BtnIncImg");

    QCOMPARE(m_files->asked.size(), 1);
    QCOMPARE(m_files->asked.first().mode, FileDialog::Mode::Open);
    // The filter is handed to the dialog in the pipe-separated form; pictureFilterInQtForm checks
    // its conversion to Qt's form.
    QCOMPARE(m_files->asked.first().filter,
        QStringLiteral("Jpg|*.jpg|Jpeg|*.jpeg|Bitmaps (*.bmp)|*.bmp|All "
                       "(*.gif;*.jpg;*.jpeg;*.bmp;*.ico;*.emf;*.wmf)|*.gif;*.jpg;*.jpeg;*.bmp;*.ico;*.emf;*.wmf"));
    QVERIFY2(m_boxes->shown.isEmpty(), qPrintable(m_boxes->texts().join(QLatin1Char('|'))));
    // Written before any Salvar.
    QCOMPARE(logoSetting(), logo);
    QCOMPARE(control<QLabel>("Image1")->pixmap().size(), QSize(24, 16));
    QVERIFY(!control<QLabel>("lblLogoMarca")->isVisible());

    click("BitBtn2");
    QVERIFY(!m_form->isVisible());
    QCOMPARE(logoSetting(), logo);
    QCOMPARE(dbValue(QStringLiteral("NOME_EMPRESA")).toString(), kNome);

    openForm();
    QCOMPARE(control<QLabel>("Image1")->pixmap().size(), QSize(24, 16));
    QVERIFY(!control<QLabel>("lblLogoMarca")->isVisible());
}

// With no answer queued the fake dialog counts as cancelled: one request, and the setting and
// picture stay as they were.
void TestConfiguracao::incluirCancelledDialogChangesNothing()
{
    const QString logo = writeBitmap(QStringLiteral("marca.bmp"));
    QVERIFY(WriteSetting(QStringLiteral("Hambiente"), QStringLiteral("LOGO"), logo));
    openForm();
    QVERIFY(!control<QLabel>("Image1")->pixmap().isNull());
    click("BtnIncImg"); // the dialog is cancelled: no answer queued
    QCOMPARE(m_files->asked.size(), 1);
    QCOMPARE(logoSetting(), logo);
    QVERIFY(!control<QLabel>("Image1")->pixmap().isNull());
    QVERIFY(m_boxes->shown.isEmpty());
}

// Limpar writes an empty LOGO key, hides the picture and shows the caption again.
void TestConfiguracao::limparWritesEmptyLogo()
{
    const QString logo = writeBitmap(QStringLiteral("marca.bmp"));
    QVERIFY(WriteSetting(QStringLiteral("Hambiente"), QStringLiteral("LOGO"), logo));
    openForm();
    QVERIFY(!control<QLabel>("Image1")->pixmap().isNull());
    QVERIFY(!control<QLabel>("lblLogoMarca")->isVisible());

    click("BtnExcImg");
    const QList<QByteArray> lines = m_db.home().read(QStringLiteral("Varnel.ini")).split('\n');
    // Accepts both LF and CRLF line endings in the raw file.
    QVERIFY2(lines.contains(QByteArray("LOGO=")) || lines.contains(QByteArray("LOGO=\r")),
        m_db.home().read(QStringLiteral("Varnel.ini")).constData());
    QCOMPARE(logoSetting(), QString());
    QVERIFY(control<QLabel>("Image1")->pixmap().isNull());
    QVERIFY(control<QLabel>("lblLogoMarca")->isVisible());
    QVERIFY(m_boxes->shown.isEmpty());
    // The logo file itself is left where it is.
    QVERIFY(QFileInfo::exists(logo));
}

// A chosen name with a line break is refused with an error box; the settings file stays byte for
// byte the same and no key is added.
void TestConfiguracao::incluirRefusesNameWithLineBreak()
{
    const QString logo = writeBitmap(QStringLiteral("marca.bmp"));
    QVERIFY(WriteSetting(QStringLiteral("Hambiente"), QStringLiteral("LOGO"), logo));
    // Raw bytes kept so any change to the file is caught, not only to the keys.
    const QByteArray before = m_db.home().read(QStringLiteral("Varnel.ini"));
    openForm();
    // A file name may hold a line break; written raw it would add a key.
    m_files->setNextAnswer(m_db.home().file(QStringLiteral("logo.bmp\n[Banco]\nServidor=outro.exemplo")));
    click("BtnIncImg");

    QCOMPARE(m_boxes->shown.size(), 1);
    QCOMPARE(m_boxes->last().kind, MessageBox::Kind::Error);
    QVERIFY2(m_boxes->last().text.contains(QStringLiteral("quebra de linha")), qPrintable(m_boxes->last().text));
    QCOMPARE(m_db.home().read(QStringLiteral("Varnel.ini")), before);
    QCOMPARE(ReadSetting(QStringLiteral("Banco"), QStringLiteral("Servidor")), QString());
    QCOMPARE(logoSetting(), logo);
    QVERIFY(!control<QLabel>("Image1")->pixmap().isNull());
}

// An unreadable picture gets the loader's own message; the path is still stored and the frame
// falls back to its caption.
void TestConfiguracao::unreadableLogo()
{
    const QString good = writeBitmap(QStringLiteral("marca.bmp"));
    QVERIFY(WriteSetting(QStringLiteral("Hambiente"), QStringLiteral("LOGO"), good));
    QVERIFY(m_db.home().write(QStringLiteral("estragado.jpg"), QByteArray("isto nao e uma imagem")));
    const QString bad = m_db.home().file(QStringLiteral("estragado.jpg"));
    // Calls the loader directly to get the expected error text.
    const auto loaderError = LoadPictureFile(bad);
    // The loader must fail on this file for the comparison below to mean anything.
    QVERIFY(!loaderError);

    openForm();
    QVERIFY(!control<QLabel>("Image1")->pixmap().isNull());
    m_files->setNextAnswer(bad);
    click("BtnIncImg");
    QCOMPARE(m_boxes->shown.size(), 1);
    QCOMPARE(m_boxes->last().kind, MessageBox::Kind::Error);
    QCOMPARE(m_boxes->last().text, loaderError.error().fullText());
    // The path is kept even though it cannot be shown.
    QCOMPARE(logoSetting(), bad);
    QVERIFY(control<QLabel>("Image1")->pixmap().isNull());
    QVERIFY(control<QLabel>("lblLogoMarca")->isVisible());
}

void TestConfiguracao::metafileLogoFillsFrame_data()
{
    // Rows come from a shared helper that names the metafile fixtures.
    AddMetafileLogoRows();
}

// A metafile chosen with "Incluir" fills the logo frame as a bitmap does:
// stretched to the frame, the blue half on the left, the red ellipse right.
void TestConfiguracao::metafileLogoFillsFrame()
{
    QFETCH(QString, file);
    openForm();
    m_files->setNextAnswer(MetafileFixture(file));
    click("BtnIncImg");
    QCOMPARE(m_boxes->shown.size(), 0);
    QCOMPARE(logoSetting(), MetafileFixture(file));
    auto* image = control<QLabel>("Image1");
    QVERIFY(!image->pixmap().isNull());
    QVERIFY(!control<QLabel>("lblLogoMarca")->isVisible());
    // Grabs the rendered label, so the check covers the stretched picture, not just the pixmap.
    const QImage shown = image->grab().toImage();
    // Samples at a quarter and three quarters of the width, halfway down.
    const QPoint left(shown.width() / 4, shown.height() / 2);
    const QPoint right(shown.width() * 3 / 4, shown.height() / 2);
    QCOMPARE(shown.pixelColor(left), MetafileLogo::blue);
    QCOMPARE(shown.pixelColor(right), MetafileLogo::red);
    // Points near the edges show the picture fills the frame with no border.
    QCOMPARE(shown.pixelColor(2, 2), MetafileLogo::blue); // from edge to edge
    QCOMPARE(shown.pixelColor(shown.width() - 3, shown.height() / 2), MetafileLogo::red);

    // Opened again, the screen shows it from the settings file.
    m_form.reset();
    openForm();
    QVERIFY(!control<QLabel>("Image1")->pixmap().isNull());
    QCOMPARE(m_boxes->shown.size(), 0);
}

void TestConfiguracao::unreadableMetafileSaysWhy_data()
{
    // Rows give a file name, its bytes and the reason text expected in the box.
    AddUnreadableMetafileRows();
}

// At the moment the picture is chosen the screen says, in one box, why it
// cannot show it; the path is kept, as for any other picture.
void TestConfiguracao::unreadableMetafileSaysWhy()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, contents);
    QFETCH(QString, reason);
    QVERIFY(m_db.home().write(name, contents));
    const QString path = m_db.home().file(name);
    openForm();
    m_files->setNextAnswer(path);
    click("BtnIncImg");
    QCOMPARE(m_boxes->shown.size(), 1);
    QCOMPARE(m_boxes->last().kind, MessageBox::Kind::Error);
    // The box shows the reason, a line break, then the full path.
    QCOMPARE(m_boxes->last().text, reason + QLatin1Char('\n') + path);
    QCOMPARE(logoSetting(), path);
    QVERIFY(control<QLabel>("Image1")->pixmap().isNull());
    QVERIFY(control<QLabel>("lblLogoMarca")->isVisible());
}

void TestConfiguracao::logoPathWithoutFileShowsNothing_data()
{
    QTest::addColumn<QString>("path");
    // Two paths that exist as no file: the home folder itself and a name never written.
    QTest::newRow("a folder") << m_db.home().path();
    QTest::newRow("a file that is gone") << m_db.home().file(QStringLiteral("apagado.wmf"));
}

// A path that names no file is no picture: the frame shows its caption and
// no box opens.
void TestConfiguracao::logoPathWithoutFileShowsNothing()
{
    QFETCH(QString, path);
    QVERIFY(WriteSetting(QStringLiteral("Hambiente"), QStringLiteral("LOGO"), path));
    openForm();
    QCOMPARE(m_boxes->shown.size(), 0);
    QVERIFY(control<QLabel>("Image1")->pixmap().isNull());
    QVERIFY(control<QLabel>("lblLogoMarca")->isVisible());
}

// The picture filter converts to Qt's form; a filter already in that form passes unchanged; an
// empty one stays empty.
void TestConfiguracao::pictureFilterInQtForm_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("expected");
    QTest::newRow("picture dialog") << TFConfiguracao::pictureFilter()
                                    << QStringLiteral("Jpg (*.jpg);;Jpeg (*.jpeg);;Bitmaps (*.bmp);;All (*.gif *.jpg "
                                                      "*.jpeg *.bmp *.ico *.emf *.wmf)");
    QTest::newRow("already in Qt form") << QStringLiteral("Arquivos XML (*.xml);;Todos (*)")
                                        << QStringLiteral("Arquivos XML (*.xml);;Todos (*)");
    QTest::newRow("empty") << QString() << QString();
}

void TestConfiguracao::pictureFilterInQtForm()
{
    QFETCH(QString, filter);
    QFETCH(QString, expected);
    // Conversion alone, with no screen or dialog involved.
    QCOMPARE(FileDialog::qtFilter(filter), expected);
}

// The menu's Configurações button opens the screen modally over the menu's own data module and
// destroys it once it closes; done twice, to show each opening gets a new screen.
void TestConfiguracao::mainWindowOpensModalScreen()
{
    seedCompany();
    TDTM menuDtm;
    TFMenu menu(menuDtm);
    menu.show();
    QVERIFY(QTest::qWaitForWindowExposed(&menu));
    auto* button = menu.findChild<QToolButton*>(QStringLiteral("ToolButton6"));
    QVERIFY(button);
    QCOMPARE(button->text(), QStringLiteral("Configurações"));
    QVERIFY(button->isEnabled());

    // Two openings show that a new screen is built each time and nothing is left behind.
    for (int opening = 0; opening < 2; ++opening) {
        QPointer<TFConfiguracao> seen;
        bool modal = false;
        QString name;
        // A zero-delay timer fires inside the modal loop the click starts; it records what is
        // shown and closes the screen so the click returns. Captures by reference are safe because
        // the lambda runs before mouseClick returns.
        QTimer::singleShot(0, this, [&] {
            seen = qobject_cast<TFConfiguracao*>(QApplication::activeModalWidget());
            if (!seen)
                return;
            modal = seen->isModal();
            name = seen->findChild<QLineEdit*>(QStringLiteral("DBEdit1"))->text();
            seen->close();
        });
        QTest::mouseClick(button, Qt::LeftButton);
        // An empty name means the timer found no modal screen.
        QVERIFY2(!name.isEmpty(), "the screen did not open modally");
        QVERIFY(modal);
        QCOMPARE(name, kNome);
        // Destroyed when the modal loop returned.
        QVERIFY(seen.isNull());
        QVERIFY(menu.findChildren<TFConfiguracao*>().isEmpty());
    }
    // Closing through the menu leaves the menu module's record in Browse.
    QCOMPARE(menuDtm.qyParametros().state(), State::Browse);
    QVERIFY2(m_boxes->shown.isEmpty(), qPrintable(m_boxes->texts().join(QLatin1Char('|'))));
}

// Creates the application object and runs every test slot; the moc include below is needed because
// the Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(TestConfiguracao)
#include "tst_configuracao.moc"
