// The sender over FTPS (proftpd with TLS required) and SFTP (asyncssh), real
// servers on 127.0.0.1 with throw-away keys.

#include "FtpTestServer.h"
#include "SecureTestServers.h"
#include "common/IniFile.h"
#include "common/ProgramFolder.h"
#include "remittance/FtpSender.h"
#include "support/TestHome.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTest>

using Kind = FtpFileOutcome::Kind;

// Each test starts a real FTPS or SFTP server on the loopback address and seeds the pending
// folder. It then runs FtpSender::sendPending once and checks three things: the report, what the
// server received or logged, and which files moved from the pending folder to the sent folder.
class TestSecureTransfer : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void ftpsFilesArrive();
    void ftpsCertificateOfAnotherCaRefused();
    void sftpFilesArriveByteForByte();
    void sftpLogsInWithPrivateKey_data();
    void sftpLogsInWithPrivateKey();
    void sftpHostKeyNotTrusted_data();
    void sftpHostKeyNotTrusted();
    void sftpFailureStops_data();
    void sftpFailureStops();
    void protocolFromIni_data();
    void protocolFromIni();

private:
    // QVERIFY inside this void helper returns only from the helper, so a failed write is recorded
    // but the calling test goes on running.
    void addPending(const QString& name, const QByteArray& bytes)
    {
        QVERIFY(m_home->write(QStringLiteral("Pendentes/") + name, bytes));
    }
    // Only regular files, sorted by name, so these lists compare directly with literal lists
    // whatever order the directory returns.
    QStringList pending() const { return QDir(PendentesFolder()).entryList(QDir::Files, QDir::Name); }
    QStringList sent() const { return QDir(EnviadosFolder()).entryList(QDir::Files, QDir::Name); }
    void startSftp(SftpTestServer& server);

    // Created in init and released in cleanup, so each test function, and each data row, gets a
    // home of its own.
    std::unique_ptr<TestHome> m_home;
};

void TestSecureTransfer::init()
{
    m_home = std::make_unique<TestHome>();
    // The folders are made after the home exists. addPending writes under the home's Pendentes/
    // while pending() reads PendentesFolder(), and every test relies on both naming the same
    // place.
    QDir().mkpath(PendentesFolder());
    QDir().mkpath(EnviadosFolder());
}

void TestSecureTransfer::cleanup()
{
    m_home.reset();
}

void TestSecureTransfer::ftpsFilesArrive()
{
    FtpsTestServer server;
    QVERIFY2(server.start(), qPrintable(server.error()));
    server.writeNetrc();
    // The client is given the CA that signed this server's certificate, so the TLS handshake can
    // verify it.
    server.configure(server.caFile());
    addPending(QStringLiteral("11222333000181_1.xml"), ExportFileSample(1));
    addPending(QStringLiteral("11222333000181_2.xml"), ExportFileSample(2));

    // The report holds one outcome per file tried; a failure that stops the run leaves fewer
    // outcomes than pending files.
    const FtpSender::Report report = FtpSender().sendPending();
    // Checking each outcome before allSent makes a failure message name the file and its error.
    for (const FtpFileOutcome& o : report.outcomes)
        QVERIFY2(o.sent(), qPrintable(o.name + QLatin1Char(' ') + o.error));
    QVERIFY(report.allSent());
    // TLS is required on both channels: a file arrives only over a protected
    // data channel. One login per file; ASCII type, so the server keeps LF.
    QCOMPARE(server.logins(), 2);
    // The remote listing equals the local sent listing: every moved file arrived, and nothing
    // arrived that was not moved.
    QCOMPARE(server.remoteFiles(), sent());
    QCOMPARE(sent(), (QStringList { QStringLiteral("11222333000181_1.xml"), QStringLiteral("11222333000181_2.xml") }));
    // The server copy has CRLF turned into LF, while the next line shows the copy in the sent
    // folder keeps the original CRLF bytes.
    QCOMPARE(server.remoteFile(QStringLiteral("11222333000181_2.xml")), ExportFileSample(2).replace("\r\n", "\n"));
    QCOMPARE(ReadWholeFile(EnviadosFolder() + QStringLiteral("11222333000181_2.xml")), ExportFileSample(2));
    QVERIFY(pending().isEmpty());
}

