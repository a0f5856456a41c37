#include "ui/EnterAsTab.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QRadioButton>
#include <QWidget>

namespace {

// The checked option of the exclusive radio group a button belongs to (its
// button group, or its auto-exclusive siblings); nullptr when none is.
QAbstractButton* checkedOption(const QAbstractButton* button)
{
    if (const QButtonGroup* group = button->group())
        return group->exclusive() ? group->checkedButton() : nullptr;
    if (!button->autoExclusive() || !button->parentWidget())
        return nullptr;
    const auto siblings = button->parentWidget()->findChildren<QAbstractButton*>(Qt::FindDirectChildrenOnly);
    for (QAbstractButton* sibling : siblings) {
        if (sibling->autoExclusive() && sibling->isCheckable() && sibling->isChecked())
            return sibling;
    }
    return nullptr;
}

} // namespace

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
    if (event->type() == QEvent::FocusIn) {
        enteringRadioGroup(watched, static_cast<QFocusEvent*>(event)->reason());
        return false;
    }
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
        // A focused push or tool button is pressed by Enter, as by Space;
        // from every other control Enter moves on.
        auto* button = qobject_cast<QAbstractButton*>(focus);
        if (button && !qobject_cast<QRadioButton*>(button) && !qobject_cast<QCheckBox*>(button)) {
            if (button->isEnabled())
                button->click();
            return true;
        }
        QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        QApplication::sendEvent(focus, &tab);
    }
    return true;
}

// Moving into a radio group by the keyboard lands on its chosen option, as
// in any radio group: from there the arrow keys choose, and Tab or Enter
// leave the group instead of walking through its other options.
void EnterAsTab::enteringRadioGroup(QObject* watched, Qt::FocusReason reason)
{
    if (reason != Qt::TabFocusReason && reason != Qt::BacktabFocusReason && reason != Qt::OtherFocusReason)
        return;
    auto* option = qobject_cast<QRadioButton*>(watched);
    if (!option || !inWindow(option) || option->isChecked())
        return;
    QAbstractButton* chosen = checkedOption(option);
    if (chosen && chosen != option && chosen->isEnabled() && chosen->isVisible())
        chosen->setFocus(reason);
}
