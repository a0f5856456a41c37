#pragma once

#include "invoices/InvoiceImport.h"

#include <QDialog>
#include <memory>

class TDTM;
template <class Row> class RowTableModel;

namespace Ui {
class TFImportarNFe;
}

// The review of an NF-e import: one line per duplicata with what will happen
// to it, and the totals. "Importar" accepts; "Cancelar" or closing the window
// writes nothing.
class TFImportarNFe : public QDialog {
    Q_OBJECT
public:
    TFImportarNFe(const ImportRun& run, QWidget* parent = nullptr);
    ~TFImportarNFe() override;

    // The whole import from the title screen: asks for the files, shows the
    // review and, when accepted, writes and tells what was entered. True
    // when anything may have been written (the caller re-reads its list).
    static bool ImportarArquivos(TDTM& dtm, QWidget* parent);

    void ImportarClick();
    void CancelarClick();

private:
    std::unique_ptr<Ui::TFImportarNFe> m_ui;
    RowTableModel<ImportLine>* m_model = nullptr;
};
