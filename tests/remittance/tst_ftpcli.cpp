// varnel-cli enviar against a real FTP server on 127.0.0.1.

#include "FtpTestServer.h"
#include "SecureTestServers.h"
#include "common/FailureText.h"
#include "common/IniFile.h"
#include "common/ProgramFolder.h"
#include "support/CliRun.h"
#include "support/TestDatabase.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <curl/curl.h>

// Test class that runs the command-line program's send command as a child process against local
// test servers, then checks its printed lines, exit code, the Pendentes and Enviados folders, the
// server's log and the remittance records.
class TestFtpCli : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void enviar_data();
    void enviar();
    void missingServerStopsBeforeConnecting();
    void enviarSecure_data();
    void enviarSecure();
    void helpNamesTheTransferKeys();
    void twoSendingsAtOnceStoreEachFileOnce();
    void sendingKilledMidUploadLeavesNoBrokenFile();
    void enviadosNotWritableSendsNothing();
    void fileTheServerConfirmedIsMovedNotSent();

private:
    // Result of one child run: the exit code, standard output split into lines, and standard error
    // kept whole so tests can search it for a message.
    struct Run {
        // Stays -1 unless runCli copies a status into it.
        int exitCode = -1;
        QStringList lines;
        QString errors;
    };
    // Runs the program with the single argument "enviar" unless a test passes others, such as
    // "--help".
    static Run runCli(const QStringList& args = { QStringLiteral("enviar") });

    // The sending asks the remittance records of the files it sends.
    TestDatabase m_db;
    // Rebuilt by init before each test and dropped by cleanup, so each test starts the server with
    // its own Options.
    std::unique_ptr<FtpTestServer> m_server;
};

void TestFtpCli::initTestCase()
{
    // The database is created once for the whole test case; if that fails, every test is skipped
    // with the database's own error text.
    QVERIFY2(m_db.create(), qPrintable(m_db.error()));
}

void TestFtpCli::init()
{
    // Both folders are wiped and recreated before every test, so files left by an earlier test
    // cannot change counts such as the Enviados size check in enviar.
    QDir(PendentesFolder()).removeRecursively();
    QDir(EnviadosFolder()).removeRecursively();
    QDir().mkpath(PendentesFolder());
    QDir().mkpath(EnviadosFolder());
    // Only constructed here; each test calls start itself, with or without Options.
    m_server = std::make_unique<FtpTestServer>();
}

void TestFtpCli::cleanup()
{
    // Dropping the server after each test lets the next init build a fresh one.
    m_server.reset();
}

TestFtpCli::Run TestFtpCli::runCli(const QStringList& args)
{
    // The child inherits this process's environment unchanged and may run for up to 120000 ms
    // before RunCli gives up on it.
    const CliRun cli = RunCli(QStringLiteral(VARNEL_CLI_PATH), args, QProcessEnvironment::systemEnvironment(), 120000);
    Run run;
    run.exitCode = cli.status;
    // SkipEmptyParts drops the empty piece after the final newline, so output "Enviado: a.xml\n"
    // gives a one-element list; blank lines in between are dropped too.
    run.lines = cli.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    run.errors = cli.err;
    return run;
}

