#include "payers/TFCadSacado.h"

#include "audit/TFHistorico.h"
#include "common/DocumentNumber.h"
#include "common/Phone.h"
#include "common/TextUtils.h"
#include "ui/DocumentField.h"
#include "ui/EnterAsTab.h"
#include "ui/ExitCheck.h"
#include "ui/GridColumns.h"
#include "ui/Icons.h"
#include "ui/MessageBox.h"
#include "ui/PhoneField.h"
#include "ui/RegistryToolbar.h"
#include "ui/UpperCaseInput.h"
#include "ui_TFCadSacado.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QHeaderView>
#include <QScopeGuard>
#include <QTabBar>

TFCadSacado::TFCadSacado(TDTM& dtm, QWidget* parent)
    : QDialog(parent)
    , m_dtm(dtm)
    , m_ui(std::make_unique<Ui::TFCadSacado>())
    , m_store(dtm)
{
    m_ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
        | Qt::WindowCloseButtonHint);
    setFixedSize(803, 507);

    using Command = RegistryToolbar::Command;
    m_toolbar = new RegistryToolbar(this);
    m_toolbar->add(Command::Incluir, m_ui->tbIncluir, Qt::Key_F2, [this] { IncluirExecute(); });
    m_toolbar->add(Command::Editar, m_ui->tbEditar, Qt::Key_F3, [this] { EditarExecute(); });
    m_toolbar->add(Command::Excluir, m_ui->tbExcluir, Qt::Key_F4, [this] { ExcluirExecute(); });
    m_toolbar->add(Command::Sair, m_ui->tbSair, Qt::Key_F5, [this] { SairExecute(); });
    m_toolbar->add(Command::Salvar, m_ui->tbSalvar, Qt::Key_F6, [this] { SalvarExecute(); });
    m_toolbar->add(Command::Cancelar, m_ui->tbCancelar, Qt::Key_F7, [this] { CancelarExecute(); });
    // An entry is left through Salvar or Cancelar: Sair waits on the list page.
    m_toolbar->addBrowsingOnly(m_ui->tbSair);

    m_model = new RowTableModel<Payer>(
        {
            { QStringLiteral("Código"), [](const Payer& p) { return QVariant(p.COD_SACADO); },
                Qt::AlignRight | Qt::AlignVCenter },
            { QStringLiteral("Nome do Sacado"), [](const Payer& p) { return QVariant(p.NOME_SACADO); } },
            { QStringLiteral("Cpf/cnpj"), [](const Payer& p) { return QVariant(FormatDocument(p.CPF_CNPJ)); } },
            { QStringLiteral("Endereço"), [](const Payer& p) { return QVariant(p.ENDERECO); } },
            { QStringLiteral("Bairro"), [](const Payer& p) { return QVariant(p.BAIRRO); } },
            { QStringLiteral("Cep"), [](const Payer& p) { return QVariant(p.CEP); } },
            { QStringLiteral("Cidade"), [](const Payer& p) { return QVariant(p.CIDADE); } },
            { QStringLiteral("Estado"), [](const Payer& p) { return QVariant(p.ESTADO); } },
            { QStringLiteral("Telefone"), [](const Payer& p) { return QVariant(p.FONE); } },
            { QStringLiteral("Status"), [](const Payer& p) { return QVariant(p.STATUS); } },
        },
        this);
    m_ui->grdSacado->setModel(m_model);
    GridColumns::useListLook(m_ui->grdSacado);
    m_ui->grdSacado->horizontalHeader()->setStretchLastSection(true);
    GridColumns::keepFitted(m_ui->grdSacado,
        { { 0, 55 }, { 1, 200 }, { 2, 120 }, { 3, 200 }, { 4, 120 }, { 5, 75 }, { 6, 120 }, { 7, 50 }, { 8, 100 } });

    for (QLineEdit* edit : { m_ui->edtNome, m_ui->edtEndereco, m_ui->edtBairro, m_ui->DBEdit3, m_ui->edtCidade })
        InstallUpperCaseInput(edit);
    InstallPhoneInput(m_ui->edtFone);
    InstallPhoneInput(m_ui->DBEdit1);
    for (QLineEdit* edit : { m_ui->edtCPFCNPJ, m_ui->DBEdit4 }) {
        FilterDocumentInput(edit, [this, edit](const QString& text) { return edtCPFCNPJKeyPress(edit, text); });
        ExitCheck::install(edit, [this] { edtCPFCNPJExit(); });
    }

    // The CEP field's button.
    auto* cepButton = new QAction(ThemeIcon(QStringLiteral("edit-find"), QStyle::SP_FileDialogContentsView),
        QStringLiteral("Localizar CEP"), m_ui->DBEdit10);
    cepButton->setObjectName(QStringLiteral("DBEdit10Button"));
    // The lookup from the keyboard too: F8 is the first key the screen's commands leave free.
    cepButton->setShortcut(QKeySequence(Qt::Key_F8));
    cepButton->setToolTip(QStringLiteral("Localizar CEP (F8)"));
    m_ui->DBEdit10->addAction(cepButton, QLineEdit::TrailingPosition);
    connect(cepButton, &QAction::triggered, this, &TFCadSacado::DBEdit10ButtonClick);

    TFHistorico::addButton(m_ui->tbExcluir, [this] {
        const int row = currentRow();
        TFHistorico::openForPayer(m_dtm, row >= 0 ? m_model->rows().at(row).COD_SACADO : 0, this);
    });

    connect(m_ui->pcPrincipal, &QTabWidget::currentChanged, this, [this](int index) {
        if (m_ui->pcPrincipal->widget(index) == m_ui->tsListagem)
            tsListagemShow();
        else
            tsCadastroShow();
    });

    EnterAsTab::install(this);
    FormCreate();
}

