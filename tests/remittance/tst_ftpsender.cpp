// The FTP sender against a real FTP server on 127.0.0.1.

#include "FtpTestServer.h"
#include "common/IniFile.h"
#include "common/ProgramFolder.h"
#include "remittance/FtpSender.h"
#include "remittance/SendingLock.h"
#include "support/TestHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

using Kind = FtpFileOutcome::Kind;
// Registers Kind with Qt's meta-type system so it can be stored in a QVariant, as a test data
// column needs.
Q_DECLARE_METATYPE(Kind)

class TestFtpSender : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void sendsEveryFileInListingOrderOneLoginEach();
    void wireIsActiveAsciiOneCwd();
    void cnabFileGoesInImageTypeByteForByte();
    void serverDownThenBackSendsAll();
    void loginRefusedStops();
    void remoteFolderMissingStops();
    void connectionFailsOnSecondOfThree();
    void refusedUploadGoesOnWithNext();
    void subfolderEntryStaysPending();
    void nameAlreadyInEnviadosStaysPending();
    void emptyPendentesNeedsNothing();
    void renameRefusedKeepsTheFilePending();
    void withoutRenameUploadsUnderTheFinalName();
    void linksAreNeitherSentNorWrittenThrough();
    void anotherSendingHoldsTheFolder();
    void stalledServerTimesOut();
    void missingServerOrPasswordBeforeAnyConnection_data();
    void missingServerOrPasswordBeforeAnyConnection();

private:
    void addPending(const QString& name, const QByteArray& bytes);
    // Lists files, folders and system entries such as broken links, sorted by name, so subfolders
    // and links left in Pendentes show up too.
    QStringList pending() const
    {
        return QDir(PendentesFolder())
            .entryList(QDir::Files | QDir::Dirs | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    }
    // Only files are listed, by name, so the result can be compared directly with expected name
    // lists.
    QStringList sent() const { return QDir(EnviadosFolder()).entryList(QDir::Files, QDir::Name); }

    // Both members are rebuilt for every test function by init.
    std::unique_ptr<TestHome> m_home;
    std::unique_ptr<FtpTestServer> m_server;
};

void TestFtpSender::init()
{
    // The home is made first; the folders and the server come after it.
    m_home = std::make_unique<TestHome>();
    QDir().mkpath(PendentesFolder());
    QDir().mkpath(EnviadosFolder());
    m_server = std::make_unique<FtpTestServer>();
}

void TestFtpSender::cleanup()
{
    // Torn down in reverse order: the server first, then the home.
    m_server.reset();
    m_home.reset();
}

void TestFtpSender::addPending(const QString& name, const QByteArray& bytes)
{
    // Paths are relative to the test home, under Pendentes.
    QVERIFY(m_home->write(QStringLiteral("Pendentes/") + name, bytes));
}

