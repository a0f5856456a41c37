#include "ui/GridColumns.h"

#include <QAbstractItemModel>
#include <QHash>
#include <QHeaderView>
#include <QTableView>

namespace {

// Measuring a cell takes a text layout: a long list is measured on this many
// rows (the first ones, or the ones that came or changed), not on every row.
constexpr int kMeasuredRows = 100;

void fit(QTableView* grid, const QHash<int, int>& designed)
{
    QAbstractItemModel* model = grid->model();
    for (int column = 0; column < model->columnCount(); ++column) {
        if (grid->isColumnHidden(column))
            continue;
        // The cells measured through the grid's delegate, in the grid's
        // font, margins included, and the heading.
        grid->resizeColumnToContents(column);
        if (grid->columnWidth(column) < designed.value(column, 0))
            grid->setColumnWidth(column, designed.value(column));
    }
}

// Rows that came or changed can only ask for more room: the columns widen
// where one of their cells needs it, and keep their width otherwise.
void widen(QTableView* grid, int first, int last)
{
    QAbstractItemModel* model = grid->model();
    last = qMin(last, first + kMeasuredRows - 1);
    const int gridLine = grid->showGrid() ? 1 : 0;
    for (int column = 0; column < model->columnCount(); ++column) {
        if (grid->isColumnHidden(column))
            continue;
        int width = grid->columnWidth(column);
        for (int row = first; row <= last; ++row)
            width = qMax(width, grid->sizeHintForIndex(model->index(row, column)).width() + gridLine);
        if (width > grid->columnWidth(column))
            grid->setColumnWidth(column, width);
    }
}

} // namespace

void GridColumns::keepFitted(QTableView* grid, QList<std::pair<int, int>> designed)
{
    QHash<int, int> widths;
    for (const auto& [column, width] : designed)
        widths.insert(column, width);
    grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    grid->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    QAbstractItemModel* model = grid->model();
    // A column's width is measured over the rows the horizontal header's
    // precision says, a row's height over the vertical one's columns.
    grid->horizontalHeader()->setResizeContentsPrecision(kMeasuredRows);
    grid->verticalHeader()->setResizeContentsPrecision(kMeasuredRows);
    auto refit = [grid, widths] { fit(grid, widths); };
    QObject::connect(model, &QAbstractItemModel::modelReset, grid, refit);
    QObject::connect(model, &QAbstractItemModel::rowsInserted, grid,
        [grid](const QModelIndex&, int first, int last) { widen(grid, first, last); });
    QObject::connect(model, &QAbstractItemModel::dataChanged, grid,
        [grid](const QModelIndex& topLeft, const QModelIndex& bottomRight) {
            widen(grid, topLeft.row(), bottomRight.row());
        });
    refit();
}

void GridColumns::useListLook(QTableView* grid)
{
    grid->verticalHeader()->hide();
    grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid->verticalHeader()->setMinimumSectionSize(1);
    grid->verticalHeader()->setDefaultSectionSize(qMax(20, grid->fontMetrics().height() + 4));
}
