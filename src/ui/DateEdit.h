#pragma once

#include <QDate>
#include <QLineEdit>

class QCalendarWidget;

// A date edit that may be left empty: "dd/mm/aaaa" typed through a mask, or
// picked from a calendar that drops down from the button at its right.
// An empty or impossible text has no date.
class DateEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit DateEdit(QWidget* parent = nullptr);

    // The date shown; an invalid QDate when the text is empty or no date.
    QDate date() const;
    void setDate(const QDate& date);
    void clearDate() { setDate(QDate()); }

private:
    void dropDownCalendar();
};
