/*
 * Builds the command toolbar of a registry window. Each button added gets a window-level action
 * that carries its object name, theme icon, function key and handler, and the button then joins
 * either the browsing group or the entering group. setBrowsing enables one group and disables the
 * other, while the actions themselves stay enabled in both modes, so a command's key reaches its
 * handler even when its button is greyed. The toolbar is a child of the window and filters the
 * window's key presses to swallow Escape.
 */
#include "ui/RegistryToolbar.h"

#include "ui/Icons.h"

#include <QAction>
#include <QKeyEvent>
#include <QToolButton>

namespace {

// What a command looks like: its action's object name, its theme icon name, and the standard style
// pixmap handed to ThemeIcon as the fallback.
struct CommandLook {
    const char* name;
    const char* icon;
    QStyle::StandardPixmap fallback;
};

CommandLook lookOf(RegistryToolbar::Command command)
{
    using Command = RegistryToolbar::Command;
    switch (command) {
    case Command::Incluir:
        return { "Incluir", "document-new", QStyle::SP_FileIcon };
    case Command::Editar:
        return { "Editar", "document-edit", QStyle::SP_FileDialogContentsView };
    case Command::Excluir:
        return { "Excluir", "edit-delete", QStyle::SP_TrashIcon };
    case Command::Salvar:
        return { "Salvar", "document-save", QStyle::SP_DialogSaveButton };
    case Command::Cancelar:
        return { "Cancelar", "dialog-cancel", QStyle::SP_DialogCancelButton };
    case Command::Sair:
        // Sair breaks out to the return after the switch, so Sair, and any value the switch does
        // not list, gets Sair's look.
        break;
    }
    return { "Sair", "application-exit", QStyle::SP_DialogCloseButton };
}

} // namespace

RegistryToolbar::RegistryToolbar(QWidget* window)
    : QObject(window)
    , m_window(window)
{
    // Filtering the window's own events stops Escape before the window's own key handling can act
    // on it.
    window->installEventFilter(this);
}

bool RegistryToolbar::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_window && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        // Accepting the event and returning true consume it, so Escape goes no further.
        event->accept();
        return true;
    }
    return false;
}

QAction* RegistryToolbar::add(Command command, QToolButton* button, int key, std::function<void()> handler)
{
    const CommandLook look = lookOf(command);
    // The caption is read from the button as it stands, so the button must already have its text
    // when add is called.
    auto* action = new QAction(ThemeIcon(QLatin1String(look.icon), look.fallback), button->text(), m_window);
    action->setObjectName(QLatin1String(look.name));
    // key is a Qt key code: Qt::Key_F2, for example, gives the shortcut F2.
    action->setShortcut(QKeySequence(key));
    action->setShortcutContext(Qt::WindowShortcut);
    m_window->addAction(action); // the key works wherever the focus is in the window
    button->setIcon(action->icon());
    // The click goes through trigger, so a click and the key run the same single connection to the
    // handler.
    connect(button, &QToolButton::clicked, action, &QAction::trigger);
    connect(action, &QAction::triggered, this, [handler = std::move(handler)] { handler(); });
    // Sair added here joins neither group and stays enabled in both modes; addBrowsingOnly is what
    // ties a button to browsing.
    if (command == Command::Salvar || command == Command::Cancelar)
        m_entering.append(button);
    else if (command != Command::Sair)
        m_browsing.append(button);
    return action;
}

void RegistryToolbar::addBrowsingOnly(QToolButton* button)
{
    m_browsing.append(button);
}

void RegistryToolbar::setBrowsing(bool browsing)
{
    // setBrowsing(true) enables Incluir, Editar, Excluir and the browsing-only buttons and
    // disables Salvar and Cancelar; false does the reverse. Until the first call, every button
    // keeps the enabled state it had.
    for (QToolButton* button : std::as_const(m_browsing))
        button->setEnabled(browsing);
    for (QToolButton* button : std::as_const(m_entering))
        button->setEnabled(!browsing);
}
