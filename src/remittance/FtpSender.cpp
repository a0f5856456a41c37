#include "remittance/FtpSender.h"

#include "common/FailureText.h"
#include "common/Files.h"
#include "common/IniFile.h"
#include "common/ProgramFolder.h"

#include <QCryptographicHash>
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

// How far the exchange got, read from the commands and replies (FTP) or from
// the client's own notes and its first read of the file (SFTP).
enum class Phase { Connecting, LoggedIn, Storing };

// What the SFTP client saw of the server's host key.
struct HostKeyCheck {
    bool done = false;
    curl_khmatch match = CURLKHMATCH_OK;
    QString type; // "ssh-ed25519" and the like
    QString fingerprint; // "SHA256:...", as ssh prints it
};

struct Transfer {
    using Clock = std::chrono::steady_clock;

    FtpProtocol protocol = FtpProtocol::Ftp;
    QString name; // the entry name, also the remote name
    QByteArray data;
    qint64 offset = 0;
    Phase phase = Phase::Connecting;
    qint64 wireSize = 0; // the bytes on the wire: over FTP each LF goes out as CR LF
    QString lastReply; // the server's last complete reply line before QUIT
    bool quitting = false;
    bool greeted = false; // the server has said something: the connect phase is over
    const FtpSender::Callbacks* callbacks = nullptr;
    int stallSeconds = 60;
    Clock::time_point lastActivity = Clock::now();
    curl_off_t lastUploaded = -1;
    bool stalled = false;
    HostKeyCheck hostKey;

    void startStoring()
    {
        phase = Phase::Storing;
        if (callbacks->storing)
            callbacks->storing(name);
    }
};

size_t readData(char* buffer, size_t size, size_t count, void* userdata)
{
    auto* t = static_cast<Transfer*>(userdata);
    // The SFTP client reads the file only once the server has opened the
    // remote file: the login and the folder were taken.
    if (t->phase != Phase::Storing)
        t->startStoring();
    const qint64 chunk = std::min<qint64>(qint64(size * count), t->data.size() - t->offset);
    memcpy(buffer, t->data.constData() + t->offset, size_t(chunk));
    t->offset += chunk;
    return size_t(chunk);
}

// Follows the exchange: the server's replies (for the error text: in active
// mode the client's error buffer holds a false message about inet_ntop, so
// the server's own reply is the one to show), the phase, and the last moment
// anything moved (for the stall limit).
int followExchange(CURL*, curl_infotype type, char* data, size_t size, void* userdata)
{
    auto* t = static_cast<Transfer*>(userdata);
    switch (type) {
    case CURLINFO_TEXT:
        // The SSH login is over once the client says so; the folder comes with the file.
        if (t->protocol == FtpProtocol::Sftp && t->phase == Phase::Connecting
            && QByteArray(data, qsizetype(size)).startsWith("Authentication complete")) {
            t->phase = Phase::LoggedIn;
            t->greeted = true;
            t->lastActivity = Transfer::Clock::now();
        }
        break;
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
        const QByteArray command(data, qsizetype(std::min<size_t>(size, 4)));
        // The goodbye must not hide the reply that failed.
        if (command == "QUIT")
            t->quitting = true;
        // The folder is entered once the data port, the type or the store is asked for.
        if (t->phase == Phase::LoggedIn
            && (command == "EPRT" || command == "PORT" || command == "EPSV" || command == "PASV" || command == "TYPE"
                || command == "STOR"))
            t->startStoring();
        break;
    }
    case CURLINFO_DATA_OUT:
    case CURLINFO_SSL_DATA_OUT:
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
    // Until the server greets (FTP) or takes the login (SFTP), the connect
    // time-out and the reply time-out rule.
    if (t->greeted && now - t->lastActivity > std::chrono::seconds(t->stallSeconds)) {
        t->stalled = true;
        return 1;
    }
    return 0;
}

QString keyTypeName(curl_khtype type)
{
    switch (type) {
    case CURLKHTYPE_RSA1:
    case CURLKHTYPE_RSA:
        return QStringLiteral("ssh-rsa");
    case CURLKHTYPE_DSS:
        return QStringLiteral("ssh-dss");
    case CURLKHTYPE_ECDSA:
        return QStringLiteral("ecdsa-sha2");
    case CURLKHTYPE_ED25519:
        return QStringLiteral("ssh-ed25519");
    default:
        return QStringLiteral("desconhecido");
    }
}

