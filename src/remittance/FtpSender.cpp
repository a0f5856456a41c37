#include "remittance/FtpSender.h"

#include "common/Files.h"
#include "common/IniFile.h"
#include "common/ProgramFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <curl/curl.h>
#include <mutex>

namespace {

const QString kSection = QStringLiteral("FTP");

// A positive whole number from [FTP], or the default when the key is empty.
Result<int> readNumber(const IniFile& ini, const QString& key, int fallback, int maximum)
{
    const QString text = ini.readString(kSection, key);
    if (text.isEmpty())
        return fallback;
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok || value <= 0 || value > maximum)
        return Error { QStringLiteral("Valor inválido para %1 na seção [FTP] do Varnel.ini: %2").arg(key, text), {} };
    return value;
}

// ---- netrc -----------------------------------------------------------------

// Splits a netrc file into its words, the way curl reads it: blanks separate
// words, a double-quoted word may hold blanks (with \" \\ \n \r \t escapes),
// a line starting with # is a comment, and a macro definition ("macdef NAME")
// runs to the next empty line.
QStringList netrcWords(const QString& text)
{
    QStringList words;
    const qsizetype n = text.size();
    qsizetype i = 0;
    bool lineStart = true;
    while (i < n) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\n')) {
            lineStart = true;
            ++i;
            continue;
        }
        if (c.isSpace()) {
            ++i;
            continue;
        }
        if (lineStart && c == QLatin1Char('#')) {
            while (i < n && text.at(i) != QLatin1Char('\n'))
                ++i;
            continue;
        }
        lineStart = false;
        QString word;
        if (c == QLatin1Char('"')) {
            ++i;
            while (i < n && text.at(i) != QLatin1Char('"')) {
                QChar d = text.at(i);
                if (d == QLatin1Char('\\') && i + 1 < n) {
                    d = text.at(++i);
                    if (d == QLatin1Char('n'))
                        d = QLatin1Char('\n');
                    else if (d == QLatin1Char('r'))
                        d = QLatin1Char('\r');
                    else if (d == QLatin1Char('t'))
                        d = QLatin1Char('\t');
                }
                word += d;
                ++i;
            }
            ++i; // the closing quote
        } else {
            while (i < n && !text.at(i).isSpace())
                word += text.at(i++);
        }
        words << word;
        if (word == QLatin1String("macdef")) {
            // Skip the macro's name and body, up to an empty line.
            const qsizetype end = text.indexOf(QLatin1String("\n\n"), i);
            i = end < 0 ? n : end + 2;
            words.removeLast();
            lineStart = true;
        }
    }
    return words;
}

struct NetrcEntry {
    bool isDefault = false;
    QString machine;
    QString login;
    QString password;
    bool hasPassword = false;
};

QList<NetrcEntry> netrcEntries(const QString& text)
{
    QList<NetrcEntry> entries;
    const QStringList words = netrcWords(text);
    for (qsizetype i = 0; i < words.size(); ++i) {
        const QString& w = words.at(i);
        const bool hasValue = i + 1 < words.size();
        if (w == QLatin1String("machine") && hasValue) {
            entries.append(NetrcEntry { false, words.at(++i), {}, {}, false });
        } else if (w == QLatin1String("default")) {
            entries.append(NetrcEntry { true, {}, {}, {}, false });
        } else if (entries.isEmpty()) {
            continue;
        } else if (w == QLatin1String("login") && hasValue) {
            entries.last().login = words.at(++i);
        } else if (w == QLatin1String("password") && hasValue) {
            entries.last().password = words.at(++i);
            entries.last().hasPassword = true;
        } else if (w == QLatin1String("account") && hasValue) {
            ++i;
        }
    }
    return entries;
}

// ---- one upload --------------------------------------------------------------

void initCurlOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// How far the FTP exchange got, read from the commands and replies.
enum class Phase { Connecting, LoggedIn, Storing };

struct Transfer {
    using Clock = std::chrono::steady_clock;

    QString name; // the entry name, also the remote name
    QByteArray data;
    qint64 offset = 0;
    Phase phase = Phase::Connecting;
    qint64 wireSize = 0; // the bytes on the wire: each LF goes out as CR LF
    QString lastReply; // the server's last complete reply line before QUIT
    bool quitting = false;
    bool greeted = false; // the server has said something: the connect phase is over
    const FtpSender::Callbacks* callbacks = nullptr;
    int stallSeconds = 60;
    Clock::time_point lastActivity = Clock::now();
    curl_off_t lastUploaded = -1;
    bool stalled = false;
};

