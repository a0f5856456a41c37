#include "titles/TFCadTitulo.h"

#include "audit/TFHistorico.h"
#include "common/BrazilianFormat.h"
#include "common/DocumentNumber.h"
#include "data/RecordHelpers.h"
#include "invoices/TFImportarNFe.h"
#include "payers/PayerStore.h"
#include "titles/DuplicataReport.h"
#include "ui/DocumentField.h"
#include "ui/EnterAsTab.h"
#include "ui/ExitCheck.h"
#include "ui/GridColumns.h"
#include "ui/Icons.h"
#include "ui/MessageBox.h"
#include "ui/NameCombo.h"
#include "ui/PrintPreview.h"
#include "ui/RegistryToolbar.h"
#include "ui/RowTableModel.h"
#include "ui_TFCadTitulo.h"

#include <QApplication>
#include <QButtonGroup>
#include <QItemSelectionModel>
#include <QLocale>
#include <algorithm>

namespace {

const QString kAtencao = QStringLiteral("ATENÇÃO");

QVector<RowTableModel<Titulo>::Column> gridColumns()
{
    using Column = RowTableModel<Titulo>::Column;
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    auto date = [](const QDate& d) { return d.isValid() ? QVariant(FormatDate(d)) : QVariant(); };
    return {
        Column { QStringLiteral("Num.Título"), [](const Titulo& t) { return QVariant(t.numTitulo); } },
        Column { QStringLiteral("Tipo"), [](const Titulo& t) { return QVariant(TitleKindWords(t.tipoTitulo)); } },
        Column { QStringLiteral("Data Entrada"), [date](const Titulo& t) { return date(t.dataEntrada); } },
        Column { QStringLiteral("Vencimento"), [date](const Titulo& t) { return date(t.vencimento); } },
        Column { QStringLiteral("Valor Título"),
            [](const Titulo& t) { return t.valorTitulo ? QVariant(FormatAmount(*t.valorTitulo)) : QVariant(); },
            right },
        Column { QStringLiteral("Sacado"), [](const Titulo& t) { return QVariant(t.sacado); } },
        Column { QStringLiteral("Nota Fiscal"), [](const Titulo& t) { return QVariant(t.notaFiscal); } },
        Column { QStringLiteral("Comp"), [](const Titulo& t) { return QVariant(t.comp); } },
        Column { QStringLiteral("Banco"), [](const Titulo& t) { return QVariant(t.banco); } },
        Column { QStringLiteral("Agência"), [](const Titulo& t) { return QVariant(t.agencia); } },
        Column { QStringLiteral("Cheque"), [](const Titulo& t) { return QVariant(t.cheque); } },
        Column { QStringLiteral("C3"), [](const Titulo& t) { return QVariant(t.c3); } },
        Column { QStringLiteral("Conta"), [](const Titulo& t) { return QVariant(t.conta); } },
        Column { QStringLiteral("Status"), [](const Titulo& t) { return QVariant(t.status); } },
    };
}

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

