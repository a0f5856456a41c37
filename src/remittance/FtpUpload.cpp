#include "remittance/FtpUpload.h"

#include "remittance/CurlEasy.h"

#include <QCryptographicHash>
#include <QFile>
#include <QUrl>
#include <algorithm>
#include <chrono>
#include <cstring>

namespace {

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
    QByteArray data;
    qint64 offset = 0;
    Phase phase = Phase::Connecting;
    qint64 wireSize = 0; // the bytes on the wire: over FTP each LF goes out as CR LF
    bool binary = false; // image type: every byte as it is
    QString lastReply; // the server's last complete reply line before QUIT
    bool quitting = false;
    bool greeted = false; // the server has said something: the connect phase is over
    const FtpUpload::Callbacks* callbacks = nullptr;
    int stallSeconds = 60;
    Clock::time_point lastActivity = Clock::now();
    curl_off_t lastUploaded = -1;
    bool stalled = false;
    HostKeyCheck hostKey;

    void startStoring()
    {
        phase = Phase::Storing;
        if (callbacks->storing)
            callbacks->storing();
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

// The protocol's own settings on the client: FTP's mode, type and folder
// method, FTPS's TLS, SFTP's host key check and login method.
void setProtocolOptions(CurlEasy& curl, const FtpSettings& s, const NetrcAccount& account, Transfer& t)
{
    switch (s.protocol) {
    case FtpProtocol::Ftp:
    case FtpProtocol::Ftps:
        curl.set(CURLOPT_PROTOCOLS_STR, "ftp");
        curl.set(CURLOPT_TRANSFERTEXT, t.binary ? 0L : 1L);
        // The whole remote folder in one CWD, as the server knows it.
        curl.set(CURLOPT_FTP_FILEMETHOD, long(CURLFTPMETHOD_SINGLECWD));
        curl.set(CURLOPT_SERVER_RESPONSE_TIMEOUT, long(s.stallSeconds));
        if (s.protocol == FtpProtocol::Ftp) {
            curl.set(CURLOPT_FTPPORT, "-"); // active mode
            curl.set(CURLOPT_ACCEPTTIMEOUT_MS, long(s.stallSeconds) * 1000L);
            curl.set(CURLOPT_USE_SSL, long(CURLUSESSL_NONE));
        } else {
            // Active mode over TLS fails with this client: passive, TLS on both
            // channels, nothing (not even the login) before the certificate is checked.
            curl.set(CURLOPT_FTPPORT, nullptr);
            curl.set(CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
            curl.set(CURLOPT_FTPSSLAUTH, long(CURLFTPAUTH_TLS));
            curl.set(CURLOPT_SSL_VERIFYPEER, 1L);
            curl.set(CURLOPT_SSL_VERIFYHOST, 2L);
            if (!s.caFile.isEmpty())
                curl.set(CURLOPT_CAINFO, QFile::encodeName(s.caFile).constData());
        }
        break;
    case FtpProtocol::Sftp:
        curl.set(CURLOPT_PROTOCOLS_STR, "sftp");
        curl.set(CURLOPT_SSH_KNOWNHOSTS, QFile::encodeName(s.knownHostsPath()).constData());
        curl.set(CURLOPT_SSH_KEYFUNCTION, checkHostKey);
        curl.set(CURLOPT_SSH_KEYDATA, &t);
        if (s.keyFile.isEmpty()) {
            curl.set(CURLOPT_SSH_AUTH_TYPES, long(CURLSSH_AUTH_PASSWORD));
        } else {
            curl.set(CURLOPT_SSH_AUTH_TYPES, long(CURLSSH_AUTH_PUBLICKEY));
            curl.set(CURLOPT_SSH_PRIVATE_KEYFILE, QFile::encodeName(s.keyFile).constData());
            // Empty: the public half is computed from the private key.
            curl.set(CURLOPT_SSH_PUBLIC_KEYFILE, "");
            if (!account.password.isEmpty())
                curl.set(CURLOPT_KEYPASSWD, account.password.toUtf8().constData());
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

// A path for an SFTP quote command, quoted and relative to the login
// folder, as the remote folder of the settings is.
QByteArray sftpQuotedPath(const FtpSettings& s, const QString& name)
{
    QByteArray path;
    for (const QString& segment : s.folder.split(QLatin1Char('/'), Qt::SkipEmptyParts))
        path += segment.toUtf8() + '/';
    path += name.toUtf8();
    path.replace("\\", "\\\\").replace("\"", "\\\"");
    return '"' + path + '"';
}

// The commands that give the uploaded file its final name, run on the same
// connection after the server confirmed the upload.
QList<QByteArray> renameCommands(const FtpSettings& s, const QString& temporary, const QString& final)
{
    if (s.protocol == FtpProtocol::Sftp)
        return { "rename " + sftpQuotedPath(s, temporary) + ' ' + sftpQuotedPath(s, final) };
    // After the single CWD the names are relative to the remote folder.
    return { "RNFR " + temporary.toUtf8(), "RNTO " + final.toUtf8() };
}

bool hasControlCharacter(const QString& name)
{
    return std::any_of(name.cbegin(), name.cend(), [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7f; });
}

} // namespace

QString FtpUpload::TemporaryName(const QString& remoteName)
{
    return QLatin1Char('.') + remoteName + QStringLiteral(".part");
}

bool FtpUpload::IsCnabFileName(const QString& name)
{
    return name.endsWith(QLatin1String(".REM"), Qt::CaseInsensitive);
}

FtpUploadResult FtpUpload::store(const QString& remoteName, QByteArray bytes, const Callbacks& callbacks) const
{
    using Kind = FtpUploadResult::Kind;
    const FtpSettings& s = m_settings;
    Transfer t;
    t.protocol = s.protocol;
    t.callbacks = &callbacks;
    t.stallSeconds = s.stallSeconds;
    t.data = std::move(bytes);
    // A CNAB file is refused whole by the custodian for one byte changed:
    // it goes in image type, as it is, whatever the protocol.
    t.binary = s.protocol == FtpProtocol::Sftp || IsCnabFileName(remoteName);
    if (t.binary) {
        t.wireSize = t.data.size(); // byte for byte
    } else {
        // In ASCII mode the client puts a CR before every LF, also before one that
        // already follows a CR: hand it LF line ends so the wire carries one CR LF.
        t.data.replace("\r\n", "\n");
        t.wireSize = t.data.size() + t.data.count('\n');
    }

    // A line break in a name would end the command that carries it.
    if (hasControlCharacter(remoteName))
        return { Kind::UploadFailed, QStringLiteral("O nome do arquivo tem caracteres de controle.") };
    const QString uploadName = s.rename ? TemporaryName(remoteName) : remoteName;

    CurlEasy curl;
    if (!curl.valid())
        return { Kind::ConnectionFailed, QStringLiteral("Não foi possível iniciar o cliente FTP.") };
    char errorBuffer[CURL_ERROR_SIZE] = {};
    const QByteArray url = remoteUrl(s, uploadName);
    const QByteArray user = m_account.login.toUtf8();
    const QByteArray password = m_account.password.toUtf8();
    curl.set(CURLOPT_ERRORBUFFER, errorBuffer);
    curl.set(CURLOPT_URL, url.constData());
    curl.set(CURLOPT_USERNAME, user.constData());
    if (s.protocol != FtpProtocol::Sftp || s.keyFile.isEmpty())
        curl.set(CURLOPT_PASSWORD, password.constData());
    setProtocolOptions(curl, s, m_account, t);
    curl.set(CURLOPT_PROXY, "");
    curl.set(CURLOPT_IPRESOLVE, long(CURL_IPRESOLVE_V4));
    curl.set(CURLOPT_FRESH_CONNECT, 1L);
    curl.set(CURLOPT_FORBID_REUSE, 1L);
    curl.set(CURLOPT_UPLOAD, 1L);
    curl.set(CURLOPT_READFUNCTION, readData);
    curl.set(CURLOPT_READDATA, &t);
    curl.set(CURLOPT_NOSIGNAL, 1L);
    curl.set(CURLOPT_CONNECTTIMEOUT, long(s.connectTimeoutSeconds));
    curl.set(CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl.set(CURLOPT_LOW_SPEED_TIME, long(s.stallSeconds));
    curl.set(CURLOPT_NOPROGRESS, 0L);
    curl.set(CURLOPT_XFERINFOFUNCTION, watchProgress);
    curl.set(CURLOPT_XFERINFODATA, &t);
    curl.set(CURLOPT_VERBOSE, 1L); // the exchange goes to followExchange only
    curl.set(CURLOPT_DEBUGFUNCTION, followExchange);
    curl.set(CURLOPT_DEBUGDATA, &t);
    if (s.rename)
        curl.setList(CURLOPT_POSTQUOTE, renameCommands(s, uploadName, remoteName));

    const CURLcode code = curl.perform();
    if (curl.refused() != CURLE_OK)
        return { Kind::ConnectionFailed,
            QStringLiteral("O cliente FTP recusou a opção %1. Nada foi enviado.").arg(curl.refusedText()) };
    if (code == CURLE_OK)
        return { Kind::Stored, {} };
    if (code == CURLE_QUOTE_ERROR)
        return { Kind::UploadFailed,
            QStringLiteral("O servidor recebeu o arquivo com o nome temporário %1, mas não o renomeou para %2 (%3). "
                           "O arquivo continua em Pendentes.")
                .arg(uploadName, remoteName, failureText(s, t, code, errorBuffer)) };
    Kind kind = Kind::UploadFailed;
    if (t.phase == Phase::Connecting)
        kind = Kind::ConnectionFailed;
    else if (t.phase == Phase::LoggedIn)
        // Over SFTP the folder is only met when the file is opened in it.
        kind = s.protocol != FtpProtocol::Sftp || code == CURLE_REMOTE_FILE_NOT_FOUND ? Kind::FolderFailed
                                                                                      : Kind::UploadFailed;
    return { kind, failureText(s, t, code, errorBuffer), int(code) };
}
