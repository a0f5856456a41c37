// A generation interrupted at each of its steps, by a connection that the
// server ends or by the process being killed, then followed by one more
// generation and one sending, as the user would go on. Whatever the step,
// every committed remittance ends with exactly its one file and nothing else
// reaches the factoring company. varnel-cli runs as a child process and stops
// at the step its test hook names.

#include "FtpTestServer.h"
#include "RemittanceFixture.h"
#include "support/CliRun.h"

#include <QDeadlineTimer>
#include <QHash>
#include <QLocalSocket>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSet>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <memory>

using namespace RemittanceFixture;

namespace {

// A relay between the program and the database server that passes
// everything until the server has answered a COMMIT; that answer it drops,
// and the connection with it. The server has committed; the program never
// hears so.
class CommitAnswerCutter : public QObject {
public:
    bool listen()
    {
        connect(&m_listener, &QTcpServer::newConnection, this, &CommitAnswerCutter::accept);
        return m_listener.listen(QHostAddress::LocalHost);
    }
    quint16 port() const { return m_listener.serverPort(); }
    bool cut() const { return m_cut; }

private:
    void accept()
    {
        while (QTcpSocket* client = m_listener.nextPendingConnection()) {
            QIODevice* server = nullptr;
            const QString host = qEnvironmentVariable("PGHOST");
            const int serverPort = qEnvironmentVariableIntValue("PGPORT");
            if (host.startsWith(QLatin1Char('/'))) {
                auto* local = new QLocalSocket(client);
                local->connectToServer(host + QStringLiteral("/.s.PGSQL.%1").arg(serverPort));
                local->waitForConnected(5000);
                server = local;
            } else {
                auto* tcp = new QTcpSocket(client);
                tcp->connectToHost(host, quint16(serverPort));
                tcp->waitForConnected(5000);
                server = tcp;
            }
            auto commitSent = std::make_shared<bool>(false);
            connect(client, &QIODevice::readyRead, this, [client, server, commitSent] {
                // The simple-query message of Qt's commit: 'Q', its length, the text.
                static const QByteArray commit("Q\0\0\0\x0b"
                                               "COMMIT\0",
                    12);
                const QByteArray bytes = client->readAll();
                *commitSent = *commitSent || bytes.contains(commit);
                server->write(bytes);
            });
            connect(server, &QIODevice::readyRead, this, [this, client, server, commitSent] {
                const QByteArray bytes = server->readAll();
                if (*commitSent) {
                    m_cut = true;
                    client->abort();
                    return;
                }
                client->write(bytes);
            });
        }
    }

    QTcpServer m_listener;
    bool m_cut = false;
};

} // namespace

class TestRemittanceCrash : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void interruptedGeneration_data();
    void interruptedGeneration();
    void commitAnswerLost();
    void sendingSettlesFirst_data();
    void sendingSettlesFirst();
    void lostCommitThenAnotherStationTakesTheNumber();

private:
    QStringList generationArgs() const;
    // Starts a generation that stops at the step; false when it never
    // gets there.
    bool startGenerationPausedAt(QProcess& child, const QString& step);
    // Runs a generation that stops at the step and is killed there.
    void killGenerationAt(const QString& step);
    // Ends every server connection but the test's own and waits until they
    // are gone.
    bool terminateOtherBackends();
    QString enviados() { return m_db.home().path() + QStringLiteral("Enviados"); }
    // One more generation over new titles and one sending, then the checks.
    void goOnAndVerify(bool committed);
    void verifyEveryRemittanceHasItsOneFile();
    // The server holds one file per remittance, each with exactly its titles.
    void verifyServerMatchesDatabase(QStringList& expected);
    // Pendentes holds only the hidden file of this name, with a record's token.
    void verifyOneHiddenFile(const QString& fileName);

    TestDatabase m_db;
    FtpTestServer m_server;
    const QDate m_day { 2024, 5, 10 };
};

