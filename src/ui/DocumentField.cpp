/*
 * Routes every way text enters a QLineEdit through a caller's filter, and also holds the
 * document-number exit rule and the key filter for document fields. FilterDocumentInput() installs
 * a DocumentInput on the field. That object handles key presses, the context menu's paste and
 * drops by running the filter and inserting only what it keeps. Keys the filter leaves as they are
 * go to the field untouched.
 */
#include "ui/DocumentField.h"

#include "ui/MessageBox.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <memory>

namespace {

// Parented to its field, so it lives and dies with it.
class DocumentInput final : public QObject {
public:
    DocumentInput(QLineEdit* field, DocumentInputFilter filter)
        : QObject(field)
        , m_field(field)
        , m_filter(std::move(filter))
    {
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != m_field)
            return false;
        switch (event->type()) {
        case QEvent::KeyPress:
            return keyPress(static_cast<QKeyEvent*>(event));
        case QEvent::ContextMenu:
            return contextMenu(static_cast<QContextMenuEvent*>(event));
        case QEvent::Drop:
            return drop(static_cast<QDropEvent*>(event));
        default:
            return false;
        }
    }

private:
    // Inserts what the filter keeps in place of the selection, as a paste.
    void insertFiltered(const QString& text)
    {
        // A read-only field takes nothing, as its own paste would.
        if (m_field->isReadOnly())
            return;
        const QString kept = m_filter(text);
        // An empty result drops the text; insert() replaces the selection as a user edit would.
        if (!kept.isEmpty())
            m_field->insert(kept);
    }

    bool keyPress(QKeyEvent* key)
    {
        // Paste matches every platform binding, such as Ctrl+V and Shift+Ins; the key is consumed
        // whether or not anything is kept.
        if (key->matches(QKeySequence::Paste)) {
            insertFiltered(QGuiApplication::clipboard()->text());
            return true;
        }
        const QString typed = key->text();
        // Backspace, arrows and Ctrl or Alt shortcuts carry no printable text of their own and
        // reach the field unchanged.
        if (typed.isEmpty() || !typed.at(0).isPrint() || (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
            return false;
        // With FilterDocumentKey, "5" comes back as "5" and the field types it, while "a" comes
        // back as "A", which is inserted instead.
        if (m_filter(typed) == typed)
            return false; // the field types it itself
        insertFiltered(typed);
        return true;
    }

    // The field's own menu, its paste taking the filtered way.
    bool contextMenu(QContextMenuEvent* event)
    {
        // The menu is deleted when exec() returns.
        const std::unique_ptr<QMenu> menu(m_field->createStandardContextMenu());
        // The entry that pastes is the one wired to the field's paste(),
        // whichever way this Qt wired it.
        for (QAction* action : menu->actions()) {
            // disconnect() answers true only where that connection existed, which marks the paste
            // entry whichever connection syntax built the menu.
            const bool paste = QObject::disconnect(action, &QAction::triggered, m_field, &QLineEdit::paste)
                || QObject::disconnect(action, SIGNAL(triggered()), m_field, SLOT(paste()))
                || QObject::disconnect(action, SIGNAL(triggered(bool)), m_field, SLOT(paste()));
            if (paste)
                connect(action, &QAction::triggered, this,
                    [this] { insertFiltered(QGuiApplication::clipboard()->text()); });
        }
        // Modal until the menu closes; answering true keeps the field from opening its own menu
        // too.
        menu->exec(event->globalPos());
        return true;
    }

    // A drop from elsewhere arrives filtered; the field places it as usual.
    // Text moved within the field passed the filter when it came in.
    bool drop(QDropEvent* event)
    {
        // A drop without text passes unchanged to the field.
        if (event->source() == m_field || !event->mimeData()->hasText())
            return false;
        // The stack copy is safe to point to, since the field handles the rebuilt event
        // synchronously within event().
        QMimeData kept;
        kept.setText(m_filter(event->mimeData()->text()));
        QDropEvent filtered(
            event->position(), event->possibleActions(), &kept, event->buttons(), event->modifiers(), event->type());
        filtered.setDropAction(event->dropAction());
        // Called through QObject, where event() is public; a direct call skips the event filters,
        // so this filter is not entered again.
        static_cast<QObject*>(m_field)->event(&filtered);
        // The drag source learns whether the filtered drop was taken and with which action.
        event->setAccepted(filtered.isAccepted());
        if (filtered.isAccepted())
            event->setDropAction(filtered.dropAction());
        return true;
    }

    QLineEdit* m_field;
    DocumentInputFilter m_filter;
};

} // namespace

bool ApplyDocumentNumberCheck(
    QWidget* parent, QLineEdit* field, const QString& textToTest, UnreadableCharacter unreadable)
{
    const DocumentCheck check = DocumentNumberCheck(textToTest, unreadable);
    switch (check.outcome) {
    case DocumentCheck::Outcome::Valid:
        return true;
    case DocumentCheck::Outcome::Invalid:
        // The field is emptied and refocused so the number is typed again.
        MessageBox::warning(parent, check.message);
        field->clear();
        field->setFocus();
        return false;
    case DocumentCheck::Outcome::ConversionError:
        // A conversion error leaves the field as it is.
        MessageBox::error(parent, check.message);
        return false;
    }
    // Reached only by a value outside the enum.
    return false;
}

QString FilterDocumentKey(const QString& typed)
{
    QString out;
    for (QChar c : typed) {
        // Only ASCII counts: "a-1" gives "A1", and accented letters or non-ASCII digits are
        // dropped.
        if (c.isDigit() && c.unicode() < 128)
            out.append(c);
        else if (c.unicode() < 128 && c.isLetter())
            out.append(c.toUpper());
    }
    return out;
}

void FilterDocumentInput(QLineEdit* field, DocumentInputFilter filter)
{
    field->installEventFilter(new DocumentInput(field, std::move(filter)));
}
