// varnel-cli verificar-remessa: exit 0 for a good file, 1 with every fault
// listed by line, positions and field.

#include "Cnab444Fixture.h"
#include "support/CliRun.h"
#include "support/TestHome.h"

#include <QtTest>

class TestCliVerificarRemessa : public QObject {
    Q_OBJECT

private slots:
    void goodFile();
    void faultsListed();
    void missingFile();

private:
    // VARNEL_HOME points the program at the test's own home directory; VARNEL_CLI_PATH is a
    // compile-time string naming the program to run.
    CliRun run(const QStringList& args)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VARNEL_HOME"), m_home.path());
        return RunCli(QStringLiteral(VARNEL_CLI_PATH), QStringList { QStringLiteral("verificar-remessa") } + args, env);
    }

    TestHome m_home;
};

void TestCliVerificarRemessa::goodFile()
{
    // The golden file passes the check with three titles, and the output must report that count.
    QVERIFY(m_home.write(QStringLiteral("CB150301.REM"), Cnab444Fixture::golden()));
    const CliRun r = run({ m_home.file(QStringLiteral("CB150301.REM")) });
    QCOMPARE(r.status, 0);
    QVERIFY2(r.out.contains(QStringLiteral("3 título(s)")), qPrintable(r.out));
}

void TestCliVerificarRemessa::faultsListed()
{
    QByteArray file = Cnab444Fixture::golden();
    file[446 + 437] = '6'; // the key's check digit: line 2, position 438
    file.remove(2 * 446 + 300, 1); // line 3 one byte short
    QVERIFY(m_home.write(QStringLiteral("ruim.rem"), file));
    const CliRun r = run({ m_home.file(QStringLiteral("ruim.rem")) });
    QCOMPARE(r.status, 1);
    QVERIFY2(r.out.contains(QStringLiteral("linha 2, posições 395-438 (chave da NF-e)")), qPrintable(r.out));
    QVERIFY2(r.out.contains(QStringLiteral("linha 3: a linha tem 443 bytes")), qPrintable(r.out));
}

void TestCliVerificarRemessa::missingFile()
{
    const CliRun r = run({ m_home.file(QStringLiteral("nao-existe.rem")) });
    QCOMPARE(r.status, 1);
    QVERIFY(r.err.contains(QStringLiteral("nao-existe.rem")));
    // No file argument gives status 2, apart from the 1 used for faults and for a file that cannot
    // be read.
    QCOMPARE(run({}).status, 2);
}

QTEST_GUILESS_MAIN(TestCliVerificarRemessa)
#include "tst_cli_verificar_remessa.moc"
