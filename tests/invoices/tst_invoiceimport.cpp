// The NF-e import against the real database: the rows it writes, what it
// skips, what it refuses, and the command line that runs it.
#include "InvoiceFixture.h"
#include "data/Sql.h"
#include "data/TDTM.h"
#include "invoices/InvoiceImport.h"
#include "support/CliRun.h"

#include <QDate>
#include <QDeadlineTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QTest>
#include <QThread>

using namespace InvoiceFixture;

// Runs InvoiceImportService in process, and varnel-cli as a child process, against the same test
// database. init() leaves only the company row before each slot, so keys and counts start from
// known values in every test.
class TestInvoiceImport : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void titlesWrittenColumnByColumn();
    void newPayersStoredAsThePayerScreenStoresThem();
    void existingPayerFoundByNumberWithoutPunctuation();
    void importingTwiceEntersNothing();
    void alreadyEnteredInstallmentSkipped();
    void payerNotActiveRefused_data();
    void payerNotActiveRefused();
    void refusedFileLeavesDatabaseUnchanged_data();
    void refusedFileLeavesDatabaseUnchanged();
    void cancelledNoteNeverEntered_data();
    void cancelledNoteNeverEntered();
    void cancellationImportedLater();
    void eventsThatChangeNothing_data();
    void eventsThatChangeNothing();
    void companyCnpjStoredWithPunctuation();
    void newPayerKeyTakenInsideTheNotesTransaction();
    void secondStationWaitsAndSkips();
    void connectionLostBeforeWriting();
    void connectionLostWhileWriting();
    void commandLine();
    void commandLineUsage_data();
    void commandLineUsage();

private:
    // Reads the files, optionally reviews them, then imports. A read failure is logged and a
    // default ImportRun is returned, so the calling test fails on its own comparisons. A review
    // failure is only logged, and the import still runs.
    ImportRun importFiles(const QStringList& paths, bool review = false);
    // Returns the first row of the result as field name to value, or an empty map when there is
    // none; the tests check this with isEmpty().
    QVariantMap row(const QString& sql, const QVariantMap& params = {});
    // varnel-cli on the test's program folder.
    QProcessEnvironment cliEnvironment();
    // Starts the command without waiting, for tests that act on the database while it runs; cli()
    // runs it to the end.
    void startCli(QProcess& process, const QStringList& args);
    CliRun cli(const QStringList& args);
    // Every title and payer row as text, in a fixed order.
    QStringList tableRows();

    TestDatabase m_db;
    std::unique_ptr<TDTM> m_dtm;
};

void TestInvoiceImport::initTestCase()
{
    QVERIFY2(m_db.create(), qPrintable(m_db.error()));
    // The connection every in-process service uses. Tests that need a second station make their
    // own with newDtm().
    m_dtm = m_db.newDtm();
}

void TestInvoiceImport::init()
{
    QVERIFY(m_db.clear());
    // Each note's issuer is compared with this company's CNPJ.
    addCompany(m_db);
}

ImportRun TestInvoiceImport::importFiles(const QStringList& paths, bool review)
{
    InvoiceImportService service(*m_dtm);
    auto run = service.read(paths);
    if (!run) {
        qWarning("read failed: %s", qPrintable(run.error().fullText()));
        return {};
    }
    if (review) {
        if (Status s = service.review(*run); !s)
            qWarning("review failed: %s", qPrintable(s.error().fullText()));
    }
    service.import(*run);
    // The copy is taken after import(), so its totals and lines already say what was written.
    return *run;
}

QVariantMap TestInvoiceImport::row(const QString& sql, const QVariantMap& params)
{
    QSqlQuery q = m_db.exec(sql, params);
    QVariantMap out;
    if (!q.next())
        return out;
    const QSqlRecord r = q.record();
    for (int i = 0; i < r.count(); ++i)
        out.insert(r.fieldName(i), q.value(i));
    return out;
}

void TestInvoiceImport::titlesWrittenColumnByColumn()
{
    // Payer 5 holds an unrelated number, so the three new payers take 6, 7 and 8.
    m_db.addPayer(5, QStringLiteral("OUTRO"), QStringLiteral("11144477735"));
    const ImportRun run = importFiles({ nfePath(QStringLiteral("nfe-4243-proc.xml")),
        nfePath(QStringLiteral("nfe-4244-cpf.xml")), nfePath(QStringLiteral("nfe-4245-alfanumerico.xml")) });
    const ImportTotals t = run.totals();
    QCOMPARE(t.refusedFiles, 0);
    QCOMPARE(t.titles, 6);
    QCOMPARE(t.newPayers, 3);
    // Three duplicatas of 1500 for 4243, one of 350.5 for 4244 and two of 500 for 4245: 5850 in
    // all.
    QCOMPARE(t.amount, 4500.0 + 350.5 + 1000.0);
    QCOMPARE(count(m_db, QStringLiteral("titulo")), 6);

    const QString select = QStringLiteral(
        "SELECT \"NUM_TITULO\", \"TIPO_TITULO\", \"DATA_ENTRADA\", \"VENCIMENTO\", \"VALOR_TITULO\", \"COD_SACADO\", "
        "\"CPF_CNPJ\", \"NOTA_FISCAL\", \"COMP\", \"BANCO\", \"AGENCIA\", \"CHEQUE\", \"C3\", \"CONTA\", \"STATUS\", "
        "\"REMESSA\", \"DATA_REMESSA\", \"CHAVE_NFE\", \"EMISSAO_NFE\" FROM varnel.titulo WHERE \"NUM_TITULO\" = :n");
    // One expected title. key and issued come from the note; the other fields come from each
    // duplicata.
    struct Expected {
        const char* num;
        QDate due;
        double value;
        int payer;
        const char* document;
        const char* nota;
        const char* key;
        QDate issued;
    };
    // The access keys the three files carry, one per note and repeated on each of its titles.
    const char* k4243 = "41240511222333000181550010000042431102938474";
    const char* k4244 = "41240511222333000181550010000042441564738295";
    const char* k4245 = "41240511222333000181550010000042451314159260";
    // New payers take the keys after the largest, in the order of the files.
    const Expected expected[] = {
        { "4243/001", { 2024, 6, 10 }, 1500.0, 6, "45789632000114", "4243", k4243, { 2024, 5, 10 } },
        { "4243/002", { 2024, 7, 10 }, 1500.0, 6, "45789632000114", "4243", k4243, { 2024, 5, 10 } },
        { "4243/003", { 2024, 8, 9 }, 1500.0, 6, "45789632000114", "4243", k4243, { 2024, 5, 10 } },
        { "4244/001", { 2024, 6, 11 }, 350.5, 7, "98765432100", "4244", k4244, { 2024, 5, 11 } },
        { "4245/001", { 2024, 6, 12 }, 500.0, 8, "12ABC34501DE35", "4245", k4245, { 2024, 5, 12 } },
        { "4245/002", { 2024, 7, 12 }, 500.0, 8, "12ABC34501DE35", "4245", k4245, { 2024, 5, 12 } },
    };
    for (const Expected& e : expected) {
        const QVariantMap r = row(select, { { QStringLiteral("n"), QLatin1String(e.num) } });
        QVERIFY2(!r.isEmpty(), e.num);
        QCOMPARE(r.value(QStringLiteral("TIPO_TITULO")).toString(), QStringLiteral("DP"));
        // The entry date is the day of the run at midnight, while the due dates come from the
        // duplicatas.
        QCOMPARE(r.value(QStringLiteral("DATA_ENTRADA")).toDateTime(), QDateTime(QDate::currentDate(), QTime(0, 0)));
        QCOMPARE(r.value(QStringLiteral("VENCIMENTO")).toDateTime(), QDateTime(e.due, QTime(0, 0)));
        QCOMPARE(r.value(QStringLiteral("VALOR_TITULO")).toDouble(), e.value);
        QCOMPARE(r.value(QStringLiteral("COD_SACADO")).toInt(), e.payer);
        QCOMPARE(r.value(QStringLiteral("CPF_CNPJ")).toString(), QLatin1String(e.document));
        QCOMPARE(r.value(QStringLiteral("NOTA_FISCAL")).toString(), QLatin1String(e.nota));
        QCOMPARE(r.value(QStringLiteral("STATUS")).toString(), QStringLiteral("A"));
        // The cheque columns stay empty for a duplicata; toString() is empty whether the column
        // holds an empty string or NULL.
        for (const char* cheque : { "COMP", "BANCO", "AGENCIA", "CHEQUE", "C3", "CONTA" })
            QVERIFY2(r.value(QLatin1String(cheque)).toString().isEmpty(), cheque);
        // No remittance yet: the titles stay open, with STATUS A, until sent.
        QVERIFY(r.value(QStringLiteral("REMESSA")).isNull());
        QVERIFY(r.value(QStringLiteral("DATA_REMESSA")).isNull());
        // The note's access key and issue date go with each title.
        QCOMPARE(r.value(QStringLiteral("CHAVE_NFE")).toString(), QLatin1String(e.key));
        QCOMPARE(r.value(QStringLiteral("EMISSAO_NFE")).toDate(), e.issued);
    }
    // Every line says what was done.
    for (const ImportLine& line : run.lines()) {
        // None of the buyers existed, so every line was written with a new payer.
        QVERIFY(line.written);
        QCOMPARE(ImportActionText(line), QStringLiteral("incluída, sacado novo"));
    }
}

