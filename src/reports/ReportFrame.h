#pragma once

#include "print/BandedReport.h"

#include <QString>

class ParametersRecord;

// The company's data as the report header prints it, read from the shared
// parameters record (every column empty when the table has no row).
struct CompanyHeader {
    QString nomeEmpresa, endereco, bairro, cep, cidade, estado, cnpjEmpresa;

    static CompanyHeader read(const ParametersRecord& parametros);
    // QrEmpresa: the name, " - " and the CNPJ through its mask.
    QString empresaText() const;
    // QrDadosEmpresa: address, district, "Cep: ..." and "Cnpj: ..." lines.
    QString dadosText() const;
};

// The report frame (TFrmModeloRel's QuickRep1): A4 portrait, margins of
// 3 mm top and bottom and 5 mm at the sides, the company header
// PageHeaderBand1 and the title band ChildBand1 on every page. The logo
// comes through LoadReportLogo; one that cannot be read is left out, and the
// report's notices say why.
BandedReport FrameReport(const CompanyHeader& company, const QString& titleLine, double titleBandHeight = 5.8);

// The fonts of the reports' bands.
FontSpec ReportFont(double pointSize, bool bold = false);

// A column heading: bold Arial 8 in its box (millimetres from the band's corner).
struct ColumnHeading {
    QString name;
    QRectF box;
    QString text;
    Qt::Alignment alignment = Qt::AlignLeft;
};

// The reports' column header band: 6.1 mm high, a line along its top edge,
// the headings, and a dotted line from 0.8 to 199.2 mm, 5.0 mm down.
Band ColumnHeaderBand(const QList<ColumnHeading>& headings, double bandWidth);

// The reports' summary band: 5.3 mm high, a line along its top edge, the
// bold "Total" at 2.1 mm and the value right-aligned in its box.
Band TotalBand(const QString& labelName, double valueLeft, double valueRight, const QString& value, double bandWidth);
