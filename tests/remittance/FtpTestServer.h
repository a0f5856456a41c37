#pragma once

#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

// An export file's kind of content: Windows line ends, accents in Latin-1.
QByteArray ExportFileSample(int rows);
// A whole file; empty when it cannot be read.
QByteArray ReadWholeFile(const QString& path);

// Ends a server process: asked first, killed when it does not go.
void StopTestProcess(QProcess& process);

// NETRC names the file `path`, written with this text and readable by its owner only.
void WriteTestNetrc(const QString& path, const QString& text);

// [FTP] of the current program folder's Varnel.ini for a test server on
// 127.0.0.1 with the test account: protocol "ftp", "ftps" or "sftp".
void ConfigureTestServer(const QString& protocol, int port, int stallSeconds = 60);

// A real FTP server (scripts/ftpserver.py on Debian's pyftpdlib) on
// 127.0.0.1 with a temporary home and one account, started by the test.
// It also writes a temporary netrc file for the account and points NETRC at
// it, and can write the [FTP] section of the test's Varnel.ini. It logs every
// command it receives and keeps the bytes of each upload as they crossed the
// wire (the stored file has LF line ends).
class FtpTestServer {
public:
    struct Options {
        QStringList refuse; // file names whose STOR is answered with 550
        bool stallStor = false; // never answer a STOR
        int dropLogin = 0; // close the connection at this login (1-based, counted over the server's life)
        bool refuseRename = false; // answer every RNTO with 550
        int throttle = 0; // bytes per second each upload may take (0: no limit)
    };

    static QString user() { return QStringLiteral("varneltst"); }
    static QString password() { return QStringLiteral("pw 7x!q2"); }
    static QString remoteFolderName() { return QStringLiteral("temp/mirtal/varnel"); }

    FtpTestServer();
    ~FtpTestServer();

    // Starts the server (on the port of an earlier start when there was one);
    // false with error() when it does not come up.
    bool start(const Options& options);
    bool start();
    void stop();
    QString error() const { return m_error; }
    int port() const { return m_port; }

    // The account's home and the remote folder inside it (with trailing '/').
    QString home() const;
    QString remoteFolder() const { return home() + remoteFolderName() + QLatin1Char('/'); }
    QByteArray remoteFile(const QString& name) const;
    QStringList remoteFiles() const;

    // The bytes of the last upload of that name as the client sent them.
    QByteArray wireBytes(const QString& name) const;

    // The server's event lines so far ("LOGIN varneltst", "RECEIVED x.xml", ...).
    QStringList events();
    // The commands received so far, in order ("USER varneltst", "PASS ******", ...).
    QStringList commands();
    int logins();

    // NETRC names a file with this text, readable by its owner only; the
    // default is the account's entry.
    void writeNetrc(const QString& text);
    void writeNetrc()
    {
        writeNetrc(QStringLiteral("machine 127.0.0.1 login %1 password \"%2\"\n").arg(user(), password()));
    }
    // [FTP] of the current program folder's Varnel.ini for this server.
    void configure(int stallSeconds = 60) const;

private:
    QString logFile() const;
    QStringList lines() const;

    QTemporaryDir m_dir;
    QProcess m_process;
    QByteArray m_output;
    QString m_error;
    int m_port = 0;
};
