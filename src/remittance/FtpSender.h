#pragma once

#include "common/Result.h"
#include "remittance/FtpSettings.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <optional>

// What became of one pending entry.
struct FtpFileOutcome {
    enum class Kind {
        Sent, // stored on the server and moved to Enviados
        AlreadyStored, // its remittance record says the server has it: moved to Enviados, not sent again
        ConnectionFailed, // the server could not be reached, was not the one trusted (certificate, host
                          // key) or refused the login: the sending stopped here
        FolderFailed, // the remote folder could not be entered: the sending stopped here
        UploadFailed, // the store or its rename failed (refused, connection lost, stalled)
        NotRegular, // not a regular file (a link, a folder, a pipe): skipped, left where it is
        AlreadySent, // the name is already taken in Enviados: not sent, kept pending
        NotMovable, // Pendentes or Enviados cannot be written: nothing sent, the sending stopped here
        RecordUnknown, // the database could not say whether the server has it: the sending stopped here
        NotMoved, // stored on the server, but the move to Enviados failed: kept pending
    };

    QString name; // the entry name in Pendentes (also the remote name)
    QString path; // the full local path
    Kind kind = Kind::Sent;
    QString error; // the server's error reply or the client's message; empty when sent
    QDateTime storedAt; // AlreadyStored: when the server confirmed it
    QString explanation; // what failed and what to do, in the user's words (empty: error says it)

    // The server has it and it is in Enviados.
    bool sent() const { return kind == Kind::Sent || kind == Kind::AlreadyStored; }
    // Whether the sending went on after this file.
    bool stopsSending() const
    {
        return kind == Kind::ConnectionFailed || kind == Kind::FolderFailed || kind == Kind::NotMovable
            || kind == Kind::RecordUnknown;
    }
};

// What the database knows of the files being sent (RemittanceRecords). A
// sending without it records nothing, as a file without a record.
class SendingRecords {
public:
    virtual ~SendingRecords() = default;
    // Settles the hidden files of interrupted generations; run once the
    // sending holds its lock, before Pendentes is listed.
    virtual Status settle() = 0;
    // When the server confirmed the remittance of this file; empty when it
    // has not, or when the file has no record.
    virtual Result<std::optional<QDateTime>> storedOnServer(const QString& fileName) = 0;
    // The server has confirmed this file.
    virtual Status markStored(const QString& fileName) = 0;
};

// Sends every file of Pendentes to the factoring company's server, one fresh
// connection per file (FtpUpload), in listing order, and moves each stored
// file to Enviados. Used by the transfer window and varnel-cli.
//
// Each remittance reaches the server once and whole: one sending at a time
// per program folder (SendingLock); only regular files, read without
// following links; nothing uploaded unless it can then be moved; uploaded
// under a temporary name and renamed once the server has it all; the
// moment the server confirmed it noted in its remittance record, so that a
// file the server already has is moved without being sent again; moves that
// never replace an entry, with both folders flushed to disk.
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

    // How long a sending waits for another one in the same program folder.
    static constexpr std::chrono::milliseconds kLockWait { 10000 };

    // Reads [FTP] from Varnel.ini at each sending (after the pending list,
    // so an empty Pendentes needs no settings).
    FtpSender();
    explicit FtpSender(FtpSettings settings);

    // The database's records of the files; none by default.
    void setRecords(SendingRecords* records) { m_records = records; }
    void setLockWait(std::chrono::milliseconds wait) { m_lockWait = wait; }

    // Checks the settings and the netrc entry without connecting: a missing
    // server or password is reported before any connection is tried.
    Status check() const;

    // The pending list is taken once, at the start. An empty list sends
    // nothing and needs no settings. The error is set when another sending
    // holds the folder, or when the settings or the netrc entry are missing
    // (nothing tried); otherwise the outcomes list one entry per file tried,
    // in order; files after a stopping failure are not listed and stay
    // pending.
    struct Report {
        int pending = 0; // entries in Pendentes at the start
        QStringList listed; // their names, in sending order
        QList<FtpFileOutcome> outcomes;
        std::optional<Error> error;
        // The hidden files of interrupted generations could not be settled:
        // they wait, and the published files were sent all the same.
        std::optional<Error> unsettled;

        int sentCount() const;
        // Pendentes was emptied of everything it held at the start.
        bool allSent() const { return !error && sentCount() == pending; }
    };
    Report sendPending(const Callbacks& callbacks = {}) const;

private:
    Result<FtpSettings> settings() const;

    std::optional<FtpSettings> m_settings;
    SendingRecords* m_records = nullptr;
    std::chrono::milliseconds m_lockWait = kLockWait;
};