void TestInvoiceImport::newPayersStoredAsThePayerScreenStoresThem()
{
    // Payer 3 is retired, but its key still counts as the largest, so the first new payer gets 4.
    m_db.addPayer(3, QStringLiteral("TRES"), QStringLiteral("11144477735"), QStringLiteral("E"));
    importFiles({ nfePath(QStringLiteral("nfe-4243-proc.xml")), nfePath(QStringLiteral("nfe-4244-cpf.xml")),
        nfePath(QStringLiteral("nfe-4245-alfanumerico.xml")) });
    const QString select = QStringLiteral("SELECT * FROM varnel.sacado WHERE \"CPF_CNPJ\" = :d");
    // Looks a payer up by the bare number, as the import stores it.
    auto payer = [&](const char* document) {
        return row(select, { { QStringLiteral("d"), QLatin1String(document) } });
    };

    const QVariantMap cnpj = payer("45789632000114");
    const QVariantMap expectedCnpj = {
        { QStringLiteral("COD_SACADO"), 4 }, // after the retired payer's key
        { QStringLiteral("NOME_SACADO"), QStringLiteral("COMÉRCIO DE TECIDOS SÃO JOÃO LTDA") },
        { QStringLiteral("CPF_CNPJ"), QStringLiteral("45789632000114") },
        { QStringLiteral("ENDERECO"), QStringLiteral("AVENIDA DAS ARAUCÁRIAS, 1500") },
        { QStringLiteral("COMPLEMENTO"), QStringLiteral("GALPÃO 2") },
        { QStringLiteral("BAIRRO"), QStringLiteral("JARDIM BOTÂNICO") },
        { QStringLiteral("CIDADE"), QStringLiteral("CURITIBA") },
        { QStringLiteral("ESTADO"), QStringLiteral("PR") },
        { QStringLiteral("CEP"), QStringLiteral("80210-010") },
        { QStringLiteral("INSCEST"), QStringLiteral("1234567890") },
        { QStringLiteral("FONE"), QStringLiteral("(41)3333-4444") },
        { QStringLiteral("FONE2"), QString() },
        { QStringLiteral("EMAIL"), QStringLiteral("compras@tecidos-sao-joao.example") },
        { QStringLiteral("STATUS"), QStringLiteral("A") },
    };
    // Compared as text, so a NULL and an empty FONE2 both pass.
    for (auto it = expectedCnpj.cbegin(); it != expectedCnpj.cend(); ++it)
        QCOMPARE(cnpj.value(it.key()).toString(), it.value().toString());

    // A CPF buyer: the street cut to the column, a nine-digit mobile, no
    // state registration.
    const QVariantMap cpf = payer("98765432100");
    // Key 5 because the CPF file comes second.
    QCOMPARE(cpf.value(QStringLiteral("COD_SACADO")).toInt(), 5);
    QCOMPARE(cpf.value(QStringLiteral("NOME_SACADO")).toString(), QStringLiteral("JOSÉ DA CONCEIÇÃO ARAÚJO"));
    // The note's street is longer than the column; only its first 40 characters are stored.
    QCOMPARE(cpf.value(QStringLiteral("ENDERECO")).toString(),
        QStringLiteral("RUA MARECHAL DEODORO DA FONSECA E ADJACÊ").left(40));
    QCOMPARE(cpf.value(QStringLiteral("ENDERECO")).toString().size(), 40);
    QCOMPARE(cpf.value(QStringLiteral("BAIRRO")).toString(), QStringLiteral("SÃO FRANCISCO"));
    // A mobile with nine digits after the area code gets five before the dash, while the landline
    // above gets four.
    QCOMPARE(cpf.value(QStringLiteral("FONE")).toString(), QStringLiteral("(41)98765-4321"));
    QCOMPARE(cpf.value(QStringLiteral("INSCEST")).toString(), QString());
    QCOMPARE(cpf.value(QStringLiteral("EMAIL")).toString(), QStringLiteral("jose.araujo@example.com"));

    // An alphanumeric CNPJ, "ISENTO" for the state registration.
    const QVariantMap alpha = payer("12ABC34501DE35");
    // The alphanumeric CNPJ is stored as the file holds it, letters included.
    QCOMPARE(alpha.value(QStringLiteral("COD_SACADO")).toInt(), 6);
    QCOMPARE(alpha.value(QStringLiteral("NOME_SACADO")).toString(), QStringLiteral("CONFECÇÕES ÁGIL LTDA"));
    QCOMPARE(alpha.value(QStringLiteral("ENDERECO")).toString(), QStringLiteral("RUA AÇAÍ, S/N"));
    QCOMPARE(alpha.value(QStringLiteral("CIDADE")).toString(), QStringLiteral("FLORIANÓPOLIS"));
    QCOMPARE(alpha.value(QStringLiteral("ESTADO")).toString(), QStringLiteral("SC"));
    QCOMPARE(alpha.value(QStringLiteral("INSCEST")).toString(), QString());
    QCOMPARE(alpha.value(QStringLiteral("FONE")).toString(), QString());
}

