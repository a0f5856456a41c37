#include "SecureTestServers.h"

#include "FtpTestServer.h"
#include "common/IniFile.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <pwd.h>
#include <unistd.h>

namespace {

// Runs a tool to its end; false with the tool's own words in `error`.
bool run(const QString& program, const QStringList& args, QString& error, const QByteArray& input = {})
{
    // Merged channels put the tool's standard error into readAll(), so a failure message carries
    // whatever the tool said on either stream.
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    if (!p.waitForStarted(10000)) {
        error = program + QStringLiteral(" did not start: ") + p.errorString();
        return false;
    }
    // Input is written only when given; ftpasswd --stdin, for one, reads the password this way.
    if (!input.isEmpty())
        p.write(input);
    // Closing stdin even without input gives a tool that reads it end-of-file, so it cannot wait
    // forever.
    p.closeWriteChannel();
    // A timeout after 60 seconds, a crash or any nonzero exit code all count as failure.
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        error = program + QStringLiteral(" failed: ") + QString::fromUtf8(p.readAll());
        return false;
    }
    return true;
}

// Listening on port 0 lets the system pick a free port; the probe closes on return, so the port is
// free but not held, and 0 means listen failed.
int freePort()
{
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, 0) ? probe.serverPort() : 0;
}

} // namespace

// ---- both -------------------------------------------------------------------------

SecureTestServer::SecureTestServer()
{
    // mkpath also creates the home folder above the remote folder.
    QDir().mkpath(remoteFolder());
}

SecureTestServer::~SecureTestServer()
{
    // NETRC is unset so no later code is pointed at a netrc file inside this server's temporary
    // folder.
    stop();
    qunsetenv("NETRC");
}

void SecureTestServer::stop()
{
    StopTestProcess(m_process);
}

QString SecureTestServer::remoteFolder() const
{
    // For example <tmp>/home/<remoteFolderName>/, the folder the account's uploads land in.
    return path(QStringLiteral("home/")) + FtpTestServer::remoteFolderName() + QLatin1Char('/');
}

QByteArray SecureTestServer::remoteFile(const QString& name) const
{
    return ReadWholeFile(remoteFolder() + name);
}

QStringList SecureTestServer::remoteFiles() const
{
    return QDir(remoteFolder()).entryList(QDir::Files, QDir::Name);
}

void SecureTestServer::writeNetrc(const QString& password)
{
    // The password is quoted in the netrc line, so values with spaces stay one token.
    WriteTestNetrc(path(QStringLiteral("netrc")),
        QStringLiteral("machine 127.0.0.1 login %1 password \"%2\"\n").arg(FtpTestServer::user(), password));
}

// ---- FTPS (proftpd) ------------------------------------------------------------

FtpsTestServer::FtpsTestServer()
{
    // As root the server works as nobody: its files must be reachable by it.
    QFile::setPermissions(
        m_dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther);
}

QString FtpsTestServer::caFile() const
{
    return path(QStringLiteral("ca.pem"));
}

QString FtpsTestServer::otherCaFile() const
{
    return path(QStringLiteral("other-ca.pem"));
}

// readAll() consumes output, so it is kept in m_log and counted over the whole log; each call
// returns the running total, not the logins since the last call.
int FtpsTestServer::logins()
{
    // Run in the foreground, the server logs to its standard error.
    m_process.waitForReadyRead(200);
    m_log += m_process.readAll();
    return int(m_log.count("Login successful"));
}

void FtpsTestServer::configure(const QString& caFile) const
{
    // Writes the shared [FTP] settings for this port, then names the CA file the client must
    // trust.
    ConfigureTestServer(QStringLiteral("ftps"), m_port);
    WriteSetting(QStringLiteral("FTP"), QStringLiteral("CA"), caFile);
}

