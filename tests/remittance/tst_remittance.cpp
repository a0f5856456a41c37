// The generation of a remittance and its export file against the real
// database: numbering, marking, the file, all-or-nothing and two workstations.

#include "RemittanceFixture.h"
#include "common/Files.h"
#include "data/ParametersRecord.h"
#include "data/TDTM.h"
#include "remittance/ExportFileWriter.h"
#include "remittance/PendingFiles.h"
#include "remittance/RemittanceService.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QTest>
#include <QWaitCondition>
#include <atomic>
#include <thread>

using namespace RemittanceFixture;

// Qt Test runs each private slot as a test in declaration order. initTestCase runs once, and init
// runs before every test and every data row. Each slot ending in _data supplies named rows to the
// slot of the same name, which reads them with QFETCH.
class TestRemittance : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void fileNameAndValueTexts_data();
    void fileNameAndValueTexts();
    void amountText_data();
    void amountText();
    void encodingKeepsLatin1AndReferencesTheRest();
    void layoutOfOneRow();

    void goldenFile();
    void counter41GivesRemittance42();
    void twoPayersInOneFile();
    void emptyCounterStartsAtOne();
    void noCompanyRowChangesNothing();
    void noTitleChosenChangesNothing();
    void failureLeavesEverythingAsItWas_data();
    void failureLeavesEverythingAsItWas();
    void failedCommitRemovesTheFile();
    void titleSentElsewhereStopsTheRemittance();
    void titleWithoutPayerCommitsNothing();
    void payerWithoutNumberCommitsNothing();
    void recordFileAndFolderModes();
    void fileNameTakenCommitsNothing_data();
    void fileNameTakenCommitsNothing();
    void companyDocumentNamesTheFile_data();
    void companyDocumentNamesTheFile();
    void counterHeldElsewhereGivesUp_data();
    void counterHeldElsewhereGivesUp();
    void searchRules_data();
    void searchRules();
    void twoWorkstationsAtOnce_data();
    void twoWorkstationsAtOnce();

private:
    // Returns the code it was given, so callers can use the call inline.
    int addPayerFull(int code, const QString& name, const QString& document);
    // Nothing of a remittance is left: the counter, the titles, Pendentes.
    void verifyNothingChanged(int counterValue, int openTitles);
    // One database is shared by all tests. It is created once in initTestCase and emptied by init,
    // so no test may rely on rows left by another.
    TestDatabase m_db;
};

// Callers pass the counter they set with addCompany and the number of titles they created. The
// REMESSA check expects zero outright, so it holds only when no title was made with a remittance
// number already in it.
void TestRemittance::verifyNothingChanged(int counterValue, int openTitles)
{
    QCOMPARE(counter(m_db), counterValue);
    QCOMPARE(countStatus(m_db, QStringLiteral("A")), openTitles);
    QCOMPARE(
        m_db.scalar(QStringLiteral("SELECT count(*) FROM varnel.titulo WHERE \"REMESSA\" IS NOT NULL")).toInt(), 0);
    QCOMPARE(pendentesEntries(m_db), QStringList());
}

void TestRemittance::initTestCase()
{
    // If initTestCase fails, QTest skips every test, and the database error is printed with the
    // failure.
    QVERIFY2(m_db.create(), qPrintable(m_db.error()));
}

void TestRemittance::init()
{
    // Runs before each data row too, so rows of one data-driven test never see each other's
    // titles, counter or files.
    QVERIFY(clearAll(m_db));
    resetPendentes(m_db);
}

int TestRemittance::addPayerFull(int code, const QString& name, const QString& document)
{
    m_db.addPayer(code, name, document);
    // Fills the address fields, so rows written for this payer have full data; :c is bound from
    // the map to the payer code.
    m_db.exec(QStringLiteral("UPDATE varnel.sacado SET \"ENDERECO\" = 'RUA DAS FLORES, 10', \"BAIRRO\" = 'CENTRO', "
                             "\"CEP\" = '80020-310', \"CIDADE\" = 'CURITIBA', \"ESTADO\" = 'PR', "
                             "\"FONE\" = '(41)3222-1010' WHERE \"COD_SACADO\" = :c"),
        { { QStringLiteral("c"), code } });
    return code;
}

void TestRemittance::fileNameAndValueTexts_data()
{
    // Eleven digits are padded with leading zeros to fourteen. For example, "12345678909" gets
    // three zeros and gives "00012345678909_42.xml". Outer blanks are trimmed, an empty document
    // gives fourteen zeros, and a longer one is kept whole.
    QTest::addColumn<QString>("cnpj");
    QTest::addColumn<int>("remessa");
    QTest::addColumn<QString>("name");
    QTest::newRow("cnpj") << QStringLiteral("11222333000181") << 42 << QStringLiteral("11222333000181_42.xml");
    QTest::newRow("cpf") << QStringLiteral("12345678909") << 42 << QStringLiteral("00012345678909_42.xml");
    QTest::newRow("blanks") << QStringLiteral(" 12345678909 ") << 1000 << QStringLiteral("00012345678909_1000.xml");
    QTest::newRow("empty") << QString() << 7 << QStringLiteral("00000000000000_7.xml");
    QTest::newRow("long") << QStringLiteral("1234567890123456") << 3 << QStringLiteral("1234567890123456_3.xml");
}

void TestRemittance::fileNameAndValueTexts()
{
    QFETCH(QString, cnpj);
    QFETCH(int, remessa);
    QFETCH(QString, name);
    QCOMPARE(ExportFileWriter::FileName(cnpj, remessa), name);
}

void TestRemittance::amountText_data()
{
    // Amounts use a comma for decimals, with no grouping, no trailing zeros and no exponent.
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("whole") << 1500.0 << QStringLiteral("1500");
    QTest::newRow("one decimal") << 1500.5 << QStringLiteral("1500,5");
    QTest::newRow("below one") << 0.75 << QStringLiteral("0,75");
    // 0.1 + 0.2 is not exactly 0.3 as a double, yet the text must come out as "0,3".
    QTest::newRow("float sum") << (0.1 + 0.2) << QStringLiteral("0,3");
    QTest::newRow("2000.00") << 2000.00 << QStringLiteral("2000");
    QTest::newRow("grouping never") << 1234567.89 << QStringLiteral("1234567,89");
    QTest::newRow("negative") << -42.1 << QStringLiteral("-42,1");
    QTest::newRow("zero") << 0.0 << QStringLiteral("0");
    // Fifteen significant digits: twelve before the comma leave three after it, so .345678 rounds
    // to ,346.
    QTest::newRow("15 digits") << 123456789012.345678 << QStringLiteral("123456789012,346");
    QTest::newRow("small") << 0.000012 << QStringLiteral("0,000012");
    QTest::newRow("large") << 1e16 << QStringLiteral("10000000000000000");
}

