/*
 * Exercises the database's rights and its audit triggers, working as an ordinary member role
 * through a shared connection while the test database's own connection does the setting up. Each
 * test clears the database and adds a company and payer 1. The tests check that statements the
 * program never issues are refused with the schema and the trail unchanged, and that the triggers
 * record role, station and only the changed columns both for psql and for the program. They also
 * check that generating a remittance leaves one trail row per title plus one for the counter, how
 * DescribeAuditChanges words a change, and what the command line prints and refuses.
 */
#include "RemittanceFixture.h"
#include "audit/AuditTrail.h"
#include "data/Sql.h"
#include "data/TDTM.h"
#include "remittance/RemittanceService.h"
#include "support/CliRun.h"
#include "support/TestDatabase.h"
#include "titles/TitleStore.h"

#include <QJsonDocument>
#include <QProcess>
#include <QTest>

// The stations' rights and the audit trail against the real database: what
// an ordinary member of varnel_usuarios is refused, what the triggers write
// for the program and for psql alike, and the trail read back in words.
class TestAuditTrail : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void memberRefused_data();
    void memberRefused();
    void psqlUpdateLeavesRoleAndStation();
    void generationOfNTitlesLeavesNRows();
    void programWriteCarriesStation();
    void changesInWords_data();
    void changesInWords();
    void commandLinePrintsTrail();
    void commandLineUsage_data();
    void commandLineUsage();

private:
    int trailRows(const QString& where = QStringLiteral("true"));
    int addOpenTitle(double valor);

    TestDatabase m_db;
    // One member-role connection for the whole run, made once the database exists.
    std::unique_ptr<TDTM> m_dtm;
};

void TestAuditTrail::initTestCase()
{
    QVERIFY2(m_db.create(), qPrintable(m_db.error()));
    m_dtm = m_db.newDtm();
}

void TestAuditTrail::init()
{
    QVERIFY(m_db.clear());
    // The remittances generated in these tests are expected to come out numbered 42.
    RemittanceFixture::addCompany(m_db, 41);
    m_db.addPayer(1, QStringLiteral("JOSÉ DA SILVA"), QStringLiteral("12345678909"));
}

int TestAuditTrail::trailRows(const QString& where)
{
    // where is spliced into the SQL as given; the default true counts every trail row.
    return m_db.scalar(QStringLiteral("SELECT count(*) FROM varnel.auditoria WHERE ") + where).toInt();
}

int TestAuditTrail::addOpenTitle(double valor)
{
    // An open title of payer 1, carrying the payer's CPF; the title's code is returned.
    return m_db.addTitle(
        { { QStringLiteral("COD_SACADO"), 1 }, { QStringLiteral("CPF_CNPJ"), QStringLiteral("12345678909") },
            { QStringLiteral("VALOR_TITULO"), valor }, { QStringLiteral("DATA_ENTRADA"), QDate(2024, 5, 2) } });
}

// No DDL, no TRUNCATE, no write to the trail, no switching it off, nothing
// the program itself never does: each is refused as a missing right, and
// the schema and the trail stay as they were.
void TestAuditTrail::memberRefused_data()
{
    QTest::addColumn<QString>("sql");
    QTest::newRow("DROP TABLE") << QStringLiteral("DROP TABLE varnel.titulo");
    QTest::newRow("DROP SCHEMA") << QStringLiteral("DROP SCHEMA varnel CASCADE");
    QTest::newRow("TRUNCATE") << QStringLiteral("TRUNCATE varnel.titulo CASCADE");
    QTest::newRow("ALTER TABLE") << QStringLiteral("ALTER TABLE varnel.titulo ADD COLUMN \"X\" integer");
    QTest::newRow("desligar a trilha") << QStringLiteral("ALTER TABLE varnel.titulo DISABLE TRIGGER auditoria_update");
    QTest::newRow("CREATE TABLE") << QStringLiteral("CREATE TABLE varnel.outra (x integer)");
    QTest::newRow("CREATE FUNCTION") << QStringLiteral(
        "CREATE FUNCTION varnel.outra() RETURNS integer LANGUAGE sql AS 'select 1'");
    QTest::newRow("INSERT na trilha") << QStringLiteral("INSERT INTO varnel.auditoria (quando, usuario, estacao, "
                                                        "tabela, operacao) VALUES (now(), 'x', 'x', 'titulo', 'I')");
    QTest::newRow("UPDATE na trilha") << QStringLiteral("UPDATE varnel.auditoria SET usuario = 'outro'");
    QTest::newRow("DELETE na trilha") << QStringLiteral("DELETE FROM varnel.auditoria");
    QTest::newRow("TRUNCATE na trilha") << QStringLiteral("TRUNCATE varnel.auditoria");
    QTest::newRow("função da trilha") << QStringLiteral("SELECT varnel.auditoria_registra()");
    QTest::newRow("DELETE de sacado") << QStringLiteral("DELETE FROM varnel.sacado");
    QTest::newRow("remessa já gravada") << QStringLiteral("UPDATE varnel.remessa SET \"QTDE_TITULOS\" = 0");
}