bool FtpsTestServer::makeFiles()
{
    const QString openssl = QStringLiteral("openssl");
    const QString subj = QStringLiteral("-subj");
    // Two authorities; the server's certificate, for 127.0.0.1, is signed by the first.
    for (const QString& ca : { QStringLiteral("ca"), QStringLiteral("other-ca") }) {
        // Each CA is self-signed, valid two days, with an unencrypted key (-nodes) so proftpd can
        // load it without a prompt.
        if (!run(openssl,
                { QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
                    QStringLiteral("-nodes"), QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-keyout"),
                    path(ca + QStringLiteral(".key")), QStringLiteral("-out"), path(ca + QStringLiteral(".pem")), subj,
                    QStringLiteral("/CN=Varnel test ") + ca },
                m_error))
            return false;
    }
    QFile ext(path(QStringLiteral("server.ext")));
    if (!ext.open(QIODevice::WriteOnly) || ext.write("subjectAltName=IP:127.0.0.1\n") < 0)
        return false;
    ext.close();
    // A CSR for the server key, then signed by ca.key; -CAcreateserial writes the serial file
    // openssl needs the first time.
    if (!run(openssl,
            { QStringLiteral("req"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"), QStringLiteral("-nodes"),
                QStringLiteral("-keyout"), path(QStringLiteral("server.key")), QStringLiteral("-out"),
                path(QStringLiteral("server.csr")), subj, QStringLiteral("/CN=127.0.0.1") },
            m_error)
        || !run(openssl,
            { QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-days"), QStringLiteral("2"),
                QStringLiteral("-in"), path(QStringLiteral("server.csr")), QStringLiteral("-CA"), caFile(),
                QStringLiteral("-CAkey"), path(QStringLiteral("ca.key")), QStringLiteral("-CAcreateserial"),
                QStringLiteral("-extfile"), path(QStringLiteral("server.ext")), QStringLiteral("-out"),
                path(QStringLiteral("server.pem")) },
            m_error))
        return false;

    // The account lives in the server's own user file; as root the server
    // switches to nobody, who then owns the account's files.
    const bool root = geteuid() == 0;
    // Without root the account maps to the current user, who already owns the temporary folder.
    uid_t uid = getuid();
    gid_t gid = getgid();
    if (root) {
        const passwd* nobody = getpwnam("nobody");
        if (!nobody) {
            m_error = QStringLiteral("no user nobody to run proftpd as");
            return false;
        }
        uid = nobody->pw_uid;
        gid = nobody->pw_gid;
        // The home tree down to the remote folder is handed to nobody, so the server, after
        // dropping to nobody, can write uploads there.
        const QString home = path(QStringLiteral("home"));
        for (const QString& d :
            { home, home + QStringLiteral("/temp"), home + QStringLiteral("/temp/mirtal"), remoteFolder() }) {
            if (chown(QFile::encodeName(d).constData(), uid, gid) != 0) {
                m_error = QStringLiteral("chown failed on ") + d;
                return false;
            }
        }
    }
    // The user file holds only this account, with the uid and gid chosen above; the password goes
    // in on stdin with a newline.
    if (!run(QStringLiteral("ftpasswd"),
            { QStringLiteral("--passwd"), QStringLiteral("--file=") + path(QStringLiteral("passwd")),
                QStringLiteral("--name=") + FtpTestServer::user(), QStringLiteral("--uid=%1").arg(uid),
                QStringLiteral("--gid=%1").arg(gid), QStringLiteral("--home=") + path(QStringLiteral("home")),
                QStringLiteral("--shell=/bin/false"), QStringLiteral("--stdin") },
            m_error, FtpTestServer::password().toUtf8() + '\n'))
        return false;
    return true;
}

bool FtpsTestServer::start()
{
    // A running server is stopped first, so start() also restarts.
    stop();
    // The keys and user file are made once per object; a failed attempt leaves m_filesMade false
    // so the next start() tries again.
    if (!m_filesMade && !(m_filesMade = makeFiles()))
        return false;
    // A port found free may be taken by another program before proftpd binds
    // it: then it starts again on another. A restart keeps its port, which
    // the settings already name.
    const bool choosePort = m_port == 0;
    // Up to five ports: if the first free port is taken by the time proftpd binds, its "Address
    // already in use" error picks another; any other error, or a fixed port, ends at once.
    for (int attempt = 0; attempt < 5; ++attempt) {
        if (choosePort)
            m_port = freePort();
        if (startOnPort())
            return true;
        if (!choosePort || !m_error.contains(QLatin1String("Address already in use")))
            return false;
    }
    return false;
}

bool FtpsTestServer::startOnPort()
{
    const bool root = geteuid() == 0;
    // %1 is the port and %2 the temporary folder that holds the keys, user file, pid and
    // scoreboard.
    QString conf = QStringLiteral("ServerType standalone\n"
                                  "ServerName \"Varnel FTPS test\"\n"
                                  "DefaultAddress 127.0.0.1\n"
                                  "SocketBindTight on\n"
                                  "UseIPv6 off\n"
                                  "Port %1\n"
                                  "MaxInstances 64\n"
                                  "Umask 022\n"
                                  "AuthOrder mod_auth_file.c\n"
                                  "AuthUserFile %2/passwd\n"
                                  "RequireValidShell off\n"
                                  "UseReverseDNS off\n"
                                  "WtmpLog off\n"
                                  "DelayEngine off\n"
                                  "ScoreboardFile %2/scoreboard\n"
                                  "PidFile %2/proftpd.pid\n"
                                  "<IfModule mod_dso.c>\n"
                                  "  ModulePath /usr/lib/proftpd\n"
                                  "  LoadModule mod_tls.c\n"
                                  "</IfModule>\n"
                                  "TLSEngine on\n"
                                  "TLSRequired on\n"
                                  "TLSProtocol TLSv1.2 TLSv1.3\n"
                                  "TLSRSACertificateFile %2/server.pem\n"
                                  "TLSRSACertificateKeyFile %2/server.key\n"
                                  "TLSVerifyClient off\n"
                                  "<Directory ~>\n"
                                  "  AllowOverwrite on\n"
                                  "</Directory>\n")
                       .arg(m_port)
                       .arg(m_dir.path());
    // Only root can lock the account into its home (and must drop its rights).
    if (root)
        conf += QStringLiteral("User nobody\nGroup nogroup\nDefaultRoot ~\n");
    // Truncate replaces the config of an earlier start, which may name another port.
    QFile file(path(QStringLiteral("proftpd.conf")));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(conf.toUtf8()) < 0) {
        m_error = QStringLiteral("cannot write proftpd.conf");
        return false;
    }
    file.close();

    // Merged channels keep proftpd's log on one stream, which logins() and the error text read.
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    m_process.start(QStringLiteral("proftpd"), { QStringLiteral("-n"), QStringLiteral("-c"), file.fileName() });
    if (!m_process.waitForStarted(10000)) {
        m_error = QStringLiteral("proftpd did not start: ") + m_process.errorString();
        return false;
    }
    // Ready once it greets a connection in its own name (not another
    // program's that took the port); it ends at once when the port is taken.
    const QDeadlineTimer deadline(30000);
    // The loop also ends when proftpd exits, as it does when the port is taken; its output then
    // reaches m_error for start() to check.
    while (!deadline.hasExpired() && m_process.state() != QProcess::NotRunning) {
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, quint16(m_port));
        if (probe.waitForConnected(1000)) {
            QByteArray greeting;
            // Reads until a full line arrives, each wait up to five seconds.
            while (!greeting.contains('\n') && probe.waitForReadyRead(5000))
                greeting += probe.readAll();
            // The ServerName from the config must appear, so a different program answering on this
            // port is not taken for proftpd.
            if (greeting.startsWith("220 ") && greeting.contains("Varnel FTPS test"))
                return true;
        }
        // Waiting on the process for 100 ms paces the probes and notices an early exit.
        m_process.waitForFinished(100);
    }
    m_error = QStringLiteral("proftpd did not come up: ") + QString::fromUtf8(m_process.readAll());
    stop();
    return false;
}

