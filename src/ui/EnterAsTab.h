#pragma once

#include <QObject>

class QWidget;

// The Enter key moves the focus to the next control, as Tab does, in every
// control of one window, also of a child window inside the main window. The
// filter lives as long as the window.
class EnterAsTab : public QObject {
    Q_OBJECT
public:
    static void install(QWidget* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit EnterAsTab(QWidget* window);
    bool inWindow(const QWidget* widget) const;
    QWidget* m_window;
};
