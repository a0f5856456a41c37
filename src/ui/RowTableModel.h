/*
 * Holds the rows as values in a QVector and reads each cell through its column's display function.
 * The table is flat, with one row per element and one column per Column. Every change to the rows
 * goes through the base class's reset, insert, remove or dataChanged notifications, so attached
 * views stay in step with it. Row must be copyable, and it must be default-constructible for
 * replaceRows.
 */
#pragma once

#include <QAbstractTableModel>
#include <QString>
#include <QVector>
#include <functional>

// A read-only grid model over value rows that a store has read: each column
// has a caption and a function that turns a row into what the grid shows.
// The rows stay in the order they were given.
template <class Row> class RowTableModel : public QAbstractTableModel {
public:
    struct Column {
        QString caption;
        std::function<QVariant(const Row&)> display;
        // Columns that set no alignment are drawn left-aligned and vertically centred.
        Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
    };

    explicit RowTableModel(QVector<Column> columns, QObject* parent = nullptr)
        : QAbstractTableModel(parent)
        , m_columns(std::move(columns))
    {
    }

    void setRows(QVector<Row> rows)
    {
        // A full reset drops the views' current index, selection and persistent indexes, so it
        // suits a fresh read rather than a single edit.
        beginResetModel();
        m_rows = std::move(rows);
        endResetModel();
    }
    const QVector<Row>& rows() const { return m_rows; }
    // at() asserts that i is in range in debug builds; callers must pass a valid row.
    const Row& rowAt(int i) const { return m_rows.at(i); }

    void replaceRow(int i, const Row& row)
    {
        // The row count stays the same, so only the changed cells across all columns are
        // signalled.
        m_rows[i] = row;
        emit dataChanged(index(i, 0), index(i, columnCount() - 1));
    }
    void appendRow(const Row& row)
    {
        // The new row's index equals the old size: with 3 rows it becomes row 3.
        beginInsertRows({}, int(m_rows.size()), int(m_rows.size()));
        m_rows.append(row);
        endInsertRows();
    }
    // Rows [first, last) give way to `rows`, the others staying as they are.
    void replaceRows(int first, int last, QVector<Row> rows)
    {
        // Example: with first 2, last 5 and one new row, common is 1, so row 2 is replaced and
        // rows 3 and 4 are removed. With first 2, last 3 and three new rows, row 2 is replaced and
        // rows 3 and 4 are inserted. With first equal to last, the call is a pure insert at first.
        const int common = int(qMin(qsizetype(last - first), rows.size()));
        for (int i = 0; i < common; ++i)
            m_rows[first + i] = std::move(rows[i]);
        if (common > 0)
            emit dataChanged(index(first, 0), index(first + common - 1, columnCount() - 1));
        if (last - first > common) {
            beginRemoveRows({}, first + common, last - 1);
            m_rows.remove(first + common, last - first - common);
            endRemoveRows();
        } else if (rows.size() > common) {
            beginInsertRows({}, first + common, first + int(rows.size()) - 1);
            // Default rows are inserted and then filled before endInsertRows, so views only see
            // the inserted rows once they hold the new values.
            m_rows.insert(first + common, rows.size() - common, Row {});
            for (qsizetype i = common; i < rows.size(); ++i)
                m_rows[first + i] = std::move(rows[i]);
            endInsertRows();
        }
    }
    void removeRowAt(int i)
    {
        beginRemoveRows({}, i, i);
        m_rows.removeAt(i);
        endRemoveRows();
    }

    // Any valid parent has no children, which keeps the model a flat table.
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(m_rows.size()); }
    int columnCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : int(m_columns.size());
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid())
            return {};
        const Column& c = m_columns.at(index.column());
        if (role == Qt::DisplayRole)
            return c.display(m_rows.at(index.row()));
        // The alignment flags go out wrapped in a QVariant, which is the form views read
        // TextAlignmentRole in.
        if (role == Qt::TextAlignmentRole)
            return QVariant::fromValue(c.alignment);
        return {};
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        // The section is checked against the column count. Vertical headers, and every other role,
        // fall to the base class, which numbers rows from 1.
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section < m_columns.size())
            return m_columns.at(section).caption;
        return QAbstractTableModel::headerData(section, orientation, role);
    }

private:
    QVector<Column> m_columns;
    QVector<Row> m_rows;
};
