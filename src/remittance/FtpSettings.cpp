/*
 * Turns the [FTP] section of Varnel.ini into FtpSettings and checks, without connecting, what a
 * login would need. load() parses the protocol first, because the default port depends on it, then
 * the rename flag, the numbers and the file paths, and returns at the first bad value. account()
 * then goes from the settings to a NetrcAccount: the server must be named, the CA file (FTPS) and
 * the known hosts and key files (SFTP) must be readable, and the password comes from the netrc
 * entry.
 */
#include "remittance/FtpSettings.h"

#include "common/IniFile.h"
#include "common/ProgramFolder.h"

#include <QDir>
#include <QFileInfo>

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
    // Zero, a negative number, text that is not a number and anything above maximum all fail. With
    // maximum 65535, "70000" for Porta is an error, while an empty Porta gives 21, or 22 with
    // sftp.
    if (!ok || value <= 0 || value > maximum)
        return Error { QStringLiteral("Valor inválido para %1 na seção [FTP] do Varnel.ini: %2").arg(key, text), {} };
    return value;
}

} // namespace

Result<FtpSettings> FtpSettings::load()
{
    const IniFile ini(SettingsFilePath());
    FtpSettings s;
    // Trimmed and lowercased, so " FTPS " selects Ftps. Empty or "ftp" keeps the default Ftp, and
    // anything else stops the load.
    const QString protocol = ini.readString(kSection, QStringLiteral("Protocolo")).trimmed().toLower();
    if (protocol == QLatin1String("ftps"))
        s.protocol = FtpProtocol::Ftps;
    else if (protocol == QLatin1String("sftp"))
        s.protocol = FtpProtocol::Sftp;
    else if (!protocol.isEmpty() && protocol != QLatin1String("ftp"))
        return Error { QStringLiteral("Valor inválido para Protocolo na seção [FTP] do Varnel.ini: %1").arg(protocol),
            QStringLiteral("Use ftp, ftps ou sftp.") };
    // Only "0" and "1" are accepted; an empty key leaves rename on.
    const QString rename = ini.readString(kSection, QStringLiteral("Renomear")).trimmed();
    if (rename == QLatin1String("0"))
        s.rename = false;
    else if (!rename.isEmpty() && rename != QLatin1String("1"))
        return Error { QStringLiteral("Valor inválido para Renomear na seção [FTP] do Varnel.ini: %1").arg(rename),
            QStringLiteral("Use 1 (enviar com nome temporário e renomear) ou 0 (enviar direto com o nome final).") };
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
        // Backslashes become slashes first, so "certs\ca.pem" resolves under the program folder,
        // and an absolute name is kept as given. An empty key stays empty, so the CA falls back to
        // the system's store and HostKeys falls back to ~/.ssh/known_hosts.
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

Result<NetrcAccount> FtpSettings::account() const
{
    const FtpSettings& settings = *this;
    if (settings.server.isEmpty())
        return Error { QStringLiteral("Servidor FTP não configurado."),
            QStringLiteral("Informe-o na chave Servidor da seção [FTP] do Varnel.ini.") };
    const auto unreadable = [](const QString& key, const QString& path) {
        return Error {
            QStringLiteral("Arquivo da chave %1 não encontrado.").arg(key),
            QStringLiteral("O arquivo %1, da chave %2 da seção [FTP] do Varnel.ini, não pôde ser lido.").arg(path, key)
        };
    };
    // The CA file is checked only for FTPS; with plain FTP or SFTP a CA key is ignored.
    if (settings.protocol == FtpProtocol::Ftps && !settings.caFile.isEmpty()
        && !QFileInfo(settings.caFile).isReadable())
        return unreadable(QStringLiteral("CA"), settings.caFile);
    // FTP and FTPS always log in through the netrc lookup, so its result, an error included, is
    // the account.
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
    // With a key, the netrc file is optional. When it exists it must pass the privacy check, but
    // an entry missing from it is not an error: the Usuario key is used instead.
    if (QFileInfo::exists(netrc)) {
        if (const Status secret = CheckNetrcPrivate(netrc); !secret)
            return secret.error();
        if (auto found = FindNetrcAccount(netrc, settings.server, settings.user))
            return found;
    }
    if (settings.user.isEmpty())
        return Error { QStringLiteral("Usuário SFTP não configurado."),
            QStringLiteral("Informe-o na chave Usuario da seção [FTP] do Varnel.ini.") };
    // An empty password, so the upload sets no key passphrase.
    return NetrcAccount { settings.user, {} };
}
