#pragma once

#include <QObject>
#include <functional>

class QWidget;

// The check of a field that runs when the user leaves it for another control
// of its window (Tab, Enter, a click elsewhere). A box or a popup taking the
// focus for a moment is not leaving the field, and neither is the focus moved
// on because the field was just disabled (a save or a cancel closing the
// entry): its entry is over and is not checked again. The field ends its own
// focus handling before the check runs, so a check that gives the focus back
// to the field keeps it there. The filter lives as long as the field.
class ExitCheck : public QObject {
    Q_OBJECT
public:
    static void install(QWidget* field, std::function<void()> check);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ExitCheck(QWidget* field, std::function<void()> check);
    QWidget* m_field;
    std::function<void()> m_check;
};
