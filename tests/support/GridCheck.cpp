/*
 * Measures a table column's heading and each cell's display text against the column's width in
 * pixels, and reports the first one that overflows.
 */
#include "support/GridCheck.h"

#include <QAbstractItemModel>
#include <QFontMetrics>
#include <QHeaderView>
#include <QTableView>

QString CutInColumn(const QTableView* grid, int column)
{
    const QAbstractItemModel* model = grid->model();
    const int width = grid->columnWidth(column);
    const QString heading = model->headerData(column, Qt::Horizontal).toString();
    // The heading is measured in the header view's font and the cells in the grid's own font, as
    // each is drawn.
    if (grid->horizontalHeader()->fontMetrics().horizontalAdvance(heading) > width)
        return QStringLiteral("heading \"%1\" in %2 pixels").arg(heading).arg(width);
    for (int row = 0; row < model->rowCount(); ++row) {
        const QString text = model->index(row, column).data().toString();
        if (grid->fontMetrics().horizontalAdvance(text) > width)
            return QStringLiteral("\"%1\" (column \"%2\") in %3 pixels").arg(text, heading).arg(width);
    }
    return {};
}
