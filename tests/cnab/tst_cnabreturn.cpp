// The CNAB 400 return file: read into neutral records from a fixture laid out
// after the bank's return layout, in lines of 400 or 444 bytes, and the
// occurrence codes mapped to what they do to a title.

#include "common/IniFile.h"
#include "remittance/cnab/Cnab400Return.h"

#include <QTemporaryDir>
#include <QtTest>

// Registers ReturnOutcome with Qt's meta-type system, so that it can be a column type in
// defaultOutcomes_data and be fetched with QFETCH.
Q_DECLARE_METATYPE(ReturnOutcome)

namespace {

// Loads the golden return file from the source tree named by VARNEL_SOURCE_DIR. When the file
// can't be opened the result is empty, so the tests built on it fail at their own checks rather
// than here.
QByteArray fixture()
{
    QFile f(qEnvironmentVariable("VARNEL_SOURCE_DIR") + QStringLiteral("/tests/cnab/golden/CB200301.RET"));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The same file in 444-byte lines: the key's place blank, the sequence at
// 439-444.
QByteArray widened(const QByteArray& file)
{
    QByteArray out;
    // Splitting on LF leaves each line's CR in place. It also yields one empty piece after the
    // final LF, which the next check drops.
    for (const QByteArray& line : file.split('\n')) {
        if (line.isEmpty())
            continue;
        const QByteArray body = line.chopped(1); // without its CR
        // Worked sizes: 394 + 44 + 6 = 444. The six bytes taken from the right are positions 395
        // to 400 of the old line, and CR LF is put back after them.
        out += body.left(394) + QByteArray(44, ' ') + body.right(6) + "\r\n";
    }
    return out;
}

} // namespace

// QtTest runs the private slots in declaration order. Each X_data slot fills the table that its
// slot X then runs once per row.
class TestCnabReturn : public QObject {
    Q_OBJECT

private slots:
    void readsEveryDetail_data();
    void readsEveryDetail();
    void defaultOutcomes_data();
    void defaultOutcomes();
    void reasonsInWords();
    void refusedWhole_data();
    void refusedWhole();
    void unreadableLineNamed();
    void mappingFromSettings();
    void badMappingNamesTheKey_data();
    void badMappingNamesTheKey();
};

void TestCnabReturn::readsEveryDetail_data()
{
    QTest::addColumn<QByteArray>("file");
    // The same content comes in three framings: 402 bytes per line with CR LF, 446 with CR LF, and
    // 401 with LF alone. The reader must therefore accept either line length and either line end.
    QTest::newRow("400 bytes, CR LF") << fixture();
    QTest::newRow("444 bytes") << widened(fixture());
    QByteArray lf = fixture();
    lf.replace("\r\n", "\n");
    QTest::newRow("LF only") << lf;
}

void TestCnabReturn::readsEveryDetail()
{
    QFETCH(QByteArray, file);
    auto read = ReadReturnFile(file);
    // Prints the reader's own message when the read fails; error() is reached only once ok() is
    // false.
    QVERIFY2(read.ok(), qPrintable(read.ok() ? QString() : read.error().message));
    // A well-formed file must give no per-line problems. Problems are how unreadable lines are
    // reported, as unreadableLineNamed shows.
    QVERIFY(read->problems.isEmpty());
    QCOMPARE(read->bankNumber, QStringLiteral("611"));
    QCOMPARE(read->fileDate, QDate(2025, 3, 20));
    const QVector<ReturnRecord>& r = read->records;
    QCOMPARE(r.size(), 6);

    QCOMPARE(r[0].line, 2);
    QCOMPARE(r[0].controlNumber, QStringLiteral("101"));
    QCOMPARE(r[0].occurrence, QStringLiteral("02"));
    QCOMPARE(r[0].occurrenceDate, QDate(2025, 3, 17));
    QCOMPARE(r[0].documentNumber, QStringLiteral("4521/1"));
    // Amounts come back as whole integers, not doubles.
    QCOMPARE(r[0].faceValue, qint64(150050));
    QVERIFY(r[0].reasons.isEmpty());

    QCOMPARE(r[1].occurrence, QStringLiteral("03"));
    // Reason codes stay as a list of two-character strings, in the order the file gives them.
    QCOMPARE(r[1].reasons, QStringList({ QStringLiteral("45"), QStringLiteral("48") }));

    QCOMPARE(r[2].occurrence, QStringLiteral("06"));
    QCOMPARE(r[2].amountPaid, qint64(29));
    QCOMPARE(r[2].occurrenceDate, QDate(2025, 3, 19));
    QCOMPARE(r[2].creditDate, QDate(2025, 3, 20));

    QCOMPARE(r[3].reasons, QStringList({ QStringLiteral("14") }));
    // A record with no credit date carries an invalid QDate.
    QVERIFY(!r[3].creditDate.isValid());
    QCOMPARE(r[4].occurrence, QStringLiteral("28"));
    QCOMPARE(r[5].controlNumber, QStringLiteral("999"));
}

void TestCnabReturn::defaultOutcomes_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<ReturnOutcome>("outcome");
    QTest::newRow("02") << "02" << ReturnOutcome::Accepted;
    // Each code doubles as the row name, and the const char* becomes the QString of the first
    // column.
    for (const char* c : { "03", "24" })
        QTest::newRow(c) << c << ReturnOutcome::Refused;
    for (const char* c : { "06", "15", "16", "17" })
        QTest::newRow(c) << c << ReturnOutcome::Paid;
    for (const char* c : { "09", "10" })
        QTest::newRow(c) << c << ReturnOutcome::WrittenOff;
    // Codes outside the built-in table, here 11, 28 and 77, come back as Unknown rather than
    // failing.
    for (const char* c : { "11", "28", "77" })
        QTest::newRow(c) << c << ReturnOutcome::Unknown;
}

