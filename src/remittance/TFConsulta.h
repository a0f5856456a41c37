#pragma once

#include "remittance/RemittanceService.h"

#include <QWidget>
#include <memory>

class DateEdit;
class QLineEdit;
class QWidget;
class TDTM;
class SelectionModel;

namespace Ui {
class TFConsulta;
}

// The title selection window: lists the open titles of an entry period,
// optionally of one payer, each ticked; "Gerar Arquivo" turns the ticked ones
// into one remittance and its export file. Modeless; destroyed when closed.
class TFConsulta : public QWidget {
    Q_OBJECT
public:
    explicit TFConsulta(TDTM& dtm, QWidget* parent = nullptr);
    ~TFConsulta() override;

    // The payer document the search is narrowed to (empty: all payers).
    QString payerKey() const { return m_payerKey; }

    // What a generation that leaves titles listed tells: the file, the
    // remittance number and how many titles it holds.
    static QString GeneratedNotice(const Remittance& remittance);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormCreate();
    void FormShow();
    void edtCodExit();
    void edtCodChange(const QString& text);
    void edtSacadoChange(int index);
    void BitBtn1Click();
    void BitBtn2Click();
    // afterFailure: a generation failed and said so; a search failing or
    // finding nothing adds no second box, and the titles still listed keep
    // their ticks.
    void PesquisarTitulos(bool afterGeneration = false, bool afterFailure = false);
    void GerarArquivo();

    void setPayerKey(const QString& key);
    void updateFooter();
    static bool isEmptyDate(const DateEdit* edit);

    TDTM& m_dtm;
    RemittanceService m_service;
    std::unique_ptr<Ui::TFConsulta> m_ui;
    SelectionModel* m_model = nullptr;
    QString m_payerKey;
    // The assignment-term number, shown when the layout is CNAB 444.
    QWidget* m_termoRow = nullptr;
    QLineEdit* m_termo = nullptr;
};
