/*
 * Checks that GridColumns::keepFitted sizes a column from the first rows of a long model only.
 * Among 2000 rows of short text, one long text placed at row 10 must widen the column to its full
 * width, while the same text at row 900 must leave it narrower.
 */
#include "ui/GridColumns.h"

#include <QFontMetrics>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>

// A long list's columns are fitted to its first rows only: measuring every
// row of a hundred thousand would hold the screen's opening.
class TestGridColumns : public QObject {
    Q_OBJECT
private slots:
    void fittedToTheFirstRows_data();
    void fittedToTheFirstRows();
};

void TestGridColumns::fittedToTheFirstRows_data()
{
    QTest::addColumn<int>("longRow");
    QTest::addColumn<bool>("widened");
    QTest::newRow("long text among the first rows") << 10 << true;
    QTest::newRow("long text far down the list") << 900 << false;
}

void TestGridColumns::fittedToTheFirstRows()
{
    QFETCH(int, longRow);
    QFETCH(bool, widened);
    // Two thousand rows of one column, all holding the same short word before one row is replaced.
    QStandardItemModel model(2000, 1);
    for (int row = 0; row < model.rowCount(); ++row)
        model.setItem(row, 0, new QStandardItem(QStringLiteral("curto")));
    const QString longText = QStringLiteral("SACADO COM UM NOME BEM MAIS LONGO QUE OS OUTROS");
    model.setItem(longRow, 0, new QStandardItem(longText));
    QTableView grid;
    grid.resize(400, 200);
    grid.setModel(&model);
    GridColumns::keepFitted(&grid, {});
    // Width the long text needs in the grid's own font; reaching it means that row was measured.
    const int needed = grid.fontMetrics().horizontalAdvance(longText);
    QCOMPARE(grid.columnWidth(0) >= needed, widened);
}

QTEST_MAIN(TestGridColumns)
#include "tst_gridcolumns.moc"
