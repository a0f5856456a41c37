#include "settings/TFConfiguracao.h"

#include "common/DocumentNumber.h"
#include "common/IniFile.h"
#include "common/ProgramFolder.h"
#include "data/ParametersRecord.h"
#include "data/TDTM.h"
#include "ui/DocumentField.h"
#include "ui/ExitCheck.h"
#include "ui/FileDialog.h"
#include "ui/MessageBox.h"
#include "ui/Pictures.h"
#include "ui/UpperCaseInput.h"
#include "ui_TFConfiguracao.h"

#include <QFileInfo>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QShowEvent>

namespace {

const QString kSection = QStringLiteral("Hambiente");
const QString kLogoKey = QStringLiteral("LOGO");

// Records the logo's path (empty: no logo) in Varnel.ini; a refusal is shown
// and leaves the file as it was.
void GravarLogo(QWidget* parent, const QString& path)
{
    if (const Status saved = IniFile(SettingsFilePath()).write(kSection, kLogoKey, path); !saved)
        MessageBox::error(parent, saved.error());
}

bool isEnter(const QKeyEvent* key)
{
    return (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
        && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

} // namespace

QString TFConfiguracao::pictureFilter()
{
    return QStringLiteral("Jpg|*.jpg|Jpeg|*.jpeg|Bitmaps (*.bmp)|*.bmp|All "
                          "(*.gif;*.jpg;*.jpeg;*.bmp;*.ico;*.emf;*.wmf)|*.gif;*.jpg;*.jpeg;*.bmp;*.ico;*.emf;*.wmf");
}

TFConfiguracao::TFConfiguracao(TDTM& dtm, QWidget* parent)
    : QDialog(parent)
    , m_dtm(dtm)
    , m_ui(std::make_unique<Ui::TFConfiguracao>())
{
    m_ui->setupUi(this);
    // Single fixed border, system menu and minimise button, no maximise.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
        | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    // The designed width; the height ends under the buttons' strip, with
    // no empty band above it.
    setFixedSize(593, 374);

    m_bound = {
        { m_ui->DBEdit1, QStringLiteral("NOME_EMPRESA") },
        { m_ui->DBEdit2, QStringLiteral("CNPJ_EMPRESA") },
        { m_ui->edtEndereco, QStringLiteral("ENDERECO") },
        { m_ui->edtCidade, QStringLiteral("CIDADE") },
        { m_ui->DBEdit10, QStringLiteral("CEP") },
        { m_ui->DBEdit5, QStringLiteral("BAIRRO") },
        { m_ui->DBEdit3, QStringLiteral("NOME_FACTORING") },
        { m_ui->DBEdit4, QStringLiteral("CNPJ_FACTORING") },
    };
    for (const BoundEdit& bound : m_bound) {
        const QString column = bound.column;
        connect(bound.edit, &QLineEdit::textChanged, this,
            [this, column](const QString& text) { GravarCampo(column, text); });
    }
    connect(m_ui->edtUF, &QComboBox::currentIndexChanged, this,
        [this] { GravarCampo(QStringLiteral("ESTADO"), m_ui->edtUF->code()); });

    for (QLineEdit* edit : { m_ui->edtEndereco, m_ui->edtCidade, m_ui->DBEdit5 })
        InstallUpperCaseInput(edit);

    // Enter moves on from every control but the two buttons at the bottom,
    // where it presses the button.
    for (QWidget* w :
        std::initializer_list<QWidget*> { m_ui->DBEdit1, m_ui->DBEdit2, m_ui->edtEndereco, m_ui->edtCidade, m_ui->edtUF,
            m_ui->DBEdit10, m_ui->DBEdit5, m_ui->BtnIncImg, m_ui->BtnExcImg, m_ui->DBEdit3, m_ui->DBEdit4 })
        w->installEventFilter(this);
    // The CNPJ columns hold digits (and the capitals of an alphanumeric
    // CNPJ) only, whether typed, pasted or dropped: a pasted number loses its
    // points, slash and hyphen.
    for (QLineEdit* edit : { m_ui->DBEdit2, m_ui->DBEdit4 })
        FilterDocumentInput(edit, FilterDocumentKey);
    ExitCheck::install(m_ui->DBEdit2, [this] { DBEdit2Exit(); });
    ExitCheck::install(m_ui->DBEdit4, [this] { DBEdit4Exit(); });

    connect(m_ui->BtnIncImg, &QPushButton::clicked, this, &TFConfiguracao::BtnIncImgClick);
    connect(m_ui->BtnExcImg, &QPushButton::clicked, this, &TFConfiguracao::BtnExcImgClick);
    connect(m_ui->BitBtn1, &QPushButton::clicked, this, &TFConfiguracao::BitBtn1Click);
    connect(m_ui->BitBtn2, &QPushButton::clicked, this, &TFConfiguracao::BitBtn2Click);
}

TFConfiguracao::~TFConfiguracao() = default;

void TFConfiguracao::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

void TFConfiguracao::FormShow()
{
    MostrarLogo();
    // Read the row again, so that the screen shows what the database holds
    // now and not what another screen left in the record.
    ParametersRecord& record = m_dtm.qyParametros();
    const Status opened = record.refresh();
    if (!opened)
        MessageBox::error(this, opened.error());
    if (opened && m_dtm.isConnected()) {
        if (record.isEmpty())
            record.insert();
        else
            record.edit();
    }
    MostrarRegistro();
}

void TFConfiguracao::MostrarRegistro()
{
    const ParametersRecord& record = m_dtm.qyParametros();
    const bool on = editando();
    m_loading = true;
    for (const BoundEdit& bound : m_bound) {
        bound.edit->setText(record.text(bound.column));
        bound.edit->setEnabled(on);
    }
    m_ui->edtUF->setCode(record.text(QStringLiteral("ESTADO")));
    m_ui->edtUF->setEnabled(on);
    m_loading = false;
    // A number that an older version stored with its points, slash and
    // hyphen is shown, and saved, bare, as the field takes it.
    for (QLineEdit* edit : { m_ui->DBEdit2, m_ui->DBEdit4 })
        edit->setText(StripPunctuation(edit->text()));
    // A value longer than its field shows its start, as it is read, not
    // its end where setting the text leaves the cursor.
    for (const BoundEdit& bound : m_bound)
        bound.edit->setCursorPosition(0);
    if (on)
        m_ui->DBEdit1->setFocus();
}

bool TFConfiguracao::editando() const
{
    const auto state = m_dtm.qyParametros().state();
    return state == ParametersRecord::State::Edit || state == ParametersRecord::State::Insert;
}

void TFConfiguracao::GravarCampo(const QString& column, const QString& text)
{
    if (m_loading || !editando())
        return;
    // An emptied field leaves the column empty (null), as it was before
    // anything was typed.
    m_dtm.qyParametros().setValue(column, text.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(text));
}

void TFConfiguracao::MostrarLogo()
{
    const bool shown = LoadPicture(m_ui->Image1, kLogoKey);
    m_ui->lblLogoMarca->setVisible(!shown);
}

bool TFConfiguracao::eventFilter(QObject* watched, QEvent* event)
{
    auto* cnpj = watched == m_ui->DBEdit2 || watched == m_ui->DBEdit4 ? static_cast<QLineEdit*>(watched) : nullptr;
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        return cnpj ? DBEdit2KeyPress(key) : FormKeyPress(key);
    }
    if (event->type() == QEvent::FocusIn) {
        // A field reached by the keyboard selects its whole text, which
        // leaves the end of a long value in view: the selection stays, the
        // start is shown.
        auto* edit = qobject_cast<QLineEdit*>(watched);
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (edit && (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason)) {
            edit->event(event);
            if (edit->selectedText() == edit->text())
                edit->setSelection(int(edit->text().size()), -int(edit->text().size()));
            else
                edit->setCursorPosition(0);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

bool TFConfiguracao::FormKeyPress(QKeyEvent* event)
{
    if (!isEnter(event))
        return false;
    focusNextChild();
    return true;
}

// Enter moves on; which characters the fields take is the document input
// filter's business.
bool TFConfiguracao::DBEdit2KeyPress(QKeyEvent* event)
{
    if (!isEnter(event))
        return false;
    focusNextChild();
    return true;
}

// The fields take no character the check could not read but the letters
// of a CNPJ: in a CPF they are refused as an invalid number, so nothing
// invalid reaches "Salvar".
void TFConfiguracao::DBEdit2Exit()
{
    ApplyDocumentNumberCheck(this, m_ui->DBEdit2, m_ui->DBEdit2->text(), UnreadableCharacter::Invalid);
}

void TFConfiguracao::DBEdit4Exit()
{
    ApplyDocumentNumberCheck(this, m_ui->DBEdit4, m_ui->DBEdit4->text(), UnreadableCharacter::Invalid);
}

void TFConfiguracao::BtnIncImgClick()
{
    const QString path = FileDialog::getOpenFileName(this, QStringLiteral("Abrir"), QString(), pictureFilter());
    if (path.isEmpty())
        return;
    // The logo belongs to this workstation: its path goes to Varnel.ini at
    // once, whatever becomes of the company data on the screen.
    GravarLogo(this, QFileInfo(path).absoluteFilePath());
    MostrarLogo();
}

void TFConfiguracao::BtnExcImgClick()
{
    GravarLogo(this, QString());
    MostrarLogo();
}

void TFConfiguracao::BitBtn1Click()
{
    // A number that reached a field without the focus (dropped from another
    // program) was never checked on leaving it: checked here, as leaving
    // would, so nothing invalid is saved. A number the user did not change
    // is saved as it was read.
    for (QLineEdit* cnpj : { m_ui->DBEdit2, m_ui->DBEdit4 }) {
        if (cnpj->isModified() && !ApplyDocumentNumberCheck(this, cnpj, cnpj->text(), UnreadableCharacter::Invalid))
            return;
    }
    if (m_ui->DBEdit2->text().isEmpty()) {
        MessageBox::information(this, QStringLiteral("Informe o CNPJ da Empresa!"));
        m_ui->DBEdit2->setFocus();
        return;
    }
    if (editando()) {
        // An update of the row that was read, or the insert of the first
        // row. A refusal leaves the window open and the record in edit state.
        if (const Status saved = m_dtm.qyParametros().post(); !saved) {
            MessageBox::error(this, saved.error());
            return;
        }
    }
    accept();
}

void TFConfiguracao::BitBtn2Click()
{
    reject();
}

void TFConfiguracao::reject()
{
    m_dtm.qyParametros().cancel();
    QDialog::reject();
}