TFCadSacado::~TFCadSacado() = default;

void TFCadSacado::FormCreate()
{
    m_ui->pcPrincipal->tabBar()->hide();
    m_ui->pcPrincipal->setCurrentWidget(m_ui->tsListagem);
    tsListagemShow();
    auto rows = m_store.loadListed();
    if (!rows) {
        MessageBox::error(this, rows.error());
        return;
    }
    m_model->setRows(std::move(*rows));
    selectRow(0);
}

void TFCadSacado::tsListagemShow()
{
    AjustaBotoes(true);
}

void TFCadSacado::tsCadastroShow()
{
    AjustaBotoes(false);
}

void TFCadSacado::AjustaBotoes(bool listing)
{
    m_toolbar->setBrowsing(listing);
}

int TFCadSacado::currentRow() const
{
    const QModelIndex index = m_ui->grdSacado->currentIndex();
    if (index.isValid())
        return index.row();
    return m_model->rowCount() > 0 ? 0 : -1;
}

void TFCadSacado::selectRow(int row)
{
    if (row < 0 || row >= m_model->rowCount())
        return;
    m_ui->grdSacado->setCurrentIndex(m_model->index(row, 0));
}

void TFCadSacado::showListPage()
{
    m_ui->pcPrincipal->setCurrentWidget(m_ui->tsListagem);
    m_ui->grdSacado->setFocus();
}

// While a row is being entered the other page's commands do nothing: the
// pending entry is finished with Salvar or Cancelar first.
void TFCadSacado::IncluirExecute()
{
    if (m_state != State::Browsing)
        return;
    m_ui->pcPrincipal->setCurrentWidget(m_ui->tsCadastro);
    auto key = m_store.nextKey();
    if (!key) {
        MessageBox::error(this, key.error());
        showListPage();
        return;
    }
    Payer row;
    row.COD_SACADO = *key;
    row.STATUS = QStringLiteral("A");
    m_before = row;
    m_checkedNumber.clear();
    m_editRow = -1;
    m_state = State::Inserting;
    showRow(row);
    m_ui->edtNome->setFocus();
}

void TFCadSacado::EditarExecute()
{
    if (m_state != State::Browsing)
        return;
    if (m_model->rowCount() == 0) {
        MessageBox::information(this, QStringLiteral("Não existe Sacados  para Editar!"));
        return;
    }
    m_editRow = currentRow();
    m_before = m_model->rowAt(m_editRow);
    m_checkedNumber = UnmaskDocument(m_before.CPF_CNPJ);
    m_state = State::Editing;
    showRow(m_before);
    m_ui->pcPrincipal->setCurrentWidget(m_ui->tsCadastro);
    // The code is read-only: the first field the user can change.
    m_ui->edtNome->setFocus();
}

void TFCadSacado::ExcluirExecute()
{
    if (m_state != State::Browsing)
        return;
    if (m_model->rowCount() == 0) {
        MessageBox::information(this, QStringLiteral("Não existe Sacados  para Excluir"));
        return;
    }
    if (!MessageBox::question(
            this, QStringLiteral("ATENÇÃO"), QStringLiteral("Deseja Excluir"), MessageBox::Answer::Yes))
        return;
    const int row = currentRow();
    const Payer payer = m_model->rowAt(row);
    auto retired = m_store.retire(payer);
    if (!retired) {
        MessageBox::error(this, retired.error());
        // Retired by another workstation: it leaves this list too.
        if (retired.error().is(ErrorKind::ChangedElsewhere)) {
            m_model->removeRowAt(row);
            selectRow(std::min(row, m_model->rowCount() - 1));
        }
        return;
    }
    m_model->removeRowAt(row);
    selectRow(std::min(row, m_model->rowCount() - 1));
}

