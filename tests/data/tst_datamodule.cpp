/*
 * Exercises the data layer against a live PostgreSQL database that TestDatabase creates once in
 * initTestCase and empties before every test in init. One shared TDTM, made by the helper and
 * already connected, serves most tests. Tests that end or break a session take a fresh one from
 * newDtm, and tests that change settings build a plain TDTM, so the shared connection stays
 * untouched. Statements run through RunSql and RunSqlWhole, whose result tests true on success and
 * otherwise holds an error with a message, a detail and fullText. Whole answers are read through
 * ResultRows and SharedTexts, and the parameters record follows an edit, post or cancel cycle.
 */
#include "common/FailureText.h"
#include "data/ParametersRecord.h"
#include "data/RecordHelpers.h"
#include "data/ResultRows.h"
#include "data/Sql.h"
#include "data/TDTM.h"
#include "support/TestDatabase.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

class TestDataModule : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void schemaAppliesToEmptyDatabase();
    void nextKey();
    void getExists();
    void getExistsReportsErrorsInItsFixedForm();
    void parametersEmptyTable();
    void parametersOneRowCaseInsensitive();
    void parametersCancelAndSaveOnlyChanges();
    void latin1RoundTripAndRefusal();
    void datesDoNotShift();
    void unreachableServerGivesOneError();
    void reconnectsOnNextUseAfterFailure();
    void transactionBegunAfterServerEndedConnection();
    void connectionBegunOnAnotherThread_data();
    void connectionBegunOnAnotherThread();
    void stationIsApplicationName_data();
    void stationIsApplicationName();
    void programLogsInAsMember();
    void wholeAnswerReadInPlace();
    void longAnswerReadInTwoStretches();
    void repeatedTextsReadShared();
    void textArrayLiteralReadsBackExactly();

private:
    // Owns the test database and a helper session used to set up rows and read results outside the
    // code under test.
    TestDatabase m_db;
    // Made once in initTestCase and kept across tests; init clears the data, not this connection.
    std::unique_ptr<TDTM> m_dtm;
};

void TestDataModule::initTestCase()
{
    // QVERIFY2 shows the helper's error text, and a failure in initTestCase stops every test in
    // the run.
    QVERIFY2(m_db.create(), qPrintable(m_db.error()));
    m_dtm = m_db.newDtm();
    QVERIFY(m_dtm->isConnected());
}

void TestDataModule::init()
{
    // Each test starts from empty tables, which nextKey's expected first key of 1 depends on.
    QVERIFY(m_db.clear());
}