    auto* kinds = new QButtonGroup(this);
    kinds->addButton(m_ui->rgTipoItem0, int(TitleKind::Promissoria));
    kinds->addButton(m_ui->rgTipoItem1, int(TitleKind::Cheque));
    kinds->addButton(m_ui->rgTipoItem2, int(TitleKind::Duplicata));
    connect(kinds, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
        if (checked)
            rgTipoChange(TitleKind(id));
    });

    m_ui->edtValor->setLocale(QLocale(QLocale::Portuguese, QLocale::Brazil));
    // An amount changes only by typing: the wheel and the arrow keys, which
    // would step it while the user scrolls or moves on, step by nothing.
    m_ui->edtValor->setSingleStep(0);
    m_ui->edtValor->setGroupSeparatorShown(true);
    ExitCheck::install(m_ui->edtCodSacado, [this] { edtCodSacadoExit(); });
    ExitCheck::install(m_ui->edtCheque, [this] { edtChequeExit(); });
    NameCombo::setUp(m_ui->EdtSacado);
    connect(m_ui->EdtSacado, &QComboBox::activated, this, &TFCadTitulo::EdtSacadoChange);
    connect(m_ui->BitBtn1, &QPushButton::clicked, this, &TFCadTitulo::BitBtn1Click);
    connect(m_ui->BitBtn5, &QPushButton::clicked, this, &TFCadTitulo::BitBtn5Click);
    connect(m_ui->BitBtn2, &QPushButton::clicked, this, &TFCadTitulo::BitBtn2Click);
    m_ui->ToolButton7->setIcon(ThemeIcon(QStringLiteral("document-import"), QStyle::SP_DialogOpenButton));
    connect(m_ui->ToolButton7, &QToolButton::clicked, this, &TFCadTitulo::ImportarNFeExecute);
    TFHistorico::addButton(
        m_ui->ToolButton7, [this] { TFHistorico::openForTitle(m_dtm, currentTitle().codTitulo, this); });

    m_model = new RowTableModel<Titulo>(gridColumns(), this);
    QTableView* grid = m_ui->GridDBTableView1;
    grid->setModel(m_model);
    GridColumns::useListLook(grid);
    // The designed widths; the amount, the invoice, the cheque and the account have none.
    GridColumns::keepFitted(grid,
        { { 0, 96 }, { 1, 125 }, { 2, 73 }, { 3, 76 }, { 5, 342 }, { 7, 40 }, { 8, 70 }, { 9, 99 }, { 11, 31 },
            { 13, 95 } });
    connect(grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex& current) {
        if (m_showing)
            return;
        GridDBTableView1CanFocusRecord();
        makeCurrent(current.isValid() ? current.row() : -1);
    });

    EnterAsTab::install(this);
    FormCreate();
}

TFCadTitulo::~TFCadTitulo() = default;

const QVector<Titulo>& TFCadTitulo::listedTitles() const
{
    return m_model->rows();
}

bool TFCadTitulo::locate(int codTitulo)
{
    const QVector<Titulo>& rows = m_model->rows();
    for (int row = 0; row < rows.size(); ++row) {
        if (rows.at(row).codTitulo == codTitulo) {
            makeCurrent(row);
            m_ui->GridDBTableView1->scrollTo(m_model->index(row, 0));
            return true;
        }
    }
    return false;
}

Titulo TFCadTitulo::currentTitle() const
{
    if (m_state != State::Browse)
        return recordFromPanel();
    if (m_current < 0)
        return {};
    return m_model->rowAt(m_current);
}

void TFCadTitulo::FormCreate()
{
    HabilitaBotoes(true);
    hideKindGroups();
    disableEntryGroups();
    if (auto payers = PayerStore(m_dtm).readActivePayers(); !payers)
        MessageBox::error(this, payers.error());
    else
        m_payers = std::move(*payers);
    m_store.namePayersFrom(m_payers);
    m_ui->EdtSacado->clear();
    for (const SacadoAtivo& p : m_payers.rows())
        m_ui->EdtSacado->addItem(p.nomeSacado);
    readList();
    makeCurrent(int(m_model->rowCount()) - 1);
}

void TFCadTitulo::readList()
{
    // The list is closed before it is read again, so the old and the new
    // rows are never held together.
    m_showing = true;
    m_model->setRows({});
    m_showing = false;
    auto rows = m_store.openTitles();
    if (!rows) {
        MessageBox::error(this, rows.error());
        return;
    }
    m_showing = true;
    m_model->setRows(std::move(rows.value()));
    m_showing = false;
    m_current = -1;
    m_listStale = false;
}

void TFCadTitulo::makeCurrent(int row)
{
    m_current = row;
    QTableView* grid = m_ui->GridDBTableView1;
    if (row >= 0 && grid->currentIndex().row() != row) {
        m_showing = true;
        grid->setCurrentIndex(m_model->index(row, 0));
        m_showing = false;
    }
    // The current title stands in view, also when the grid was not on the
    // screen yet to follow it by itself.
    if (row >= 0)
        grid->scrollTo(m_model->index(row, 0));
    showRecord(row >= 0 ? m_model->rowAt(row) : Titulo {});
}

void TFCadTitulo::HabilitaBotoes(bool browsing)
{
    m_toolbar->setBrowsing(browsing);
}

