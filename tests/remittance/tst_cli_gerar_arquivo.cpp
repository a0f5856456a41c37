// varnel-cli gerar-arquivo, run as the user runs it.

#include "RemittanceFixture.h"
#include "remittance/cnab/Cnab444Check.h"
#include "support/CliRun.h"

#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTest>

using namespace RemittanceFixture;

// Runs the installed varnel-cli as a child process against a test database, checking its exit
// code, standard output and error, the remittance counter, title statuses and the Pendentes
// folder.
class TestCliGerarArquivo : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void generatesAndPrintsThePath();
    void refusals_data();
    void refusals();
    void failureChangesNothing();
    void cnabFileCarriesTheTerm();

private:
    CliRun cli(const QStringList& args);
    // Created once in initTestCase(); init() empties and refills it before each test.
    TestDatabase m_db;
    // Entry dates are taken relative to this day, so period arguments pick titles by offset.
    const QDate m_day { 2024, 5, 10 };
};

void TestCliGerarArquivo::initTestCase()
{
    // The database is made once; its error text explains a failure.
    QVERIFY2(m_db.create(), qPrintable(m_db.error()));
}

void TestCliGerarArquivo::init()
{
    // Each test starts from counter 41, payers 1 and 2, and three open titles: title 1 (payer 1,
    // m_day), title 2 (payer 2, the next day) and title 3 (payer 1, five days later).
    QVERIFY(clearAll(m_db));
    resetPendentes(m_db);
    QVERIFY(setIni(m_db, QStringLiteral("Remessa"), QStringLiteral("Leiaute"), QStringLiteral("xml")));
    addCompany(m_db, 41);
    m_db.addPayer(1, QStringLiteral("ANA PAGADORA"), QStringLiteral("52998224725"));
    m_db.addPayer(2, QStringLiteral("BETA COMERCIO LTDA"), QStringLiteral("11222333000181"));
    m_db.addTitle({ { QStringLiteral("NUM_TITULO"), QStringLiteral("1") }, { QStringLiteral("COD_SACADO"), 1 },
        { QStringLiteral("DATA_ENTRADA"), m_day } });
    m_db.addTitle({ { QStringLiteral("NUM_TITULO"), QStringLiteral("2") }, { QStringLiteral("COD_SACADO"), 2 },
        { QStringLiteral("DATA_ENTRADA"), m_day.addDays(1) } });
    m_db.addTitle({ { QStringLiteral("NUM_TITULO"), QStringLiteral("3") }, { QStringLiteral("COD_SACADO"), 1 },
        { QStringLiteral("DATA_ENTRADA"), m_day.addDays(5) } });
}

CliRun TestCliGerarArquivo::cli(const QStringList& args)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // VARNEL_HOME points the CLI at the test home, so it reads this Varnel.ini and writes into
    // this Pendentes.
    env.insert(QStringLiteral("VARNEL_HOME"), m_db.home().path());
    return RunCli(QStringLiteral(VARNEL_CLI_PATH), QStringList { QStringLiteral("gerar-arquivo") } + args, env);
}

// The XML run over the first two days for payer 1 takes only title 1: counter 41 becomes 42 and
// the file is <company CNPJ>_42.xml.
void TestCliGerarArquivo::generatesAndPrintsThePath()
{
    // The payer's number as an older version stored it; given bare, it
    // selects that payer, and the file carries the number as stored.
    m_db.exec(QStringLiteral("UPDATE varnel.sacado SET \"CPF_CNPJ\" = '529.982.247-25' WHERE \"COD_SACADO\" = 1"));
    const CliRun run = cli({ QStringLiteral("--inicio"), QStringLiteral("2024-05-10"), QStringLiteral("--fim"),
        QStringLiteral("2024-05-11"), QStringLiteral("--sacado"), QStringLiteral("52998224725") });
    QCOMPARE(run.status, 0);
    const QString expected
        = m_db.home().path() + QStringLiteral("Pendentes/") + kCompanyCnpj + QStringLiteral("_42.xml");
    QCOMPARE(run.out.trimmed(), expected);
    QVERIFY(QFile::exists(expected));
    QFile file(expected);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readAll().contains("CPF_CNPJ=\"529.982.247-25\""));
    QCOMPARE(counter(m_db), 42);
    // Only the payer's title of the period.
    QCOMPARE(m_db.scalar(QStringLiteral("SELECT string_agg(\"NUM_TITULO\", ',') FROM varnel.titulo "
                                        "WHERE \"STATUS\" = 'E' AND \"REMESSA\" = 42"))
                 .toString(),
        QStringLiteral("1"));

    // Without a payer: every open title of the period.
    const CliRun all = cli({ QStringLiteral("--inicio"), QStringLiteral("2024-05-01"), QStringLiteral("--fim"),
        QStringLiteral("2024-05-31") });
    // Titles 2 and 3 are still open and both fall in the month, so the second run uses counter 43
    // and leaves no title with status A.
    QCOMPARE(all.status, 0);
    QVERIFY(all.out.trimmed().endsWith(QStringLiteral("_43.xml")));
    QCOMPARE(countStatus(m_db, QStringLiteral("A")), 0);
}