void TFCadSacado::SairExecute()
{
    close();
}

// Closing discards a pending insert or edit without asking; the fields are
// not checked on the way out.
void TFCadSacado::closeEvent(QCloseEvent* event)
{
    m_state = State::Browsing;
    QDialog::closeEvent(event);
}
void TFCadSacado::SalvarExecute()
{
    if (m_state == State::Browsing)
        return;
    // Saved with the focus still in the number (F6 or the button take no
    // focus), or with a number set without leaving the field: its exit check
    // runs first, as leaving the field would, so an invalid number is never
    // stored.
    const QString typed = UnmaskDocument(m_ui->edtCPFCNPJ->text());
    if (!typed.isEmpty() && typed != m_checkedNumber && !edtCPFCNPJExit())
        return;
    if (m_ui->edtNome->text().isEmpty()) {
        MessageBox::information(this, QStringLiteral("Informe o Nome!"));
        m_ui->edtNome->setFocus();
        return;
    }
    if (StripPunctuation(m_ui->edtCPFCNPJ->text()).isEmpty()) {
        MessageBox::information(this, QStringLiteral("Informe um CPF ou CNPJ!"));
        m_ui->edtCPFCNPJ->setFocus();
        return;
    }
    // A telephone the user changed is stored whole or not at all; one left
    // untouched keeps what is stored.
    for (QLineEdit* phone : { m_ui->edtFone, m_ui->DBEdit1 }) {
        if (phone->isModified() && !phone->text().isEmpty() && !IsCompletePhone(phone->text())) {
            MessageBox::information(
                this, QStringLiteral("Telefone incompleto! Informe o DDD e o número com 8 ou 9 dígitos."));
            phone->setFocus();
            return;
        }
    }
    Payer row = rowFromControls();
    if (m_state == State::Inserting) {
        auto key = m_store.insert(row);
        if (!key) {
            MessageBox::error(this, key.error());
            return;
        }
        if (*key != row.COD_SACADO) {
            // Another station saved a payer under the key shown meanwhile.
            m_ui->edtCod->setText(QString::number(*key));
            MessageBox::information(this,
                QStringLiteral("O código %1 foi usado por outra estação. "
                               "O sacado foi gravado com o código %2.")
                    .arg(row.COD_SACADO)
                    .arg(*key));
            row.COD_SACADO = *key;
        }
        m_model->appendRow(row);
        m_editRow = m_model->rowCount() - 1;
    } else {
        if (Status s = m_store.update(m_before, row); !s) {
            MessageBox::error(this, s.error());
            return;
        }
        m_model->replaceRow(m_editRow, row);
    }
    m_state = State::Browsing;
    MessageBox::information(this, QStringLiteral("Sacado Cadastrado com Sucesso!"));
    // An inactive payer stays listed; only "A" and "I" are ever saved here.
    selectRow(m_editRow);
    showListPage();
}

void TFCadSacado::CancelarExecute()
{
    if (m_state == State::Browsing)
        return;
    m_state = State::Browsing;
    showListPage();
}

void TFCadSacado::showRow(const Payer& row)
{
    m_ui->edtCod->setText(QString::number(row.COD_SACADO));
    m_ui->edtNome->setText(row.NOME_SACADO);
    // The number is shown (and then changed in place) through its mask; an
    // empty number stays an empty field so the presence check sees it.
    m_ui->edtCPFCNPJ->setText(row.CPF_CNPJ.trimmed().isEmpty() ? QString() : FormatDocument(row.CPF_CNPJ));
    m_ui->edtCPFCNPJ->setModified(false);
    m_ui->DBEdit4->setText(row.INSCEST);
    m_ui->DBEdit10->setText(row.CEP);
    m_ui->edtEndereco->setText(row.ENDERECO);
    m_ui->edtBairro->setText(row.COMPLEMENTO);
    m_ui->DBEdit3->setText(row.BAIRRO);
    m_ui->edtCidade->setText(row.CIDADE);
    m_ui->edtUF->setCode(row.ESTADO);
    m_shownEstado = m_ui->edtUF->code();
    m_ui->DBEdit2->setText(row.EMAIL);
    m_ui->edtFone->setText(row.FONE);
    m_ui->DBEdit1->setText(row.FONE2);
    m_ui->rbAtivo->setChecked(row.STATUS == QLatin1String("A"));
    m_ui->rbInativo->setChecked(row.STATUS == QLatin1String("I"));
}

