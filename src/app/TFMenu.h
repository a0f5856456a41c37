#pragma once

#include "common/Result.h"

#include <QMainWindow>
#include <QPointer>
#include <memory>

class QLabel;
class QMdiArea;
class QMenu;
class QTimer;
class QToolButton;
class TDTM;
class TFConsulta;
class TFRemessas;

namespace Ui {
class TFMenu;
}

// The main window: connects the database, opens the company parameters
// record, makes the working folders, keeps the status-bar clock, and opens
// every other screen from its toolbar.
class TFMenu : public QMainWindow {
    Q_OBJECT
public:
    explicit TFMenu(TDTM& dtm, QWidget* parent = nullptr);
    ~TFMenu() override;

    TDTM& dtm() const { return m_dtm; }
    QMdiArea* mdiArea() const;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void FormCreate();
    // The window's part once connected (or not): the rights warning and the
    // parameters record, or the failure's box.
    void afterConnecting(const Status& connected);
    void FormShow();
    void Timer1Timer();
    // The toolbar's screens, in toolbar order.
    void ToolButton1Click();
    void ToolButton7Click();
    void ToolButton2Click();
    void ToolButton3Click();
    void ToolButton8Click();
    void ToolButton6Click();
    void CarteiraClick();
    QToolButton* addToolButton(const QString& objectName, const QString& caption, const QIcon& icon);
    void buildToolbar();
    void buildStatusBar();
    // The status-bar warning for a superuser's or the schema owner's login.
    void showExcessRights();

    TDTM& m_dtm;
    std::unique_ptr<Ui::TFMenu> m_ui;
    QLabel* m_panels[4] = {};
    QLabel* m_image = nullptr;
    QLabel* m_rightsWarning = nullptr;
    QMenu* m_popupMenu = nullptr;
    QTimer* m_timer = nullptr;
    bool m_shown = false;
    // The one title selection window while it is open; empties itself when
    // the window is destroyed.
    QPointer<TFConsulta> m_consulta;
    // The one remittance history window while it is open.
    QPointer<TFRemessas> m_remessas;
};
