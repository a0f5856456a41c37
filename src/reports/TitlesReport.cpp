#include "reports/TitlesReport.h"

#include "common/BrazilianFormat.h"

#include <memory>

Result<PrintDocument> TitlesReportDocument(const CompanyHeader& company, const QString& caption,
                                           const QList<TitleReportRow>& rows, const QDateTime& printed)
{
    Result<BandedReport> frame = FrameReport(company, caption);
    if (!frame)
        return frame.error();
    BandedReport report = std::move(*frame);
    report.title = caption;

    const FontSpec heading = ReportFont(8, true);
    const FontSpec text = ReportFont(8);
    const double width = report.page.bandWidth();

    Band columns(QStringLiteral("ColumnHeaderBand1"), 6.1);
    columns.add(BandElement::line(QPointF(0, 0), QPointF(width, 0)));
    columns.add(BandElement::label(QStringLiteral("QRLabel1"), QRectF(2.1, 1.0, 20.6, 3.6), QStringLiteral("Número"),
                                   heading));
    columns.add(
        BandElement::label(QStringLiteral("QRLabel2"), QRectF(24.3, 1.0, 26, 3.6), QStringLiteral("Tipo"), heading));
    columns.add(BandElement::label(QStringLiteral("QRLabel3"), QRectF(52.9, 1.0, 26, 3.6),
                                   QStringLiteral("Data Entrada"), heading));
    columns.add(BandElement::label(QStringLiteral("QRLabel4"), QRectF(80.4, 1.0, 19, 3.6), QStringLiteral("Vencimento"),
                                   heading));
    columns.add(BandElement::label(QStringLiteral("QRLabel5"), QRectF(100.0, 1.0, 72, 3.6), QStringLiteral("Sacado"),
                                   heading));
    columns.add(BandElement::label(QStringLiteral("QRLabel6"), QRectF(177.5, 1.0, 20.9, 3.6), QStringLiteral("Valor"),
                                   heading, Qt::AlignRight));
    columns.add(BandElement::line(QPointF(0.8, 5.0), QPointF(199.2, 5.0), 0.2, Qt::DotLine));
    report.pageHeader << columns;

    // The rows are shared with the text sources, which run while the document is built.
    auto data = std::make_shared<const QList<TitleReportRow>>(rows);
    Band detail(QStringLiteral("DetailBand1"), 5.0);
    detail.add(BandElement::field(
        QStringLiteral("NUM_TITULO"), QRectF(2.1, 0.5, 20.6, 3.8),
        [data](const BandContext& c) { return data->at(c.row).numTitulo; }, text));
    // QRDBText2Print: the kind in words.
    detail.add(BandElement::field(
                   QStringLiteral("TIPO_TITULO"), QRectF(24.3, 0.5, 20, 3.8),
                   [data](const BandContext& c) { return TitleKindWords(data->at(c.row).tipoTitulo); }, text)
                   .autoWidth());
    detail.add(BandElement::field(
                   QStringLiteral("DATA_ENTRADA"), QRectF(52.9, 0.5, 15, 3.8),
                   [data](const BandContext& c) { return ReportDateText(data->at(c.row).dataEntrada); }, text)
                   .autoWidth());
    detail.add(BandElement::field(
                   QStringLiteral("VENCIMENTO"), QRectF(80.4, 0.5, 15, 3.8),
                   [data](const BandContext& c) { return ReportDateText(data->at(c.row).vencimento); }, text)
                   .autoWidth());
    detail.add(BandElement::field(
        QStringLiteral("NOME_SACADO"), QRectF(99.5, 0.5, 72.2, 3.8),
        [data](const BandContext& c) { return data->at(c.row).nomeSacado; }, text));
    detail.add(BandElement::field(
        QStringLiteral("VALOR_TITULO"), QRectF(177.5, 0.5, 20.9, 3.8),
        [data](const BandContext& c) { return FormatAmount(data->at(c.row).valorTitulo); }, text, Qt::AlignRight));
    report.detail = std::move(detail);
    report.rowCount = int(rows.size());

    double total = 0;
    for (const TitleReportRow& row : rows)
        total += row.valorTitulo;
    Band summary(QStringLiteral("SummaryBand1"), 5.3);
    summary.add(BandElement::line(QPointF(0, 0), QPointF(width, 0)));
    summary.add(
        BandElement::label(QStringLiteral("QRLabel7"), QRectF(2.1, 0.8, 15, 3.8), QStringLiteral("Total"), heading));
    summary.add(BandElement::label(QStringLiteral("QRExpr1"), QRectF(178.3, 0.8, 199.5 - 178.3, 3.8),
                                   FormatAmount(total), text, Qt::AlignRight));
    report.summary = std::move(summary);

    return report.build(printed);
}