void TestInvoiceImport::existingPayerFoundByNumberWithoutPunctuation()
{
    // An older version stored the number with its mask; an inactive payer
    // with a smaller key has it too.
    m_db.addPayer(2, QStringLiteral("INATIVO"), QStringLiteral("45789632000114"), QStringLiteral("I"));
    m_db.addPayer(7, QStringLiteral("TECIDOS SÃO JOÃO"), QStringLiteral("45.789.632/0001-14"));
    m_db.addPayer(9, QStringLiteral("OUTRO COM O MESMO NÚMERO"), QStringLiteral("45789632000114"));
    // Payer 2 is inactive, payer 7 holds the number masked, and payer 9 holds it bare. The test
    // expects payer 7, the smaller of the two active keys, so the match must ignore both the
    // punctuation and inactive payers.
    const ImportRun run = importFiles({ nfePath(QStringLiteral("nfe-4243-proc.xml")) }, true);
    QCOMPARE(run.totals().newPayers, 0);
    QCOMPARE(count(m_db, QStringLiteral("sacado")), 3);
    // DISTINCT shows that all three titles went to the one payer.
    QCOMPARE(m_db.scalar(QStringLiteral("SELECT string_agg(DISTINCT \"COD_SACADO\"::text, ',') FROM varnel.titulo"))
                 .toString(),
        QStringLiteral("7"));
    // The title carries the number as that payer row holds it, so the title
    // screen names it.
    QCOMPARE(m_db.scalar(QStringLiteral("SELECT string_agg(DISTINCT \"CPF_CNPJ\", ',') FROM varnel.titulo")).toString(),
        QStringLiteral("45.789.632/0001-14"));
    for (const ImportLine& line : run.lines()) {
        QCOMPARE(line.action, ImportAction::ExistingPayer);
        // The line shows the payer's name as registered, not the name in the note.
        QCOMPARE(line.sacado, QStringLiteral("TECIDOS SÃO JOÃO"));
        QCOMPARE(ImportActionText(line), QStringLiteral("incluída, sacado 7"));
    }
}

void TestInvoiceImport::importingTwiceEntersNothing()
{
    const QString a = nfePath(QStringLiteral("nfe-4243-proc.xml"));
    const QString b = nfePath(QStringLiteral("nfe-4244-cpf.xml"));
    // 4243 has three duplicatas and 4244 has one.
    QCOMPARE(importFiles({ a, b }).totals().titles, 4);

    // Again, reviewed first: every line is already imported, nothing is made.
    InvoiceImportService service(*m_dtm);
    // A second service reviews the same files; the review marks every line from the rows the first
    // run wrote.
    auto again = service.read({ a, b });
    QVERIFY(again);
    QVERIFY(service.review(*again));
    for (const ImportLine& line : again->lines())
        QCOMPARE(ImportActionText(line), QStringLiteral("já importada"));
    service.import(*again);
    const ImportTotals t = again->totals();
    QCOMPARE(t.titles, 0);
    QCOMPARE(t.newPayers, 0);
    // The four skipped duplicatas are counted apart from titles and new payers.
    QCOMPARE(t.alreadyImported, 4);
    QCOMPARE(t.refusedFiles, 0);
    QCOMPARE(count(m_db, QStringLiteral("titulo")), 4);
    QCOMPARE(count(m_db, QStringLiteral("sacado")), 2);

    // The same file twice in one run enters once, and the review says so.
    QVERIFY(m_db.clear());
    // clear() empties the tables, so the company row is written again, as init() does.
    addCompany(m_db);
    auto twice = service.read({ b, b });
    QVERIFY(twice);
    QVERIFY(service.review(*twice));
    // Counted once at review, before anything is written.
    QCOMPARE(twice->totals().titles, 1);
    QCOMPARE(ImportActionText(twice->lines().at(1)), QStringLiteral("já importada (repetida nesta importação)"));
    service.import(*twice);
    QCOMPARE(count(m_db, QStringLiteral("titulo")), 1);
    QCOMPARE(count(m_db, QStringLiteral("sacado")), 1);
}

void TestInvoiceImport::alreadyEnteredInstallmentSkipped()
{
    // 4243/002 was entered by hand, and sent since; its payer was retired
    // (number emptied) and registered again under another key.
    m_db.addPayer(1, QStringLiteral("ANTIGO"), QString(), QStringLiteral("E"));
    m_db.addPayer(2, QStringLiteral("TECIDOS SÃO JOÃO"), QStringLiteral("45789632000114"));
    // 4243/002 sits under the retired payer 1, but it carries the buyer's number and status E.
    m_db.addTitle({ { QStringLiteral("NUM_TITULO"), QStringLiteral("4243/002") },
        { QStringLiteral("NOTA_FISCAL"), QStringLiteral("4243") }, { QStringLiteral("COD_SACADO"), 1 },
        { QStringLiteral("CPF_CNPJ"), QStringLiteral("45789632000114") },
        { QStringLiteral("STATUS"), QStringLiteral("E") } });
    // The same invoice number of another buyer is not this note.
    m_db.addTitle({ { QStringLiteral("NUM_TITULO"), QStringLiteral("4243/001") },
        { QStringLiteral("NOTA_FISCAL"), QStringLiteral("4243") },
        { QStringLiteral("CPF_CNPJ"), QStringLiteral("11144477735") } });
    // 4243/002 is expected to be matched by note and buyer's number alone, whatever payer key or
    // status it has. The other buyer's 4243/001 does not stop the new 4243/001.
    const ImportRun run = importFiles({ nfePath(QStringLiteral("nfe-4243-proc.xml")) });
    QStringList actions;
    for (const ImportLine& line : run.lines())
        actions << line.numTitulo + QLatin1Char(' ') + ImportActionText(line);
    QCOMPARE(actions,
        QStringList({ QStringLiteral("4243/001 incluída, sacado 2"), QStringLiteral("4243/002 já importada"),
            QStringLiteral("4243/003 incluída, sacado 2") }));
    // 4243/001 and 4243/003 went to payer 2, the active payer with the number.
    QCOMPARE(m_db.scalar(QStringLiteral("SELECT count(*) FROM varnel.titulo WHERE \"COD_SACADO\" = 2")).toInt(), 2);
}

void TestInvoiceImport::payerNotActiveRefused_data()
{
    // The payer's status, and the refusal reason the review is expected to give.
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("reason");
    QTest::newRow("inactive") << QStringLiteral("I")
                              << QStringLiteral("o sacado 4 (TECIDOS) com este CPF/CNPJ está inativo");
    QTest::newRow("retired, number kept")
        << QStringLiteral("E") << QStringLiteral("o sacado 4 (TECIDOS) com este CPF/CNPJ está excluído");
}