// ---- SFTP (asyncssh) ---------------------------------------------------------------

QString SftpTestServer::knownHostsLine(const QString& key) const
{
    return QStringLiteral("[127.0.0.1]:%1 %2").arg(m_port).arg(key);
}

QString SftpTestServer::writeKnownHosts(const QStringList& lines) const
{
    // The path is returned even when the file could not be opened.
    const QString file = path(QStringLiteral("known_hosts"));
    QFile f(file);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(lines.join(QLatin1Char('\n')).toUtf8() + '\n');
    return file;
}

QString SftpTestServer::clientKeyFile() const
{
    return path(QStringLiteral("client_key"));
}

bool SftpTestServer::protectClientKey(const QString& passphrase)
{
    // The passphrase is kept so start() hands it to the server; the old key file is removed before
    // openssl writes a new one.
    m_clientPassphrase = passphrase;
    QFile::remove(clientKeyFile());
    // A 2048-bit RSA key, encrypted with AES-256-CBC, written in PEM.
    return run(QStringLiteral("openssl"),
        { QStringLiteral("genpkey"), QStringLiteral("-algorithm"), QStringLiteral("RSA"), QStringLiteral("-pkeyopt"),
            QStringLiteral("rsa_keygen_bits:2048"), QStringLiteral("-aes-256-cbc"), QStringLiteral("-pass"),
            QStringLiteral("pass:") + passphrase, QStringLiteral("-out"), clientKeyFile() },
        m_error);
}