void TestRemittance::amountText()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(ExportFileWriter::AmountText(value), text);
}

void TestRemittance::encodingKeepsLatin1AndReferencesTheRest()
{
    // Letters found in Latin-1 each become their single byte.
    QCOMPARE(ExportFileWriter::EncodeWindows1252(QStringLiteral("Conceição")), QByteArray("Concei\xe7\xe3o"));
    // The euro sign and Œ are outside Latin-1 but inside Windows-1252, so each still becomes one
    // byte.
    QCOMPARE(ExportFileWriter::EncodeWindows1252(QStringLiteral("€ Œ")), QByteArray("\x80 \x8c"));
    // C1 controls (only another tool can put them in a Latin-1 database),
    // characters beyond Windows-1252 and beyond the BMP become references.
    QCOMPARE(ExportFileWriter::EncodeWindows1252(QString(QChar(0x81)) + QChar(0x9d)), QByteArray("&#129;&#157;"));
    QCOMPARE(ExportFileWriter::EncodeWindows1252(QStringLiteral("a\u0141b")), QByteArray("a&#321;b"));
    QCOMPARE(ExportFileWriter::EncodeWindows1252(QString::fromUcs4(U"x\U0001F600")), QByteArray("x&#128512;"));
    // Only &, < and the double quote are escaped; > and the single quote stay as they are.
    QCOMPARE(ExportFileWriter::EscapeAttribute(QStringLiteral("A&B <C> \"D\" 'E'")),
        QStringLiteral("A&amp;B &lt;C> &quot;D&quot; 'E'"));
    // Midnight prints the date alone; any other time adds hours, minutes and seconds.
    QCOMPARE(ExportFileWriter::DateText({ QDate(2019, 3, 5), QTime(0, 0) }), QStringLiteral("05/03/2019"));
    QCOMPARE(ExportFileWriter::DateText({ QDate(2019, 3, 5), QTime(14, 30) }), QStringLiteral("05/03/2019 14:30:00"));
}

void TestRemittance::layoutOfOneRow()
{
    // A row with only a name and an amount shows how empty fields are written.
    ExportRow row;
    row.NOME_SACADO = QStringLiteral("Ana \u0141");
    row.VALOR_TITULO = 10.5;
    const QByteArray bytes = ExportFileWriter::Build({ row });
    const QList<QByteArray> all = lines(bytes);
    // One row gives 71 lines, and three rows give 73 in counter41GivesRemittance42, so the file
    // has 70 fixed lines plus one line per row.
    QCOMPARE(all.size(), 71);
    for (const QByteArray& line : all)
        QVERIFY(line.endsWith('\r'));
    // The file must not start with a UTF-8 byte order mark.
    QVERIFY(!bytes.startsWith("\xef\xbb\xbf"));
    QCOMPARE(all.at(0), QByteArray("<?xml version=\"1.0\"?>\r"));
    // The schema opening line carries 151 trailing blanks, and the comparison is byte for byte.
    QCOMPARE(all.at(2), QByteArray(" <s:Schema id=\"RowsetSchema\">") + QByteArray(151, ' ') + '\r');
    // Attributes appear in a fixed order, from NOTA_FISCAL through NOME_SACADO. Empty fields still
    // appear as empty attributes, the amount uses a comma, and Ł appears as its reference.
    QCOMPARE(all.at(68),
        QByteArray("  <z:row NOTA_FISCAL=\"\" VALOR_TITULO=\"10,5\" VENCIMENTO=\"\" DATA_ENTRADA=\"\" "
                   "TIPO_TITULO=\"\" NUM_TITULO=\"\" FONE=\"\" ESTADO=\"\" CIDADE=\"\" CEP=\"\" BAIRRO=\"\" "
                   "ENDERECO=\"\" CPF_CNPJ=\"\" NOME_SACADO=\"Ana &#321;\"/>\r"));
    // The closing tag keeps a blank before the carriage return.
    QCOMPARE(all.at(70), QByteArray("</xml> \r"));
}