// Exit code 1 means nothing was generated for valid input, 2 means the arguments were rejected;
// each row names the stderr line expected.
void TestCliGerarArquivo::refusals_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");
    const QStringList period = { QStringLiteral("--inicio"), QStringLiteral("2024-05-10"), QStringLiteral("--fim"),
        QStringLiteral("2024-05-11") };
    QTest::newRow("nothing found") << QStringList { QStringLiteral("--inicio"), QStringLiteral("2024-06-01"),
        QStringLiteral("--fim"), QStringLiteral("2024-06-30") }
                                   << 1 << QStringLiteral("Não Existe Títulos com os Dados Informados!");
    QTest::newRow("end before start") << QStringList { QStringLiteral("--inicio"), QStringLiteral("2024-05-11"),
        QStringLiteral("--fim"), QStringLiteral("2024-05-10") }
                                      << 1 << QStringLiteral("Não Existe Títulos com os Dados Informados!");
    QTest::newRow("unknown payer") << period + QStringList { QStringLiteral("--sacado"), QStringLiteral("11144477735") }
                                   << 1 << QStringLiteral("Não Existe Títulos com os Dados Informados!");
    QTest::newRow("twelve digits") << period
            + QStringList { QStringLiteral("--sacado"), QStringLiteral("123456789012") }
                                   << 2 << QStringLiteral("CNPJ ou CPF Inválido");
    QTest::newRow("bad CPF") << period + QStringList { QStringLiteral("--sacado"), QStringLiteral("12345678900") } << 2
                             << QStringLiteral("CPF Inválido");
    QTest::newRow("bad CNPJ") << period + QStringList { QStringLiteral("--sacado"), QStringLiteral("11222333000180") }
                              << 2 << QStringLiteral("CNPJ Inválido");
    QTest::newRow("no start") << QStringList { QStringLiteral("--fim"), QStringLiteral("2024-05-11") } << 2
                              << QStringLiteral("Informe a Data Inicial!");
    // The term repeats "T" twenty times, one over the limit, and the message quotes that length.
    QTest::newRow("term over 19 characters")
        << period + QStringList { QStringLiteral("--termo"), QStringLiteral("T").repeated(20) } << 1
        << QStringLiteral("O número do termo de cessão tem 20 caracteres; o arquivo leva no máximo 19. Nenhum arquivo "
                          "foi gerado.");
}

void TestCliGerarArquivo::refusals()
{
    QFETCH(QStringList, args);
    QFETCH(int, status);
    QFETCH(QString, message);
    const CliRun run = cli(args);
    QCOMPARE(run.status, status);
    // The message must be a whole stderr line, not part of one.
    QVERIFY2(run.err.split(QLatin1Char('\n')).contains(message), qPrintable(run.err));
    QCOMPARE(run.out, QString());
    // A refusal leaves counter 41, all three titles open and Pendentes empty.
    QCOMPARE(counter(m_db), 41);
    QCOMPARE(countStatus(m_db, QStringLiteral("A")), 3);
    QVERIFY(pendentesEntries(m_db).isEmpty());
}

