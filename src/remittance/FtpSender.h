#pragma once

#include "common/Result.h"

#include <QList>
#include <QString>
#include <functional>
#include <optional>

// Where the export files go: Varnel.ini section [FTP]. The password is never
// kept here: it comes from the user's netrc file at each sending.
struct FtpSettings {
    QString server; // Servidor
    int port = 21; // Porta
    QString user; // Usuario (empty: the login of the netrc entry)
    QString folder = QStringLiteral("temp/mirtal/varnel"); // Pasta, relative to the account's start folder
    int connectTimeoutSeconds = 30; // TempoConexao
    int stallSeconds = 60; // TempoSemProgresso: no progress for this long ends a transfer

    // Reads [FTP] from Varnel.ini; an unreadable number is an error.
    static Result<FtpSettings> load();
};

// An account found in a netrc file. The password stays in memory only.
struct NetrcAccount {
    QString login;
    QString password;
};

// The netrc file curl would read: the one named by NETRC, else ~/.netrc.
QString NetrcFilePath();

// The entry of the netrc file for exactly this machine (and this login when
// one is given). curl would log in as anonymous when nothing matches, so the
// sender looks the entry up itself and stops when it is missing. The error
// names the file, the machine and the login, never a password.
Result<NetrcAccount> FindNetrcAccount(const QString& netrcPath, const QString& machine, const QString& login);

// What became of one pending file.
struct FtpFileOutcome {
    enum class Kind {
        Sent, // stored on the server and moved to Enviados
        ConnectionFailed, // the server could not be reached or refused the login: the sending stopped here
        FolderFailed, // the remote folder could not be entered: the sending stopped here
        UploadFailed, // the store failed (refused, connection lost, stalled, unreadable entry)
        AlreadySent, // a file of that name is already in Enviados: not sent, kept pending
        NotMoved, // stored on the server, but the move to Enviados failed: kept pending
    };

    QString name; // the entry name in Pendentes (also the remote name)
    QString path; // the full local path
    Kind kind = Kind::Sent;
    QString error; // the server's error reply or the client's message; empty when sent

    bool sent() const { return kind == Kind::Sent; }
    // Whether the sending went on after this file.
    bool stopsSending() const { return kind == Kind::ConnectionFailed || kind == Kind::FolderFailed; }
};

// Sends every file of Pendentes to the factoring company's FTP server, one
// fresh connection per file (connect, log in, change to the remote folder,
// ASCII type, store under the local name, quit), in listing order, and moves
// each stored file to Enviados. Used by the transfer window and varnel-cli.
class FtpSender {
public:
    struct Callbacks {
        // Before the connection for file `index` (0-based) of `count`.
        std::function<void(int index, int count, const QString& name)> fileStarted;
        // Once the server has taken the login and the remote folder, just
        // before the file is stored.
        std::function<void(const QString& name)> storing;
        // During the current file's upload: bytes sent of the bytes to send.
        std::function<void(qint64 sent, qint64 total)> progress;
        // After each file (also for the file that stops the sending).
        std::function<void(const FtpFileOutcome& outcome)> fileFinished;
    };

    // Reads [FTP] from Varnel.ini at each sending (after the pending list,
    // so an empty Pendentes needs no settings).
    FtpSender();
    explicit FtpSender(FtpSettings settings);

    // Checks the settings and the netrc entry without connecting: a missing
    // server or password is reported before any connection is tried.
    Status check() const;

    // The pending list is taken once, at the start. An empty list sends
    // nothing and needs no settings. The error is set when the settings or
    // the netrc entry are missing (nothing tried); otherwise the outcomes
    // list one entry per file tried, in order; files after a stopping
    // failure are not listed and stay pending.
    struct Report {
        int pending = 0; // entries in Pendentes at the start
        QStringList listed; // their names, in sending order
        QList<FtpFileOutcome> outcomes;
        std::optional<Error> error;

        int sentCount() const;
        // Pendentes was emptied of everything it held at the start.
        bool allSent() const { return !error && sentCount() == pending; }
    };
    Report sendPending(const Callbacks& callbacks = {}) const;

private:
    Result<FtpSettings> settings() const;
    static Result<NetrcAccount> account(const FtpSettings& settings);

    std::optional<FtpSettings> m_settings;
};
