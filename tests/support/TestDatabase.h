#pragma once

#include "support/TestHome.h"

#include <QSqlQuery>
#include <QString>
#include <QVariantMap>
#include <memory>

class TDTM;

// A fresh database for one test binary, copied from the schema template that
// test.sh prepares (server from PGHOST/PGPORT/PGUSER), with a temporary
// program folder whose Varnel.ini names it. Dropped on destruction.
// A missing server is a failure: create() says why.
// The program under test logs in as memberRole(), an ordinary member of
// varnel_usuarios, as every station should; the fixture's own connection
// (exec, scalar, addPayer, addTitle, clear) is the server's superuser, for
// setting up and checking only.
class TestDatabase {
public:
    TestDatabase();
    ~TestDatabase();

    // Creates the database; false with error() set when it cannot.
    bool create();
    QString error() const { return m_error; }
    QString name() const { return m_name; }
    TestHome& home() { return m_home; }

    // Empties every table and restarts the title keys (per test case).
    bool clear();

    // A set-up that did not happen fails the running test (outside a test, a
    // benchmark's set-up, it stops the program): it must not pass for a
    // tested behaviour. For every fixture, not only the database's.
    static void setUpFailed(const QString& what);

    // The login role the program connects as (Varnel.ini [Banco] Usuario).
    static QString memberRole() { return QStringLiteral("varnel_teste"); }

    // Runs fixture SQL on the superuser connection. A statement that fails
    // fails the running test (an inactive query is returned): a set-up that
    // did not happen must not pass for a tested behaviour.
    QSqlQuery exec(const QString& sql, const QVariantMap& params = {});
    // The first column of the first row of a query.
    QVariant scalar(const QString& sql, const QVariantMap& params = {});

    // A new data module on the test database, connected, parameters open.
    std::unique_ptr<TDTM> newDtm();

    // Inserts a payer / an open title with sensible defaults; returns the key.
    int addPayer(int code, const QString& name, const QString& document, const QString& status = QStringLiteral("A"));
    int addTitle(const QVariantMap& columns);

private:
    QString m_name;
    QString m_connection;
    QString m_error;
    TestHome m_home;
};
