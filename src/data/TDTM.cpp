#include "data/TDTM.h"

#include "data/ParametersRecord.h"
#include "data/Sql.h"

#include <QAtomicInt>
#include <QSqlError>

QString SchemaPrefix = QStringLiteral("varnel.");

namespace {

QString newConnectionName()
{
    static QAtomicInt counter;
    return QStringLiteral("Conn%1").arg(counter.fetchAndAddRelaxed(1));
}

bool isConnectionLost(const QSqlError& error)
{
    if (error.type() == QSqlError::ConnectionError)
        return true;
    // SQLSTATE class 08 is "connection exception"; libpq reports a dropped
    // server without a state, only with these texts.
    if (error.nativeErrorCode().startsWith(QLatin1String("08")))
        return true;
    const QString text = error.databaseText() + error.driverText();
    return text.contains(QLatin1String("server closed the connection"))
        || text.contains(QLatin1String("no connection to the server"))
        || text.contains(QLatin1String("terminating connection"))
        || text.contains(QLatin1String("could not receive data from server"))
        || text.contains(QLatin1String("could not send data to server"));
}

} // namespace

TDTM::TDTM(QObject* parent)
    : QObject(parent)
    , m_connectionName(newConnectionName())
    , m_settings(ConnectionSettings::load())
    , m_parametros(std::make_unique<ParametersRecord>(*this))
{
    QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), m_connectionName);
}

TDTM::~TDTM()
{
    m_parametros.reset();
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
    QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
    if (!db.isValid())
        return Error{QStringLiteral("O driver QPSQL do PostgreSQL não está disponível.")};
    if (db.isOpen())
        db.close();
    db.setHostName(m_settings.host);
    db.setPort(m_settings.port);
    db.setDatabaseName(m_settings.database);
    db.setUserName(m_settings.user);
    db.setPassword(QString()); // libpq's password file or PGPASSWORD
    db.setConnectOptions(QStringLiteral("connect_timeout=%1").arg(m_settings.connectTimeoutSeconds));
    if (!db.open())
        return SqlError(db.lastError());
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
    if (!isConnectionLost(error))
        return;
    QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
    if (db.isOpen())
        db.close();
}
