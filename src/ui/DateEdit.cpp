/*
 * A QLineEdit whose masked text is read and written as dd/MM/yyyy, with a trailing calendar action
 * that opens a popup below the field and writes the chosen day back through setDate().
 */
#include "ui/DateEdit.h"

#include "common/BrazilianFormat.h"
#include "ui/Icons.h"

#include <QAction>
#include <QCalendarWidget>
#include <QVBoxLayout>

DateEdit::DateEdit(QWidget* parent)
    : QLineEdit(parent)
{
    // '9' admits only a digit and does not require one, so the field can stay empty; unfilled
    // places show as '_'.
    setInputMask(QStringLiteral("99/99/9999;_"));
    QAction* drop
        = addAction(ThemeIcon(QStringLiteral("x-office-calendar"), QStyle::SP_ArrowDown), QLineEdit::TrailingPosition);
    drop->setObjectName(QStringLiteral("calendarButton"));
    connect(drop, &QAction::triggered, this, &DateEdit::dropDownCalendar);
}

QDate DateEdit::date() const
{
    // A partly typed or impossible day, such as 31/02 of any year, fails to parse and gives an
    // invalid QDate.
    return QDate::fromString(text(), QStringLiteral("dd/MM/yyyy"));
}

void DateEdit::setDate(const QDate& date)
{
    setText(FormatDate(date));
}

void DateEdit::dropDownCalendar()
{
    auto* popup = new QWidget(this, Qt::Popup);
    // Deleted with its calendar whenever it closes, whether by a chosen day, Esc or a click
    // outside.
    popup->setAttribute(Qt::WA_DeleteOnClose);
    auto* calendar = new QCalendarWidget(popup);
    // An empty or invalid field opens the calendar on today.
    calendar->setSelectedDate(date().isValid() ? date() : QDate::currentDate());
    auto* layout = new QVBoxLayout(popup);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(calendar);
    // A day is taken by a click, or by Enter on the day the arrow keys
    // reached; Esc closes the calendar without one.
    const auto take = [this, popup](const QDate& chosen) {
        setDate(chosen);
        popup->close();
    };
    connect(calendar, &QCalendarWidget::clicked, this, take);
    connect(calendar, &QCalendarWidget::activated, this, take);
    popup->move(mapToGlobal(QPoint(0, height())));
    calendar->setFocus();
    popup->show();
}
