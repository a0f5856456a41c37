// The CNAB 444 layout in the remittance's one all-or-nothing path: the file
// numbers, the record, the check before the commit, the settings and the
// settling of a hidden .REM file.

#include "RemittanceFixture.h"
#include "common/IniFile.h"
#include "data/TDTM.h"
#include "remittance/PendingFiles.h"
#include "remittance/RemittanceService.h"
#include "remittance/cnab/Cnab444Check.h"

#include <QDir>
#include <QFile>
#include <QTest>

using namespace RemittanceFixture;

namespace {

// Issued by the company of the fixture (11.222.333/0001-81), note 4521, series 001.
const QString kKey = QStringLiteral("35250311222333000181550010000045211123456785");
// The expected file names CB150301.REM and CB150303.REM depend on this date, and every generation
// in these tests is run for it.
const QDate kToday(2025, 3, 15);

} // namespace

// Each test gets a cleared database from init() and drives RemittanceService, Cnab444Check or
// PendingFiles directly. It then checks the written file, the varnel.remessa row, the titles'
// STATUS, the counter and the Pendentes folder.
class TestRemittanceCnab : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void generatesACheckedFileAndItsRecord();
    void fileNumbersGoOnAndSkipTakenNames();
    void faultCommitsNothingAndNamesTitleAndField_data();
    void faultCommitsNothingAndNamesTitleAndField();
    void settingInErrorChangesNothing_data();
    void settingInErrorChangesNothing();
    void hiddenRemFileIsSettledByItsToken_data();
    void hiddenRemFileIsSettledByItsToken();

private:
    void setIni(const QString& section, const QString& key, const QString& value);
    void useCnab();
    QList<int> addTitles();
    void verifyNothingChanged(int counterValue, int openTitles);
    // Created once in initTestCase and shared by every test function, so init() has to clear
    // whatever the previous test left.
    TestDatabase m_db;
};

void TestRemittanceCnab::setIni(const QString& section, const QString& key, const QString& value)
{
    QVERIFY(RemittanceFixture::setIni(m_db, section, key, value));
}

void TestRemittanceCnab::useCnab()
{
    QVERIFY(useCnab444(m_db));
}

// Asserts that a refused generation left no trace: the counter still holds the value given to
// addCompany, the given number of titles are still open ('A'), varnel.remessa is empty and
// Pendentes holds no file.
void TestRemittanceCnab::verifyNothingChanged(int counterValue, int openTitles)
{
    QCOMPARE(counter(m_db), counterValue);
    QCOMPARE(countStatus(m_db, QStringLiteral("A")), openTitles);
    QCOMPARE(m_db.scalar(QStringLiteral("SELECT count(*) FROM varnel.remessa")).toInt(), 0);
    QCOMPARE(pendentesEntries(m_db), QStringList());
}

// A duplicata from an NF-e, a cheque and a promissory note, added out of
// their code order on purpose is not possible; the file orders them by code.
QList<int> TestRemittanceCnab::addTitles()
{
    // Payer 1 has a 14-digit document and payer 2 an 11-digit one, so both kinds of payer document
    // reach the file.
    m_db.addPayer(1, QStringLiteral("José da Conceição Indústria"), QStringLiteral("45723174000110"));
    m_db.addPayer(2, QStringLiteral("Maria Antônia"), QStringLiteral("12345678909"));
    // The UPDATE has no WHERE, so both payers get the same full address.
    m_db.exec(QStringLiteral("UPDATE varnel.sacado SET \"ENDERECO\" = 'Rua São João, 120', \"BAIRRO\" = 'Centro', "
                             "\"CEP\" = '01035-000', \"CIDADE\" = 'São Paulo', \"ESTADO\" = 'SP'"));
    QList<int> codes;
    // codes[0], the duplicata with the NF-e key and issue date; the tests that break a title field
    // always alter this one.
    codes << m_db.addTitle({ { QStringLiteral("NUM_TITULO"), QStringLiteral("4521/1") },
        { QStringLiteral("TIPO_TITULO"), QStringLiteral("DP") }, { QStringLiteral("DATA_ENTRADA"), QDate(2025, 3, 10) },
        { QStringLiteral("VENCIMENTO"), QDate(2025, 4, 14) }, { QStringLiteral("VALOR_TITULO"), 1500.5 },
        { QStringLiteral("COD_SACADO"), 1 }, { QStringLiteral("CPF_CNPJ"), QStringLiteral("45723174000110") },
        { QStringLiteral("NOTA_FISCAL"), QStringLiteral("4521") }, { QStringLiteral("CHAVE_NFE"), kKey },
        { QStringLiteral("EMISSAO_NFE"), QDate(2025, 3, 8) } });
    // codes[1], a cheque, the only title with a BANCO value.
    codes << m_db.addTitle({ { QStringLiteral("NUM_TITULO"), QStringLiteral("CH-000123") },
        { QStringLiteral("TIPO_TITULO"), QStringLiteral("CH") }, { QStringLiteral("DATA_ENTRADA"), QDate(2025, 3, 12) },
        { QStringLiteral("VENCIMENTO"), QDate(2025, 3, 31) }, { QStringLiteral("VALOR_TITULO"), 299.99 },
        { QStringLiteral("COD_SACADO"), 2 }, { QStringLiteral("CPF_CNPJ"), QStringLiteral("12345678909") },
        { QStringLiteral("BANCO"), QStringLiteral("341") } });
    // codes[2], a promissory note of 0.29 with no bank or NF-e fields.
    codes << m_db.addTitle({ { QStringLiteral("NUM_TITULO"), QStringLiteral("NP7") },
        { QStringLiteral("TIPO_TITULO"), QStringLiteral("NP") }, { QStringLiteral("DATA_ENTRADA"), QDate(2025, 3, 14) },
        { QStringLiteral("VENCIMENTO"), QDate(2025, 6, 30) }, { QStringLiteral("VALOR_TITULO"), 0.29 },
        { QStringLiteral("COD_SACADO"), 2 }, { QStringLiteral("CPF_CNPJ"), QStringLiteral("12345678909") } });
    return codes;
}