size_t readData(char* buffer, size_t size, size_t count, void* userdata)
{
    auto* t = static_cast<Transfer*>(userdata);
    const qint64 chunk = std::min<qint64>(qint64(size * count), t->data.size() - t->offset);
    memcpy(buffer, t->data.constData() + t->offset, size_t(chunk));
    t->offset += chunk;
    return size_t(chunk);
}

// Follows the FTP exchange: the server's replies (for the error text: in
// active mode the client's error buffer holds a false message about
// inet_ntop, so the server's own reply is the one to show), the phase, and
// the last moment anything moved (for the stall limit).
int followExchange(CURL*, curl_infotype type, char* data, size_t size, void* userdata)
{
    auto* t = static_cast<Transfer*>(userdata);
    switch (type) {
    case CURLINFO_HEADER_IN: {
        t->lastActivity = Transfer::Clock::now();
        t->greeted = true;
        const QList<QByteArray> lines = QByteArray(data, qsizetype(size)).split('\n');
        for (const QByteArray& raw : lines) {
            const QByteArray line = raw.trimmed();
            // The last line of a reply: three digits and a blank.
            if (line.size() < 4 || line.at(3) != ' ' || t->quitting)
                continue;
            t->lastReply = QString::fromUtf8(line);
            if (line.startsWith("230") && t->phase == Phase::Connecting)
                t->phase = Phase::LoggedIn;
        }
        break;
    }
    case CURLINFO_HEADER_OUT: {
        t->lastActivity = Transfer::Clock::now();
        // The folder is entered once the data port, the type or the store is asked for.
        const QByteArray command(data, qsizetype(std::min<size_t>(size, 4)));
        // The goodbye must not hide the reply that failed.
        if (command == "QUIT")
            t->quitting = true;
        if (t->phase == Phase::LoggedIn
            && (command == "EPRT" || command == "PORT" || command == "TYPE" || command == "STOR")) {
            t->phase = Phase::Storing;
            if (t->callbacks->storing)
                t->callbacks->storing(t->name);
        }
        break;
    }
    case CURLINFO_DATA_OUT:
        t->lastActivity = Transfer::Clock::now();
        break;
    default:
        break;
    }
    return 0;
}

int watchProgress(void* userdata, curl_off_t, curl_off_t, curl_off_t, curl_off_t uploaded)
{
    auto* t = static_cast<Transfer*>(userdata);
    const auto now = Transfer::Clock::now();
    if (uploaded != t->lastUploaded) {
        t->lastUploaded = uploaded;
        t->lastActivity = now;
        if (t->callbacks->progress)
            t->callbacks->progress(qint64(uploaded), t->wireSize);
    }
    // Until the server greets, the connect time-out and the reply time-out rule.
    if (t->greeted && now - t->lastActivity > std::chrono::seconds(t->stallSeconds)) {
        t->stalled = true;
        return 1;
    }
    return 0;
}

QByteArray remoteUrl(const FtpSettings& s, const QString& name)
{
    QByteArray url = "ftp://";
    url += s.server.contains(QLatin1Char(':')) ? "[" + s.server.toUtf8() + "]" : s.server.toUtf8();
    url += ':' + QByteArray::number(s.port) + '/';
    for (const QString& segment : s.folder.split(QLatin1Char('/'), Qt::SkipEmptyParts))
        url += QUrl::toPercentEncoding(segment) + '/';
    url += QUrl::toPercentEncoding(name);
    return url;
}

FtpFileOutcome failed(FtpFileOutcome outcome, FtpFileOutcome::Kind kind, const QString& error)
{
    outcome.kind = kind;
    outcome.error = error;
    return outcome;
}