void TFCadTitulo::hideKindGroups()
{
    m_ui->gbDuplicata->hide();
    m_ui->gbDuplicata->setEnabled(false);
    m_ui->gbCheque->hide();
    m_ui->gbCheque->setEnabled(false);
}

void TFCadTitulo::disableEntryGroups()
{
    m_ui->gbTitulo->setEnabled(false);
    m_ui->gbSacado->setEnabled(false);
    m_ui->rgTipo->setEnabled(false);
}

// Back in browsing the current title's own group stays in view, read-only:
// a cheque's data or a duplicata's invoice is shown, and an edit started next
// finds the group there to enable.
void TFCadTitulo::showKindGroup()
{
    if (kind() == TitleKind::Cheque)
        m_ui->gbCheque->show();
    else if (kind() == TitleKind::Duplicata)
        m_ui->gbDuplicata->show();
}

std::optional<TitleKind> TFCadTitulo::kind() const
{
    const QAbstractButton* checked = m_ui->rgTipoItem0->group()->checkedButton();
    if (!checked)
        return std::nullopt;
    return TitleKind(m_ui->rgTipoItem0->group()->id(const_cast<QAbstractButton*>(checked)));
}

void TFCadTitulo::setKind(std::optional<TitleKind> kind)
{
    if (kind == this->kind()) {
        // The same kind as the title shown before: the groups may have been
        // hidden since (a re-read of the list, a move in the grid), and the
        // panel always shows the group of the current title's kind.
        if (kind)
            rgTipoChange(*kind);
        return;
    }
    QButtonGroup* group = m_ui->rgTipoItem0->group();
    if (!kind) {
        group->setExclusive(false);
        group->checkedButton()->setChecked(false);
        group->setExclusive(true);
        return;
    }
    group->button(int(*kind))->setChecked(true); // runs rgTipoChange
}

void TFCadTitulo::rgTipoChange(TitleKind kind)
{
    const bool editing = m_state != State::Browse;
    switch (kind) {
    case TitleKind::Promissoria:
        hideKindGroups();
        m_ui->edtTitulo->setEnabled(true);
        break;
    case TitleKind::Cheque:
        m_ui->gbDuplicata->hide();
        m_ui->gbDuplicata->setEnabled(false);
        m_ui->gbCheque->show();
        if (editing)
            m_ui->gbCheque->setEnabled(true);
        m_ui->edtTitulo->setEnabled(false);
        break;
    case TitleKind::Duplicata:
        m_ui->gbDuplicata->show();
        if (editing)
            m_ui->gbDuplicata->setEnabled(true);
        m_ui->gbCheque->hide();
        m_ui->gbCheque->setEnabled(false);
        m_ui->edtTitulo->setEnabled(true);
        break;
    }
}

void TFCadTitulo::showPayerOf(const QString& cpfCnpj)
{
    m_ui->EdtSacado->setCurrentIndex(cpfCnpj.isEmpty() ? -1 : m_payers.indexOf(cpfCnpj));
}

void TFCadTitulo::showRecord(const Titulo& t)
{
    m_ui->edtCodSacado->setText(t.cpfCnpj);
    showPayerOf(t.cpfCnpj);
    setKind(TitleKindFromCode(t.tipoTitulo));
    m_ui->edtDataEntrada->setText(t.dataEntrada.isValid() ? FormatDate(t.dataEntrada) : QString());
    m_ui->edtTitulo->setText(t.numTitulo);
    m_ui->edtVencimento->setText(t.vencimento.isValid() ? FormatDate(t.vencimento) : QString());
    m_ui->edtValor->setValue(t.valorTitulo.value_or(0));
    m_ui->edtNota->setText(t.notaFiscal);
    // An imported title shows the access key of its note, which only the
    // import writes; a title typed here has none.
    m_ui->edtChaveNFe->setText(t.chaveNfe);
    m_ui->lblChaveNFe->setVisible(!t.chaveNfe.isEmpty());
    m_ui->edtChaveNFe->setVisible(!t.chaveNfe.isEmpty());
    m_ui->edtComp->setText(t.comp);
    m_ui->edtBanco->setText(t.banco);
    m_ui->edtAgencia->setText(t.agencia);
    m_ui->edtConta->setText(t.conta);
    m_ui->edtCheque->setText(t.cheque);
    m_ui->edtC3->setText(t.c3);
}

