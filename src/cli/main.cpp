// varnel-cli: the program's main jobs without windows, on the same settings
// and database as the desktop program.

#include "cli/CliContext.h"
#include "cli/EnviarCommand.h"
#include "cli/ReportCommands.h"
#include "common/Files.h"
#include "common/Portuguese.h"
#include "common/ProgramFolder.h"
#include "data/ParametersRecord.h"
#include "data/Sql.h"
#include "data/TDTM.h"

#include <QGuiApplication>
#include <vector>

int runGerarArquivo(CliContext& cli); // GerarArquivo.cpp
int runDuplicatas(CliContext& cli); // DuplicataCommand.cpp
int runImportarNfe(CliContext& cli); // ImportarNfeCommand.cpp

namespace {

int runConexao(CliContext& cli)
{
    TDTM* dtm = cli.connectedDtm();
    if (!dtm)
        return 1;
    auto counts = RunSql(*dtm,
        QStringLiteral("select (select count(*) from varnel.sacado), "
                       "(select count(*) from varnel.titulo)"));
    if (!counts) {
        cli.err() << counts.error().fullText() << Qt::endl;
        return 1;
    }
    counts->next();
    const ConnectionSettings& s = dtm->settings();
    cli.out() << "Servidor: " << (s.host.isEmpty() ? QStringLiteral("(padrão do libpq)") : s.host);
    if (s.port > 0)
        cli.out() << ":" << s.port;
    cli.out() << Qt::endl;
    cli.out() << "Banco: " << s.database << Qt::endl;
    cli.out() << "Empresa: " << dtm->qyParametros().text(QStringLiteral("NOME_EMPRESA")) << Qt::endl;
    cli.out() << "Sacados: " << counts->value(0).toLongLong() << Qt::endl;
    cli.out() << "Títulos: " << counts->value(1).toLongLong() << Qt::endl;
    return 0;
}

std::vector<CliCommand> commands()
{
    return {
        { QStringLiteral("conexao"), QStringLiteral("conexao"),
            QStringLiteral("testa a conexão: servidor, banco, empresa e quantidades"), runConexao },
        { QStringLiteral("gerar-arquivo"),
            QStringLiteral("gerar-arquivo --inicio AAAA-MM-DD --fim AAAA-MM-DD [--sacado CPF_OU_CNPJ]"),
            QStringLiteral("gera a remessa dos títulos em aberto do período em Pendentes"), runGerarArquivo },
        { QStringLiteral("enviar"), QStringLiteral("enviar"),
            QStringLiteral("envia os arquivos de Pendentes e os move para Enviados; seção [FTP] do Varnel.ini:\n"
                           "      Protocolo ftp (padrão), ftps ou sftp; Servidor, Porta, Usuario, Pasta;\n"
                           "      CA (ftps: certificado da autoridade do servidor; padrão: as do sistema);\n"
                           "      HostKeys (sftp: chaves conhecidas; padrão: ~/.ssh/known_hosts);\n"
                           "      Chave (sftp: chave privada no lugar da senha). A senha vem do arquivo\n"
                           "      netrc (~/.netrc ou NETRC), que só o usuário pode ler (chmod 600)"),
            runEnviar },
        { QStringLiteral("relatorio-titulos"),
            QStringLiteral("relatorio-titulos --pdf ARQUIVO [--tipo CH|DP|NP] [--entrada AAAA-MM-DD AAAA-MM-DD] "
                           "[--vencimento AAAA-MM-DD AAAA-MM-DD] [--vencidos]"),
            QStringLiteral("grava o relatório de títulos em PDF"), runRelatorioTitulos },
        { QStringLiteral("relatorio-sacados"), QStringLiteral("relatorio-sacados --pdf ARQUIVO [--status A|I]"),
            QStringLiteral("grava o relatório de sacados por status em PDF"), runRelatorioSacados },
        { QStringLiteral("duplicatas"), QStringLiteral("duplicatas --pdf ARQUIVO"),
            QStringLiteral("grava em PDF as duplicatas de todos os títulos em aberto"), runDuplicatas },
        { QStringLiteral("importar-nfe"), QStringLiteral("importar-nfe ARQUIVO.xml..."),
            QStringLiteral("inclui as duplicatas e os sacados de NF-e emitidas pela empresa (XML, leiaute 4.00)"),
            runImportarNfe },
    };
}

QtMessageHandler g_qtHandler = nullptr;

// Qt's platform start-up speaks of the machine (no XDG_RUNTIME_DIR, the
// fonts), in English, not of the user's command: while the application
// object starts, its words stay out of the terminal. A fatal one still goes
// through and ends the program.
void quietStartUp(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtFatalMsg && g_qtHandler)
        g_qtHandler(type, context, message);
}

void printHelp(QTextStream& out)
{
    out << "Uso: varnel-cli COMANDO [OPÇÕES]" << Qt::endl << Qt::endl << "Comandos:" << Qt::endl;
    for (const CliCommand& c : commands())
        out << "  " << c.usage << Qt::endl << "      " << c.summary << Qt::endl;
    out << Qt::endl << "  --help       mostra esta ajuda" << Qt::endl << "  --version    mostra a versão" << Qt::endl;
}

} // namespace

int main(int argc, char* argv[])
{
    // PDF output needs fonts but no screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    g_qtHandler = qInstallMessageHandler(quietStartUp);
    QGuiApplication app(argc, argv);
    qInstallMessageHandler(g_qtHandler);
    QGuiApplication::setApplicationName(QStringLiteral("Varnel"));
    UseBrazilianPortuguese();

    QStringList args = QGuiApplication::arguments().mid(1);
    CliContext cli(args);
    if (args.isEmpty() || args.first() == QLatin1String("--help") || args.first() == QLatin1String("-h")) {
        printHelp(cli.out());
        return args.isEmpty() ? 2 : 0;
    }
    if (args.first() == QLatin1String("--version")) {
        cli.out() << "Varnel " << VARNEL_VERSION << Qt::endl;
        return 0;
    }
    for (const CliCommand& c : commands()) {
        if (c.name == args.first()) {
            // The working folders, as the desktop program makes them at start.
            for (const QString& folder : { PendentesFolder(), EnviadosFolder() })
                CreateFolder(folder);
            return c.run(cli);
        }
    }
    cli.err() << "Comando desconhecido: " << args.first() << Qt::endl;
    printHelp(cli.err());
    return 2;
}
