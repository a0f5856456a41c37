#pragma once

#include "remittance/FtpSettings.h"

#include <QByteArray>
#include <QString>
#include <functional>

// How one upload ended.
struct FtpUploadResult {
    enum class Kind {
        Stored, // the server has the whole file under its name
        ConnectionFailed, // not reached, not the server trusted (certificate, host key), login refused,
                          // or the client could not be set up
        FolderFailed, // the remote folder could not be entered
        UploadFailed, // the store failed (refused, connection lost, stalled)
    };
    Kind kind = Kind::Stored;
    QString error; // the server's error reply or the client's message; empty when stored
    int curlCode = 0; // libcurl's code of a failed transfer; 0 when the failure came before it

    bool stored() const { return kind == Kind::Stored; }
};

// One file stored on the server over a connection of its own. Over FTP and
// FTPS: connect, log in, one change to the whole remote folder, ASCII type
// (image type for a CNAB file),
// store, quit. Over SFTP: connect, check the host key, log in, write the file
// byte for byte into the remote folder.
class FtpUpload {
public:
    struct Callbacks {
        // Once the server has taken the login and the remote folder, just
        // before the file is stored.
        std::function<void()> storing;
        // During the upload: bytes sent of the bytes to send.
        std::function<void(qint64 sent, qint64 total)> progress;
    };

    FtpUpload(const FtpSettings& settings, const NetrcAccount& account)
        : m_settings(settings)
        , m_account(account)
    {
    }

    // Stores the bytes under `remoteName` in the settings' remote folder:
    // under TemporaryName() first and renamed on the same connection once the
    // server has confirmed them all (RNFR/RNTO, the SFTP rename), unless the
    // settings say the server cannot rename. A rename refused leaves the file
    // under its temporary name only: the upload failed.
    FtpUploadResult store(const QString& remoteName, QByteArray bytes, const Callbacks& callbacks = {}) const;

    // A CNAB file ("….REM"): stored in image (binary) type, byte for byte;
    // any other (the XML file) in ASCII type over FTP and FTPS.
    static bool IsCnabFileName(const QString& name);

    // ".NAME.part": hidden, and not the name the other side picks up.
    static QString TemporaryName(const QString& remoteName);

private:
    const FtpSettings& m_settings;
    const NetrcAccount& m_account;
};
