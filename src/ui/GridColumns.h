#pragma once

#include <QList>
#include <utility>

class QTableView;

// Keeps a read-only grid's columns wide enough to show their data and their
// heading whole: each column takes the width its widest cell or its heading
// needs, never less than its designed width, and widens when rows come or
// change. A long list is measured on a sample of its rows (the first hundred,
// the rows in view, the rows that came or changed), so that a list of any
// size opens at once. Where the columns are wider than the window, the grid
// scrolls sideways.
namespace GridColumns {

// `designed` pairs a column with its designed width in pixels; a column not
// listed has no designed width of its own.
void keepFitted(QTableView* grid, QList<std::pair<int, int>> designed);

// The look every list grid of the program shares: no row numbers, and rows
// of one fixed height, the same in every grid, which also keeps a long list
// cheap to lay out.
void useListLook(QTableView* grid);

} // namespace GridColumns
