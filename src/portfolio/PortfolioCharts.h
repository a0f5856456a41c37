#pragma once

#include "portfolio/Portfolio.h"
#include "print/Picture.h"

#include <functional>
#include <memory>

class QChart;
class QBarSet;

// The portfolio's charts, built on Qt Charts for the window and, drawn as
// vectors, for the printed report. Colours differ in lightness and pattern
// as well as in hue, so that the bars still read apart in grey print.

// Each chart reports the bar the user clicks as a slice of the portfolio.
using SliceHandler = std::function<void(const PortfolioSlice&)>;

QChart* AgingChart(const AgingSummary& aging, const SliceHandler& onClick = {});
QChart* MonthsChart(const QList<MonthDue>& months, const SliceHandler& onClick = {});
QChart* ConcentrationChart(const QList<PayerShare>& payers, const SliceHandler& onClick = {});
QChart* RemittancesChart(const QList<RemittanceSituations>& remittances, const SliceHandler& onClick = {});

// A bar's caption under the aging chart: the bucket in short and its amount
// (the figure of the bar, in the Brazilian form).
QString AgingBarCaption(AgingBucket bucket, const AmountCount& value);
// "jan/27": the month as the twelve-month chart names it.
QString MonthCaption(const QDate& month);

// A chart as a vector drawing for the report engine: each drawing builds a
// fresh chart at the drawing's own size and renders its scene onto the
// painter, so a PDF receives paths and text.
std::shared_ptr<const VectorDrawing> ChartDrawing(std::function<QChart*()> makeChart, const QSize& size);