void TestRemittanceCrash::initTestCase()
{
    QVERIFY2(m_db.create(), qPrintable(m_db.error()));
    QVERIFY2(m_server.start(), qPrintable(m_server.error()));
    m_server.writeNetrc();
}

void TestRemittanceCrash::init()
{
    QVERIFY(clearAll(m_db));
    resetPendentes(m_db);
    QDir(enviados()).removeRecursively();
    QDir().mkpath(enviados());
    QDir(m_server.remoteFolder()).removeRecursively();
    QDir().mkpath(m_server.remoteFolder());
    m_server.configure();
    addCompany(m_db, 41);
    m_db.addPayer(1, QStringLiteral("ANA PAGADORA"), QStringLiteral("52998224725"));
    for (int i = 1; i <= 3; ++i)
        m_db.addTitle({ { QStringLiteral("NUM_TITULO"), QStringLiteral("T%1").arg(i) },
            { QStringLiteral("COD_SACADO"), 1 }, { QStringLiteral("DATA_ENTRADA"), m_day } });
}

QStringList TestRemittanceCrash::generationArgs() const
{
    return { QStringLiteral("gerar-arquivo"), QStringLiteral("--inicio"), m_day.toString(Qt::ISODate),
        QStringLiteral("--fim"), m_day.addDays(30).toString(Qt::ISODate) };
}

bool TestRemittanceCrash::terminateOtherBackends()
{
    const QString others = QStringLiteral("FROM pg_stat_activity WHERE datname = current_database() "
                                          "AND pid <> pg_backend_pid() AND backend_type = 'client backend'");
    if (m_db.scalar(QStringLiteral("SELECT count(*) ") + others).toInt() == 0)
        return false;
    m_db.exec(QStringLiteral("SELECT pg_terminate_backend(pid) ") + others);
    const QDeadlineTimer deadline(30000);
    while (m_db.scalar(QStringLiteral("SELECT count(*) ") + others).toInt() > 0) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(10);
    }
    return true;
}

void TestRemittanceCrash::interruptedGeneration_data()
{
    QTest::addColumn<QString>("step");
    QTest::addColumn<bool>("kill"); // else the server ends the connection
    QTest::addColumn<bool>("committed");
    QTest::newRow("connection ended before the counter") << QStringLiteral("before-counter") << false << false;
    QTest::newRow("connection ended after the marks") << QStringLiteral("after-marks") << false << false;
    QTest::newRow("connection ended at the commit") << QStringLiteral("before-commit") << false << false;
    QTest::newRow("killed after the file was written") << QStringLiteral("before-commit") << true << false;
    QTest::newRow("killed after the commit") << QStringLiteral("after-commit") << true << true;
    QTest::newRow("killed after the rename") << QStringLiteral("after-rename") << true << true;
}

void TestRemittanceCrash::interruptedGeneration()
{
    QFETCH(QString, step);
    QFETCH(bool, kill);
    QFETCH(bool, committed);
    const QString fileName = kCompanyCnpj + QStringLiteral("_42.xml");

    QProcess child;
    QVERIFY2(startGenerationPausedAt(child, step), "the generation did not reach the step");
    if (kill) {
        child.kill();
        QVERIFY(child.waitForFinished(30000));
    } else {
        QVERIFY(terminateOtherBackends());
        child.write("\n");
        child.closeWriteChannel();
        QVERIFY(child.waitForFinished(30000));
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 1);
        const QString err = QString::fromUtf8(child.readAllStandardError());
        QVERIFY2(err.split(QLatin1Char('\n')).contains(QStringLiteral("Erro ao gerar arquivo")), qPrintable(err));
        if (step == QLatin1String("before-commit")) {
            // The program cannot know whether the remittance exists: it says
            // so and keeps the file, hidden.
            QVERIFY2(err.contains(QStringLiteral("não se sabe se ela foi gravada")), qPrintable(err));
            verifyOneHiddenFile(fileName);
        }
    }

    // What the interruption left: the remittance whole, or nothing of it
    // anyone could see or send.
    QCOMPARE(counter(m_db), committed ? 42 : 41);
    QCOMPARE(countStatus(m_db, QStringLiteral("E")), committed ? 3 : 0);
    const QStringList visible = QDir(pendentes(m_db)).entryList(QDir::Files);
    QVERIFY(step == QLatin1String("after-rename") ? visible == QStringList { fileName } : visible.isEmpty());

    goOnAndVerify(committed);
}

