/*
 * Turns the portfolio summaries into Qt Charts bar charts with Brazilian number formatting, and
 * wraps chart factories as vector drawings for printing. Each builder creates its chart with
 * newChart, fills bar sets whose value order fixes the category order, and attaches category and
 * value axes through addBars. A click on a bar becomes a PortfolioSlice passed to the caller's
 * handler. Where bars are shown in reverse, the handler maps the clicked index back to the list's
 * order. ChartDrawing builds a fresh chart inside a temporary scene on each draw.
 */
#include "portfolio/PortfolioCharts.h"

#include "common/BrazilianFormat.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QCoreApplication>
#include <QGraphicsScene>
#include <QHorizontalBarSeries>
#include <QLocale>
#include <QPainter>
#include <QStackedBarSeries>
#include <QValueAxis>

namespace {

const QLocale& brazil()
{
    static const QLocale locale(QLocale::Portuguese, QLocale::Brazil);
    return locale;
}

// Fills that stay apart in grey: lightness steps, the lighter ones hatched.
QBrush fill(int index)
{
    static const struct {
        const char* color;
        Qt::BrushStyle style;
    } fills[] = {
        { "#1f3b63", Qt::SolidPattern }, // dark blue
        { "#9ab7d9", Qt::SolidPattern }, // light blue
        { "#b03a2e", Qt::BDiagPattern }, // red, hatched
        { "#2e7d32", Qt::SolidPattern }, // green
        { "#e59b3a", Qt::Dense3Pattern }, // orange, dotted
    };
    // Indexes past the table wrap around: set 5 gets the first fill again.
    const auto& f = fills[index % int(std::size(fills))];
    return QBrush(QColor(QLatin1String(f.color)), f.style);
}

QBarSet* barSet(const QString& label, int index)
{
    auto* set = new QBarSet(label);
    set->setBrush(fill(index));
    set->setPen(QPen(QColor(QStringLiteral("#202020")), 0.6));
    return set;
}

QChart* newChart(const QString& title)
{
    auto* chart = new QChart;
    chart->setTitle(title);
    chart->setLocale(brazil());
    chart->setLocalizeNumbers(true);
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->setBackgroundRoundness(0);
    chart->setMargins(QMargins(4, 4, 4, 4));
    return chart;
}

// A value axis that reads in reais: whole numbers with the thousands marked
// (the chart's Brazilian locale puts the points in).
QValueAxis* amountAxis(double largest)
{
    auto* axis = new QValueAxis;
    axis->setLabelFormat(QStringLiteral("%.0f"));
    // Leaves 15% headroom above the tallest bar before nice-number rounding. A largest of 1000
    // asks for 0..1150, and an all-zero chart still gets 0..100 instead of an empty range.
    axis->setRange(0, largest > 0 ? largest * 1.15 : 100);
    axis->applyNiceNumbers();
    QFont font = axis->labelsFont();
    font.setPointSizeF(7);
    axis->setLabelsFont(font);
    return axis;
}

// Small category captions, so that eight or twelve fit side by side.
void smallLabels(QAbstractAxis* axis)
{
    QFont font = axis->labelsFont();
    font.setPointSizeF(7);
    axis->setLabelsFont(font);
}

// Puts a bar series on the chart with its category axis (under the bars, or
// beside them for horizontal bars) and its value axis.
void addBars(QChart* chart, QAbstractBarSeries* series, const QStringList& categories, QValueAxis* values,
    bool horizontal = false)
{
    // The series and both axes are added to the chart before attachAxis, as Qt Charts needs. For
    // horizontal bars the axes swap sides, putting categories at the left and amounts along the
    // bottom.
    chart->addSeries(series);
    auto* names = new QBarCategoryAxis;
    names->append(categories);
    smallLabels(names);
    chart->addAxis(names, horizontal ? Qt::AlignLeft : Qt::AlignBottom);
    series->attachAxis(names);
    chart->addAxis(values, horizontal ? Qt::AlignBottom : Qt::AlignLeft);
    series->attachAxis(values);
}

QString shortBucket(AgingBucket bucket)
{
    switch (bucket) {
    case AgingBucket::Overdue90Plus:
        return QStringLiteral("Venc. +90");
    case AgingBucket::Overdue61To90:
        return QStringLiteral("Venc. 61–90");
    case AgingBucket::Overdue31To60:
        return QStringLiteral("Venc. 31–60");
    case AgingBucket::Overdue1To30:
        return QStringLiteral("Venc. 1–30");
    case AgingBucket::Due0To30:
        return QStringLiteral("0–30 dias");
    case AgingBucket::Due31To60:
        return QStringLiteral("31–60 dias");
    case AgingBucket::Due61To90:
        return QStringLiteral("61–90 dias");
    case AgingBucket::Due90Plus:
        return QStringLiteral("+90 dias");
    }
    return {};
}

class ChartVectorDrawing final : public VectorDrawing {
public:
    ChartVectorDrawing(std::function<QChart*()> makeChart, const QSize& size)
        : m_makeChart(std::move(makeChart))
        , m_size(size)
    {
    }

