#include "ui/EnterAsTab.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

void EnterAsTab::install(QWidget* window)
{
    qApp->installEventFilter(new EnterAsTab(window));
}

EnterAsTab::EnterAsTab(QWidget* window)
    : QObject(window)
    , m_window(window)
{
}

bool EnterAsTab::inWindow(const QWidget* widget) const
{
    // A child window inside the main window (a report) is not a window of
    // its own to Qt: its controls are those it holds, its drop-downs excluded.
    return widget == m_window || m_window->isAncestorOf(widget);
}

bool EnterAsTab::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || !inWindow(widget))
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
        || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    QWidget* focus = QApplication::focusWidget();
    if (focus && inWindow(focus)) {
        QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        QApplication::sendEvent(focus, &tab);
    }
    return true;
}