// Only a host key that the known hosts file lists for this server and port is
// accepted; nothing is ever added to the file.
int checkHostKey(CURL*, const curl_khkey*, const curl_khkey* found, curl_khmatch match, void* userdata)
{
    auto* t = static_cast<Transfer*>(userdata);
    t->hostKey.done = true;
    t->hostKey.match = match;
    if (found && found->key) {
        const QByteArray blob = found->len > 0 ? QByteArray(found->key, qsizetype(found->len))
                                               : QByteArray::fromBase64(QByteArray(found->key));
        t->hostKey.type = keyTypeName(found->keytype);
        t->hostKey.fingerprint = QStringLiteral("SHA256:")
            + QString::fromLatin1(
                QCryptographicHash::hash(blob, QCryptographicHash::Sha256).toBase64(QByteArray::OmitTrailingEquals));
    }
    return match == CURLKHMATCH_OK ? CURLKHSTAT_FINE : CURLKHSTAT_REJECT;
}

QByteArray remoteUrl(const FtpSettings& s, const QString& name)
{
    QByteArray url = s.protocol == FtpProtocol::Sftp ? "sftp://" : "ftp://";
    url += s.server.contains(QLatin1Char(':')) ? "[" + s.server.toUtf8() + "]" : s.server.toUtf8();
    url += ':' + QByteArray::number(s.port) + '/';
    // An SFTP path starts at the server's root; "~/" is the account's start folder.
    if (s.protocol == FtpProtocol::Sftp)
        url += "~/";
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

// The protocol's own settings on the client: FTP's mode, type and folder
// method, FTPS's TLS, SFTP's host key check and login method.
void setProtocolOptions(CURL* curl, const FtpSettings& s, const NetrcAccount& account, Transfer& t)
{
    switch (s.protocol) {
    case FtpProtocol::Ftp:
    case FtpProtocol::Ftps:
        curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "ftp");
        curl_easy_setopt(curl, CURLOPT_TRANSFERTEXT, 1L);
        // The whole remote folder in one CWD, as the server knows it.
        curl_easy_setopt(curl, CURLOPT_FTP_FILEMETHOD, long(CURLFTPMETHOD_SINGLECWD));
        curl_easy_setopt(curl, CURLOPT_SERVER_RESPONSE_TIMEOUT, long(s.stallSeconds));
        if (s.protocol == FtpProtocol::Ftp) {
            curl_easy_setopt(curl, CURLOPT_FTPPORT, "-"); // active mode
            curl_easy_setopt(curl, CURLOPT_ACCEPTTIMEOUT_MS, long(s.stallSeconds) * 1000L);
            curl_easy_setopt(curl, CURLOPT_USE_SSL, long(CURLUSESSL_NONE));
        } else {
            // Active mode over TLS fails with this client: passive, TLS on both
            // channels, nothing (not even the login) before the certificate is checked.
            curl_easy_setopt(curl, CURLOPT_FTPPORT, nullptr);
            curl_easy_setopt(curl, CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
            curl_easy_setopt(curl, CURLOPT_FTPSSLAUTH, long(CURLFTPAUTH_TLS));
            curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
            curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
            if (!s.caFile.isEmpty())
                curl_easy_setopt(curl, CURLOPT_CAINFO, QFile::encodeName(s.caFile).constData());
        }
        break;
    case FtpProtocol::Sftp:
        curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "sftp");
        curl_easy_setopt(curl, CURLOPT_SSH_KNOWNHOSTS, QFile::encodeName(s.knownHostsPath()).constData());
        curl_easy_setopt(curl, CURLOPT_SSH_KEYFUNCTION, checkHostKey);
        curl_easy_setopt(curl, CURLOPT_SSH_KEYDATA, &t);
        if (s.keyFile.isEmpty()) {
            curl_easy_setopt(curl, CURLOPT_SSH_AUTH_TYPES, long(CURLSSH_AUTH_PASSWORD));
        } else {
            curl_easy_setopt(curl, CURLOPT_SSH_AUTH_TYPES, long(CURLSSH_AUTH_PUBLICKEY));
            curl_easy_setopt(curl, CURLOPT_SSH_PRIVATE_KEYFILE, QFile::encodeName(s.keyFile).constData());
            // Empty: the public half is computed from the private key.
            curl_easy_setopt(curl, CURLOPT_SSH_PUBLIC_KEYFILE, "");
            if (!account.password.isEmpty())
                curl_easy_setopt(curl, CURLOPT_KEYPASSWD, account.password.toUtf8().constData());
        }
        break;
    }
}