void TestAuditTrail::memberRefused()
{
    QFETCH(QString, sql);
    // A title is added so that the titles and the trail both hold at least one row.
    addOpenTitle(100);
    // The schema's tables, columns, functions and switched-on triggers, and
    // the rows of the titles and of the trail.
    const QString snapshot = QStringLiteral(
        "SELECT (SELECT count(*) FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
        "WHERE n.nspname = 'varnel') || '/' || (SELECT count(*) FROM information_schema.columns "
        "WHERE table_schema = 'varnel') || '/' || (SELECT count(*) FROM pg_proc p JOIN pg_namespace n "
        "ON n.oid = p.pronamespace WHERE n.nspname = 'varnel') || '/' || (SELECT count(*) FROM pg_trigger t "
        "JOIN pg_class c ON c.oid = t.tgrelid JOIN pg_namespace n ON n.oid = c.relnamespace "
        "WHERE n.nspname = 'varnel' AND t.tgenabled = 'O') || '/' || (SELECT count(*) FROM varnel.titulo) "
        "|| '/' || (SELECT count(*) FROM varnel.sacado) || '/' || (SELECT count(*) FROM varnel.auditoria) "
        "|| '/' || (SELECT string_agg(usuario, ',') FROM varnel.auditoria)");
    const QString before = m_db.scalar(snapshot).toString();
    // string_agg is NULL on an empty trail, and text || NULL is NULL, so a non-empty snapshot also
    // proves the trail holds a row.
    QVERIFY(!before.isEmpty());
    auto q = RunSql(*m_dtm, sql);
    QVERIFY2(!q, qPrintable(sql));
    // The failure must be a missing right, not some other error such as a syntax error.
    QVERIFY2(q.error().is(ErrorKind::PermissionDenied), qPrintable(q.error().fullText()));
    QCOMPARE(m_db.scalar(snapshot).toString(), before);
}

// Not only the program: a member's own psql session is traced, under its
// login role and its application_name, with the changed column only.
void TestAuditTrail::psqlUpdateLeavesRoleAndStation()
{
    const int code = addOpenTitle(1500);
    QProcess psql;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PGDATABASE"), m_db.name());
    env.insert(QStringLiteral("PGUSER"), TestDatabase::memberRole());
    // PostgreSQL takes the session's application_name from PGAPPNAME; the trail stores it as the
    // station.
    env.insert(QStringLiteral("PGAPPNAME"), QStringLiteral("Caixa 2"));
    psql.setProcessEnvironment(env);
    psql.start(QStringLiteral("psql"),
        { QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1"),
            QStringLiteral("-c"),
            QStringLiteral("UPDATE varnel.titulo SET \"VALOR_TITULO\" = 1600 WHERE \"COD_TITULO\" = %1").arg(code) });
    QVERIFY(psql.waitForFinished(30000));
    QVERIFY2(psql.exitCode() == 0, psql.readAllStandardError().constData());

    QSqlQuery q = m_db.exec(QStringLiteral("SELECT usuario, estacao, tabela, chave, operacao, antes::text, "
                                           "depois::text FROM varnel.auditoria WHERE operacao = 'U'"));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), TestDatabase::memberRole());
    QCOMPARE(q.value(1).toString(), QStringLiteral("Caixa 2"));
    QCOMPARE(q.value(2).toString(), QStringLiteral("titulo"));
    QCOMPARE(q.value(3).toString(), QString::number(code));
    QCOMPARE(q.value(4).toString(), QStringLiteral("U"));
    // Only the changed column appears in the before and after objects, not the whole row.
    QCOMPARE(q.value(5).toString(), QStringLiteral("{\"VALOR_TITULO\": 1500}"));
    QCOMPARE(q.value(6).toString(), QStringLiteral("{\"VALOR_TITULO\": 1600}"));
    QVERIFY(!q.next());
}

