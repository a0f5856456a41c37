#include "data/TDTM.h"

#include "common/FailureText.h"
#include "data/ParametersRecord.h"
#include "data/SchemaVersion.h"
#include "data/Sql.h"

#include <QAtomicInt>
#include <QSqlError>

namespace {

QString newConnectionName()
{
    static QAtomicInt counter;
    return QStringLiteral("Conn%1").arg(counter.fetchAndAddRelaxed(1));
}

} // namespace

TDTM::TDTM(QObject* parent)
    : QObject(parent)
    , m_connectionName(newConnectionName())
    , m_settings(ConnectionSettings::load())
    , m_parametros(std::make_unique<ParametersRecord>(*this))
{
}

TDTM::~TDTM()
{
    m_parametros.reset();
    if (!QSqlDatabase::contains(m_connectionName))
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
        if (db.isOpen())
            db.close();
    }
    QSqlDatabase::removeDatabase(m_connectionName);
}

void TDTM::setSettings(const ConnectionSettings& settings)
{
    m_settings = settings;
    disconnect();
}

Status TDTM::connect()
{
    if (!QSqlDatabase::contains(m_connectionName)) {
        QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), m_connectionName);
    }
    QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
    if (!db.isValid())
        return Error { QStringLiteral("O driver QPSQL do PostgreSQL não está disponível.") };
    if (db.isOpen())
        db.close();
    db.setHostName(m_settings.host);
    db.setPort(m_settings.port);
    db.setDatabaseName(m_settings.database);
    db.setUserName(m_settings.user);
    db.setPassword(QString()); // libpq's password file or PGPASSWORD
    db.setConnectOptions(m_settings.connectOptions());
    if (!db.open()) {
        // At start and at each later use that connects again.
        const QSqlError e = db.lastError();
        QString server = e.databaseText().trimmed();
        if (server.isEmpty())
            server = e.driverText().trimmed();
        return DatabaseFailure(DatabaseConnectFailureText(), Error { server, {} });
    }
    // An older schema is said plainly here, not met later as a failed query.
    if (Status s = CheckSchemaVersion(db); !s) {
        db.close();
        return s;
    }
    return {};
}

void TDTM::disconnect()
{
    m_parametros->close();
    QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
    if (db.isOpen())
        db.close();
}

bool TDTM::isConnected() const
{
    return QSqlDatabase::database(m_connectionName, false).isOpen();
}

Result<QSqlDatabase> TDTM::database()
{
    if (!isConnected()) {
        if (Status s = connect(); !s)
            return s.error();
    }
    return QSqlDatabase::database(m_connectionName, false);
}

void TDTM::noteError(const QSqlError& error)
{
    if (!IsConnectionLost(error))
        return;
    QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
    if (db.isOpen())
        db.close();
}