// Stores one file on a connection of its own and moves it to Enviados.
FtpFileOutcome sendOne(
    const FtpSettings& s, const NetrcAccount& account, const QString& name, const FtpSender::Callbacks& callbacks)
{
    using Kind = FtpFileOutcome::Kind;
    FtpFileOutcome outcome;
    outcome.name = name;
    outcome.path = PendentesFolder() + name;
    const QString sentPath = EnviadosFolder() + name;

    // Moving over a file of the same name would lose one of the two: keep it pending.
    if (QFileInfo::exists(sentPath))
        return failed(
            outcome, Kind::AlreadySent, QStringLiteral("Já existe um arquivo %1 na pasta Enviados.").arg(name));

    Transfer t;
    t.name = name;
    t.callbacks = &callbacks;
    t.stallSeconds = s.stallSeconds;
    {
        QFile file(outcome.path);
        if (!QFileInfo(outcome.path).isFile())
            return failed(outcome, Kind::UploadFailed, QStringLiteral("A entrada não é um arquivo."));
        if (!file.open(QIODevice::ReadOnly))
            return failed(outcome, Kind::UploadFailed, file.errorString());
        t.data = file.readAll();
        if (file.error() != QFileDevice::NoError)
            return failed(outcome, Kind::UploadFailed, file.errorString());
    }
    // In ASCII mode the client puts a CR before every LF, also before one that
    // already follows a CR: hand it LF line ends so the wire carries one CR LF.
    t.data.replace("\r\n", "\n");
    t.wireSize = t.data.size() + t.data.count('\n');

    CURL* curl = curl_easy_init();
    if (!curl)
        return failed(outcome, Kind::ConnectionFailed, QStringLiteral("Não foi possível iniciar o cliente FTP."));
    char errorBuffer[CURL_ERROR_SIZE] = {};
    const QByteArray url = remoteUrl(s, name);
    const QByteArray user = account.login.toUtf8();
    const QByteArray password = account.password.toUtf8();
    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "ftp");
    curl_easy_setopt(curl, CURLOPT_USERNAME, user.constData());
    curl_easy_setopt(curl, CURLOPT_PASSWORD, password.constData());
    curl_easy_setopt(curl, CURLOPT_PROXY, "");
    curl_easy_setopt(curl, CURLOPT_IPRESOLVE, long(CURL_IPRESOLVE_V4));
    curl_easy_setopt(curl, CURLOPT_FTPPORT, "-"); // active mode
    curl_easy_setopt(curl, CURLOPT_TRANSFERTEXT, 1L);
    curl_easy_setopt(curl, CURLOPT_FRESH_CONNECT, 1L);
    curl_easy_setopt(curl, CURLOPT_FORBID_REUSE, 1L);
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, readData);
    curl_easy_setopt(curl, CURLOPT_READDATA, &t);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, long(s.connectTimeoutSeconds));
    curl_easy_setopt(curl, CURLOPT_SERVER_RESPONSE_TIMEOUT, long(s.stallSeconds));
    curl_easy_setopt(curl, CURLOPT_ACCEPTTIMEOUT_MS, long(s.stallSeconds) * 1000L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, long(s.stallSeconds));
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, watchProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &t);
    curl_easy_setopt(curl, CURLOPT_VERBOSE, 1L); // the exchange goes to followExchange only
    curl_easy_setopt(curl, CURLOPT_DEBUGFUNCTION, followExchange);
    curl_easy_setopt(curl, CURLOPT_DEBUGDATA, &t);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);

    const CURLcode code = curl_easy_perform(curl);
    curl_easy_cleanup(curl);

    if (code != CURLE_OK) {
        QString error;
        if (t.lastReply.startsWith(QLatin1Char('4')) || t.lastReply.startsWith(QLatin1Char('5')))
            error = t.lastReply;
        else if (t.stalled)
            error = QStringLiteral("Nenhum progresso em %1 segundos: transferência interrompida.").arg(s.stallSeconds);
        else if (t.phase == Phase::Connecting && errorBuffer[0])
            error = QString::fromUtf8(errorBuffer); // trustworthy until the data port is asked for
        else
            error = QString::fromUtf8(curl_easy_strerror(code));
        const Kind kind = t.phase == Phase::Connecting ? Kind::ConnectionFailed
            : t.phase == Phase::LoggedIn               ? Kind::FolderFailed
                                                       : Kind::UploadFailed;
        return failed(outcome, kind, error);
    }

    QDir().mkpath(EnviadosFolder());
    QFile stored(outcome.path);
    // A rename on the same file system; Qt copies and removes otherwise, and never overwrites.
    if (!stored.rename(sentPath))
        return failed(outcome, Kind::NotMoved, stored.errorString());
    outcome.kind = Kind::Sent;
    return outcome;
}

} // namespace

// ---- settings ----------------------------------------------------------------

