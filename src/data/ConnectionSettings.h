#pragma once

#include <QString>

// Where the database is: Varnel.ini section [Banco] (keys Servidor, Porta,
// Banco, Usuario), then libpq's environment (PGHOST, PGPORT, PGDATABASE,
// PGUSER), then the defaults "postgres"/"postgres". An empty host or port is
// left for libpq to fill. The password is never read here: libpq takes it
// from PGPASSWORD or its password file (~/.pgpass, or PGPASSFILE).
struct ConnectionSettings {
    QString host;
    int port = -1;
    QString database;
    QString user;
    int connectTimeoutSeconds = 10;
    // This workstation's name: [Banco] Estacao, else the machine's host name.
    // Remittance records and the database's audit trail carry it.
    QString station;

    static ConnectionSettings load();

    // The driver's options: the connect time-out and the station's name as
    // the connection's application_name (the audit trail records it).
    QString connectOptions() const;

    // "host:port/database" for messages; libpq's defaults shown as such.
    QString describe() const;

    // The paragraph of the programs' help (and manual pages) on the above.
    static QString help();
};

// The station's name as the server can keep it in application_name: printable
// ASCII only (PostgreSQL 15 turns any other character into "?", so accented
// letters lose their accents here) and at most 63 characters. The driver turns
// every ";" of its options into a blank, so that is done here, visibly.
QString ApplicationName(const QString& station);

// A value for libpq's connection string, quoted as libpq reads it: in single
// quotes, with backslashes and quotes escaped.
QString ConnInfoQuoted(const QString& value);
