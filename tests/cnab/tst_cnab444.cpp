// The CNAB 444 cession file: its texts, the golden file laid out by hand from
// the layout tables, what the writer refuses and the faults the check names.

#include "Cnab444Fixture.h"
#include "remittance/ExportLayout.h"
#include "remittance/cnab/Cnab444Check.h"
#include "remittance/cnab/Cnab444Writer.h"
#include "remittance/cnab/CnabText.h"
#include "remittance/cnab/NfeAccessKey.h"

#include <QtTest>

namespace {

constexpr int kStride = 446; // 444 bytes and CR LF

qsizetype offset(int line, int position)
{
    return qsizetype(line - 1) * kStride + position - 1;
}

// Overwrites text.size() bytes in place, so the file's length and every other field stay where
// they were; the file comes by value and the changed copy is returned.
QByteArray put(QByteArray file, int line, int position, const QByteArray& text)
{
    file.replace(offset(line, position), text.size(), text);
    return file;
}

QString describe(const QVector<LayoutFinding>& findings)
{
    QStringList out;
    for (const LayoutFinding& f : findings)
        out << f.text();
    return out.join(QLatin1Char('\n'));
}

// A readable difference: the first line that differs and its first column.
QString firstDifference(const QByteArray& actual, const QByteArray& expected)
{
    // Splitting on LF alone leaves each CR at the end of its piece, so a missing CR also shows up
    // as a difference.
    const QList<QByteArray> a = actual.split('\n');
    const QList<QByteArray> e = expected.split('\n');
    // Going to the longer count with value() turns an absent line into an empty array, so an extra
    // or missing line is reported at position 1.
    for (qsizetype i = 0; i < std::max(a.size(), e.size()); ++i) {
        const QByteArray al = a.value(i);
        const QByteArray el = e.value(i);
        if (al == el)
            continue;
        qsizetype p = 0;
        while (p < al.size() && p < el.size() && al.at(p) == el.at(p))
            ++p;
        // Shows up to 60 bytes from the first differing column of each side, read as Latin-1 so
        // that any byte prints.
        return QStringLiteral("line %1, position %2\n expected: %3\n actual:   %4")
            .arg(i + 1)
            .arg(p + 1)
            .arg(QString::fromLatin1(el.mid(p, 60)), QString::fromLatin1(al.mid(p, 60)));
    }
    return {};
}

} // namespace

class TestCnab444 : public QObject {
    Q_OBJECT

private slots:
    void normalize_data();
    void normalize();
    void cents_data();
    void cents();
    void accessKey();
    void fileName();
    void goldenFile();
    void goldenPassesTheCheck();
    void settingsShapeTheirFields();
    void writerRefuses_data();
    void writerRefuses();
    void checkNamesTheFault_data();
    void checkNamesTheFault();
    void checkFailureNamesTheTitle();
    void emptyFile();
};

void TestCnab444::normalize_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("expected");
    // The rows show Normalize upper-casing, dropping accents, writing & as E, turning other
    // characters into blanks, collapsing runs and trimming the ends, while keeping . , - and /.
    QTest::newRow("accents and case") << QStringLiteral("Conceição Ávila Ünïcode")
                                      << QByteArray("CONCEICAO AVILA UNICODE");
    QTest::newRow("ampersand") << QStringLiteral("Pão & Cia") << QByteArray("PAO E CIA");
    QTest::newRow("others as blanks, runs as one")
        << QStringLiteral("  Rua 7 #45 (fundos)  ") << QByteArray("RUA 7 45 FUNDOS");
    QTest::newRow("punctuation kept") << QStringLiteral("S.A. 1,5 - a/b") << QByteArray("S.A. 1,5 - A/B");
    QTest::newRow("ordinals") << QStringLiteral("Rua 1º de Maio, nº 2") << QByteArray("RUA 1O DE MAIO, NO 2");
    // ł and € have no ASCII letter under them and become blanks, which then merge: "Wałęsa €5"
    // becomes "WA ESA 5".
    QTest::newRow("no ASCII letter under it") << QStringLiteral("Wałęsa €5") << QByteArray("WA ESA 5");
}