void TestRemittance::goldenFile()
{
    // One title of each kind: a duplicata of a payer whose name holds "&",
    // a cheque without invoice of a payer whose name holds "ç", and a
    // promissory note with a time of day and an amount computed in floating
    // point.
    addCompany(m_db, 41);
    addPayerFull(1, QStringLiteral("TECIDOS & CIA LTDA"), QStringLiteral("98765432000198"));
    addPayerFull(2, QStringLiteral("JOÃO DA CONCEIÇÃO"), QStringLiteral("52998224725"));
    // Quotes and angle brackets in the address, and a null phone, exercise escaping and empty
    // attributes in the golden output.
    m_db.exec(QStringLiteral("UPDATE varnel.sacado SET \"ENDERECO\" = 'RUA \"A\", 10 <FUNDOS>', \"FONE\" = NULL "
                             "WHERE \"COD_SACADO\" = 2"));
    QList<int> codes;
    codes << m_db.addTitle({ { QStringLiteral("NUM_TITULO"), QStringLiteral("1001/1") },
        { QStringLiteral("TIPO_TITULO"), QStringLiteral("DP") }, { QStringLiteral("DATA_ENTRADA"), QDate(2019, 3, 5) },
        { QStringLiteral("VENCIMENTO"), QDate(2019, 4, 5) }, { QStringLiteral("VALOR_TITULO"), 1530.75 },
        { QStringLiteral("COD_SACADO"), 1 }, { QStringLiteral("CPF_CNPJ"), QStringLiteral("98765432000198") },
        { QStringLiteral("NOTA_FISCAL"), QStringLiteral("1001") } });
    codes << m_db.addTitle({ { QStringLiteral("NUM_TITULO"), QStringLiteral("000123") },
        { QStringLiteral("TIPO_TITULO"), QStringLiteral("CH") }, { QStringLiteral("DATA_ENTRADA"), QDate(2019, 3, 5) },
        { QStringLiteral("VENCIMENTO"), QDate(2019, 5, 20) }, { QStringLiteral("VALOR_TITULO"), 2000.0 },
        { QStringLiteral("COD_SACADO"), 2 }, { QStringLiteral("CPF_CNPJ"), QStringLiteral("52998224725") },
        { QStringLiteral("COMP"), QStringLiteral("018") }, { QStringLiteral("BANCO"), QStringLiteral("001") },
        { QStringLiteral("AGENCIA"), QStringLiteral("3456") }, { QStringLiteral("CHEQUE"), QStringLiteral("000123") },
        { QStringLiteral("C3"), QStringLiteral("7") }, { QStringLiteral("CONTA"), QStringLiteral("12345-6") } });
    codes << m_db.addTitle({ { QStringLiteral("NUM_TITULO"), QStringLiteral("NP-77") },
        { QStringLiteral("TIPO_TITULO"), QStringLiteral("NP") }, { QStringLiteral("DATA_ENTRADA"), QDate(2019, 3, 4) },
        { QStringLiteral("VALOR_TITULO"), 0.1 + 0.2 }, { QStringLiteral("COD_SACADO"), 2 },
        { QStringLiteral("NOTA_FISCAL"), QStringLiteral("") } });
    // The due date is set in SQL after the insert so that it carries a time of day. The file must
    // then print it with the time.
    m_db.exec(QStringLiteral("UPDATE varnel.titulo SET \"VENCIMENTO\" = '2019-06-10 14:30:00' "
                             "WHERE \"NUM_TITULO\" = 'NP-77'"));
    // addTitle returns -1 when an insert fails.
    QVERIFY(!codes.contains(-1));

    auto dtm = m_db.newDtm();
    RemittanceService service(*dtm);
    // The date is given explicitly. Calls that leave it out mark titles with the current date, as
    // counter41GivesRemittance42 checks.
    auto result = service.generate(codes, QDate(2019, 3, 6));
    QVERIFY2(result.ok(), qPrintable(result.ok() ? QString() : result.error().fullText()));
    QFile file(result->filePath);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray actual = file.readAll();

    // The golden file is found through VARNEL_SOURCE_DIR, so the test needs that variable to point
    // at the source tree.
    const QString goldenPath
        = qEnvironmentVariable("VARNEL_SOURCE_DIR") + QStringLiteral("/tests/remittance/golden/11222333000181_42.xml");
    // With VARNEL_UPDATE_GOLDEN set, the golden file is first overwritten with the actual output.
    // The comparison that follows then passes by construction, and the new golden file has to be
    // checked by eye.
    if (qEnvironmentVariableIsSet("VARNEL_UPDATE_GOLDEN")) {
        QFile out(goldenPath);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(actual);
    }
    QFile golden(goldenPath);
    QVERIFY2(golden.open(QIODevice::ReadOnly), qPrintable(goldenPath));
    const QByteArray expected = golden.readAll();
    // The company CNPJ plus the counter 41 + 1 gives the name.
    QCOMPARE(QFileInfo(result->filePath).fileName(), QStringLiteral("11222333000181_42.xml"));
    if (actual != expected) {
        // A readable difference: the first line that differs, blanks shown
        // as '·' and the line ends as \r.
        const QList<QByteArray> a = actual.split('\n');
        const QList<QByteArray> e = expected.split('\n');
        const auto show
            = [](QByteArray line) { return QString::fromLatin1(line.replace(' ', "\xb7").replace('\r', "\\r")); };
        for (qsizetype i = 0; i < std::max(a.size(), e.size()); ++i) {
            // When one file is shorter, the missing line is shown as "<no line>" so the first
            // extra line still counts as a difference.
            const QByteArray al = a.value(i, "<no line>");
            const QByteArray el = e.value(i, "<no line>");
            if (al != el) {
                // The counts subtract one for the piece that follows the last newline.
                qWarning().noquote() << "line" << i + 1 << "differs\n expected:" << show(el)
                                     << "\n actual:  " << show(al) << "\n lines: expected" << e.size() - 1 << "actual"
                                     << a.size() - 1;
                break;
            }
        }
        QFAIL("the export file differs from the golden file");
    }
}

void TestRemittance::counter41GivesRemittance42()
{
    // The counter starts at 41, so the next remittance must be 42.
    addCompany(m_db, 41);
    addPayerFull(1, QStringLiteral("ANA"), QStringLiteral("52998224725"));
    QList<int> codes;
    for (int i = 0; i < 3; ++i)
        codes << m_db.addTitle(
            { { QStringLiteral("COD_SACADO"), 1 }, { QStringLiteral("NUM_TITULO"), QString::number(i) } });
    // This title is not passed to generate and must stay open and unnumbered.
    const int untouched = m_db.addTitle({ { QStringLiteral("COD_SACADO"), 1 } });

    auto dtm = m_db.newDtm();
    // Reading the parameters before generate shows 41. The check after it shows the object's own
    // copy also moved to 42, not only the database row.
    QCOMPARE(dtm->qyParametros().value(QStringLiteral("SEQUENCIAL_REMESSA")).toInt(), 41);
    auto result = RemittanceService(*dtm).generate(codes);
    QVERIFY(result.ok());
    QCOMPARE(result->number, 42);
    QCOMPARE(result->titles, 3);
    QCOMPARE(counter(m_db), 42);
    QCOMPARE(dtm->qyParametros().value(QStringLiteral("SEQUENCIAL_REMESSA")).toInt(), 42);
    // The three chosen titles must be marked sent, with number 42 and today's date. The date is
    // cast to timestamp to match the column, and the untouched title is left out of the count.
    QCOMPARE(
        m_db.scalar(QStringLiteral("SELECT count(*) FROM varnel.titulo WHERE \"STATUS\" = 'E' AND \"REMESSA\" = 42 "
                                   "AND \"DATA_REMESSA\" = CAST(:d AS timestamp) AND \"COD_TITULO\" <> :u"),
                { { QStringLiteral("d"), QDate::currentDate() }, { QStringLiteral("u"), untouched } })
            .toInt(),
        3);
    QCOMPARE(countStatus(m_db, QStringLiteral("A")), 1);
    QVERIFY(result->filePath.endsWith(QStringLiteral("_42.xml")));
    // Pendentes holds exactly one file, named from the company CNPJ.
    QCOMPARE(pendentesEntries(m_db), QStringList { QStringLiteral("11222333000181_42.xml") });
    QFile file(result->filePath);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> all = lines(file.readAll());
    // 70 fixed lines plus three rows make 73.
    QCOMPARE(all.size(), 73);
    int rowLines = 0;
    for (const QByteArray& l : all)
        rowLines += l.startsWith("  <z:row ") ? 1 : 0;
    QCOMPARE(rowLines, 3);
}