void TestFtpSender::sendsEveryFileInListingOrderOneLoginEach()
{
    QVERIFY2(m_server->start(), qPrintable(m_server->error()));
    m_server->writeNetrc();
    m_server->configure();
    const QStringList names = { QStringLiteral("11222333000181_40.xml"), QStringLiteral("11222333000181_41.xml"),
        QStringLiteral("11222333000181_42.xml") };
    for (int i = 0; i < 3; ++i)
        addPending(names[i], ExportFileSample(i + 1));

    QStringList started;
    qint64 lastSent = -1;
    qint64 lastTotal = -1;
    FtpSender::Callbacks callbacks;
    // index is zero-based and count is the number of files, so the first file records as "0/3
    // name".
    callbacks.fileStarted = [&](int index, int count, const QString& name) {
        started << QStringLiteral("%1/%2 %3").arg(index).arg(count).arg(name);
    };
    // Only the last call is kept, which must report the whole file as sent.
    callbacks.progress = [&](qint64 sentBytes, qint64 total) {
        lastSent = sentBytes;
        lastTotal = total;
    };
    const FtpSender::Report report = FtpSender().sendPending(callbacks);

    QVERIFY(!report.error);
    // pending counts what was found in Pendentes at the start.
    QCOMPARE(report.pending, 3);
    QCOMPARE(report.outcomes.size(), 3);
    for (const FtpFileOutcome& o : report.outcomes)
        QVERIFY2(o.sent(), qPrintable(o.name + QLatin1Char(' ') + o.error));
    QVERIFY(report.allSent());
    QCOMPARE(started,
        (QStringList {
            QStringLiteral("0/3 ") + names[0], QStringLiteral("1/3 ") + names[1], QStringLiteral("2/3 ") + names[2] }));
    QVERIFY(lastTotal > 0);
    // The final progress call must report sentBytes equal to total.
    QCOMPARE(lastSent, lastTotal);

    // One login per file, each followed by its store, in listing order.
    const QString login = QStringLiteral("LOGIN ") + FtpTestServer::user();
    QStringList expectedEvents;
    // For each file the server logs a login, the upload under the hidden temporary name
    // ".name.part", and the rename to the final name.
    for (const QString& name : names)
        expectedEvents << login << QStringLiteral("RECEIVED .%1.part").arg(name) << QStringLiteral("RENAMED ") + name;
    QCOMPARE(m_server->events(), expectedEvents);
    QCOMPARE(m_server->remoteFiles(), names);
    QVERIFY(pending().isEmpty());
    QCOMPARE(sent(), names);
    for (int i = 0; i < 3; ++i) {
        // Unchanged locally and on the wire; the server stores its own line ends.
        QCOMPARE(ReadWholeFile(EnviadosFolder() + names[i]), ExportFileSample(i + 1));
        // wireBytes is what crossed the connection (CR LF line ends), while remoteFile is what the
        // server stored with its own line ends.
        QCOMPARE(m_server->wireBytes(names[i]), ExportFileSample(i + 1));
        QCOMPARE(m_server->remoteFile(names[i]), QByteArray(ExportFileSample(i + 1)).replace("\r\n", "\n"));
    }
    // One CWD per connection, with the whole path in a single command.
    QCOMPARE(
        m_server->commands().filter(QStringLiteral("CWD ")), QStringList(3, QStringLiteral("CWD temp/mirtal/varnel")));
    // Each of the three connections ends with QUIT.
    QCOMPARE(m_server->commands().filter(QStringLiteral("QUIT")).size(), 3);
}

void TestFtpSender::wireIsActiveAsciiOneCwd()
{
    QVERIFY2(m_server->start(), qPrintable(m_server->error()));
    m_server->writeNetrc();
    m_server->configure();
    // Mixed CR LF and bare LF lines, an empty line, and a last line with no line end.
    const QByteArray mixed = "linha 1\r\nlinha 2\nlinha 3\r\n\r\nfim";
    addPending(QStringLiteral("11222333000181_7.xml"), mixed);
    const FtpSender::Report report = FtpSender().sendPending();
    QVERIFY(report.allSent());

    // Login, the whole folder in one step, the server connecting back to the
    // client (active mode), ASCII type, a temporary name renamed to the
    // entry name once stored, goodbye.
    QStringList commands = m_server->commands();
    // The PORT or EPRT argument carries an address and port that change from run to run, so the
    // command is replaced by a fixed token before comparing.
    for (QString& c : commands) {
        if (c.startsWith(QLatin1String("EPRT ")) || c.startsWith(QLatin1String("PORT ")))
            c = QStringLiteral("PORT/EPRT");
    }
    // The server logs the password masked, so PASS always compares as asterisks.
    QCOMPARE(commands,
        (QStringList { QStringLiteral("USER varneltst"), QStringLiteral("PASS ******"), QStringLiteral("PWD"),
            QStringLiteral("CWD temp/mirtal/varnel"), QStringLiteral("PORT/EPRT"), QStringLiteral("TYPE A"),
            QStringLiteral("STOR .11222333000181_7.xml.part"), QStringLiteral("RNFR .11222333000181_7.xml.part"),
            QStringLiteral("RNTO 11222333000181_7.xml"), QStringLiteral("QUIT") }));
    // Exactly one CR LF per line on the wire, whatever the local line ends.
    QCOMPARE(m_server->wireBytes(QStringLiteral("11222333000181_7.xml")),
        QByteArray("linha 1\r\nlinha 2\r\nlinha 3\r\n\r\nfim"));
    QCOMPARE(
        m_server->remoteFile(QStringLiteral("11222333000181_7.xml")), QByteArray("linha 1\nlinha 2\nlinha 3\n\nfim"));
    // The local copy moved to Enviados keeps its original mixed line ends.
    QCOMPARE(ReadWholeFile(EnviadosFolder() + QStringLiteral("11222333000181_7.xml")), mixed);
}