void TestDataModule::schemaAppliesToEmptyDatabase()
{
    // The schema script is read from the source directory given by the environment, not from the
    // installed program.
    QFile file(qEnvironmentVariable("VARNEL_SOURCE_DIR") + QStringLiteral("/db/schema.sql"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString schema = QString::fromUtf8(file.readAll());
    const QString name = m_db.name() + QStringLiteral("_empty");
    // A separate database made from template0, with LATIN1 encoding and C collation, shows the
    // script builds the schema from nothing rather than over the test database's tables.
    QVERIFY(m_db.exec(QStringLiteral("CREATE DATABASE %1 ENCODING 'LATIN1' LC_COLLATE 'C' LC_CTYPE 'C' "
                                     "TEMPLATE template0")
                          .arg(name))
                .isActive());
    {
        // The named connection "empty" keeps this session apart from the default one; it is closed
        // inside the block so that removeDatabase, after the QSqlDatabase and QSqlQuery leave
        // scope, finds no handle still in use.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("empty"));
        db.setDatabaseName(name);
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY2(q.exec(schema), qPrintable(q.lastError().text()));
        // The three tables of the company's data hold at least their original
        // columns; later versions only add.
        QVERIFY(q.exec(QStringLiteral("select count(*) from information_schema.columns where table_schema = 'varnel' "
                                      "and table_name in ('parametros', 'sacado', 'titulo')")));
        QVERIFY(q.next());
        // The sum is a lower bound, so columns added later do not fail the check.
        QVERIFY2(q.value(0).toInt() >= 13 + 14 + 18, qPrintable(q.value(0).toString()));
        // The guard lets parametros hold one row only.
        QVERIFY(q.exec(QStringLiteral("insert into varnel.parametros (\"NOME_EMPRESA\") values ('A')")));
        QVERIFY(!q.exec(QStringLiteral("insert into varnel.parametros (\"NOME_EMPRESA\") values ('B')")));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("empty"));
    // The database is dropped only after the named connection is removed, since PostgreSQL refuses
    // to drop a database that still has open sessions.
    m_db.exec(QStringLiteral("DROP DATABASE %1").arg(name));
}

void TestDataModule::nextKey()
{
    // On an empty table NextKey gives 1.
    auto key = NextKey(*m_dtm, QStringLiteral("SACADO"));
    QVERIFY(key);
    QCOMPARE(*key, 1);
    m_db.addPayer(1, QStringLiteral("A"), QStringLiteral("12345678909"));
    m_db.addPayer(2, QStringLiteral("B"), QStringLiteral("52998224725"));
    m_db.addPayer(7, QStringLiteral("C"), QString(), QStringLiteral("E")); // retired: still counts
    key = NextKey(*m_dtm, QStringLiteral("SACADO"));
    QVERIFY(key);
    // 8 is one past the highest key 7, not the row count 3 plus one, so the gap between 2 and 7 is
    // not reused.
    QCOMPARE(*key, 8);
}

void TestDataModule::getExists()
{
    m_db.addPayer(1, QStringLiteral("ATIVO"), QStringLiteral("12345678909"));
    m_db.addPayer(2, QStringLiteral("INATIVO"), QStringLiteral("52998224725"), QStringLiteral("I"));
    m_db.addPayer(3, QStringLiteral("RETIRADO"), QString(), QStringLiteral("E"));
    // Turns a lookup error into false, so a failing query would show here as "not found" rather
    // than as an error.
    auto exists = [this](const QString& number) {
        auto r = GetExists(*m_dtm, QStringLiteral("SACADO"), QStringLiteral("CPF_CNPJ"), number);
        return r ? *r : false;
    };
    QVERIFY(exists(QStringLiteral("12345678909")));
    QVERIFY(exists(QStringLiteral("52998224725"))); // whatever the status
    QVERIFY(!exists(QStringLiteral("11144477735")));
    QVERIFY(!exists(QStringLiteral("123.456.789-09"))); // compared exactly as given
}

void TestDataModule::getExistsReportsErrorsInItsFixedForm()
{
    // A missing table makes the query fail; the expected message is the server's sentence, with
    // the name in lower case and qualified by the varnel schema, followed directly by a fixed unit
    // and routine label.
    auto r = GetExists(*m_dtm, QStringLiteral("NAO_EXISTE"), QStringLiteral("CPF_CNPJ"), QStringLiteral("1"));
    QVERIFY(!r);
    QCOMPARE(r.error().message,
        QStringLiteral("Error: relation \"varnel.nao_existe\" does not exist"
                       "Unidade: Ufuncoes rotina: GetExists"));
}

void TestDataModule::parametersEmptyTable()
{
    // Each test calls refresh first, because the record is reached by reference through the shared
    // connection and may still hold an earlier test's row.
    ParametersRecord& p = m_dtm->qyParametros();
    QVERIFY(p.refresh());
    QVERIFY(p.isOpen());
    QVERIFY(p.isEmpty());
    // The field list comes from the table even with no rows, so a value on the empty record is
    // null rather than an error.
    QCOMPARE(p.fieldNames().size(), 13);
    QVERIFY(p.value(QStringLiteral("NOME_EMPRESA")).isNull());

    p.edit(); // an empty table starts a new record
    QCOMPARE(p.state(), ParametersRecord::State::Insert);
    // Field names match regardless of case, so the lower-case name sets CNPJ_EMPRESA.
    QVERIFY(p.setValue(QStringLiteral("cnpj_empresa"), QStringLiteral("11222333000181")));
    QVERIFY(p.post());
    // A successful post returns to Browse and writes to the table, which the helper session then
    // reads back.
    QCOMPARE(p.state(), ParametersRecord::State::Browse);
    QVERIFY(!p.isEmpty());
    QCOMPARE(m_db.scalar(QStringLiteral("select \"CNPJ_EMPRESA\" from varnel.parametros")).toString(),
        QStringLiteral("11222333000181"));
}

void TestDataModule::parametersOneRowCaseInsensitive()
{
    m_db.exec(QStringLiteral("insert into varnel.parametros (\"NOME_EMPRESA\", \"CEP\", \"SEQUENCIAL_REMESSA\") "
                             "values ('Aurora', '80010-000', 41)"));
    ParametersRecord& p = m_dtm->qyParametros();
    QVERIFY(p.refresh());
    // text() and value() find a field whatever its capitals; hasField reports a missing name
    // instead of failing.
    QCOMPARE(p.text(QStringLiteral("NOME_EMPRESA")), QStringLiteral("Aurora"));
    QCOMPARE(p.text(QStringLiteral("Cep")), QStringLiteral("80010-000"));
    QCOMPARE(p.text(QStringLiteral("cep")), QStringLiteral("80010-000"));
    QCOMPARE(p.value(QStringLiteral("sequencial_remessa")).toInt(), 41);
    QVERIFY(!p.hasField(QStringLiteral("NAO_EXISTE")));
}

void TestDataModule::parametersCancelAndSaveOnlyChanges()
{
    m_db.exec(QStringLiteral("insert into varnel.parametros (\"NOME_EMPRESA\", \"SEQUENCIAL_REMESSA\") "
                             "values ('Aurora', 41)"));
    ParametersRecord& p = m_dtm->qyParametros();
    QVERIFY(p.refresh());
    p.edit();
    p.setValue(QStringLiteral("NOME_EMPRESA"), QStringLiteral("Outra"));
    QCOMPARE(p.text(QStringLiteral("NOME_EMPRESA")), QStringLiteral("Outra"));
    // cancel drops the pending change, and the record shows again the value read at refresh.
    p.cancel();
    QCOMPARE(p.text(QStringLiteral("NOME_EMPRESA")), QStringLiteral("Aurora"));

    // Another workstation raises the counter while this one edits the name:
    // the save must keep the other's counter.
    p.edit();
    p.setValue(QStringLiteral("NOME_EMPRESA"), QStringLiteral("Aurora Tecidos"));
    // Written through the helper session, so it stands for the other workstation.
    m_db.exec(QStringLiteral("update varnel.parametros set \"SEQUENCIAL_REMESSA\" = 42"));
    const Status saved = p.post();
    QVERIFY(!saved); // the row read is no longer the row stored
    QVERIFY(saved.error().message.contains(QStringLiteral("outra estação")));
    QCOMPARE(m_db.scalar(QStringLiteral("select \"SEQUENCIAL_REMESSA\" from varnel.parametros")).toInt(), 42);

    // Once refresh has read 42, the same edit posts, and only the changed name is written, leaving
    // the counter at 42.
    QVERIFY(p.refresh());
    p.edit();
    p.setValue(QStringLiteral("NOME_EMPRESA"), QStringLiteral("Aurora Tecidos"));
    QVERIFY(p.post());
    QCOMPARE(m_db.scalar(QStringLiteral("select \"NOME_EMPRESA\" || '/' || \"SEQUENCIAL_REMESSA\" "
                                        "from varnel.parametros"))
                 .toString(),
        QStringLiteral("Aurora Tecidos/42"));
}

void TestDataModule::latin1RoundTripAndRefusal()
{
    // Every character in the name has a Latin-1 code, so it must come back from the database
    // unchanged.
    const QString name = QStringLiteral("JOÃO DA CONCEIÇÃO é ü ñ ß");
    // Binds named parameters: each pair gives the placeholder name without its colon, then its
    // value.
    auto insert = [this](const QString& n) {
        return RunSql(*m_dtm,
            QStringLiteral("insert into varnel.sacado (\"COD_SACADO\", \"NOME_SACADO\") values (:COD, "
                           ":NOME_SACADO)"),
            { { QStringLiteral("COD"), 1 }, { QStringLiteral("NOME_SACADO"), n } });
    };
    QVERIFY(insert(name));
    auto back = RunSql(*m_dtm, QStringLiteral("select \"NOME_SACADO\" from varnel.sacado"));
    QVERIFY(back && back->next());
    QCOMPARE(back->value(0).toString(), name);

    // Emptying the table first means the later count of 0 shows the refused row was not stored.
    m_db.clear();
    // The euro sign has no Latin-1 code; the error must name both the column and the character.
    auto refused = insert(QStringLiteral("PREÇO 10 €"));
    QVERIFY(!refused);
    QVERIFY2(refused.error().message.contains(QStringLiteral("NOME_SACADO")), qPrintable(refused.error().message));
    QVERIFY(refused.error().message.contains(QStringLiteral("\"€\"")));
    QCOMPARE(m_db.scalar(QStringLiteral("select count(*) from varnel.sacado")).toInt(), 0);
}

void TestDataModule::datesDoNotShift()
{
    // Bound as dates, a title entered late in the evening stays on its day
    // whatever the client's and the server's time zones are.
    m_db.addPayer(1, QStringLiteral("A"), QStringLiteral("12345678909"));
    const QDate day(2026, 12, 31);
    // The QDate binds as a date, and the returning clause casts on the server, so the first
    // comparison sees the stored day before any conversion by the client.
    auto q = RunSql(*m_dtm,
        QStringLiteral("insert into varnel.titulo (\"DATA_ENTRADA\", \"COD_SACADO\") values (:d, 1) "
                       "returning cast(\"DATA_ENTRADA\" as date)"),
        { { QStringLiteral("d"), day } });
    QVERIFY(q && q->next());
    QCOMPARE(q->value(0).toDate(), day);
    auto back = RunSql(*m_dtm, QStringLiteral("select \"DATA_ENTRADA\" from varnel.titulo"));
    QVERIFY(back && back->next());
    // Read back as stored, the value arrives as a date-time at midnight of the same day.
    QCOMPARE(back->value(0).toDateTime().date(), day);
    QCOMPARE(back->value(0).toDateTime().time(), QTime(0, 0));
}

void TestDataModule::unreachableServerGivesOneError()
{
    // A plain TDTM with changed settings; connect is called explicitly here, not left to the first
    // use.
    TDTM dtm;
    ConnectionSettings s = dtm.settings();
    s.host = QStringLiteral("127.0.0.1");
    s.port = 1; // nothing listens there
    dtm.setSettings(s);
    const Status st = dtm.connect();
    QVERIFY(!st);
    // One Portuguese sentence first, then the client library's own text.
    const QString sentence = DatabaseConnectFailureText();
    QCOMPARE(st.error().message, sentence);
    // detail holds the client library's text, which names the host it tried.
    QVERIFY2(st.error().detail.contains(QStringLiteral("127.0.0.1")), qPrintable(st.error().detail));
    // fullText is the message, a newline, then the detail.
    QVERIFY(st.error().fullText().startsWith(sentence + QLatin1Char('\n')));
    QVERIFY(!dtm.isConnected());
    auto q = RunSql(dtm, QStringLiteral("select 1"));
    QVERIFY(!q); // each later use tries again and reports
    // The retry reports the same fixed sentence as the first attempt.
    QCOMPARE(q.error().message, sentence);
}

void TestDataModule::connectionBegunOnAnotherThread_data()
{
    QTest::addColumn<bool>("reachable");
    QTest::addColumn<bool>("connectFirst"); // as the main window does; else a statement comes first
    QTest::newRow("server up, connect waits for it") << true << true;
    QTest::newRow("server up, first statement waits for it") << true << false;
    QTest::newRow("nothing listening, connect says so") << false << true;
    QTest::newRow("nothing listening, first statement says so") << false << false;
}

void TestDataModule::connectionBegunOnAnotherThread()
{
    QFETCH(bool, reachable);
    QFETCH(bool, connectFirst);
    // Qt warns when a connection is used outside its thread: none may come.
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
    // The row is written before beginConnect, so the parameters read while connecting can show it.
    m_db.exec(QStringLiteral("insert into varnel.parametros (\"NOME_EMPRESA\") values ('Aurora Tecidos')"));
    TDTM dtm;
    if (!reachable) {
        ConnectionSettings s = dtm.settings();
        s.host = QStringLiteral("127.0.0.1");
        s.port = 1; // nothing listens there
        dtm.setSettings(s);
    }
    QSignalSpy finished(&dtm, &TDTM::connectingFinished);
    // beginConnect returns while the connection is still in progress; connect or the first
    // statement then waits for the outcome.
    dtm.beginConnect();
    QVERIFY(dtm.isConnecting());
    if (connectFirst) {
        const Status st = dtm.connect();
        QCOMPARE(bool(st), reachable);
        if (!reachable)
            QCOMPARE(st.error().message, QStringLiteral("Não foi possível conectar ao banco de dados. Confira se o servidor do banco está ligado e "
                                                            "acessível pela rede e os dados da seção [Banco] do Varnel.ini, e tente de novo."));
    }
    // pg_backend_pid() <> 0 is true on any live session, so a true answer shows the statement
    // reached the server.
    auto q = RunSql(dtm, QStringLiteral("select pg_backend_pid() <> 0"));
    QCOMPARE(bool(q), reachable);
    QCOMPARE(dtm.isConnected(), reachable);
    if (reachable) {
        QVERIFY(q->next());
        QVERIFY(q->value(0).toBool());
        // Read while connecting, and handed over with the connection.
        QVERIFY(dtm.qyParametros().isOpen());
        QCOMPARE(dtm.qyParametros().text(QStringLiteral("NOME_EMPRESA")), QStringLiteral("Aurora Tecidos"));
        // The rights are read along with the connection and are absent when it failed.
        QVERIFY(dtm.connectionRights());
    } else {
        QVERIFY(!dtm.qyParametros().isOpen());
        QVERIFY(!dtm.connectionRights());
        QCOMPARE(q.error().message, QStringLiteral("Não foi possível conectar ao banco de dados. Confira se o servidor do banco está ligado e "
                                                            "acessível pela rede e os dados da seção [Banco] do Varnel.ini, e tente de novo."));
    }
    // Announced once, even though a statement waited for the outcome first.
    QTRY_COMPARE(finished.size(), 1);
    // The signal's first argument is the Status of the attempt, and it tests true exactly when the
    // server was reachable.
    QCOMPARE(bool(finished.first().first().value<Status>()), reachable);
    QVERIFY(!dtm.isConnecting());
    // Waiting 20 ms more shows no second emission arrives late.
    QTest::qWait(20);
    QCOMPARE(finished.size(), 1);
}

// A transaction is begun on a new connection when the server has ended the
// old one since its last use (a screen left open): nothing was done in it.
void TestDataModule::transactionBegunAfterServerEndedConnection()
{
    // A fresh connection from the helper, so ending its server process leaves the shared
    // connection untouched.
    auto dtm = m_db.newDtm();
    auto pid = RunSql(*dtm, QStringLiteral("select pg_backend_pid()"));
    QVERIFY(pid && pid->next());
    const int before = pid->value(0).toInt();
    // The helper's session ends this connection's backend, and the wait gives the server time to
    // close it.
    m_db.exec(QStringLiteral("select pg_terminate_backend(:p)"), { { QStringLiteral("p"), before } });
    QTest::qWait(100);
    Transaction tx(*dtm);
    QVERIFY2(tx.active(), qPrintable(tx.error().fullText()));
    auto now = RunSql(*dtm, QStringLiteral("select pg_backend_pid()"));
    QVERIFY(now && now->next());
    // A different backend id shows the transaction opened on a new session rather than failing on
    // the ended one.
    QVERIFY(now->value(0).toInt() != before);
    QVERIFY(tx.commit());
}

void TestDataModule::reconnectsOnNextUseAfterFailure()
{
    auto dtm = m_db.newDtm();
    auto pid = RunSql(*dtm, QStringLiteral("select pg_backend_pid()"));
    QVERIFY(pid && pid->next());
    m_db.exec(QStringLiteral("select pg_terminate_backend(:p)"), { { QStringLiteral("p"), pid->value(0) } });
    QTest::qWait(100);
    // The first use after the backend ended fails with the ConnectionLost sentence as its message.
    auto broken = RunSql(*dtm, QStringLiteral("select 1"));
    QVERIFY(!broken);
    QCOMPARE(broken.error().message, DatabaseFailureText(ErrorKind::ConnectionLost));
    // The server's words follow as the detail, never as the message.
    QVERIFY2(broken.error().detail.contains(QStringLiteral("57P01")), qPrintable(broken.error().detail));
    QVERIFY(!broken.error().message.contains(QStringLiteral("terminating")));
    // No explicit reconnect call is made: the failed use leaves the TDTM ready to open a new
    // session on the next statement.
    auto again = RunSql(*dtm, QStringLiteral("select 1"));
    QVERIFY2(again, again ? "" : qPrintable(again.error().message));
    QVERIFY(again->next());
    QCOMPARE(again->value(0).toInt(), 1);
}

// The audit trail's station is the connection's application_name: whatever
// the station's name holds, it reaches the server as one value (quotes and
// backslashes escaped, never read as further connection options), in the
// printable ASCII the server keeps.
void TestDataModule::stationIsApplicationName_data()
{
    QTest::addColumn<QString>("station");
    QTest::addColumn<QString>("applicationName");
    QTest::newRow("simples") << QStringLiteral("CAIXA-2") << QStringLiteral("CAIXA-2");
    // Accented letters become their plain letters, and spaces are kept.
    QTest::newRow("espaços e acentos") << QStringLiteral("Expedição Térreo") << QStringLiteral("Expedicao Terreo");
    QTest::newRow("aspas e barra invertida") << QStringLiteral("O'Neil \\ sala") << QStringLiteral("O'Neil \\ sala");
    // The quotes stay part of the name; the test also checks session_user, showing no user option
    // slipped in.
    QTest::newRow("opção escondida") << QStringLiteral("x' user='postgres") << QStringLiteral("x' user='postgres");
    // A semicolon becomes a blank.
    QTest::newRow("ponto e vírgula") << QStringLiteral("a;dbname=postgres") << QStringLiteral("a dbname=postgres");
    // 70 characters are cut to 63.
    QTest::newRow("longo demais") << QString(70, QLatin1Char('e')) << QString(63, QLatin1Char('e'));
}

void TestDataModule::stationIsApplicationName()
{
    QFETCH(QString, station);
    QFETCH(QString, applicationName);
    TDTM dtm;
    ConnectionSettings s = dtm.settings();
    s.station = station;
    dtm.setSettings(s);
    // This statement is the first use, so the connection opens with the changed station.
    auto q
        = RunSql(dtm, QStringLiteral("select current_setting('application_name'), session_user, current_database()"));
    QVERIFY2(q, q ? "" : qPrintable(q.error().fullText()));
    QVERIFY(q->next());
    QCOMPARE(q->value(0).toString(), applicationName);
    // session_user and current_database match the test setup, so the station text changed neither
    // the user nor the database.
    QCOMPARE(q->value(1).toString(), TestDatabase::memberRole());
    QCOMPARE(q->value(2).toString(), m_db.name());
}

// The program under test is an ordinary station: a member of
// varnel_usuarios, neither a superuser nor the schema's owner.
void TestDataModule::programLogsInAsMember()
{
    // is_superuser is reported as the text 'off' or 'on'; pg_has_role checks membership in each of
    // the two roles.
    auto q = RunSql(*m_dtm,
        QStringLiteral("select current_setting('is_superuser'), pg_has_role(session_user, 'varnel_usuarios', "
                       "'MEMBER'), pg_has_role(session_user, 'varnel_dono', 'MEMBER')"));
    QVERIFY(q && q->next());
    QCOMPARE(q->value(0).toString(), QStringLiteral("off"));
    QVERIFY(q->value(1).toBool());
    QVERIFY(!q->value(2).toBool());
}

void TestDataModule::wholeAnswerReadInPlace()
{
    // RunSqlWhole fetches the whole answer at once, and ResultRows::of takes it over by move;
    // cells are then read by row and column index.
    auto q = RunSqlWhole(*m_dtm,
        QStringLiteral("SELECT 7 AS \"INTEIRO\", 9007199254740993::bigint AS \"GRANDE\", "
                       "CAST(:VALOR AS numeric(15,2)) AS \"VALOR\", CAST(:TEXTO AS text) AS \"TEXTO\", "
                       "NULL::text AS \"NULO\", ''::text AS \"VAZIO\", 'doze'::text AS \"NAO_NUMERO\""),
        { { QStringLiteral("VALOR"), QStringLiteral("266479118558.15") },
            { QStringLiteral("TEXTO"), QStringLiteral("Confecções São Sebastião") } });
    QVERIFY2(q, qPrintable(q ? QString() : q.error().message));
    auto r = ResultRows::of(std::move(*q));
    QVERIFY2(r, qPrintable(r ? QString() : r.error().message));
    QCOMPARE(r->rows(), 1);
    QCOMPARE(r->integer(0, r->column("INTEIRO")), std::optional<qint64>(7));
    // 9007199254740993 is 2^53 + 1, which a double cannot hold exactly, so integer() must read it
    // without passing through a floating value.
    QCOMPARE(r->integer(0, r->column("GRANDE")), std::optional<qint64>(9007199254740993LL));
    QCOMPARE(r->number(0, r->column("VALOR")), std::optional<double>(266479118558.15));
    QCOMPARE(r->text(0, r->column("TEXTO")), QStringLiteral("Confecções São Sebastião"));
    // isNull tells NULL from '', although text() gives an empty string for both.
    QVERIFY(r->isNull(0, r->column("NULO")));
    QVERIFY(r->text(0, r->column("NULO")).isNull());
    QVERIFY(!r->isNull(0, r->column("VAZIO")));
    QCOMPARE(r->text(0, r->column("VAZIO")), QString());
    // Text that is not a number gives nullopt from integer(), not zero.
    QCOMPARE(r->integer(0, r->column("NAO_NUMERO")), std::nullopt);
    // Names are the statement's, capitals and all.
    QCOMPARE(r->column("inteiro"), -1);
    QCOMPARE(r->column("AUSENTE"), -1);
    // An unknown column is -1, and isNull on -1 is true rather than an error.
    QVERIFY(r->isNull(0, -1));

    // A query that fetches row by row holds no whole answer to read.
    auto rowByRow = RunSql(*m_dtm, QStringLiteral("SELECT 1 AS \"UM\""));
    QVERIFY(rowByRow);
    // of refuses a row-by-row query's result, so callers must fetch with RunSqlWhole.
    QVERIFY(!ResultRows::of(std::move(*rowByRow)));
}

void TestDataModule::longAnswerReadInTwoStretches()
{
    // Long enough to be shared between two threads: every row read once,
    // into its own place.
    const int count = 50001;
    auto q = RunSqlWhole(*m_dtm,
        QStringLiteral("SELECT g AS \"N\", 'título ' || g AS \"T\" FROM generate_series(1, :N) g ORDER BY g"),
        { { QStringLiteral("N"), count } });
    QVERIFY(q);
    auto r = ResultRows::of(std::move(*q));
    QVERIFY(r);
    QCOMPARE(r->rows(), count);
    const int n = r->column("N");
    const int t = r->column("T");
    // Each vector is sized up front and indexed by row, so the two stretches write to separate
    // places without locking.
    QVector<QString> texts(count);
    QVector<int> timesRead(count, 0);
    QVector<qint64> numbers(count, 0);
    // The lambda receives half-open ranges, so last itself belongs to the next stretch.
    ReadRowsInStretches(count, [&](int first, int last) {
        for (int row = first; row < last; ++row) {
            texts[row] = r->text(row, t);
            numbers[row] = r->integer(row, n).value_or(0);
            ++timesRead[row];
        }
    });
    QCOMPARE(timesRead, QVector<int>(count, 1));
    for (int row = 0; row < count; ++row)
        QCOMPARE(numbers.at(row), row + 1);
    QCOMPARE(texts.first(), QStringLiteral("título 1"));
    QCOMPARE(texts.last(), QStringLiteral("título 50001"));
}

void TestDataModule::repeatedTextsReadShared()
{
    // Far more different texts than the shared ones kept, in an order that
    // brings each back after others took its place; NULL, empty and long
    // texts among them.
    auto q = RunSqlWhole(*m_dtm,
        QStringLiteral("SELECT CASE WHEN g % 97 = 0 THEN NULL WHEN g % 89 = 0 THEN '' "
                       "WHEN g % 83 = 0 THEN repeat('São ', 20) || g ELSE 'Cidade ' || (g * 7919 % 1000) END "
                       "AS \"CIDADE\" FROM generate_series(1, 5000) g ORDER BY g"));
    QVERIFY(q);
    auto r = ResultRows::of(std::move(*q));
    QVERIFY(r);
    const int c = r->column("CIDADE");
    // SharedTexts keeps earlier strings and hands one back when a cell holds the same text; each
    // read must still equal text() and keep NULL as a null string.
    SharedTexts shared;
    for (int row = 0; row < r->rows(); ++row) {
        const QString text = shared.text(*r, row, c);
        QCOMPARE(text, r->text(row, c));
        QCOMPARE(text.isNull(), r->isNull(row, c));
    }
    // A text read twice in a row is the same string, not a second copy.
    auto again = RunSqlWhole(*m_dtm, QStringLiteral("SELECT 'SP'::text AS \"UF\" FROM generate_series(1, 3)"));
    QVERIFY(again);
    auto twice = ResultRows::of(std::move(*again));
    QVERIFY(twice);
    SharedTexts sharedAgain;
    const QString first = sharedAgain.text(*twice, 0, 0);
    // isSharedWith shows the third row's string uses the first one's data.
    QVERIFY(sharedAgain.text(*twice, 2, 0).isSharedWith(first));
    QCOMPARE(first, QStringLiteral("SP"));
}

// A list of texts bound as one parameter comes back as it was sent, whatever
// marks of the array syntax its texts hold.
void TestDataModule::textArrayLiteralReadsBackExactly()
{
    // Each entry holds something the array syntax could read as a separator, quote, escape, brace
    // or NULL, plus a null QString.
    const QStringList texts { QStringLiteral("123"), QStringLiteral("a,b"), QStringLiteral("aspas \"duplas\""),
        QStringLiteral("barra \\ invertida"), QStringLiteral("{chaves}"), QString(), QStringLiteral(" NULL "),
        QStringLiteral("JOSÉ D'ÁVILA") };
    // with ordinality keeps the elements in the order sent, so the lists can be compared as they
    // are.
    auto q = RunSql(*m_dtm, QStringLiteral("select t from unnest(cast(:t as text[])) with ordinality as u(t, i) order by i"),
        { { QStringLiteral("t"), TextArrayLiteral(texts) } });
    QVERIFY2(q, qPrintable(q ? QString() : q.error().fullText()));
    QStringList back;
    while (q->next())
        back << q->value(0).toString();
    // The null QString compares equal to what comes back, since QString treats null and empty
    // strings as equal.
    QCOMPARE(back, texts);
}

// QTEST_GUILESS_MAIN gives main a QCoreApplication, whose event loop the signal and wait checks
// need.
QTEST_GUILESS_MAIN(TestDataModule)
#include "tst_datamodule.moc"
