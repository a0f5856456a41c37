/*
 * Gathers the portfolio's figures into PortfolioData and turns them into a banded print document.
 * `read` runs the store's queries one after another and stops at the first error.
 * `PortfolioReportDocument` then puts the four charts in the opening bands and the per-payer aging
 * table in the detail rows, with bucket totals in the summary. Its lambdas draw from one shared
 * copy of the data. The helpers in the anonymous namespace place heading, row and total cells on
 * one column grid, so the three bands line up.
 */
#include "portfolio/PortfolioReport.h"

#include "common/BrazilianFormat.h"
#include "common/TitleKind.h"
#include "portfolio/PortfolioCharts.h"

#include <memory>

namespace {

// The aging table's columns, in millimetres across the band: the payer, then
// the eight buckets and the total.
constexpr double kPayerWidth = 46.0;
constexpr double kAmountWidth = 17.05;

QRectF amountBox(int column, double top, double height)
{
    // Column c starts at 46 + c × 17.05 mm and is 0.6 mm narrower than its pitch, which leaves a
    // gap before the next column. For example, the total column (8) starts at 182.4 mm and is
    // 16.45 mm wide.
    return QRectF(kPayerWidth + column * kAmountWidth, top, kAmountWidth - 0.6, height);
}

QString headingOf(int column)
{
    // `column` runs from 0 to kAgingBuckets, the last being the total. Its leading "\n" drops
    // "Total" to the second line, level with the second line of the two-line bucket headings.
    static const char* const headings[kAgingBuckets + 1] = { "Vencidos\n> 90", "Vencidos\n61–90", "Vencidos\n31–60",
        "Vencidos\n1–30", "A vencer\n0–30", "A vencer\n31–60", "A vencer\n61–90", "A vencer\n> 90", "\nTotal" };
    return QString::fromUtf8(headings[column]);
}

// An amount never cut: the box lets the text run past its left edge rather
// than lose digits.
BandElement amountField(const QString& name, int column, double top, TextSource value, const FontSpec& font)
{
    BandElement e = BandElement::field(name, amountBox(column, top, 3.4), std::move(value), font, Qt::AlignRight);
    e.design.clip = false;
    return e;
}

Band chartBand(const QString& name, std::function<QChart*()> make, double height)
{
    // The band is 2 mm taller than the picture, which sits 1 mm down, so there is 1 mm of space
    // above and below each chart.
    Band band(name, height + 2);
    // Laid out at 130 pixels per inch of paper: the captions of eight or
    // twelve bars fit under them whole, in type a little smaller than on screen.
    const QSize size(int(200 / 25.4 * 130), int(height / 25.4 * 130));
    // The computed size is truncated to whole pixels. A 95 mm chart is built at 1023 × 486 pixels
    // (200 / 25.4 × 130 = 1023.6, 95 / 25.4 × 130 = 486.2) and then drawn into 200 × 95 mm of
    // paper.
    band.add(BandElement::picture(name, QRectF(0, 1, 200, height), Picture(ChartDrawing(std::move(make), size))));
    return band;
}

} // namespace

// Each query's result is checked before the next one runs, and the first failure is returned as it
// is. Without `withPayerTable`, `byPayer` stays empty. `filterText` is never set here; callers
// fill it from `describe`.
Result<PortfolioData> PortfolioData::read(
    TDTM& dtm, const PortfolioFilter& filter, const QDate& today, bool withPayerTable)
{
    PortfolioStore store(dtm);
    PortfolioData data;
    data.filter = filter;
    data.today = today;
    auto aging = store.aging(filter, today);
    if (!aging)
        return aging.error();
    data.aging = *aging;
    auto months = store.nextMonths(filter, today);
    if (!months)
        return months.error();
    data.months = *months;
    auto top = store.topPayers(filter);
    if (!top)
        return top.error();
    data.topPayers = *top;
    auto remittances = store.lastRemittances(filter);
    if (!remittances)
        return remittances.error();
    data.remittances = *remittances;
    if (withPayerTable) {
        auto byPayer = store.agingByPayer(filter, today);
        if (!byPayer)
            return byPayer.error();
        data.byPayer = *byPayer;
    }
    return data;
}

// Only the filters in use appear, joined by "; ". With neither set the result is empty, and
// `nomeSacado` is used only when a payer code is set.
QString PortfolioData::describe(const PortfolioFilter& filter, const QString& nomeSacado)
{
    QStringList parts;
    if (!filter.tipoTitulo.isEmpty())
        parts << QStringLiteral("Tipo: %1").arg(TitleKindWords(filter.tipoTitulo));
    if (filter.codSacado != 0)
        parts << QStringLiteral("Sacado: %1").arg(nomeSacado);
    return parts.join(QStringLiteral("; "));
}

