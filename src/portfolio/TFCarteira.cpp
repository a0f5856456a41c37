/*
 * Shows the open portfolio, filtered by title kind and payer, as four charts, a bucket table and a
 * list of titles. The constructor fills both combos, builds the chart views and the bucket table,
 * connects the signals, and only then calls Atualizar. Atualizar reads PortfolioData without the
 * payer table into `m_data` and rebuilds the charts and table from it. A click on a bar goes to
 * MostrarTitulos, which fills the lower grid and `m_listed`. A double-click on a row hands its
 * title code to the opener and refreshes. Printing re-reads the data with the payer table, using
 * the filter and date saved by the last refresh.
 */
#include "portfolio/TFCarteira.h"

#include "common/BrazilianFormat.h"
#include "common/TitleKind.h"
#include "data/ParametersRecord.h"
#include "data/TDTM.h"
#include "payers/PayerStore.h"
#include "portfolio/PortfolioCharts.h"
#include "ui/MessageBox.h"
#include "ui/PrintPreview.h"
#include "ui_TFCarteira.h"

#include <QChart>
#include <QChartView>
#include <QCompleter>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QTableWidget>
#include <algorithm>

namespace {

// Returns a new item with no owner; `setItem` gives it to the table.
QTableWidgetItem* item(const QString& text, Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter)
{
    auto* i = new QTableWidgetItem(text);
    i->setTextAlignment(alignment);
    return i;
}

const Qt::Alignment kRight = Qt::AlignRight | Qt::AlignVCenter;

// Grids of this program read at 20 pixels a row.
void compactRows(QTableWidget* grid)
{
    grid->verticalHeader()->setDefaultSectionSize(20);
    grid->verticalHeader()->hide();
    grid->setAlternatingRowColors(true);
}

} // namespace

TFCarteira::TFCarteira(TDTM& dtm, QWidget* parent)
    : QWidget(parent)
    , m_ui(std::make_unique<Ui::TFCarteira>())
    , m_dtm(dtm)
{
    m_ui->setupUi(this);
    setObjectName(QStringLiteral("TFCarteira"));

    m_ui->cbTipo->addItem(QStringLiteral("Todos"), QString());
    for (TitleKind kind : { TitleKind::Duplicata, TitleKind::Cheque, TitleKind::Promissoria })
        m_ui->cbTipo->addItem(TitleKindWords(kind), TitleKindCode(kind));
    // Both combos are filled before the signals are connected further down. Adding the first items
    // changes the current index, and a refresh at that point would run before the chart views
    // exist.
    carregarSacados();

    auto* grid = new QGridLayout(m_ui->areaGraficos);
    grid->setContentsMargins(0, 0, 0, 0);
    // The view order (aging, months, payers, remittances) must match the chart array in
    // montarGraficos and the index passed to chartView.
    for (int i = 0; i < 4; ++i) {
        auto* view = new QChartView(m_ui->areaGraficos);
        view->setObjectName(QStringLiteral("chart%1").arg(i));
        view->setRenderHint(QPainter::Antialiasing);
        view->setMinimumSize(320, 220);
        m_views << view;
    }
    m_tblFaixas = new QTableWidget(0, 3, m_ui->areaGraficos);
    m_tblFaixas->setObjectName(QStringLiteral("tblFaixas"));
    m_tblFaixas->setHorizontalHeaderLabels(
        { QStringLiteral("Vencimento"), QStringLiteral("Títulos"), QStringLiteral("Valor") });
    m_tblFaixas->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tblFaixas->setSelectionMode(QAbstractItemView::NoSelection);
    compactRows(m_tblFaixas);
    // The aging chart and its table share the top-left grid cell in a 3:2 ratio.
    auto* agingRow = new QHBoxLayout;
    agingRow->addWidget(m_views[0], 3);
    agingRow->addWidget(m_tblFaixas, 2);
    grid->addLayout(agingRow, 0, 0);
    grid->addWidget(m_views[1], 0, 1);
    grid->addWidget(m_views[2], 1, 0);
    grid->addWidget(m_views[3], 1, 1);

    m_ui->tblTitulos->setColumnCount(6);
    m_ui->tblTitulos->setHorizontalHeaderLabels({ QStringLiteral("Número"), QStringLiteral("Tipo"),
        QStringLiteral("Sacado"), QStringLiteral("Vencimento"), QStringLiteral("Valor"), QStringLiteral("Status") });
    compactRows(m_ui->tblTitulos);
    m_ui->splitter->setStretchFactor(0, 3);
    m_ui->splitter->setStretchFactor(1, 1);

    // A kind change refreshes at once. The payer combo refreshes only on `activated`, the user's
    // pick, not on index changes made while typing in its completer.
    connect(m_ui->cbTipo, &QComboBox::currentIndexChanged, this, [this] { Atualizar(); });
    connect(m_ui->cbSacado, &QComboBox::activated, this, [this] { Atualizar(); });
    connect(m_ui->btnImprimir, &QPushButton::clicked, this, &TFCarteira::ImprimirClick);
    connect(m_ui->btnFechar, &QPushButton::clicked, this, &QWidget::close);
    connect(m_ui->tblTitulos, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { abrirTitulo(row); });
    Atualizar();
}

