#pragma once

#include "titles/TitleRules.h"
#include "titles/TitleStore.h"

#include <QDialog>
#include <functional>
#include <memory>

class RegistryToolbar;
class TDTM;
template <class Row> class RowTableModel;

namespace Ui {
class TFCadTitulo;
}

// The title registry: lists the open titles, shows the current one in the
// entry panel and adds, edits, retires and deletes titles of the three kinds.
// Opened modally from the main window, one instance per opening.
class TFCadTitulo : public QDialog {
    Q_OBJECT
public:
    explicit TFCadTitulo(TDTM& dtm, QWidget* parent = nullptr);
    ~TFCadTitulo() override;

    // The titles as the list holds them, in screen order, and the current one
    // (the record being entered while in entry mode).
    const QVector<Titulo>& listedTitles() const;
    int currentRow() const { return m_current; }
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
    void rgTipoChange(TitleKind kind);
    // False when the number was refused (the box shown, the field emptied).
    bool edtCodSacadoExit();
    void EdtSacadoChange(int index);
    void edtChequeExit();
    void GridDBTableView1CanFocusRecord();
    void qyTituloAfterPost();
    void showWriteError(const Error& error);
    void ImprimirDuplicatas();

    std::optional<TitleKind> kind() const;
    void setKind(std::optional<TitleKind> kind);
    void showRecord(const Titulo& t);
    void showPayerOf(const QString& cpfCnpj);
    void makeCurrent(int row);
    void hideKindGroups();
    void disableEntryGroups();
    void showKindGroup();
    void readList();
    TitleEntry entry() const;
    Titulo recordFromPanel() const;

    TDTM& m_dtm;
    TitleStore m_store;
    ActivePayers m_payers; // the payer combo's rows, which also name the listed titles
    std::unique_ptr<Ui::TFCadTitulo> m_ui;
    RowTableModel<Titulo>* m_model = nullptr;
    RegistryToolbar* m_toolbar = nullptr;
    State m_state = State::Browse;
    Titulo m_record; // the title being entered
    int m_current = -1;
    bool m_showing = false;
    bool m_listStale = false; // a write found the list out of date: read it again on leaving the entry
    DuplicataPrinter m_duplicataPrinter;
};
