#include "ui/GridColumns.h"

#include <QAbstractItemModel>
#include <QHash>
#include <QTableView>

namespace {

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

} // namespace

void GridColumns::keepFitted(QTableView* grid, QList<std::pair<int, int>> designed)
{
    QHash<int, int> widths;
    for (const auto& [column, width] : designed)
        widths.insert(column, width);
    grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    grid->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    QAbstractItemModel* model = grid->model();
    auto refit = [grid, widths] { fit(grid, widths); };
    QObject::connect(model, &QAbstractItemModel::modelReset, grid, refit);
    QObject::connect(model, &QAbstractItemModel::rowsInserted, grid, refit);
    QObject::connect(model, &QAbstractItemModel::dataChanged, grid, refit);
    refit();
}