TFCarteira::~TFCarteira() = default;

QChartView* TFCarteira::chartView(int index) const
{
    // `value` gives nullptr for an index outside 0–3. The view is also withheld while the chart
    // area is hidden because nothing is open.
    QChartView* view = m_views.value(index);
    return view && !m_ui->areaGraficos->isHidden() ? view : nullptr;
}

void TFCarteira::carregarSacados()
{
    // Code 0 means "every payer" both to the filter and to `describe`. When loading fails, only
    // this entry remains.
    m_ui->cbSacado->addItem(QStringLiteral("Todos"), 0);
    auto payers = PayerStore(m_dtm).loadListed();
    if (!payers) {
        MessageBox::error(this, payers.error().fullText());
        return;
    }
    QVector<Payer> sorted = *payers;
    // Names are ordered by the locale's collation rather than by character codes.
    std::sort(sorted.begin(), sorted.end(), [](const Payer& a, const Payer& b) {
        return QString::localeAwareCompare(a.NOME_SACADO, b.NOME_SACADO) < 0;
    });
    for (const Payer& p : sorted)
        m_ui->cbSacado->addItem(p.NOME_SACADO, p.COD_SACADO);
    // Typing a name jumps to it, whatever part of the name was typed first.
    m_ui->cbSacado->completer()->setCompletionMode(QCompleter::PopupCompletion);
    m_ui->cbSacado->completer()->setFilterMode(Qt::MatchContains);
}

PortfolioFilter TFCarteira::filter() const
{
    PortfolioFilter f;
    f.tipoTitulo = m_ui->cbTipo->currentData().toString();
    f.codSacado = m_ui->cbSacado->currentData().toInt();
    return f;
}

bool TFCarteira::Atualizar()
{
    const PortfolioFilter f = filter();
    // The date is fixed here and kept in `m_data.today`. MostrarTitulos and ImprimirClick reuse
    // it, so the list and the printout match the charts on screen even after midnight.
    auto data = PortfolioData::read(m_dtm, f, QDate::currentDate(), false);
    if (!data) {
        // On failure `m_data` and every widget keep their previous state.
        MessageBox::error(this, data.error().fullText());
        return false;
    }
    m_data = *data;
    m_data.filterText = PortfolioData::describe(f, m_ui->cbSacado->currentText());
    // An empty portfolio shows only the notice and disables printing. The charts are not rebuilt
    // then, so the hidden views keep their previous charts.
    const bool empty = m_data.aging.isEmpty();
    m_ui->lblVazio->setVisible(empty);
    m_ui->splitter->setVisible(!empty);
    m_ui->areaGraficos->setHidden(empty);
    m_ui->btnImprimir->setEnabled(!empty);
    // The list and `m_listed` are cleared together so that a double-click cannot open a title from
    // the previous filter.
    m_ui->tblTitulos->setRowCount(0);
    m_listed.clear();
    m_ui->lblTitulos->setText(QStringLiteral("Clique numa barra para ver os seus títulos."));
    if (!empty) {
        montarGraficos();
        preencherTabelaFaixas();
    }
    return true;
}

void TFCarteira::montarGraficos()
{
    // All four charts share one handler, so a click on any bar lists its slice below.
    const SliceHandler show = [this](const PortfolioSlice& slice) { MostrarTitulos(slice); };
    QChart* charts[] = { AgingChart(m_data.aging, show), MonthsChart(m_data.months, show),
        ConcentrationChart(m_data.topPayers, show), RemittancesChart(m_data.remittances, show) };
    for (int i = 0; i < 4; ++i) {
        // `setChart` gives up ownership of the previous chart without deleting it. The old chart
        // is deleted only after it has been replaced, so the view never holds a deleted chart.
        QChart* old = m_views[i]->chart();
        m_views[i]->setChart(charts[i]); // the view owns the new chart
        delete old;
    }
}

