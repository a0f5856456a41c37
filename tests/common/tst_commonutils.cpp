#include "common/BrazilianFormat.h"
#include "common/Files.h"
#include "common/IniFile.h"
#include "common/StateCodes.h"
#include "common/TextUtils.h"
#include "support/TestHome.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <sys/stat.h>

class TestCommonUtils : public QObject {
    Q_OBJECT
private slots:
    void padZeros_data();
    void padZeros();
    void replicate();
    void settingsFile();
    void settingsFileKeepsOtherLinesAndWindowsPaths();
    void listFiles();
    void stateCodes();
    void brazilianForms();
};

void TestCommonUtils::padZeros_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("length");
    QTest::addColumn<QString>("expected");
    QTest::newRow("blanks trimmed and padded") << " 123 " << 6 << "000123";
    QTest::newRow("exact length unchanged") << "11222333000181" << 14 << "11222333000181";
    QTest::newRow("longer never cut") << "1122233300018199" << 14 << "1122233300018199";
    QTest::newRow("at most fifty zeros") << "7" << 80 << QString(50, QLatin1Char('0')) + QStringLiteral("7");
    QTest::newRow("empty") << "" << 3 << "000";
}

void TestCommonUtils::padZeros()
{
    QFETCH(QString, text);
    QFETCH(int, length);
    QFETCH(QString, expected);
    QCOMPARE(PadZeros(text, length), expected);
}

void TestCommonUtils::replicate()
{
    QCOMPARE(Replicate(QStringLiteral("0"), 50), QString(50, QLatin1Char('0')));
    QCOMPARE(Replicate(QStringLiteral("ab"), 2), QStringLiteral("abab"));
    QCOMPARE(Replicate(QStringLiteral("0"), 0), QString());
    QCOMPARE(Replicate(QStringLiteral("0"), -3), QString());
}

void TestCommonUtils::settingsFile()
{
    TestHome home;
    const QString section = QStringLiteral("Hambiente");
    const QString key = QStringLiteral("LOGO");
    // Missing file, then missing section and key: empty values, no error.
    QVERIFY(!QFile::exists(home.file(QStringLiteral("Varnel.ini"))));
    QCOMPARE(ReadSetting(section, key), QString());
    QVERIFY(WriteSetting(QStringLiteral("Outra"), QStringLiteral("X"), QStringLiteral("1")));
    QCOMPARE(ReadSetting(section, key), QString());

    QVERIFY(WriteSetting(section, key, QStringLiteral("/home/ana/logo.png")));
    QCOMPARE(ReadSetting(QStringLiteral("hambiente"), QStringLiteral("logo")), QStringLiteral("/home/ana/logo.png"));
    // "Limpar" writes an empty value.
    QVERIFY(WriteSetting(section, key, QString()));
    QCOMPARE(ReadSetting(section, key), QString());
    QVERIFY(home.read(QStringLiteral("Varnel.ini")).contains("LOGO=\r\n"));
    QCOMPARE(ReadSetting(QStringLiteral("Outra"), QStringLiteral("X")), QStringLiteral("1"));
}

void TestCommonUtils::settingsFileKeepsOtherLinesAndWindowsPaths()
{
    TestHome home;
    // As the old Windows program left it: ANSI text, CR LF, a backslash path.
    QVERIFY(home.write(QStringLiteral("Varnel.ini"),
        "; configura\xe7\xe3o\r\n[Hambiente]\r\nLOGO=C:\\Empresa\\Logotipos\\a\xe7o.bmp\r\n"
        "[Banco]\r\nServidor = 10.0.0.5 \r\n"));
    QCOMPARE(ReadSetting(QStringLiteral("Hambiente"), QStringLiteral("LOGO")),
        QStringLiteral("C:\\Empresa\\Logotipos\\aço.bmp"));
    QCOMPARE(ReadSetting(QStringLiteral("Banco"), QStringLiteral("Servidor")), QStringLiteral("10.0.0.5"));

    QVERIFY(WriteSetting(QStringLiteral("Banco"), QStringLiteral("Porta"), QStringLiteral("5433")));
    QCOMPARE(ReadSetting(QStringLiteral("Hambiente"), QStringLiteral("LOGO")),
        QStringLiteral("C:\\Empresa\\Logotipos\\aço.bmp"));
    QCOMPARE(ReadSetting(QStringLiteral("Banco"), QStringLiteral("Porta")), QStringLiteral("5433"));
    const QString text = QString::fromUtf8(home.read(QStringLiteral("Varnel.ini")));
    QCOMPARE(text,
        QStringLiteral("; configuração\r\n[Hambiente]\r\nLOGO=C:\\Empresa\\Logotipos\\aço.bmp\r\n"
                       "[Banco]\r\nServidor = 10.0.0.5 \r\nPorta=5433\r\n"));
}

void TestCommonUtils::listFiles()
{
    TestHome home;
    QCOMPARE(ListFiles(home.file(QStringLiteral("missing/"))), QStringList());
    QVERIFY(home.write(QStringLiteral("Pendentes/b.xml"), "b"));
    QVERIFY(home.write(QStringLiteral("Pendentes/a.xml"), "a"));
    QVERIFY(home.write(QStringLiteral("Pendentes/.hidden"), "h"));
    QVERIFY(QDir().mkpath(home.file(QStringLiteral("Pendentes/sub"))));
    // System entries are left out: a pipe (reading it would wait for ever)
    // and a link whose target is gone.
    QCOMPARE(mkfifo(QFile::encodeName(home.file(QStringLiteral("Pendentes/pipe"))).constData(), 0600), 0);
    QVERIFY(QFile::link(home.file(QStringLiteral("gone.xml")), home.file(QStringLiteral("Pendentes/link.xml"))));
    QCOMPARE(ListFiles(home.file(QStringLiteral("Pendentes/"))),
        (QStringList { QStringLiteral("a.xml"), QStringLiteral("b.xml"), QStringLiteral("sub") }));
}

void TestCommonUtils::stateCodes()
{
    QStringList codes = StateCodes();
    QCOMPARE(codes.size(), 28);
    QCOMPARE(codes.first(), QStringLiteral("AC"));
    QCOMPARE(codes.at(8), QStringLiteral("FN"));
    QCOMPARE(codes.last(), QStringLiteral("TO"));
    QCOMPARE(codes.count(QStringLiteral("SP")), 1);
    QCOMPARE(codes.removeDuplicates(), 0);
}

void TestCommonUtils::brazilianForms()
{
    QCOMPARE(FormatAmount(1234.56), QStringLiteral("1.234,56"));
    QCOMPARE(FormatAmount(1234567.891), QStringLiteral("1.234.567,89"));
    QCOMPARE(FormatAmount(-0.5), QStringLiteral("-0,50"));
    QCOMPARE(FormatAmount(0), QStringLiteral("0,00"));
    QCOMPARE(FormatAmountPlain(1234.5), QStringLiteral("1234,50"));
    QCOMPARE(FormatDate(QDate(2019, 3, 5)), QStringLiteral("05/03/2019"));
    QCOMPARE(FormatTime(QTime(14, 30)), QStringLiteral("14:30:00"));
}

QTEST_GUILESS_MAIN(TestCommonUtils)
#include "tst_commonutils.moc"
