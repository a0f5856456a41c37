// The layout as a setting: [Remessa] Leiaute and [CNAB444] read or refused by
// key, and the factoring company's XML file unchanged behind the layout.

#include "common/IniFile.h"
#include "remittance/ExportLayout.h"
#include "remittance/cnab/Cnab444Settings.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

// A complete cnab444 setup with only the required CNAB444 keys, so the optional keys take their
// defaults. Each key sits on its own LF-ended line, which badSettingNamesTheKey relies on to cut
// one out.
const char* const kGoodCnab = "[Remessa]\nLeiaute=cnab444\n[CNAB444]\nOriginador=00123456789\nBanco=611\n"
                              "NomeBanco=PAULISTA S.A.\n";

// Writes the text unchanged into Varnel.ini inside the temporary folder, truncating any earlier
// file, and returns the path for IniFile.
QString writeIni(const QTemporaryDir& dir, const QByteArray& text)
{
    const QString path = dir.filePath(QStringLiteral("Varnel.ini"));
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(text);
    return path;
}

// Builds one export row. The state, city, CEP and neighbourhood are the same for every row the
// golden file holds.
ExportRow row(const QString& nota, double value, ExportDate due, ExportDate entered, const QString& kind,
    const QString& number, const QString& phone, const QString& street, const QString& document, const QString& name)
{
    ExportRow r;
    r.NOTA_FISCAL = nota;
    r.VALOR_TITULO = value;
    r.VENCIMENTO = due;
    r.DATA_ENTRADA = entered;
    r.TIPO_TITULO = kind;
    r.NUM_TITULO = number;
    r.FONE = phone;
    r.ESTADO = QStringLiteral("PR");
    r.CIDADE = QStringLiteral("CURITIBA");
    r.CEP = QStringLiteral("80020-310");
    r.BAIRRO = QStringLiteral("CENTRO");
    r.ENDERECO = street;
    r.CPF_CNPJ = document;
    r.NOME_SACADO = name;
    return r;
}

} // namespace

// Covers choosing the export layout from the settings and the bytes the XML layout produces.
class TestExportLayout : public QObject {
    Q_OBJECT

private slots:
    void xmlByDefault_data();
    void xmlByDefault();
    void cnabSettingsRead();
    void badSettingNamesTheKey_data();
    void badSettingNamesTheKey();
    void xmlFileUnchanged();
    void xmlCheckFindsACutFile();
};

// Without [Remessa] Leiaute the layout is xml. Section, key and value are all matched without
// regard to case.
void TestExportLayout::xmlByDefault_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::newRow("no file's key") << QByteArray("[Banco]\nBanco=varnel\n");
    QTest::newRow("xml") << QByteArray("[Remessa]\nLeiaute=xml\n");
    QTest::newRow("any case") << QByteArray("[remessa]\nleiaute=XML\n");
}

void TestExportLayout::xmlByDefault()
{
    QFETCH(QByteArray, ini);
    QTemporaryDir dir;
    auto layout = LayoutFromSettings(IniFile(writeIni(dir, ini)));
    QVERIFY(layout.ok());
    // LayoutFromSettings yields a result holding a pointer to the layout, hence the double
    // dereference.
    QCOMPARE((*layout)->name(), QStringLiteral("xml"));
}

