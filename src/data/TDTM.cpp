#include "data/TDTM.h"

#include "common/FailureText.h"
#include "data/ParametersRecord.h"
#include "data/SchemaVersion.h"
#include "data/Sql.h"

#include <QAtomicInt>
#include <QSqlDriver>
#include <QSqlError>

namespace {

QString newConnectionName()
{
    static QAtomicInt counter;
    return QStringLiteral("Conn%1").arg(counter.fetchAndAddRelaxed(1));
}

QString driverMissingText()
{
    return QStringLiteral("O driver QPSQL do PostgreSQL não está disponível.");
}

// Opens a connection with these settings and checks its schema version.
Status openWith(QSqlDatabase db, const ConnectionSettings& settings)
{
    db.setHostName(settings.host);
    db.setPort(settings.port);
    db.setDatabaseName(settings.database);
    db.setUserName(settings.user);
    db.setPassword(QString()); // libpq's password file or PGPASSWORD
    db.setConnectOptions(settings.connectOptions());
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
    finishConnecting();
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

void TDTM::beginConnect()
{
    if (m_connecting.valid() || QSqlDatabase::contains(m_connectionName))
        return;
    m_announcing = true;
    m_connecting = std::async(std::launch::async,
        [this, name = m_connectionName, settings = m_settings, home = thread()]() -> Opening {
            Opening opening;
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
            opening.opened = db.isValid() ? openWith(db, settings) : Status(Error { driverMissingText() });
            if (opening.opened) {
                opening.rights = ReadConnectionRights(db);
                opening.parameters = ParametersRecord::read(db);
            }
            // A connection is used only by the thread its driver lives in:
            // from here on, the one that began connecting.
            if (db.driver())
                db.driver()->moveToThread(home);
            // Delivered unless this object is gone first (it waits for this
            // thread when destroyed, and drops what was posted to it).
            QMetaObject::invokeMethod(this, &TDTM::announceConnecting, Qt::QueuedConnection);
            return opening;
        });
}

std::optional<Status> TDTM::finishConnecting() const
{
    if (!m_connecting.valid())
        return std::nullopt;
    Opening opening = m_connecting.get();
    // A failed reading is left for the first use to read again and report.
    if (opening.rights && *opening.rights)
        m_rights = **opening.rights;
    if (opening.parameters && *opening.parameters)
        m_parametros->adopt(std::move(**opening.parameters));
    m_begunOutcome = opening.opened;
    return opening.opened;
}

void TDTM::announceConnecting()
{
    finishConnecting(); // unless a statement has already waited for it
    m_announcing = false;
    emit connectingFinished(m_begunOutcome);
}

Status TDTM::connect()
{
    if (std::optional<Status> begun = finishConnecting())
        return *begun;
    if (!QSqlDatabase::contains(m_connectionName))
        QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), m_connectionName);
    QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
    if (!db.isValid())
        return Error { driverMissingText() };
    if (db.isOpen())
        db.close();
    return openWith(db, m_settings);
}

void TDTM::disconnect()
{
    finishConnecting();
    m_parametros->close();
    m_rights.reset();
    QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
    if (db.isOpen())
        db.close();
}

bool TDTM::isConnected() const
{
    finishConnecting();
    return QSqlDatabase::database(m_connectionName, false).isOpen();
}

Result<ConnectionRights> TDTM::connectionRights()
{
    finishConnecting();
    if (!m_rights) {
        auto db = database();
        if (!db)
            return db.error();
        const Result<ConnectionRights> read = ReadConnectionRights(*db);
        if (!read)
            return read;
        m_rights = *read;
    }
    return *m_rights;
}

Result<QSqlDatabase> TDTM::database()
{
    if (std::optional<Status> begun = finishConnecting(); begun && !*begun)
        return begun->error();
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
    finishConnecting();
    QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
    if (db.isOpen())
        db.close();
}