void TestCnab444::normalize()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, expected);
    QCOMPARE(CnabText::Normalize(text), expected);
}

void TestCnab444::cents_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<qint64>("expected");
    // Cents must round to the nearest cent: 0.29 and 0.1 + 0.2 are not exact in binary, yet they
    // must give 29 and 30.
    QTest::newRow("binary fraction below the cent") << 0.29 << qint64(29);
    QTest::newRow("sum in floating point") << 0.1 + 0.2 << qint64(30);
    QTest::newRow("manual's example") << 2470.56 << qint64(247056);
    QTest::newRow("half a cent up") << 10.005 << qint64(1001);
    QTest::newRow("zero") << 0.0 << qint64(0);
}

void TestCnab444::cents()
{
    QFETCH(double, value);
    QFETCH(qint64, expected);
    QCOMPARE(CnabText::Cents(value), std::optional<qint64>(expected));
    // -value - 1 is below zero for every row (0.29 gives -1.29), and Cents must return no value
    // for a negative amount.
    QCOMPARE(CnabText::Cents(-value - 1), std::optional<qint64>());
}

void TestCnab444::accessKey()
{
    const QString key = Cnab444Fixture::kKey;
    QVERIFY(NfeAccessKey::IsValid(key));
    QCOMPARE(NfeAccessKey::IssuerCnpj(key), QStringLiteral("11222333000181"));
    QCOMPARE(NfeAccessKey::Series(key), QStringLiteral("001"));
    QCOMPARE(NfeAccessKey::Number(key), QStringLiteral("000004521"));
    // Each digit in turn is raised by one modulo 10 (9 becomes 0); every such key must fail, the
    // check digit itself included.
    for (int i = 0; i < key.size(); ++i) {
        QString changed = key;
        changed[i] = QChar(u'0' + (key.at(i).digitValue() + 1) % 10);
        QVERIFY2(!NfeAccessKey::IsValid(changed), qPrintable(changed));
    }
    // Length counts: 43 digits fail, and so do 43 digits followed by a blank.
    QVERIFY(!NfeAccessKey::IsValid(key.left(43)));
    QVERIFY(!NfeAccessKey::IsValid(key.left(43) + QLatin1Char(' ')));
}

void TestCnab444::fileName()
{
    // The name is CB, the day, the month and a two-digit sequence, then .REM: 1 December with
    // sequence 12 gives CB011212.REM.
    QCOMPARE(Cnab444Writer::FileName(QDate(2025, 3, 15), 1), QStringLiteral("CB150301.REM"));
    QCOMPARE(Cnab444Writer::FileName(QDate(2025, 12, 1), 12), QStringLiteral("CB011212.REM"));
}

void TestCnab444::goldenFile()
{
    const QByteArray expected = Cnab444Fixture::golden();
    // Five lines of 444 bytes plus CR LF each (a header, three titles and a trailer), 2230 bytes
    // in all.
    QCOMPARE(expected.size(), 5 * kStride);
    auto actual = Cnab444Writer::Build(Cnab444Fixture::batch(), Cnab444Fixture::settings());
    // error() is read only when the build failed.
    QVERIFY2(actual.ok(), qPrintable(actual.ok() ? QString() : actual.error().fullText()));
    // A mismatch prints the first differing line and column instead of two 2230-byte dumps.
    QVERIFY2(*actual == expected, qPrintable(firstDifference(*actual, expected)));
}

void TestCnab444::goldenPassesTheCheck()
{
    const QVector<LayoutFinding> findings = Cnab444Check::verificar(Cnab444Fixture::golden());
    QVERIFY2(findings.isEmpty(), qPrintable(describe(findings)));
}

