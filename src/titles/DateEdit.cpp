/*
 * Attaches a trailing calendar action to a date field. Each trigger creates a new popup calendar
 * owned by the field, opens it on the field's date or on today, places it under the field, and
 * deletes it when it closes.
 */
#include "titles/DateEdit.h"

#include "common/BrazilianFormat.h"
#include "titles/TitleStore.h"
#include "ui/Icons.h"

#include <QAction>
#include <QCalendarWidget>
#include <QLineEdit>

void AddCalendarDropDown(QLineEdit* dateEdit)
{
    QAction* drop = dateEdit->addAction(
        ThemeIcon(QStringLiteral("x-office-calendar"), QStyle::SP_ArrowDown), QLineEdit::TrailingPosition);
    QObject::connect(drop, &QAction::triggered, dateEdit, [dateEdit] {
        auto* calendar = new QCalendarWidget(dateEdit);
        calendar->setWindowFlags(Qt::Popup);
        calendar->setAttribute(Qt::WA_DeleteOnClose);
        // A date that is partly typed or cannot be read is invalid, so the calendar opens on
        // today.
        const QDate shown = ParseEntryDate(dateEdit->displayText());
        calendar->setSelectedDate(shown.isValid() ? shown : QDate::currentDate());
        QObject::connect(calendar, &QCalendarWidget::clicked, dateEdit, [dateEdit, calendar](const QDate& d) {
            dateEdit->setText(FormatDate(d));
            calendar->close();
        });
        calendar->move(dateEdit->mapToGlobal(QPoint(0, dateEdit->height())));
        calendar->show();
    });
}
