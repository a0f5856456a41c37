#include "titles/TFCadTitulo.h"

#include "audit/TFHistorico.h"
#include "common/DocumentNumber.h"
#include "invoices/TFImportarNFe.h"
#include "payers/PayerStore.h"
#include "titles/DuplicataReport.h"
#include "titles/TitleList.h"
#include "titles/TitlePanel.h"
#include "ui/DocumentField.h"
#include "ui/EnterAsTab.h"
#include "ui/ExitCheck.h"
#include "ui/Icons.h"
#include "ui/MessageBox.h"
#include "ui/PrintPreview.h"
#include "ui/RegistryToolbar.h"
#include "ui_TFCadTitulo.h"

#include <QApplication>

namespace {

const QString kAtencao = QStringLiteral("ATENÇÃO");

} // namespace

TFCadTitulo::TFCadTitulo(TDTM& dtm, QWidget* parent)
    : QDialog(parent,
        Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
            | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint)
    , m_dtm(dtm)
    , m_store(dtm)
    , m_ui(std::make_unique<Ui::TFCadTitulo>())
    , m_duplicataPrinter([](TFCadTitulo& window) { window.ImprimirDuplicatas(); })
{
    m_ui->setupUi(this);
    setFixedSize(647, 549);

    using Command = RegistryToolbar::Command;
    m_toolbar = new RegistryToolbar(this);
    m_toolbar->add(Command::Incluir, m_ui->ToolButton1, Qt::Key_F2, [this] { IncluirExecute(); });
    m_toolbar->add(Command::Editar, m_ui->ToolButton2, Qt::Key_F3, [this] { EditarExecute(); });
    m_toolbar->add(Command::Excluir, m_ui->ToolButton3, Qt::Key_F4, [this] { ExcluirExecute(); });
    m_toolbar->add(Command::Salvar, m_ui->ToolButton4, Qt::Key_F5, [this] { SalvarExecute(); });
    m_toolbar->add(Command::Cancelar, m_ui->ToolButton5, Qt::Key_F6, [this] { CancelarExecute(); });
    m_toolbar->add(Command::Sair, m_ui->ToolButton6, Qt::Key_F7, [this] { SairExecute(); });
    m_toolbar->addBrowsingOnly(m_ui->ToolButton7);

    m_panel = new TitlePanel(*m_ui, this, [this] { return isEntering(); });
    ExitCheck::install(m_ui->edtCodSacado, [this] { edtCodSacadoExit(); });
    ExitCheck::install(m_ui->edtCheque, [this] { edtChequeExit(); });
    connect(m_ui->BitBtn1, &QPushButton::clicked, this, &TFCadTitulo::BitBtn1Click);
    connect(m_ui->BitBtn5, &QPushButton::clicked, this, &TFCadTitulo::BitBtn5Click);
    connect(m_ui->BitBtn2, &QPushButton::clicked, this, &TFCadTitulo::BitBtn2Click);
    m_ui->ToolButton7->setIcon(ThemeIcon(QStringLiteral("document-import"), QStyle::SP_DialogOpenButton));
    connect(m_ui->ToolButton7, &QToolButton::clicked, this, &TFCadTitulo::ImportarNFeExecute);
    TFHistorico::addButton(
        m_ui->ToolButton7, [this] { TFHistorico::openForTitle(m_dtm, currentTitle().codTitulo, this); });

    m_list = new TitleList(m_ui->GridDBTableView1, m_store, this);
    connect(m_list, &TitleList::aboutToMove, this, &TFCadTitulo::GridDBTableView1CanFocusRecord);
    connect(m_list, &TitleList::madeCurrent, this,
        [this](int row) { m_panel->showRecord(row >= 0 ? m_list->rowAt(row) : Titulo {}); });

    EnterAsTab::install(this);
    FormCreate();
}

TFCadTitulo::~TFCadTitulo() = default;

const QVector<Titulo>& TFCadTitulo::listedTitles() const
{
    return m_list->rows();
}

int TFCadTitulo::currentRow() const
{
    return m_list->current();
}

bool TFCadTitulo::locate(int codTitulo)
{
    return m_list->locate(codTitulo);
}

Titulo TFCadTitulo::currentTitle() const
{
    if (m_state != State::Browse)
        return m_panel->record(m_record);
    if (m_list->current() < 0)
        return {};
    return m_list->rowAt(m_list->current());
}

void TFCadTitulo::FormCreate()
{
    HabilitaBotoes(true);
    m_panel->hideKindGroups();
    m_panel->disableEntryGroups();
    auto payers = PayerStore(m_dtm).readActivePayers();
    if (!payers)
        MessageBox::error(this, payers.error());
    m_panel->setPayers(payers ? std::move(*payers) : m_panel->payers());
    m_store.namePayersFrom(m_panel->payers());
    m_list->read();
    m_list->makeCurrent(m_list->rowCount() - 1);
}