void TestCnab444::settingsShapeTheirFields()
{
    Cnab444Settings s = Cnab444Fixture::settings();
    // Each setting changes one field of the duplicata's line: coobrigação at positions 21-22,
    // acquisition value Zero as thirteen zeros at 193-205, and InvoiceNumber::Zeros as the number
    // 4521 zero-padded at 315-323; the result must still pass the check.
    s.coobrigacao = QStringLiteral("02");
    s.valorAquisicao = Cnab444Settings::AcquisitionValue::Zero;
    s.numeroNota = Cnab444Settings::InvoiceNumber::Zeros;
    auto file = Cnab444Writer::Build(Cnab444Fixture::batch(), s);
    QVERIFY(file.ok());
    const QByteArray dp = file->mid(offset(2, 1), 444);
    QCOMPARE(dp.mid(20, 2), QByteArray("02"));
    QCOMPARE(dp.mid(192, 13), QByteArray(13, '0'));
    QCOMPARE(dp.mid(314, 9), QByteArray("000004521"));
    const QVector<LayoutFinding> findings = Cnab444Check::verificar(*file);
    QVERIFY2(findings.isEmpty(), qPrintable(describe(findings)));
}

void TestCnab444::writerRefuses_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("field");
    // index picks the title (0 duplicata, 1 cheque, 2 note), column the field to spoil, and field
    // the name the refusal must contain; the number here has 11 characters.
    QTest::newRow("number longer than 10") << 0 << "NUM_TITULO"
                                           << "12345678901"
                                           << "número do documento";
    QTest::newRow("kind without species") << 2 << "TIPO_TITULO"
                                          << "XX"
                                          << "espécie do título";
    QTest::newRow("payer document") << 1 << "CPF_CNPJ"
                                    << "1234"
                                    << "CPF/CNPJ do sacado";
    // "8001-001" has only seven digits.
    QTest::newRow("short CEP") << 2 << "CEP"
                               << "8001-001"
                               << "CEP do sacado";
    QTest::newRow("cheque's bank") << 1 << "BANCO"
                                   << "34A"
                                   << "banco do cheque";
    QTest::newRow("invoice number") << 0 << "NOTA_FISCAL"
                                    << "1234567890"
                                    << "número da nota fiscal";
    QTest::newRow("short key") << 0 << "CHAVE_NFE" << Cnab444Fixture::kKey.left(43) << "chave da NF-e";
    // The value is not used: the VENCIMENTO branch clears the date whatever it holds.
    QTest::newRow("no due date") << 2 << "VENCIMENTO"
                                 << ""
                                 << "data de vencimento";
}

void TestCnab444::writerRefuses()
{
    QFETCH(int, index);
    QFETCH(QString, column);
    QFETCH(QString, value);
    QFETCH(QString, field);
    RemittanceBatch batch = Cnab444Fixture::batch();
    RemittanceTitle& t = batch.titles[index];
    // Maps column names to fields by hand; BANCO and CHAVE_NFE sit on the title itself, the rest
    // on its row.
    if (column == QLatin1String("NUM_TITULO"))
        t.row.NUM_TITULO = value;
    else if (column == QLatin1String("TIPO_TITULO"))
        t.row.TIPO_TITULO = value;
    else if (column == QLatin1String("CPF_CNPJ"))
        t.row.CPF_CNPJ = value;
    else if (column == QLatin1String("CEP"))
        t.row.CEP = value;
    else if (column == QLatin1String("BANCO"))
        t.BANCO = value;
    else if (column == QLatin1String("NOTA_FISCAL"))
        t.row.NOTA_FISCAL = value;
    else if (column == QLatin1String("CHAVE_NFE"))
        t.CHAVE_NFE = value;
    else if (column == QLatin1String("VENCIMENTO"))
        t.row.VENCIMENTO.reset();
    auto file = Cnab444Writer::Build(batch, Cnab444Fixture::settings());
    QVERIFY(!file.ok());
    const QString message = file.error().message;
    // The refusal must name both the title, as TitleName writes it, and the field, and be of kind
    // RefusedByRule.
    QVERIFY2(message.contains(TitleName(t)), qPrintable(message));
    QVERIFY2(message.contains(field), qPrintable(message));
    QVERIFY(file.error().is(ErrorKind::RefusedByRule));
}

