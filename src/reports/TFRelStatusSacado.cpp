#include "reports/TFRelStatusSacado.h"

#include "ui_TFRelStatusSacado.h"

#include "reports/PayerStatusReport.h"
#include "reports/ReportFrame.h"
#include "ui/MessageBox.h"

TFRelStatusSacado::TFRelStatusSacado(TDTM& dtm, QWidget* parent)
    : TFrmModeloRel(dtm, parent), m_ui(std::make_unique<Ui::TFRelStatusSacado>())
{
    m_ui->setupUi(filterArea());
    filterArea()->setObjectName(QStringLiteral("filterArea"));
    setObjectName(QStringLiteral("TFRelStatusSacado"));
    setWindowTitle(QStringLiteral("Sacados por Status"));
    resize(342, 119);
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
    TFrmModeloRel::BitBtn1Click();
    Result<QList<PayerReportRow>> rows = LoadPayerReport(dtm(), choice());
    if (!rows) {
        MessageBox::error(this, rows.error().fullText());
        return;
    }
    if (rows->isEmpty()) {
        MessageBox::information(this, NoRowsMessage());
        return;
    }
    preview(PayerStatusReportDocument(companyHeader(), qrTitulo(), *rows));
}
