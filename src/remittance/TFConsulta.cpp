#include "remittance/TFConsulta.h"

#include "common/BrazilianFormat.h"
#include "common/DocumentNumber.h"
#include "common/IniFile.h"
#include "common/ProgramFolder.h"
#include "common/TitleKind.h"
#include "payers/PayerStore.h"
#include "remittance/cnab/Cnab444Settings.h"
#include "ui/DocumentField.h"
#include "ui/EnterAsTab.h"
#include "ui/ExitCheck.h"
#include "ui/GridColumns.h"
#include "ui/Icons.h"
#include "ui/MessageBox.h"
#include "ui/NameCombo.h"
#include "ui/RowTableModel.h"
#include "ui_TFConsulta.h"

#include <QCollator>
#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QScrollBar>
#include <QSet>
#include <QSignalBlocker>
#include <algorithm>

// The selection list `qyMemo`: the search's rows with the user's ticks.
class SelectionModel : public RowTableModel<SelectionRow> {
public:
    using RowTableModel::RowTableModel;

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (index.isValid() && index.column() == 0) {
            if (role == Qt::CheckStateRole)
                return rowAt(index.row()).GERAR ? Qt::Checked : Qt::Unchecked;
            return {};
        }
        return RowTableModel::data(index, role);
    }
    bool setData(const QModelIndex& index, const QVariant& value, int role) override
    {
        if (!index.isValid() || index.column() != 0 || role != Qt::CheckStateRole)
            return false;
        SelectionRow row = rowAt(index.row());
        row.GERAR = value.toInt() == Qt::Checked;
        replaceRow(index.row(), row);
        return true;
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        Qt::ItemFlags f = RowTableModel::flags(index);
        if (index.isValid() && index.column() == 0)
            f |= Qt::ItemIsUserCheckable;
        return f;
    }
};

namespace {

QVector<SelectionModel::Column> listColumns()
{
    using R = SelectionRow;
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    return {
        { QStringLiteral("Gerar Arquivo"), [](const R&) { return QVariant(); } },
        { QStringLiteral("Número Título"), [](const R& r) { return QVariant(r.NUM_TITULO); } },
        { QStringLiteral("Tipo"), [](const R& r) { return QVariant(TitleKindWords(r.TIPO_TITULO)); } },
        { QStringLiteral("Data Entrada"), [](const R& r) { return QVariant(FormatDate(r.DATA_ENTRADA)); } },
        { QStringLiteral("Vencimento"), [](const R& r) { return QVariant(FormatDate(r.VENCIMENTO)); } },
        { QStringLiteral("Valor"),
            [](const R& r) { return r.VALOR_TITULO ? QVariant(FormatAmountPlain(*r.VALOR_TITULO)) : QVariant(); },
            right },
        { QStringLiteral("Sacado"), [](const R& r) { return QVariant(r.COD_SACADO); } },
        { QStringLiteral("Nota Fiscal"), [](const R& r) { return QVariant(r.NOTA_FISCAL); } },
        { QStringLiteral("Banco"), [](const R& r) { return QVariant(r.BANCO); } },
        { QStringLiteral("Agência"), [](const R& r) { return QVariant(r.AGENCIA); } },
        { QStringLiteral("Conta"), [](const R& r) { return QVariant(r.CONTA); } },
        { QStringLiteral("Comp"), [](const R& r) { return QVariant(r.COMP); } },
        { QStringLiteral("Cheque"), [](const R& r) { return QVariant(r.CHEQUE); } },
        { QStringLiteral("C3"), [](const R& r) { return QVariant(r.C3); } },
        { QStringLiteral("Status"), [](const R& r) { return QVariant(r.STATUS); } },
    };
}

} // namespace