void TestRemittanceCrash::goOnAndVerify(bool committed)
{
    // The user goes on: new titles, one more generation, one sending.
    for (int i = 4; i <= 5; ++i)
        m_db.addTitle({ { QStringLiteral("NUM_TITULO"), QStringLiteral("T%1").arg(i) },
            { QStringLiteral("COD_SACADO"), 1 }, { QStringLiteral("DATA_ENTRADA"), m_day.addDays(10) } });
    const CliRun next = RunCli(QStringLiteral(VARNEL_CLI_PATH), generationArgs());
    QVERIFY2(next.status == 0, qPrintable(next.err));
    QVERIFY(next.out.trimmed().endsWith(committed ? QStringLiteral("_43.xml") : QStringLiteral("_42.xml")));
    const CliRun sent = RunCli(QStringLiteral(VARNEL_CLI_PATH), { QStringLiteral("enviar") });
    QVERIFY2(sent.status == 0, qPrintable(sent.out + sent.err));

    QCOMPARE(counter(m_db), committed ? 43 : 42);
    QCOMPARE(countStatus(m_db, QStringLiteral("A")), 0);
    verifyEveryRemittanceHasItsOneFile();
}

// The server applies the COMMIT, but its answer never reaches the program
// (the connection drops just then): the program keeps the file hidden, and
// the next generation finds the remittance in the database and publishes it.
void TestRemittanceCrash::commitAnswerLost()
{
    CommitAnswerCutter relay;
    QVERIFY(relay.listen());
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PGHOST"), QStringLiteral("127.0.0.1"));
    env.insert(QStringLiteral("PGPORT"), QString::number(relay.port()));
    env.insert(QStringLiteral("PGSSLMODE"), QStringLiteral("disable")); // the relay reads the statements
    child.setProcessEnvironment(env);
    child.start(QStringLiteral(VARNEL_CLI_PATH), generationArgs());
    QTRY_VERIFY_WITH_TIMEOUT(child.state() == QProcess::NotRunning, 30000);
    QVERIFY(relay.cut());
    QCOMPARE(child.exitCode(), 1);
    const QString err = QString::fromUtf8(child.readAllStandardError());
    QVERIFY2(err.contains(QStringLiteral("não se sabe se ela foi gravada")), qPrintable(err));

    const QString fileName = kCompanyCnpj + QStringLiteral("_42.xml");
    QCOMPARE(counter(m_db), 42);
    QCOMPARE(countStatus(m_db, QStringLiteral("E")), 3);
    verifyOneHiddenFile(fileName);
    goOnAndVerify(true);
}

bool TestRemittanceCrash::startGenerationPausedAt(QProcess& child, const QString& step)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VARNEL_TEST_PAUSE_AT"), step);
    child.setProcessEnvironment(env);
    child.start(QStringLiteral(VARNEL_CLI_PATH), generationArgs());
    QByteArray said;
    while (!said.contains("VARNEL_TEST_PAUSED " + step.toLatin1())) {
        if (!child.waitForReadyRead(30000))
            return false;
        said += child.readAllStandardOutput();
    }
    return true;
}

void TestRemittanceCrash::killGenerationAt(const QString& step)
{
    QProcess child;
    QVERIFY2(startGenerationPausedAt(child, step), "the generation did not reach the step");
    child.kill();
    QVERIFY(child.waitForFinished(30000));
}

void TestRemittanceCrash::sendingSettlesFirst_data()
{
    QTest::addColumn<QString>("step");
    QTest::addColumn<bool>("committed");
    QTest::newRow("killed after the commit") << QStringLiteral("after-commit") << true;
    QTest::newRow("killed before the commit") << QStringLiteral("before-commit") << false;
}

