#pragma once

#include <QObject>
#include <QVector>
#include <functional>

class QAction;
class QToolButton;
class QWidget;

// The toolbar of a registry window (payers, titles): the buttons of Incluir,
// Editar, Excluir, Salvar, Cancelar and Sair, enabled by the window's mode.
// While browsing, the buttons that start an entry or remove a row are
// enabled; while a row is entered, those that end the entry. Sair is offered
// in both modes unless the window says otherwise.
//
// Each button triggers an action of the window, named after the command,
// captioned as the button and holding its function key. Only the buttons
// change with the mode, never the actions, so the keys keep working: each
// handler decides for itself whether its command applies now. Escape is no
// command of a registry window: the window closes through Sair or its title
// bar only, so a row being entered is never dropped without a word.
class RegistryToolbar : public QObject {
    Q_OBJECT
public:
    enum class Command { Incluir, Editar, Excluir, Salvar, Cancelar, Sair };

    explicit RegistryToolbar(QWidget* window);

    QAction* add(Command command, QToolButton* button, int key, std::function<void()> handler);
    // A button offered only while browsing: Sair on a window that is left
    // with no entry open, or a window's own command such as an import.
    void addBrowsingOnly(QToolButton* button);

    void setBrowsing(bool browsing);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* m_window;
    QVector<QToolButton*> m_browsing;
    QVector<QToolButton*> m_entering;
};
