// varnel-cli: the program's main jobs without windows, on the same settings
// and database as the desktop program.

#include "cli/CliContext.h"
#include "cli/EnviarCommand.h"
#include "cli/LifecycleCommands.h"
#include "cli/ReportCommands.h"
#include "common/Files.h"
#include "common/Portuguese.h"
#include "common/ProgramFolder.h"
#include "data/ConnectionSettings.h"
#include "data/ParametersRecord.h"
#include "data/Sql.h"
#include "data/TDTM.h"

#include <QApplication>
#include <vector>

// Declared here rather than in headers, and each is defined in the file named beside it.
int runGerarArquivo(CliContext& cli); // GerarArquivo.cpp
int runDuplicatas(CliContext& cli); // DuplicataCommand.cpp
int runImportarNfe(CliContext& cli); // ImportarNfeCommand.cpp
int runVerificarRemessa(CliContext& cli); // VerificarRemessaCommand.cpp
int runImportarRetorno(CliContext& cli); // ImportarRetornoCommand.cpp
int runRelatorioCarteira(CliContext& cli); // PortfolioCommand.cpp
int runHistorico(CliContext& cli); // HistoricoCommand.cpp

namespace {

// A single query with two subselects returns both counts in one row, so one round trip tests both
// the connection and the reading of the two tables.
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
    // Moves onto the only row, which value() needs before it can read the counts.
    counts->next();
    const ConnectionSettings& s = dtm->settings();
    // An empty host prints a note that libpq's default is in use, and the port is added only when
    // positive.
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

// Each entry holds the name matched against the first argument, the usage and summary lines that
// help prints, and the handler. The list is rebuilt on every call, and its order is the order of
// the help text.
std::vector<CliCommand> commands()
{
    return {
        { QStringLiteral("conexao"), QStringLiteral("conexao"),
            QStringLiteral("testa a conexão: servidor, banco, empresa e quantidades"), runConexao },
        { QStringLiteral("gerar-arquivo"),
            QStringLiteral("gerar-arquivo --inicio AAAA-MM-DD --fim AAAA-MM-DD [--sacado CPF_OU_CNPJ]\n"
                           "      [--termo NUMERO]"),
            QStringLiteral("gera a remessa dos títulos em aberto do período em Pendentes, no leiaute de\n"
                           "      [Remessa] Leiaute (xml ou cnab444); --termo: o número do termo de cessão\n"
                           "      que o arquivo CNAB 444 leva"),
            runGerarArquivo },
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
        { QStringLiteral("relatorio-carteira"), QStringLiteral("relatorio-carteira --pdf ARQUIVO [--tipo CH|DP|NP]"),
            QStringLiteral("grava em PDF a carteira: vencimentos, próximos meses, maiores sacados e remessas"),
            runRelatorioCarteira },
        { QStringLiteral("duplicatas"), QStringLiteral("duplicatas --pdf ARQUIVO"),
            QStringLiteral("grava em PDF as duplicatas de todos os títulos em aberto"), runDuplicatas },
        { QStringLiteral("importar-nfe"), QStringLiteral("importar-nfe ARQUIVO.xml..."),
            QStringLiteral("inclui as duplicatas e os sacados de NF-e emitidas pela empresa (XML, leiaute 4.00)"),
            runImportarNfe },
        { QStringLiteral("verificar-remessa"), QStringLiteral("verificar-remessa ARQUIVO"),
            QStringLiteral(
                "verifica um arquivo CNAB 444 (cessão a FIDC) como o custodiante o lerá: tamanho e fim de\n"
                "      cada linha, ordem e sequenciais, cada campo, CPF/CNPJ e chaves de NF-e; sai com 0 se\n"
                "      estiver correto, 1 com os erros por linha, posições e campo"),
            runVerificarRemessa },
        { QStringLiteral("importar-retorno"), QStringLiteral("importar-retorno ARQUIVO... [--parcial]"),
            QStringLiteral("lê arquivos de retorno CNAB 400 e registra cada ocorrência na vida do título\n"
                           "      enviado; cada arquivo numa transação; o mesmo arquivo de novo não muda nada;\n"
                           "      uma linha sem título enviado impede o arquivo, salvo com --parcial"),
            runImportarRetorno },
        { QStringLiteral("historico"), QStringLiteral("historico --titulo COD | --sacado COD"),
            QStringLiteral("mostra quem alterou o título ou o sacado, quando, de qual estação e o quê"), runHistorico },
        { QStringLiteral("remessas"), QStringLiteral("remessas [--remessa N]"),
            QStringLiteral("lista as remessas geradas, ou os títulos de uma remessa com a sua situação"), runRemessas },
        { QStringLiteral("situacao"),
            QStringLiteral("situacao --remessa N [--titulo NUM] --aceito|--recusado MOTIVO|--liquidado DATA VALOR|\n"
                           "      --recomprado DATA VALOR|--reabrir [--obs TEXTO]"),
            QStringLiteral("marca títulos enviados (todos os da remessa, ou o título NUM) como aceitos, recusados,\n"
                           "      liquidados ou recomprados, ou reabre os recusados; datas AAAA-MM-DD, valores com\n"
                           "      vírgula ou ponto decimal"),
            runSituacao },
    };
}

// Holds the handler that was active before quietStartUp, so it can be put back after start-up and
// fatal messages can still be passed to it.
QtMessageHandler g_qtHandler = nullptr;

// Qt's platform start-up speaks of the machine (no XDG_RUNTIME_DIR, the
// fonts), in English, not of the user's command: while the application
// object starts, its words stay out of the terminal. A fatal one still goes
// through and ends the program.
void quietStartUp(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    // Non-fatal messages are dropped. A fatal one reaches the previous handler only when there was
    // one.
    if (type == QtFatalMsg && g_qtHandler)
        g_qtHandler(type, context, message);
}

// The manual page varnel-cli(1) is made from this text at build time: a first
// "Uso:" line, one line that says what the program is, then headed sections
// whose entries start two spaces in and whose explanations start six in.
void printHelp(QTextStream& out)
{
    out << "Uso: varnel-cli COMANDO [OPÇÕES]" << Qt::endl
        << Qt::endl
        << "Faz as tarefas do Varnel sem janelas, com as configurações e o banco do programa." << Qt::endl
        << Qt::endl
        << "Comandos:" << Qt::endl;
    // Multi-line usages and summaries carry "\n" plus six spaces inside their strings, so their
    // continuation lines keep the explanation indent the manual page needs.
    for (const CliCommand& c : commands())
        out << "  " << c.usage << Qt::endl << "      " << c.summary << Qt::endl;
    out << Qt::endl
        << "Opções:" << Qt::endl
        << "  --help       mostra esta ajuda" << Qt::endl
        << "  --version    mostra a versão" << Qt::endl
        << Qt::endl
        << "Pasta do programa:" << Qt::endl
        << ProgramFolderHelp() << Qt::endl
        << Qt::endl
        << "Banco de dados:" << Qt::endl
        << ConnectionSettings::help() << Qt::endl;
}

} // namespace

