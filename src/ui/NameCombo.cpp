#include "ui/NameCombo.h"

#include <QAbstractItemView>
#include <QComboBox>

void NameCombo::setUp(QComboBox* combo, int characters, int rows)
{
    combo->setMaxVisibleItems(rows);
    // A style that pops the list up as a menu ignores the number of rows;
    // as a list it keeps to them.
    combo->setStyleSheet(QStringLiteral("QComboBox { combobox-popup: 0; }"));
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    combo->setMinimumContentsLength(characters);
    combo->view()->setTextElideMode(Qt::ElideNone);
}