void TestExportLayout::cnabSettingsRead()
{
    QTemporaryDir dir;
    const IniFile ini(writeIni(dir, kGoodCnab));
    auto layout = LayoutFromSettings(ini);
    QVERIFY2(layout.ok(), qPrintable(layout.ok() ? QString() : layout.error().message));
    QCOMPARE((*layout)->name(), QStringLiteral("cnab444"));
    // The static_cast is valid only because name() was just checked to be cnab444.
    const Cnab444Settings& s = static_cast<Cnab444ExportLayout&>(**layout).settings();
    QCOMPARE(s.originador, QStringLiteral("00123456789"));
    QCOMPARE(s.banco, QStringLiteral("611"));
    QCOMPARE(s.nomeBanco, QStringLiteral("PAULISTA S.A."));
    // The defaults: with recourse, the face value, the number as text.
    QCOMPARE(s.coobrigacao, QStringLiteral("01"));
    QCOMPARE(s.valorAquisicao, Cnab444Settings::AcquisitionValue::Face);
    QCOMPARE(s.numeroNota, Cnab444Settings::InvoiceNumber::Text);

    // These writes go to the same file and are read back with ReadCnab444Settings directly,
    // without going through the layout choice.
    QVERIFY(ini.writeString(QStringLiteral("CNAB444"), QStringLiteral("Coobrigacao"), QStringLiteral("02")));
    QVERIFY(ini.writeString(QStringLiteral("CNAB444"), QStringLiteral("ValorAquisicao"), QStringLiteral("zero")));
    QVERIFY(ini.writeString(QStringLiteral("CNAB444"), QStringLiteral("NumeroNota"), QStringLiteral("zeros")));
    auto changed = ReadCnab444Settings(ini);
    QVERIFY(changed.ok());
    QCOMPARE(changed->coobrigacao, QStringLiteral("02"));
    QCOMPARE(changed->valorAquisicao, Cnab444Settings::AcquisitionValue::Zero);
    QCOMPARE(changed->numeroNota, Cnab444Settings::InvoiceNumber::Zeros);
}

void TestExportLayout::badSettingNamesTheKey_data()
{
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value"); // empty: the key removed
    // Each row breaks one key and leaves the others as in kGoodCnab, so the error must name
    // exactly the broken key.
    QTest::newRow("unknown layout") << "Remessa"
                                    << "Leiaute"
                                    << "cnab400";
    QTest::newRow("no originator") << "CNAB444"
                                   << "Originador"
                                   << "";
    QTest::newRow("originator with letters") << "CNAB444"
                                             << "Originador"
                                             << "12AB";
    // Twenty-one digits are refused, while the eleven-digit originator in kGoodCnab is read.
    QTest::newRow("originator too long") << "CNAB444"
                                         << "Originador"
                                         << "123456789012345678901";
    QTest::newRow("no bank") << "CNAB444"
                             << "Banco"
                             << "";
    // Two digits are refused, while the three-digit 611 is read.
    QTest::newRow("bank of 2 digits") << "CNAB444"
                                      << "Banco"
                                      << "61";
    QTest::newRow("no bank name") << "CNAB444"
                                  << "NomeBanco"
                                  << "";
    // This 35-character name is refused, while the 13 characters of PAULISTA S.A. are read.
    QTest::newRow("bank name too long") << "CNAB444"
                                        << "NomeBanco"
                                        << "BANCO PAULISTA S.A. DE INVESTIMENTO";
    // A single digit is refused, while 01 and 02 are read.
    QTest::newRow("recourse") << "CNAB444"
                              << "Coobrigacao"
                              << "1";
    QTest::newRow("acquisition value") << "CNAB444"
                                       << "ValorAquisicao"
                                       << "presente";
    QTest::newRow("invoice number") << "CNAB444"
                                    << "NumeroNota"
                                    << "direita";
}

void TestExportLayout::badSettingNamesTheKey()
{
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QTemporaryDir dir;
    QByteArray text(kGoodCnab);
    const QByteArray line = key.toLatin1() + '=';
    // Finds the first "Key=". For Banco that is the Banco line, because it comes before NomeBanco,
    // whose "Banco=" would also match. Keys absent from kGoodCnab aren't found, and nothing is
    // cut.
    const qsizetype at = text.indexOf(line);
    if (at >= 0)
        text.remove(at, text.indexOf('\n', at) + 1 - at);
    const IniFile ini(writeIni(dir, text));
    if (!value.isEmpty())
        QVERIFY(ini.writeString(section, key, value));
    auto layout = LayoutFromSettings(ini);
    QVERIFY(!layout.ok());
    const QString message = layout.error().message;
    // The message must name the setting in "[Section] Key" form, with the section spelled as the
    // row gives it.
    QVERIFY2(message.contains(QStringLiteral("[%1] %2").arg(section, key)), qPrintable(message));
    // Bad settings are refused with RefusedByRule, the same kind the return reader uses for a
    // refused file.
    QVERIFY(layout.error().is(ErrorKind::RefusedByRule));
}