void TestCnab444::checkNamesTheFault_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("first"); // 0: the whole line
    QTest::addColumn<QString>("field");

    const QByteArray good = Cnab444Fixture::golden();
    QByteArray shorter = good;
    shorter.remove(offset(3, 438), 1);
    QTest::newRow("a trailing blank trimmed") << shorter << 3 << 0 << QString();
    QTest::newRow("accent in UTF-8") << good.left(offset(2, 238)) + "\xC3\x89" + good.mid(offset(2, 239)) << 2 << 238
                                     << QStringLiteral("nome do sacado");
    QTest::newRow("accent in Latin-1") << put(good, 2, 238, "\xC9") << 2 << 238 << QStringLiteral("nome do sacado");
    QTest::newRow("lower case") << put(good, 4, 236, "a") << 4 << 236 << QStringLiteral("nome do sacado");
    QByteArray bareLf = good;
    bareLf.remove(offset(3, 445), 1);
    QTest::newRow("line end without CR") << bareLf << 3 << 0 << QString();
    // chopped(2) drops the CR LF after the trailer.
    QTest::newRow("no line end after the trailer") << good.chopped(2) << 5 << 0 << QString();
    // The extra CR LF makes an empty sixth line.
    QTest::newRow("blank line after the trailer") << good + "\r\n" << 6 << 0 << QString();
    QTest::newRow("byte-order mark") << "\xEF\xBB\xBF" + good << 1 << 1 << QString();
    // A fault inside a field is reported at the field's first position: the key spans 395-438.
    QTest::newRow("key's check digit") << put(good, 2, 438, "6") << 2 << 395 << QStringLiteral("chave da NF-e");
    QString otherIssuer = Cnab444Fixture::kKey.left(43);
    // The issuer CNPJ (14 digits from index 6) becomes the duplicata payer's, and the check digit
    // is recomputed, so the key is well formed but no longer names the company as issuer.
    otherIssuer.replace(6, 14, QStringLiteral("45723174000110"));
    otherIssuer += QChar(u'0' + NfeAccessKey::CheckDigit(otherIssuer));
    QTest::newRow("key of another issuer")
        << put(good, 2, 395, otherIssuer.toLatin1()) << 2 << 395 << QStringLiteral("chave da NF-e");
    // The invoice number at 315 and the series at 324 must agree with the key's number 000004521
    // and series 001.
    QTest::newRow("invoice number not the key's")
        << put(good, 2, 315, "4522") << 2 << 315 << QStringLiteral("número da nota fiscal");
    QTest::newRow("series not the key's")
        << put(good, 2, 324, "002") << 2 << 324 << QStringLiteral("série da nota fiscal");
    QTest::newRow("record sequence") << put(good, 3, 439, "000004") << 3 << 439
                                     << QStringLiteral("sequencial do registro");
    QTest::newRow("trailer's sequence") << put(good, 5, 439, "000004") << 5 << 439
                                        << QStringLiteral("sequencial do registro");
    QTest::newRow("file sequence zero") << put(good, 1, 111, "0000000") << 1 << 111
                                        << QStringLiteral("sequencial do arquivo");
    // Dates are DDMMYY: 010325 is 1 March 2025, before the duplicata's issue on 8 March; 310225 is
    // 31 February, no date at all.
    QTest::newRow("due before issue") << put(good, 2, 121, "010325") << 2 << 121
                                      << QStringLiteral("data de vencimento");
    QTest::newRow("not a date") << put(good, 4, 151, "310225") << 4 << 151 << QStringLiteral("data de emissão");
    // Changing a digit at 234 makes the finding fall at 221, where the document field begins.
    QTest::newRow("payer's CNPJ digit") << put(good, 2, 234, "1") << 2 << 221 << QStringLiteral("CPF/CNPJ do sacado");
    QTest::newRow("payer's CPF digit") << put(good, 3, 234, "8") << 3 << 221 << QStringLiteral("CPF/CNPJ do sacado");
    QTest::newRow("cedente's CNPJ digit")
        << put(good, 4, 394, "2") << 4 << 381 << QStringLiteral("CPF/CNPJ do cedente");
    // A blank inside a numeric field is a fault.
    QTest::newRow("blank in an amount") << put(good, 4, 127, " ") << 4 << 127 << QStringLiteral("valor do título");
    // The cheque's control number repeats a value already used on another line of the file.
    QTest::newRow("control number repeated")
        << put(good, 3, 38, "101") << 3 << 38 << QStringLiteral("número de controle do participante");
    QTest::newRow("text not left-aligned")
        << put(good, 4, 111, " NP7") << 4 << 111 << QStringLiteral("número do documento");
    // A title line starting with 2 is refused at position 1.
    QTest::newRow("record type 2") << put(good, 3, 1, "2") << 3 << 1 << QStringLiteral("tipo de registro");
    QTest::newRow("no trailer") << good.left(offset(5, 1)) << 4 << 1 << QStringLiteral("tipo de registro");
}

