#pragma once

#include <QString>
#include <QStringList>

class QComboBox;

// The rows a drop-down shows at once when it is opened (it is closed again).
int RowsWhenDropped(QComboBox* combo);

// Empty when every item of the drop-down shows whole in the closed box;
// otherwise names the first that is cut.
QString CutInCombo(const QComboBox* combo);

// The drop-down's items, top to bottom.
QStringList ComboItems(const QComboBox* combo);
