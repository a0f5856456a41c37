/*
 * Lays out the payer status report on the shared frame: column headings, one detail line per row
 * with code, name and document, and a summary holding the row count. PayerStatusReportDocument
 * only adds the print time and builds it.
 */
#include "reports/PayerStatusReport.h"

#include <memory>

BandedReport PayerStatusReport(const CompanyHeader& company, const QString& caption, const QList<PayerReportRow>& rows)
{
    BandedReport report = FrameReport(company, caption, 5.6);
    report.title = QStringLiteral("Relatório Sacados");
    const double width = report.page.bandWidth();

    report.pageHeader << ColumnHeaderBand(
        {
            { QStringLiteral("QRLabel1"), QRectF(2.1, 1.0, 12, 3.6), QStringLiteral("Código") },
            { QStringLiteral("QRLabel2"), QRectF(14.8, 1.0, 72, 3.6), QStringLiteral("Nome") },
            { QStringLiteral("QRLabel3"), QRectF(88.9, 1.0, 40.5, 3.6), QStringLiteral("Cpf/Cnpj") },
        },
        width);

    // The rows are copied into a shared list that the field lambdas capture, so the report keeps
    // its data after this call returns; each lambda reads the row the band context names.
    const auto data = std::make_shared<const QList<PayerReportRow>>(rows);
    const FontSpec font = ReportFont(8);
    Band detail(QStringLiteral("DetailBand1"), 5.0);
    detail.add(BandElement::field(
        QStringLiteral("COD_SACADO"), QRectF(2.1, 0.5, 10.8, 3.8),
        [data](const BandContext& c) { return QString::number(data->at(c.row).codSacado); }, font)
                   .fits());
    detail.add(BandElement::field(
        QStringLiteral("NOME_SACADO"), QRectF(14.8, 0.5, 72.2, 3.8),
        [data](const BandContext& c) { return data->at(c.row).nomeSacado; }, font)
                   .fits());
    detail.add(BandElement::field(
        QStringLiteral("CPF_CNPJ"), QRectF(88.9, 0.5, 40.5, 3.8),
        [data](const BandContext& c) { return data->at(c.row).cpfCnpj; }, font)
                   .fits());
    report.detail = std::move(detail);
    // The count of rows the detail lambdas index into; it matches the copied list.
    report.rowCount = int(rows.size());

    // The value box spans 188.4 to 197.9 mm, 9.5 mm, and widens leftwards for a longer count.
    report.summary = TotalBand(QStringLiteral("QRLabel4"), 188.4, 197.9, QString::number(rows.size()), width);

    return report;
}

Result<PrintDocument> PayerStatusReportDocument(
    const CompanyHeader& company, const QString& caption, const QList<PayerReportRow>& rows, const QDateTime& printed)
{
    return PayerStatusReport(company, caption, rows).build(printed);
}