void TestSecureTransfer::ftpsCertificateOfAnotherCaRefused()
{
    FtpsTestServer server;
    QVERIFY2(server.start(), qPrintable(server.error()));
    server.writeNetrc();
    // The client trusts a different CA, so the server certificate cannot be verified.
    server.configure(server.otherCaFile());
    addPending(QStringLiteral("a.xml"), ExportFileSample(1));
    addPending(QStringLiteral("b.xml"), ExportFileSample(2));

    const FtpSender::Report report = FtpSender().sendPending();
    // One outcome for two files: the connection failure on the first ends the run and b.xml is
    // never tried.
    QCOMPARE(report.outcomes.size(), 1);
    QCOMPARE(report.outcomes[0].kind, Kind::ConnectionFailed);
    const QString error = report.outcomes[0].error;
    QVERIFY2(error.startsWith(QStringLiteral("O certificado do servidor 127.0.0.1 não pôde ser verificado")),
        qPrintable(error));
    QVERIFY2(error.contains(QStringLiteral("[FTP]")), qPrintable(error));
    // The error text never carries the account password.
    QVERIFY(!error.contains(FtpTestServer::password()));
    // The password never went to the untrusted server.
    QCOMPARE(server.logins(), 0);
    QVERIFY(server.remoteFiles().isEmpty());
    // A refused run moves nothing: both files stay pending and the sent folder stays empty.
    QCOMPARE(pending(), (QStringList { QStringLiteral("a.xml"), QStringLiteral("b.xml") }));
    QVERIFY(sent().isEmpty());
}

// Starts the server and writes the netrc with the shared test password. It then writes a
// known_hosts holding only the server's real host key, so verification passes unless a test
// replaces that file. A failed start only returns from this helper.
void TestSecureTransfer::startSftp(SftpTestServer& server)
{
    QVERIFY2(server.start(), qPrintable(server.error()));
    server.writeNetrc(FtpTestServer::password());
    server.configure(server.writeKnownHosts({ server.knownHostsLine(server.hostKey()) }));
}

void TestSecureTransfer::sftpFilesArriveByteForByte()
{
    SftpTestServer server;
    startSftp(server);
    // Mixed line ends and a lone CR travel untouched.
    const QByteArray odd = "linha 1\r\nlinha 2\nlinha 3\r\r\n\xe7\xe3o";
    addPending(QStringLiteral("a.xml"), ExportFileSample(2));
    addPending(QStringLiteral("b.xml"), odd);

    const FtpSender::Report report = FtpSender().sendPending();
    for (const FtpFileOutcome& o : report.outcomes)
        QVERIFY2(o.sent(), qPrintable(o.name + QLatin1Char(' ') + o.error));
    QVERIFY(report.allSent());
    QCOMPARE(server.remoteFile(QStringLiteral("a.xml")), ExportFileSample(2));
    // SFTP moves bytes unchanged, unlike the FTPS case above, so the remote copy equals the local
    // one exactly.
    QCOMPARE(server.remoteFile(QStringLiteral("b.xml")), odd);
    const QString login = QStringLiteral("LOGIN ") + FtpTestServer::user();
    // Each under a temporary name, renamed once whole.
    QCOMPARE(server.events(),
        (QStringList { login, QStringLiteral("RECEIVED .a.xml.part"), QStringLiteral("RENAMED a.xml"), login,
            QStringLiteral("RECEIVED .b.xml.part"), QStringLiteral("RENAMED b.xml") }));
    QVERIFY(pending().isEmpty());
    QCOMPARE(sent(), (QStringList { QStringLiteral("a.xml"), QStringLiteral("b.xml") }));
}

void TestSecureTransfer::sftpLogsInWithPrivateKey_data()
{
    QTest::addColumn<QString>("passphrase"); // the key's; empty: none
    QTest::newRow("key without passphrase, no netrc") << QString();
    QTest::newRow("passphrase from netrc") << QStringLiteral("frase secreta");
}

void TestSecureTransfer::sftpLogsInWithPrivateKey()
{
    QFETCH(QString, passphrase);
    SftpTestServer server;
    // The key is protected before startSftp, and only for the row that has a passphrase.
    if (!passphrase.isEmpty())
        QVERIFY2(server.protectClientKey(passphrase), qPrintable(server.error()));
    startSftp(server);
    if (passphrase.isEmpty()) {
        // No netrc at all: the key and Usuario are enough.
        qputenv("NETRC", QByteArray(m_home->path().toUtf8() + "sem-netrc"));
    } else {
        // The netrc entry's password opens the key; the account has another password.
        server.writeNetrc(passphrase);
    }
    // The Chave setting names the client key the sender is expected to log in with.
    WriteSetting(QStringLiteral("FTP"), QStringLiteral("Chave"), server.clientKeyFile());
    addPending(QStringLiteral("a.xml"), ExportFileSample(1));

    const FtpSender::Report report = FtpSender().sendPending();
    // report.error is the whole-run error; when it is set, no file was tried.
    QVERIFY2(!report.error, report.error ? qPrintable(report.error->fullText()) : "");
    QCOMPARE(report.outcomes.size(), 1);
    QVERIFY2(report.outcomes[0].sent(), qPrintable(report.outcomes[0].error));
    QCOMPARE(server.remoteFile(QStringLiteral("a.xml")), ExportFileSample(1));
    // No LOGIN-FAILED event: the first login attempt succeeded.
    QVERIFY(server.events().filter(QStringLiteral("LOGIN-FAILED")).isEmpty());
}

