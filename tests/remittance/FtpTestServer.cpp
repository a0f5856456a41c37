/*
 * Runs the Python FTP server script as a child process for tests and reads back what it stored and
 * logged. start turns Options into script arguments, waits for the first stdout line "PORT n" and
 * keeps n, so a later start passes that port again; stop asks the process to end before killing
 * it. Stored uploads are read from the remote folder under home, the bytes as sent from the raw
 * folder, and events, commands and logins all split the one log file through lines. Free functions
 * give a sample export file, a netrc file with NETRC set, and the [FTP] ini section.
 */
#include "FtpTestServer.h"

#include "common/IniFile.h"
#include "common/ProgramFolder.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QThread>

FtpTestServer::FtpTestServer()
{
    // Both folders exist before any start, so remoteFiles and wireBytes read an empty folder
    // rather than a missing one.
    QDir().mkpath(remoteFolder());
    QDir().mkpath(m_dir.path() + QStringLiteral("/raw"));
}

FtpTestServer::~FtpTestServer()
{
    stop();
    // NETRC may still name the netrc inside m_dir, which is deleted with this object.
    qunsetenv("NETRC");
}

QString FtpTestServer::home() const
{
    return m_dir.path() + QStringLiteral("/home/");
}

bool FtpTestServer::start(const Options& options)
{
    stop();
    // A restart must parse only the new process's output, and events and commands must count only
    // this run's log.
    m_output.clear();
    QFile::remove(logFile());
    const QString script = qEnvironmentVariable("VARNEL_SOURCE_DIR") + QStringLiteral("/scripts/ftpserver.py");
    // m_port is 0 on the first start and the port read from the earlier "PORT" line after that.
    QStringList args = { script, QStringLiteral("--home"), home(), QStringLiteral("--user"), user(),
        QStringLiteral("--password"), password(), QStringLiteral("--port"), QString::number(m_port),
        QStringLiteral("--raw"), m_dir.path() + QStringLiteral("/raw"), QStringLiteral("--log"), logFile() };
    for (const QString& name : options.refuse)
        args << QStringLiteral("--refuse") << name;
    if (options.stallStor)
        args << QStringLiteral("--stall-stor");
    if (options.refuseRename)
        args << QStringLiteral("--refuse-rename");
    if (options.throttle > 0)
        args << QStringLiteral("--throttle") << QString::number(options.throttle);
    if (options.dropLogin > 0)
        args << QStringLiteral("--drop-login") << QString::number(options.dropLogin);
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    m_process.start(QStringLiteral("/usr/bin/python3"), args);
    if (!m_process.waitForStarted(10000)) {
        m_error = QStringLiteral("the FTP server did not start: ") + m_process.errorString();
        return false;
    }
    // Output can arrive in pieces; each wait gives up after 10 s, and stderr is quoted in the
    // error.
    while (!m_output.contains('\n')) {
        if (!m_process.waitForReadyRead(10000)) {
            m_error
                = QStringLiteral("the FTP server gave no port: ") + QString::fromUtf8(m_process.readAllStandardError());
            stop();
            return false;
        }
        m_output += m_process.readAllStandardOutput();
    }
    const QByteArray first = m_output.left(m_output.indexOf('\n'));
    // Only the first line is consumed; anything after it stays in m_output.
    m_output.remove(0, first.size() + 1);
    if (!first.startsWith("PORT ")) {
        m_error = QStringLiteral("unexpected first line: ") + QString::fromUtf8(first);
        stop();
        return false;
    }
    // "PORT 2121" gives mid(5) = "2121", so m_port = 2121; a non-number gives 0.
    m_port = first.mid(5).toInt();
    return true;
}

QByteArray ExportFileSample(int rows)
{
    QByteArray bytes = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<xml>\r\n";
    // Each row carries Latin-1 bytes and CRLF; rows = 2 gives rows numbered 0 and 1.
    for (int i = 0; i < rows; ++i)
        bytes += "  <z:row NOME_SACADO=\"Jo\xe3o da Concei\xe7\xe3o " + QByteArray::number(i) + "\"/>\r\n";
    return bytes + "</xml>\r\n";
}

QByteArray ReadWholeFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void StopTestProcess(QProcess& process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    // The process gets 10 s to end after terminate, then is killed and given 5 s more.
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}

void FtpTestServer::stop()
{
    StopTestProcess(m_process);
}

QByteArray FtpTestServer::remoteFile(const QString& name) const
{
    return ReadWholeFile(remoteFolder() + name);
}

QStringList FtpTestServer::remoteFiles() const
{
    return QDir(remoteFolder()).entryList(QDir::Files, QDir::Name);
}

QByteArray FtpTestServer::wireBytes(const QString& name) const
{
    return ReadWholeFile(m_dir.path() + QStringLiteral("/raw/") + name);
}

QString FtpTestServer::logFile() const
{
    return m_dir.path() + QStringLiteral("/server.log");
}

QStringList FtpTestServer::lines() const
{
    // The server may still be writing what the client's last step caused:
    // read until the log has been quiet for a moment.
    QByteArray log = ReadWholeFile(logFile());
    // Each pass sleeps 100 ms, so a call takes at least that long and returns once two reads
    // match.
    for (;;) {
        QThread::msleep(100);
        const QByteArray now = ReadWholeFile(logFile());
        if (now == log)
            break;
        log = now;
    }
    // SkipEmptyParts drops the empty piece after the log's final newline.
    return QString::fromUtf8(log).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QStringList FtpTestServer::events()
{
    QStringList events;
    for (const QString& line : lines()) {
        // Lines beginning "> " are commands received; every other line is an event.
        if (!line.startsWith(QLatin1String("> ")))
            events << line;
    }
    return events;
}

QStringList FtpTestServer::commands()
{
    QStringList commands;
    for (const QString& line : lines()) {
        if (line.startsWith(QLatin1String("> ")))
            commands << line.mid(2);
    }
    return commands;
}

int FtpTestServer::logins()
{
    // Counts only event lines that begin with "LOGIN ".
    return int(events().filter(QRegularExpression(QStringLiteral("^LOGIN "))).size());
}

void WriteTestNetrc(const QString& path, const QString& text)
{
    QFile f(path);
    // When opening fails nothing is written, but permissions and NETRC are still set.
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(text.toUtf8());
    f.close();
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    qputenv("NETRC", path.toUtf8());
}

void ConfigureTestServer(const QString& protocol, int port, int stallSeconds)
{
    const IniFile ini(SettingsFilePath());
    const QString section = QStringLiteral("FTP");
    ini.writeString(section, QStringLiteral("Protocolo"), protocol);
    ini.writeString(section, QStringLiteral("Servidor"), QStringLiteral("127.0.0.1"));
    ini.writeString(section, QStringLiteral("Porta"), QString::number(port));
    ini.writeString(section, QStringLiteral("Usuario"), FtpTestServer::user());
    ini.writeString(section, QStringLiteral("Pasta"), FtpTestServer::remoteFolderName());
    // The connection time is fixed at 10; only the no-progress time is passed in.
    ini.writeString(section, QStringLiteral("TempoConexao"), QStringLiteral("10"));
    ini.writeString(section, QStringLiteral("TempoSemProgresso"), QString::number(stallSeconds));
}

void FtpTestServer::writeNetrc(const QString& text)
{
    WriteTestNetrc(m_dir.path() + QStringLiteral("/netrc"), text);
}

void FtpTestServer::configure(int stallSeconds) const
{
    ConfigureTestServer(QStringLiteral("ftp"), m_port, stallSeconds);
}

bool FtpTestServer::start()
{
    return start(Options());
}
