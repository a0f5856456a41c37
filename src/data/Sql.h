#pragma once

#include "common/Result.h"

#include <QHash>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QVariantMap>

class TDTM;

// The database layer's own message as the user's error; a broken connection
// is named in Portuguese first, with the server's message after it.
Error SqlError(const QSqlError& error);

// The kind of a failed statement, from its SQLSTATE or its lost connection.
ErrorKind SqlErrorKind(const QSqlError& error);

// A failure told in one Portuguese sentence, the server's text following it.
Error DatabaseFailure(const QString& sentence, const Error& server);

// The statement failed because the connection is gone (not because of the statement).
bool IsConnectionLost(const QSqlError& error);

// Runs one statement on the shared connection (connecting first when it is
// down), binding every outside value as a named parameter: the map's keys are
// the parameter names without the colon. Text parameters are checked against
// Latin-1 before anything is sent. A connection failure is remembered so the
// next use connects again.
Result<QSqlQuery> RunSql(TDTM& dtm, const QString& sql, const QVariantMap& params = {});

// The same on an explicit connection (inside a transaction).
Result<QSqlQuery> RunSql(TDTM& dtm, QSqlDatabase db, const QString& sql, const QVariantMap& params = {});

// RunSql for a statement whose whole answer is wanted at once (a list of
// many rows read through ResultRows): the rows arrive together instead of
// one by one.
Result<QSqlQuery> RunSqlWhole(TDTM& dtm, const QString& sql, const QVariantMap& params = {});

// Statements that one job runs many times over (an import of many notes):
// each is prepared on the server the first time and afterwards only
// executed, with the same checks and error handling as RunSql. A failed
// statement forgets them all, so the next use prepares afresh on whatever
// connection is up. The queries are released with the object, which must
// go before the connection closes.
class PreparedStatements {
public:
    explicit PreparedStatements(TDTM& dtm)
        : m_dtm(dtm)
    {
    }
    ~PreparedStatements();
    PreparedStatements(const PreparedStatements&) = delete;
    PreparedStatements& operator=(const PreparedStatements&) = delete;

    // Runs the statement with these named parameters; the query stays valid
    // until the same statement runs again.
    Result<QSqlQuery*> run(const QString& sql, const QVariantMap& params);
    void clear();

private:
    TDTM& m_dtm;
    QHash<QString, QSqlQuery*> m_queries;
};

// A document-number column as SQL with the punctuation that StripPunctuation
// removes taken out, to compare with a bound number stripped in C++: rows
// written by older versions may hold the mask's points, slash and hyphen.
QString StrippedDocumentSql(const QString& column);

// A PostgreSQL array literal "{1,2,3}" for binding a list of keys as one
// parameter: "= ANY(CAST(:codes AS integer[]))".
QString IntArrayLiteral(const QList<int>& values);

// The same for texts, each quoted: "CAST(:names AS text[])" reads them back
// exactly, commas, quotes and backslashes included.
QString TextArrayLiteral(const QStringList& values);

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
