/*
 * The payer status window: its radio buttons pick the status, and the print button loads the
 * matching payers and previews the report when there are rows to print.
 */
#include "reports/TFRelStatusSacado.h"

#include "reports/PayerStatusReport.h"
#include "reports/ReportFrame.h"
#include "ui_TFRelStatusSacado.h"

TFRelStatusSacado::TFRelStatusSacado(TDTM& dtm, QWidget* parent)
    : TFrmModeloRel(dtm, parent)
    , m_ui(std::make_unique<Ui::TFRelStatusSacado>())
{
    setUpReport(*m_ui, QStringLiteral("TFRelStatusSacado"), QStringLiteral("Sacados por Status"), QSize(342, 119));
}

TFRelStatusSacado::~TFRelStatusSacado() = default;

PayerStatusChoice TFRelStatusSacado::choice() const
{
    if (m_ui->rbAtivo->isChecked())
        return PayerStatusChoice::Ativo;
    if (m_ui->rbInativo->isChecked())
        return PayerStatusChoice::Inativo;
    if (m_ui->rbTodos->isChecked())
        return PayerStatusChoice::Todos;
    return PayerStatusChoice::None;
}

void TFRelStatusSacado::BitBtn1Click()
{
    // The base handler runs before the query.
    TFrmModeloRel::BitBtn1Click();
    const Result<QList<PayerReportRow>> rows = LoadPayerReport(dtm(), choice());
    if (hasRowsToPrint(rows))
        preview(PayerStatusReport(companyHeader(), qrTitulo(), *rows));
}
