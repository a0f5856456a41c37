// varnel-cli remessas and situacao, run as the user runs them, and two
// stations marking the same title at the same moment.

#include "LifecycleFixture.h"
#include "support/CliRun.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>
#include <QThread>

using namespace LifecycleFixture;

class TestLifecycleCli : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void listsRemittancesAndTheirTitles();
    void marks_data();
    void marks();
    void refusedThenReopened();
    void twoStationsAtOnceOneWins();
    void importsAReturnFileOnce();

private:
    QProcessEnvironment env() const;
    CliRun cli(const QStringList& args);
    TestDatabase m_db;
    const QDate m_day { 2024, 5, 10 };
    int m_first = 0;
};

// Creates the test database once for the whole class; when that fails, the message from error() is
// shown so the cause is visible in the test log.
void TestLifecycleCli::initTestCase()
{
    QVERIFY2(m_db.create(), qPrintable(m_db.error()));
}

void TestLifecycleCli::init()
{
    // Runs before every test, so each starts from the same remittance 4 holding two sent titles
    // for payer 1: 903 worth 1000.5 and 904 worth 30. The remittance is given a count of 2 and a
    // total of 1030.5, which is 1000.5 + 30.
    QVERIFY(clear(m_db));
    m_db.addPayer(1, QStringLiteral("ANA PAGADORA"), QStringLiteral("52998224725"));
    addRemessa(m_db, 4, QDateTime(m_day, QTime(23, 30)), 2, 1030.5, QStringLiteral("CAIXA9"));
    // Keeps the code of title 903, because later checks of its situation go by code and not by
    // number.
    m_first = addSentTitle(m_db, QStringLiteral("903"), 4, m_day, 1, 1000.5);
    addSentTitle(m_db, QStringLiteral("904"), 4, m_day, 1, 30);
}

void TestLifecycleCli::importsAReturnFileOnce()
{
    // Empties the record of imported return files, so the first import here is not reported as
    // already done.
    QVERIFY(m_db.exec(QStringLiteral("DELETE FROM varnel.retorno_importado")).isActive());
    // Five sent titles, 101 to 105, in remittance 4 give the file's occurrences titles to match.
    // The output expected below names "999", which is not among them.
    for (int code = 101; code <= 105; ++code)
        m_db.addTitle({ { QStringLiteral("COD_TITULO"), code }, { QStringLiteral("NUM_TITULO"), QString::number(code) },
            { QStringLiteral("STATUS"), QStringLiteral("E") }, { QStringLiteral("REMESSA"), 4 },
            { QStringLiteral("DATA_REMESSA"), m_day }, { QStringLiteral("COD_SACADO"), 1 },
            { QStringLiteral("VALOR_TITULO"), 100.0 } });
    const QString file = qEnvironmentVariable("VARNEL_SOURCE_DIR") + QStringLiteral("/tests/cnab/golden/CB200301.RET");

    CliRun run = cli({ QStringLiteral("importar-retorno"), file });
    // Without --parcial the run ends with status 1, names the unmatched "999", suggests --parcial
    // and records no event at all.
    QCOMPARE(run.status, 1);
    QVERIFY2(run.out.contains(QStringLiteral("\"999\"")) && run.out.contains(QStringLiteral("--parcial")),
        qPrintable(run.out));
    QCOMPARE(events(m_db), 0);

    // With --parcial the matched occurrences are applied, for example title 101 becomes ACEITO.
    run = cli({ QStringLiteral("importar-retorno"), file, QStringLiteral("--parcial") });
    QVERIFY2(run.status == 0, qPrintable(run.out + run.err));
    QCOMPARE(situacao(m_db, 101, 4), QStringLiteral("ACEITO"));
    const int recorded = events(m_db);

    // The flag now comes before the file, and the same file is turned away as already imported
    // without adding any event.
    run = cli({ QStringLiteral("importar-retorno"), QStringLiteral("--parcial"), file });
    QCOMPARE(run.status, 0);
    QVERIFY2(run.out.contains(QStringLiteral("já foi importado")), qPrintable(run.out));
    QCOMPARE(events(m_db), recorded);

    // A missing file argument ends with status 2, the same status the argument errors in
    // marks_data expect.
    QCOMPARE(cli({ QStringLiteral("importar-retorno") }).status, 2);
}

