#pragma once

#include "common/Result.h"
#include "common/TitleKind.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariantMap>
#include <optional>

class TDTM;

// The queries behind the two reports: the statement text is built line by
// line from fixed pieces, every date is a bound parameter.

// Titles report (TFRelTitulos).
struct TitleReportFilter {
    std::optional<TitleKind> kind; // every kind when empty
    // A range counts only when both of its ends hold a date.
    QDate entradaIni, entradaFin;
    QDate vencimentoIni, vencimentoFin;
    bool vencidos = false;
    QDate today; // the day "Vencidos" compares with (today when left empty)
};

struct TitleReportRow {
    QString numTitulo;
    QString tipoTitulo;
    QDateTime dataEntrada;
    QDateTime vencimento;
    double valorTitulo = 0;
    QString nomeSacado;
};

// The statement for a filter and, in params, the values it binds.
QString TitleReportSql(const TitleReportFilter& filter, QVariantMap* params);
Result<QList<TitleReportRow>> LoadTitleReport(TDTM& dtm, const TitleReportFilter& filter);

// A date-time column as the reports print it: the date, and the time of day
// only when it is not midnight.
QString ReportDateText(const QDateTime& value);

// Payer status report (TFRelStatusSacado).
enum class PayerStatusChoice { None, Ativo, Inativo, Todos };

struct PayerReportRow {
    int codSacado = 0;
    QString nomeSacado;
    QString cpfCnpj;
};

QString PayerReportSql(PayerStatusChoice choice);
Result<QList<PayerReportRow>> LoadPayerReport(TDTM& dtm, PayerStatusChoice choice);

// The message of both reports when nothing matches.
QString NoRowsMessage();