// A sending straight after the crash, with no generation between: a
// committed remittance's file goes out, the other one's never does.
void TestRemittanceCrash::sendingSettlesFirst()
{
    QFETCH(QString, step);
    QFETCH(bool, committed);
    killGenerationAt(step);
    const QString fileName = kCompanyCnpj + QStringLiteral("_42.xml");
    verifyOneHiddenFile(fileName);

    const CliRun sent = RunCli(QStringLiteral(VARNEL_CLI_PATH), { QStringLiteral("enviar") });
    QVERIFY2(sent.status == 0, qPrintable(sent.out + sent.err));
    QCOMPARE(sent.out.trimmed(),
        committed ? QStringLiteral("Enviado: ") + fileName : QStringLiteral("Nenhum arquivo pendente."));
    QCOMPARE(counter(m_db), committed ? 42 : 41);
    QCOMPARE(countStatus(m_db, QStringLiteral("A")), committed ? 0 : 3);
    verifyEveryRemittanceHasItsOneFile();
}

void TestRemittanceCrash::verifyOneHiddenFile(const QString& fileName)
{
    const QStringList entries = pendentesEntries(m_db);
    QCOMPARE(entries.size(), 1);
    const QRegularExpression hidden(
        QStringLiteral("^\\.%1\\.[0-9a-f]{32}\\.tmp$").arg(QRegularExpression::escape(fileName)));
    QVERIFY2(hidden.match(entries.first()).hasMatch(), qPrintable(entries.first()));
}

// Station A's generation loses its commit (the server ends its connection
// while it waits there) and A is killed: its hidden file stays, the number
// stays free. Station B, another program folder on the same database, takes
// that number for its own titles and sends it. A's next sending must not
// publish its leftover file as B's remittance; A's titles go out in a
// remittance of their own.
void TestRemittanceCrash::lostCommitThenAnotherStationTakesTheNumber()
{
    const QString number42 = kCompanyCnpj + QStringLiteral("_42.xml");
    QProcess child;
    QVERIFY2(startGenerationPausedAt(child, QStringLiteral("before-commit")), "the generation did not pause");
    QVERIFY(terminateOtherBackends());
    child.kill();
    QVERIFY(child.waitForFinished(30000));
    verifyOneHiddenFile(number42);
    QCOMPARE(counter(m_db), 41);

    // Station B: its own folder and titles entered later.
    QTemporaryDir stationB;
    QVERIFY(
        QFile::copy(m_db.home().file(QStringLiteral("Varnel.ini")), stationB.filePath(QStringLiteral("Varnel.ini"))));
    const QDate later = m_day.addDays(60);
    for (int i = 11; i <= 12; ++i)
        m_db.addTitle({ { QStringLiteral("NUM_TITULO"), QStringLiteral("B%1").arg(i) },
            { QStringLiteral("COD_SACADO"), 1 }, { QStringLiteral("DATA_ENTRADA"), later } });
    QProcessEnvironment envB = QProcessEnvironment::systemEnvironment();
    envB.insert(QStringLiteral("VARNEL_HOME"), stationB.path());
    const CliRun generatedB = RunCli(QStringLiteral(VARNEL_CLI_PATH),
        { QStringLiteral("gerar-arquivo"), QStringLiteral("--inicio"), later.toString(Qt::ISODate),
            QStringLiteral("--fim"), later.toString(Qt::ISODate) },
        envB);
    QVERIFY2(generatedB.status == 0, qPrintable(generatedB.err));
    QVERIFY(generatedB.out.trimmed().endsWith(number42));
    const CliRun sentB = RunCli(QStringLiteral(VARNEL_CLI_PATH), { QStringLiteral("enviar") }, envB);
    QVERIFY2(sentB.status == 0, qPrintable(sentB.out + sentB.err));

    // Station A goes on: a sending, then its titles again.
    const CliRun sentA = RunCli(QStringLiteral(VARNEL_CLI_PATH), { QStringLiteral("enviar") });
    QVERIFY2(sentA.status == 0, qPrintable(sentA.out + sentA.err));
    QCOMPARE(sentA.out.trimmed(), QStringLiteral("Nenhum arquivo pendente."));
    const CliRun generatedA = RunCli(QStringLiteral(VARNEL_CLI_PATH), generationArgs());
    QVERIFY2(generatedA.status == 0, qPrintable(generatedA.err));
    QVERIFY(generatedA.out.trimmed().endsWith(QStringLiteral("_43.xml")));
    const CliRun sentAgain = RunCli(QStringLiteral(VARNEL_CLI_PATH), { QStringLiteral("enviar") });
    QVERIFY2(sentAgain.status == 0, qPrintable(sentAgain.out + sentAgain.err));

    QCOMPARE(countStatus(m_db, QStringLiteral("A")), 0);
    QStringList expected;
    verifyServerMatchesDatabase(expected);
    QCOMPARE(expected.size(), 2);
    // Each station keeps what it sent; the history names both.
    QCOMPARE(QDir(stationB.filePath(QStringLiteral("Enviados"))).entryList(QDir::Files), QStringList { number42 });
    QCOMPARE(QDir(enviados()).entryList(QDir::Files), QStringList { kCompanyCnpj + QStringLiteral("_43.xml") });
    QCOMPARE(
        m_db.scalar(QStringLiteral("SELECT count(*) FROM varnel.remessa WHERE \"ARMAZENADA_EM\" IS NOT NULL")).toInt(),
        2);
    QCOMPARE(pendentesEntries(m_db), QStringList());
}

