#pragma once

#include "common/Result.h"
#include "remittance/Netrc.h"

#include <QString>

// How the export files travel: Varnel.ini [FTP] Protocolo.
enum class FtpProtocol {
    Ftp, // "ftp": plain FTP, active mode, ASCII type
    Ftps, // "ftps": FTP with explicit TLS (AUTH TLS) on both channels, passive mode, ASCII type
    Sftp, // "sftp": SSH file transfer, byte for byte
};

// Where the export files go: Varnel.ini section [FTP]. The password is never
// kept here: it comes from the user's netrc file at each sending.
struct FtpSettings {
    FtpProtocol protocol = FtpProtocol::Ftp; // Protocolo
    QString server; // Servidor
    int port = 21; // Porta (22 with sftp when not given)
    QString user; // Usuario (empty: the login of the netrc entry)
    QString folder = QStringLiteral("temp/mirtal/varnel"); // Pasta, relative to the account's start folder
    int connectTimeoutSeconds = 30; // TempoConexao
    int stallSeconds = 60; // TempoSemProgresso: no progress for this long ends a transfer
    QString caFile; // CA (ftps): the authority that signs the server's certificate; empty: the system's store
    QString hostKeysFile; // HostKeys (sftp): the known hosts file; empty: ~/.ssh/known_hosts
    QString keyFile; // Chave (sftp): a private key to log in with instead of the netrc password
    // Renomear: upload under a temporary name and rename it to the final name
    // once the server has it all, so that a cut transfer never leaves a
    // broken file under the name the factoring company's system picks up.
    // Off ("0") only for a server that cannot rename.
    bool rename = true;

    // The known hosts file the server's key is checked against.
    QString knownHostsPath() const;

    // The account to log in with: the netrc entry for the server (and the
    // user, when given), or for an SFTP key login the user and the key's
    // passphrase. Checks, without connecting, everything that would stop a
    // sending before its first connection: the server named, the netrc file
    // private and holding the entry, the CA, known hosts and key files
    // readable.
    Result<NetrcAccount> account() const;

    // Reads [FTP] from Varnel.ini; an unreadable number or protocol is an error.
    static Result<FtpSettings> load();
};
