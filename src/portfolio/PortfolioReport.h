#pragma once

#include "portfolio/Portfolio.h"
#include "print/ReportDocument.h"
#include "reports/ReportFrame.h"

#include <QDateTime>

// Everything the printed portfolio shows, read once from the database.
struct PortfolioData {
    PortfolioFilter filter;
    QString filterText; // "Tipo: Duplicata; Sacado: ..." or empty
    QDate today;
    AgingSummary aging;
    QList<MonthDue> months;
    QList<PayerShare> topPayers;
    QList<RemittanceSituations> remittances;
    QList<PayerAging> byPayer;

    // The charts' sums; the aging per payer too when `withPayerTable` (the
    // printed report's table, which the window does not show).
    static Result<PortfolioData> read(
        TDTM& dtm, const PortfolioFilter& filter, const QDate& today, bool withPayerTable = true);
    // The kind and payer in words, for the report's title line and the window.
    static QString describe(const PortfolioFilter& filter, const QString& nomeSacado);
};

// The printed portfolio: the reports' page header, the four charts drawn as
// vectors, then the aging table per payer (payer, each bucket, total) with
// its totals. Fails with "Não há títulos em aberto" when nothing is open.
Result<PrintDocument> PortfolioReportDocument(
    const CompanyHeader& company, const PortfolioData& data, const QDateTime& printed = QDateTime::currentDateTime());
