#pragma once

#include "common/Result.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QVariantMap>

class TDTM;

// The database layer's own message as the user's error.
Error SqlError(const QSqlError& error);

// Runs one statement on the shared connection (connecting first when it is
// down), binding every outside value as a named parameter: the map's keys are
// the parameter names without the colon. Text parameters are checked against
// Latin-1 before anything is sent. A connection failure is remembered so the
// next use connects again.
Result<QSqlQuery> RunSql(TDTM& dtm, const QString& sql, const QVariantMap& params = {});

// The same on an explicit connection (inside a transaction).
Result<QSqlQuery> RunSql(TDTM& dtm, QSqlDatabase db, const QString& sql, const QVariantMap& params = {});

// A document-number column as SQL with the punctuation that StripPunctuation
// removes taken out, to compare with a bound number stripped in C++: rows
// written by older versions may hold the mask's points, slash and hyphen.
QString StrippedDocumentSql(const QString& column);

// A PostgreSQL array literal "{1,2,3}" for binding a list of keys as one
// parameter: "= ANY(CAST(:codes AS integer[]))".
QString IntArrayLiteral(const QList<int>& values);

// All or nothing: begun on construction, rolled back on destruction unless
// committed.
class Transaction {
public:
    explicit Transaction(TDTM& dtm);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    // Whether BEGIN went through; error() says why not.
    bool active() const { return m_active; }
    const Error& error() const { return m_error; }
    QSqlDatabase database() const { return m_db; }

    Status commit();
    void rollback();

private:
    TDTM& m_dtm;
    QSqlDatabase m_db;
    bool m_active = false;
    Error m_error;
};