// Copies the caller's environment and points VARNEL_HOME at the test database's home, so the CLI
// works on the test database. home() is reached through a const_cast because env() is const.
QProcessEnvironment TestLifecycleCli::env() const
{
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert(QStringLiteral("VARNEL_HOME"), const_cast<TestDatabase&>(m_db).home().path());
    return e;
}

CliRun TestLifecycleCli::cli(const QStringList& args)
{
    // Runs the binary whose path is fixed at build time by VARNEL_CLI_PATH.
    return RunCli(QStringLiteral(VARNEL_CLI_PATH), args, env());
}

void TestLifecycleCli::listsRemittancesAndTheirTitles()
{
    CliRun run = cli({ QStringLiteral("remessas") });
    QCOMPARE(run.status, 0);
    // Splits the output into lines and looks for one whole line: number, date and time as
    // dd/MM/yyyy HH:mm:ss, station, count, and the total 1030.5 written as 1.030,50, ending with a
    // tab.
    QVERIFY2(run.out.split(QLatin1Char('\n')).contains(QStringLiteral("4\t10/05/2024 23:30:00\tCAIXA9\t2\t1.030,50\t")),
        qPrintable(run.out));

    // With --remessa the titles of that remittance are listed, each with its payer's name and its
    // situation.
    run = cli({ QStringLiteral("remessas"), QStringLiteral("--remessa"), QStringLiteral("4") });
    QCOMPARE(run.status, 0);
    QVERIFY2(run.out.contains(QStringLiteral("903\tANA PAGADORA\t")) && run.out.contains(QStringLiteral("\tEnviado\t")),
        qPrintable(run.out));
    // A remittance that is not a number is an argument error, status 2.
    QCOMPARE(cli({ QStringLiteral("remessas"), QStringLiteral("--remessa"), QStringLiteral("x") }).status, 2);
}

// Each row runs on the fresh data from init(). Status 0 means done, 1 means refused by the title's
// situation or membership, and 2 means the arguments were wrong.
void TestLifecycleCli::marks_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("situation"); // of title 903 afterwards
    QTest::addColumn<QString>("said"); // part of what the program says
    const QString r = QStringLiteral("--remessa");
    const QString four = QStringLiteral("4");
    const QString t = QStringLiteral("--titulo");
    QTest::newRow("whole remittance accepted")
        << QStringList { r, four, QStringLiteral("--aceito") } << 0 << QStringLiteral("ACEITO")
        << QStringLiteral("Remessa 4: 2 títulos passaram a Aceito.");
    QTest::newRow("one title refused") << QStringList { r, four, t, QStringLiteral("903"), QStringLiteral("--recusado"),
        QStringLiteral("Sem lastro") } << 0
                                       << QStringLiteral("RECUSADO")
                                       << QStringLiteral("Remessa 4: 1 título passou a Recusado.");
    // --liquidado takes a date and an amount. "1000,50" gets past parsing here, and the title is
    // then refused with status 1 because it is still only sent.
    QTest::newRow("paid before accepted") << QStringList { r, four, t, QStringLiteral("903"),
        QStringLiteral("--liquidado"), QStringLiteral("2024-06-01"), QStringLiteral("1000,50") }
                                          << 1 << QStringLiteral("ENVIADO") << QStringLiteral("ainda não foi aceito");
    QTest::newRow("title not in the remittance")
        << QStringList { r, four, t, QStringLiteral("999"), QStringLiteral("--aceito") } << 1
        << QStringLiteral("ENVIADO") << QStringLiteral("O título 999 não está na remessa 4.");
    QTest::newRow("no mark") << QStringList { r, four } << 2 << QStringLiteral("ENVIADO")
                             << QStringLiteral("Informe uma só situação");
    QTest::newRow("two marks") << QStringList { r, four, QStringLiteral("--aceito"), QStringLiteral("--reabrir") } << 2
                               << QStringLiteral("ENVIADO") << QStringLiteral("Informe uma só situação");
    QTest::newRow("no remittance") << QStringList { QStringLiteral("--aceito") } << 2 << QStringLiteral("ENVIADO")
                                   << QStringLiteral("Informe a remessa");
    QTest::newRow("refusal without reason")
        << QStringList { r, four, QStringLiteral("--recusado") } << 2 << QStringLiteral("ENVIADO")
        << QStringLiteral("Informe o motivo da recusa.");
    // The date has to be written year-month-day; 01/06/2024 is an argument error.
    QTest::newRow("date not AAAA-MM-DD") << QStringList { r, four, t, QStringLiteral("903"),
        QStringLiteral("--liquidado"), QStringLiteral("01/06/2024"), QStringLiteral("30") }
                                         << 2 << QStringLiteral("ENVIADO") << QStringLiteral("Data inválida");
    // The same amount as in the row above, but with a thousands dot ("1.000,50"), is rejected as
    // invalid.
    QTest::newRow("amount with grouping") << QStringList { r, four, t, QStringLiteral("903"),
        QStringLiteral("--recomprado"), QStringLiteral("2024-06-01"), QStringLiteral("1.000,50") }
                                          << 2 << QStringLiteral("ENVIADO") << QStringLiteral("Valor inválido");
    // A date and amount apply to one title only, so they need --titulo.
    QTest::newRow("amount for a whole remittance")
        << QStringList { r, four, QStringLiteral("--liquidado"), QStringLiteral("2024-06-01"), QStringLiteral("30") }
        << 2 << QStringLiteral("ENVIADO") << QStringLiteral("Informe --titulo");
}

