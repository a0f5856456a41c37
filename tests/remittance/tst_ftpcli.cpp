// varnel-cli enviar against a real FTP server on 127.0.0.1.

#include "FtpTestServer.h"
#include "SecureTestServers.h"
#include "common/FailureText.h"
#include "common/IniFile.h"
#include "common/ProgramFolder.h"
#include "support/CliRun.h"
#include "support/TestHome.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <curl/curl.h>

class TestFtpCli : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void enviar_data();
    void enviar();
    void missingServerStopsBeforeConnecting();
    void enviarSecure_data();
    void enviarSecure();
    void helpNamesTheTransferKeys();

private:
    struct Run {
        int exitCode = -1;
        QStringList lines;
        QString errors;
    };
    static Run runCli(const QStringList& args = { QStringLiteral("enviar") });

    std::unique_ptr<TestHome> m_home;
    std::unique_ptr<FtpTestServer> m_server;
};

void TestFtpCli::init()
{
    m_home = std::make_unique<TestHome>();
    QDir().mkpath(PendentesFolder());
    QDir().mkpath(EnviadosFolder());
    m_server = std::make_unique<FtpTestServer>();
}

void TestFtpCli::cleanup()
{
    m_server.reset();
    m_home.reset();
}

TestFtpCli::Run TestFtpCli::runCli(const QStringList& args)
{
    const CliRun cli = RunCli(QStringLiteral(VARNEL_CLI_PATH), args, QProcessEnvironment::systemEnvironment(), 120000);
    Run run;
    run.exitCode = cli.status;
    run.lines = cli.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    run.errors = cli.err;
    return run;
}

void TestFtpCli::enviar_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("refuse");
    QTest::addColumn<int>("dropLogin");
    QTest::addColumn<QStringList>("expectedLines");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("pendingAfter");

    const QStringList three = { QStringLiteral("a.xml"), QStringLiteral("b.xml"), QStringLiteral("c.xml") };
    QTest::newRow("all sent") << three << QStringList() << 0
                              << QStringList { QStringLiteral("Enviado: a.xml"), QStringLiteral("Enviado: b.xml"),
                                     QStringLiteral("Enviado: c.xml") }
                              << 0 << QStringList();
    QTest::newRow("upload refused") << QStringList { QStringLiteral("a.xml"), QStringLiteral("b.xml") }
                                    << QStringList { QStringLiteral("a.xml") }
                                    << 0
                                    // What failed in words, the server's reply after it.
                                    << QStringList { QStringLiteral("Pendente: a.xml (erro no envio: %1 Resposta: 550 "
                                                                    "Upload refused.)")
                                                         .arg(TransferFailureText(
                                                             CURLE_UPLOAD_FAILED, QStringLiteral("127.0.0.1"))),
                                           QStringLiteral("Enviado: b.xml") }
                                    << 1 << QStringList { QStringLiteral("a.xml") };
    QTest::newRow("connection lost at second")
        << three << QStringList() << 2
        << QStringList { QStringLiteral("Enviado: a.xml"), QStringLiteral("Pendente: b.xml (erro na conexão FTP: *)"),
               QStringLiteral("Pendente: c.xml (não tentado: envio interrompido)") }
        << 1 << QStringList { QStringLiteral("b.xml"), QStringLiteral("c.xml") };
    QTest::newRow("nothing pending") << QStringList() << QStringList() << 0
                                     << QStringList { QStringLiteral("Nenhum arquivo pendente.") } << 0
                                     << QStringList();
}

void TestFtpCli::enviar()
{
    QFETCH(QStringList, files);
    QFETCH(QStringList, refuse);
    QFETCH(int, dropLogin);
    QFETCH(QStringList, expectedLines);
    QFETCH(int, exitCode);
    QFETCH(QStringList, pendingAfter);

    FtpTestServer::Options options;
    options.refuse = refuse;
    options.dropLogin = dropLogin;
    QVERIFY2(m_server->start(options), qPrintable(m_server->error()));
    m_server->writeNetrc();
    m_server->configure();
    for (const QString& name : files)
        QVERIFY(m_home->write(QStringLiteral("Pendentes/") + name, "<xml>\r\n</xml>\r\n"));

    const Run run = runCli();
    QCOMPARE(run.exitCode, exitCode);
    QCOMPARE(run.lines.size(), expectedLines.size());
    for (int i = 0; i < expectedLines.size(); ++i) {
        const QRegularExpression pattern(QRegularExpression::wildcardToRegularExpression(
            expectedLines[i], QRegularExpression::UnanchoredWildcardConversion));
        QVERIFY2(
            QRegularExpression(QLatin1Char('^') + pattern.pattern() + QLatin1Char('$')).match(run.lines[i]).hasMatch(),
            qPrintable(run.lines[i]));
    }
    QCOMPARE(QDir(PendentesFolder()).entryList(QDir::Files, QDir::Name), pendingAfter);
    QCOMPARE(QDir(EnviadosFolder()).entryList(QDir::Files, QDir::Name).size() + pendingAfter.size(), files.size());
}