void TFCadTitulo::HabilitaBotoes(bool browsing)
{
    m_toolbar->setBrowsing(browsing);
}

void TFCadTitulo::IncluirExecute()
{
    if (!m_ui->ToolButton1->isEnabled())
        return;
    HabilitaBotoes(false);
    m_ui->pnGrid->setEnabled(false);
    m_state = State::Inserting;
    m_record = Titulo {};
    m_record.status = QStringLiteral("A"); // qyTituloAfterInsert
    m_panel->openNew(m_record);
}

void TFCadTitulo::EditarExecute()
{
    if (!m_ui->ToolButton2->isEnabled())
        return;
    if (m_list->rowCount() == 0) {
        MessageBox::information(this, QStringLiteral("Não Existe Títulos  para Editar!"));
        return;
    }
    HabilitaBotoes(false);
    m_ui->pnGrid->setEnabled(false);
    m_state = State::Editing;
    m_record = m_list->rowAt(m_list->current());
    m_panel->openForEdit();
}

// The fields' exit checks belong to an entry: browsing, the fields only show.
bool TFCadTitulo::edtCodSacadoExit()
{
    if (m_state == State::Browse)
        return true;
    const QString text = m_ui->edtCodSacado->text();
    if (!text.isEmpty()) {
        // Found and tested without punctuation, as the payer screen keeps
        // the number, whether typed bare or punctuated, or stored so by an
        // older version.
        auto exists = PayerStore(m_dtm).isRegistered(text);
        if (!exists) {
            MessageBox::error(this, exists.error());
            return false;
        }
        if (!*exists) {
            MessageBox::warning(this, QStringLiteral("CPF ou CNPJ Não Cadastrado"));
            m_ui->edtCodSacado->clear();
            m_ui->edtCodSacado->setFocus();
            m_panel->showPayerOf({});
            return false;
        }
        if (!ApplyDocumentNumberCheck(this, m_ui->edtCodSacado, StripPunctuation(text))) {
            m_panel->showPayerOf(m_ui->edtCodSacado->text());
            return false;
        }
    }
    m_panel->showPayerOf(m_ui->edtCodSacado->text());
    return true;
}

void TFCadTitulo::edtChequeExit()
{
    if (m_state == State::Browse)
        return;
    m_ui->edtTitulo->setText(m_ui->edtCheque->text());
}

bool TFCadTitulo::SalvarExecute()
{
    if (!m_ui->ToolButton4->isEnabled())
        return false;
    if (m_state != State::Browse) {
        // Saved with the focus still in the payer's number: its exit check
        // runs first, as leaving the field would.
        if (QApplication::focusWidget() == m_ui->edtCodSacado && !edtCodSacadoExit())
            return false;
        // A cheque's title number is its cheque number, also when the focus
        // has not left the cheque number yet.
        if (m_panel->kind() == TitleKind::Cheque)
            edtChequeExit();
    }
    if (m_state == State::Browse) {
        // The title being entered was dropped by "Excluir da Lista": there is
        // nothing to check or post, only the way back to browsing.
        HabilitaBotoes(true);
        if (m_list->isStale())
            qyTituloAfterPost();
    } else if (const auto refusal = CheckTitleEntry(m_panel->entry())) {
        MessageBox::information(this, refusal->message);
        m_panel->focusControl(refusal->focus);
        return false;
    } else {
        Titulo t = m_panel->record(m_record);
        // COD_SACADO always names an active payer whose number the title
        // carries; the store prefers the one chosen by name when it holds it.
        auto payer = PayerStore(m_dtm).activePayerCode(t.cpfCnpj, m_panel->chosenPayerCode());
        if (!payer) {
            MessageBox::error(this, payer.error());
            return false;
        }
        if (!payer->has_value()) {
            MessageBox::information(this, InactivePayerMessage());
            m_ui->edtCodSacado->setFocus();
            return false;
        }
        t.codSacado = **payer;
        if (m_state == State::Inserting) {
            auto code = m_store.insert(t);
            if (!code) {
                MessageBox::error(this, code.error());
                return false;
            }
        } else {
            if (Status written = m_store.update(t); !written) {
                showWriteError(written.error());
                return false;
            }
        }
        m_state = State::Browse;
        HabilitaBotoes(true);
        qyTituloAfterPost();
    }
    m_panel->hideKindGroups();
    m_panel->disableEntryGroups();
    m_panel->showKindGroup();
    m_ui->pnGrid->setEnabled(true);
    return true;
}

