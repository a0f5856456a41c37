/*
 * Builds the read-only trail window and the button that opens it. openForTitle and openForPayer
 * read the trail, or use an empty list for a key of zero or less, then hand the result to
 * showTrail. showTrail shows the error box on failure, or creates a TFHistorico over the parent
 * that frees itself on closing. The constructor fills a five-column table, one row per entry.
 * addButton places a look-alike button beside an existing toolbar button, either in its box layout
 * or by position.
 */
#include "audit/TFHistorico.h"

#include "common/BrazilianFormat.h"
#include "ui/Icons.h"
#include "ui/MessageBox.h"

#include <QBoxLayout>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>

namespace {

// The layout, somewhere under `layout`, that holds `widget` directly.
QBoxLayout* boxHolding(QLayout* layout, QWidget* widget)
{
    // A depth-first search through nested layouts that returns the first box layout holding the
    // widget directly. A widget in a grid or another kind of layout is not found, and the result
    // is null.
    if (!layout)
        return nullptr;
    if (auto* box = qobject_cast<QBoxLayout*>(layout); box && box->indexOf(widget) >= 0)
        return box;
    for (int i = 0; i < layout->count(); ++i) {
        if (QBoxLayout* found = boxHolding(layout->itemAt(i)->layout(), widget))
            return found;
    }
    return nullptr;
}

void showTrail(const Result<QVector<AuditEntry>>& entries, const QString& caption, QWidget* parent)
{
    // A failed read opens no window; only the error text is shown.
    if (!entries) {
        MessageBox::error(parent, entries.error().fullText());
        return;
    }
    auto* window = new TFHistorico(caption, *entries, parent);
    // Shown without blocking, so each call makes a new window that is deleted when it closes.
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
}

} // namespace

TFHistorico::TFHistorico(const QString& caption, const QVector<AuditEntry>& entries, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TFHistorico"));
    setWindowTitle(caption);
    resize(780, 420);
    auto* layout = new QVBoxLayout(this);

    // Row count is set up front from the entries; setItem then fills every cell.
    auto* grid = new QTableWidget(int(entries.size()), 5, this);
    grid->setObjectName(QStringLiteral("grdHistorico"));
    grid->setHorizontalHeaderLabels({ QStringLiteral("Quando"), QStringLiteral("Usuário"), QStringLiteral("Estação"),
        QStringLiteral("Operação"), QStringLiteral("Alterações") });
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setWordWrap(true);
    grid->verticalHeader()->hide();
    grid->horizontalHeader()->setStretchLastSection(true);
    for (int row = 0; row < entries.size(); ++row) {
        const AuditEntry& e = entries.at(row);
        const QString cells[] = { FormatDateTime(e.quando), e.usuario, AuditStationWords(e.estacao),
            AuditOperationWords(e.operacao), e.changes.join(QLatin1Char('\n')) };
        for (int column = 0; column < 5; ++column) {
            auto* item = new QTableWidgetItem(cells[column]);
            item->setTextAlignment(Qt::AlignLeft | Qt::AlignTop);
            grid->setItem(row, column, item);
        }
    }
    // Sized after filling, so the changes cell, joined with line breaks, shows all of its lines.
    grid->resizeColumnsToContents();
    grid->resizeRowsToContents();
    layout->addWidget(grid);

    // An empty trail still shows the empty table, with this label below it.
    if (entries.isEmpty()) {
        auto* none = new QLabel(QStringLiteral("Nenhuma alteração registrada."), this);
        none->setObjectName(QStringLiteral("lblSemHistorico"));
        layout->addWidget(none);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->button(QDialogButtonBox::Close)->setText(QStringLiteral("Fechar"));
    // Close carries the reject role, so it emits rejected. It is routed to close(), the path that
    // frees the window under WA_DeleteOnClose.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::close);
    layout->addWidget(buttons);
}

void TFHistorico::openForTitle(TDTM& dtm, int codTitulo, QWidget* parent)
{
    const QString caption = QStringLiteral("Histórico do título %1").arg(codTitulo);
    // A key of 0 or less skips the query entirely and shows an empty window.
    showTrail(codTitulo > 0 ? AuditTrail(dtm).ofTitle(codTitulo) : QVector<AuditEntry>(), caption, parent);
}

void TFHistorico::openForPayer(TDTM& dtm, int codSacado, QWidget* parent)
{
    const QString caption = QStringLiteral("Histórico do sacado %1").arg(codSacado);
    showTrail(codSacado > 0 ? AuditTrail(dtm).ofPayer(codSacado) : QVector<AuditEntry>(), caption, parent);
}

QToolButton* TFHistorico::addButton(QToolButton* neighbour, std::function<void()> open)
{
    // The new button becomes a child of the neighbour's parent, whether or not that parent has a
    // layout.
    QWidget* bar = neighbour->parentWidget();
    auto* button = new QToolButton(bar);
    button->setObjectName(QStringLiteral("tbHistorico"));
    button->setText(QStringLiteral("Histórico"));
    button->setToolTip(QStringLiteral("Quem alterou este registro, quando, de qual estação e o quê"));
    button->setIcon(ThemeIcon(QStringLiteral("document-open-recent"), QStyle::SP_FileDialogDetailedView));
    button->setToolButtonStyle(neighbour->toolButtonStyle());
    button->setAutoRaise(neighbour->autoRaise());
    button->setFocusPolicy(neighbour->focusPolicy());
    button->setIconSize(neighbour->iconSize());
    // With a box layout, the button is inserted at the index just after the neighbour.
    if (QBoxLayout* box = boxHolding(bar->layout(), neighbour)) {
        box->insertWidget(box->indexOf(neighbour) + 1, button);
    } else {
        // A toolbar of fixed places: the next place to the right, within the bar.
        const QRect beside = neighbour->geometry();
        const int x = beside.right() + 3;
        button->setGeometry(x, beside.y(), qMin(beside.width(), bar->width() - x - 2), beside.height());
    }
    // Needed because the button can be created after its parent is already visible.
    button->show();
    // The lambda owns the callback. Using the button as context ends the connection when the
    // button is destroyed.
    QObject::connect(button, &QToolButton::clicked, button, [open = std::move(open)] { open(); });
    return button;
}