void TestFtpSender::cnabFileGoesInImageTypeByteForByte()
{
    QVERIFY2(m_server->start(), qPrintable(m_server->error()));
    m_server->writeNetrc();
    m_server->configure();
    // CR LF lines with trailing blanks, a bare LF and a byte above 127 among
    // them: none of them may change on the way.
    const QByteArray bytes = QByteArray(444, '0') + "\r\n" + QByteArray(440, '1') + "    \r\n" + "9\n\xC3\r\n";
    // CB150301.REM sorts after 11222333000181_8.xml, so it is sent second.
    addPending(QStringLiteral("CB150301.REM"), bytes);
    addPending(QStringLiteral("11222333000181_8.xml"), "linha 1\r\n");
    const FtpSender::Report report = FtpSender().sendPending();
    QVERIFY(report.allSent());
    // Only the TYPE commands are kept, one per upload.
    const QStringList types = m_server->commands().filter(QStringLiteral("TYPE "));
    // In listing order: the XML file first.
    QCOMPARE(types, (QStringList { QStringLiteral("TYPE A"), QStringLiteral("TYPE I") }));
    // For the image-type upload, the bytes on the wire, on the server and in Enviados all equal
    // the original.
    QCOMPARE(m_server->wireBytes(QStringLiteral("CB150301.REM")), bytes);
    QCOMPARE(m_server->remoteFile(QStringLiteral("CB150301.REM")), bytes);
    QCOMPARE(ReadWholeFile(EnviadosFolder() + QStringLiteral("CB150301.REM")), bytes);
    // The XML file as before: ASCII type, the server's own line ends.
    QCOMPARE(m_server->remoteFile(QStringLiteral("11222333000181_8.xml")), QByteArray("linha 1\n"));
}

void TestFtpSender::serverDownThenBackSendsAll()
{
    QVERIFY2(m_server->start(), qPrintable(m_server->error()));
    m_server->writeNetrc();
    m_server->configure();
    // The server is stopped after configure, so the settings name a port where nothing listens.
    m_server->stop();
    addPending(QStringLiteral("a.xml"), ExportFileSample(1));
    addPending(QStringLiteral("b.xml"), ExportFileSample(2));

    const FtpSender::Report down = FtpSender().sendPending();
    // One outcome only: after the connection fails the run stops, and b.xml is never tried.
    QCOMPARE(down.outcomes.size(), 1);
    QCOMPARE(down.outcomes[0].kind, Kind::ConnectionFailed);
    QVERIFY(!down.outcomes[0].error.isEmpty());
    QVERIFY2(!down.outcomes[0].error.contains(QStringLiteral("inet_ntop")), qPrintable(down.outcomes[0].error));
    QVERIFY(!down.allSent());
    // Both files stay pending, and nothing moves to Enviados.
    QCOMPARE(pending(), (QStringList { QStringLiteral("a.xml"), QStringLiteral("b.xml") }));
    QVERIFY(sent().isEmpty());

    QVERIFY2(m_server->start(), qPrintable(m_server->error())); // same port
    const FtpSender::Report back = FtpSender().sendPending();
    QVERIFY(back.allSent());
    QVERIFY(pending().isEmpty());
    QCOMPARE(sent(), (QStringList { QStringLiteral("a.xml"), QStringLiteral("b.xml") }));
    QCOMPARE(m_server->remoteFiles(), sent());
}

void TestFtpSender::loginRefusedStops()
{
    QVERIFY2(m_server->start(), qPrintable(m_server->error()));
    // The netrc names the right login with a wrong password.
    m_server->writeNetrc(QStringLiteral("machine 127.0.0.1 login %1 password errada\n").arg(FtpTestServer::user()));
    m_server->configure();
    addPending(QStringLiteral("a.xml"), ExportFileSample(1));
    addPending(QStringLiteral("b.xml"), ExportFileSample(1));

    const FtpSender::Report report = FtpSender().sendPending();
    QCOMPARE(report.outcomes.size(), 1);
    QCOMPARE(report.outcomes[0].kind, Kind::ConnectionFailed);
    // The error is the server's reply as it came.
    QCOMPARE(report.outcomes[0].error, QStringLiteral("530 Authentication failed."));
    QCOMPARE(pending().size(), 2);
    // The server recorded no successful login.
    QCOMPARE(m_server->logins(), 0);
    QVERIFY(m_server->remoteFiles().isEmpty());
}