// The text for a failed transfer: the server's own words where there are
// some, and for a server that could not be trusted, what to check.
QString failureText(const FtpSettings& s, const Transfer& t, CURLcode code, const char* errorBuffer)
{
    if (t.hostKey.done && t.hostKey.match != CURLKHMATCH_OK) {
        const QString key = t.hostKey.type + QLatin1Char(' ') + t.hostKey.fingerprint;
        return (t.hostKey.match == CURLKHMATCH_MISMATCH
                       ? QStringLiteral("A chave do servidor %1 mudou: a chave %2 não confere com a de %3.")
                       : QStringLiteral("A chave do servidor %1 é desconhecida: a chave %2 não está em %3."))
                   .arg(s.server, key, s.knownHostsPath())
            + QStringLiteral(" Nada foi enviado. Confirme a chave com a empresa de fomento antes de acrescentá-la "
                             "a esse arquivo.");
    }
    const QString clientText
        = errorBuffer[0] ? QString::fromUtf8(errorBuffer) : QString::fromUtf8(curl_easy_strerror(code));
    if (s.protocol == FtpProtocol::Ftps && code == CURLE_PEER_FAILED_VERIFICATION)
        return QStringLiteral("O certificado do servidor %1 não pôde ser verificado (%2). Nada foi enviado. Confira a "
                              "chave CA da seção [FTP] do Varnel.ini.")
            .arg(s.server, clientText);
    if (s.protocol == FtpProtocol::Ftps && code == CURLE_USE_SSL_FAILED)
        return QStringLiteral("O servidor %1 não aceitou a conexão segura (AUTH TLS). Nada foi enviado.").arg(s.server);
    if (t.lastReply.startsWith(QLatin1Char('4')) || t.lastReply.startsWith(QLatin1Char('5')))
        return t.lastReply;
    if (t.stalled)
        return QStringLiteral("Nenhum progresso em %1 segundos: transferência interrompida.").arg(s.stallSeconds);
    // In active FTP the buffer is trustworthy only until the data port is asked for.
    if (s.protocol != FtpProtocol::Ftp || t.phase == Phase::Connecting)
        return clientText;
    return QString::fromUtf8(curl_easy_strerror(code));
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
    t.protocol = s.protocol;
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
    if (s.protocol == FtpProtocol::Sftp) {
        t.wireSize = t.data.size(); // byte for byte
    } else {
        // In ASCII mode the client puts a CR before every LF, also before one that
        // already follows a CR: hand it LF line ends so the wire carries one CR LF.
        t.data.replace("\r\n", "\n");
        t.wireSize = t.data.size() + t.data.count('\n');
    }

    CURL* curl = curl_easy_init();
    if (!curl)
        return failed(outcome, Kind::ConnectionFailed, QStringLiteral("Não foi possível iniciar o cliente FTP."));
    char errorBuffer[CURL_ERROR_SIZE] = {};
    const QByteArray url = remoteUrl(s, name);
    const QByteArray user = account.login.toUtf8();
    const QByteArray password = account.password.toUtf8();
    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    curl_easy_setopt(curl, CURLOPT_USERNAME, user.constData());
    if (s.protocol != FtpProtocol::Sftp || s.keyFile.isEmpty())
        curl_easy_setopt(curl, CURLOPT_PASSWORD, password.constData());
    setProtocolOptions(curl, s, account, t);
    curl_easy_setopt(curl, CURLOPT_PROXY, "");
    curl_easy_setopt(curl, CURLOPT_IPRESOLVE, long(CURL_IPRESOLVE_V4));
    curl_easy_setopt(curl, CURLOPT_FRESH_CONNECT, 1L);
    curl_easy_setopt(curl, CURLOPT_FORBID_REUSE, 1L);
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, readData);
    curl_easy_setopt(curl, CURLOPT_READDATA, &t);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, long(s.connectTimeoutSeconds));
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
        Kind kind = Kind::UploadFailed;
        if (t.phase == Phase::Connecting)
            kind = Kind::ConnectionFailed;
        else if (t.phase == Phase::LoggedIn)
            // Over SFTP the folder is only met when the file is opened in it.
            kind = s.protocol != FtpProtocol::Sftp || code == CURLE_REMOTE_FILE_NOT_FOUND ? Kind::FolderFailed
                                                                                          : Kind::UploadFailed;
        outcome.explanation = TransferFailureText(int(code), s.server);
        return failed(outcome, kind, failureText(s, t, code, errorBuffer));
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
    const QString protocol = ini.readString(kSection, QStringLiteral("Protocolo")).trimmed().toLower();
    if (protocol == QLatin1String("ftps"))
        s.protocol = FtpProtocol::Ftps;
    else if (protocol == QLatin1String("sftp"))
        s.protocol = FtpProtocol::Sftp;
    else if (!protocol.isEmpty() && protocol != QLatin1String("ftp"))
        return Error { QStringLiteral("Valor inválido para Protocolo na seção [FTP] do Varnel.ini: %1").arg(protocol),
            QStringLiteral("Use ftp, ftps ou sftp.") };
    s.server = ini.readString(kSection, QStringLiteral("Servidor"));
    s.user = ini.readString(kSection, QStringLiteral("Usuario"));
    const QString folder = ini.readString(kSection, QStringLiteral("Pasta"));
    if (!folder.isEmpty())
        s.folder = folder;
    auto port = readNumber(ini, QStringLiteral("Porta"), s.protocol == FtpProtocol::Sftp ? 22 : 21, 65535);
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
    // A relative path starts at the folder of Varnel.ini.
    const auto file = [&ini](const QString& key) {
        const QString name = ini.readString(kSection, key);
        return name.isEmpty() ? name : QDir(ProgramFolder()).absoluteFilePath(QDir::fromNativeSeparators(name));
    };
    s.caFile = file(QStringLiteral("CA"));
    s.hostKeysFile = file(QStringLiteral("HostKeys"));
    s.keyFile = file(QStringLiteral("Chave"));
    return s;
}