void TestInvoiceImport::payerNotActiveRefused()
{
    QFETCH(QString, status);
    QFETCH(QString, reason);
    // Payer 4 holds 4243's buyer number, with the status from the data row.
    m_db.addPayer(4, QStringLiteral("TECIDOS"), QStringLiteral("45789632000114"), status);
    const ImportRun run = importFiles(
        { nfePath(QStringLiteral("nfe-4243-proc.xml")), nfePath(QStringLiteral("nfe-4244-cpf.xml")) }, true);
    // notes keep the order of the files, so the first one is 4243.
    QCOMPARE(run.notes.first().refusal, reason);
    // The refusal is repeated on each of the note's three lines.
    for (const ImportLine& line : run.notes.first().lines)
        QCOMPARE(ImportActionText(line), QStringLiteral("recusada: ") + reason);
    QCOMPARE(
        m_db.scalar(QStringLiteral("SELECT count(*) FROM varnel.titulo WHERE \"NOTA_FISCAL\" = '4243'")).toInt(), 0);
    QCOMPARE(count(m_db, QStringLiteral("sacado")), 2); // the CPF buyer was made
    // The only title is 4244/001; the refused note wrote nothing.
    QCOMPARE(count(m_db, QStringLiteral("titulo")), 1);

    // The note was entered before that payer left the active ones: there is
    // nothing for the user to decide, the file is already imported.
    for (const char* n : { "4243/001", "4243/002", "4243/003" }) {
        m_db.addTitle({ { QStringLiteral("NUM_TITULO"), QLatin1String(n) },
            { QStringLiteral("NOTA_FISCAL"), QStringLiteral("4243") }, { QStringLiteral("COD_SACADO"), 4 },
            { QStringLiteral("CPF_CNPJ"), QStringLiteral("45789632000114") } });
    }
    // With its three titles already under payer 4, the note is expected not to be refused: each of
    // its lines is already imported.
    const ImportRun again = importFiles({ nfePath(QStringLiteral("nfe-4243-proc.xml")) }, true);
    QVERIFY2(!again.notes.first().refused(), qPrintable(again.notes.first().refusal));
    for (const ImportLine& line : again.lines())
        QCOMPARE(ImportActionText(line), QStringLiteral("já importada"));
    QCOMPARE(count(m_db, QStringLiteral("titulo")), 4);
    QCOMPARE(count(m_db, QStringLiteral("sacado")), 2);
}

void TestInvoiceImport::refusedFileLeavesDatabaseUnchanged_data()
{
    // Each row copies base with the first text replaced by the second. An empty from leaves the
    // file as it is, for files that are refused whole.
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("reason");
    const QString proc = QStringLiteral("nfe-4243-proc.xml");
    const QString bare = QStringLiteral("nfe-4244-cpf.xml");
    // Plain text in place of the XML declaration makes the file unreadable as XML.
    QTest::newRow("not XML") << bare << QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>")
                             << QStringLiteral("Nota fiscal 4244, ver anexo\n")
                             << QStringLiteral("não é um XML válido");
    // Removing </dest> leaves an element unclosed.
    QTest::newRow("broken XML") << bare << QStringLiteral("</dest>") << QString()
                                << QStringLiteral("não é um XML válido");
    QTest::newRow("note of entry") << bare << QStringLiteral("<tpNF>1</tpNF>") << QStringLiteral("<tpNF>0</tpNF>")
                                   << QStringLiteral("nota de entrada (tpNF 0): não é uma venda a um comprador");
    // The protocol names 4244's key while the note is 4243.
    QTest::newRow("protocol of another note")
        << proc << QStringLiteral("<chNFe>41240511222333000181550010000042431102938474</chNFe>")
        << QStringLiteral("<chNFe>41240511222333000181550010000042441564738295</chNFe>")
        << QStringLiteral(
               "o protocolo de autorização é de outra nota (chave 41240511222333000181550010000042441564738295)");
    // Only the key's last digit changes, so the key fails its check digit.
    QTest::newRow("access key's check digit")
        << bare << QStringLiteral("NFe41240511222333000181550010000042441564738295")
        << QStringLiteral("NFe41240511222333000181550010000042441564738294")
        << QStringLiteral("chave de acesso da nota inválida (41240511222333000181550010000042441564738294)");
    QTest::newRow("CT-e") << QStringLiteral("cte.xml") << QString() << QString()
                          << QStringLiteral("não é uma NF-e (elemento cteProc)");
    QTest::newRow("layout 3.10") << bare << QStringLiteral("versao=\"4.00\"") << QStringLiteral("versao=\"3.10\"")
                                 << QStringLiteral("leiaute da NF-e na versão 3.10; só a versão 4.00 é aceita");
    // The issuer's CNPJ becomes another company's; the reason shows it masked, followed by the
    // issuer name the file carries.
    QTest::newRow("another company") << proc << QStringLiteral("<CNPJ>11222333000181</CNPJ>")
                                     << QStringLiteral("<CNPJ>99887766000105</CNPJ>")
                                     << QStringLiteral(
                                            "nota emitida por outra empresa (99.887.766/0001-05 MALHARIA MODELO DE "
                                            "TESTES LTDA)");
    QTest::newRow("model 65") << bare << QStringLiteral("<mod>55</mod>") << QStringLiteral("<mod>65</mod>")
                              << QStringLiteral("NFC-e (modelo 65), cupom ao consumidor, não gera duplicatas");
    QTest::newRow("cancelled") << proc << QStringLiteral("<cStat>100</cStat>\n      <xMotivo>Autorizado o uso da NF-e")
                               << QStringLiteral("<cStat>101</cStat>\n      <xMotivo>Cancelamento de NF-e homologado")
                               << QStringLiteral("nota não autorizada: protocolo 101 Cancelamento de NF-e homologado");
    QTest::newRow("denied") << proc << QStringLiteral("<cStat>100</cStat>\n      <xMotivo>Autorizado o uso da NF-e")
                            << QStringLiteral("<cStat>302</cStat>\n      <xMotivo>Uso Denegado")
                            << QStringLiteral("nota não autorizada: protocolo 302 Uso Denegado");
    // The buyer's CNPJ is replaced by a foreign id, which leaves neither a CPF nor a CNPJ.
    QTest::newRow("foreign buyer") << proc << QStringLiteral("<CNPJ>45789632000114</CNPJ>")
                                   << QStringLiteral("<idEstrangeiro>AR30712345679</idEstrangeiro>")
                                   << QStringLiteral("destinatário estrangeiro, sem CPF ou CNPJ");
    // The CPF's last digit changes, so the number fails validation.
    QTest::newRow("buyer's number invalid")
        << bare << QStringLiteral("<CPF>98765432100</CPF>") << QStringLiteral("<CPF>98765432101</CPF>")
        << QStringLiteral("CPF do destinatário inválido (98765432101)");
    QTest::newRow("no note number") << bare << QStringLiteral("<nNF>4244</nNF>") << QStringLiteral("<nNF/>")
                                    << QStringLiteral("a nota não tem número (nNF)");
    // A single space counts as no name.
    QTest::newRow("buyer without name") << bare << QStringLiteral("José da Conceição Araújo") << QStringLiteral(" ")
                                        << QStringLiteral("o destinatário não tem nome");
    // The file's only dup block is removed.
    QTest::newRow("no installments") << bare
                                     << QStringLiteral("<dup>\n        <nDup>001</nDup>\n        "
                                                       "<dVenc>2024-06-11</dVenc>\n        <vDup>350.50</vDup>\n"
                                                       "      </dup>")
                                     << QString() << QStringLiteral("a nota não tem duplicatas");
    // The date of duplicata 002 is written as day/month/year instead of the ISO form the note
    // uses.
    QTest::newRow("due date") << proc << QStringLiteral("<dVenc>2024-07-10</dVenc>")
                              << QStringLiteral("<dVenc>10/07/2024</dVenc>")
                              << QStringLiteral("vencimento inválido na duplicata 002: \"10/07/2024\"");
    // The text includes the start of duplicata 003, so only the amount of 002, the duplicata
    // before it, changes.
    QTest::newRow("amount") << proc
                            << QStringLiteral("<vDup>1500.00</vDup>\n        </dup>\n        <dup>\n          "
                                              "<nDup>003</nDup>")
                            << QStringLiteral("<vDup>1.500,00</vDup>\n        </dup>\n        <dup>\n          "
                                              "<nDup>003</nDup>")
                            << QStringLiteral("valor inválido na duplicata 002: \"1.500,00\"");
    // € lies outside Latin-1; the reason names the column and the code point.
    QTest::newRow("not Latin-1") << bare << QStringLiteral("José da Conceição Araújo")
                                 << QStringLiteral("José da Conceição Araújo €")
                                 << QStringLiteral("O campo NOME_SACADO contém o caractere \"€\" (U+20AC), que o banco "
                                                   "de dados não aceita. Nada foi gravado.");
    QTest::newRow("return note") << bare << QStringLiteral("<finNFe>1</finNFe>") << QStringLiteral("<finNFe>4</finNFe>")
                                 << QStringLiteral(
                                        "finalidade 4, devolução: só nota normal ou complementar gera duplicatas");
    QTest::newRow("homologation") << bare << QStringLiteral("<tpAmb>1</tpAmb>") << QStringLiteral("<tpAmb>2</tpAmb>")
                                  << QStringLiteral("nota emitida em ambiente de homologação, sem valor fiscal");
    // "4244/" plus "PARCELA-0001" makes 17 characters, over the 15 the reason gives.
    QTest::newRow("title number too long")
        << bare << QStringLiteral("<nDup>001</nDup>") << QStringLiteral("<nDup>PARCELA-0001</nDup>")
        << QStringLiteral("o número do título 4244/PARCELA-0001 passa de 15 caracteres");
    // A separate file declaring a DOCTYPE or entities, refused whole.
    QTest::newRow("entity expansion") << QStringLiteral("entidades-expansao.xml") << QString() << QString()
                                      << QStringLiteral(
                                             "o arquivo declara DOCTYPE ou entidades, o que uma NF-e não tem");
}