Result<PrintDocument> PortfolioReportDocument(
    const CompanyHeader& company, const PortfolioData& data, const QDateTime& printed)
{
    // Refuses before any band is built, so an empty portfolio never reaches the pager.
    if (data.aging.isEmpty())
        return Error { QStringLiteral("Não há títulos em aberto"), {}, ErrorKind::RefusedByRule };

    QString title = QStringLiteral("Carteira de títulos em aberto em %1").arg(FormatDate(data.today));
    if (!data.filterText.isEmpty())
        title += QStringLiteral(" — ") + data.filterText;
    BandedReport report = FrameReport(company, title);
    report.title = QStringLiteral("Carteira de títulos");
    const double width = report.page.bandWidth();

    // The chart and field lambdas are called later, while pages are laid out and charts redrawn.
    // They therefore share this heap copy of the data and do not refer to the caller's argument.
    const auto shared = std::make_shared<const PortfolioData>(data);
    // Chart bands are 97 or 82 mm tall once the 2 mm of spacing from chartBand is added.
    report.titleBands << chartBand(QStringLiteral("GraficoVencimentos"), [shared] { return AgingChart(shared->aging); }, 95)
                 << chartBand(QStringLiteral("GraficoMeses"), [shared] { return MonthsChart(shared->months); }, 80)
                 << chartBand(QStringLiteral("GraficoSacados"),
                        [shared] { return ConcentrationChart(shared->topPayers); }, 95)
                 << chartBand(QStringLiteral("GraficoRemessas"),
                        [shared] { return RemittancesChart(shared->remittances); }, 80);

    const FontSpec headingFont = ReportFont(7, true);
    // Layout in millimetres from the band's top: the table title at 1, a rule at 5.5, the two-line
    // column headings from 6 to 12.6, and a dotted rule at 12.8.
    Band heading(QStringLiteral("CabecalhoSacados"), 13);
    heading.add(BandElement::label(QStringLiteral("TituloTabela"), QRectF(0, 1, width, 4),
        QStringLiteral("Vencimentos por sacado"), ReportFont(9, true)));
    heading.add(BandElement::line(QPointF(0, 5.5), QPointF(width, 5.5)));
    heading.add(BandElement::label(QStringLiteral("ColSacado"), QRectF(0.5, 9, kPayerWidth - 1, 3.4),
        QStringLiteral("Sacado"), headingFont));
    // The loop includes kAgingBuckets so that the total column gets its heading too.
    for (int c = 0; c <= kAgingBuckets; ++c) {
        // A memo wraps and keeps its "\n" breaks, so each heading's two parts stand one above the
        // other, aligned right and to the top of the box.
        BandElement h = BandElement::memo(
            QStringLiteral("Col%1").arg(c), amountBox(c, 6, 6.6), headingOf(c), headingFont);
        h.design.alignment = Qt::AlignRight | Qt::AlignTop;
        heading.add(h);
    }
    heading.add(BandElement::line(QPointF(0, 12.8), QPointF(width, 12.8), 0.2, Qt::DotLine));
    report.detailHeader = heading;

    const FontSpec font = ReportFont(6.5);
    Band detail(QStringLiteral("DetailBand1"), 4.0);
    detail.add(BandElement::field(QStringLiteral("NOME_SACADO"), QRectF(0.5, 0.3, kPayerWidth - 1, 3.4),
        [shared](const BandContext& c) {
            // `c.row` runs from 0 to rowCount − 1, and rowCount is byPayer's size, so every detail
            // row has a payer. A payer without a name prints as "(sem sacado)".
            const PayerAging& p = shared->byPayer.at(c.row);
            return p.nomeSacado.isEmpty() ? QStringLiteral("(sem sacado)") : p.nomeSacado;
        },
        font));
    for (int b = 0; b < kAgingBuckets; ++b) {
        detail.add(amountField(QStringLiteral("Faixa%1").arg(b), b, 0.3,
            [shared, b](const BandContext& c) {
                const double v = shared->byPayer.at(c.row).buckets[std::size_t(b)];
                // Empty buckets print blank, so only the amounts a payer actually has stand out.
                // The payer's total is always printed.
                return v == 0 ? QString() : FormatAmount(v);
            },
            font));
    }
    detail.add(amountField(QStringLiteral("TotalSacado"), kAgingBuckets, 0.3,
        [shared](const BandContext& c) { return FormatAmount(shared->byPayer.at(c.row).total); }, ReportFont(6.5, true)));
    report.detail = detail;
    // Data read without the payer table gives 0 rows. The pager then prints no table heading, but
    // the summary of totals still appears.
    report.rowCount = int(data.byPayer.size());

    Band summary(QStringLiteral("SummaryBand1"), 5.3);
    summary.add(BandElement::line(QPointF(0, 0), QPointF(width, 0)));
    summary.add(
        BandElement::label(QStringLiteral("QRLabelTotal"), QRectF(0.5, 0.8, 20, 3.6), QStringLiteral("Total"), headingFont));
    for (int b = 0; b <= kAgingBuckets; ++b) {
        // The totals come from the aging summary the charts use, not from adding up the payer
        // rows.
        const double v = b < kAgingBuckets ? data.aging.buckets[std::size_t(b)].amount : data.aging.total().amount;
        BandElement e = BandElement::label(
            QStringLiteral("TotalFaixa%1").arg(b), amountBox(b, 0.8, 3.6), FormatAmount(v), headingFont, Qt::AlignRight);
        e.design.clip = false;
        summary.add(e);
    }
    report.summary = summary;
    return report.build(printed);
}
