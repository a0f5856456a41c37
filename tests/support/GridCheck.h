#pragma once

#include <QString>

class QTableView;

// Empty when every cell of the grid's column and its heading fit the
// column's width in the grid's fonts; otherwise names what is cut.
QString CutInColumn(const QTableView* grid, int column);
