/*
 * Maps database error kinds and libcurl result codes to the single Portuguese sentence shown to
 * the user, with the server's name filled in for transfers. An empty result means there is no
 * sentence here for that kind or code, and the caller words the failure another way.
 */
#include "common/FailureText.h"

#include <curl/curl.h>

QString DatabaseConnectFailureText()
{
    return QStringLiteral("Não foi possível conectar ao banco de dados. Confira se o servidor do banco está ligado e "
                          "acessível pela rede e os dados da seção [Banco] do Varnel.ini, e tente de novo.");
}

QString DatabaseFailureText(ErrorKind kind)
{
    switch (kind) {
    case ErrorKind::ConnectionLost:
        return QStringLiteral("A conexão com o banco de dados foi perdida. Confira a rede e se o servidor do banco "
                              "está no ar, e tente de novo: o programa conecta outra vez sozinho.");
    case ErrorKind::LockTimeout:
        return QStringLiteral("Outra estação está alterando estes dados agora. Aguarde um momento e tente de novo.");
    case ErrorKind::ChangedElsewhere:
        return QStringLiteral("Os dados foram alterados em outra estação enquanto esta gravava. Nada foi gravado: "
                              "tente de novo.");
    case ErrorKind::PermissionDenied:
        return QStringLiteral("O usuário do banco de dados não tem permissão para esta operação. Peça a permissão "
                              "ao responsável pelo banco de dados.");
    // These three kinds leave the switch and return empty, so the database's own refusal is what
    // the user reads.
    case ErrorKind::SchemaOutdated:
    case ErrorKind::RefusedByRule:
    case ErrorKind::Other:
        break;
    }
    return {};
}

QString TransferFailureText(int curlCode, const QString& server)
{
    // A shared hint that points at the transfer settings; two messages complete it with the key to
    // check in parentheses.
    const QString configure = QStringLiteral("Confira a seção [FTP] do Varnel.ini");
    switch (curlCode) {
    case CURLE_COULDNT_RESOLVE_HOST:
        // The multi-argument arg() fills %1 and %2 in one pass, so a server name containing "%2"
        // is not substituted again.
        return QStringLiteral("O servidor %1 não foi encontrado. %2 e a conexão com a internet.")
            .arg(server, configure);
    case CURLE_COULDNT_CONNECT:
        return QStringLiteral("Não foi possível conectar ao servidor %1: ele está fora do ar ou inacessível. "
                              "Confira a conexão com a internet e tente de novo mais tarde.")
            .arg(server);
    case CURLE_OPERATION_TIMEDOUT:
        return QStringLiteral("O servidor %1 não respondeu a tempo. Tente de novo mais tarde.").arg(server);
    // The user and the password are read from two different places, so the sentence names both.
    case CURLE_LOGIN_DENIED:
        return QStringLiteral("O servidor %1 recusou o usuário ou a senha. Confira o usuário na seção [FTP] do "
                              "Varnel.ini e a senha no arquivo netrc.")
            .arg(server);
    case CURLE_REMOTE_ACCESS_DENIED:
    case CURLE_REMOTE_FILE_NOT_FOUND:
        return QStringLiteral("A pasta remota não existe ou não pode ser usada no servidor %1. %2 (Pasta) ou fale "
                              "com a factoring.")
            .arg(server, configure);
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_USE_SSL_FAILED:
    case CURLE_ABORTED_BY_CALLBACK:
        // The sender words these itself, with what to check.
        return {};
    case CURLE_SSL_CONNECT_ERROR:
        return QStringLiteral("Não foi possível estabelecer a conexão segura com o servidor %1: nada foi enviado. "
                              "%2 (Protocolo).")
            .arg(server, configure);
    // Failures of the separate FTP data connection, which in active FTP the server opens back to
    // this computer, point the user at the firewall.
    case CURLE_FTP_ACCEPT_FAILED:
    case CURLE_FTP_ACCEPT_TIMEOUT:
    case CURLE_FTP_PORT_FAILED:
        return QStringLiteral("O servidor %1 não conseguiu abrir a conexão de dados com este computador. Confira o "
                              "firewall da rede e tente de novo.")
            .arg(server);
    // The server accepted the connection but refused the upload or a command sent around it.
    case CURLE_UPLOAD_FAILED:
    case CURLE_QUOTE_ERROR:
        return QStringLiteral("O servidor %1 recusou o arquivo. Tente de novo; se repetir, fale com a factoring.")
            .arg(server);
    // A connection dropped during the transfer: the sentence tells the user the file is still in
    // Pendentes and can be sent again.
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_PARTIAL_FILE:
    case CURLE_GOT_NOTHING:
        return QStringLiteral("A conexão com o servidor %1 caiu durante o envio. O arquivo continua em Pendentes: "
                              "tente de novo.")
            .arg(server);
    // Every code not listed above, and any code that does not match a case, gets the generic
    // sentence below.
    default:
        break;
    }
    return QStringLiteral("O envio ao servidor %1 falhou. O arquivo continua em Pendentes: tente de novo; se repetir, "
                          "fale com a factoring.")
        .arg(server);
}