namespace {

// The date field's text for the save's checks: the empty date picture when
// nothing is typed, else the typed text with blanks for untyped places.
QString dateEntry(const QLineEdit* edit)
{
    const QString shown = edit->displayText();
    if (std::none_of(shown.cbegin(), shown.cend(), [](QChar c) { return c.isDigit(); }))
        return EmptyDatePicture;
    return QString(shown).replace(QLatin1Char('_'), QLatin1Char(' '));
}

} // namespace

TitleEntry TFCadTitulo::entry() const
{
    TitleEntry e;
    e.payerKey = m_ui->edtCodSacado->text();
    e.kind = kind();
    e.numTitulo = m_ui->edtTitulo->text();
    e.dataEntrada = dateEntry(m_ui->edtDataEntrada);
    e.vencimento = dateEntry(m_ui->edtVencimento);
    e.valor = m_ui->edtValor->value();
    e.comp = m_ui->edtComp->text();
    e.banco = m_ui->edtBanco->text();
    e.agencia = m_ui->edtAgencia->text();
    e.conta = m_ui->edtConta->text();
    e.cheque = m_ui->edtCheque->text();
    e.c3 = m_ui->edtC3->text();
    e.notaFiscal = m_ui->edtNota->text();
    return e;
}

Titulo TFCadTitulo::recordFromPanel() const
{
    Titulo t = m_record;
    t.cpfCnpj = m_ui->edtCodSacado->text();
    t.tipoTitulo = kind() ? TitleKindCode(*kind()) : QString();
    t.dataEntrada = ParseEntryDate(dateEntry(m_ui->edtDataEntrada));
    t.numTitulo = m_ui->edtTitulo->text();
    t.vencimento = ParseEntryDate(dateEntry(m_ui->edtVencimento));
    t.valorTitulo = m_ui->edtValor->value();
    t.notaFiscal = m_ui->edtNota->text();
    t.comp = m_ui->edtComp->text();
    t.banco = m_ui->edtBanco->text();
    t.agencia = m_ui->edtAgencia->text();
    t.conta = m_ui->edtConta->text();
    t.cheque = m_ui->edtCheque->text();
    t.c3 = m_ui->edtC3->text();
    return t;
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
    showRecord(m_record);
    m_ui->rgTipo->setEnabled(true);
    setKind(TitleKind::Duplicata);
    m_ui->gbSacado->setEnabled(true);
    m_ui->gbDuplicata->show();
    m_ui->gbDuplicata->setEnabled(true);
    m_ui->gbCheque->hide();
    m_ui->gbCheque->setEnabled(false);
    m_ui->edtTitulo->setEnabled(true);
    m_ui->gbTitulo->setEnabled(true);
    m_ui->edtDataEntrada->setText(FormatDate(QDate::currentDate()));
    m_ui->edtCodSacado->setFocus();
}

void TFCadTitulo::EditarExecute()
{
    if (!m_ui->ToolButton2->isEnabled())
        return;
    if (m_model->rowCount() == 0) {
        MessageBox::information(this, QStringLiteral("Não Existe Títulos  para Editar!"));
        return;
    }
    HabilitaBotoes(false);
    m_ui->pnGrid->setEnabled(false);
    m_state = State::Editing;
    m_record = m_model->rowAt(m_current);
    m_ui->gbSacado->setEnabled(true);
    m_ui->gbCheque->setEnabled(true);
    m_ui->gbDuplicata->setEnabled(true);
    m_ui->gbTitulo->setEnabled(true);
    m_ui->rgTipo->setEnabled(true);
    m_ui->edtCodSacado->setFocus();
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
            showPayerOf({});
            return false;
        }
        if (!ApplyDocumentNumberCheck(this, m_ui->edtCodSacado, StripPunctuation(text))) {
            showPayerOf(m_ui->edtCodSacado->text());
            return false;
        }
    }
    showPayerOf(m_ui->edtCodSacado->text());
    return true;
}

