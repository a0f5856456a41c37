#pragma once

#include "common/Result.h"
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
// comes through LoadReportLogo; its loader's error is returned.
Result<BandedReport> FrameReport(const CompanyHeader& company, const QString& titleLine, double titleBandHeight = 5.8);

// The fonts of the reports' bands.
FontSpec ReportFont(double pointSize, bool bold = false);