void TestExportLayout::xmlFileUnchanged()
{
    // The rows of the remittance golden file: behind the layout the file is
    // the one the factoring company has always read, byte for byte.
    const ExportDate mar5 { QDate(2019, 3, 5), QTime(0, 0) };
    RemittanceBatch batch;
    // The remittance number and CNPJ give the file name: 42 and 11.222.333/0001-81 become
    // 11222333000181_42.xml, digits only.
    batch.remessa = 42;
    batch.CNPJ_EMPRESA = QStringLiteral("11.222.333/0001-81");
    const QString street2 = QStringLiteral("RUA \"A\", 10 <FUNDOS>");
    const QString name2 = QStringLiteral("JOÃO DA CONCEIÇÃO");
    // Between them the rows carry a sum of doubles that is not exactly 0.3, a due date with a time
    // of day, and text with quotes, angle brackets, an ampersand and accented letters. All of
    // these must reach the file exactly as the golden bytes hold them.
    for (const ExportRow& r : {
             row(QStringLiteral("1001"), 1530.75, { QDate(2019, 4, 5), QTime(0, 0) }, mar5, QStringLiteral("DP"),
                 QStringLiteral("1001/1"), QStringLiteral("(41)3222-1010"), QStringLiteral("RUA DAS FLORES, 10"),
                 QStringLiteral("98765432000198"), QStringLiteral("TECIDOS & CIA LTDA")),
             row(QString(), 0.1 + 0.2, { QDate(2019, 6, 10), QTime(14, 30) }, { QDate(2019, 3, 4), QTime(0, 0) },
                 QStringLiteral("NP"), QStringLiteral("NP-77"), QString(), street2, QStringLiteral("52998224725"),
                 name2),
             row(QString(), 2000.0, { QDate(2019, 5, 20), QTime(0, 0) }, mar5, QStringLiteral("CH"),
                 QStringLiteral("000123"), QString(), street2, QStringLiteral("52998224725"), name2),
         }) {
        RemittanceTitle t;
        t.row = r;
        batch.titles.append(t);
    }
    QFile golden(
        qEnvironmentVariable("VARNEL_SOURCE_DIR") + QStringLiteral("/tests/remittance/golden/11222333000181_42.xml"));
    QVERIFY(golden.open(QIODevice::ReadOnly));
    const XmlExportLayout layout;
    QCOMPARE(layout.fileName(batch), QStringLiteral("11222333000181_42.xml"));
    auto bytes = layout.build(batch);
    QVERIFY(bytes.ok());
    // Byte-for-byte equality with the golden file, line ends and encoding included.
    QVERIFY(*bytes == golden.readAll());
    // check returns an empty list for a file it finds whole.
    QVERIFY(layout.check(*bytes).isEmpty());
    // The second title's row is the file's 70th line.
    QCOMPARE(layout.titleAtLine(70, batch), 1);
    // titleAtLine gives the 0-based title index for a file line, and -1 for a line that belongs to
    // no title.
    QCOMPARE(layout.titleAtLine(68, batch), -1);
}

// Two default titles are enough to build a file. Dropping its last 20 bytes, or turning its CR LF
// into LF, must each give at least one problem, so check looks at the line ends as well as at the
// file's end.
void TestExportLayout::xmlCheckFindsACutFile()
{
    RemittanceBatch batch;
    batch.titles.resize(2);
    const XmlExportLayout layout;
    auto bytes = layout.build(batch);
    QVERIFY(bytes.ok());
    QVERIFY(!layout.check(bytes->chopped(20)).isEmpty());
    QByteArray lf = *bytes;
    lf.replace("\r\n", "\n");
    QVERIFY(!layout.check(lf).isEmpty());
}

QTEST_GUILESS_MAIN(TestExportLayout)
#include "tst_exportlayout.moc"
