/*
 * Gives each test binary its own PostgreSQL database copied from varnel_template, along with the
 * settings and fixture connection the tests work through. create() connects to the postgres
 * database on a temporary admin connection, drops any leftover of the same name, creates the copy
 * and ensures the shared login role exists. It then writes the name and role into the test home's
 * Varnel.ini and opens the fixture connection. The helpers built on exec all run on that
 * connection, so create() must succeed first; the destructor closes the connection and drops the
 * database.
 */
#include "support/TestDatabase.h"

#include "common/IniFile.h"
#include "data/ParametersRecord.h"
#include "data/TDTM.h"

#include <QCoreApplication>
#include <QDate>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QStringList>
#include <QTest>

namespace {

QString adminName()
{
    // One name is shared by create() and the destructor; each removes the connection after use, so
    // the name can be added again.
    return QStringLiteral("varnel_test_admin");
}

} // namespace

void TestDatabase::setUpFailed(const QString& what)
{
    // qFail records the failure against the running test and returns; outside any test function,
    // qFatal ends the program.
    if (QTest::currentTestFunction())
        QTest::qFail(qPrintable(what), __FILE__, __LINE__);
    else
        qFatal("%s", qPrintable(what));
}

TestDatabase::TestDatabase() = default;

TestDatabase::~TestDatabase()
{
    // This is empty only when create() never reached the fixture connection.
    if (!m_connection.isEmpty()) {
        QSqlDatabase::database(m_connection, false).close();
        QSqlDatabase::removeDatabase(m_connection);
    }
    // create() clears m_name whenever it did not make the database, so only a database this object
    // created is dropped.
    if (!m_name.isEmpty()) {
        {
            // The inner scope destroys the admin handle before removeDatabase, as Qt requires for
            // any connection that is still referenced.
            QSqlDatabase admin = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), adminName());
            admin.setDatabaseName(QStringLiteral("postgres"));
            if (admin.open())
                QSqlQuery(admin).exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_name));
            admin.close();
        }
        QSqlDatabase::removeDatabase(adminName());
    }
}

bool TestDatabase::create()
{
    if (qEnvironmentVariableIsEmpty("PGPORT") || qEnvironmentVariableIsEmpty("PGHOST")) {
        m_error = QStringLiteral("PGHOST/PGPORT not set: run the tests through ./test.sh, which starts the server");
        return false;
    }
    // For example, a binary named "tst-print" with pid 4321 gives the database vt_tst_print_4321;
    // the pid keeps binaries that run at the same time apart.
    QString base = QFileInfo(QCoreApplication::applicationFilePath()).baseName().toLower();
    base.replace(QLatin1Char('-'), QLatin1Char('_'));
    m_name = QStringLiteral("vt_%1_%2").arg(base).arg(QCoreApplication::applicationPid());
    {
        QSqlDatabase admin = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), adminName());
        admin.setDatabaseName(QStringLiteral("postgres"));
        if (!admin.open()) {
            m_error = QStringLiteral("cannot reach the test server: ") + admin.lastError().text();
            m_name.clear();
        } else {
            QSqlQuery q(admin);
            // Drops any leftover database of the same name first, because CREATE would otherwise
            // refuse.
            q.exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_name));
            if (!q.exec(QStringLiteral("CREATE DATABASE %1 TEMPLATE varnel_template").arg(m_name))) {
                m_error = QStringLiteral("cannot create the test database: ") + q.lastError().text();
                m_name.clear();
            } else if (!q.exec(QStringLiteral(
                           // Roles belong to the cluster: the test binaries
                           // running at once may all try to make it.
                           "DO $$ BEGIN "
                           "IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = '%1') THEN "
                           "CREATE ROLE %1 LOGIN IN ROLE varnel_usuarios; END IF; "
                           "EXCEPTION WHEN duplicate_object OR unique_violation THEN NULL; END $$")
                                   .arg(memberRole()))) {
                // Here m_name stays set, so the destructor still drops the database that was just
                // created.
                m_error = QStringLiteral("cannot make the login role: ") + q.lastError().text();
            }
        }
        admin.close();
    }
    QSqlDatabase::removeDatabase(adminName());
    if (m_name.isEmpty())
        return false;

    if (!m_error.isEmpty())
        return false;

    // The program under test finds the database and its login role here.
    const IniFile ini(m_home.file(QStringLiteral("Varnel.ini")));
    ini.writeString(QStringLiteral("Banco"), QStringLiteral("Banco"), m_name);
    ini.writeString(QStringLiteral("Banco"), QStringLiteral("Usuario"), memberRole());

    m_connection = QStringLiteral("varnel_test_fixture");
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), m_connection);
    db.setDatabaseName(m_name);
    if (!db.open()) {
        m_error = db.lastError().text();
        return false;
    }
    return true;
}

