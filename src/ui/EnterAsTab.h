#pragma once

#include <QObject>

class QWidget;

// The keyboard of one window, also of a child window inside the main
// window: the Enter key moves the focus to the next control, as Tab does, and
// presses a focused push or tool button; a radio group entered by the
// keyboard takes the focus on its chosen option. The filter lives as long as
// the window.
class EnterAsTab : public QObject {
    Q_OBJECT
public:
    static void install(QWidget* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit EnterAsTab(QWidget* window);
    bool inWindow(const QWidget* widget) const;
    void enteringRadioGroup(QObject* watched, Qt::FocusReason reason);
    QWidget* m_window;
};