void TestCnab444::checkNamesTheFault()
{
    QFETCH(QByteArray, file);
    QFETCH(int, line);
    QFETCH(int, first);
    QFETCH(QString, field);
    const QVector<LayoutFinding> findings = Cnab444Check::verificar(file);
    const QString all = describe(findings);
    // At least one finding must match line, first position and field exactly.
    const bool named = std::any_of(findings.cbegin(), findings.cend(),
        [&](const LayoutFinding& f) { return f.line == line && f.first == first && f.field == field; });
    QVERIFY2(named, qPrintable(all));
    // One fault, one line: the rest of the file reads as good.
    for (const LayoutFinding& f : findings)
        QVERIFY2(f.line == line, qPrintable(all));
}

void TestCnab444::checkFailureNamesTheTitle()
{
    // A key the writer can carry but the custodian would refuse: the check
    // after writing names the title and the field.
    RemittanceBatch batch = Cnab444Fixture::batch();
    QString key = batch.titles[0].CHAVE_NFE;
    // Flipping the last digit between 0 and 1 keeps 44 digits, so Build accepts the key, but its
    // check digit no longer matches.
    key[key.size() - 1] = key.at(key.size() - 1) == u'0' ? u'1' : u'0';
    batch.titles[0].CHAVE_NFE = key;
    const Cnab444ExportLayout layout(Cnab444Fixture::settings());
    auto file = layout.build(batch);
    QVERIFY(file.ok());
    const QVector<LayoutFinding> findings = layout.check(*file);
    // The only finding is the key, so CheckFailed gets exactly one fault to name.
    QCOMPARE(findings.size(), 1);
    // CheckFailed turns the findings into an error whose message names the title, the field and
    // its positions.
    const Error error = CheckFailed(layout, batch, findings);
    QVERIFY2(error.message.contains(TitleName(batch.titles[0])), qPrintable(error.message));
    QVERIFY2(error.message.contains(QStringLiteral("chave da NF-e")), qPrintable(error.message));
    QVERIFY2(error.message.contains(QStringLiteral("395-438")), qPrintable(error.message));
}

void TestCnab444::emptyFile()
{
    const QVector<LayoutFinding> findings = Cnab444Check::verificar(QByteArray());
    QCOMPARE(findings.size(), 1);
    QCOMPARE(findings.first().line, 0);
}

QTEST_GUILESS_MAIN(TestCnab444)
#include "tst_cnab444.moc"