void TestCliGerarArquivo::failureChangesNothing()
{
    QVERIFY(QDir(pendentes(m_db)).removeRecursively());
    // A plain file named Pendentes stands where the folder should be, so the CLI cannot write its
    // output there.
    QVERIFY(m_db.home().write(QStringLiteral("Pendentes"), "x"));
    const CliRun run = cli({ QStringLiteral("--inicio"), QStringLiteral("2024-05-01"), QStringLiteral("--fim"),
        QStringLiteral("2024-05-31") });
    QCOMPARE(run.status, 1);
    // The error text must be a whole line, either the first or after a newline.
    QVERIFY2(run.err.contains(QStringLiteral("\nErro ao gerar arquivo\n"))
            || run.err.startsWith(QStringLiteral("Erro ao gerar arquivo\n")),
        qPrintable(run.err));
    QCOMPARE(run.out, QString());
    QCOMPARE(counter(m_db), 41);
    QCOMPARE(countStatus(m_db, QStringLiteral("A")), 3);
    // The file is still there with its "x", so the failed run did not remove or replace it.
    QCOMPARE(m_db.home().read(QStringLiteral("Pendentes")), QByteArray("x"));
}

// In the CNAB 444 layout the assignment term given on the command line goes
// into every title's record of a file the layout's own check accepts.
void TestCliGerarArquivo::cnabFileCarriesTheTerm()
{
    QVERIFY(useCnab444(m_db));
    // Every payer gets an address, used by the CNAB 444 records.
    m_db.exec(QStringLiteral("UPDATE varnel.sacado SET \"ENDERECO\" = 'Rua São João, 120', \"BAIRRO\" = 'Centro', "
                             "\"CEP\" = '01035-000', \"CIDADE\" = 'São Paulo', \"ESTADO\" = 'SP'"));

    const CliRun run = cli({ QStringLiteral("--inicio"), QStringLiteral("2024-05-10"), QStringLiteral("--fim"),
        QStringLiteral("2024-05-11"), QStringLiteral("--termo"), QStringLiteral("TC-2025/0042") });
    QCOMPARE(run.status, 0);
    QCOMPARE(run.err, QString());
    const QString path = run.out.trimmed();
    const QString name = QFileInfo(path).fileName();
    QCOMPARE(path, pendentes(m_db) + QLatin1Char('/') + name);
    // The layout names the file CB, four digits, 01 and .REM instead of the XML name.
    QVERIFY2(QRegularExpression(QStringLiteral("^CB[0-9]{4}01\\.REM$")).match(name).hasMatch(), qPrintable(name));
    QCOMPARE(pendentesEntries(m_db), QStringList { name });

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    const auto findings = Cnab444Check::verificar(bytes);
    QVERIFY2(findings.isEmpty(), qPrintable(findings.isEmpty() ? QString() : findings.first().text()));
    // A header, the two titles of the period, a trailer: 444 characters and CR LF each.
    const QList<QByteArray> rows = lines(bytes);
    QCOMPARE(rows.size(), 4);
    QVERIFY(bytes.endsWith("\r\n"));
    for (const QByteArray& row : rows) {
        QCOMPARE(row.size(), 445);
        QVERIFY(row.endsWith('\r'));
    }
    // The term starts at offset 173 in a 19-character field: 12 characters then 7 spaces of
    // padding.
    QCOMPARE(rows[1].mid(173, 19), QByteArray("TC-2025/0042       "));
    QCOMPARE(rows[2].mid(173, 19), QByteArray("TC-2025/0042       "));

    // The remittance record for counter 42 keeps both the file name and the term.
    QCOMPARE(m_db.scalar(QStringLiteral("SELECT \"ARQUIVO\" || ' ' || \"TERMO\" FROM varnel.remessa "
                                        "WHERE \"REMESSA\" = 42"))
                 .toString(),
        name + QStringLiteral(" TC-2025/0042"));
    QCOMPARE(counter(m_db), 42);
    // Only title 3, five days after m_day, stays open.
    QCOMPARE(countStatus(m_db, QStringLiteral("A")), 1);
}

QTEST_GUILESS_MAIN(TestCliGerarArquivo)
#include "tst_cli_gerar_arquivo.moc"