void TestRemittance::twoPayersInOneFile()
{
    // A counter of 0 gives remittance number 1.
    addCompany(m_db, 0);
    addPayerFull(1, QStringLiteral("PRIMEIRO PAGADOR"), QStringLiteral("52998224725"));
    addPayerFull(2, QStringLiteral("SEGUNDO PAGADOR"), QStringLiteral("98765432000198"));
    const QList<int> codes = { m_db.addTitle({ { QStringLiteral("COD_SACADO"), 1 } }),
        m_db.addTitle({ { QStringLiteral("COD_SACADO"), 2 } }) };
    auto dtm = m_db.newDtm();
    auto result = RemittanceService(*dtm).generate(codes);
    QVERIFY(result.ok());
    QCOMPARE(result->number, 1);
    // Both payers' titles go into a single file, not one file per payer.
    QCOMPARE(pendentesEntries(m_db).size(), 1);
    QFile file(result->filePath);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // Each row carries its own payer's document and name, followed directly by the end of the row.
    QVERIFY(bytes.contains("CPF_CNPJ=\"52998224725\" NOME_SACADO=\"PRIMEIRO PAGADOR\"/>"));
    QVERIFY(bytes.contains("CPF_CNPJ=\"98765432000198\" NOME_SACADO=\"SEGUNDO PAGADOR\"/>"));
}

void TestRemittance::emptyCounterStartsAtOne()
{
    // Even with the counter given as -1, the first remittance is number 1 and the counter is
    // stored as 1.
    addCompany(m_db, -1);
    addPayerFull(1, QStringLiteral("ANA"), QStringLiteral("52998224725"));
    auto dtm = m_db.newDtm();
    auto result = RemittanceService(*dtm).generate({ m_db.addTitle({ { QStringLiteral("COD_SACADO"), 1 } }) });
    QVERIFY(result.ok());
    QCOMPARE(result->number, 1);
    QCOMPARE(counter(m_db), 1);
}