// A remittance of N titles, run by the program as a member: N rows for the
// titles (each marked sent under the new number) and one for the counter.
void TestAuditTrail::generationOfNTitlesLeavesNRows()
{
    RemittanceFixture::resetPendentes(m_db);
    QList<int> codes;
    for (int i = 0; i < 25; ++i)
        codes << addOpenTitle(100 + i);
    // The trail is emptied after the titles are added, so only the generation's own rows are
    // counted.
    m_db.exec(QStringLiteral("TRUNCATE varnel.auditoria"));
    auto result = RemittanceService(*m_dtm).generate(codes);
    QVERIFY2(result, result ? "" : qPrintable(result.error().fullText()));
    QCOMPARE(result->number, 42);

    // 25 title rows plus 1 row for the counter in parametros.
    QCOMPARE(trailRows(), 25 + 1);
    QCOMPARE(trailRows(QStringLiteral("tabela = 'titulo' AND operacao = 'U' AND usuario = '%1' "
                                      "AND depois->>'STATUS' = 'E' AND (depois->>'REMESSA')::int = 42 "
                                      "AND antes->>'STATUS' = 'A'")
                           .arg(TestDatabase::memberRole())),
        25);
    // 25 distinct keys means exactly one row per title.
    QCOMPARE(m_db.scalar(QStringLiteral("SELECT count(DISTINCT chave) FROM varnel.auditoria WHERE tabela = 'titulo'"))
                 .toInt(),
        25);
    QCOMPARE(
        m_db.scalar(QStringLiteral("SELECT depois::text FROM varnel.auditoria WHERE tabela = 'parametros'")).toString(),
        QStringLiteral("{\"SEQUENCIAL_REMESSA\": 42}"));
}

// The program's own writes carry the station's name from [Banco] Estacao.
void TestAuditTrail::programWriteCarriesStation()
{
    const int code = addOpenTitle(1500);
    TDTM dtm;
    ConnectionSettings s = dtm.settings();
    s.station = QStringLiteral("Expedição");
    dtm.setSettings(s);
    TitleStore store(dtm);
    auto titles = store.openTitles();
    QVERIFY(titles && titles->size() == 1);
    Titulo t = titles->first();
    QCOMPARE(t.codTitulo, code);
    t.valorTitulo = 1600;
    t.notaFiscal = QStringLiteral("4243");
    auto saved = store.update(t);
    QVERIFY2(saved, saved ? "" : qPrintable(saved.error().fullText()));

    auto trail = AuditTrail(dtm).ofTitle(code);
    QVERIFY2(trail, trail ? "" : qPrintable(trail.error().fullText()));
    // The trail holds the insert and this one update.
    QCOMPARE(trail->size(), 2);
    QCOMPARE(trail->at(0).operacao, QStringLiteral("I"));
    QCOMPARE(trail->at(0).usuario, QStringLiteral("postgres")); // the fixture entered it
    const AuditEntry& change = trail->at(1);
    QCOMPARE(change.operacao, QStringLiteral("U"));
    QCOMPARE(change.usuario, TestDatabase::memberRole());
    // The station set as "Expedição" is recorded without its accent.
    QCOMPARE(change.estacao, QStringLiteral("Expedicao"));
    QCOMPARE(change.changes,
        (QStringList { QStringLiteral("Valor: 1.500,00 → 1.600,00"), QStringLiteral("Nota fiscal: (vazio) → 4243") }));
    // The time of the change must be within 600 seconds of the test's clock.
    QVERIFY(qAbs(change.quando.secsTo(QDateTime::currentDateTime())) < 600);
}