void TestFtpCli::enviar_data()
{
    // files are written to Pendentes, refuse names the uploads the server rejects, dropLogin picks
    // the login the server drops (0 in the rows where no connection fails), expectedLines are
    // wildcard patterns, and pendingAfter is the sorted list left in Pendentes.
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("refuse");
    QTest::addColumn<int>("dropLogin");
    QTest::addColumn<QStringList>("expectedLines");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("pendingAfter");

    const QStringList three = { QStringLiteral("a.xml"), QStringLiteral("b.xml"), QStringLiteral("c.xml") };
    // Three files, nothing refused: one Enviado line each, exit code 0, and Pendentes ends empty.
    QTest::newRow("all sent") << three << QStringList() << 0
                              << QStringList { QStringLiteral("Enviado: a.xml"), QStringLiteral("Enviado: b.xml"),
                                     QStringLiteral("Enviado: c.xml") }
                              << 0 << QStringList();
    // Only a.xml is refused. Its line puts TransferFailureText for CURLE_UPLOAD_FAILED first and
    // then the server's 550 reply. b.xml still goes out, and the exit code is 1 because one file
    // stays pending.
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
    // The server drops the second login. a.xml is sent, b.xml reports any connection error (the *
    // wildcard), and c.xml is never tried, so the run stops and two files stay pending.
    QTest::newRow("connection lost at second")
        << three << QStringList() << 2
        << QStringList { QStringLiteral("Enviado: a.xml"), QStringLiteral("Pendente: b.xml (erro na conexão FTP: *)"),
               QStringLiteral("Pendente: c.xml (não tentado: envio interrompido)") }
        << 1 << QStringList { QStringLiteral("b.xml"), QStringLiteral("c.xml") };
    // An empty Pendentes is a success: one message and exit code 0.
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
    // If the server cannot start, the test stops and shows the server's error; netrc and
    // configuration are written only after a successful start.
    QVERIFY2(m_server->start(options), qPrintable(m_server->error()));
    m_server->writeNetrc();
    m_server->configure();
    for (const QString& name : files)
        QVERIFY(m_db.home().write(QStringLiteral("Pendentes/") + name, "<xml>\r\n</xml>\r\n"));

    const Run run = runCli();
    QCOMPARE(run.exitCode, exitCode);
    // Checking the count first keeps the loop below from indexing past the end of run.lines.
    QCOMPARE(run.lines.size(), expectedLines.size());
    for (int i = 0; i < expectedLines.size(); ++i) {
        // Each expected line is converted as a wildcard pattern and then wrapped in ^ and $, so it
        // must match the whole line. For example "Pendente: b.xml (erro na conexão FTP: *)"
        // accepts any message inside the parentheses, while the literal parentheses and dots are
        // escaped by the conversion.
        const QRegularExpression pattern(QRegularExpression::wildcardToRegularExpression(
            expectedLines[i], QRegularExpression::UnanchoredWildcardConversion));
        QVERIFY2(
            QRegularExpression(QLatin1Char('^') + pattern.pattern() + QLatin1Char('$')).match(run.lines[i]).hasMatch(),
            qPrintable(run.lines[i]));
    }
    // Sorting by name makes the order match pendingAfter.
    QCOMPARE(QDir(PendentesFolder()).entryList(QDir::Files, QDir::Name), pendingAfter);
    // Every file is accounted for exactly once, either moved or still pending. In the "connection
    // lost at second" row: 1 in Enviados + 2 pending = 3 files.
    QCOMPARE(QDir(EnviadosFolder()).entryList(QDir::Files, QDir::Name).size() + pendingAfter.size(), files.size());
}

void TestFtpCli::missingServerStopsBeforeConnecting()
{
    QVERIFY2(m_server->start(), qPrintable(m_server->error()));
    m_server->writeNetrc();
    m_server->configure();
    // The server setting is blanked after configure, so the program has a valid netrc but no
    // server name.
    WriteSetting(QStringLiteral("FTP"), QStringLiteral("Servidor"), QString());
    QVERIFY(m_db.home().write(QStringLiteral("Pendentes/a.xml"), "<xml/>"));

    const Run run = runCli();
    QCOMPARE(run.exitCode, 1);
    // The message goes to standard error, and nothing goes to standard output.
    QVERIFY2(run.errors.contains(QStringLiteral("Servidor FTP não configurado.\n")), qPrintable(run.errors));
    QVERIFY(run.lines.isEmpty());
    // An empty event list shows the server saw no connection at all.
    QCOMPARE(m_server->events(), QStringList());
}

