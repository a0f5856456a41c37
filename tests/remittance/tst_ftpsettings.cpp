// What a sending needs before its first connection: the [FTP] settings of
// Varnel.ini and the account of the netrc file. No server is involved.

#include "FtpTestServer.h"
#include "common/ProgramFolder.h"
#include "remittance/FtpSender.h"
#include "remittance/FtpSettings.h"
#include "remittance/Netrc.h"
#include "support/TestHome.h"

#include <QDir>
#include <QFile>
#include <QTest>

namespace {

// The password holds a blank and a '!', so the netrc line in netrcOpenToOthersRefused must quote
// it. That test then checks that the quoted value comes back whole, and that no error text ever
// contains it.
const QString kUser = QStringLiteral("varneltst");
const QString kPassword = QStringLiteral("pw 7x!q2");

} // namespace

class TestFtpSettings : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void netrcEntries_data();
    void netrcEntries();
    void netrcOpenToOthersRefused_data();
    void netrcOpenToOthersRefused();
    void settingsFromIni_data();
    void settingsFromIni();

private:
    // Made in init and reset in cleanup, so every row of every test writes its netrc and
    // Varnel.ini into a home of its own.
    std::unique_ptr<TestHome> m_home;
};

void TestFtpSettings::init()
{
    m_home = std::make_unique<TestHome>();
    // Pendentes and Enviados exist in every test, because netrcOpenToOthersRefused writes a file
    // into Pendentes and lists it after the refused sending.
    QDir().mkpath(PendentesFolder());
    QDir().mkpath(EnviadosFolder());
}

void TestFtpSettings::cleanup()
{
    // Cleared after each test, so a netrc path left in NETRC by one test, whose home is then
    // removed, is not read by the next.
    qunsetenv("NETRC");
    m_home.reset();
}

void TestFtpSettings::netrcEntries_data()
{
    // The netrc column is the whole file text. An empty login column means FindNetrcAccount gets
    // no login and takes the first entry for the machine.
    QTest::addColumn<QString>("netrc");
    QTest::addColumn<QString>("machine");
    QTest::addColumn<QString>("login");
    QTest::addColumn<QString>("expectedLogin"); // empty: no entry
    QTest::addColumn<QString>("expectedPassword");

    // With no login given, the single entry on one line is taken.
    QTest::newRow("one line") << QStringLiteral("machine ftp.fomento.com.br login varnelcli password abc12345")
                              << QStringLiteral("ftp.fomento.com.br") << QString() << QStringLiteral("varnelcli")
                              << QStringLiteral("abc12345");
    // The machine name in the file matches the requested one despite a different case.
    QTest::newRow("machine case") << QStringLiteral("machine FTP.Fomento.com.br login varnelcli password x")
                                  << QStringLiteral("ftp.fomento.com.br") << QString() << QStringLiteral("varnelcli")
                                  << QStringLiteral("x");
    // Two entries for the same machine, their tokens spread over indented lines. Asking for login
    // b skips the first entry and yields pb.
    QTest::newRow("over lines, login chosen")
        << QStringLiteral("machine h\n  login a\n  password pa\nmachine h\n  login b\n  password pb\n")
        << QStringLiteral("h") << QStringLiteral("b") << QStringLiteral("b") << QStringLiteral("pb");
    // The C++ literal makes the netrc token "a b\"c", which must parse to a b"c. The quotes keep
    // the blank, and the backslash keeps the inner quote.
    QTest::newRow("quoted with blank and escape")
        << QStringLiteral("machine h login u password \"a b\\\"c\"") << QStringLiteral("h") << QStringLiteral("u")
        << QStringLiteral("u") << QStringLiteral("a b\"c");
    // The line starting with # is skipped. The macdef body runs up to the blank line, so the z/q
    // entry inside it is never read and u/p is found.
    QTest::newRow("comment and macdef") << QStringLiteral(
        "# machine h login x password y\nmacdef init\ncd /\nmachine h login z password q\n\n"
        "machine h login u password p\n")
                                        << QStringLiteral("h") << QString() << QStringLiteral("u")
                                        << QStringLiteral("p");
    // No machine entry matches h, so the default entry supplies d/e.
    QTest::newRow("default after no match")
        << QStringLiteral("machine outro login a password b\ndefault login d password e") << QStringLiteral("h")
        << QString() << QStringLiteral("d") << QStringLiteral("e");
    // An exact machine entry wins even when default comes earlier in the file.
    QTest::newRow("exact machine before default")
        << QStringLiteral("default login d password e\nmachine h login a password b") << QStringLiteral("h")
        << QString() << QStringLiteral("a") << QStringLiteral("b");
    // Names are not resolved: an entry for localhost does not serve 127.0.0.1. The empty expected
    // login marks this row as a lookup that must fail.
    QTest::newRow("host is not its name") << QStringLiteral("machine localhost login a password b")
                                          << QStringLiteral("127.0.0.1") << QString() << QString() << QString();
    // The account keyword consumes the next token, here the word password, as its value. The real
    // password token that follows still yields b.
    QTest::newRow("account skipped") << QStringLiteral("machine h login a account password password b")
                                     << QStringLiteral("h") << QString() << QStringLiteral("a") << QStringLiteral("b");
}

