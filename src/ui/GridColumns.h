#pragma once

#include <QList>
#include <utility>

class QTableView;

// Keeps a read-only grid's columns wide enough to show their data and their
// heading whole: each column takes the width its widest cell or its heading
// needs, never less than its designed width, and is fitted again whenever the
// rows change. Where the columns are wider than the window, the grid scrolls
// sideways.
namespace GridColumns {

// `designed` pairs a column with its designed width in pixels; a column not
// listed has no designed width of its own.
void keepFitted(QTableView* grid, QList<std::pair<int, int>> designed);

} // namespace GridColumns