void TestRemittanceCnab::initTestCase()
{
    QVERIFY2(m_db.create(), qPrintable(m_db.error()));
}

void TestRemittanceCnab::init()
{
    // Runs before each test function: tables and Pendentes are emptied, and Enviados is recreated
    // empty so no earlier file takes a name.
    QVERIFY(clearAll(m_db));
    resetPendentes(m_db);
    QDir(m_db.home().path() + QStringLiteral("Enviados")).removeRecursively();
    QDir().mkpath(m_db.home().path() + QStringLiteral("Enviados"));
    // Every test starts on the xml layout; a test that wants CNAB 444 calls useCnab() itself.
    setIni(QStringLiteral("Remessa"), QStringLiteral("Leiaute"), QStringLiteral("xml"));
}

void TestRemittanceCnab::generatesACheckedFileAndItsRecord()
{
    useCnab();
    // The second argument is the counter's start. With 41 the generation takes number 42, and in
    // the fault tests the 7 must still be there afterwards.
    addCompany(m_db, 41);
    QList<int> codes = addTitles();
    auto dtm = m_db.newDtm();
    RemittanceService service(*dtm);
    // Handed in reverse: the file still holds them in the order of their codes.
    auto made = service.generate({ codes[2], codes[0], codes[1] }, kToday, { QStringLiteral("TC-2025/0042") });
    QVERIFY2(made, qPrintable(made ? QString() : made.error().fullText()));
    QCOMPARE(made->number, 42);
    QCOMPARE(made->layout, QStringLiteral("cnab444"));
    // The suffix is 01 because no CNAB 444 file came before; it matches SEQUENCIAL_ARQUIVO 1
    // below.
    QCOMPARE(QFileInfo(made->filePath).fileName(), QStringLiteral("CB150301.REM"));
    // After a successful generation, Pendentes holds only the visible file and no hidden leftover.
    QCOMPARE(pendentesEntries(m_db), QStringList { QStringLiteral("CB150301.REM") });

    QFile f(made->filePath);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // An empty list of findings means the check found nothing wrong with the bytes as written.
    const auto findings = Cnab444Check::verificar(bytes);
    QVERIFY2(findings.isEmpty(), qPrintable(findings.isEmpty() ? QString() : findings.first().text()));
    const QList<QByteArray> rows = lines(bytes);
    // One header row, one detail row per title and one more row make 5.
    QCOMPARE(rows.size(), 5);
    for (int i = 0; i < 3; ++i)
        QCOMPARE(rows[i + 1].mid(37, 25).trimmed(), QByteArray::number(codes[i]));
    QCOMPARE(rows[1].mid(173, 19).trimmed(), QByteArray("TC-2025/0042"));
    // Only codes[0] has a key, and its detail row carries all 44 characters at offset 394.
    QCOMPARE(rows[1].mid(394, 44), kKey.toLatin1());
    // The header's seven-digit file sequence; 1 here because this is the first 444 file.
    QCOMPARE(rows[0].mid(110, 7), QByteArray("0000001"));

    QSqlQuery record = m_db.exec(QStringLiteral("SELECT \"REMESSA\", \"ARQUIVO\", \"LEIAUTE\", \"SEQUENCIAL_ARQUIVO\", "
                                                "\"TERMO\", \"QTDE_TITULOS\" FROM varnel.remessa"));
    QVERIFY(record.next());
    QCOMPARE(record.value(0).toInt(), 42);
    QCOMPARE(record.value(1).toString(), QStringLiteral("CB150301.REM"));
    QCOMPARE(record.value(2).toString(), QStringLiteral("cnab444"));
    QCOMPARE(record.value(3).toInt(), 1);
    QCOMPARE(record.value(4).toString(), QStringLiteral("TC-2025/0042"));
    QCOMPARE(record.value(5).toInt(), 3);
    // The commit marks all three titles as sent ('E').
    QCOMPARE(countStatus(m_db, QStringLiteral("E")), 3);
}

