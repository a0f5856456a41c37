#pragma once

#include "payers/ActivePayers.h"
#include "titles/TitleRules.h"
#include "titles/TitleStore.h"

#include <QObject>
#include <functional>
#include <optional>

class QWidget;

namespace Ui {
class TFCadTitulo;
}

// The title screen's entry panel: a title shown in the payer's, the kind's
// and the title's fields and read back from them, the payer chosen by name,
// and the group of the title's kind (rgTipo: gbDuplicata or gbCheque) shown,
// open for typing while a title is entered and read-only while browsing.
class TitlePanel : public QObject {
    Q_OBJECT
public:
    // `entering` tells whether a title is being entered now.
    TitlePanel(Ui::TFCadTitulo& ui, QWidget* window, std::function<bool()> entering);

    // The active payers the name combo offers.
    void setPayers(ActivePayers payers);
    const ActivePayers& payers() const { return m_payers; }
    // COD_SACADO of the payer chosen in the name combo, 0 when none is.
    int chosenPayerCode() const;
    void showPayerOf(const QString& cpfCnpj);

    std::optional<TitleKind> kind() const;
    void setKind(std::optional<TitleKind> kind);

    void showRecord(const Titulo& t);
    // The fields as the save's checks read them.
    TitleEntry entry() const;
    // `base` (the title being entered) with the fields' values.
    Titulo record(const Titulo& base) const;

    // A new title shown for entry, a duplicata entered today by default.
    void openNew(const Titulo& record);
    // The current title open for editing.
    void openForEdit();
    // Leaving an entry: hideKindGroups and disableEntryGroups close the
    // entry's groups, showKindGroup then shows the current title's own group
    // read-only.
    void hideKindGroups();
    void disableEntryGroups();
    void showKindGroup();
    // The kind groups read-only, as when the grid moves to another title.
    void disableKindGroups();
    // The focus given to the control a save's check names.
    void focusControl(const QString& objectName);

private:
    void rgTipoChange(TitleKind kind);
    void EdtSacadoChange(int index);

    Ui::TFCadTitulo& m_ui;
    QWidget* m_window;
    std::function<bool()> m_entering;
    ActivePayers m_payers; // the payer combo's rows, which also name the listed titles
};