void TestInvoiceImport::refusedFileLeavesDatabaseUnchanged()
{
    QFETCH(QString, base);
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QString, reason);
    // Payer 1 takes the smallest key, so new payers come after it.
    m_db.addPayer(1, QStringLiteral("JÁ CADASTRADO"), QStringLiteral("11144477735"));
    // boa.xml is an unchanged copy of whichever of 4243 and 4244 is not base, so the good files
    // never hold the note the refused one was made from.
    const QString refused = variant(m_db, QStringLiteral("recusada.xml"), base, from, to);
    // Good files before and after the refused one.
    const ImportRun run
        = importFiles({ nfePath(QStringLiteral("nfe-4245-alfanumerico.xml")), refused,
                          variant(m_db, QStringLiteral("boa.xml"),
                              base == QLatin1String("nfe-4243-proc.xml") ? QStringLiteral("nfe-4244-cpf.xml")
                                                                         : QStringLiteral("nfe-4243-proc.xml"),
                              QString(), QString()) },
            true);
    // Three notes in file order: 4245, the refused copy, and boa.xml.
    QCOMPARE(run.notes.size(), 3);
    // Broken XML adds where the reader stopped.
    QVERIFY2(run.notes.at(1).refusal.startsWith(reason), qPrintable(run.notes.at(1).refusal));
    QVERIFY(!run.notes.at(0).refused());
    QVERIFY(!run.notes.at(2).refused());
    // One line for each duplicata the file holds, one for a file unread.
    QCOMPARE(run.notes.at(1).lines.size(), qMax<qsizetype>(1, run.notes.at(1).note.duplicatas.size()));
    for (const ImportLine& line : run.notes.at(1).lines) {
        QCOMPARE(line.action, ImportAction::Refused);
        QCOMPARE(line.file, QStringLiteral("recusada.xml"));
    }
    // Only the good files' titles and payers.
    const int expectedTitles = 2 + (base == QLatin1String("nfe-4243-proc.xml") ? 1 : 3);
    QCOMPARE(count(m_db, QStringLiteral("titulo")), expectedTitles);
    // Payer 1 plus one new payer for each of the two good files.
    QCOMPARE(count(m_db, QStringLiteral("sacado")), 3);
    QCOMPARE(run.totals().refusedFiles, 1);
}

// Each row as row_to_json text, titles by COD_TITULO and then payers by COD_SACADO, so comparing
// two lists catches a change in any column of any row.
QStringList TestInvoiceImport::tableRows()
{
    QStringList rows;
    for (const char* sql : { "SELECT row_to_json(t)::text FROM varnel.titulo t ORDER BY \"COD_TITULO\"",
             "SELECT row_to_json(s)::text FROM varnel.sacado s ORDER BY \"COD_SACADO\"" }) {
        QSqlQuery q = m_db.exec(QLatin1String(sql));
        while (q.next())
            rows << q.value(0).toString();
    }
    return rows;
}

void TestInvoiceImport::cancelledNoteNeverEntered_data()
{
    // files are given in order to the command; situations follow the order of the printed lines.
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("situations"); // how each printed line ends
    const QString novo = QStringLiteral("incluída, sacado novo");
    const QString own = QStringLiteral("não incluída: nota cancelada, protocolo 141240000099901");
    // 4246 carries its own cancellation: its three lines are not entered, and then 4244 goes in
    // with a new payer.
    QTest::newRow("cancellation inside the note's file") << QStringList { QStringLiteral("nfe-4246-cancelada.xml"),
        QStringLiteral("nfe-4244-cpf.xml") } << QStringList { own, own, own, novo };
    const QString cancelled = QStringLiteral("não incluída: nota cancelada, protocolo 141240000077777");
    const QString event = QStringLiteral(
        "nada a fazer: nota cancelada, protocolo 141240000077777; a nota, em nfe-4243-proc.xml, não é incluída");
    QTest::newRow("note, then its cancellation") << QStringList { QStringLiteral("nfe-4243-proc.xml"),
        QStringLiteral("evento-cancelamento.xml"), QStringLiteral("nfe-4244-cpf.xml") }
                                                 << QStringList { cancelled, cancelled, cancelled, event, novo };
    // Whether the event comes before or after the note changes only the order of the lines; either
    // way 4243 is not entered.
    QTest::newRow("cancellation, then its note") << QStringList { QStringLiteral("evento-cancelamento.xml"),
        QStringLiteral("nfe-4243-proc.xml"), QStringLiteral("nfe-4244-cpf.xml") }
                                                 << QStringList { event, cancelled, cancelled, cancelled, novo };
}