// A write that failed. When the title on the screen was sent, retired or
// deleted by another workstation since the list was read, the user's mode and
// entries stay as they are; the list is read again now in browsing, or once
// the entry is left.
void TFCadTitulo::showWriteError(const Error& error)
{
    if (!error.is(ErrorKind::ChangedElsewhere)) {
        MessageBox::error(this, error);
        return;
    }
    MessageBox::information(this, error.message);
    if (m_state == State::Browse)
        qyTituloAfterPost();
    else
        m_list->markStale();
}

// The list as a new reading would show it, every change of this or another
// workstation in, its first title current.
void TFCadTitulo::qyTituloAfterPost()
{
    m_list->bringUpToDate();
}

void TFCadTitulo::CancelarExecute()
{
    if (!m_ui->ToolButton5->isEnabled())
        return;
    HabilitaBotoes(true);
    m_panel->hideKindGroups();
    m_panel->disableEntryGroups();
    m_ui->pnGrid->setEnabled(true);
    m_state = State::Browse;
    m_record = Titulo {};
    const int row = m_list->current();
    if (m_list->isStale())
        m_list->read();
    m_list->makeCurrent(row >= 0 && row < m_list->rowCount() ? row : m_list->rowCount() - 1);
    m_panel->showKindGroup();
}

void TFCadTitulo::ExcluirExecute()
{
    if (!m_ui->ToolButton3->isEnabled())
        return;
    if (m_list->rowCount() == 0) {
        MessageBox::information(this, QStringLiteral("Não Existe Títulos  para Excluir!"));
        return;
    }
    if (!MessageBox::question(this, kAtencao, QStringLiteral("Deseja Excluir")))
        return;
    if (Status retired = m_store.retire(m_list->rowAt(m_list->current()).codTitulo); !retired) {
        showWriteError(retired.error());
        if (!retired.error().is(ErrorKind::ChangedElsewhere))
            return;
    } else {
        qyTituloAfterPost();
    }
    m_panel->hideKindGroups();
    m_panel->disableEntryGroups();
    m_panel->showKindGroup();
}

void TFCadTitulo::SairExecute()
{
    close();
}

void TFCadTitulo::BitBtn1Click()
{
    if (m_state == State::Browse)
        return;
    if (MessageBox::question(this, kAtencao, QStringLiteral("Deseja Salvar")) && !SalvarExecute())
        return;
    for (QToolButton* b : { m_ui->ToolButton1, m_ui->ToolButton4 }) {
        if (b->isEnabled()) {
            b->setFocus();
            break;
        }
    }
}

void TFCadTitulo::BitBtn5Click()
{
    if (!MessageBox::question(this, kAtencao, QStringLiteral("Deseja Excluir")))
        return;
    const int row = m_list->current();
    if (m_state == State::Inserting) {
        // The title being entered is dropped; no row is touched.
        m_state = State::Browse;
        m_record = Titulo {};
        m_list->makeCurrent(row < m_list->rowCount() ? row : m_list->rowCount() - 1);
        return;
    }
    if (row < 0)
        return;
    if (Status removed = m_store.remove(m_list->rowAt(row).codTitulo); !removed) {
        showWriteError(removed.error());
        return;
    }
    m_state = State::Browse;
    m_record = Titulo {};
    m_list->removeRow(row);
    m_list->makeCurrent(row < m_list->rowCount() ? row : m_list->rowCount() - 1);
}

void TFCadTitulo::BitBtn2Click()
{
    if (!IsTitleKind(currentTitle().tipoTitulo, TitleKind::Duplicata)) {
        MessageBox::information(this, DuplicataGuardMessage());
        return;
    }
    if (m_duplicataPrinter)
        m_duplicataPrinter(*this);
}

// One form for every title of the list as it stands, whatever its kind.
void TFCadTitulo::ImprimirDuplicatas()
{
    const Result<PrintJob> job = StartDuplicatas(m_dtm, listedTitles());
    if (!job) {
        MessageBox::error(this, job.error());
        return;
    }
    PrintPreview::show(this, *job);
}

void TFCadTitulo::ImportarNFeExecute()
{
    if (!m_ui->ToolButton7->isEnabled())
        return;
    // New payers name the new titles: the payer list is read again with them.
    if (TFImportarNFe::ImportarArquivos(m_dtm, this))
        FormCreate();
}

void TFCadTitulo::GridDBTableView1CanFocusRecord()
{
    m_panel->disableKindGroups();
}

void TFCadTitulo::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The grid takes its final size only now: the current title is brought
    // into view again.
    m_list->scrollToCurrent();
}