void TestLifecycleCli::marks()
{
    QFETCH(QStringList, args);
    QFETCH(int, status);
    QFETCH(QString, situation);
    QFETCH(QString, said);
    // Every row is a "situacao" call; the row supplies only the arguments that follow it.
    const CliRun run = cli(QStringList { QStringLiteral("situacao") } + args);
    QCOMPARE(run.status, status);
    // On success the message is looked for on stdout, and on failure on stderr.
    QVERIFY2((status == 0 ? run.out : run.err).contains(said), qPrintable(run.out + run.err));
    QCOMPARE(situacao(m_db, m_first, 4), situation);
    // A failed call must leave the event table empty.
    if (status != 0)
        QCOMPARE(events(m_db), 0);
}

void TestLifecycleCli::refusedThenReopened()
{
    const QStringList title = { QStringLiteral("situacao"), QStringLiteral("--remessa"), QStringLiteral("4"),
        QStringLiteral("--titulo"), QStringLiteral("904") };
    // Title 904 is accepted first because a payment is refused for a title that is only sent, as
    // the "paid before accepted" row shows.
    QCOMPARE(cli(title + QStringList { QStringLiteral("--aceito") }).status, 0);
    // The amount here is written with a dot ("29.9") and is accepted, together with an --obs note.
    CliRun run = cli(title
        + QStringList { QStringLiteral("--liquidado"), QStringLiteral("2024-06-01"), QStringLiteral("29.9"),
            QStringLiteral("--obs"), QStringLiteral("desconto") });
    QCOMPARE(run.status, 0);
    // The stored value comes back as text with two decimals, 29.90, followed by the note.
    QCOMPARE(m_db.scalar(QStringLiteral("SELECT CAST(\"VALOR\" AS text) || ' ' || \"OBSERVACAO\" FROM "
                                        "varnel.titulo_evento WHERE \"SITUACAO\" = 'LIQUIDADO'"))
                 .toString(),
        QStringLiteral("29.90 desconto"));

    const QStringList other = { QStringLiteral("situacao"), QStringLiteral("--remessa"), QStringLiteral("4"),
        QStringLiteral("--titulo"), QStringLiteral("903") };
    // Reopening title 903 while it is only sent is refused with status 1. After a refusal, the
    // reopen is allowed.
    QCOMPARE(cli(other + QStringList { QStringLiteral("--reabrir") }).status, 1);
    QCOMPARE(
        cli(other + QStringList { QStringLiteral("--recusado"), QStringLiteral("Duplicata sem aceite") }).status, 0);
    run = cli(other + QStringList { QStringLiteral("--reabrir") });
    QCOMPARE(run.status, 0);
    // After the reopen the title has STATUS "A" and no remittance.
    QSqlQuery q = m_db.exec(QStringLiteral("SELECT \"STATUS\", \"REMESSA\" IS NULL FROM varnel.titulo WHERE "
                                           "\"COD_TITULO\" = :c"),
        { { QStringLiteral("c"), m_first } });
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("A"));
    QVERIFY(q.value(1).toBool());
    // Reopened, it is no longer among the remittance's titles to mark.
    run = cli(QStringList {
        QStringLiteral("situacao"), QStringLiteral("--remessa"), QStringLiteral("4"), QStringLiteral("--aceito") });
    // The whole-remittance accept now reaches only 904. Because 904 is Liquidado, the call fails
    // with status 1 and gives only that title's message.
    QCOMPARE(run.status, 1);
    QCOMPARE(run.err.trimmed(), QStringLiteral("O título 904 está Liquidado e não pode passar a Aceito."));
}

