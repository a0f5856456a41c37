#pragma once

#include "common/Result.h"

#include <QList>
#include <QString>
#include <functional>
#include <optional>

// How the export files travel: Varnel.ini [FTP] Protocolo.
enum class FtpProtocol {
    Ftp, // "ftp": plain FTP, active mode, ASCII type
    Ftps, // "ftps": FTP with explicit TLS (AUTH TLS) on both channels, passive mode, ASCII type
    Sftp, // "sftp": SSH file transfer, byte for byte
};

// Where the export files go: Varnel.ini section [FTP]. The password is never
// kept here: it comes from the user's netrc file at each sending.
struct FtpSettings {
    FtpProtocol protocol = FtpProtocol::Ftp; // Protocolo
    QString server; // Servidor
    int port = 21; // Porta (22 with sftp when not given)
    QString user; // Usuario (empty: the login of the netrc entry)
    QString folder = QStringLiteral("temp/mirtal/varnel"); // Pasta, relative to the account's start folder
    int connectTimeoutSeconds = 30; // TempoConexao
    int stallSeconds = 60; // TempoSemProgresso: no progress for this long ends a transfer
    QString caFile; // CA (ftps): the authority that signs the server's certificate; empty: the system's store
    QString hostKeysFile; // HostKeys (sftp): the known hosts file; empty: ~/.ssh/known_hosts
    QString keyFile; // Chave (sftp): a private key to log in with instead of the netrc password

    // The known hosts file the server's key is checked against.
    QString knownHostsPath() const;

    // Reads [FTP] from Varnel.ini; an unreadable number or protocol is an error.
    static Result<FtpSettings> load();
};

// An account found in a netrc file. The password stays in memory only.
struct NetrcAccount {
    QString login;
    QString password;
};

// The netrc file curl would read: the one named by NETRC, else ~/.netrc.
QString NetrcFilePath();

// A netrc file that other users may read or change gives the password away:
// like the classic ftp client, the sender refuses to use it. The error says
// how to mend it (chmod 600).
Status CheckNetrcPrivate(const QString& netrcPath);

// The entry of the netrc file for exactly this machine (and this login when
// one is given). curl would log in as anonymous when nothing matches, so the
// sender looks the entry up itself and stops when it is missing, or when the
// file is not private (CheckNetrcPrivate). The error names the file, the
// machine and the login, never a password.
Result<NetrcAccount> FindNetrcAccount(const QString& netrcPath, const QString& machine, const QString& login);

// What became of one pending file.
struct FtpFileOutcome {
    enum class Kind {
        Sent, // stored on the server and moved to Enviados
        ConnectionFailed, // the server could not be reached, was not the one trusted (certificate, host
                          // key) or refused the login: the sending stopped here
        FolderFailed, // the remote folder could not be entered: the sending stopped here
        UploadFailed, // the store failed (refused, connection lost, stalled, unreadable entry)
        AlreadySent, // a file of that name is already in Enviados: not sent, kept pending
        NotMoved, // stored on the server, but the move to Enviados failed: kept pending
    };

    QString name; // the entry name in Pendentes (also the remote name)
    QString path; // the full local path
    Kind kind = Kind::Sent;
    QString error; // the server's error reply or the client's message; empty when sent
    QString explanation; // what failed and what to do, in the user's words (empty: error says it)

    bool sent() const { return kind == Kind::Sent; }
    // Whether the sending went on after this file.
    bool stopsSending() const { return kind == Kind::ConnectionFailed || kind == Kind::FolderFailed; }
};

// Sends every file of Pendentes to the factoring company's server, one fresh
// connection per file, in listing order, and moves each stored file to
// Enviados. Over FTP and FTPS: connect, log in, one change to the whole remote
// folder, ASCII type, store under the local name, quit. Over SFTP: connect,
// check the host key, log in, write the file byte for byte into the remote
// folder. Used by the transfer window and varnel-cli.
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
