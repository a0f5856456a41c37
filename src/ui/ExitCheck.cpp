/*
 * Runs a field's check when focus leaves it for real. The field's own focus-out handling runs
 * first, then the check.
 */
#include "ui/ExitCheck.h"

#include <QFocusEvent>
#include <QWidget>

void ExitCheck::install(QWidget* field, std::function<void()> check)
{
    field->installEventFilter(new ExitCheck(field, std::move(check)));
}

ExitCheck::ExitCheck(QWidget* field, std::function<void()> check)
    : QObject(field)
    , m_field(field)
    , m_check(std::move(check))
{
}

bool ExitCheck::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_field || event->type() != QEvent::FocusOut)
        return false;
    const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
    if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason || !m_field->isEnabled())
        return false;
    // The field finishes its focus-out first, so a check that refocuses it keeps the focus;
    // answering true stops a second delivery.
    static_cast<QObject*>(m_field)->event(event);
    m_check();
    return true;
}