    QSize size() const override { return m_size; }

    void draw(QPainter& painter, const QRectF& target) const override
    {
        QGraphicsScene scene;
        // A new chart is built on each call, so repeated prints share no chart. Adding it to the
        // local scene makes the scene delete it when draw returns.
        QChart* chart = m_makeChart(); // the scene owns it from here
        scene.addItem(chart);
        chart->setGeometry(QRectF(QPointF(0, 0), QSizeF(m_size)));
        // The chart lays out its bars' figures on posted layout events.
        QCoreApplication::sendPostedEvents();
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        // The chart's own size is the source rectangle, stretched onto target even when the
        // proportions differ. save and restore keep the antialiasing hint off the caller's
        // painter.
        scene.render(&painter, target, QRectF(QPointF(0, 0), QSizeF(m_size)), Qt::IgnoreAspectRatio);
        painter.restore();
    }

private:
    std::function<QChart*()> m_makeChart;
    QSize m_size;
};

} // namespace

QString AgingBarCaption(AgingBucket bucket, const AmountCount& value)
{
    return QStringLiteral("%1: %2").arg(shortBucket(bucket), FormatAmount(value.amount));
}

QString MonthCaption(const QDate& month)
{
    QString name = brazil().monthName(month.month(), QLocale::ShortFormat);
    name.remove(QLatin1Char('.'));
    // Month names come from the Brazilian locale in short form with their dots removed. The year
    // keeps its last two digits, zero-padded, so a year % 100 of 5 shows as 05.
    return QStringLiteral("%1/%2").arg(name).arg(month.year() % 100, 2, 10, QLatin1Char('0'));
}

QChart* AgingChart(const AgingSummary& aging, const SliceHandler& onClick)
{
    QChart* chart = newChart(QStringLiteral("Vencimentos dos títulos em aberto"));
    QBarSet* set = barSet(QStringLiteral("Valor"), 0);
    QStringList categories;
    double largest = 0;
    // There is one bar per bucket in enum order, so a bar's index is its bucket number, which the
    // click handler turns back into an AgingBucket.
    for (int i = 0; i < kAgingBuckets; ++i) {
        const AmountCount& b = aging.buckets[std::size_t(i)];
        *set << b.amount;
        largest = std::max(largest, b.amount);
        categories << AgingBarCaption(AgingBucket(i), b);
    }
    auto* series = new QBarSeries;
    series->append(set);
    series->setBarWidth(0.7);
    addBars(chart, series, categories, amountAxis(largest));
    chart->legend()->hide();
    if (onClick) {
        // onClick is captured by value, so it outlives this function. The connection's context is
        // the chart, so it ends when the chart is deleted.
        QObject::connect(set, &QBarSet::clicked, chart, [onClick](int index) {
            PortfolioSlice slice;
            slice.kind = PortfolioSlice::Kind::Bucket;
            slice.bucket = AgingBucket(index);
            onClick(slice);
        });
    }
    return chart;
}

QChart* MonthsChart(const QList<MonthDue>& months, const SliceHandler& onClick)
{
    QChart* chart = newChart(QStringLiteral("A vencer nos próximos 12 meses"));
    QBarSet* open = barSet(QStringLiteral("Em aberto"), 0);
    QBarSet* sent = barSet(QStringLiteral("Enviados"), 1);
    QStringList categories;
    double largest = 0;
    for (const MonthDue& m : months) {
        *open << m.open.amount;
        *sent << m.sent.amount;
        // The axis must fit the taller of the two side-by-side bars in every month.
        largest = std::max({ largest, m.open.amount, m.sent.amount });
        categories << MonthCaption(m.month);
    }
    auto* series = new QBarSeries;
    series->append(open);
    series->append(sent);
    addBars(chart, series, categories, amountAxis(largest));
    chart->legend()->setAlignment(Qt::AlignBottom);
    if (onClick) {
        for (QBarSet* set : { open, sent }) {
            const auto kind = set == open ? PortfolioSlice::Kind::MonthOpen : PortfolioSlice::Kind::MonthSent;
            // months is copied into the handler, so the index still maps to a month after the
            // caller's list is gone. An index past the end yields a default MonthDue with a null
            // month.
            QObject::connect(set, &QBarSet::clicked, chart, [onClick, months, kind](int index) {
                PortfolioSlice slice;
                slice.kind = kind;
                slice.month = months.value(index).month;
                onClick(slice);
            });
        }
    }
    return chart;
}