QStringList SftpTestServer::events()
{
    // While the server runs, output is read until 100 ms pass with nothing new; after it exits,
    // what is left in the buffer is still read.
    if (m_process.state() != QProcess::NotRunning) {
        while (m_process.waitForReadyRead(100))
            m_output += m_process.readAllStandardOutput();
    }
    m_output += m_process.readAllStandardOutput();
    // m_output holds everything since start() consumed the key and port lines, so each call
    // returns all events so far.
    return QString::fromUtf8(m_output).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

void SftpTestServer::configure(const QString& knownHostsFile) const
{
    // Writes the shared [FTP] settings for this port, then names the known hosts file the client
    // checks host keys against.
    ConfigureTestServer(QStringLiteral("sftp"), m_port);
    WriteSetting(QStringLiteral("FTP"), QStringLiteral("HostKeys"), knownHostsFile);
}

bool SftpTestServer::start()
{
    stop();
    // Output from an earlier run is dropped so events() sees only this run.
    m_output.clear();
    const QString script = qEnvironmentVariable("VARNEL_SOURCE_DIR") + QStringLiteral("/scripts/sftpserver.py");
    // Separate channels keep standard output for the protocol lines parsed below and standard
    // error for failure messages.
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    // The port passed is m_port: 0 on a first start, and the reported port on a restart.
    QStringList args = { script, QStringLiteral("--home"), path(QStringLiteral("home")), QStringLiteral("--user"),
        FtpTestServer::user(), QStringLiteral("--password"), FtpTestServer::password(), QStringLiteral("--host-key"),
        path(QStringLiteral("host_key")), QStringLiteral("--client-key"), clientKeyFile(), QStringLiteral("--port"),
        QString::number(m_port) };
    if (!m_clientPassphrase.isEmpty())
        args << QStringLiteral("--client-passphrase") << m_clientPassphrase;
    m_process.start(QStringLiteral("/usr/bin/python3"), args);
    if (!m_process.waitForStarted(10000)) {
        m_error = QStringLiteral("the SFTP server did not start: ") + m_process.errorString();
        return false;
    }
    // Its first lines: the two keys, then the port.
    for (;;) {
        // Only complete lines are parsed; a partial line waits for more output.
        const qsizetype end = m_output.indexOf('\n');
        if (end < 0) {
            // Twenty seconds without output, or the process ending, gives up with the script's
            // standard error.
            if (!m_process.waitForReadyRead(20000)) {
                m_error = QStringLiteral("the SFTP server gave no port: ")
                    + QString::fromUtf8(m_process.readAllStandardError());
                stop();
                return false;
            }
            m_output += m_process.readAllStandardOutput();
            continue;
        }
        const QString line = QString::fromUtf8(m_output.left(end));
        // Consumed lines are removed, leaving later output in m_output for events().
        m_output.remove(0, end + 1);
        if (line.startsWith(QLatin1String("HOSTKEY ")))
            m_hostKey = line.mid(8);
        else if (line.startsWith(QLatin1String("CLIENTKEY ")))
            m_otherHostKey = line.mid(10);
        else if (line.startsWith(QLatin1String("PORT "))) {
            // The port read here replaces m_port, so port() and configure() use the one the script
            // reports.
            m_port = line.mid(5).toInt();
            return true;
        }
    }
}