void TestFtpSender::remoteFolderMissingStops()
{
    QVERIFY2(m_server->start(), qPrintable(m_server->error()));
    m_server->writeNetrc();
    m_server->configure();
    // With the remote folder removed, the CWD after a successful login is refused.
    QVERIFY(QDir(m_server->remoteFolder()).removeRecursively());
    addPending(QStringLiteral("a.xml"), ExportFileSample(1));
    addPending(QStringLiteral("b.xml"), ExportFileSample(1));

    const FtpSender::Report report = FtpSender().sendPending();
    // A folder failure stops the run after the first file, so one login and one outcome.
    QCOMPARE(report.outcomes.size(), 1);
    QCOMPARE(report.outcomes[0].kind, Kind::FolderFailed);
    QVERIFY2(report.outcomes[0].error.startsWith(QStringLiteral("550 ")), qPrintable(report.outcomes[0].error));
    QCOMPARE(m_server->logins(), 1);
    QCOMPARE(pending().size(), 2);
    QVERIFY(sent().isEmpty());
}

void TestFtpSender::connectionFailsOnSecondOfThree()
{
    FtpTestServer::Options options;
    // The server drops the second login, here the connection for b.xml.
    options.dropLogin = 2;
    QVERIFY2(m_server->start(options), qPrintable(m_server->error()));
    m_server->writeNetrc();
    m_server->configure();
    addPending(QStringLiteral("a.xml"), ExportFileSample(1));
    addPending(QStringLiteral("b.xml"), ExportFileSample(2));
    addPending(QStringLiteral("c.xml"), ExportFileSample(3));

    const FtpSender::Report report = FtpSender().sendPending();
    // c.xml has no outcome because the run stopped at b.xml.
    QCOMPARE(report.outcomes.size(), 2);
    QCOMPARE(report.outcomes[0].kind, Kind::Sent);
    QCOMPARE(report.outcomes[1].kind, Kind::ConnectionFailed);
    QVERIFY(!report.outcomes[1].error.isEmpty());
    QCOMPARE(sent(), QStringList { QStringLiteral("a.xml") });
    QCOMPARE(pending(), (QStringList { QStringLiteral("b.xml"), QStringLiteral("c.xml") }));
    QCOMPARE(m_server->remoteFiles(), QStringList { QStringLiteral("a.xml") });
}

void TestFtpSender::refusedUploadGoesOnWithNext()
{
    FtpTestServer::Options options;
    // Only a.xml is refused; the run goes on with the next file, using a new login.
    options.refuse = { QStringLiteral("a.xml") };
    QVERIFY2(m_server->start(options), qPrintable(m_server->error()));
    m_server->writeNetrc();
    m_server->configure();
    addPending(QStringLiteral("a.xml"), ExportFileSample(1));
    addPending(QStringLiteral("b.xml"), ExportFileSample(2));

    const FtpSender::Report report = FtpSender().sendPending();
    QCOMPARE(report.outcomes.size(), 2);
    QCOMPARE(report.outcomes[0].kind, Kind::UploadFailed);
    QCOMPARE(report.outcomes[0].error, QStringLiteral("550 Upload refused."));
    // path is the full local path of the file that stays in Pendentes.
    QCOMPARE(report.outcomes[0].path, PendentesFolder() + QStringLiteral("a.xml"));
    QCOMPARE(report.outcomes[1].kind, Kind::Sent);
    QCOMPARE(pending(), QStringList { QStringLiteral("a.xml") });
    QCOMPARE(sent(), QStringList { QStringLiteral("b.xml") });
    // Two logins, one per file, even though the first upload failed.
    QCOMPARE(m_server->logins(), 2);
}

