/*
 * Test helpers for combo boxes: they report how many rows the opened drop-down list shows, the
 * first item whose text is wider than the edit field, and all item texts in order.
 */
#include "support/ComboCheck.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTest>

int RowsWhenDropped(QComboBox* combo)
{
    combo->showPopup();
    QAbstractItemView* list = combo->view();
    QTest::qWait(50); // the popup takes its size as it opens
    const int rowHeight = list->sizeHintForRow(0);
    // The count is the number of whole rows that fit at the first row's height; a row height of
    // zero or less gives 0 rows.
    const int rows = rowHeight > 0 ? list->viewport()->height() / rowHeight : 0;
    combo->hidePopup();
    return rows;
}

QString CutInCombo(const QComboBox* combo)
{
    QStyleOptionComboBox option;
    option.initFrom(combo);
    option.editable = combo->isEditable();
    const QRect text
        = combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo);
    for (int i = 0; i < combo->count(); ++i) {
        const QString item = combo->itemText(i);
        if (combo->fontMetrics().horizontalAdvance(item) > text.width())
            return QStringLiteral("\"%1\" in %2 pixels").arg(item).arg(text.width());
    }
    // An empty string means every item fits.
    return {};
}

QStringList ComboItems(const QComboBox* combo)
{
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i);
    return items;
}
