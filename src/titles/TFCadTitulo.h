#pragma once

#include "titles/TitleRules.h"
#include "titles/TitleStore.h"

#include <QDialog>
#include <functional>
#include <memory>

class RegistryToolbar;
class TDTM;
class TitleList;
class TitlePanel;

namespace Ui {
class TFCadTitulo;
}

// The title registry: lists the open titles, shows the current one in the
// entry panel and adds, edits, retires and deletes titles of the three kinds.
// Opened modally from the main window, one instance per opening. The window
// wires its toolbar, its entry panel (TitlePanel) and its list (TitleList).
class TFCadTitulo : public QDialog {
    Q_OBJECT
public:
    explicit TFCadTitulo(TDTM& dtm, QWidget* parent = nullptr);
    ~TFCadTitulo() override;

    // The titles as the list holds them, in screen order, and the current one
    // (the record being entered while in entry mode).
    const QVector<Titulo>& listedTitles() const;
    int currentRow() const;
    Titulo currentTitle() const;
    bool isEntering() const { return m_state != State::Browse; }
    // Makes the listed title with that code the current one; false when the
    // list does not hold it (a title no longer open).
    bool locate(int codTitulo);

    // Prints the duplicata forms of the listed titles; called by the
    // "Duplicatas" button once the current title is a duplicata. Unless
    // replaced, it opens the printout QrBoleto in the print preview.
    using DuplicataPrinter = std::function<void(TFCadTitulo&)>;
    void setDuplicataPrinter(DuplicataPrinter printer) { m_duplicataPrinter = std::move(printer); }

    void IncluirExecute();
    void EditarExecute();
    void ExcluirExecute();
    // True when the title was saved.
    bool SalvarExecute();
    void CancelarExecute();
    void SairExecute();
    void BitBtn1Click();
    void BitBtn5Click();
    void BitBtn2Click();
    // "Importar NF-e": duplicatas and payers from invoice files, browse mode only.
    void ImportarNFeExecute();

protected:
    void showEvent(QShowEvent* event) override;

private:
    enum class State { Browse, Inserting, Editing };

    void FormCreate();
    void HabilitaBotoes(bool browsing);
    // False when the number was refused (the box shown, the field emptied).
    bool edtCodSacadoExit();
    void edtChequeExit();
    void GridDBTableView1CanFocusRecord();
    void qyTituloAfterPost();
    void showWriteError(const Error& error);
    void ImprimirDuplicatas();

    TDTM& m_dtm;
    TitleStore m_store;
    std::unique_ptr<Ui::TFCadTitulo> m_ui;
    RegistryToolbar* m_toolbar = nullptr;
    TitlePanel* m_panel = nullptr;
    TitleList* m_list = nullptr;
    State m_state = State::Browse;
    Titulo m_record; // the title being entered
    DuplicataPrinter m_duplicataPrinter;
};