void TestFtpSender::subfolderEntryStaysPending()
{
    QVERIFY2(m_server->start(), qPrintable(m_server->error()));
    m_server->writeNetrc();
    m_server->configure();
    // The folder sorts before b.xml, gets the NotRegular outcome, counts toward pending, and stays
    // where it is.
    QVERIFY(QDir().mkpath(PendentesFolder() + QStringLiteral("a_pasta")));
    addPending(QStringLiteral("b.xml"), ExportFileSample(1));

    const FtpSender::Report report = FtpSender().sendPending();
    QCOMPARE(report.pending, 2);
    QCOMPARE(report.outcomes.size(), 2);
    QCOMPARE(report.outcomes[0].kind, Kind::NotRegular);
    QCOMPARE(report.outcomes[1].kind, Kind::Sent);
    QCOMPARE(pending(), QStringList { QStringLiteral("a_pasta") });
    QCOMPARE(m_server->remoteFiles(), QStringList { QStringLiteral("b.xml") });
}

void TestFtpSender::nameAlreadyInEnviadosStaysPending()
{
    QVERIFY2(m_server->start(), qPrintable(m_server->error()));
    m_server->writeNetrc();
    m_server->configure();
    addPending(QStringLiteral("a.xml"), ExportFileSample(2));
    // Enviados already holds a.xml with other contents, so moving the pending one would overwrite
    // it.
    QVERIFY(m_home->write(QStringLiteral("Enviados/a.xml"), ExportFileSample(1)));
    addPending(QStringLiteral("b.xml"), ExportFileSample(3));

    const FtpSender::Report report = FtpSender().sendPending();
    QCOMPARE(report.outcomes.size(), 2);
    QCOMPARE(report.outcomes[0].kind, Kind::AlreadySent);
    // The message names the file in conflict.
    QVERIFY(report.outcomes[0].error.contains(QStringLiteral("a.xml")));
    QCOMPARE(report.outcomes[1].kind, Kind::Sent);
    // Both copies of a.xml kept as they were; nothing of it went out.
    QCOMPARE(ReadWholeFile(PendentesFolder() + QStringLiteral("a.xml")), ExportFileSample(2));
    QCOMPARE(ReadWholeFile(EnviadosFolder() + QStringLiteral("a.xml")), ExportFileSample(1));
    QCOMPARE(m_server->remoteFiles(), QStringList { QStringLiteral("b.xml") });
    // An AlreadySent outcome keeps allSent false.
    QVERIFY(!report.allSent());
}

void TestFtpSender::emptyPendentesNeedsNothing()
{
    // No server, no settings, no netrc: nothing to send is not an error.
    qunsetenv("NETRC");
    // Must stay 0: with nothing pending, no file callback fires.
    int started = 0;
    FtpSender::Callbacks callbacks;
    callbacks.fileStarted = [&](int, int, const QString&) { ++started; };
    const FtpSender::Report report = FtpSender().sendPending(callbacks);
    QVERIFY(!report.error);
    QCOMPARE(report.pending, 0);
    QVERIFY(report.outcomes.isEmpty());
    // An empty Pendentes reports allSent with no error and no outcomes.
    QVERIFY(report.allSent());
    QCOMPARE(started, 0);
}

void TestFtpSender::stalledServerTimesOut()
{
    FtpTestServer::Options options;
    // The server accepts STOR and then sends no data.
    options.stallStor = true;
    QVERIFY2(m_server->start(options), qPrintable(m_server->error()));
    m_server->writeNetrc();
    m_server->configure(2);
    addPending(QStringLiteral("a.xml"), ExportFileSample(1));

    const FtpSender::Report report = FtpSender().sendPending();
    QCOMPARE(report.outcomes.size(), 1);
    // The stall ends as an upload failure with a message, not as a hang.
    QCOMPARE(report.outcomes[0].kind, Kind::UploadFailed);
    QVERIFY(!report.outcomes[0].error.isEmpty());
    // The server saw the stall on the temporary name.
    QVERIFY(m_server->events().contains(QStringLiteral("STALLED .a.xml.part")));
    QCOMPARE(pending(), QStringList { QStringLiteral("a.xml") });
    QVERIFY(sent().isEmpty());
}