void TestCnabReturn::defaultOutcomes()
{
    QFETCH(QString, code);
    QFETCH(ReturnOutcome, outcome);
    // A default-constructed map holds only the built-in outcomes; mappingFromSettings shows
    // settings laid over them.
    QCOMPARE(ReturnCodeMap().outcome(code), outcome);
}

void TestCnabReturn::reasonsInWords()
{
    QCOMPARE(ReasonWords(QStringLiteral("03"), QStringLiteral("48")), QStringLiteral("CEP inválido"));
    QCOMPARE(ReasonWords(QStringLiteral("24"), QStringLiteral("45")), QStringLiteral("nome do sacado não informado"));
    QCOMPARE(ReasonWords(QStringLiteral("10"), QStringLiteral("14")), QStringLiteral("título protestado"));
    // The same code means another thing under another occurrence.
    QCOMPARE(ReasonWords(QStringLiteral("06"), QStringLiteral("15")), QStringLiteral("pago com cheque"));
    // A pair with no known text falls back to the word "motivo" followed by the raw code.
    QCOMPARE(ReasonWords(QStringLiteral("03"), QStringLiteral("99")), QStringLiteral("motivo 99"));
}

void TestCnabReturn::refusedWhole_data()
{
    QTest::addColumn<QByteArray>("file");
    const QByteArray good = fixture();
    // lastIndexOf finds the CR LF that ends the last detail. Keeping two more bytes leaves that
    // line whole and drops only the trailer line that begins with 9.
    QTest::newRow("cut before the trailer") << good.left(good.lastIndexOf("\r\n9") + 2);
    // This file has a trailer line but a remittance header, so the refusal must come from the
    // header's kind.
    QTest::newRow("a remittance, not a return") << QByteArray("01REMESSA01COBRANCA\r\n9\r\n");
    QTest::newRow("empty") << QByteArray();
}

void TestCnabReturn::refusedWhole()
{
    QFETCH(QByteArray, file);
    auto read = ReadReturnFile(file);
    QVERIFY(!read.ok());
    // Whole-file faults fail the read outright with RefusedByRule, unlike per-line problems, which
    // leave the read ok.
    QVERIFY(read.error().is(ErrorKind::RefusedByRule));
}

void TestCnabReturn::unreadableLineNamed()
{
    QByteArray file = fixture();
    file.replace(4 * 402 + 108, 2, "X1"); // line 5's occurrence
    file.remove(2 * 402 + 200, 1); // line 3 one byte short
    auto read = ReadReturnFile(file);
    QVERIFY(read.ok());
    // Six details minus the two bad lines: the good ones are still read, and the file as a whole
    // stays ok.
    QCOMPARE(read->records.size(), 4);
    QCOMPARE(read->problems.size(), 2);
    QCOMPARE(read->problems[0].line, 3);
    QCOMPARE(read->problems[1].line, 5);
    // first is the 1-based column where the bad occurrence field begins.
    QCOMPARE(read->problems[1].first, 109);
}

void TestCnabReturn::mappingFromSettings()
{
    QTemporaryDir dir;
    const IniFile ini(dir.filePath(QStringLiteral("Varnel.ini")));
    QVERIFY(ini.writeString(QStringLiteral("Retorno"), QStringLiteral("28"), QStringLiteral("ignorar")));
    QVERIFY(ini.writeString(QStringLiteral("Retorno"), QStringLiteral("77"), QStringLiteral("Liquidado")));
    QVERIFY(ini.writeString(QStringLiteral("Retorno"), QStringLiteral("09"), QStringLiteral("recusado")));
    // Settings are laid over the built-in table: 28 goes from Unknown to Ignored, 77 from Unknown
    // to Paid, and 09 from WrittenOff to Refused.
    auto map = ReadReturnCodeMap(ini);
    QVERIFY(map.ok());
    QCOMPARE(map->outcome(QStringLiteral("28")), ReturnOutcome::Ignored);
    QCOMPARE(map->outcome(QStringLiteral("77")), ReturnOutcome::Paid);
    QCOMPARE(map->outcome(QStringLiteral("09")), ReturnOutcome::Refused);
    // Codes not named in [Retorno] keep their built-in outcome.
    QCOMPARE(map->outcome(QStringLiteral("02")), ReturnOutcome::Accepted);
    QCOMPARE(map->outcome(QStringLiteral("11")), ReturnOutcome::Unknown);
}

void TestCnabReturn::badMappingNamesTheKey_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::newRow("not a code") << "2A"
                                << "aceito";
    QTest::newRow("three digits") << "028"
                                  << "ignorar";
    // "pago" is refused as a word even though the code it would stand for exists; only the known
    // outcome words are read.
    QTest::newRow("unknown word") << "28"
                                  << "pago";
}

void TestCnabReturn::badMappingNamesTheKey()
{
    QFETCH(QString, key);
    QFETCH(QString, value);
    QTemporaryDir dir;
    const IniFile ini(dir.filePath(QStringLiteral("Varnel.ini")));
    QVERIFY(ini.writeString(QStringLiteral("Retorno"), key, value));
    auto map = ReadReturnCodeMap(ini);
    QVERIFY(!map.ok());
    // The error must name the offending setting as "[Retorno] key", whichever of the three checks
    // failed.
    QVERIFY2(map.error().message.contains(QStringLiteral("[Retorno] ") + key), qPrintable(map.error().message));
}

QTEST_GUILESS_MAIN(TestCnabReturn)
#include "tst_cnabreturn.moc"