void TestFtpCli::missingServerStopsBeforeConnecting()
{
    QVERIFY2(m_server->start(), qPrintable(m_server->error()));
    m_server->writeNetrc();
    m_server->configure();
    WriteSetting(QStringLiteral("FTP"), QStringLiteral("Servidor"), QString());
    QVERIFY(m_home->write(QStringLiteral("Pendentes/a.xml"), "<xml/>"));

    const Run run = runCli();
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.errors.contains(QStringLiteral("Servidor FTP não configurado.\n")), qPrintable(run.errors));
    QVERIFY(run.lines.isEmpty());
    QCOMPARE(m_server->events(), QStringList());
}

void TestFtpCli::enviarSecure_data()
{
    QTest::addColumn<QString>("protocol");
    QTest::addColumn<bool>("trusted"); // the CA file or the known hosts file lists the server
    QTest::addColumn<QString>("expectedLine"); // its start
    QTest::addColumn<int>("exitCode");

    QTest::newRow("ftps") << QStringLiteral("ftps") << true << QStringLiteral("Enviado: a.xml") << 0;
    QTest::newRow("ftps, another CA") << QStringLiteral("ftps") << false
                                      << QStringLiteral("Pendente: a.xml (erro na conexão FTP: O certificado do "
                                                        "servidor 127.0.0.1 não pôde ser verificado")
                                      << 1;
    QTest::newRow("sftp") << QStringLiteral("sftp") << true << QStringLiteral("Enviado: a.xml") << 0;
    QTest::newRow("sftp, unknown host key")
        << QStringLiteral("sftp") << false
        << QStringLiteral("Pendente: a.xml (erro na conexão FTP: A chave do servidor 127.0.0.1 é desconhecida") << 1;
}

void TestFtpCli::enviarSecure()
{
    QFETCH(QString, protocol);
    QFETCH(bool, trusted);
    QFETCH(QString, expectedLine);
    QFETCH(int, exitCode);

    FtpsTestServer ftps;
    SftpTestServer sftp;
    if (protocol == QLatin1String("ftps")) {
        QVERIFY2(ftps.start(), qPrintable(ftps.error()));
        ftps.writeNetrc();
        ftps.configure(trusted ? ftps.caFile() : ftps.otherCaFile());
    } else {
        QVERIFY2(sftp.start(), qPrintable(sftp.error()));
        sftp.writeNetrc(FtpTestServer::password());
        sftp.configure(sftp.writeKnownHosts({ trusted ? sftp.knownHostsLine(sftp.hostKey()) : QString() }));
    }
    QVERIFY(m_home->write(QStringLiteral("Pendentes/a.xml"), "<xml>\r\n</xml>\r\n"));

    const Run run = runCli();
    QCOMPARE(run.exitCode, exitCode);
    QCOMPARE(run.lines.size(), 1);
    QVERIFY2(run.lines.first().startsWith(expectedLine), qPrintable(run.lines.first()));
    QVERIFY(!run.lines.first().contains(FtpTestServer::password()));
    const QStringList remote = protocol == QLatin1String("ftps") ? ftps.remoteFiles() : sftp.remoteFiles();
    QCOMPARE(remote, trusted ? QStringList { QStringLiteral("a.xml") } : QStringList());
}

void TestFtpCli::helpNamesTheTransferKeys()
{
    const Run run = runCli({ QStringLiteral("--help") });
    QCOMPARE(run.exitCode, 0);
    const QString help = run.lines.join(QLatin1Char('\n'));
    for (const QString& key : { QStringLiteral("Protocolo ftp (padrão), ftps ou sftp"), QStringLiteral("CA (ftps"),
             QStringLiteral("HostKeys (sftp"), QStringLiteral("Chave (sftp"), QStringLiteral("chmod 600") })
        QVERIFY2(help.contains(key), qPrintable(key));
}

QTEST_GUILESS_MAIN(TestFtpCli)
#include "tst_ftpcli.moc"