void TestFtpSender::missingServerOrPasswordBeforeAnyConnection_data()
{
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("netrc");
    QTest::addColumn<QString>("expected");

    // A valid entry whose quoted password contains a space.
    const QString entry = QStringLiteral("machine 127.0.0.1 login varneltst password \"pw 7x!q2\"\n");
    QTest::newRow("no server") << QString() << entry << QStringLiteral("Servidor FTP não configurado.");
    // No netrc file at all.
    QTest::newRow("no netrc file") << QStringLiteral("127.0.0.1") << QString()
                                   << QStringLiteral("Senha FTP não encontrada.");
    // curl would log in as anonymous here.
    QTest::newRow("other machine") << QStringLiteral("127.0.0.1")
                                   << QStringLiteral("machine localhost login varneltst password \"pw 7x!q2\"\n")
                                   << QStringLiteral("Senha FTP não encontrada.");
    // A netrc entry for the right machine with another login does not count.
    QTest::newRow("other login") << QStringLiteral("127.0.0.1")
                                 << QStringLiteral("machine 127.0.0.1 login outro password \"pw 7x!q2\"\n")
                                 << QStringLiteral("Senha FTP não encontrada.");
    // An entry with the right machine and login but no password.
    QTest::newRow("no password") << QStringLiteral("127.0.0.1") << QStringLiteral("machine 127.0.0.1 login varneltst\n")
                                 << QStringLiteral("Senha FTP não encontrada.");
}

void TestFtpSender::missingServerOrPasswordBeforeAnyConnection()
{
    QFETCH(QString, server);
    QFETCH(QString, netrc);
    QFETCH(QString, expected);
    QVERIFY2(m_server->start(), qPrintable(m_server->error()));
    m_server->configure();
    WriteSetting(QStringLiteral("FTP"), QStringLiteral("Servidor"), server);
    // NETRC is pointed at "sem-netrc" in the home, a file no test writes.
    if (netrc.isEmpty())
        qputenv("NETRC", QByteArray(m_home->path().toUtf8() + "sem-netrc"));
    else
        m_server->writeNetrc(netrc);
    addPending(QStringLiteral("a.xml"), ExportFileSample(1));

    const FtpSender::Report report = FtpSender().sendPending();
    // Both problems are reported as a run error, before any file is tried.
    QVERIFY(report.error);
    QCOMPARE(report.error->message, expected);
    // The full error text must not include the password.
    QVERIFY(!report.error->fullText().contains(FtpTestServer::password()));
    QVERIFY(report.outcomes.isEmpty());
    // No events: the server never saw a connection.
    QCOMPARE(m_server->events(), QStringList());
    QCOMPARE(pending(), QStringList { QStringLiteral("a.xml") });
}

// A server that does not rename: nothing under the final name, the file
// stays pending with a message that says what happened.
void TestFtpSender::renameRefusedKeepsTheFilePending()
{
    FtpTestServer::Options options;
    // The server accepts uploads but refuses RNFR/RNTO.
    options.refuseRename = true;
    QVERIFY2(m_server->start(options), qPrintable(m_server->error()));
    m_server->writeNetrc();
    m_server->configure();
    addPending(QStringLiteral("a.xml"), ExportFileSample(1));

    const FtpSender::Report report = FtpSender().sendPending();
    QCOMPARE(report.outcomes.size(), 1);
    QCOMPARE(report.outcomes[0].kind, Kind::UploadFailed);
    // The message says the file was not renamed to its final name and quotes the server's 550
    // reply.
    QVERIFY2(report.outcomes[0].error.contains(QStringLiteral("não o renomeou para a.xml (550 Rename refused.)")),
        qPrintable(report.outcomes[0].error));
    // Nothing under the final name, and the file stays pending.
    QVERIFY(m_server->remoteFiles().isEmpty());
    QCOMPARE(pending(), QStringList { QStringLiteral("a.xml") });
    QVERIFY(sent().isEmpty());
}