void TestFtpSettings::netrcEntries()
{
    QFETCH(QString, netrc);
    QFETCH(QString, machine);
    QFETCH(QString, login);
    QFETCH(QString, expectedLogin);
    QFETCH(QString, expectedPassword);
    QVERIFY(m_home->write(QStringLiteral("netrc"), netrc.toUtf8()));
    // The file is left readable and writable by the owner only, so the permission refusal tested
    // below plays no part in these rows.
    QVERIFY(QFile::setPermissions(m_home->file(QStringLiteral("netrc")), QFile::ReadOwner | QFile::WriteOwner));

    const Result<NetrcAccount> account = FindNetrcAccount(m_home->file(QStringLiteral("netrc")), machine, login);
    // An empty expected login means no entry may be found, and the error detail must name the
    // machine that was searched for.
    if (expectedLogin.isEmpty()) {
        QVERIFY(!account);
        QVERIFY(account.error().detail.contains(machine));
        return;
    }
    // The error text is built only when the lookup failed, so a passing row never touches
    // account.error().
    QVERIFY2(account, account ? "" : qPrintable(account.error().fullText()));
    QCOMPARE(account->login, expectedLogin);
    QCOMPARE(account->password, expectedPassword);
}

void TestFtpSettings::netrcOpenToOthersRefused_data()
{
    // The mode is an octal number as given to chmod. Only its six owner, group and other read and
    // write bits are used.
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("refused");
    QTest::newRow("0644 readable by all") << 0644 << true;
    QTest::newRow("0640 readable by the group") << 0640 << true;
    QTest::newRow("0602 writable by all") << 0602 << true;
    QTest::newRow("0600 owner only") << 0600 << false;
    QTest::newRow("0400 owner reads") << 0400 << false;
}

