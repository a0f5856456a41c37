#pragma once

#include "payers/CepLookup.h"
#include "payers/PayerStore.h"
#include "ui/RowTableModel.h"

#include <QDialog>
#include <memory>

class QLineEdit;
class RegistryToolbar;
class TDTM;

namespace Ui {
class TFCadSacado;
}

// The payer registry: the list of active and inactive payers, and the detail
// page where one is added or edited. Opened modally from the main window.
class TFCadSacado : public QDialog {
    Q_OBJECT
public:
    explicit TFCadSacado(TDTM& dtm, QWidget* parent = nullptr);
    ~TFCadSacado() override;

    // The rows listed, in list order (the grid's model).
    const QVector<Payer>& rows() const { return m_model->rows(); }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    enum class State { Browsing, Inserting, Editing };

    void FormCreate();
    void tsListagemShow();
    void tsCadastroShow();
    void AjustaBotoes(bool listing);

    void IncluirExecute();
    void EditarExecute();
    void ExcluirExecute();
    void SairExecute();
    void SalvarExecute();
    void CancelarExecute();

    QString edtCPFCNPJKeyPress(const QLineEdit* field, const QString& text) const;
    bool edtCPFCNPJExit();
    void DBEdit10ButtonClick();
    void LocalizaCep(const QString& cep);
    void ACBrCEPBuscaEfetuada(const QVector<CepAddress>& addresses);

    // The detail controls from a row and back.
    void showRow(const Payer& row);
    Payer rowFromControls() const;
    int currentRow() const;
    void selectRow(int row);
    void showListPage();

    TDTM& m_dtm;
    std::unique_ptr<Ui::TFCadSacado> m_ui;
    PayerStore m_store;
    RowTableModel<Payer>* m_model = nullptr;
    RegistryToolbar* m_toolbar = nullptr;
    State m_state = State::Browsing;
    Payer m_before; // the row as it was when the insert or edit started
    int m_editRow = -1; // its place in the list while editing
    QString m_shownEstado; // the state code the combo showed for m_before
    bool m_inExit = false;
    // The number the exit check last accepted, or the stored one: a save
    // checks a number first only when it is neither.
    QString m_checkedNumber;
};
