/*
 * Builds the titles report on the common report frame: a page-header row of six column captions, a
 * detail band that repeats once per title, and a summary band with the sum of the amounts. The
 * rows are copied into a shared, read-only list, and every detail field's text source holds that
 * list and picks its row by the band context's row index while the layout runs.
 * TitlesReportDocument builds the report and lays it out at the given print time in one call.
 */
#include "reports/TitlesReport.h"

#include "common/BrazilianFormat.h"

#include <memory>

BandedReport TitlesReport(const CompanyHeader& company, const QString& caption, const QList<TitleReportRow>& rows)
{
    BandedReport report = FrameReport(company, caption);
    report.title = caption;
    // The band width is passed to the header and total bands so that both span the printable line
    // of this page.
    const double width = report.page.bandWidth();

    // Each caption shares its left edge with the field under it, e.g. "Número" at 2.1 over
    // NUM_TITULO at 2.1; only "Sacado" stands 0.5 mm to the right of its field (100.0 against
    // 99.5).
    report.pageHeader << ColumnHeaderBand(
        {
            { QStringLiteral("QRLabel1"), QRectF(2.1, 1.0, 20.6, 3.6), QStringLiteral("Número") },
            { QStringLiteral("QRLabel2"), QRectF(24.3, 1.0, 26, 3.6), QStringLiteral("Tipo") },
            { QStringLiteral("QRLabel3"), QRectF(52.9, 1.0, 26, 3.6), QStringLiteral("Data Entrada") },
            { QStringLiteral("QRLabel4"), QRectF(80.4, 1.0, 19, 3.6), QStringLiteral("Vencimento") },
            { QStringLiteral("QRLabel5"), QRectF(100.0, 1.0, 72, 3.6), QStringLiteral("Sacado") },
            { QStringLiteral("QRLabel6"), QRectF(177.5, 1.0, 20.9, 3.6), QStringLiteral("Valor"), Qt::AlignRight },
        },
        width);

    // The rows are shared with the text sources, which run while the document is built.
    const auto data = std::make_shared<const QList<TitleReportRow>>(rows);
    // The outer lambda takes a row-to-text function, and the inner one reads data->at(c.row), so
    // every row index the layout asks for must stay below the rowCount set further down.
    const auto column
        = [data](auto text) { return [data, text](const BandContext& c) { return text(data->at(c.row)); }; };
    const FontSpec font = ReportFont(8);
    // A long number or name, or a large amount, steps its font down and stays in its column.
    Band detail(QStringLiteral("DetailBand1"), 5.0);
    detail.add(BandElement::field(QStringLiteral("NUM_TITULO"), QRectF(2.1, 0.5, 20.6, 3.8),
        column([](const TitleReportRow& r) { return r.numTitulo; }), font)
                   .fits());
    // QRDBText2Print: the kind in words.
    detail.add(BandElement::field(QStringLiteral("TIPO_TITULO"), QRectF(24.3, 0.5, 20, 3.8),
        column([](const TitleReportRow& r) { return TitleKindWords(r.tipoTitulo); }), font)
                   .autoWidth());
    // The dates widen to their text rather than shrink, unlike the number, name and amount.
    detail.add(BandElement::field(QStringLiteral("DATA_ENTRADA"), QRectF(52.9, 0.5, 15, 3.8),
        column([](const TitleReportRow& r) { return ReportDateText(r.dataEntrada); }), font)
                   .autoWidth());
    detail.add(BandElement::field(QStringLiteral("VENCIMENTO"), QRectF(80.4, 0.5, 15, 3.8),
        column([](const TitleReportRow& r) { return ReportDateText(r.vencimento); }), font)
                   .autoWidth());
    detail.add(BandElement::field(QStringLiteral("NOME_SACADO"), QRectF(99.5, 0.5, 72.2, 3.8),
        column([](const TitleReportRow& r) { return r.nomeSacado; }), font)
                   .fits());
    detail.add(BandElement::field(QStringLiteral("VALOR_TITULO"), QRectF(177.5, 0.5, 20.9, 3.8),
        column([](const TitleReportRow& r) { return FormatAmount(r.valorTitulo); }), font, Qt::AlignRight)
                   .fits());
    report.detail = std::move(detail);
    // The detail band repeats this many times; it matches data's size because both come from the
    // same rows.
    report.rowCount = int(rows.size());

    // Every row counts, and an empty list gives 0: amounts of 100.50 and 49.50 sum to 150.
    double total = 0;
    for (const TitleReportRow& row : rows)
        total += row.valorTitulo;
    // The total's box runs from 178.3 to 199.5, under the "Valor" column that starts at 177.5.
    report.summary = TotalBand(QStringLiteral("QRLabel7"), 178.3, 199.5, FormatAmount(total), width);

    return report;
}

Result<PrintDocument> TitlesReportDocument(
    const CompanyHeader& company, const QString& caption, const QList<TitleReportRow>& rows, const QDateTime& printed)
{
    // An error from laying out the report is returned as the Result's error.
    return TitlesReport(company, caption, rows).build(printed);
}