void TestFtpCli::enviarSecure_data()
{
    QTest::addColumn<QString>("protocol");
    QTest::addColumn<bool>("trusted"); // the CA file or the known hosts file lists the server
    QTest::addColumn<QString>("name"); // the pending file
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<QByteArray>("stored"); // what the server holds afterwards; empty: nothing
    QTest::addColumn<QString>("expectedLine"); // its start
    QTest::addColumn<int>("exitCode");

    const QString xml = QStringLiteral("a.xml");
    const QByteArray xmlBytes = "<xml>\r\n</xml>\r\n";
    // FTPS sends an XML file in ASCII type (the server keeps its own line
    // ends), a CNAB file in image type: CR LF, trailing blanks, a lone LF and
    // a byte above 127 arrive as they are.
    const QByteArray cnabBytes = QByteArray(444, '0') + "\r\n" + QByteArray(440, '1') + "    \r\n" + "9\n\xC3\r\n";
    // With ASCII type the server keeps LF line ends, so the expected stored bytes differ from the
    // CR LF contents.
    QTest::newRow("ftps") << QStringLiteral("ftps") << true << xml << xmlBytes << QByteArray("<xml>\n</xml>\n")
                          << QStringLiteral("Enviado: a.xml") << 0;
    QTest::newRow("ftps, CNAB file byte for byte")
        << QStringLiteral("ftps") << true << QStringLiteral("CB150301.REM") << cnabBytes << cnabBytes
        << QStringLiteral("Enviado: CB150301.REM") << 0;
    // Not trusted: the server stores nothing, the line starts with the verification failure, and
    // the file stays pending with exit code 1.
    QTest::newRow("ftps, another CA") << QStringLiteral("ftps") << false << xml << xmlBytes << QByteArray()
                                      << QStringLiteral("Pendente: a.xml (erro na conexão FTP: O certificado do "
                                                        "servidor 127.0.0.1 não pôde ser verificado")
                                      << 1;
    // SFTP has no ASCII type, so the server holds exactly the bytes sent.
    QTest::newRow("sftp") << QStringLiteral("sftp") << true << xml << xmlBytes << xmlBytes
                          << QStringLiteral("Enviado: a.xml") << 0;
    QTest::newRow("sftp, unknown host key")
        << QStringLiteral("sftp") << false << xml << xmlBytes << QByteArray()
        << QStringLiteral("Pendente: a.xml (erro na conexão FTP: A chave do servidor 127.0.0.1 é desconhecida") << 1;
}

void TestFtpCli::enviarSecure()
{
    QFETCH(QString, protocol);
    QFETCH(bool, trusted);
    QFETCH(QString, name);
    QFETCH(QByteArray, contents);
    QFETCH(QByteArray, stored);
    QFETCH(QString, expectedLine);
    QFETCH(int, exitCode);

    // Both servers are constructed, but only the one named by the row's protocol is started and
    // configured.
    FtpsTestServer ftps;
    SftpTestServer sftp;
    if (protocol == QLatin1String("ftps")) {
        QVERIFY2(ftps.start(), qPrintable(ftps.error()));
        ftps.writeNetrc();
        // A trusted row passes the CA file that lists the server; otherwise it passes a CA file
        // that does not, so verification fails.
        ftps.configure(trusted ? ftps.caFile() : ftps.otherCaFile());
    } else {
        QVERIFY2(sftp.start(), qPrintable(sftp.error()));
        // The SFTP server takes the same password as the plain FTP test server.
        sftp.writeNetrc(FtpTestServer::password());
        // The known-hosts file gets either the server's host key line or a single empty string,
        // which leaves the host unknown.
        sftp.configure(sftp.writeKnownHosts({ trusted ? sftp.knownHostsLine(sftp.hostKey()) : QString() }));
    }
    QVERIFY(m_db.home().write(QStringLiteral("Pendentes/") + name, contents));

    const Run run = runCli();
    QCOMPARE(run.exitCode, exitCode);
    QCOMPARE(run.lines.size(), 1);
    QVERIFY2(run.lines.first().startsWith(expectedLine), qPrintable(run.lines.first()));
    // The password must not show up in the printed line, not even inside an error message.
    QVERIFY(!run.lines.first().contains(FtpTestServer::password()));
    // The static_cast gives both branches of the conditional the same type, SecureTestServer&,
    // while sftp converts implicitly.
    const SecureTestServer& server = protocol == QLatin1String("ftps") ? static_cast<SecureTestServer&>(ftps) : sftp;
    QCOMPARE(server.remoteFiles(), trusted ? QStringList { name } : QStringList());
    // For untrusted rows stored is empty, so the file name must read back as empty on the server.
    QCOMPARE(server.remoteFile(name), stored);
    // The file moved to Enviados is the one that was pending, unchanged.
    QCOMPARE(ReadWholeFile(EnviadosFolder() + name), trusted ? contents : QByteArray());
}

