/*
 * Builds the frame every report shares. CompanyHeader reads the company's columns from the
 * parameters record and formats the name and data blocks. FrameReport places them with the logo,
 * print time and page number in a 28 mm header, followed by a title band. ColumnHeaderBand and
 * TotalBand make the rule-framed bands the reports put above and below their detail. Coordinates
 * are millimetres from each band's corner.
 */
#include "reports/ReportFrame.h"

#include "common/DocumentNumber.h"
#include "data/ParametersRecord.h"
#include "print/ReportLogo.h"

FontSpec ReportFont(double pointSize, bool bold)
{
    return FontSpec { QStringLiteral("Arial"), pointSize, bold };
}

CompanyHeader CompanyHeader::read(const ParametersRecord& p)
{
    CompanyHeader h;
    h.endereco = p.text(QStringLiteral("ENDERECO"));
    h.bairro = p.text(QStringLiteral("BAIRRO"));
    h.cep = p.text(QStringLiteral("CEP"));
    h.cidade = p.text(QStringLiteral("CIDADE"));
    h.estado = p.text(QStringLiteral("ESTADO"));
    h.cnpjEmpresa = p.text(QStringLiteral("CNPJ_EMPRESA"));
    h.nomeEmpresa = p.text(QStringLiteral("NOME_EMPRESA"));
    return h;
}

QString CompanyHeader::empresaText() const
{
    // The name comes first as stored; only the CNPJ goes through the mask.
    return nomeEmpresa + QStringLiteral(" - ") + FormatCNPJ(cnpjEmpresa);
}

QString CompanyHeader::dadosText() const
{
    // Four lines: city and state are joined by a hyphen, and the CEP prints as stored, two blanks
    // before the city.
    return endereco + QLatin1Char('\n') + bairro + QLatin1Char('\n') + QStringLiteral("Cep: ") + cep
        + QStringLiteral("  ") + cidade + QLatin1Char('-') + estado + QLatin1Char('\n') + QStringLiteral("Cnpj: ")
        + FormatCNPJ(cnpjEmpresa);
}

BandedReport FrameReport(const CompanyHeader& company, const QString& titleLine, double titleBandHeight)
{
    BandedReport report;
    // A4 in millimetres; the band width used below follows from these margins.
    report.page = PageSetup { QSizeF(210, 297), 3.0, 3.0, 5.0, 5.0 };

    Band header(QStringLiteral("PageHeaderBand1"), 28.0);
    // The outer border of the header, 27 mm high inside the 28 mm band.
    header.add(BandElement::rectangle(QStringLiteral("QRShape2"), QRectF(0.8, 0.3, 198.2, 27.0)));
    header.add(
        BandElement::rectangle(QStringLiteral("QRShape1"), QRectF(2.9, 1.3, 25.7, 24.6), 0.2, QColor(), Qt::DotLine));
    BandElement logo = BandElement::picture(QStringLiteral("QRImage1"), QRectF(4.0, 2.4, 22.8, 22.2));
    // The notice is kept on the report, and the picture element is added either way.
    if (const QString notice = LoadReportLogo(logo); !notice.isEmpty())
        report.notices << notice;
    header.add(std::move(logo));
    // The longest name the parameters hold, with its CNPJ, takes two lines
    // of the block; the company's data moves down under it and, like the
    // name, steps its font down rather than leave the block or lose a word.
    header.add(BandElement::label(
        QStringLiteral("QrEmpresa"), QRectF(29.6, 1.6, 81.2, 4.5), company.empresaText(), ReportFont(10, true))
                   .wrap()
                   .fits(8.6));
    header.add(BandElement::memo(
        QStringLiteral("QrDadosEmpresa"), QRectF(29.6, 6.9, 81.2, 19.3), company.dadosText(), ReportFont(8))
                   .fits()
                   .flowsBelow(QStringLiteral("QrEmpresa")));
    // A vertical rule at 112.4 mm separates the company block from the print time and page number
    // on the right.
    header.add(BandElement::line(QPointF(112.4, 0.8), QPointF(112.4, 0.8 + 26.5)));
    header.add(BandElement::printDateTime(
        QStringLiteral("QRSysData1"), QRectF(174.1, 1.1, 24.3, 3.4), QStringLiteral("Emissão: "), ReportFont(7))
                   .autoWidth());
    header.add(BandElement::pageNumber(
        QStringLiteral("QRSysData2"), QRectF(183.9, 5.3, 14.6, 3.4), QStringLiteral("Pag: "), ReportFont(7))
                   .autoWidth());

    Band child(QStringLiteral("ChildBand1"), titleBandHeight);
    // The title spans the whole band width, centred; its band height is the caller's, 5.8 mm
    // unless given.
    child.add(BandElement::label(QStringLiteral("QrTitulo"), QRectF(0, 0.5, report.page.bandWidth(), 4.8), titleLine,
        ReportFont(10, true), Qt::AlignHCenter));

    report.pageHeader << header << child;
    return report;
}

Band ColumnHeaderBand(const QList<ColumnHeading>& headings, double bandWidth)
{
    Band band(QStringLiteral("ColumnHeaderBand1"), 6.1);
    // The top rule follows the band width, while the dotted rule below is fixed at 0.8 to 199.2 mm
    // whatever the width.
    band.add(BandElement::line(QPointF(0, 0), QPointF(bandWidth, 0)));
    for (const ColumnHeading& h : headings)
        band.add(BandElement::label(h.name, h.box, h.text, ReportFont(8, true), h.alignment));
    band.add(BandElement::line(QPointF(0.8, 5.0), QPointF(199.2, 5.0), 0.2, Qt::DotLine));
    return band;
}

Band TotalBand(const QString& labelName, double valueLeft, double valueRight, const QString& value, double bandWidth)
{
    Band band(QStringLiteral("SummaryBand1"), 5.3);
    band.add(BandElement::line(QPointF(0, 0), QPointF(bandWidth, 0)));
    band.add(BandElement::label(labelName, QRectF(2.1, 0.8, 15, 3.8), QStringLiteral("Total"), ReportFont(8, true)));
    // However large the figure, it shows whole: the box widens to the left.
    band.add(BandElement::label(QStringLiteral("QRExpr1"), QRectF(valueLeft, 0.8, valueRight - valueLeft, 3.8), value,
        ReportFont(8), Qt::AlignRight)
                 .autoWidth());
    return band;
}
