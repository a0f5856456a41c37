#pragma once

#include "common/Result.h"
#include "print/ReportDocument.h"
#include "reports/ReportFrame.h"
#include "reports/ReportQueries.h"

#include <QDateTime>

// The titles report (TFRelTitulos): the frame with a column header, one
// detail line per title and the "Total" of the printed amounts. No report
// title of its own: the print job is named after the title line.
BandedReport TitlesReport(const CompanyHeader& company, const QString& caption, const QList<TitleReportRow>& rows);
// The report laid out in full.
Result<PrintDocument> TitlesReportDocument(const CompanyHeader& company, const QString& caption,
    const QList<TitleReportRow>& rows, const QDateTime& printed = QDateTime::currentDateTime());