TFConsulta::TFConsulta(TDTM& dtm, QWidget* parent)
    // A modeless dialog of the main window: it stays above the main window
    // instead of going behind it when the main window is clicked.
    : QWidget(parent,
        Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
            | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint)
    , m_dtm(dtm)
    , m_service(dtm)
    , m_ui(std::make_unique<Ui::TFConsulta>())
{
    m_ui->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    NameCombo::setUp(m_ui->edtSacado);
    // The designed client area, or more where the payer's name needs it.
    setFixedSize(QSize(511, 406).expandedTo(minimumSizeHint()));

    // At most 14 characters typed; a payer's number chosen by name is written
    // without punctuation (14 characters at most as well).
    m_ui->edtCod->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral(".{0,14}")), m_ui->edtCod));
    m_ui->BitBtn1->setIcon(ThemeIcon(QStringLiteral("edit-find"), QStyle::SP_FileDialogContentsView));
    m_ui->BitBtn2->setIcon(ThemeIcon(QStringLiteral("document-save"), QStyle::SP_DialogSaveButton));

    m_model = new SelectionModel(listColumns(), this);
    m_ui->cxGrid1->setModel(m_model);
    GridColumns::keepFitted(m_ui->cxGrid1,
        { { 1, 93 }, { 2, 123 }, { 3, 86 }, { 4, 86 }, { 6, 49 }, { 7, 102 }, { 8, 64 }, { 9, 85 }, { 11, 38 },
            { 13, 49 }, { 14, 81 } });
    GridColumns::useListLook(m_ui->cxGrid1);
    m_ui->lblTotal->setAutoFillBackground(true);
    m_ui->lblTotal->setStyleSheet(QStringLiteral("QLabel { background: blue; color: white; padding: 2px; }"));

    // The custodian's file carries the assignment term the titles are ceded under.
    m_termoRow = new QWidget(this);
    auto* termoLayout = new QHBoxLayout(m_termoRow);
    termoLayout->setContentsMargins(0, 0, 0, 0);
    auto* termoLabel = new QLabel(QStringLiteral("Termo de cessão:"), m_termoRow);
    m_termo = new QLineEdit(m_termoRow);
    m_termo->setObjectName(QStringLiteral("edtTermo"));
    m_termo->setMaxLength(RemittanceService::kTermoLength);
    termoLabel->setBuddy(m_termo);
    termoLayout->addWidget(termoLabel);
    termoLayout->addWidget(m_termo, 1);
    m_ui->verticalLayout->insertWidget(1, m_termoRow);
    m_termoRow->hide();

    EnterAsTab::install(this); // FormKeyPress
    ExitCheck::install(m_ui->edtCod, [this] { edtCodExit(); });
    connect(m_ui->edtCod, &QLineEdit::textChanged, this, &TFConsulta::edtCodChange);
    connect(m_ui->edtSacado, &QComboBox::currentIndexChanged, this, &TFConsulta::edtSacadoChange);
    connect(m_ui->BitBtn1, &QToolButton::clicked, this, &TFConsulta::BitBtn1Click);
    connect(m_ui->BitBtn2, &QToolButton::clicked, this, &TFConsulta::BitBtn2Click);
    connect(m_model, &QAbstractItemModel::modelReset, this, &TFConsulta::updateFooter);

    if (parent) {
        const QRect over = parent->window()->frameGeometry();
        move(over.center() - rect().center());
    }
    FormCreate();
}

TFConsulta::~TFConsulta() = default;

void TFConsulta::FormCreate()
{
    m_model->setRows({});
}

void TFConsulta::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    FormShow();
}

void TFConsulta::FormShow()
{
    // The payer list is read again at every showing; the chosen key stays.
    auto payers = PayerStore(m_dtm).choices();
    if (!payers) {
        MessageBox::error(this, payers.error());
        return;
    }
    // Alphabetical as a reader of Portuguese looks a name up ("Átila"
    // before "Bruno"), whatever the database's collation.
    QCollator collator(QLocale(QLocale::Portuguese, QLocale::Brazil));
    std::stable_sort(payers->begin(), payers->end(), [&collator](const PayerChoice& a, const PayerChoice& b) {
        return collator.compare(a.NOME_SACADO, b.NOME_SACADO) < 0;
    });
    {
        const QSignalBlocker block(m_ui->edtSacado);
        m_ui->edtSacado->clear();
        for (const PayerChoice& p : *payers)
            m_ui->edtSacado->addItem(p.NOME_SACADO, p.CPF_CNPJ);
    }
    setPayerKey(m_payerKey);
    // A setting in error is named by the generation itself.
    const auto kind = ReadLayoutKind(IniFile(SettingsFilePath()));
    m_termoRow->setVisible(kind && *kind == RemittanceLayoutKind::Cnab444);
}

void TFConsulta::edtCodExit()
{
    QLineEdit* edit = m_ui->edtCod;
    if (edit->text().isEmpty())
        return;
    ApplyDocumentNumberCheck(this, edit, edit->text());
    setPayerKey(edit->text());
}

void TFConsulta::edtCodChange(const QString& text)
{
    if (text.isEmpty())
        setPayerKey(QString());
}

void TFConsulta::edtSacadoChange(int index)
{
    m_payerKey = index >= 0 ? StripPunctuation(m_ui->edtSacado->itemData(index).toString()) : QString();
    if (m_ui->edtCod->text() != m_payerKey)
        m_ui->edtCod->setText(m_payerKey);
}