void TestAuditTrail::changesInWords_data()
{
    QTest::addColumn<QString>("tabela");
    QTest::addColumn<QString>("operacao");
    QTest::addColumn<QString>("antes");
    QTest::addColumn<QString>("depois");
    QTest::addColumn<QStringList>("words");
    QTest::newRow("valor") << QStringLiteral("titulo") << QStringLiteral("U")
                           << QStringLiteral("{\"VALOR_TITULO\": 1500}") << QStringLiteral("{\"VALOR_TITULO\": 1600}")
                           << QStringList { QStringLiteral("Valor: 1.500,00 → 1.600,00") };
    // REMESSA and DATA_REMESSA are folded into the status line rather than listed on their own.
    QTest::newRow("enviado na remessa")
        << QStringLiteral("titulo") << QStringLiteral("U")
        << QStringLiteral("{\"STATUS\": \"A\", \"REMESSA\": null, \"DATA_REMESSA\": null}")
        << QStringLiteral("{\"STATUS\": \"E\", \"REMESSA\": 42, \"DATA_REMESSA\": \"2024-05-14T00:00:00\"}")
        << QStringList { QStringLiteral("Status: Aberto → Enviado na remessa 42") };
    // The words follow the table's column order, not the order of the JSON keys.
    QTest::newRow("colunas na ordem da tabela")
        << QStringLiteral("titulo") << QStringLiteral("U")
        << QStringLiteral("{\"VENCIMENTO\": \"2024-06-01T00:00:00\", \"NUM_TITULO\": \"1\", \"TIPO_TITULO\": \"DP\"}")
        << QStringLiteral("{\"VENCIMENTO\": \"2024-06-15T00:00:00\", \"NUM_TITULO\": \"1A\", \"TIPO_TITULO\": \"CH\"}")
        << QStringList { QStringLiteral("Número: 1 → 1A"), QStringLiteral("Tipo: Duplicata → Cheque"),
               QStringLiteral("Vencimento: 01/06/2024 → 15/06/2024") };
    QTest::newRow("título excluído") << QStringLiteral("titulo") << QStringLiteral("U")
                                     << QStringLiteral("{\"STATUS\": \"A\"}") << QStringLiteral("{\"STATUS\": \"I\"}")
                                     << QStringList { QStringLiteral("Status: Aberto → Excluído") };
    // An insert lists the after values only, with CPF/CNPJ formatted; COD_TITULO is left out.
    QTest::newRow("inclusão de título")
        << QStringLiteral("titulo") << QStringLiteral("I") << QString()
        << QStringLiteral("{\"COD_TITULO\": 7, \"NUM_TITULO\": \"T7\", \"VALOR_TITULO\": 10.5, \"STATUS\": \"A\", "
                          "\"CPF_CNPJ\": \"12345678909\"}")
        << QStringList { QStringLiteral("Número: T7"), QStringLiteral("Valor: 10,50"),
               QStringLiteral("CPF/CNPJ: 123.456.789-09"), QStringLiteral("Status: Aberto") };
    QTest::newRow("exclusão da lista") << QStringLiteral("titulo") << QStringLiteral("D")
                                       << QStringLiteral("{\"COD_TITULO\": 7, \"NUM_TITULO\": \"T7\"}") << QString()
                                       << QStringList { QStringLiteral("Número: T7") };
    QTest::newRow("sacado retirado") << QStringLiteral("sacado") << QStringLiteral("U")
                                     << QStringLiteral("{\"STATUS\": \"A\", \"CPF_CNPJ\": \"11222333000181\"}")
                                     << QStringLiteral("{\"STATUS\": \"E\", \"CPF_CNPJ\": \"\"}")
                                     << QStringList { QStringLiteral("CPF/CNPJ: 11.222.333/0001-81 → (vazio)"),
                                            QStringLiteral("Status: Ativo → Excluído") };
    // A column the descriptions do not know is shown under its raw name.
    QTest::newRow("coluna nova") << QStringLiteral("titulo") << QStringLiteral("U")
                                 << QStringLiteral("{\"MARCA\": null}") << QStringLiteral("{\"MARCA\": \"X\"}")
                                 << QStringList { QStringLiteral("MARCA: (vazio) → X") };
}