void TestRemittanceCrash::verifyEveryRemittanceHasItsOneFile()
{
    // Nothing is left in Pendentes, hidden or not.
    QCOMPARE(pendentesEntries(m_db), QStringList());
    QStringList expected;
    verifyServerMatchesDatabase(expected);
    QCOMPARE(QDir(enviados()).entryList(QDir::Files | QDir::Hidden, QDir::Name), expected);
}

void TestRemittanceCrash::verifyServerMatchesDatabase(QStringList& expected)
{

    // The titles of each committed remittance, by number.
    QHash<int, QSet<QString>> byRemittance;
    QSqlQuery q = m_db.exec(QStringLiteral("SELECT \"REMESSA\", \"NUM_TITULO\" FROM varnel.titulo "
                                           "WHERE \"STATUS\" = 'E'"));
    while (q.next())
        byRemittance[q.value(0).toInt()].insert(q.value(1).toString());

    // One file on the server per remittance, and no other.
    for (auto it = byRemittance.cbegin(); it != byRemittance.cend(); ++it)
        expected << kCompanyCnpj + QLatin1Char('_') + QString::number(it.key()) + QStringLiteral(".xml");
    expected.sort();
    QStringList onServer = m_server.remoteFiles();
    onServer.sort();
    QCOMPARE(onServer, expected);

    // Each file holds exactly its remittance's titles: none missing, none in
    // two files.
    static const QRegularExpression number(QStringLiteral(" NUM_TITULO=\"([^\"]*)\""));
    QSet<QString> seen;
    for (auto it = byRemittance.cbegin(); it != byRemittance.cend(); ++it) {
        const QString name = kCompanyCnpj + QLatin1Char('_') + QString::number(it.key()) + QStringLiteral(".xml");
        const QString text = QString::fromLatin1(m_server.remoteFile(name));
        QSet<QString> inFile;
        for (auto m = number.globalMatch(text); m.hasNext();) {
            const QString n = m.next().captured(1);
            QVERIFY2(!seen.contains(n), qPrintable(n + QStringLiteral(" is in two files")));
            seen.insert(n);
            inFile.insert(n);
        }
        QCOMPARE(inFile, it.value());
    }
}

QTEST_GUILESS_MAIN(TestRemittanceCrash)
#include "tst_remittance_crash.moc"