void TestFtpCli::helpNamesTheTransferKeys()
{
    // "--help" must exit 0 and print to standard output; the lines are joined again only so the
    // whole text can be searched.
    const Run run = runCli({ QStringLiteral("--help") });
    QCOMPARE(run.exitCode, 0);
    const QString help = run.lines.join(QLatin1Char('\n'));
    // Each phrase is checked on its own, so a failure names the phrase that is missing.
    for (const QString& key : { QStringLiteral("Protocolo ftp (padrão), ftps ou sftp"), QStringLiteral("CA (ftps"),
             QStringLiteral("HostKeys (sftp"), QStringLiteral("Chave (sftp"), QStringLiteral("chmod 600") })
        QVERIFY2(help.contains(key), qPrintable(key));
}

namespace {

// An export file of about `size` bytes, CR LF line ends.
QByteArray bigFile(int size)
{
    // Rows are appended until the size reaches size, so the result is at least size bytes plus the
    // closing tag. For example, bigFile(60000) ends slightly over 60000 bytes. Each row carries
    // its own number, so no two lines are equal.
    QByteArray bytes = "<xml>\r\n";
    for (int i = 0; bytes.size() < size; ++i)
        bytes += "  <z:row n=\"" + QByteArray::number(i) + "\" texto=\"linha de um arquivo de remessa\"/>\r\n";
    return bytes + "</xml>\r\n";
}

} // namespace

// The window and a scheduled command (here: two commands) start at once on
// one station against a slow server: each file reaches the server once.
void TestFtpCli::twoSendingsAtOnceStoreEachFileOnce()
{
    FtpTestServer::Options options;
    // The server is started slowed down, so the two runs below overlap while uploading.
    options.throttle = 40000;
    QVERIFY2(m_server->start(options), qPrintable(m_server->error()));
    m_server->writeNetrc();
    m_server->configure();
    const QStringList names = { QStringLiteral("a.xml"), QStringLiteral("b.xml") };
    for (const QString& name : names)
        QVERIFY(m_db.home().write(QStringLiteral("Pendentes/") + name, bigFile(60000)));

    QProcess first;
    QProcess second;
    // Both processes are started before either is waited for, so they run at the same time.
    for (QProcess* p : { &first, &second })
        p->start(QStringLiteral(VARNEL_CLI_PATH), { QStringLiteral("enviar") });
    for (QProcess* p : { &first, &second })
        QVERIFY(p->waitForFinished(120000));
    // The outputs of both processes are joined, because the checks below only count messages,
    // whoever printed them.
    const QString out = QString::fromUtf8(first.readAllStandardOutput() + second.readAllStandardOutput());
    const QString err = QString::fromUtf8(first.readAllStandardError() + second.readAllStandardError());

    // Two Enviado lines in total for two files, and exactly two STOR commands on the server:
    // neither file was uploaded twice.
    QCOMPARE(out.count(QStringLiteral("Enviado: ")), 2);
    QVERIFY2(!out.contains(QStringLiteral("não movido")), qPrintable(out));
    QCOMPARE(m_server->commands().filter(QRegularExpression(QStringLiteral("^STOR "))).size(), 2);
    for (const QString& name : names)
        QCOMPARE(m_server->events().count(QStringLiteral("RENAMED ") + name), 1);
    QCOMPARE(m_server->remoteFiles(), names);
    QCOMPARE(QDir(EnviadosFolder()).entryList(QDir::Files, QDir::Name), names);
    // The one that waited found nothing left, or said another sending ran.
    const bool bothDone = first.exitCode() == 0 && second.exitCode() == 0;
    QVERIFY2(
        bothDone || err.contains(QStringLiteral("Outro envio de arquivos está em andamento")), qPrintable(out + err));
}

