/*
 * Checks AmountInWords, which writes an amount in Brazilian Portuguese words in reais and
 * centavos. Above 999,999,999,999.99 in either sign it returns a failed Result with the message
 * "Valor acima do permitido". The rows pin the wording: Hum for a leading single thousand but Um
 * for one thousand inside millions, "de Reais" after whole millions and billions, commas between
 * the large groups with "e" before the last group, and Menos for negatives.
 */
#include "common/AmountInWords.h"

#include <QTest>

// One data-driven test covers the wording and one covers the upper limit.
class TestAmountInWords : public QObject {
    Q_OBJECT
private slots:
    void words_data();
    void words();
    void refusesAboveTheLimit_data();
    void refusesAboveTheLimit();
};

void TestAmountInWords::words_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("expected");
    QTest::newRow("1") << 1.0 << "Um Real";
    QTest::newRow("0.01") << 0.01 << "Zero Reais e Um Centavo";
    QTest::newRow("0.5") << 0.5 << "Zero Reais e Cinquenta Centavos";
    QTest::newRow("0") << 0.0 << "Zero Reais";
    QTest::newRow("100") << 100.0 << "Cem Reais";
    QTest::newRow("101") << 101.0 << "Cento e Um Reais";
    QTest::newRow("1000") << 1000.0 << "Hum Mil Reais";
    QTest::newRow("1500") << 1500.0 << "Hum Mil e Quinhentos Reais";
    QTest::newRow("1999.99") << 1999.99 << "Hum Mil e Novecentos e Noventa e Nove Reais e Noventa e Nove Centavos";
    QTest::newRow("2000") << 2000.0 << "Dois Mil Reais";
    QTest::newRow("1000000") << 1000000.0 << "Um Milhão de Reais";
    QTest::newRow("1234567.89") << 1234567.89
                                << "Um Milhão, Duzentos e Trinta e Quatro Mil e Quinhentos e Sessenta e Sete Reais e "
                                   "Oitenta e Nove Centavos";
    QTest::newRow("teens") << 14.16 << "Quatorze Reais e Dezesseis Centavos";
    QTest::newRow("17 and 19") << 17.19 << "Dezessete Reais e Dezenove Centavos";
    QTest::newRow("tens") << 50.0 << "Cinquenta Reais";
    QTest::newRow("tens and units") << 99.0 << "Noventa e Nove Reais";
    QTest::newRow("hundreds") << 999.0 << "Novecentos e Noventa e Nove Reais";
    QTest::newRow("hundred and teen") << 115.0 << "Cento e Quinze Reais";
    QTest::newRow("one billion") << 1000000000.0 << "Um Bilhão de Reais";
    QTest::newRow("billions") << 2003000000.0 << "Dois Bilhões, Três Milhões de Reais";
    QTest::newRow("billions and units") << 5000000021.0 << "Cinco Bilhões e Vinte e Um Reais";
    // The thousand group after millions reads Um Mil, not the Hum Mil used when the amount starts
    // with it.
    QTest::newRow("thousands skip de") << 2001000.0 << "Dois Milhões, Um Mil Reais";
    QTest::newRow("largest accepted") << 999999999999.99
                                      << "Novecentos e Noventa e Nove Bilhões, Novecentos e Noventa e Nove Milhões, "
                                         "Novecentos e Noventa e Nove Mil e Novecentos e Noventa e Nove Reais e "
                                         "Noventa e Nove Centavos";
    // The half cent rounds up to one cent.
    QTest::newRow("rounded to the cent") << 10.005 << "Dez Reais e Um Centavo";
    QTest::newRow("negative") << -1500.0 << "Menos Hum Mil e Quinhentos Reais";
}

void TestAmountInWords::words()
{
    QFETCH(double, value);
    QFETCH(QString, expected);
    const Result<QString> text = AmountInWords(value);
    // The failure message is printed only when the result is not ok.
    QVERIFY2(text.ok(), text.ok() ? "" : qPrintable(text.error().message));
    QCOMPARE(*text, expected);
}

void TestAmountInWords::refusesAboveTheLimit_data()
{
    QTest::addColumn<double>("value");
    QTest::newRow("just above") << 1000000000000.0;
    QTest::newRow("a cent above") << 1000000000000.00 + 0.01;
    // This value is refused even though it would round to the largest accepted amount, so the
    // limit is judged on the value as given.
    QTest::newRow("a fraction of a cent above") << 999999999999.994;
    // The limit applies to the size of the value, so it holds for negatives too.
    QTest::newRow("negative above") << -1000000000000.0;
}

void TestAmountInWords::refusesAboveTheLimit()
{
    QFETCH(double, value);
    const Result<QString> text = AmountInWords(value);
    QVERIFY(!text.ok());
    QCOMPARE(text.error().message, QStringLiteral("Valor acima do permitido"));
}

// No application object is created, since the function needs none.
QTEST_APPLESS_MAIN(TestAmountInWords)
#include "tst_amountinwords.moc"
