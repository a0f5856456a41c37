/*
 * Binds a grid to a RowTableModel of titles read from TitleStore, keeps the current row and
 * reports moves through aboutToMove and madeCurrent. read() replaces every row, while
 * bringUpToDate() replaces only the ranges the store reports as changed and falls back to read()
 * when the store fails. m_showing is raised around every change the list makes itself, so the
 * grid's currentRowChanged handler reacts only to moves the user makes. m_stale marks the list for
 * a new reading, and a successful read or patch clears it.
 */
#include "titles/TitleList.h"

#include "common/BrazilianFormat.h"
#include "titles/TitleRules.h"
#include "ui/GridColumns.h"
#include "ui/MessageBox.h"
#include "ui/RowTableModel.h"

#include <QItemSelectionModel>
#include <QTableView>

namespace {

// The column order fixes the indexes that the widths in the constructor refer to; an invalid date
// or an absent amount gives an empty cell.
QVector<RowTableModel<Titulo>::Column> gridColumns()
{
    using Column = RowTableModel<Titulo>::Column;
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    auto date = [](const QDate& d) { return d.isValid() ? QVariant(FormatDate(d)) : QVariant(); };
    return {
        Column { QStringLiteral("Num.Título"), [](const Titulo& t) { return QVariant(t.numTitulo); } },
        Column { QStringLiteral("Tipo"), [](const Titulo& t) { return QVariant(TitleKindWords(t.tipoTitulo)); } },
        Column { QStringLiteral("Data Entrada"), [date](const Titulo& t) { return date(t.dataEntrada); } },
        Column { QStringLiteral("Vencimento"), [date](const Titulo& t) { return date(t.vencimento); } },
        Column { QStringLiteral("Valor Título"),
            [](const Titulo& t) { return t.valorTitulo ? QVariant(FormatAmount(*t.valorTitulo)) : QVariant(); },
            right },
        Column { QStringLiteral("Sacado"), [](const Titulo& t) { return QVariant(t.sacado); } },
        Column { QStringLiteral("Nota Fiscal"), [](const Titulo& t) { return QVariant(t.notaFiscal); } },
        Column { QStringLiteral("Comp"), [](const Titulo& t) { return QVariant(t.comp); } },
        Column { QStringLiteral("Banco"), [](const Titulo& t) { return QVariant(t.banco); } },
        Column { QStringLiteral("Agência"), [](const Titulo& t) { return QVariant(t.agencia); } },
        Column { QStringLiteral("Cheque"), [](const Titulo& t) { return QVariant(t.cheque); } },
        Column { QStringLiteral("C3"), [](const Titulo& t) { return QVariant(t.c3); } },
        Column { QStringLiteral("Conta"), [](const Titulo& t) { return QVariant(t.conta); } },
        Column { QStringLiteral("Status"), [](const Titulo& t) { return QVariant(t.status); } },
    };
}

} // namespace

TitleList::TitleList(QTableView* grid, TitleStore& store, QWidget* window)
    : QObject(window)
    , m_grid(grid)
    , m_store(store)
    , m_window(window)
    , m_model(new RowTableModel<Titulo>(gridColumns(), window))
{
    m_grid->setModel(m_model);
    GridColumns::useListLook(m_grid);
    // The designed widths; the amount, the invoice, the cheque and the account have none.
    GridColumns::keepFitted(m_grid,
        { { 0, 96 }, { 1, 125 }, { 2, 73 }, { 3, 76 }, { 5, 342 }, { 7, 40 }, { 8, 70 }, { 9, 99 }, { 11, 31 },
            { 13, 95 } });
    // aboutToMove is emitted before the move is made current, so the window's handler runs before
    // madeCurrent shows the new record; a move to no row becomes -1.
    connect(
        m_grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex& current) {
            if (m_showing)
                return;
            emit aboutToMove();
            makeCurrent(current.isValid() ? current.row() : -1);
        });
}

const QVector<Titulo>& TitleList::rows() const
{
    return m_model->rows();
}

int TitleList::rowCount() const
{
    return m_model->rowCount();
}

const Titulo& TitleList::rowAt(int row) const
{
    return m_model->rowAt(row);
}

void TitleList::read()
{
    // The list is closed before it is read again, so the old and the new
    // rows are never held together.
    m_showing = true;
    // Clearing the model can move the grid's current index, and m_showing keeps that from counting
    // as a user move.
    m_model->setRows({});
    m_showing = false;
    auto rows = m_store.openTitles();
    if (!rows) {
        MessageBox::error(m_window, rows.error());
        return;
    }
    m_showing = true;
    m_model->setRows(std::move(rows.value()));
    m_showing = false;
    // No row is current after a reading and madeCurrent is not emitted, so callers choose the row
    // themselves.
    m_current = -1;
    m_stale = false;
}

void TitleList::bringUpToDate()
{
    // Given the rows now held, the store returns only the ranges to replace.
    auto patches = m_store.openTitlesChangedSince(m_model->rows());
    if (!patches) {
        read();
    } else {
        m_showing = true;
        for (TitleListPatch& patch : *patches) {
            // Each range is found in the rows as the earlier patches left them.
            const auto [first, last] = patch.rangeIn(m_model->rows());
            m_model->replaceRows(first, last, std::move(patch.rows));
        }
        m_showing = false;
        m_stale = false;
    }
    // On an empty list madeCurrent(-1) is emitted, and the window's handler then shows an empty
    // record.
    makeCurrent(m_model->rowCount() > 0 ? 0 : -1);
}

void TitleList::makeCurrent(int row)
{
    m_current = row;
    // The grid's index is set only when it differs, under m_showing so the change does not come
    // back as a user move; for -1 the grid keeps its old index.
    if (row >= 0 && m_grid->currentIndex().row() != row) {
        m_showing = true;
        m_grid->setCurrentIndex(m_model->index(row, 0));
        m_showing = false;
    }
    // The current title stands in view, also when the grid was not on the
    // screen yet to follow it by itself.
    if (row >= 0)
        m_grid->scrollTo(m_model->index(row, 0));
    emit madeCurrent(row);
}

bool TitleList::locate(int codTitulo)
{
    const QVector<Titulo>& rows = m_model->rows();
    // A linear search in which the first row with that code wins.
    for (int row = 0; row < rows.size(); ++row) {
        if (rows.at(row).codTitulo == codTitulo) {
            makeCurrent(row);
            m_grid->scrollTo(m_model->index(row, 0));
            return true;
        }
    }
    return false;
}

void TitleList::removeRow(int row)
{
    m_showing = true;
    // m_current is left as it was, so callers follow this with makeCurrent.
    m_model->removeRowAt(row);
    m_showing = false;
}

void TitleList::scrollToCurrent()
{
    if (m_current >= 0)
        m_grid->scrollTo(m_model->index(m_current, 0));
}