Result<FtpSettings> FtpSettings::load()
{
    const IniFile ini(SettingsFilePath());
    FtpSettings s;
    s.server = ini.readString(kSection, QStringLiteral("Servidor"));
    s.user = ini.readString(kSection, QStringLiteral("Usuario"));
    const QString folder = ini.readString(kSection, QStringLiteral("Pasta"));
    if (!folder.isEmpty())
        s.folder = folder;
    auto port = readNumber(ini, QStringLiteral("Porta"), 21, 65535);
    if (!port)
        return port.error();
    s.port = *port;
    auto connect = readNumber(ini, QStringLiteral("TempoConexao"), 30, 3600);
    if (!connect)
        return connect.error();
    s.connectTimeoutSeconds = *connect;
    auto stall = readNumber(ini, QStringLiteral("TempoSemProgresso"), 60, 3600);
    if (!stall)
        return stall.error();
    s.stallSeconds = *stall;
    return s;
}

QString NetrcFilePath()
{
    const QString named = qEnvironmentVariable("NETRC");
    if (!named.isEmpty())
        return named;
#ifdef Q_OS_WIN
    return QDir::homePath() + QStringLiteral("/_netrc");
#else
    return QDir::homePath() + QStringLiteral("/.netrc");
#endif
}

Result<NetrcAccount> FindNetrcAccount(const QString& netrcPath, const QString& machine, const QString& login)
{
    const QString missing = QStringLiteral("Senha FTP não encontrada.");
    const QString who = login.isEmpty() ? machine : login + QLatin1Char('@') + machine;
    QFile file(netrcPath);
    if (!file.open(QIODevice::ReadOnly))
        return Error { missing,
            QStringLiteral("O arquivo netrc %1 não pôde ser lido (%2): ele deve ter a linha "
                           "\"machine %3 login USUARIO password SENHA\".")
                .arg(netrcPath, file.errorString(), machine) };
    const QList<NetrcEntry> entries = netrcEntries(QString::fromUtf8(file.readAll()));

    // An entry for exactly this machine first; a "default" entry only when none matches.
    for (bool wantDefault : { false, true }) {
        for (const NetrcEntry& e : entries) {
            if (e.isDefault != wantDefault)
                continue;
            if (!wantDefault && e.machine.compare(machine, Qt::CaseInsensitive) != 0)
                continue;
            if (!login.isEmpty() && e.login != login)
                continue;
            if (e.login.isEmpty() || !e.hasPassword)
                return Error {
                    missing,
                    QStringLiteral("A entrada de %1 no arquivo netrc %2 não tem usuário e senha.").arg(who, netrcPath)
                };
            return NetrcAccount { e.login, e.password };
        }
    }
    return Error { missing, QStringLiteral("O arquivo netrc %1 não tem entrada para %2.").arg(netrcPath, who) };
}

// ---- sending ------------------------------------------------------------------

FtpSender::FtpSender()
{
    initCurlOnce();
}

FtpSender::FtpSender(FtpSettings settings)
    : m_settings(std::move(settings))
{
    initCurlOnce();
}

Result<FtpSettings> FtpSender::settings() const
{
    return m_settings ? Result<FtpSettings>(*m_settings) : FtpSettings::load();
}

Result<NetrcAccount> FtpSender::account(const FtpSettings& settings)
{
    if (settings.server.isEmpty())
        return Error { QStringLiteral("Servidor FTP não configurado."),
            QStringLiteral("Informe-o na chave Servidor da seção [FTP] do Varnel.ini.") };
    return FindNetrcAccount(NetrcFilePath(), settings.server, settings.user);
}

Status FtpSender::check() const
{
    const auto s = settings();
    if (!s)
        return s.error();
    const auto found = account(*s);
    if (!found)
        return found.error();
    return {};
}

int FtpSender::Report::sentCount() const
{
    return int(std::count_if(outcomes.begin(), outcomes.end(), [](const FtpFileOutcome& o) { return o.sent(); }));
}

FtpSender::Report FtpSender::sendPending(const Callbacks& callbacks) const
{
    Report report;
    // Taken once: files that arrive while sending wait for the next time.
    const QStringList names = ListFiles(PendentesFolder());
    report.listed = names;
    report.pending = int(names.size());
    if (names.isEmpty())
        return report;

    const auto s = settings();
    if (!s) {
        report.error = s.error();
        return report;
    }
    const auto found = account(*s);
    if (!found) {
        report.error = found.error();
        return report;
    }

    for (int i = 0; i < report.pending; ++i) {
        if (callbacks.fileStarted)
            callbacks.fileStarted(i, report.pending, names.at(i));
        FtpFileOutcome outcome = sendOne(*s, *found, names.at(i), callbacks);
        if (callbacks.fileFinished)
            callbacks.fileFinished(outcome);
        report.outcomes.append(outcome);
        if (outcome.stopsSending())
            break;
    }
    return report;
}