void TestRemittance::noCompanyRowChangesNothing()
{
    // No addCompany here, so the parameters table has no row at all.
    addPayerFull(1, QStringLiteral("ANA"), QStringLiteral("52998224725"));
    const int code = m_db.addTitle({ { QStringLiteral("COD_SACADO"), 1 } });
    auto dtm = m_db.newDtm();
    auto result = RemittanceService(*dtm).generate({ code });
    QVERIFY(!result.ok());
    QVERIFY2(result.error().message.contains(QStringLiteral("Configurações")), qPrintable(result.error().message));
    // generate must not create the missing parameters row.
    QCOMPARE(m_db.scalar(QStringLiteral("SELECT count(*) FROM varnel.parametros")).toInt(), 0);
    QCOMPARE(m_db.scalar(QStringLiteral("SELECT \"STATUS\" FROM varnel.titulo")).toString(), QStringLiteral("A"));
    // Hidden files are listed too, so no temporary file may remain in Pendentes either.
    QVERIFY(QDir(pendentes(m_db)).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

void TestRemittance::noTitleChosenChangesNothing()
{
    addCompany(m_db, 41);
    auto dtm = m_db.newDtm();
    // An empty selection is refused with this exact message, before the counter or any file is
    // touched.
    auto result = RemittanceService(*dtm).generate({});
    QVERIFY(!result.ok());
    QCOMPARE(result.error().message, QStringLiteral("Nenhum Título Marcado para Gerar Arquivo!"));
    QCOMPARE(counter(m_db), 41);
    QVERIFY(pendentesEntries(m_db).isEmpty());
}

void TestRemittance::failureLeavesEverythingAsItWas_data()
{
    QTest::addColumn<bool>("plainFile");
    QTest::newRow("Pendentes is a plain file") << true;
    QTest::newRow("Pendentes missing") << false;
}

void TestRemittance::failureLeavesEverythingAsItWas()
{
    QFETCH(bool, plainFile);
    addCompany(m_db, 41);
    addPayerFull(1, QStringLiteral("ANA"), QStringLiteral("52998224725"));
    const QList<int> codes = { m_db.addTitle({ { QStringLiteral("COD_SACADO"), 1 } }),
        m_db.addTitle({ { QStringLiteral("COD_SACADO"), 1 } }) };
    // Pendentes is removed and then either replaced by a plain file or left missing. Both cases
    // make writing the export file fail.
    const QString path = pendentes(m_db);
    QVERIFY(QDir(path).removeRecursively());
    if (plainFile) {
        // Nothing can be written below it, not even by root.
        QVERIFY(m_db.home().write(QStringLiteral("Pendentes"), "not a folder"));
    }

    auto dtm = m_db.newDtm();
    auto result = RemittanceService(*dtm).generate(codes);
    QVERIFY(!result.ok());
    QVERIFY(!result.error().message.isEmpty());
    // Both the stored counter and the object's copy of the parameters must still read 41 after the
    // failure.
    QCOMPARE(counter(m_db), 41);
    QCOMPARE(dtm->qyParametros().value(QStringLiteral("SEQUENCIAL_REMESSA")).toInt(), 41);
    QCOMPARE(countStatus(m_db, QStringLiteral("A")), 2);
    // Neither the number nor the date of a remittance may remain on any title.
    QCOMPARE(m_db.scalar(QStringLiteral("SELECT count(*) FROM varnel.titulo WHERE \"REMESSA\" IS NOT NULL "
                                        "OR \"DATA_REMESSA\" IS NOT NULL"))
                 .toInt(),
        0);
    // The plain file keeps its content. A missing folder is not created by the failed run.
    QCOMPARE(QFileInfo(path).isFile(), plainFile);
    QCOMPARE(QFileInfo::exists(path), plainFile);
    if (plainFile)
        QCOMPARE(m_db.home().read(QStringLiteral("Pendentes")), QByteArray("not a folder"));

    // The connection is still good for the next try.
    resetPendentes(m_db);
    QVERIFY(RemittanceService(*dtm).generate(codes).ok());
    QCOMPARE(counter(m_db), 42);
}

void TestRemittance::failedCommitRemovesTheFile()
{
    // A check that the database makes only at commit time: the file was
    // already in place and must go again.
    addCompany(m_db, 41);
    addPayerFull(1, QStringLiteral("ANA"), QStringLiteral("52998224725"));
    const QList<int> codes = { m_db.addTitle({ { QStringLiteral("COD_SACADO"), 1 } }) };
    // A deferred constraint trigger fires only at commit. Any update of a title then raises the
    // exception after the file has been written.
    m_db.exec(QStringLiteral("CREATE FUNCTION varnel.refuse_at_commit() RETURNS trigger LANGUAGE plpgsql AS "
                             "$$ BEGIN RAISE EXCEPTION 'recusado na confirmacao'; END $$"));
    m_db.exec(QStringLiteral("CREATE CONSTRAINT TRIGGER refuse_at_commit AFTER UPDATE ON varnel.titulo "
                             "DEFERRABLE INITIALLY DEFERRED FOR EACH ROW EXECUTE FUNCTION varnel.refuse_at_commit()"));
    auto dtm = m_db.newDtm();
    auto result = RemittanceService(*dtm).generate(codes);
    // The trigger and function are dropped before any check. A failing QVERIFY returns from the
    // test early and would otherwise leave them in the shared database.
    m_db.exec(QStringLiteral("DROP TRIGGER refuse_at_commit ON varnel.titulo"));
    m_db.exec(QStringLiteral("DROP FUNCTION varnel.refuse_at_commit()"));
    QVERIFY(!result.ok());
    QVERIFY2(result.error().message.contains(QStringLiteral("recusado na confirmacao")),
        qPrintable(result.error().fullText()));
    // Counter, titles and Pendentes must all be as before the run.
    QCOMPARE(counter(m_db), 41);
    QCOMPARE(countStatus(m_db, QStringLiteral("A")), 1);
    QCOMPARE(pendentesEntries(m_db), QStringList());
}

void TestRemittance::titleSentElsewhereStopsTheRemittance()
{
    addCompany(m_db, 41);
    addPayerFull(1, QStringLiteral("ANA"), QStringLiteral("52998224725"));
    const QList<int> codes = {
        m_db.addTitle({ { QStringLiteral("COD_SACADO"), 1 }, { QStringLiteral("NUM_TITULO"), QStringLiteral("T-1") } }),
        m_db.addTitle({ { QStringLiteral("COD_SACADO"), 1 }, { QStringLiteral("NUM_TITULO"), QStringLiteral("T-2") } }),
        m_db.addTitle({ { QStringLiteral("COD_SACADO"), 1 }, { QStringLiteral("NUM_TITULO"), QStringLiteral("T-3") } })
    };
    // Another workstation sent T-2 after this one listed it.
    m_db.exec(
        QStringLiteral("UPDATE varnel.titulo SET \"STATUS\" = 'E', \"REMESSA\" = 41 WHERE \"NUM_TITULO\" = 'T-2'"));
    auto dtm = m_db.newDtm();
    auto result = RemittanceService(*dtm).generate(codes);
    QVERIFY(!result.ok());
    // The message must name T-2 and must not name T-1, which was still open.
    QVERIFY2(result.error().message.contains(QStringLiteral("T-2")), qPrintable(result.error().message));
    QVERIFY(!result.error().message.contains(QStringLiteral("T-1")));
    QCOMPARE(counter(m_db), 41);
    // T-1 and T-3 stay open; T-2 keeps its status from the other station.
    QCOMPARE(countStatus(m_db, QStringLiteral("A")), 2);
    QVERIFY(pendentesEntries(m_db).isEmpty());
}

void TestRemittance::titleWithoutPayerCommitsNothing()
{
    // Marked but never written into the file, the title would be lost.
    addCompany(m_db, 41);
    addPayerFull(1, QStringLiteral("ANA"), QStringLiteral("52998224725"));
    const QList<int> codes = { m_db.addTitle({ { QStringLiteral("COD_SACADO"), 1 } }),
        m_db.addTitle({ { QStringLiteral("NUM_TITULO"), QStringLiteral("SEM-SACADO") } }) };
    auto dtm = m_db.newDtm();
    auto result = RemittanceService(*dtm).generate(codes);
    QVERIFY(!result.ok());
    QVERIFY2(result.error().message.contains(QStringLiteral("SEM-SACADO")), qPrintable(result.error().message));
    verifyNothingChanged(41, 2);
}

// A payer retired while its title was open (by an older version, or
// another station in between) has no number for the file.
void TestRemittance::payerWithoutNumberCommitsNothing()
{
    addCompany(m_db, 41);
    addPayerFull(1, QStringLiteral("ANA"), QStringLiteral("52998224725"));
    // The second payer gets an empty document and is then set to status E.
    addPayerFull(2, QStringLiteral("RETIRADO"), QString());
    m_db.exec(QStringLiteral("UPDATE varnel.sacado SET \"STATUS\" = 'E' WHERE \"COD_SACADO\" = 2"));
    const QList<int> codes = { m_db.addTitle({ { QStringLiteral("COD_SACADO"), 1 } }),
        m_db.addTitle(
            { { QStringLiteral("COD_SACADO"), 2 }, { QStringLiteral("NUM_TITULO"), QStringLiteral("SEM-CPF") } }) };
    auto dtm = m_db.newDtm();
    auto result = RemittanceService(*dtm).generate(codes);
    QVERIFY(!result.ok());
    // The exact message names the title and says that no file was made.
    QCOMPARE(result.error().message,
        QStringLiteral("O sacado do título SEM-CPF não tem CPF/CNPJ (foi excluído). Nenhum arquivo foi gerado."));
    verifyNothingChanged(41, 2);
    // A refused remittance also leaves no record in varnel.remessa.
    QCOMPARE(m_db.scalar(QStringLiteral("SELECT count(*) FROM varnel.remessa")).toInt(), 0);
}

// Each remittance leaves its record; its file and the working folders are
// its owner's only (they hold payers' CPF/CNPJ, names and addresses).
void TestRemittance::recordFileAndFolderModes()
{
    addCompany(m_db, 41);
    addPayerFull(1, QStringLiteral("ANA"), QStringLiteral("52998224725"));
    const QList<int> codes
        = { m_db.addTitle({ { QStringLiteral("COD_SACADO"), 1 }, { QStringLiteral("VALOR_TITULO"), 100.25 } }),
              m_db.addTitle({ { QStringLiteral("COD_SACADO"), 1 }, { QStringLiteral("VALOR_TITULO"), 50.5 } }) };
    // Pendentes is first opened to group and others, so the check below shows that
    // CreateWorkingFolder narrows an existing folder as well as creating a new one.
    QVERIFY(QFile::setPermissions(pendentes(m_db),
        QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther
            | QFile::ExeOther));
    QVERIFY(CreateWorkingFolder(pendentes(m_db)));
    const QString enviados = m_db.home().path() + QStringLiteral("Enviados");
    // Enviados is removed first, so here CreateWorkingFolder makes a new folder.
    QDir(enviados).removeRecursively();
    QVERIFY(CreateWorkingFolder(enviados));
    // Both folders must end with owner read, write and execute, and with the group and other bits
    // in the mask cleared.
    for (const QString& folder : { pendentes(m_db), enviados })
        QCOMPARE(QFileInfo(folder).permissions() & QFileDevice::Permissions(0x7077),
            QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    auto dtm = m_db.newDtm();
    auto result = RemittanceService(*dtm).generate(codes);
    QVERIFY2(result.ok(), result.ok() ? "" : qPrintable(result.error().fullText()));
    // The export file itself gets owner read and write and nothing for group or others.
    QCOMPARE(QFileInfo(result->filePath).permissions() & QFileDevice::Permissions(0x7077),
        QFile::ReadOwner | QFile::WriteOwner);

    // The record holds the number, a 32-character token, the station name cut to 63 characters,
    // the file name, the title count and the total. The total is 100.25 + 50.5 = 150.75, read back
    // as text so no rounding hides a difference.
    QSqlQuery record = m_db.exec(QStringLiteral("SELECT \"REMESSA\", length(\"TOKEN\"), \"ESTACAO\", \"ARQUIVO\", "
                                                "\"QTDE_TITULOS\", \"VALOR_TOTAL\"::text, \"ARMAZENADA_EM\" IS NULL "
                                                "FROM varnel.remessa"));
    QVERIFY(record.next());
    QCOMPARE(record.value(0).toInt(), 42);
    QCOMPARE(record.value(1).toInt(), 32);
    QCOMPARE(record.value(2).toString(), dtm->settings().station.left(63));
    QCOMPARE(record.value(3).toString(), QStringLiteral("11222333000181_42.xml"));
    QCOMPARE(record.value(4).toInt(), 2);
    QCOMPARE(record.value(5).toString(), QStringLiteral("150.75"));
    QVERIFY(record.value(6).toBool());
    // Exactly one record is written for the one remittance.
    QVERIFY(!record.next());
}

void TestRemittance::fileNameTakenCommitsNothing_data()
{
    QTest::addColumn<QString>("folder");
    QTest::newRow("already sent") << QStringLiteral("Enviados");
    QTest::newRow("still pending") << QStringLiteral("Pendentes");
}

// A counter moved back (a restored database) gives a number whose file
// exists: nothing is committed and the message names the file.
void TestRemittance::fileNameTakenCommitsNothing()
{
    QFETCH(QString, folder);
    addCompany(m_db, 41);
    addPayerFull(1, QStringLiteral("ANA"), QStringLiteral("52998224725"));
    const QList<int> codes = { m_db.addTitle({ { QStringLiteral("COD_SACADO"), 1 } }) };
    // A file for number 42 already sits in the named folder, which is the number this run would
    // take.
    const QString taken = folder + QLatin1Char('/') + kCompanyCnpj + QStringLiteral("_42.xml");
    QVERIFY(m_db.home().write(taken, "the real remittance 42"));
    auto dtm = m_db.newDtm();
    auto result = RemittanceService(*dtm).generate(codes);
    QVERIFY(!result.ok());
    // The message names the file by its full native path.
    QVERIFY2(result.error().message.contains(QDir::toNativeSeparators(m_db.home().file(taken))),
        qPrintable(result.error().message));
    // The existing file must not be overwritten.
    QCOMPARE(m_db.home().read(taken), QByteArray("the real remittance 42"));
    // The test removes the file itself, because verifyNothingChanged requires Pendentes to be
    // empty.
    QFile::remove(m_db.home().file(taken));
    verifyNothingChanged(41, 1);
}

void TestRemittance::companyDocumentNamesTheFile_data()
{
    QTest::addColumn<QString>("cnpj");
    QTest::addColumn<QString>("fileName"); // empty: refused
    // Blanks, dots, slashes and dashes are dropped and letters kept, and the result is padded to
    // fourteen. "../../x" leaves only x, giving thirteen zeros and x. A backslash, a colon or an
    // inner blank makes the document refused, and "." leaves nothing and gives fourteen zeros.
    QTest::newRow("digits") << QStringLiteral("11222333000181") << QStringLiteral("11222333000181_42.xml");
    QTest::newRow("with its mask") << QStringLiteral(" 11.222.333/0001-81 ") << QStringLiteral("11222333000181_42.xml");
    QTest::newRow("letters and digits") << QStringLiteral("12ABC34501DE35") << QStringLiteral("12ABC34501DE35_42.xml");
    QTest::newRow("a CPF") << QStringLiteral("529.982.247-25") << QStringLiteral("00052998224725_42.xml");
    QTest::newRow("up and out") << QStringLiteral("../../x") << QStringLiteral("0000000000000x_42.xml");
    QTest::newRow("a folder") << QStringLiteral("..\\x") << QString();
    QTest::newRow("a drive") << QStringLiteral("C:\\x") << QString();
    QTest::newRow("inner blank") << QStringLiteral("1122 333000181") << QString();
    QTest::newRow("hidden") << QStringLiteral(".") << QStringLiteral("00000000000000_42.xml");
}

void TestRemittance::companyDocumentNamesTheFile()
{
    QFETCH(QString, cnpj);
    QFETCH(QString, fileName);
    addCompany(m_db, 41);
    m_db.exec(QStringLiteral("UPDATE varnel.parametros SET \"CNPJ_EMPRESA\" = :c"), { { QStringLiteral("c"), cnpj } });
    addPayerFull(1, QStringLiteral("ANA"), QStringLiteral("52998224725"));
    const QList<int> codes = { m_db.addTitle({ { QStringLiteral("COD_SACADO"), 1 } }) };
    auto dtm = m_db.newDtm();
    auto result = RemittanceService(*dtm).generate(codes);
    // A refused document leaves Varnel.ini as the only file in the home folder, so no file was
    // written outside Pendentes either.
    if (fileName.isEmpty()) {
        QVERIFY(!result.ok());
        QVERIFY2(result.error().message.contains(QStringLiteral("Configurações")), qPrintable(result.error().message));
        verifyNothingChanged(41, 1);
        QCOMPARE(QDir(m_db.home().path()).entryList(QDir::Files | QDir::Hidden),
            QStringList { QStringLiteral("Varnel.ini") });
        return;
    }
    // result is tested through its bool conversion, the same test as ok().
    QVERIFY2(result.ok(), result ? "" : qPrintable(result.error().fullText()));
    QCOMPARE(pendentesEntries(m_db), QStringList { fileName });
}

void TestRemittance::counterHeldElsewhereGivesUp_data()
{
    QTest::addColumn<bool>("leftBehind"); // a hidden file to settle first
    QTest::newRow("generating") << false;
    QTest::newRow("settling a file left behind") << true;
}

// Another station's generation holds the counter row: this one waits, but
// only so long, and then changes nothing.
void TestRemittance::counterHeldElsewhereGivesUp()
{
    QFETCH(bool, leftBehind);
    addCompany(m_db, 41);
    addPayerFull(1, QStringLiteral("ANA"), QStringLiteral("52998224725"));
    const QList<int> codes = { m_db.addTitle({ { QStringLiteral("COD_SACADO"), 1 } }) };
    // A hidden temporary name for remittance 41, as a crashed earlier run would leave it.
    const QString hidden = QStringLiteral("Pendentes/.") + kCompanyCnpj + QStringLiteral("_41.xml.tmp");
    if (leftBehind)
        QVERIFY(m_db.home().write(hidden, "left by a crash"));
    auto dtm = m_db.newDtm();
    // BEGIN and a no-op update on the test's own connection hold the parameters row lock until
    // ROLLBACK. The service uses its own connection and has to wait for it.
    m_db.exec(QStringLiteral("BEGIN"));
    m_db.exec(QStringLiteral("UPDATE varnel.parametros SET \"SEQUENCIAL_REMESSA\" = \"SEQUENCIAL_REMESSA\""));
    RemittanceService service(*dtm);
    // A short wait keeps the test quick. The refusal comes once the wait runs out.
    service.setLockWait(std::chrono::milliseconds(300));
    auto result = service.generate(codes);
    // Releases the lock before any check, since a failing QVERIFY would return early and leave the
    // row locked.
    m_db.exec(QStringLiteral("ROLLBACK"));
    QVERIFY(!result.ok());
    QCOMPARE(result.error().message,
        QStringLiteral("Outra estação está gerando um arquivo de remessa neste momento. "
                       "Nada foi alterado; tente novamente em instantes."));
    if (leftBehind) {
        // A generation that cannot get the counter must leave the hidden file untouched.
        QCOMPARE(m_db.home().read(hidden), QByteArray("left by a crash"));
        QFile::remove(m_db.home().file(hidden));
    }
    verifyNothingChanged(41, 1);

    // Once the other station is done, the same generation goes through (and
    // the file of the remittance that never was is gone).
    if (leftBehind)
        QVERIFY(m_db.home().write(hidden, "left by a crash"));
    auto again = service.generate(codes);
    QVERIFY2(again.ok(), again ? "" : qPrintable(again.error().fullText()));
    // After the lock is gone, the same service object succeeds with 42, and Pendentes lists only
    // the new file.
    QCOMPARE(pendentesEntries(m_db), QStringList { kCompanyCnpj + QStringLiteral("_42.xml") });
}

void TestRemittance::searchRules_data()
{
    QTest::addColumn<QDate>("start");
    QTest::addColumn<QDate>("end");
    QTest::addColumn<QString>("document");
    QTest::addColumn<QStringList>("numbers");
    const QDate d(2024, 5, 10);
    // Both ends of the date range are included. A start after the end gives nothing, and a
    // document that matches no payer gives nothing rather than every title.
    QTest::newRow("both ends belong") << d << d.addDays(2) << QString()
                                      << QStringList { QStringLiteral("first day"), QStringLiteral("last day"),
                                             QStringLiteral("other payer") };
    QTest::newRow("end before start") << d.addDays(2) << d << QString() << QStringList {};
    QTest::newRow("one payer") << d << d.addDays(2) << QStringLiteral("52998224725")
                               << QStringList { QStringLiteral("first day"), QStringLiteral("last day") };
    QTest::newRow("number of no payer") << d << d.addDays(2) << QStringLiteral("11144477735") << QStringList {};
}

void TestRemittance::searchRules()
{
    QFETCH(QDate, start);
    QFETCH(QDate, end);
    QFETCH(QString, document);
    QFETCH(QStringList, numbers);
    addCompany(m_db, 0);
    addPayerFull(1, QStringLiteral("ANA"), QStringLiteral("52998224725"));
    addPayerFull(2, QStringLiteral("BETA"), QStringLiteral("98765432000198"));
    // Payer 2 is set to status I. The first data row still expects its title, so this status does
    // not hide the payer's open titles.
    m_db.exec(QStringLiteral("UPDATE varnel.sacado SET \"STATUS\" = 'I' WHERE \"COD_SACADO\" = 2"));
    const QDate d(2024, 5, 10);
    const auto add = [&](const QString& num, int payer, const QDate& entry, const QString& status) {
        m_db.addTitle({ { QStringLiteral("NUM_TITULO"), num }, { QStringLiteral("COD_SACADO"), payer },
            { QStringLiteral("DATA_ENTRADA"), entry }, { QStringLiteral("STATUS"), status } });
    };
    add(QStringLiteral("first day"), 1, d, QStringLiteral("A"));
    add(QStringLiteral("before"), 1, d.addDays(-1), QStringLiteral("A"));
    add(QStringLiteral("last day"), 1, d.addDays(2), QStringLiteral("A"));
    add(QStringLiteral("after"), 1, d.addDays(3), QStringLiteral("A"));
    add(QStringLiteral("sent"), 1, d, QStringLiteral("E"));
    add(QStringLiteral("retired"), 1, d, QStringLiteral("I"));
    add(QStringLiteral("other payer"), 2, d.addDays(1), QStringLiteral("A"));
    // A time of day late on the last day still belongs to it.
    m_db.exec(
        QStringLiteral("UPDATE varnel.titulo SET \"DATA_ENTRADA\" = \"DATA_ENTRADA\" + interval '23 hours 59 minutes' "
                       "WHERE \"NUM_TITULO\" = 'last day'"));

    // Each row comes back already chosen for generation, with status A.
    auto dtm = m_db.newDtm();
    auto rows = RemittanceService(*dtm).searchOpenTitles(start, end, document);
    QVERIFY(rows.ok());
    QStringList found;
    for (const SelectionRow& r : *rows) {
        QVERIFY(r.GERAR);
        QCOMPARE(r.STATUS, QStringLiteral("A"));
        found << r.NUM_TITULO;
    }
    found.sort();
    numbers.sort();
    // The list cuts texts to its widths ("other payer" to 10 characters).
    for (QString& n : numbers)
        n = n.left(10);
    QCOMPARE(found, numbers);
}

void TestRemittance::twoWorkstationsAtOnce_data()
{
    QTest::addColumn<QList<int>>("first");
    QTest::addColumn<QList<int>>("second");
    QTest::addColumn<int>("successes");
    // Sharing even one title, code 3 in the overlapping row, lets only one station succeed.
    // Disjoint selections both succeed, taking 42 and 43.
    QTest::newRow("same titles") << QList<int> { 1, 2, 3, 4 } << QList<int> { 1, 2, 3, 4 } << 1;
    QTest::newRow("overlapping") << QList<int> { 1, 2, 3 } << QList<int> { 3, 4, 5 } << 1;
    QTest::newRow("disjoint") << QList<int> { 1, 2 } << QList<int> { 3, 4, 5 } << 2;
}

void TestRemittance::twoWorkstationsAtOnce()
{
    QFETCH(QList<int>, first);
    QFETCH(QList<int>, second);
    QFETCH(int, successes);
    addCompany(m_db, 41);
    addPayerFull(1, QStringLiteral("ANA"), QStringLiteral("52998224725"));
    for (int i = 1; i <= 5; ++i)
        QCOMPARE(m_db.addTitle({ { QStringLiteral("COD_SACADO"), 1 } }), i);

    // Each workstation has its own connection, in its own thread, and both
    // start together.
    std::atomic<int> ready { 0 };
    // Each thread writes only its own slot. The slots are read after both joins.
    struct Outcome {
        bool ok = false;
        int number = 0;
        QString path;
    };
    Outcome outcomes[2];
    // Each station opens its own connection. It counts itself ready and spins until both are
    // ready, so the two generations start together.
    const auto station = [&](int which, QList<int> codes) {
        TDTM dtm;
        if (!dtm.connect())
            return;
        ++ready;
        while (ready.load() < 2)
            std::this_thread::yield();
        auto result = RemittanceService(dtm).generate(codes);
        if (result.ok())
            outcomes[which] = { true, result->number, result->filePath };
    };
    std::thread a(station, 0, first);
    std::thread b(station, 1, second);
    a.join();
    b.join();

    const int ok = int(outcomes[0].ok) + int(outcomes[1].ok);
    QCOMPARE(ok, successes);
    // The counter moves once per success: 42 after one and 43 after two.
    QCOMPARE(counter(m_db), 41 + successes);
    QStringList files;
    QSet<int> numbers;
    for (const Outcome& o : outcomes) {
        if (!o.ok)
            continue;
        numbers.insert(o.number);
        files << QFileInfo(o.path).fileName();
    }
    QCOMPARE(numbers.size(), successes); // distinct numbers
    files.sort();
    // Pendentes holds exactly the files of the successful runs, no more.
    QCOMPARE(pendentesEntries(m_db), files);
    // Nothing marked without a file, no title in two files: each file holds
    // exactly the titles marked with its number, and no other title is marked.
    int written = 0;
    for (const Outcome& o : outcomes) {
        if (!o.ok)
            continue;
        QFile f(o.path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // Rows are counted by their tag, and each file's row count must equal the titles marked
        // with its number.
        const int rows = int(f.readAll().count("<z:row "));
        QCOMPARE(m_db.scalar(QStringLiteral("SELECT count(*) FROM varnel.titulo WHERE \"STATUS\" = 'E' "
                                            "AND \"REMESSA\" = :n"),
                         { { QStringLiteral("n"), o.number } })
                     .toInt(),
            rows);
        written += rows;
    }
    // Every sent title sits in some file, and the rest stay open with no number. In the
    // overlapping case, for example, three rows are written and two titles stay open.
    QCOMPARE(countStatus(m_db, QStringLiteral("E")), written);
    QCOMPARE(m_db.scalar(QStringLiteral("SELECT count(*) FROM varnel.titulo WHERE \"STATUS\" = 'A' "
                                        "AND \"REMESSA\" IS NULL"))
                 .toInt(),
        5 - written);
}

// Provides main with a QCoreApplication and no GUI. The moc output included after it is needed
// because the Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestRemittance)
#include "tst_remittance.moc"
