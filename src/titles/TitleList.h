#pragma once

#include "titles/TitleStore.h"

#include <QObject>
#include <QVector>

class QTableView;
class QWidget;
template <class Row> class RowTableModel;

// The title screen's list (QyTitulo): the open titles in key order, as the
// title store reads them, in the read-only grid, and the current one. After
// a write the list is brought up to date by reading again only the
// stretches of titles that changed, not the whole list.
class TitleList : public QObject {
    Q_OBJECT
public:
    // The list lives in `window`, which shows the box of a failed reading.
    TitleList(QTableView* grid, TitleStore& store, QWidget* window);

    const QVector<Titulo>& rows() const;
    int rowCount() const;
    const Titulo& rowAt(int row) const;
    // The current row, -1 when none.
    int current() const { return m_current; }

    // The open titles read again whole, none of them current. A failed
    // reading shows its box and leaves the list empty.
    void read();
    // The list as a new reading would show it, every change of this or
    // another workstation in; its first title becomes current.
    void bringUpToDate();
    // A write found the list out of date: it is read again once the entry
    // is left.
    void markStale() { m_stale = true; }
    bool isStale() const { return m_stale; }

    // Makes the row (-1: none) the current one, in view, and announces it.
    void makeCurrent(int row);
    // Makes the listed title with that code the current one; false when the
    // list does not hold it.
    bool locate(int codTitulo);
    // Drops a row the database no longer holds; the current row is left to
    // the caller.
    void removeRow(int row);
    // Brings the current title into view again, as after the grid took its
    // final size.
    void scrollToCurrent();

signals:
    // The user is about to move to another title in the grid.
    void aboutToMove();
    // The row (-1: none) was made current; the panel shows its title.
    void madeCurrent(int row);

private:
    QTableView* m_grid;
    TitleStore& m_store;
    QWidget* m_window;
    RowTableModel<Titulo>* m_model;
    int m_current = -1;
    // Set while the list itself moves the grid or changes its rows, which
    // is no move of the user's.
    bool m_showing = false;
    bool m_stale = false;
};