QString FtpSettings::knownHostsPath() const
{
    return hostKeysFile.isEmpty() ? QDir::homePath() + QStringLiteral("/.ssh/known_hosts") : hostKeysFile;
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

Status CheckNetrcPrivate(const QString& netrcPath)
{
#ifdef Q_OS_UNIX
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
        | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    if (QFileInfo::exists(netrcPath) && (QFile::permissions(netrcPath) & others))
        return Error { QStringLiteral("O arquivo netrc não é protegido."),
            QStringLiteral("Outros usuários podem ler o arquivo %1, que guarda a senha FTP: ele não foi usado e nada "
                           "foi enviado. Corrija com: chmod 600 %1")
                .arg(netrcPath) };
#else
    Q_UNUSED(netrcPath)
#endif
    return {};
}

Result<NetrcAccount> FindNetrcAccount(const QString& netrcPath, const QString& machine, const QString& login)
{
    const QString missing = QStringLiteral("Senha FTP não encontrada.");
    const QString who = login.isEmpty() ? machine : login + QLatin1Char('@') + machine;
    if (const Status secret = CheckNetrcPrivate(netrcPath); !secret)
        return secret.error();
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
    const auto unreadable = [](const QString& key, const QString& path) {
        return Error {
            QStringLiteral("Arquivo da chave %1 não encontrado.").arg(key),
            QStringLiteral("O arquivo %1, da chave %2 da seção [FTP] do Varnel.ini, não pôde ser lido.").arg(path, key)
        };
    };
    if (settings.protocol == FtpProtocol::Ftps && !settings.caFile.isEmpty()
        && !QFileInfo(settings.caFile).isReadable())
        return unreadable(QStringLiteral("CA"), settings.caFile);
    if (settings.protocol != FtpProtocol::Sftp)
        return FindNetrcAccount(NetrcFilePath(), settings.server, settings.user);

    // Without a known hosts file no server can be trusted.
    if (!QFileInfo(settings.knownHostsPath()).isReadable())
        return Error { QStringLiteral("A chave do servidor %1 não pode ser conferida.").arg(settings.server),
            QStringLiteral("O arquivo de chaves conhecidas %1 não pôde ser lido (chave HostKeys da seção [FTP] do "
                           "Varnel.ini). Nada foi enviado.")
                .arg(settings.knownHostsPath()) };
    if (settings.keyFile.isEmpty())
        return FindNetrcAccount(NetrcFilePath(), settings.server, settings.user);

    // A private key logs in; a netrc entry, when there is one, gives the login
    // and the key's passphrase.
    if (!QFileInfo(settings.keyFile).isReadable())
        return unreadable(QStringLiteral("Chave"), settings.keyFile);
    const QString netrc = NetrcFilePath();
    if (QFileInfo::exists(netrc)) {
        if (const Status secret = CheckNetrcPrivate(netrc); !secret)
            return secret.error();
        if (auto found = FindNetrcAccount(netrc, settings.server, settings.user))
            return found;
    }
    if (settings.user.isEmpty())
        return Error { QStringLiteral("Usuário SFTP não configurado."),
            QStringLiteral("Informe-o na chave Usuario da seção [FTP] do Varnel.ini.") };
    return NetrcAccount { settings.user, {} };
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