void TestRemittanceCnab::fileNumbersGoOnAndSkipTakenNames()
{
    useCnab();
    addCompany(m_db, 0);
    QList<int> codes = addTitles();
    auto dtm = m_db.newDtm();
    RemittanceService service(*dtm);
    // Counter 0, so this file is remittance 1 with file sequence 1.
    QVERIFY(service.generate({ codes[0] }, kToday));
    // An XML remittance between them takes a remittance number, not a 444 file number.
    setIni(QStringLiteral("Remessa"), QStringLiteral("Leiaute"), QStringLiteral("xml"));
    // Takes remittance number 2, but the 444 file sequence does not advance; the check below finds
    // its SEQUENCIAL_ARQUIVO null.
    auto xml = service.generate({ codes[1] }, kToday);
    QVERIFY2(xml, qPrintable(xml ? QString() : xml.error().fullText()));
    QCOMPARE(xml->layout, QStringLiteral("xml"));
    // Last year's file of the same day, still in Enviados.
    QVERIFY(m_db.home().write(QStringLiteral("Enviados/CB150302.REM"), "old"));
    setIni(QStringLiteral("Remessa"), QStringLiteral("Leiaute"), QStringLiteral("cnab444"));
    // An empty term; the row is expected to store TERMO as null, not as an empty string.
    auto third = service.generate({ codes[2] }, kToday, { QString() });
    QVERIFY2(third, qPrintable(third ? QString() : third.error().fullText()));
    QCOMPARE(third->number, 3);
    // Worked case: the file sequence is 2, but CB150302.REM is taken, so the name skips to 03
    // while the row still records 2.
    QCOMPARE(QFileInfo(third->filePath).fileName(), QStringLiteral("CB150303.REM"));
    QCOMPARE(
        m_db.scalar(QStringLiteral("SELECT \"SEQUENCIAL_ARQUIVO\" FROM varnel.remessa WHERE \"REMESSA\" = 3")).toInt(),
        2);
    QVERIFY(m_db.scalar(QStringLiteral("SELECT \"TERMO\" FROM varnel.remessa WHERE \"REMESSA\" = 3")).isNull());
    QVERIFY(m_db.scalar(QStringLiteral("SELECT \"SEQUENCIAL_ARQUIVO\" FROM varnel.remessa WHERE \"REMESSA\" = 2"))
                .isNull());
}

void TestRemittanceCnab::faultCommitsNothingAndNamesTitleAndField_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("named");
    // The check catches what the writer cannot see: a key's digit.
    QTest::newRow("key check digit") << QStringLiteral("CHAVE_NFE") << QVariant(kKey.left(43) + QLatin1Char('6'))
                                     << QStringLiteral("chave");
    // Eleven characters; the error is expected to quote the value itself.
    QTest::newRow("number too long") << QStringLiteral("NUM_TITULO") << QVariant(QStringLiteral("12345678901"))
                                     << QStringLiteral("12345678901");
    // An empty column means the value goes in as the term. Twenty characters are one more than the
    // 19 columns the term gets in the detail row.
    QTest::newRow("term too long") << QString() << QVariant(QStringLiteral("T").repeated(20))
                                   << QStringLiteral("termo");
}