void TFConsulta::setPayerKey(const QString& key)
{
    // A number that no payer holds stays the key (the search then finds
    // nothing) but shows no name; a payer without a number is no choice.
    m_payerKey = key;
    // Found by the number without punctuation, as some rows of older
    // versions hold it.
    int index = -1;
    const QString number = StripPunctuation(key);
    for (int i = 0; !number.isEmpty() && i < m_ui->edtSacado->count() && index < 0; ++i) {
        if (StripPunctuation(m_ui->edtSacado->itemData(i).toString()) == number)
            index = i;
    }
    const QSignalBlocker block(m_ui->edtSacado);
    m_ui->edtSacado->setCurrentIndex(index);
}

void TFConsulta::BitBtn1Click()
{
    PesquisarTitulos();
}

void TFConsulta::BitBtn2Click()
{
    if (m_model->rowCount() == 0) {
        MessageBox::information(this, QStringLiteral("Não Existe Títulos para Gerar Arquivo!"));
        return;
    }
    GerarArquivo();
}

bool TFConsulta::isEmptyDate(const DateEdit* edit)
{
    return !edit->date().isValid();
}

void TFConsulta::PesquisarTitulos(bool afterGeneration, bool afterFailure)
{
    if (isEmptyDate(m_ui->edtData1)) {
        MessageBox::information(this, QStringLiteral("Informe a Data Inicial!"));
        m_ui->edtData1->setFocus();
        return;
    }
    if (isEmptyDate(m_ui->edtData2)) {
        MessageBox::information(this, QStringLiteral("Informe a Data Final!"));
        m_ui->edtData2->setFocus();
        return;
    }
    auto rows = m_service.searchOpenTitles(m_ui->edtData1->date(), m_ui->edtData2->date(), m_payerKey);
    if (!rows) {
        // After a failed generation the user was told already, and the list
        // keeps the ticks to try again with.
        if (afterFailure)
            return;
        m_model->setRows({});
        MessageBox::error(this, rows.error());
        return;
    }
    // Nothing was generated: the titles still listed keep the user's ticks,
    // so that trying again sends no title the user left out.
    if (afterFailure) {
        QSet<int> unticked;
        for (const SelectionRow& row : m_model->rows()) {
            if (!row.GERAR)
                unticked.insert(row.COD_TITULO);
        }
        for (SelectionRow& row : *rows)
            row.GERAR = !unticked.contains(row.COD_TITULO);
    }
    m_model->setRows({});
    if (rows->isEmpty()) {
        // After a failure its box said all there was to say.
        if (!afterFailure)
            MessageBox::information(this,
                afterGeneration ? QStringLiteral("Foram Gerados Todos os Arquivos!")
                                : QStringLiteral("Não Existe Títulos com os Dados Informados!"));
        return;
    }
    m_model->setRows(std::move(*rows));
    // A new list starts at its first row and its first column, the ticks.
    m_ui->cxGrid1->scrollToTop();
    m_ui->cxGrid1->horizontalScrollBar()->setValue(0);
}

void TFConsulta::GerarArquivo()
{
    QList<int> codes;
    for (const SelectionRow& row : m_model->rows()) {
        if (row.GERAR)
            codes.append(row.COD_TITULO);
    }
    if (codes.isEmpty()) {
        // Nothing to send: no remittance number is used up.
        MessageBox::information(this, RemittanceService::noTitleChosenMessage());
        return;
    }
    GenerationOptions options;
    if (!m_termoRow->isHidden())
        options.termo = m_termo->text();
    auto remittance = m_service.generate(codes, QDate::currentDate(), options);
    if (remittance) {
        PesquisarTitulos(true);
        // With titles still listed the list alone would not show that a
        // remittance went out: say which file holds it.
        if (m_model->rowCount() > 0)
            MessageBox::information(this, GeneratedNotice(*remittance));
        return;
    }
    MessageBox::information(this,
        QStringLiteral("Erro ao gerar arquivo") + QLatin1Char('\r') + remittance.error().message,
        remittance.error().detail);
    PesquisarTitulos(true, true);
}

QString TFConsulta::GeneratedNotice(const Remittance& remittance)
{
    return QStringLiteral("Arquivo %1 gerado na pasta Pendentes: remessa %2 com %3 %4.")
        .arg(QFileInfo(remittance.filePath).fileName())
        .arg(remittance.number)
        .arg(remittance.titles)
        .arg(remittance.titles == 1 ? QStringLiteral("título") : QStringLiteral("títulos"));
}

void TFConsulta::updateFooter()
{
    double total = 0;
    for (const SelectionRow& row : m_model->rows())
        total += row.VALOR_TITULO.value_or(0.0);
    m_ui->lblTotal->setText(FormatAmount(total));
}