// A sending killed half-way through an upload: the server holds nothing
// under the final name, and the next sending completes the file.
void TestFtpCli::sendingKilledMidUploadLeavesNoBrokenFile()
{
    FtpTestServer::Options options;
    // A slower throttle than in the concurrency test leaves time to kill the process in the middle
    // of the upload.
    options.throttle = 20000;
    QVERIFY2(m_server->start(options), qPrintable(m_server->error()));
    m_server->writeNetrc();
    m_server->configure();
    const QByteArray content = bigFile(200000);
    QVERIFY(m_db.home().write(QStringLiteral("Pendentes/a.xml"), content));

    QProcess sending;
    sending.start(QStringLiteral(VARNEL_CLI_PATH), { QStringLiteral("enviar") });
    // Polls for up to 30000 ms until the temporary ".a.xml.part" on the server holds more than
    // 20000 bytes, so the kill lands mid-upload.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(m_server->remoteFolder() + QStringLiteral(".a.xml.part")).size() > 20000, 30000);
    // kill gives the program no chance to clean up or finish the upload.
    sending.kill();
    QVERIFY(sending.waitForFinished(10000));
    // The final name a.xml must not exist on the server after the interrupted upload.
    QVERIFY(m_server->remoteFiles().isEmpty());
    QCOMPARE(QDir(PendentesFolder()).entryList(QDir::Files), QStringList { QStringLiteral("a.xml") });

    m_server->stop();
    // Restarted without Options, so the second run goes at full speed.
    QVERIFY2(m_server->start(), qPrintable(m_server->error())); // at full speed now
    const Run next = runCli();
    QCOMPARE(next.exitCode, 0);
    QCOMPARE(m_server->remoteFiles(), QStringList { QStringLiteral("a.xml") });
    // The copy is needed because replace works in place and content is const; the server stores LF
    // line ends for an ASCII upload.
    QCOMPARE(m_server->remoteFile(QStringLiteral("a.xml")), QByteArray(content).replace("\r\n", "\n"));
}

// Enviados that the user cannot write: nothing is uploaded (the file would
// stay pending and go out again at every sending), the message says why,
// nothing is lost. The program runs as an ordinary user, as on a desk.
void TestFtpCli::enviadosNotWritableSendsNothing()
{
    QVERIFY2(m_server->start(), qPrintable(m_server->error()));
    m_server->configure();
    const QString home = m_db.home().path();
    const QString netrc = home + QStringLiteral("netrc");
    // The password is quoted in the netrc entry.
    WriteTestNetrc(netrc,
        QStringLiteral("machine 127.0.0.1 login %1 password \"%2\"\n")
            .arg(FtpTestServer::user(), FtpTestServer::password()));
    QVERIFY(m_db.home().write(QStringLiteral("Pendentes/a.xml"), "<xml>\r\n</xml>\r\n"));
    QFile::remove(home + QStringLiteral("Envio.lock")); // root's, from the tests before
    // The program folder, Pendentes and the netrc file are the user's;
    // Enviados is not (it stays root's, 0755).
    QProcess chown;
    // The home folder, Pendentes, the pending file, the netrc and the settings file go to
    // nobody:nogroup; Enviados keeps its owner.
    chown.start(QStringLiteral("chown"),
        { QStringLiteral("nobody:nogroup"), home, PendentesFolder(), PendentesFolder() + QStringLiteral("a.xml"), netrc,
            home + QStringLiteral("Varnel.ini") });
    // The check needs both the process to finish within 10000 ms and chown to exit 0.
    QVERIFY(chown.waitForFinished(10000) && chown.exitCode() == 0);
    // Owner rwx, group and others r-x: the user nobody can list Enviados but cannot create files
    // in it.
    QVERIFY(QFile::setPermissions(EnviadosFolder(),
        QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther
            | QFile::ExeOther));

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The child reads the netrc that now belongs to nobody.
    env.insert(QStringLiteral("NETRC"), netrc);
    env.remove(QStringLiteral("XDG_RUNTIME_DIR")); // root's
    // runuser starts the program as the user nobody with the prepared environment.
    const CliRun run = RunCli(QStringLiteral("runuser"),
        { QStringLiteral("-u"), QStringLiteral("nobody"), QStringLiteral("--"), QStringLiteral(VARNEL_CLI_PATH),
            QStringLiteral("enviar") },
        env);
    // The failure text joins standard output and standard error with a bar, so both can be read.
    QVERIFY2(run.out.contains(QStringLiteral("não permite gravar")), qPrintable(run.out + QLatin1Char('|') + run.err));
    QCOMPARE(run.status, 1);
    // No server events: the program gave up before it connected.
    QCOMPARE(m_server->events(), QStringList());
    QCOMPARE(QDir(PendentesFolder()).entryList(QDir::Files), QStringList { QStringLiteral("a.xml") });
    QVERIFY(QDir(EnviadosFolder()).entryList(QDir::Files).isEmpty());
}