bool TestDatabase::clear()
{
    // Every table of the company's data, with the remittance records and the
    // sent titles' life: a record left by an earlier case would keep its
    // number from being generated again.
    return exec(QStringLiteral("TRUNCATE varnel.titulo, varnel.sacado, varnel.parametros, varnel.auditoria, "
                               "varnel.remessa, varnel.retorno_importado, varnel.titulo_envio, varnel.titulo_evento "
                               "RESTART IDENTITY CASCADE"))
        .isActive();
}

QSqlQuery TestDatabase::exec(const QString& sql, const QVariantMap& params)
{
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    bool done = false;
    // Without parameters the text runs directly; a failed prepare leaves done false and is
    // reported the same way as a failed run.
    if (params.isEmpty()) {
        // Statements such as TRUNCATE or CREATE DATABASE cannot be prepared.
        done = q.exec(sql);
    } else if (q.prepare(sql)) {
        for (auto it = params.cbegin(); it != params.cend(); ++it)
            q.bindValue(QLatin1Char(':') + it.key(), it.value());
        done = q.exec();
    }
    // The failure is recorded and the inactive query is still returned, so callers such as clear()
    // and scalar() see the failure too.
    if (!done)
        setUpFailed(QStringLiteral("fixture SQL failed: %1\n%2").arg(q.lastError().text(), sql));
    return q;
}

QVariant TestDatabase::scalar(const QString& sql, const QVariantMap& params)
{
    QSqlQuery q = exec(sql, params);
    // An empty result or a failed query gives an invalid QVariant.
    return q.next() ? q.value(0) : QVariant();
}

std::unique_ptr<TDTM> TestDatabase::newDtm()
{
    // The module is returned even when a step fails; the failure has already been recorded against
    // the test.
    auto dtm = std::make_unique<TDTM>();
    if (Status s = dtm->connect(); !s)
        setUpFailed(QStringLiteral("test data module cannot connect: ") + s.error().fullText());
    else if (Status p = dtm->qyParametros().open(); !p)
        setUpFailed(QStringLiteral("parameters record cannot open: ") + p.error().fullText());
    return dtm;
}

int TestDatabase::addPayer(int code, const QString& name, const QString& document, const QString& status)
{
    exec(QStringLiteral("INSERT INTO varnel.sacado (\"COD_SACADO\", \"NOME_SACADO\", \"CPF_CNPJ\", \"STATUS\") "
                        "VALUES (:c, :n, :d, :s)"),
        { { QStringLiteral("c"), code }, { QStringLiteral("n"), name }, { QStringLiteral("d"), document },
            { QStringLiteral("s"), status } });
    return code;
}

int TestDatabase::addTitle(const QVariantMap& columns)
{
    // Defaults for an open duplicata entered today; columns override them.
    QVariantMap values = {
        { QStringLiteral("NUM_TITULO"), QStringLiteral("1") },
        { QStringLiteral("TIPO_TITULO"), QStringLiteral("DP") },
        { QStringLiteral("DATA_ENTRADA"), QDate::currentDate() },
        { QStringLiteral("VENCIMENTO"), QDate::currentDate().addDays(30) },
        { QStringLiteral("VALOR_TITULO"), 100.0 },
        { QStringLiteral("STATUS"), QStringLiteral("A") },
    };
    // insert replaces a default that has the same key and adds any other column.
    for (auto it = columns.cbegin(); it != columns.cend(); ++it)
        values.insert(it.key(), it.value());
    QStringList cols, params;
    // QVariantMap iterates in key order, so the column list and the placeholders line up, and exec
    // binds each ":KEY" to the value under KEY. For example, {STATUS: "B", COD_SACADO: 3} gives
    // seven columns with STATUS overridden.
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        cols << QLatin1Char('"') + it.key() + QLatin1Char('"');
        params << QLatin1Char(':') + it.key();
    }
    QSqlQuery q = exec(QStringLiteral("INSERT INTO varnel.titulo (%1) VALUES (%2) RETURNING \"COD_TITULO\"")
                           .arg(cols.join(QLatin1Char(',')), params.join(QLatin1Char(','))),
        values);
    // Returns -1 when no row comes back.
    return q.next() ? q.value(0).toInt() : -1;
}