Payer TFCadSacado::rowFromControls() const
{
    Payer row = m_before;
    row.NOME_SACADO = m_ui->edtNome->text();
    // The number is stored bare, however the field shows it: also one that
    // an older version stored with the mask's punctuation.
    row.CPF_CNPJ = UnmaskDocument(m_ui->edtCPFCNPJ->text());
    row.INSCEST = m_ui->DBEdit4->text();
    row.CEP = m_ui->DBEdit10->text();
    row.ENDERECO = m_ui->edtEndereco->text();
    row.COMPLEMENTO = m_ui->edtBairro->text();
    row.BAIRRO = m_ui->DBEdit3->text();
    row.CIDADE = m_ui->edtCidade->text();
    // A stored state code or telephone that its control cannot show as it is
    // (a code outside the list, a number outside the mask) is kept unless the
    // user or the postal-code lookup changed the control.
    if (m_ui->edtUF->code() != m_shownEstado)
        row.ESTADO = m_ui->edtUF->code();
    row.EMAIL = m_ui->DBEdit2->text();
    if (m_ui->edtFone->isModified())
        row.FONE = m_ui->edtFone->text();
    if (m_ui->DBEdit1->isModified())
        row.FONE2 = m_ui->DBEdit1->text();
    if (m_ui->rbAtivo->isChecked())
        row.STATUS = QStringLiteral("A");
    else if (m_ui->rbInativo->isChecked())
        row.STATUS = QStringLiteral("I");
    return row;
}

// What the document fields keep of any text that comes in, typed, pasted or
// dropped: the number takes digits (and the letters of an alphanumeric CNPJ,
// as capitals); the state registration only digits.
QString TFCadSacado::edtCPFCNPJKeyPress(const QLineEdit* field, const QString& text) const
{
    if (field == m_ui->edtCPFCNPJ)
        return FilterDocumentKey(text);
    return DigitsOf(text);
}

// False when the number was refused or belongs to another payer: the box
// has been shown and the focus is back in the field.
bool TFCadSacado::edtCPFCNPJExit()
{
    if (m_state == State::Browsing || m_inExit)
        return true;
    m_inExit = true;
    const auto done = qScopeGuard([this] { m_inExit = false; });

    QLineEdit* field = m_ui->edtCPFCNPJ;
    const QString number = UnmaskDocument(field->text());
    if (number.isEmpty())
        return true;
    // The field takes no character the check could not read but the
    // letters of a CNPJ: in a CPF they are refused as an invalid number.
    if (!ApplyDocumentNumberCheck(this, field, number, UnreadableCharacter::Invalid))
        return false;
    m_checkedNumber = number;
    // Shown through the display mask again, as the list shows it.
    field->setText(FormatDocument(number));
    auto other = m_store.ListaSacado(number, m_before.COD_SACADO);
    if (!other) {
        MessageBox::error(this, other.error());
        return false;
    }
    if (other->has_value()) {
        MessageBox::information(
            this, QStringLiteral("Já Existe um Sacado registrado com este Cpf/Cnpj!\rNome: ") + (*other)->NOME_SACADO);
        field->setFocus();
        return false;
    }
    return true;
}

void TFCadSacado::DBEdit10ButtonClick()
{
    const QString cep = m_ui->DBEdit10->text();
    if (cep.isEmpty())
        return;
    LocalizaCep(cep);
}

void TFCadSacado::LocalizaCep(const QString& cep)
{
    if (m_state == State::Browsing)
        return;
    const CepLookup lookup;
    // The answer is awaited here; the window keeps painting meanwhile.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const CepAnswer answer = lookup.search(cep);
    QApplication::restoreOverrideCursor();
    if (!answer) {
        // The lookup's detail is its reason, in Portuguese, per service: it
        // stays in the message.
        MessageBox::error(this, answer.error().fullText());
        return;
    }
    ACBrCEPBuscaEfetuada(*answer);
}

void TFCadSacado::ACBrCEPBuscaEfetuada(const QVector<CepAddress>& addresses)
{
    for (const CepAddress& a : addresses) {
        m_ui->edtEndereco->setText(a.endereco());
        m_ui->DBEdit3->setText(a.bairro);
        m_ui->edtCidade->setText(a.municipio);
        m_ui->edtUF->setCode(a.uf);
    }
}