// A sending stopped between the server's confirmation and the move: the
// record says the server has the file, so the next sending moves it
// without a second upload, and says so.
void TestFtpCli::fileTheServerConfirmedIsMovedNotSent()
{
    QVERIFY2(m_server->start(), qPrintable(m_server->error()));
    m_server->writeNetrc();
    m_server->configure();
    // The table is emptied so only the two rows inserted below can match the pending files.
    m_db.exec(QStringLiteral("DELETE FROM varnel.remessa"));
    // Row 7 already has ARMAZENADA_EM set, as after a confirmed upload; row 8 has NULL, as for a
    // file never stored.
    m_db.exec(QStringLiteral("INSERT INTO varnel.remessa (\"REMESSA\", \"TOKEN\", \"ESTACAO\", \"ARQUIVO\", "
                             "\"QTDE_TITULOS\", \"VALOR_TOTAL\", \"ARMAZENADA_EM\") VALUES (7, "
                             "'0123456789abcdef0123456789abcdef', 'caixa', '11222333000181_7.xml', 1, 10, now()), "
                             "(8, 'fedcba9876543210fedcba9876543210', 'caixa', '11222333000181_8.xml', 1, 10, NULL)"));
    for (const char* name : { "11222333000181_7.xml", "11222333000181_8.xml" })
        QVERIFY(m_db.home().write(QStringLiteral("Pendentes/") + QLatin1String(name), "<xml>\r\n</xml>\r\n"));

    const Run run = runCli();
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.lines.size(), 2);
    // The message gives the confirmation time, so only its start is compared.
    QVERIFY2(run.lines[0].startsWith(QStringLiteral("Já no servidor: 11222333000181_7.xml (remessa confirmada em ")),
        qPrintable(run.lines[0]));
    QCOMPARE(run.lines[1], QStringLiteral("Enviado: 11222333000181_8.xml"));
    // Only row 8's file reaches the server; row 7's file is moved into Enviados without a STOR.
    QCOMPARE(m_server->remoteFiles(), QStringList { QStringLiteral("11222333000181_8.xml") });
    QCOMPARE(QDir(EnviadosFolder()).entryList(QDir::Files, QDir::Name),
        (QStringList { QStringLiteral("11222333000181_7.xml"), QStringLiteral("11222333000181_8.xml") }));
    // After the run both rows have ARMAZENADA_EM set, so sending the second file filled in its
    // row.
    QCOMPARE(
        m_db.scalar(QStringLiteral("SELECT count(*) FROM varnel.remessa WHERE \"ARMAZENADA_EM\" IS NOT NULL")).toInt(),
        2);
}

// QTEST_GUILESS_MAIN runs the tests with a core application and no GUI.
QTEST_GUILESS_MAIN(TestFtpCli)
#include "tst_ftpcli.moc"