void TestFtpSettings::netrcOpenToOthersRefused()
{
    QFETCH(int, mode);
    QFETCH(bool, refused);
    // No server listens there: the refusal comes before any connection.
    ConfigureTestServer(QStringLiteral("ftp"), 9);
    const QString netrc = m_home->file(QStringLiteral("netrc"));
    WriteTestNetrc(netrc, QStringLiteral("machine 127.0.0.1 login %1 password \"%2\"\n").arg(kUser, kPassword));
    // Each set bit of the mode becomes its QFile flag. For example, 0640 gives ReadOwner |
    // WriteOwner | ReadGroup, and 0602 gives ReadOwner | WriteOwner | WriteOther.
    QFileDevice::Permissions permissions;
    for (const auto& [bit, flag] :
        { std::pair { 0400, QFile::ReadOwner }, { 0200, QFile::WriteOwner }, { 040, QFile::ReadGroup },
            { 020, QFile::WriteGroup }, { 04, QFile::ReadOther }, { 02, QFile::WriteOther } }) {
        if (mode & bit)
            permissions |= flag;
    }
    QVERIFY(QFile::setPermissions(netrc, permissions));
    // A pending file gives the sender something to send, and it must still be in Pendentes after a
    // refusal.
    QVERIFY(m_home->write(QStringLiteral("Pendentes/a.xml"), ExportFileSample(1)));

    // Accepted modes are checked by a direct lookup, which also proves that the quoted password
    // with its blank survives.
    if (!refused) {
        const Result<NetrcAccount> account = FindNetrcAccount(netrc, QStringLiteral("127.0.0.1"), kUser);
        QVERIFY2(account, account ? "" : qPrintable(account.error().fullText()));
        QCOMPARE(account->password, kPassword);
        return;
    }
    // Refused modes go through the full sending, which must stop at the netrc check before any
    // transfer.
    const FtpSender::Report report = FtpSender().sendPending();
    QVERIFY(report.error);
    QCOMPARE(report.error->message, QStringLiteral("O arquivo netrc não é protegido."));
    // The detail ends with the chmod command for this exact netrc path, so the user can copy it.
    QVERIFY2(report.error->detail.endsWith(QStringLiteral("Corrija com: chmod 600 ") + netrc),
        qPrintable(report.error->detail));
    QVERIFY(!report.error->fullText().contains(kPassword));
    // No outcome means no file was attempted, and a.xml has not moved.
    QVERIFY(report.outcomes.isEmpty());
    QCOMPARE(QDir(PendentesFolder()).entryList(QDir::Files), QStringList { QStringLiteral("a.xml") });
}

void TestFtpSettings::settingsFromIni_data()
{
    QTest::addColumn<QString>("lines");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<int>("connectTimeout");
    QTest::addColumn<int>("stall");

    // Only Servidor is given, so port 21, the default folder, and timeouts of 30 and 60 seconds
    // come from the loader.
    QTest::newRow("defaults") << QStringLiteral("Servidor=ftp.x.com.br\n") << true << 21
                              << QStringLiteral("temp/mirtal/varnel") << 30 << 60;
    QTest::newRow("all given") << QStringLiteral("Servidor=h\nPorta=2121\nPasta=entrada\nTempoConexao=5\n"
                                                 "TempoSemProgresso=7\n")
                               << true << 2121 << QStringLiteral("entrada") << 5 << 7;
    // Failing rows give no expected values, because settingsFromIni returns before fetching them.
    QTest::newRow("bad port") << QStringLiteral("Porta=vinte\n") << false << 0 << QString() << 0 << 0;
    // 70000 is above the largest TCP port, 65535.
    QTest::newRow("port too big") << QStringLiteral("Porta=70000\n") << false << 0 << QString() << 0 << 0;
    // A stall time of zero is refused rather than read as no limit.
    QTest::newRow("zero stall") << QStringLiteral("TempoSemProgresso=0\n") << false << 0 << QString() << 0 << 0;
}

void TestFtpSettings::settingsFromIni()
{
    QFETCH(QString, lines);
    QFETCH(bool, ok);
    // The [FTP] header is prepended, so each row's lines are the body of that section.
    QVERIFY(m_home->write(QStringLiteral("Varnel.ini"), QByteArray("[FTP]\n") + lines.toUtf8()));
    const Result<FtpSettings> s = FtpSettings::load();
    QCOMPARE(s.ok(), ok);
    if (!ok) {
        // The error names the section, telling the user where to look in Varnel.ini.
        QVERIFY(s.error().message.contains(QStringLiteral("[FTP]")));
        return;
    }
    // These columns are fetched only for rows expected to load.
    QFETCH(int, port);
    QFETCH(QString, folder);
    QFETCH(int, connectTimeout);
    QFETCH(int, stall);
    QCOMPARE(s->port, port);
    QCOMPARE(s->folder, folder);
    QCOMPARE(s->connectTimeoutSeconds, connectTimeout);
    QCOMPARE(s->stallSeconds, stall);
}

QTEST_GUILESS_MAIN(TestFtpSettings)
#include "tst_ftpsettings.moc"