// Exits with 2 when no argument is given or the command is unknown, with 0 for --help, -h and
// --version, and otherwise with the command's own status.
int main(int argc, char* argv[])
{
    // PDF output needs fonts but no screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // A full application object: the portfolio report draws its charts with
    // Qt Charts, which lives on the widgets' graphics scene.
    g_qtHandler = qInstallMessageHandler(quietStartUp);
    // The quiet handler is in place only while the application object is built and is restored
    // right after. Later warnings therefore reach the terminal again.
    QApplication app(argc, argv);
    qInstallMessageHandler(g_qtHandler);
    QGuiApplication::setApplicationName(QStringLiteral("Varnel"));
    UseBrazilianPortuguese();

    // mid(1) drops the program name, so args.first() is the command, and the full list goes to
    // CliContext for the handler.
    QStringList args = QGuiApplication::arguments().mid(1);
    CliContext cli(args);
    // No arguments at all prints help but exits with 2 as a usage error, while an explicit --help
    // or -h exits with 0.
    if (args.isEmpty() || args.first() == QLatin1String("--help") || args.first() == QLatin1String("-h")) {
        printHelp(cli.out());
        return args.isEmpty() ? 2 : 0;
    }
    if (args.first() == QLatin1String("--version")) {
        cli.out() << "Varnel " << VARNEL_VERSION << Qt::endl;
        return 0;
    }
    // The first argument must equal a command name exactly. The working folders are created only
    // once a known command is found, and before it runs.
    for (const CliCommand& c : commands()) {
        if (c.name == args.first()) {
            // The working folders, as the desktop program makes them at start.
            for (const QString& folder : { PendentesFolder(), EnviadosFolder() })
                CreateWorkingFolder(folder);
            return c.run(cli);
        }
    }
    cli.err() << "Comando desconhecido: " << args.first() << Qt::endl;
    // An unknown command prints the whole help on the error stream rather than the output stream,
    // and exits with 2.
    printHelp(cli.err());
    return 2;
}