void TestInvoiceImport::cancelledNoteNeverEntered()
{
    QFETCH(QStringList, files);
    QFETCH(QStringList, situations);
    QStringList args { QStringLiteral("importar-nfe") };
    for (const QString& f : files)
        args << nfePath(f);
    // The command prints one line per duplicata or event, then the totals.
    const CliRun run = cli(args);
    QCOMPARE(run.status, 0);
    // Split on newlines, dropping empty lines.
    const QStringList lines = run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // There must be more lines than situations, since the totals follow.
    QVERIFY2(lines.size() > situations.size(), qPrintable(run.out));
    // Columns are separated by two spaces, so each situation follows "  ".
    for (int i = 0; i < situations.size(); ++i)
        QVERIFY2(lines.at(i).endsWith(QStringLiteral("  ") + situations.at(i)), qPrintable(lines.at(i)));
    QVERIFY(run.out.contains(QStringLiteral("\nNotas canceladas, não incluídas: 1\n")));
    // Only the other note went in; the cancelled note's buyer was not made.
    QCOMPARE(m_db.scalar(QStringLiteral("SELECT string_agg(\"NUM_TITULO\", ',') FROM varnel.titulo")).toString(),
        QStringLiteral("4244/001"));
    // Only the 4244 buyer is a payer.
    QCOMPARE(count(m_db, QStringLiteral("sacado")), 1);
}

void TestInvoiceImport::cancellationImportedLater()
{
    // Three titles of 4243 and one of 4244.
    importFiles({ nfePath(QStringLiteral("nfe-4243-proc.xml")), nfePath(QStringLiteral("nfe-4244-cpf.xml")) });
    QCOMPARE(count(m_db, QStringLiteral("titulo")), 4);
    // 4243/002 went to the factoring company in remittance 7.
    m_db.exec(QStringLiteral("UPDATE varnel.titulo SET \"STATUS\" = 'E', \"REMESSA\" = 7, "
                             "\"DATA_REMESSA\" = '2024-05-12' WHERE \"NUM_TITULO\" = '4243/002'"));
    // The expected end state is every row as before, except that 4243/001 and 4243/003 go from A
    // to I. 4243/002 keeps STATUS E, remittance 7 and its date, and retired titles stay in the
    // table.
    QStringList expected = tableRows();
    for (QString& row : expected) {
        if (row.contains(QLatin1String("\"NUM_TITULO\":\"4243/001\""))
            || row.contains(QLatin1String("\"NUM_TITULO\":\"4243/003\"")))
            row.replace(QLatin1String("\"STATUS\":\"A\""), QLatin1String("\"STATUS\":\"I\""));
    }

    // The cancellation event alone, through the command. Status 3 means the run finished but a
    // sent title needs the user's action, beside 0 for success and 1 for a refused file elsewhere
    // in this file.
    const CliRun run = cli({ QStringLiteral("importar-nfe"), nfePath(QStringLiteral("evento-cancelamento.xml")) });
    // Done, but with something the user must act on.
    QCOMPARE(run.status, 3);
    const QString head = QStringLiteral("evento-cancelamento.xml  NF 4243  parcela ");
    const QString name = QStringLiteral("COMÉRCIO DE TECIDOS SÃO JOÃO LTDA  ");
    const QString why = QStringLiteral("nota cancelada, protocolo 141240000077777");
    // The event's lines list the note's duplicatas, and two extra total lines count the retired
    // and the sent titles.
    QCOMPARE(run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts),
        QStringList({
            head + QStringLiteral("001  venc. 10/06/2024  R$ 1.500,00  ") + name + QStringLiteral("excluída: ") + why,
            head + QStringLiteral("002  venc. 10/07/2024  R$ 1.500,00  ") + name
                + QStringLiteral("não alterada, enviada na remessa 7: ") + why + QStringLiteral("; avise a factoring"),
            head + QStringLiteral("003  venc. 09/08/2024  R$ 1.500,00  ") + name + QStringLiteral("excluída: ") + why,
            QStringLiteral("Títulos incluídos: 0 (R$ 0,00)"),
            QStringLiteral("Sacados incluídos: 0"),
            QStringLiteral("Duplicatas já importadas, ignoradas: 0"),
            QStringLiteral("Arquivos recusados: 0 de 1"),
            QStringLiteral("Títulos de notas canceladas excluídos: 2"),
            QStringLiteral("Títulos de notas canceladas já enviados, não alterados: 1"),
        }));
    // The warning goes to standard error, with one line per sent title and its remittance.
    QCOMPARE(run.err,
        QStringLiteral("Atenção: títulos de notas canceladas já foram enviados à factoring e não foram alterados. "
                       "Avise a factoring:\nRemessa 7: 4243/002 (nota cancelada, protocolo 141240000077777)\n"));
    // The open titles retired, the sent one and everything else as it was.
    QCOMPARE(tableRows(), expected);
}

void TestInvoiceImport::eventsThatChangeNothing_data()
{
    // The event file, and the first line the command is expected to print for it.
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("line");
    // A correction letter is ignored; only a cancellation changes titles.
    QTest::newRow("correction letter") << QStringLiteral("evento-carta-correcao.xml")
                                       << QStringLiteral("evento-carta-correcao.xml  NF 4243  ignorado: evento 110110 "
                                                         "(Carta de Correção registrada), só o cancelamento muda os "
                                                         "títulos");
    // A cancellation for 4244, which was never imported, has nothing to retire.
    QTest::newRow("note never imported")
        << QStringLiteral("evento-lote-4244.xml")
        << QStringLiteral("evento-lote-4244.xml  NF 4244  nada a fazer: nota não importada (nota cancelada, "
                          "protocolo 141240000066666)");
}

void TestInvoiceImport::eventsThatChangeNothing()
{
    QFETCH(QString, file);
    QFETCH(QString, line);
    // 4243 is imported first, so the events have a note to match.
    importFiles({ nfePath(QStringLiteral("nfe-4243-proc.xml")) });
    const QStringList before = tableRows();
    const CliRun run = cli({ QStringLiteral("importar-nfe"), nfePath(file) });
    QCOMPARE(run.status, 0);
    // Only the first printed line is compared; the totals follow it.
    QCOMPARE(run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts).value(0), line);
    QVERIFY(run.out.contains(QStringLiteral("\nEventos sem efeito: 1\n")));
    QCOMPARE(run.err, QString());
    // No row changes in either case.
    QCOMPARE(tableRows(), before);
}

void TestInvoiceImport::companyCnpjStoredWithPunctuation()
{
    QVERIFY(m_db.clear());
    // The masked company CNPJ still matches the issuer's bare number in the note.
    addCompany(m_db, QStringLiteral("11.222.333/0001-81"));
    QCOMPARE(importFiles({ nfePath(QStringLiteral("nfe-4244-cpf.xml")) }).totals().titles, 1);

    // Without the company's CNPJ nothing can be told to be the company's own.
    QVERIFY(m_db.clear());
    // With an empty CNPJ the note is refused with a reason pointing to the settings, and nothing
    // is written.
    addCompany(m_db, QString());
    const ImportRun run = importFiles({ nfePath(QStringLiteral("nfe-4244-cpf.xml")) });
    QCOMPARE(run.notes.first().refusal, QStringLiteral("o CNPJ da empresa não está informado (Configurações)"));
    QCOMPARE(count(m_db, QStringLiteral("titulo")), 0);
}