QChart* ConcentrationChart(const QList<PayerShare>& payers, const SliceHandler& onClick)
{
    QChart* chart = newChart(QStringLiteral("Maiores sacados em aberto"));
    QBarSet* set = barSet(QStringLiteral("Valor em aberto"), 0);
    QStringList categories;
    double largest = 0;
    // Horizontal bars run upwards: the largest payer goes last, to the top.
    for (auto it = payers.crbegin(); it != payers.crend(); ++it) {
        *set << it->open.amount;
        largest = std::max(largest, it->open.amount);
        const QString name = it->nomeSacado.isEmpty() ? QStringLiteral("(sem sacado)") : it->nomeSacado;
        // The caption carries the name, the amount and the share, with the share printed to one
        // decimal in Brazilian style. A payer without a sacado row shows a placeholder name.
        categories << QStringLiteral("%1 — %2 (%3%)")
                          .arg(name, FormatAmount(it->open.amount), brazil().toString(it->share * 100, 'f', 1));
    }
    auto* series = new QHorizontalBarSeries;
    series->append(set);
    series->setBarWidth(0.7);
    addBars(chart, series, categories, amountAxis(largest), true);
    chart->legend()->hide();
    if (onClick) {
        const int count = int(payers.size());
        QObject::connect(set, &QBarSet::clicked, chart, [onClick, payers, count](int index) {
            PortfolioSlice slice;
            slice.kind = PortfolioSlice::Kind::Payer;
            // Bars were appended in reverse, so bar i is payers[count - 1 - i]. With ten payers,
            // the top bar, index 9, is payers[0], the largest.
            slice.codSacado = payers.value(count - 1 - index).codSacado;
            onClick(slice);
        });
    }
    return chart;
}

QChart* RemittancesChart(const QList<RemittanceSituations>& remittances, const SliceHandler& onClick)
{
    QChart* chart = newChart(QStringLiteral("Últimas remessas por situação dos títulos"));
    auto* series = new QStackedBarSeries;
    QStringList categories;
    // Oldest on the left, as time reads.
    for (auto it = remittances.crbegin(); it != remittances.crend(); ++it)
        categories << QStringLiteral("Nº %1").arg(it->remessa);
    // largest is the tallest stack: one remittance's counts summed over all situations, since
    // stacked bars add up.
    qint64 largest = 0;
    for (const RemittanceSituations& r : remittances) {
        qint64 all = 0;
        for (const AmountCount& s : r.situations)
            all += s.count;
        largest = std::max(largest, all);
    }
    for (int s = 0; s < kRemittanceSituations; ++s) {
        // There is one set per situation, coloured by its index, holding one count per remittance
        // in the same oldest-first order as the categories.
        QBarSet* set = barSet(RemittanceSituationCaption(s), s);
        for (auto it = remittances.crbegin(); it != remittances.crend(); ++it)
            *set << double(it->situations[std::size_t(s)].count);
        series->append(set);
        if (onClick) {
            const int count = int(remittances.size());
            // Any segment of a stack selects the whole remittance, not the situation clicked. The
            // index is mapped back through the reversal, as in the concentration chart.
            QObject::connect(set, &QBarSet::clicked, chart, [onClick, remittances, count](int index) {
                PortfolioSlice slice;
                slice.kind = PortfolioSlice::Kind::Remittance;
                slice.remessa = remittances.value(count - 1 - index).remessa;
                onClick(slice);
            });
        }
    }
    auto* counts = new QValueAxis;
    counts->setLabelFormat(QStringLiteral("%d"));
    // The range is at least 0..5, so a handful of titles still gives a readable integer scale.
    counts->setRange(0, double(std::max<qint64>(largest, 5)));
    smallLabels(counts);
    counts->applyNiceNumbers();
    counts->setTitleText(QStringLiteral("Títulos"));
    addBars(chart, series, categories, counts);
    chart->legend()->setAlignment(Qt::AlignBottom);
    return chart;
}

std::shared_ptr<const VectorDrawing> ChartDrawing(std::function<QChart*()> makeChart, const QSize& size)
{
    // The factory is stored, not called: each draw builds its chart anew at the given size.
    return std::make_shared<ChartVectorDrawing>(std::move(makeChart), size);
}
