#include "reports/PayerStatusReport.h"

#include <memory>

Result<PrintDocument> PayerStatusReportDocument(const CompanyHeader& company, const QString& caption,
                                                const QList<PayerReportRow>& rows, const QDateTime& printed)
{
    Result<BandedReport> frame = FrameReport(company, caption, 5.6);
    if (!frame)
        return frame.error();
    BandedReport report = std::move(*frame);
    report.title = QStringLiteral("Relatório Sacados");

    const FontSpec heading = ReportFont(8, true);
    const FontSpec text = ReportFont(8);
    const double width = report.page.bandWidth();

    Band columns(QStringLiteral("ColumnHeaderBand1"), 6.1);
    columns.add(BandElement::line(QPointF(0, 0), QPointF(width, 0)));
    columns.add(BandElement::label(QStringLiteral("QRLabel1"), QRectF(2.1, 1.0, 12, 3.6), QStringLiteral("Código"),
                                   heading));
    columns.add(
        BandElement::label(QStringLiteral("QRLabel2"), QRectF(14.8, 1.0, 72, 3.6), QStringLiteral("Nome"), heading));
    columns.add(BandElement::label(QStringLiteral("QRLabel3"), QRectF(88.9, 1.0, 40.5, 3.6),
                                   QStringLiteral("Cpf/Cnpj"), heading));
    columns.add(BandElement::line(QPointF(0.8, 5.0), QPointF(199.2, 5.0), 0.2, Qt::DotLine));
    report.pageHeader << columns;

    auto data = std::make_shared<const QList<PayerReportRow>>(rows);
    Band detail(QStringLiteral("DetailBand1"), 5.0);
    detail.add(BandElement::field(
        QStringLiteral("COD_SACADO"), QRectF(2.1, 0.5, 10.8, 3.8),
        [data](const BandContext& c) { return QString::number(data->at(c.row).codSacado); }, text));
    detail.add(BandElement::field(
        QStringLiteral("NOME_SACADO"), QRectF(14.8, 0.5, 72.2, 3.8),
        [data](const BandContext& c) { return data->at(c.row).nomeSacado; }, text));
    detail.add(BandElement::field(
        QStringLiteral("CPF_CNPJ"), QRectF(88.9, 0.5, 40.5, 3.8),
        [data](const BandContext& c) { return data->at(c.row).cpfCnpj; }, text));
    report.detail = std::move(detail);
    report.rowCount = int(rows.size());

    Band summary(QStringLiteral("SummaryBand1"), 5.3);
    summary.add(BandElement::line(QPointF(0, 0), QPointF(width, 0)));
    summary.add(
        BandElement::label(QStringLiteral("QRLabel4"), QRectF(2.1, 0.8, 15, 3.8), QStringLiteral("Total"), heading));
    summary.add(BandElement::label(QStringLiteral("QRExpr1"), QRectF(188.4, 0.8, 197.9 - 188.4, 3.8),
                                   QString::number(rows.size()), text, Qt::AlignRight));
    report.summary = std::move(summary);

    return report.build(printed);
}
