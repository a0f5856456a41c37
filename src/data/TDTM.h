#pragma once

#include "common/Result.h"
#include "data/ConnectionRights.h"
#include "data/ConnectionSettings.h"
#include "data/ParametersRecord.h"

#include <QObject>
#include <QSqlDatabase>
#include <QString>
#include <future>
#include <memory>
#include <optional>

class QSqlError;

// The schema name and a dot, put in front of table words built into SQL.
inline constexpr QLatin1StringView SchemaPrefix { "varnel." };

// The data module: owns the one database connection `Conn` that a program
// shares, and the company parameters record `qyParametros`. The desktop
// program has one; the command line and tests make their own.
class TDTM : public QObject {
    Q_OBJECT
public:
    // Reads the connection settings (DataModuleCreate); does not connect.
    explicit TDTM(QObject* parent = nullptr);
    ~TDTM() override;

    const ConnectionSettings& settings() const { return m_settings; }
    void setSettings(const ConnectionSettings& settings);

    // Starts connecting `Conn` on a thread of its own, so that the server's
    // start of a session overlaps the building of the first window; the next
    // connect() waits for it and answers its outcome. That thread also reads
    // what the first window shows: the login's rights and the parameters
    // record, which is open once connected. Needs the application object;
    // the connection is this object's thread's once open.
    void beginConnect();
    // A connection begun above whose outcome has not yet been announced.
    bool isConnecting() const { return m_announcing; }

    // Connects `Conn`; the database layer's message on failure.
    Status connect();
    void disconnect();
    bool isConnected() const;

    // The connection for a query, connecting first when it is down (also
    // after a failure that broke it).
    Result<QSqlDatabase> database();

    // Called with every failed statement: a broken connection is closed so
    // that the next use connects again.
    void noteError(const QSqlError& error);

    ParametersRecord& qyParametros() { return *m_parametros; }

    // What the login may do beyond what the program needs, read once for
    // each connection.
    Result<ConnectionRights> connectionRights();

signals:
    // The outcome of a connection begun by beginConnect(), once, from this
    // object's thread's event loop when the connecting thread is done.
    void connectingFinished(const Status& outcome);

private:
    void announceConnecting();

    // What the connecting thread hands over.
    struct Opening {
        Status opened;
        std::optional<Result<ConnectionRights>> rights;
        std::optional<Result<ParametersRecord::Row>> parameters;
    };

    // Waits for a connection begun by beginConnect(), takes what it read,
    // and answers its outcome, once.
    std::optional<Status> finishConnecting() const;

    QString m_connectionName;
    mutable std::future<Opening> m_connecting;
    mutable std::optional<ConnectionRights> m_rights;
    mutable Status m_begunOutcome;
    bool m_announcing = false;
    ConnectionSettings m_settings;
    std::unique_ptr<ParametersRecord> m_parametros;
};