void TestSecureTransfer::sftpHostKeyNotTrusted_data()
{
    // PORT, HOSTKEY and OTHERKEY in these lines are replaced with the server's values before the
    // file is written.
    QTest::addColumn<QString>("knownHosts"); // the file's lines; "none": no file
    QTest::addColumn<QString>("expected"); // the error's start; empty: stopped before connecting

    // The real key bound to port 1, not the server's port, leaves the host on its actual port
    // unknown.
    QTest::newRow("unknown: another port")
        << QStringLiteral("[127.0.0.1]:1 HOSTKEY") << QStringLiteral("A chave do servidor 127.0.0.1 é desconhecida");
    QTest::newRow("unknown: empty file") << QString() << QStringLiteral("A chave do servidor 127.0.0.1 é desconhecida");
    // Right host and port, different key.
    QTest::newRow("changed") << QStringLiteral("[127.0.0.1]:PORT OTHERKEY")
                             << QStringLiteral("A chave do servidor 127.0.0.1 mudou");
    QTest::newRow("no known hosts file") << QStringLiteral("none") << QString();
}

void TestSecureTransfer::sftpHostKeyNotTrusted()
{
    QFETCH(QString, knownHosts);
    QFETCH(QString, expected);
    SftpTestServer server;
    startSftp(server);
    // This overwrites the known_hosts that startSftp wrote; for the empty-file row the single line
    // is empty.
    QString file = server.writeKnownHosts({ QString(knownHosts)
                                                .replace(QStringLiteral("PORT"), QString::number(server.port()))
                                                .replace(QStringLiteral("OTHERKEY"), server.otherHostKey())
                                                .replace(QStringLiteral("HOSTKEY"), server.hostKey()) });
    // For "none" the file just written is ignored and the setting names a path that is never
    // created.
    if (knownHosts == QLatin1String("none"))
        file = m_home->file(QStringLiteral("sem-known_hosts"));
    WriteSetting(QStringLiteral("FTP"), QStringLiteral("HostKeys"), file);
    addPending(QStringLiteral("a.xml"), ExportFileSample(1));
    addPending(QStringLiteral("b.xml"), ExportFileSample(2));

    const FtpSender::Report report = FtpSender().sendPending();
    if (expected.isEmpty()) {
        // A missing known_hosts is a whole-run error: a fixed message, the path in the detail, and
        // no per-file outcome at all.
        QVERIFY(report.error);
        QCOMPARE(report.error->message, QStringLiteral("A chave do servidor 127.0.0.1 não pode ser conferida."));
        QVERIFY(report.error->detail.contains(file));
        QVERIFY(report.outcomes.isEmpty());
    } else {
        QVERIFY(!report.error);
        // An unknown or changed key fails the first file as ConnectionFailed and the run stops
        // there.
        QCOMPARE(report.outcomes.size(), 1);
        QCOMPARE(report.outcomes[0].kind, Kind::ConnectionFailed);
        const QString error = report.outcomes[0].error;
        QVERIFY2(error.startsWith(expected), qPrintable(error));
        // The user can compare the key with the one the factoring company gives.
        const QString fingerprint = QStringLiteral("SHA256:")
            + QString::fromLatin1(QCryptographicHash::hash(
                QByteArray::fromBase64(server.hostKey().section(QLatin1Char(' '), 1, 1).toLatin1()),
                QCryptographicHash::Sha256)
                                      .toBase64(QByteArray::OmitTrailingEquals));
        QVERIFY2(error.contains(QStringLiteral("ssh-ed25519 ") + fingerprint), qPrintable(error));
        QVERIFY(error.contains(file));
        QVERIFY(!error.contains(FtpTestServer::password()));
    }
    // Nothing was tried with the password, nothing arrived, nothing moved.
    QCOMPARE(server.events(), QStringList());
    QVERIFY(server.remoteFiles().isEmpty());
    QCOMPARE(pending(), (QStringList { QStringLiteral("a.xml"), QStringLiteral("b.xml") }));
    QVERIFY(sent().isEmpty());
}

void TestSecureTransfer::sftpFailureStops_data()
{
    QTest::addColumn<QString>("failure");
    QTest::addColumn<int>("kind");
    // Stored as int and compared as int, so the data column holds a plain integer.
    QTest::newRow("wrong password") << QStringLiteral("password") << int(Kind::ConnectionFailed);
    QTest::newRow("remote folder missing") << QStringLiteral("folder") << int(Kind::FolderFailed);
}

