#pragma once

#include "FtpTestServer.h"

#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

// Real secure servers on 127.0.0.1 for the transfer tests, each with a
// throw-away home (the remote folder made inside it), the test account of
// FtpTestServer, and its own keys made in a temporary folder.
class SecureTestServer {
public:
    virtual ~SecureTestServer();

    virtual bool start() = 0; // false with error() when the server does not come up
    void stop();
    QString error() const { return m_error; }
    int port() const { return m_port; }

    QString remoteFolder() const; // with a trailing '/'
    QByteArray remoteFile(const QString& name) const;
    QStringList remoteFiles() const;

    // The account's netrc entry with this password.
    void writeNetrc(const QString& password = FtpTestServer::password());

protected:
    SecureTestServer();
    QString path(const QString& name) const { return m_dir.path() + QLatin1Char('/') + name; }

    QTemporaryDir m_dir;
    QProcess m_process;
    QString m_error;
    int m_port = 0;
};

// An FTPS server: Debian's proftpd with mod_tls, TLS required on the control
// and the data channel, the account in its own user file (no system account),
// a certificate for 127.0.0.1 signed by a throw-away CA.
class FtpsTestServer : public SecureTestServer {
public:
    FtpsTestServer();

    // Also fails when the keys or the user file cannot be made.
    bool start() override;

    QString caFile() const; // the CA that signed the server's certificate
    QString otherCaFile() const; // a CA that signed nothing of this server

    // Logins the server accepted so far.
    int logins();

    // [FTP] for this server, trusting the given CA file.
    void configure(const QString& caFile) const;

private:
    bool makeFiles();
    bool startOnPort(); // false with error() holding proftpd's own words

    QByteArray m_log;
    bool m_filesMade = false;
};

// An SFTP server: scripts/sftpserver.py on Debian's python3-asyncssh, with a
// throw-away ed25519 host key and, for key logins, a client key it trusts.
class SftpTestServer : public SecureTestServer {
public:
    bool start() override;

    // The server's public host key, "ssh-ed25519 AAAA...".
    QString hostKey() const { return m_hostKey; }
    // Another key of the same type, the server's if it had been replaced.
    QString otherHostKey() const { return m_otherHostKey; }
    // The known hosts line for this server and port with the given key.
    QString knownHostsLine(const QString& key) const;
    // A known hosts file holding these lines; its path.
    QString writeKnownHosts(const QStringList& lines) const;
    // The private key the server accepts for the account: OpenSSH format
    // without a passphrase, or, once protectClientKey() made it, an RSA key
    // in encrypted PEM.
    QString clientKeyFile() const;
    // Before start(): the client key becomes one protected by this passphrase.
    bool protectClientKey(const QString& passphrase);

    // "LOGIN varneltst", "LOGIN-FAILED varneltst", "RECEIVED x.xml", ...
    QStringList events();

    // [FTP] for this server, checking host keys against that file.
    void configure(const QString& knownHostsFile) const;

private:
    QByteArray m_output;
    QString m_clientPassphrase;
    QString m_hostKey;
    QString m_otherHostKey;
};