void TestFtpSender::withoutRenameUploadsUnderTheFinalName()
{
    QVERIFY2(m_server->start(), qPrintable(m_server->error()));
    m_server->writeNetrc();
    m_server->configure();
    // With Renomear set to "0", the program stores directly under the final name.
    WriteSetting(QStringLiteral("FTP"), QStringLiteral("Renomear"), QStringLiteral("0"));
    addPending(QStringLiteral("a.xml"), ExportFileSample(1));

    QVERIFY(FtpSender().sendPending().allSent());
    const QStringList commands = m_server->commands();
    QVERIFY2(commands.contains(QStringLiteral("STOR a.xml")), qPrintable(commands.join(QLatin1Char(','))));
    // No temporary name and no rename commands.
    QVERIFY(commands.filter(QStringLiteral("RNFR")).isEmpty());
    QCOMPARE(m_server->remoteFiles(), QStringList { QStringLiteral("a.xml") });
}

// A link in Pendentes (to the user's netrc, say) is never read and sent; a
// dangling link in Enviados under the next file's name is never written
// through.
void TestFtpSender::linksAreNeitherSentNorWrittenThrough()
{
    QVERIFY2(m_server->start(), qPrintable(m_server->error()));
    m_server->writeNetrc();
    m_server->configure();
    const QString netrc = qEnvironmentVariable("NETRC");
    // Pendentes/a.xml is a link to the netrc file that holds the password.
    QVERIFY(QFile::link(netrc, PendentesFolder() + QStringLiteral("a.xml")));
    addPending(QStringLiteral("b.xml"), ExportFileSample(2));
    const QString outside = m_home->file(QStringLiteral("fora.xml"));
    // Enviados/b.xml is a dangling link to fora.xml in the home, which does not exist.
    QVERIFY(QFile::link(outside, EnviadosFolder() + QStringLiteral("b.xml")));
    addPending(QStringLiteral("c.xml"), ExportFileSample(3));

    const FtpSender::Report report = FtpSender().sendPending();
    QCOMPARE(report.outcomes.size(), 3);
    QCOMPARE(report.outcomes[0].kind, Kind::NotRegular);
    QVERIFY2(report.outcomes[0].error.contains(QStringLiteral("link")), qPrintable(report.outcomes[0].error));
    // b.xml is AlreadySent because Enviados has an entry under its name, even though the link
    // leads nowhere.
    QCOMPARE(report.outcomes[1].kind, Kind::AlreadySent);
    QCOMPARE(report.outcomes[2].kind, Kind::Sent);
    QCOMPARE(m_server->remoteFiles(), QStringList { QStringLiteral("c.xml") });
    // fora.xml was never created, so nothing was written through the link.
    QVERIFY(!QFileInfo::exists(outside));
    // The link in Pendentes is left as a link.
    QVERIFY(QFileInfo(PendentesFolder() + QStringLiteral("a.xml")).isSymLink());
    QCOMPARE(ReadWholeFile(PendentesFolder() + QStringLiteral("b.xml")), ExportFileSample(2));
    // No uploaded file contains the password.
    for (const QString& name : m_server->remoteFiles())
        QVERIFY(!m_server->remoteFile(name).contains(FtpTestServer::password().toUtf8()));
}

void TestFtpSender::anotherSendingHoldsTheFolder()
{
    QVERIFY2(m_server->start(), qPrintable(m_server->error()));
    m_server->writeNetrc();
    m_server->configure();
    addPending(QStringLiteral("a.xml"), ExportFileSample(1));
    // With zero wait the lock is taken at once by this process and held until reset below.
    auto held = SendingLock::acquire(std::chrono::milliseconds(0));
    QVERIFY(held);

    FtpSender second;
    // The second sender waits only 300 ms for the lock and then reports the lock message.
    second.setLockWait(std::chrono::milliseconds(300));
    const FtpSender::Report report = second.sendPending();
    QVERIFY(report.error);
    QVERIFY2(report.error->message.startsWith(QStringLiteral("Outro envio de arquivos está em andamento")),
        qPrintable(report.error->message));
    // No outcomes and no server events: the run stopped before listing or connecting.
    QVERIFY(report.outcomes.isEmpty());
    QCOMPARE(m_server->events(), QStringList());
    QCOMPARE(pending(), QStringList { QStringLiteral("a.xml") });

    // Once the held lock is released, the same sender object sends the pending file.
    held->reset();
    QVERIFY(second.sendPending().allSent());
}

// QTEST_GUILESS_MAIN runs the tests with a core application and no GUI.
QTEST_GUILESS_MAIN(TestFtpSender)
#include "tst_ftpsender.moc"
