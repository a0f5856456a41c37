#pragma once

#include "common/Result.h"
#include "remittance/FtpSettings.h"

#include <QList>
#include <QString>
#include <functional>
#include <optional>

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

    bool sent() const { return kind == Kind::Sent; }
    // Whether the sending went on after this file.
    bool stopsSending() const { return kind == Kind::ConnectionFailed || kind == Kind::FolderFailed; }
};

// Sends every file of Pendentes to the factoring company's server, one fresh
// connection per file (FtpUpload), in listing order, and moves each stored
// file to Enviados. Used by the transfer window and varnel-cli.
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

    std::optional<FtpSettings> m_settings;
};
