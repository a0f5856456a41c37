#pragma once

#include "common/Result.h"
#include "print/ReportDocument.h"
#include "reports/ReportFrame.h"
#include "reports/ReportQueries.h"

#include <QDateTime>

// The payer status report (TFRelStatusSacado): code, name and document
// number as stored, and the count of printed payers. Its print job and
// preview are titled "Relatório Sacados".
BandedReport PayerStatusReport(const CompanyHeader& company, const QString& caption, const QList<PayerReportRow>& rows);
// The report laid out in full.
Result<PrintDocument> PayerStatusReportDocument(const CompanyHeader& company, const QString& caption,
    const QList<PayerReportRow>& rows, const QDateTime& printed = QDateTime::currentDateTime());
