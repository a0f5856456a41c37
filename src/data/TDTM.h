#pragma once

#include "common/Result.h"
#include "data/ConnectionSettings.h"

#include <QObject>
#include <QSqlDatabase>
#include <QString>
#include <memory>

class ParametersRecord;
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

private:
    QString m_connectionName;
    ConnectionSettings m_settings;
    std::unique_ptr<ParametersRecord> m_parametros;
};