void TestAuditTrail::changesInWords()
{
    QFETCH(QString, tabela);
    QFETCH(QString, operacao);
    QFETCH(QString, antes);
    QFETCH(QString, depois);
    QFETCH(QStringList, words);
    // An empty string is not valid JSON and yields an empty object, which stands for the side an
    // insert or delete lacks.
    const QJsonObject before = QJsonDocument::fromJson(antes.toUtf8()).object();
    const QJsonObject after = QJsonDocument::fromJson(depois.toUtf8()).object();
    QCOMPARE(DescribeAuditChanges(tabela, operacao, before, after), words);
}

// The command line prints what the window shows: when, who, station, and
// each change in words.
void TestAuditTrail::commandLinePrintsTrail()
{
    RemittanceFixture::resetPendentes(m_db);
    const int code = addOpenTitle(1500);
    // The update runs under the station name Balcao, which is reset straight after, so the heading
    // shows that station.
    m_db.exec(QStringLiteral("SET application_name = 'Balcao'; UPDATE varnel.titulo SET \"VALOR_TITULO\" = 1600; "
                             "RESET application_name"));
    auto sent = RemittanceService(*m_dtm).generate({ code });
    QVERIFY2(sent, sent ? "" : qPrintable(sent.error().fullText()));

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VARNEL_HOME"), m_db.home().path());
    const CliRun run = RunCli(QStringLiteral(VARNEL_CLI_PATH),
        { QStringLiteral("historico"), QStringLiteral("--titulo"), QString::number(code) }, env);
    QVERIFY2(run.status == 0, qPrintable(run.err));
    const QStringList lines = run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.first(), QStringLiteral("Histórico do título %1").arg(code));
    // The program's writes carry its station as ApplicationName turns it into a session name.
    const QString station = ApplicationName(m_dtm->settings().station);
    QStringList headings;
    QStringList changes;
    for (const QString& line : lines.mid(1)) {
        // Change lines are indented by four spaces. Headings begin with a 19-character timestamp
        // and two spaces, so the text after them starts at index 21.
        if (line.startsWith(QLatin1String("    ")))
            changes << line.trimmed();
        else
            headings << line.mid(21); // after "dd/MM/yyyy hh:mm:ss  "
    }
    // In time order: the insert made by the fixture with no station, the update under Balcao, and
    // the remittance made by the member role.
    QCOMPARE(headings,
        (QStringList { QStringLiteral("postgres  (sem estação)  Inclusão"),
            QStringLiteral("postgres  Balcao  Alteração"),
            QStringLiteral("%1  %2  Alteração").arg(TestDatabase::memberRole(), station) }));
    QVERIFY(changes.contains(QStringLiteral("Valor: 1.500,00 → 1.600,00")));
    // The last change is the status line written by the remittance.
    QCOMPARE(changes.last(), QStringLiteral("Status: Aberto → Enviado na remessa 42"));
}

void TestAuditTrail::commandLineUsage_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::newRow("sem registro") << QStringList { QStringLiteral("historico") };
    QTest::newRow("os dois") << QStringList { QStringLiteral("historico"), QStringLiteral("--titulo"),
        QStringLiteral("1"), QStringLiteral("--sacado"), QStringLiteral("1") };
    QTest::newRow("código inválido") << QStringList { QStringLiteral("historico"), QStringLiteral("--sacado"),
        QStringLiteral("um") };
}

void TestAuditTrail::commandLineUsage()
{
    QFETCH(QStringList, args);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VARNEL_HOME"), m_db.home().path());
    const CliRun run = RunCli(QStringLiteral(VARNEL_CLI_PATH), args, env);
    // A usage error ends with status 2 and a single message on the error stream.
    QCOMPARE(run.status, 2);
    QCOMPARE(run.err.trimmed(),
        QStringLiteral("Informe o código de um título ou de um sacado: --titulo COD ou --sacado COD"));
}

// None of these tests opens a window, so no GUI application is needed.
QTEST_GUILESS_MAIN(TestAuditTrail)
#include "tst_audittrail.moc"
