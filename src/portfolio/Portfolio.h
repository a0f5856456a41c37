#pragma once

#include "common/Result.h"

#include <QDate>
#include <QList>
#include <QString>
#include <array>

class TDTM;

// The portfolio at a glance: open titles by how late or how soon they fall
// due, what falls due month by month, which payers hold most of it and how
// the last remittances went. Every sum is the database's (one grouped query
// per view), never a loop over fetched titles.

// The due buckets, from the most overdue to the farthest ahead. Days count
// from the day given as today: overdue titles fall due before it, today is
// the first day of "A vencer 0–30".
enum class AgingBucket {
    Overdue90Plus, // more than 90 days overdue
    Overdue61To90,
    Overdue31To60,
    Overdue1To30,
    Due0To30,
    Due31To60,
    Due61To90,
    Due90Plus, // more than 90 days ahead
};
constexpr int kAgingBuckets = 8;

// The bucket's caption as the window and the report show it.
QString AgingBucketCaption(AgingBucket bucket);
// The bucket of a title due on `due`, seen on `today`.
AgingBucket AgingBucketOf(const QDate& due, const QDate& today);

// What narrows every view: a title kind ("CH", "DP", "NP"; empty for all)
// and a payer (0 for all).
struct PortfolioFilter {
    QString tipoTitulo;
    int codSacado = 0;
};

struct AmountCount {
    double amount = 0;
    qint64 count = 0;
};

struct AgingSummary {
    std::array<AmountCount, kAgingBuckets> buckets {};

    AmountCount total() const;
    bool isEmpty() const { return total().count == 0; }
};

// One month ahead: what falls due in it, open and already sent.
struct MonthDue {
    QDate month; // the first day of the month
    AmountCount open;
    AmountCount sent;
};

// A payer's open amount and its share of the whole open portfolio.
struct PayerShare {
    int codSacado = 0;
    QString nomeSacado;
    AmountCount open;
    double share = 0; // 0..1 of every open title under the same filter
};

// The titles of one remittance by their situation now.
struct RemittanceSituations {
    int remessa = 0;
    QDate date;
    // "Enviado", "Aceito", "Recusado", "Liquidado", "Recomprado", in that order.
    std::array<AmountCount, 5> situations {};
};
QString RemittanceSituationCaption(int index);
constexpr int kRemittanceSituations = 5;

// A line of the printed aging table: one payer's open titles by bucket.
struct PayerAging {
    int codSacado = 0;
    QString nomeSacado;
    std::array<double, kAgingBuckets> buckets {};
    double total = 0;
};

// A title behind a bar, for the list under the charts.
struct PortfolioTitle {
    int codTitulo = 0;
    QString numTitulo;
    QString tipoTitulo;
    QString nomeSacado;
    QDate vencimento;
    double valor = 0;
    QString status;
};

// Which bar was chosen: a bucket, a month (open or sent), a payer or a
// remittance's situation.
struct PortfolioSlice {
    enum class Kind { Bucket, MonthOpen, MonthSent, Payer, Remittance } kind = Kind::Bucket;
    AgingBucket bucket = AgingBucket::Overdue90Plus;
    QDate month;
    int codSacado = 0;
    int remessa = 0;
};

// At most this many titles come back for a slice; the count says how many there are.
struct SliceTitles {
    QList<PortfolioTitle> titles;
    qint64 total = 0;
};

// The grouped statements behind the views, with their named parameters
// (:tipo, :sacado, :hoje, :inicio, :fim, :n): the store runs them bound; the
// benchmark hands the same text to psql.
enum class PortfolioQuery { Aging, NextMonths, TopPayers, LastRemittances, AgingByPayer };
QString PortfolioSql(PortfolioQuery query);

class PortfolioStore {
public:
    explicit PortfolioStore(TDTM& dtm)
        : m_dtm(dtm)
    {
    }

    Result<AgingSummary> aging(const PortfolioFilter& filter, const QDate& today) const;
    // The twelve months from today's, each present even when nothing falls due in it.
    Result<QList<MonthDue>> nextMonths(const PortfolioFilter& filter, const QDate& today) const;
    // The payers with the largest open amounts, largest first.
    Result<QList<PayerShare>> topPayers(const PortfolioFilter& filter, int count = 10) const;
    // The last remittances, newest first.
    Result<QList<RemittanceSituations>> lastRemittances(const PortfolioFilter& filter, int count = 10) const;
    // Every payer with open titles, by name, with its aging.
    Result<QList<PayerAging>> agingByPayer(const PortfolioFilter& filter, const QDate& today) const;
    // The titles of a slice, due dates first, at most `limit` of them.
    Result<SliceTitles> titles(
        const PortfolioFilter& filter, const PortfolioSlice& slice, const QDate& today, int limit = 5000) const;

private:
    TDTM& m_dtm;
};
