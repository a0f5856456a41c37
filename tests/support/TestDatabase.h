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

    // Runs fixture SQL on a connection of the test's own; fails the test
    // (QVERIFY-style, via qFatal-free reporting) by returning an inactive query.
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