void TFCadTitulo::EdtSacadoChange(int index)
{
    if (index < 0 || index >= m_payers.size())
        return;
    m_ui->edtCodSacado->setText(m_payers.at(index).cpfCnpj);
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
        if (kind() == TitleKind::Cheque)
            edtChequeExit();
    }
    if (m_state == State::Browse) {
        // The title being entered was dropped by "Excluir da Lista": there is
        // nothing to check or post, only the way back to browsing.
        HabilitaBotoes(true);
        if (m_listStale)
            qyTituloAfterPost();
    } else if (const auto refusal = CheckTitleEntry(entry())) {
        MessageBox::information(this, refusal->message);
        QWidget* focus
            = refusal->focus == QLatin1String("rgTipo") ? m_ui->rgTipoItem0 : findChild<QWidget*>(refusal->focus);
        if (focus)
            focus->setFocus();
        return false;
    } else {
        Titulo t = recordFromPanel();
        // COD_SACADO always names an active payer whose number the title
        // carries; the store prefers the one chosen by name when it holds it.
        const int chosen = m_ui->EdtSacado->currentIndex();
        auto payer = PayerStore(m_dtm).activePayerCode(t.cpfCnpj, chosen >= 0 ? m_payers.at(chosen).codSacado : 0);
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
    hideKindGroups();
    disableEntryGroups();
    showKindGroup();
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
        m_listStale = true;
}

// The list as a new reading would show it, every change of this or another
// workstation in: only the stretches of titles that changed since it was
// read are read again, not the whole list.
void TFCadTitulo::qyTituloAfterPost()
{
    auto patches = m_store.openTitlesChangedSince(m_model->rows());
    if (!patches) {
        readList();
    } else {
        m_showing = true;
        for (TitleListPatch& patch : *patches) {
            const auto [first, last] = patch.rangeIn(m_model->rows());
            m_model->replaceRows(first, last, std::move(patch.rows));
        }
        m_showing = false;
        m_listStale = false;
    }
    makeCurrent(m_model->rowCount() > 0 ? 0 : -1);
}

void TFCadTitulo::CancelarExecute()
{
    if (!m_ui->ToolButton5->isEnabled())
        return;
    HabilitaBotoes(true);
    hideKindGroups();
    disableEntryGroups();
    m_ui->pnGrid->setEnabled(true);
    m_state = State::Browse;
    m_record = Titulo {};
    const int row = m_current;
    if (m_listStale)
        readList();
    makeCurrent(row >= 0 && row < m_model->rowCount() ? row : int(m_model->rowCount()) - 1);
    showKindGroup();
}

void TFCadTitulo::ExcluirExecute()
{
    if (!m_ui->ToolButton3->isEnabled())
        return;
    if (m_model->rowCount() == 0) {
        MessageBox::information(this, QStringLiteral("Não Existe Títulos  para Excluir!"));
        return;
    }
    if (!MessageBox::question(this, kAtencao, QStringLiteral("Deseja Excluir")))
        return;
    if (Status retired = m_store.retire(m_model->rowAt(m_current).codTitulo); !retired) {
        showWriteError(retired.error());
        if (!retired.error().is(ErrorKind::ChangedElsewhere))
            return;
    } else {
        qyTituloAfterPost();
    }
    hideKindGroups();
    disableEntryGroups();
    showKindGroup();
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
    if (m_state == State::Inserting) {
        // The title being entered is dropped; no row is touched.
        m_state = State::Browse;
        m_record = Titulo {};
        makeCurrent(m_current < m_model->rowCount() ? m_current : int(m_model->rowCount()) - 1);
        return;
    }
    if (m_current < 0)
        return;
    if (Status removed = m_store.remove(m_model->rowAt(m_current).codTitulo); !removed) {
        showWriteError(removed.error());
        return;
    }
    m_state = State::Browse;
    m_record = Titulo {};
    const int row = m_current;
    m_showing = true;
    m_model->removeRowAt(row);
    m_showing = false;
    makeCurrent(row < m_model->rowCount() ? row : int(m_model->rowCount()) - 1);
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
    m_ui->gbDuplicata->setEnabled(false);
    m_ui->gbCheque->setEnabled(false);
}

void TFCadTitulo::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The grid takes its final size only now: the current title is brought
    // into view again.
    if (m_current >= 0)
        m_ui->GridDBTableView1->scrollTo(m_model->index(m_current, 0));
}