void TestRemittanceCnab::faultCommitsNothingAndNamesTitleAndField()
{
    QFETCH(QString, column);
    QFETCH(QVariant, value);
    QFETCH(QString, named);
    useCnab();
    addCompany(m_db, 7);
    QList<int> codes = addTitles();
    QString termo;
    // Only codes[0] is altered; a term fault leaves all three titles as they were.
    if (column == QLatin1String("CHAVE_NFE"))
        m_db.exec(QStringLiteral("UPDATE varnel.titulo SET \"CHAVE_NFE\" = :v WHERE \"COD_TITULO\" = :c"),
            { { QStringLiteral("v"), value }, { QStringLiteral("c"), codes[0] } });
    else if (column == QLatin1String("NUM_TITULO"))
        m_db.exec(QStringLiteral("UPDATE varnel.titulo SET \"NUM_TITULO\" = :v WHERE \"COD_TITULO\" = :c"),
            { { QStringLiteral("v"), value }, { QStringLiteral("c"), codes[0] } });
    else
        termo = value.toString();
    auto dtm = m_db.newDtm();
    RemittanceService service(*dtm);
    auto made = service.generate(codes, kToday, { termo });
    QVERIFY(!made);
    const QString text = made.error().fullText();
    QVERIFY2(text.contains(named, Qt::CaseInsensitive), qPrintable(text));
    // A title-field fault must also name the title's code, while a term fault names no title.
    if (!column.isEmpty())
        QVERIFY2(text.contains(QStringLiteral("código %1").arg(codes[0])), qPrintable(text));
    // The refusal must leave the counter at 7 and all three titles open.
    verifyNothingChanged(7, 3);
}

void TestRemittanceCnab::settingInErrorChangesNothing_data()
{
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::newRow("layout") << QStringLiteral("Remessa") << QStringLiteral("Leiaute") << QStringLiteral("cnab999");
    // An empty Originador under CNAB444 must refuse the generation.
    QTest::newRow("no originator") << QStringLiteral("CNAB444") << QStringLiteral("Originador") << QString();
    QTest::newRow("recourse") << QStringLiteral("CNAB444") << QStringLiteral("Coobrigacao") << QStringLiteral("03");
    QTest::newRow("bank") << QStringLiteral("CNAB444") << QStringLiteral("Banco") << QStringLiteral("61A");
}

void TestRemittanceCnab::settingInErrorChangesNothing()
{
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);
    useCnab();
    // Written after useCnab so the faulty value is the last one put in the settings.
    setIni(section, key, value);
    addCompany(m_db, 7);
    QList<int> codes = addTitles();
    auto dtm = m_db.newDtm();
    RemittanceService service(*dtm);
    auto made = service.generate(codes, kToday);
    QVERIFY(!made);
    // The error must name the settings key that is wrong.
    QVERIFY2(made.error().fullText().contains(key), qPrintable(made.error().fullText()));
    verifyNothingChanged(7, 3);
}

void TestRemittanceCnab::hiddenRemFileIsSettledByItsToken_data()
{
    QTest::addColumn<bool>("recorded");
    QTest::newRow("committed") << true;
    QTest::newRow("never committed") << false;
}

void TestRemittanceCnab::hiddenRemFileIsSettledByItsToken()
{
    QFETCH(bool, recorded);
    addCompany(m_db, 5);
    // The token ties the hidden file to a varnel.remessa row.
    const QString token = PendingFiles::NewToken();
    // Only in the committed case is a row with this token inserted, as remittance 5 with the same
    // file name.
    if (recorded)
        m_db.exec(QStringLiteral("INSERT INTO varnel.remessa (\"REMESSA\", \"TOKEN\", \"ESTACAO\", \"ARQUIVO\", "
                                 "\"QTDE_TITULOS\", \"VALOR_TOTAL\", \"LEIAUTE\", \"SEQUENCIAL_ARQUIVO\") "
                                 "VALUES (5, :t, 'X', 'CB150301.REM', 1, 1, 'cnab444', 1)"),
            { { QStringLiteral("t"), token } });
    // The hidden name is built from the visible name and the token, as a generation would leave it
    // before publishing.
    QVERIFY(m_db.home().write(
        QStringLiteral("Pendentes/") + PendingFiles::HiddenName(QStringLiteral("CB150301.REM"), token), "bytes\r\n"));
    auto dtm = m_db.newDtm();
    // Settling keeps the file under its visible name when a row holds its token, and deletes it
    // when none does.
    auto settled = PendingFiles::SettleInterrupted(*dtm);
    QVERIFY2(settled, qPrintable(settled ? QString() : settled.error().fullText()));
    QCOMPARE(settled->published, recorded ? QStringList { QStringLiteral("CB150301.REM") } : QStringList());
    QCOMPARE(settled->removed, recorded ? QStringList() : QStringList { QStringLiteral("CB150301.REM") });
    // Either way, no hidden file remains: Pendentes holds the published file or nothing.
    QCOMPARE(pendentesEntries(m_db), recorded ? QStringList { QStringLiteral("CB150301.REM") } : QStringList());
}

QTEST_MAIN(TestRemittanceCnab)
#include "tst_remittance_cnab.moc"