void TestLifecycleCli::twoStationsAtOnceOneWins()
{
    // The first station holds the title locked, halfway through its mark.
    const QStringList title = { QStringLiteral("situacao"), QStringLiteral("--remessa"), QStringLiteral("4"),
        QStringLiteral("--titulo"), QStringLiteral("903") };
    QProcess first;
    QProcessEnvironment pausing = env();
    // VARNEL_TEST_PAUSE_AT makes the first process print a VARNEL_TEST_PAUSED marker at
    // "lifecycle-locked" and stop there, holding the title's lock.
    pausing.insert(QStringLiteral("VARNEL_TEST_PAUSE_AT"), QStringLiteral("lifecycle-locked"));
    first.setProcessEnvironment(pausing);
    first.start(QStringLiteral(VARNEL_CLI_PATH), title + QStringList { QStringLiteral("--aceito") });
    QByteArray said;
    // Reads stdout until the marker arrives, waiting up to 30 s for each new chunk.
    while (!said.contains("VARNEL_TEST_PAUSED lifecycle-locked")) {
        QVERIFY2(first.waitForReadyRead(30000), "the first station did not reach its lock");
        said += first.readAllStandardOutput();
    }

    // The second one, with the contradicting mark, waits for that lock.
    QProcess second;
    second.setProcessEnvironment(env());
    second.start(QStringLiteral(VARNEL_CLI_PATH),
        title + QStringList { QStringLiteral("--recusado"), QStringLiteral("Sacado desconhecido") });
    QVERIFY(second.waitForStarted(30000));
    // Polls PostgreSQL's pg_stat_activity every 20 ms, for up to 30 s, until some session in this
    // database is waiting on a lock. If the second process exits first, its output is shown.
    const QDeadlineTimer deadline(30000);
    while (m_db.scalar(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE datname = current_database() "
                                      "AND wait_event_type = 'Lock'"))
               .toInt()
        == 0) {
        QVERIFY2(!deadline.hasExpired(), "the second station never waited for the lock");
        QVERIFY2(second.state() == QProcess::Running,
            qPrintable(QString::fromUtf8(second.readAllStandardOutput() + second.readAllStandardError())));
        QThread::msleep(20);
    }

    // A line on stdin, then closing stdin, lets the paused first process go on and commit.
    first.write("\n");
    first.closeWriteChannel();
    QVERIFY(first.waitForFinished(30000));
    QVERIFY(second.waitForFinished(30000));
    // The first mark wins; the second sees Aceito once the lock is released and is refused with
    // status 1.
    QCOMPARE(first.exitCode(), 0);
    QCOMPARE(second.exitCode(), 1);
    const QString err = QString::fromUtf8(second.readAllStandardError());
    QVERIFY2(err.contains(QStringLiteral("O título 903 está Aceito e não pode passar a Recusado.")), qPrintable(err));
    QCOMPARE(situacao(m_db, m_first, 4), QStringLiteral("ACEITO"));
    // Exactly one event, the first station's, is recorded.
    QCOMPARE(events(m_db), 1);
}

// Needs no GUI because the tests only run processes and query the database.
QTEST_GUILESS_MAIN(TestLifecycleCli)
#include "tst_lifecycle_cli.moc"