// The first file fails, the sending stops there and every file stays pending.
void TestSecureTransfer::sftpFailureStops()
{
    QFETCH(QString, failure);
    QFETCH(int, kind);
    SftpTestServer server;
    startSftp(server);
    // Either the netrc gets a wrong password, or login works but the remote folder is deleted.
    if (failure == QLatin1String("password"))
        server.writeNetrc(QStringLiteral("errada"));
    else
        QVERIFY(QDir(server.remoteFolder()).removeRecursively());
    addPending(QStringLiteral("a.xml"), ExportFileSample(1));
    addPending(QStringLiteral("b.xml"), ExportFileSample(2));

    const FtpSender::Report report = FtpSender().sendPending();
    // Whichever failure occurs, only the first file is tried.
    QCOMPARE(report.outcomes.size(), 1);
    QCOMPARE(int(report.outcomes[0].kind), kind);
    QVERIFY(!report.outcomes[0].error.isEmpty());
    QVERIFY(server.remoteFiles().isEmpty());
    QCOMPARE(pending(), (QStringList { QStringLiteral("a.xml"), QStringLiteral("b.xml") }));
    if (failure == QLatin1String("password")) {
        // The wrong password never appears in the error; the server logged a failed login for the
        // user and no successful one.
        QVERIFY(!report.outcomes[0].error.contains(QStringLiteral("errada")));
        QVERIFY(server.events().contains(QStringLiteral("LOGIN-FAILED ") + FtpTestServer::user()));
        QVERIFY(!server.events().contains(QStringLiteral("LOGIN ") + FtpTestServer::user()));
    }
}

void TestSecureTransfer::protocolFromIni_data()
{
    // Each row's lines follow a [FTP] section that already has Servidor=h.
    QTest::addColumn<QString>("lines");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("protocol");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("keyFile"); // %1: the program's folder

    // Without Protocolo the protocol is plain FTP; FTPS keeps port 21 and SFTP defaults to 22. The
    // value is matched regardless of case ("SFTP", "sftp").
    QTest::newRow("default ftp") << QString() << true << int(FtpProtocol::Ftp) << 21 << QString();
    QTest::newRow("ftps on 21") << QStringLiteral("Protocolo=ftps\n") << true << int(FtpProtocol::Ftps) << 21
                                << QString();
    QTest::newRow("sftp on 22") << QStringLiteral("Protocolo=SFTP\n") << true << int(FtpProtocol::Sftp) << 22
                                << QString();
    QTest::newRow("sftp, port and key given")
        << QStringLiteral("Protocolo=sftp\nPorta=2222\nChave=/etc/varnel/id_ed25519\n") << true
        << int(FtpProtocol::Sftp) << 2222 << QStringLiteral("/etc/varnel/id_ed25519");
    // A relative Chave resolves against the program's folder.
    QTest::newRow("key beside Varnel.ini") << QStringLiteral("Protocolo=sftp\nChave=chaves/id_ed25519\n") << true
                                           << int(FtpProtocol::Sftp) << 22 << QStringLiteral("%1chaves/id_ed25519");
    // An unknown protocol makes load fail; the remaining columns are unused.
    QTest::newRow("unknown") << QStringLiteral("Protocolo=scp\n") << false << 0 << 0 << QString();
}

void TestSecureTransfer::protocolFromIni()
{
    QFETCH(QString, lines);
    QFETCH(bool, ok);
    QVERIFY(m_home->write(QStringLiteral("Varnel.ini"), QByteArray("[FTP]\nServidor=h\n") + lines.toUtf8()));
    const Result<FtpSettings> s = FtpSettings::load();
    QCOMPARE(s.ok(), ok);
    // The error names the Protocolo key; the test returns before fetching the other columns.
    if (!ok) {
        QVERIFY(s.error().message.contains(QStringLiteral("Protocolo")));
        return;
    }
    QFETCH(int, protocol);
    QFETCH(int, port);
    QFETCH(QString, keyFile);
    QCOMPARE(int(s->protocol), protocol);
    QCOMPARE(s->port, port);
    // The expected path is ProgramFolder() followed directly by the relative name, so
    // ProgramFolder() is taken to end with a separator.
    QCOMPARE(s->keyFile, keyFile.contains(QLatin1String("%1")) ? keyFile.arg(ProgramFolder()) : keyFile);
}

// QTEST_GUILESS_MAIN runs the tests with a core application only; the transfers need no GUI.
QTEST_GUILESS_MAIN(TestSecureTransfer)
#include "tst_securetransfer.moc"