void TestInvoiceImport::newPayerKeyTakenInsideTheNotesTransaction()
{
    // Another station saved payer 3 after this one computed 3 as the next
    // key: inside a transaction the clash must not abort it.
    m_db.addPayer(2, QStringLiteral("DOIS"), QStringLiteral("11144477735"));
    // With payer 2 the largest, the next key is 3.
    PayerStore store(*m_dtm);
    auto key = store.nextKey();
    QVERIFY(key);
    QCOMPARE(*key, 3);
    // Another station's row takes key 3 before this one inserts.
    m_db.addPayer(3, QStringLiteral("TRES"), QStringLiteral("52998224725"));
    {
        Transaction tx(*m_dtm);
        QVERIFY(tx.active());
        Payer p;
        p.COD_SACADO = *key;
        p.NOME_SACADO = QStringLiteral("NOVO");
        p.CPF_CNPJ = QStringLiteral("98765432100");
        p.STATUS = QStringLiteral("A");
        // insert() meets the clash on 3 and is expected to take the next free key, 4, and return
        // it.
        auto saved = store.insert(p);
        QVERIFY2(saved, saved ? "" : qPrintable(saved.error().fullText()));
        QCOMPARE(*saved, 4);
        // A statement after the clash still runs, so the transaction was not aborted. In
        // PostgreSQL a failed statement makes every later one fail until rollback.
        QVERIFY(RunSql(*m_dtm, QStringLiteral("select 1")));
        // After the commit, payer 4 is read back below.
        QVERIFY(tx.commit());
    }
    QCOMPARE(
        m_db.scalar(QStringLiteral("SELECT \"NOME_SACADO\" FROM varnel.sacado WHERE \"COD_SACADO\" = 4")).toString(),
        QStringLiteral("NOVO"));
}

void TestInvoiceImport::secondStationWaitsAndSkips()
{
    // Another station is importing the same note: it holds the buyer's lock
    // and has written the payer and the titles, not yet committed.
    {
        // A separate connection plays the other station.
        auto station = m_db.newDtm();
        QVERIFY(station->isConnected());
        Transaction tx(*station);
        QVERIFY(tx.active());
        // The lock key is "varnel.nfe." followed by the buyer's bare number, hashed with hashtext.
        // A transaction-level advisory lock is held until that transaction ends.
        QVERIFY(RunSql(*station, QStringLiteral("select pg_advisory_xact_lock(hashtext(:k))"),
            { { QStringLiteral("k"), QStringLiteral("varnel.nfe.45789632000114") } }));
        // Written inside the open transaction, so other connections cannot see these rows until
        // the commit.
        QVERIFY(RunSql(*station,
            QStringLiteral("INSERT INTO varnel.sacado (\"COD_SACADO\", \"NOME_SACADO\", "
                           "\"CPF_CNPJ\", \"STATUS\") VALUES (1, 'TECIDOS', '45789632000114', 'A')")));
        for (const char* n : { "4243/001", "4243/002", "4243/003" }) {
            QVERIFY(RunSql(*station,
                QStringLiteral("INSERT INTO varnel.titulo (\"NUM_TITULO\", \"NOTA_FISCAL\", \"COD_SACADO\", "
                               "\"CPF_CNPJ\", \"TIPO_TITULO\", \"STATUS\") VALUES (:n, '4243', 1, '45789632000114', "
                               "'DP', 'A')"),
                { { QStringLiteral("n"), QLatin1String(n) } }));
        }

        QProcess process;
        // The command runs as its own process, so this test can commit while the command waits.
        startCli(process, { QStringLiteral("importar-nfe"), nfePath(QStringLiteral("nfe-4243-proc.xml")) });
        QVERIFY(process.waitForStarted());
        // Wait until the command is queued behind the lock, then commit.
        QDeadlineTimer deadline(60000);
        int waiting = 0;
        // Polls every 20 ms, for at most 60 s, for an ungranted advisory lock in this database:
        // the command waiting for the buyer's lock.
        while (!deadline.hasExpired() && process.state() == QProcess::Running) {
            waiting = m_db.scalar(QStringLiteral("SELECT count(*) FROM pg_locks WHERE locktype = 'advisory' "
                                                 "AND NOT granted AND database = (SELECT oid FROM pg_database "
                                                 "WHERE datname = current_database())"))
                          .toInt();
            // Stops polling as soon as the command is seen waiting.
            if (waiting > 0)
                break;
            QThread::msleep(20);
        }
        // Exactly one waiter, the command; 0 here means it never waited.
        QCOMPARE(waiting, 1);
        // Ending the transaction releases the lock, and the command then sees the committed
        // titles.
        QVERIFY(tx.commit());
        QVERIFY(process.waitForFinished(60000));
        const QString out = QString::fromUtf8(process.readAllStandardOutput());
        QCOMPARE(process.exitCode(), 0);
        // All three duplicatas are reported as already imported.
        QCOMPARE(out.count(QStringLiteral("  já importada\n")), 3);
    }
    // Nothing was duplicated: only the other station's three titles and one payer exist.
    QCOMPARE(count(m_db, QStringLiteral("titulo")), 3);
    QCOMPARE(count(m_db, QStringLiteral("sacado")), 1);
}

void TestInvoiceImport::connectionLostBeforeWriting()
{
    // The server ends the program's connection while the review is shown:
    // the import connects again and writes every note once.
    const QStringList files = { nfePath(QStringLiteral("nfe-4243-proc.xml")),
        nfePath(QStringLiteral("nfe-4244-cpf.xml")), nfePath(QStringLiteral("nfe-4245-alfanumerico.xml")) };
    InvoiceImportService service(*m_dtm);
    auto run = service.read(files);
    QVERIFY(run);
    QVERIFY(service.review(*run));
    // The backend pid of m_dtm's own connection.
    auto pid = RunSql(*m_dtm, QStringLiteral("select pg_backend_pid()"));
    QVERIFY(pid && pid->next());
    // Ended after the review and before import(); pg_terminate_backend returns true when the
    // signal was sent.
    QVERIFY(m_db.scalar(QStringLiteral("select pg_terminate_backend(:p)"), { { QStringLiteral("p"), pid->value(0) } })
                .toBool());
    // import() must connect again. All six titles and three payers arrive, and no note is refused.
    service.import(*run);
    QCOMPARE(run->totals().refusedFiles, 0);
    QCOMPARE(run->totals().titles, 6);
    QCOMPARE(count(m_db, QStringLiteral("titulo")), 6);
    QCOMPARE(count(m_db, QStringLiteral("sacado")), 3);
}