void TFCarteira::preencherTabelaFaixas()
{
    // One row per bucket plus a final total row.
    m_tblFaixas->setRowCount(kAgingBuckets + 1);
    for (int b = 0; b <= kAgingBuckets; ++b) {
        const bool total = b == kAgingBuckets;
        const AmountCount v = total ? m_data.aging.total() : m_data.aging.buckets[std::size_t(b)];
        m_tblFaixas->setItem(b, 0, item(total ? QStringLiteral("Total") : AgingBucketCaption(AgingBucket(b))));
        // Counts use Brazilian digit grouping, so 1234 shows as "1.234".
        m_tblFaixas->setItem(b, 1, item(QLocale(QLocale::Portuguese, QLocale::Brazil).toString(v.count), kRight));
        m_tblFaixas->setItem(b, 2, item(FormatAmount(v.amount), kRight));
        if (total) {
            for (int c = 0; c < 3; ++c) {
                // Bolds the three cells of the total row. They exist because they were set just
                // above.
                QFont bold = m_tblFaixas->item(b, c)->font();
                bold.setBold(true);
                m_tblFaixas->item(b, c)->setFont(bold);
            }
        }
    }
    m_tblFaixas->resizeColumnsToContents();
}

void TFCarteira::MostrarTitulos(const PortfolioSlice& slice)
{
    // The slice is narrowed by the current combos and by the date of the shown charts.
    auto titles = PortfolioStore(m_dtm).titles(filter(), slice, m_data.today);
    if (!titles) {
        MessageBox::error(this, titles.error().fullText());
        return;
    }
    m_listed = titles->titles;
    QTableWidget* grid = m_ui->tblTitulos;
    grid->setRowCount(int(m_listed.size()));
    for (int r = 0; r < m_listed.size(); ++r) {
        const PortfolioTitle& t = m_listed.at(r);
        grid->setItem(r, 0, item(t.numTitulo));
        grid->setItem(r, 1, item(TitleKindWords(t.tipoTitulo)));
        grid->setItem(r, 2, item(t.nomeSacado));
        grid->setItem(r, 3, item(FormatDate(t.vencimento)));
        grid->setItem(r, 4, item(FormatAmount(t.valor), kRight));
        // Status "E" reads "Enviado"; any other status reads "Aberto".
        grid->setItem(r, 5, item(t.status == QLatin1String("E") ? QStringLiteral("Enviado") : QStringLiteral("Aberto")));
    }
    grid->resizeColumnsToContents();
    const QLocale brazil(QLocale::Portuguese, QLocale::Brazil);
    // When the store reports more titles than it returned, the label gives both counts. For
    // example, a total of 350 with 200 rows returned reads "350 títulos; listados os 200 …".
    m_ui->lblTitulos->setText(titles->total > m_listed.size()
            ? QStringLiteral("%1 títulos; listados os %2 de vencimento mais próximo.")
                  .arg(brazil.toString(titles->total), brazil.toString(m_listed.size()))
            : QStringLiteral("%1 título(s).").arg(brazil.toString(titles->total)));
}

void TFCarteira::abrirTitulo(int row)
{
    // Ignores double-clicks outside the list and does nothing when no opener is set.
    if (row < 0 || row >= m_listed.size() || !m_openTitle)
        return;
    m_openTitle(m_listed.at(row).codTitulo);
    // Refreshes once the opener returns, since the title may have changed. The refresh also clears
    // the list.
    Atualizar();
}

void TFCarteira::ImprimirClick()
{
    // The table per payer is read only for the printout.
    auto data = PortfolioData::read(m_dtm, m_data.filter, m_data.today);
    if (!data) {
        MessageBox::error(this, data.error().fullText());
        return;
    }
    // `read` leaves `filterText` empty, so the text shown in the window is carried over for the
    // report title.
    data->filterText = m_data.filterText;
    const Result<PrintDocument> document
        = PortfolioReportDocument(CompanyHeader::read(m_dtm.qyParametros()), *data);
    if (!document) {
        MessageBox::error(this, document.error().fullText());
        return;
    }
    PrintPreview::show(this, *document);
}