void TestInvoiceImport::connectionLostWhileWriting()
{
    // The command waits for the lock on the second note's buyer when the
    // server ends its connection: that note is refused with the reason, the
    // third goes in on a new connection, and running the command again
    // enters the second alone.
    const QStringList args = { QStringLiteral("importar-nfe"), nfePath(QStringLiteral("nfe-4243-proc.xml")),
        nfePath(QStringLiteral("nfe-4244-cpf.xml")), nfePath(QStringLiteral("nfe-4245-alfanumerico.xml")) };
    // Another station's connection, which takes the lock on 4244's buyer.
    auto station = m_db.newDtm();
    {
        Transaction tx(*station);
        QVERIFY(tx.active());
        // The lock that 4244 needs, held while the command runs.
        QVERIFY(RunSql(*station, QStringLiteral("select pg_advisory_xact_lock(hashtext(:k))"),
            { { QStringLiteral("k"), QStringLiteral("varnel.nfe.98765432100") } }));
        QProcess process;
        startCli(process, args);
        QVERIFY(process.waitForStarted());
        QVariant waiting;
        // Polls every 20 ms, for up to 60 s, for the pid of a backend waiting on an advisory lock:
        // the command's connection, blocked on 4244.
        for (QDeadlineTimer deadline(60000); !deadline.hasExpired() && waiting.isNull(); QThread::msleep(20))
            waiting = m_db.scalar(QStringLiteral("SELECT pid FROM pg_locks WHERE locktype = 'advisory' AND NOT granted "
                                                 "AND database = (SELECT oid FROM pg_database "
                                                 "WHERE datname = current_database())"));
        QVERIFY(!waiting.isNull());
        // Ends the command's connection while it waits.
        QVERIFY(m_db.scalar(QStringLiteral("select pg_terminate_backend(:p)"), { { QStringLiteral("p"), waiting } })
                    .toBool());
        QVERIFY(process.waitForFinished(60000));
        const QString out = QString::fromUtf8(process.readAllStandardOutput());
        // Exit 1 because one note was refused.
        QCOMPARE(process.exitCode(), 1);
        QVERIFY2(out.contains(QStringLiteral("NF 4244  parcela 001  venc. 11/06/2024  R$ 350,50  JOSÉ DA CONCEIÇÃO "
                                             "ARAÚJO  recusada: ")),
            qPrintable(out));
        // Three lines of 4243 and two of 4245, each with a new payer; 4244's line is refused
        // instead.
        QCOMPARE(out.count(QStringLiteral("incluída, sacado novo")), 5);
    }
    // 4243's three titles and 4245's two.
    QCOMPARE(count(m_db, QStringLiteral("titulo")), 5);
    // A second run skips 4243 and 4245 and enters 4244.
    const CliRun again = cli(args);
    QCOMPARE(again.status, 0);
    QCOMPARE(again.out.count(QStringLiteral("  já importada\n")), 5);
    QCOMPARE(again.out.count(QStringLiteral("incluída, sacado novo")), 1);
    // 6 titles and 3 payers, as one uninterrupted run would leave.
    QCOMPARE(count(m_db, QStringLiteral("titulo")), 6);
    QCOMPARE(count(m_db, QStringLiteral("sacado")), 3);
}

QProcessEnvironment TestInvoiceImport::cliEnvironment()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // VARNEL_HOME points the command at the test's program folder; the rest of the system
    // environment passes through unchanged.
    env.insert(QStringLiteral("VARNEL_HOME"), m_db.home().path());
    return env;
}

void TestInvoiceImport::startCli(QProcess& p, const QStringList& args)
{
    p.setProcessEnvironment(cliEnvironment());
    // VARNEL_CLI_PATH is a path given to the build.
    p.start(QStringLiteral(VARNEL_CLI_PATH), args);
}

CliRun TestInvoiceImport::cli(const QStringList& args)
{
    // RunCli waits for the command and returns its status and output.
    return RunCli(QStringLiteral(VARNEL_CLI_PATH), args, cliEnvironment());
}

void TestInvoiceImport::commandLine()
{
    const QString a = nfePath(QStringLiteral("nfe-4243-proc.xml"));
    const QString cte = nfePath(QStringLiteral("cte.xml"));
    // One file of three duplicatas gives one line each, then four total lines.
    const CliRun first = cli({ QStringLiteral("importar-nfe"), a });
    QCOMPARE(first.status, 0);
    QCOMPARE(first.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts),
        QStringList({
            QStringLiteral("nfe-4243-proc.xml  NF 4243  parcela 001  venc. 10/06/2024  R$ 1.500,00  COMÉRCIO DE "
                           "TECIDOS SÃO JOÃO LTDA  incluída, sacado novo"),
            QStringLiteral("nfe-4243-proc.xml  NF 4243  parcela 002  venc. 10/07/2024  R$ 1.500,00  COMÉRCIO DE "
                           "TECIDOS SÃO JOÃO LTDA  incluída, sacado novo"),
            QStringLiteral("nfe-4243-proc.xml  NF 4243  parcela 003  venc. 09/08/2024  R$ 1.500,00  COMÉRCIO DE "
                           "TECIDOS SÃO JOÃO LTDA  incluída, sacado novo"),
            QStringLiteral("Títulos incluídos: 3 (R$ 4.500,00)"),
            QStringLiteral("Sacados incluídos: 1"),
            QStringLiteral("Duplicatas já importadas, ignoradas: 0"),
            QStringLiteral("Arquivos recusados: 0 de 1"),
        }));

    // Imported again: skipped, still a success.
    const CliRun again = cli({ QStringLiteral("importar-nfe"), a });
    // A skipped note is not a failure, so the status stays 0.
    QCOMPARE(again.status, 0);
    QCOMPARE(again.out.count(QStringLiteral("  já importada\n")), 3);

    // A refused file fails the run; the other files still go in.
    const CliRun mixed = cli({ QStringLiteral("importar-nfe"), cte, nfePath(QStringLiteral("nfe-4244-cpf.xml")) });
    // Status 1 for a refused file, yet 4244 is still entered.
    QCOMPARE(mixed.status, 1);
    // A refused file's line has only the file name and reason, without note or duplicata columns.
    QVERIFY2(mixed.out.startsWith(QStringLiteral("cte.xml  recusada: não é uma NF-e (elemento cteProc)\n")),
        qPrintable(mixed.out));
    QVERIFY(mixed.out.contains(QStringLiteral("NF 4244  parcela 001  venc. 11/06/2024  R$ 350,50  JOSÉ DA CONCEIÇÃO "
                                              "ARAÚJO  incluída, sacado novo")));
    QVERIFY(mixed.out.contains(QStringLiteral("Arquivos recusados: 1 de 2")));
    // 4243's three titles from the first run, plus 4244/001.
    QCOMPARE(count(m_db, QStringLiteral("titulo")), 4);
}

void TestInvoiceImport::commandLineUsage_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("status");
    // 2 for a usage error: no file, or an unknown option.
    QTest::newRow("no file") << QStringList { QStringLiteral("importar-nfe") } << 2;
    QTest::newRow("unknown option") << QStringList { QStringLiteral("importar-nfe"), QStringLiteral("--todas") } << 2;
    // 1 for a file that cannot be read, the same status a refused file gives.
    QTest::newRow("missing file") << QStringList { QStringLiteral("importar-nfe"), QStringLiteral("/nao/existe.xml") }
                                  << 1;
}

void TestInvoiceImport::commandLineUsage()
{
    QFETCH(QStringList, args);
    QFETCH(int, status);
    const CliRun run = cli(args);
    QCOMPARE(run.status, status);
    // No title is written in any case.
    QCOMPARE(count(m_db, QStringLiteral("titulo")), 0);
    // Usage errors must write a message to standard error.
    if (status == 2)
        QVERIFY(!run.err.isEmpty());
}

// QTEST_GUILESS_MAIN makes only a QCoreApplication; no widgets are used here.
QTEST_GUILESS_MAIN(TestInvoiceImport)
#include "tst_invoiceimport.moc"
