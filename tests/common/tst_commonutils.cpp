/*
 * Checks the shared helpers: zero padding and repetition, the Varnel.ini settings file, folder
 * listing, the installed-program test, the state codes, and the Brazilian forms of amounts, dates,
 * times and phones. The settings tests run in a TestHome, whose folder the settings path points
 * into, and they check the bytes on disk. Writes must keep other lines, encoding and line ends;
 * refuse control characters; leave an unreadable file alone; and leave no half-written file when
 * the writer is killed. They rely on Linux calls such as setfsuid, fork, pipe and mkfifo.
 */
#include "common/BrazilianFormat.h"
#include "common/Files.h"
#include "common/IniFile.h"
#include "common/Phone.h"
#include "common/ProgramFolder.h"
#include "common/StateCodes.h"
#include "common/TextUtils.h"
#include "support/TestHome.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <csignal>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// Each X_data slot fills the table that its slot X then runs once per row.
class TestCommonUtils : public QObject {
    Q_OBJECT
private slots:
    void padZeros_data();
    void padZeros();
    void replicate();
    void settingsFile();
    void settingsWriteKeepsOtherLines_data();
    void settingsWriteKeepsOtherLines();
    void settingsReadWindowsPaths();
    void settingsWriteRefusesLineBreaks_data();
    void settingsWriteRefusesLineBreaks();
    void settingsUnreadableFileNotReplaced_data();
    void settingsUnreadableFileNotReplaced();
    void settingsWriteKilledBeforeRename();
    void listFiles();
    void runsInstalled_data();
    void runsInstalled();
    void stateCodes();
    void brazilianForms();
    void formatPhone_data();
    void formatPhone();
};

void TestCommonUtils::padZeros_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("length");
    QTest::addColumn<QString>("expected");
    // Blanks are trimmed before padding. A text already as long as the length, or longer, comes
    // back unchanged.
    QTest::newRow("blanks trimmed and padded") << " 123 " << 6 << "000123";
    QTest::newRow("exact length unchanged") << "11222333000181" << 14 << "11222333000181";
    QTest::newRow("longer never cut") << "1122233300018199" << 14 << "1122233300018199";
    // Asking for 80 gives 50 zeros and the 7, 51 characters in all: the padding is capped at fifty
    // zeros.
    QTest::newRow("at most fifty zeros") << "7" << 80 << QString(50, QLatin1Char('0')) + QStringLiteral("7");
    // An empty text is padded all the way.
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
    // Zero or negative counts give an empty string.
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
    // Writing to another section creates the file, and the key asked for is still absent.
    QVERIFY(WriteSetting(QStringLiteral("Outra"), QStringLiteral("X"), QStringLiteral("1")));
    QCOMPARE(ReadSetting(section, key), QString());

    QVERIFY(WriteSetting(section, key, QStringLiteral("/home/ana/logo.png")));
    // Section and key are found regardless of case.
    QCOMPARE(ReadSetting(QStringLiteral("hambiente"), QStringLiteral("logo")), QStringLiteral("/home/ana/logo.png"));
    // "Limpar" writes an empty value.
    QVERIFY(WriteSetting(section, key, QString()));
    QCOMPARE(ReadSetting(section, key), QString());
    // A file the program creates gets CR LF line ends, and an empty value keeps its key line.
    QVERIFY(home.read(QStringLiteral("Varnel.ini")).contains("LOGO=\r\n"));
    QCOMPARE(ReadSetting(QStringLiteral("Outra"), QStringLiteral("X")), QStringLiteral("1"));
}

void TestCommonUtils::settingsWriteKeepsOtherLines_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("after");
    // As the old Windows program left it: ANSI text, CR LF, a backslash path.
    const QByteArray windows = "; configura\xe7\xe3o\r\n[Hambiente]\r\nLOGO=C:\\Empresa\\Logotipos\\a\xe7o.bmp\r\n"
                               "\r\n[Banco]\r\nServidor = 10.0.0.5 \r\n";
    // The new key goes after the section's last key, before the blank line that separates it from
    // [Banco], and the file keeps its single-byte encoding.
    QTest::newRow("ANSI CR LF: new key at the end of its section")
        << windows << "Hambiente"
        << "Outra"
        << "1"
        << QByteArray("; configura\xe7\xe3o\r\n[Hambiente]\r\n"
                      "LOGO=C:\\Empresa\\Logotipos\\a\xe7o.bmp\r\n"
                      "Outra=1\r\n\r\n[Banco]\r\nServidor = 10.0.0.5 \r\n");
    // The existing line is replaced where it stands, with the key spelled as the caller gave it. ç
    // and ã fit in one byte each, so the file stays single-byte.
    QTest::newRow("ANSI CR LF: Windows path replaced in place, still ANSI")
        << windows << "hambiente"
        << "logo" << QStringLiteral("D:\\Logos\\ma\u00e7\u00e3.bmp")
        << QByteArray("; configura\xe7\xe3o\r\n[Hambiente]\r\nlogo=D:\\Logos\\ma\xe7\xe3.bmp\r\n"
                      "\r\n[Banco]\r\nServidor = 10.0.0.5 \r\n");
    // One character outside the single-byte set re-encodes the whole file as UTF-8, so ç and ã in
    // the untouched lines become two bytes each.
    QTest::newRow("ANSI: a value beyond ANSI makes the file UTF-8")
        << windows << "Banco"
        << "Usuario" << QStringLiteral("\u0141ukasz")
        << QByteArray("; configura\xc3\xa7\xc3\xa3o\r\n[Hambiente]\r\nLOGO=C:\\Empresa\\Logotipos\\a\xc3\xa7o.bmp\r\n"
                      "\r\n[Banco]\r\nServidor = 10.0.0.5 \r\nUsuario=\xc5\x81ukasz\r\n");
    QTest::newRow("LF kept") << QByteArray("[Hambiente]\nLOGO=/a.png\n[Banco]\nServidor=x\n") << "Hambiente"
                             << "LOGO"
                             << "/b.png" << QByteArray("[Hambiente]\nLOGO=/b.png\n[Banco]\nServidor=x\n");
    // The missing line end is supplied, and the new section is appended after a blank line using
    // the file's LF ends.
    QTest::newRow("last line without its line end")
        << QByteArray("[Banco]\nServidor=x") << "Hambiente"
        << "LOGO"
        << "/b.png" << QByteArray("[Banco]\nServidor=x\n\n[Hambiente]\nLOGO=/b.png\n");
    // The byte-order mark is kept. [CEP] occurs twice, and the key is replaced in the later block,
    // where it already stands.
    QTest::newRow("UTF-8 with its mark, key in a later block of the section")
        << QByteArray("\xEF\xBB\xBF[CEP]\r\nTempo=9\r\n[Hambiente]\r\n; logotipo\r\n[CEP]\r\nServicos=viacep\r\n")
        << "cep"
        << "SERVICOS" << QStringLiteral("rep\u00fablica")
        << QByteArray("\xEF\xBB\xBF[CEP]\r\nTempo=9\r\n[Hambiente]\r\n; logotipo\r\n[CEP]\r\nSERVICOS=rep\xc3\xba"
                      "blica\r\n");
}

void TestCommonUtils::settingsWriteKeepsOtherLines()
{
    QFETCH(QByteArray, before);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QByteArray, after);
    TestHome home;
    QVERIFY(home.write(QStringLiteral("Varnel.ini"), before));
    // Writes through an IniFile on the settings path, so a failed Status can print its full text.
    const Status written = IniFile(SettingsFilePath()).write(section, key, value);
    QVERIFY2(written, written ? "" : qPrintable(written.error().fullText()));
    QCOMPARE(home.read(QStringLiteral("Varnel.ini")), after);
    // What was written reads back through ReadSetting.
    QCOMPARE(ReadSetting(section, key), value);
}

void TestCommonUtils::settingsReadWindowsPaths()
{
    TestHome home;
    QVERIFY(home.write(QStringLiteral("Varnel.ini"),
        "; configura\xe7\xe3o\r\n[Hambiente]\r\nLOGO=C:\\Empresa\\Logotipos\\a\xe7o.bmp\r\n"
        "[Banco]\r\nServidor = 10.0.0.5 \r\n"));
    // The single-byte file reads back with ç, and the backslashes are plain characters, not
    // escapes.
    QCOMPARE(ReadSetting(QStringLiteral("Hambiente"), QStringLiteral("LOGO")),
        QStringLiteral("C:\\Empresa\\Logotipos\\aço.bmp"));
    // Blanks around the = and after the value are trimmed on read.
    QCOMPARE(ReadSetting(QStringLiteral("Banco"), QStringLiteral("Servidor")), QStringLiteral("10.0.0.5"));
    QVERIFY(WriteSetting(QStringLiteral("Hambiente"), QStringLiteral("LOGO"), QStringLiteral("C:\\Novo\\logo.bmp")));
    QCOMPARE(ReadSetting(QStringLiteral("Hambiente"), QStringLiteral("LOGO")), QStringLiteral("C:\\Novo\\logo.bmp"));
}

void TestCommonUtils::settingsWriteRefusesLineBreaks_data()
{
    // Every kind of control character is refused, not only line ends: the rows include tab, NUL,
    // DEL, NEL and the Unicode line separator.
    QTest::addColumn<QString>("value");
    // A logo file name picked in the dialog may hold any of these.
    QTest::newRow("LF adding a key") << QStringLiteral("C:\\logo.bmp\n[Banco]\nServidor=outro.exemplo");
    QTest::newRow("CR LF") << QStringLiteral("/logo.bmp\r\nServidor=outro.exemplo");
    QTest::newRow("CR alone") << QStringLiteral("/logo.bmp\rServidor=outro.exemplo");
    QTest::newRow("tab") << QStringLiteral("/logo\t.bmp");
    QTest::newRow("NUL") << QString(QStringLiteral("/logo.bmp")).append(QChar(0));
    QTest::newRow("DEL") << QStringLiteral("/logo\x7f.bmp");
    QTest::newRow("NEL") << QStringLiteral("/logo\u0085.bmp");
    QTest::newRow("line separator") << QStringLiteral("/logo\u2028[Banco]");
}

void TestCommonUtils::settingsWriteRefusesLineBreaks()
{
    QFETCH(QString, value);
    TestHome home;
    const QByteArray before = "[Hambiente]\r\nLOGO=C:\\Empresa\\logo.bmp\r\n[Banco]\r\nServidor=10.0.0.5\r\n";
    QVERIFY(home.write(QStringLiteral("Varnel.ini"), before));

    const Status written
        = IniFile(SettingsFilePath()).write(QStringLiteral("Hambiente"), QStringLiteral("LOGO"), value);
    QVERIFY(!written);
    QVERIFY2(written.error().message.contains(QStringLiteral("quebra de linha")), qPrintable(written.error().message));
    // A refused write leaves the file unchanged byte for byte, with no other entry in the folder,
    // hidden ones included.
    QCOMPARE(home.read(QStringLiteral("Varnel.ini")), before);
    QCOMPARE(QDir(home.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList { QStringLiteral("Varnel.ini") });

    // Nor is a file created for it.
    QVERIFY(QFile::remove(home.file(QStringLiteral("Varnel.ini"))));
    // With the file gone, the refused write doesn't create one either.
    QVERIFY(!WriteSetting(QStringLiteral("Hambiente"), QStringLiteral("LOGO"), value));
    QVERIFY(!QFile::exists(home.file(QStringLiteral("Varnel.ini"))));
}

namespace {

// Root reads any file whatever its mode: for as long as it lives, this
// thread's file accesses are checked as those of the user "nobody" instead.
class AccessAsNobody {
public:
    // Only root needs the switch, because the file tests already keep even the owner from reading.
    AccessAsNobody()
        : m_active(geteuid() == 0)
    {
        if (m_active)
            setfsuid(65534);
    }
    // Gives file access back to root when the scope ends, before the test restores permissions.
    ~AccessAsNobody()
    {
        if (m_active)
            setfsuid(0);
    }

private:
    // True only when the effective user was root at construction.
    bool m_active;
};

} // namespace

void TestCommonUtils::settingsUnreadableFileNotReplaced_data()
{
    // Two ways the file can't be read: its read bits are removed, or a folder stands in its name.
    QTest::addColumn<bool>("folder");
    QTest::newRow("file without read permission") << false;
    QTest::newRow("folder in its place") << true;
}

void TestCommonUtils::settingsUnreadableFileNotReplaced()
{
    QFETCH(bool, folder);
    TestHome home;
    const QString ini = home.file(QStringLiteral("Varnel.ini"));
    const QByteArray before = "[Banco]\r\nServidor=10.0.0.5\r\n[FTP]\r\nServidor=ftp.exemplo\r\n";
    // The program folder stays writable for everyone: only the reading of
    // the settings file can stop the write.
    QVERIFY(QFile::setPermissions(home.path(), QFileDevice::Permissions(0x7777)));
    if (folder) {
        // Writing a file under Varnel.ini/ makes Varnel.ini a folder.
        QVERIFY(home.write(QStringLiteral("Varnel.ini/dentro.txt"), before));
    } else {
        QVERIFY(home.write(QStringLiteral("Varnel.ini"), before));
        // Only write bits are left, so even the owner can't read the file.
        QVERIFY(QFile::setPermissions(ini, QFileDevice::WriteOwner | QFileDevice::WriteOther));
    }

    // Set inside the block below, while access is switched, and checked only after the block ends.
    Status written = Status();
    QString read;
    {
        // The block confines the switched access to the two calls.
        AccessAsNobody nobody;
        read = ReadSetting(QStringLiteral("Banco"), QStringLiteral("Servidor"));
        written = IniFile(ini).write(QStringLiteral("Hambiente"), QStringLiteral("LOGO"), QStringLiteral("/logo.png"));
    }
    QCOMPARE(read, QString()); // reading an unreadable file is no error
    // The write must fail rather than replace a file whose other lines, [Banco] and [FTP] here, it
    // could not read. The message gives the cause and the detail gives the path.
    QVERIFY(!written);
    QVERIFY2(
        written.error().message.contains(QStringLiteral("não pôde ser lido")), qPrintable(written.error().message));
    QVERIFY(written.error().detail.contains(ini));
    if (folder) {
        QVERIFY(QFileInfo(ini).isDir());
        QCOMPARE(home.read(QStringLiteral("Varnel.ini/dentro.txt")), before);
    } else {
        // Read permission is given back only so the content can be compared.
        QVERIFY(QFile::setPermissions(ini, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        QCOMPARE(home.read(QStringLiteral("Varnel.ini")), before);
    }
    // No temporary file is left beside the settings file.
    QCOMPARE(QDir(home.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList { QStringLiteral("Varnel.ini") });
}

void TestCommonUtils::settingsWriteKilledBeforeRename()
{
    TestHome home;
    const QByteArray before = "[Hambiente]\r\nLOGO=C:\\Empresa\\logo.bmp\r\n[Banco]\r\nServidor=10.0.0.5\r\n";
    QVERIFY(home.write(QStringLiteral("Varnel.ini"), before));

    // A child process writes a long value and stops once the new file is
    // complete but not yet in place; it is killed there.
    int ready[2];
    // The pipe lets the parent wait until the child reaches the hook.
    QCOMPARE(pipe(ready), 0);
    const pid_t child = fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        ::close(ready[0]);
        // Runs in the child only, once the new file is complete and before it takes the old one's
        // place. It sends the parent one byte, then waits for ever.
        IniFile::setBeforeReplaceHook([&] {
            const char byte = 'x';
            if (::write(ready[1], &byte, 1) == 1)
                for (;;)
                    pause();
        });
        (void)WriteSetting(QStringLiteral("Hambiente"), QStringLiteral("LOGO"), QString(100000, QLatin1Char('n')));
        // _exit ends the child without running the copied process's atexit handlers or
        // destructors.
        _exit(1); // the hook was never reached
    }
    ::close(ready[1]);
    char byte = 0;
    // Blocks until the hook's byte arrives. If the child exits first, the pipe closes, since the
    // parent has closed its own write end, and read returns 0, which fails the check on got.
    const ssize_t got = ::read(ready[0], &byte, 1);
    ::close(ready[0]);
    // Still in the child's hands: the old file is whole.
    QByteArray during = home.read(QStringLiteral("Varnel.ini"));
    // The child is killed and reaped before any check, so a failing check can't leave it paused.
    kill(child, SIGKILL);
    int status = 0;
    QCOMPARE(waitpid(child, &status, 0), child);
    QCOMPARE(got, ssize_t(1));
    // The child must have died of the signal, not exited on its own.
    QVERIFY(WIFSIGNALED(status));

    // Both while the child held the new file and after its death, the settings file is the old
    // one, with no leftover entry beside it.
    QCOMPARE(during, before);
    QCOMPARE(home.read(QStringLiteral("Varnel.ini")), before);
    QCOMPARE(QDir(home.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList { QStringLiteral("Varnel.ini") });
    // And the next write goes through.
    QVERIFY(WriteSetting(QStringLiteral("Hambiente"), QStringLiteral("LOGO"), QStringLiteral("/novo.png")));
    QCOMPARE(ReadSetting(QStringLiteral("Hambiente"), QStringLiteral("LOGO")), QStringLiteral("/novo.png"));
    // Other keys survive the write that followed the killed one.
    QCOMPARE(ReadSetting(QStringLiteral("Banco"), QStringLiteral("Servidor")), QStringLiteral("10.0.0.5"));
}

void TestCommonUtils::runsInstalled_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<bool>("installed");
    // Under /usr even for root, who could write there.
    QTest::newRow("/usr/bin") << "/usr/bin" << true;
    QTest::newRow("/usr/local/bin") << "/usr/local/bin" << true;
    // The path is resolved before the /usr test, so /usr/../tmp counts as /tmp.
    QTest::newRow("writable, outside /usr once resolved") << "/usr/../tmp" << false;
}

void TestCommonUtils::runsInstalled()
{
    QFETCH(QString, folder);
    QFETCH(bool, installed);
    QCOMPARE(RunsInstalled(folder), installed);
}

void TestCommonUtils::listFiles()
{
    TestHome home;
    // A missing folder gives an empty list, not an error.
    QCOMPARE(ListFiles(home.file(QStringLiteral("missing/"))), QStringList());
    QVERIFY(home.write(QStringLiteral("Pendentes/b.xml"), "b"));
    QVERIFY(home.write(QStringLiteral("Pendentes/a.xml"), "a"));
    QVERIFY(home.write(QStringLiteral("Pendentes/.hidden"), "h"));
    QVERIFY(QDir().mkpath(home.file(QStringLiteral("Pendentes/sub"))));
    // System entries are left out: a pipe (reading it would wait for ever)
    // and a link whose target is gone.
    QCOMPARE(mkfifo(QFile::encodeName(home.file(QStringLiteral("Pendentes/pipe"))).constData(), 0600), 0);
    QVERIFY(QFile::link(home.file(QStringLiteral("gone.xml")), home.file(QStringLiteral("Pendentes/link.xml"))));
    // Only names are returned, sorted by name even though b was written first. The hidden file is
    // left out, while the subfolder is listed.
    QCOMPARE(ListFiles(home.file(QStringLiteral("Pendentes/"))),
        (QStringList { QStringLiteral("a.xml"), QStringLiteral("b.xml"), QStringLiteral("sub") }));
}

void TestCommonUtils::stateCodes()
{
    QStringList codes = StateCodes();
    // There are 28 codes, with FN at index 8, and each appears once.
    QCOMPARE(codes.size(), 28);
    QCOMPARE(codes.first(), QStringLiteral("AC"));
    QCOMPARE(codes.at(8), QStringLiteral("FN"));
    QCOMPARE(codes.last(), QStringLiteral("TO"));
    QCOMPARE(codes.count(QStringLiteral("SP")), 1);
    // removeDuplicates returns how many entries it dropped, so 0 means no code repeats.
    QCOMPARE(codes.removeDuplicates(), 0);
}

void TestCommonUtils::brazilianForms()
{
    // A dot marks thousands and a comma marks decimals, always with two decimals: 1234567.891
    // rounds to ,89, and 0 shows as 0,00.
    QCOMPARE(FormatAmount(1234.56), QStringLiteral("1.234,56"));
    QCOMPARE(FormatAmount(1234567.891), QStringLiteral("1.234.567,89"));
    QCOMPARE(FormatAmount(-0.5), QStringLiteral("-0,50"));
    QCOMPARE(FormatAmount(0), QStringLiteral("0,00"));
    // FormatAmountPlain leaves out the thousands dots.
    QCOMPARE(FormatAmountPlain(1234.5), QStringLiteral("1234,50"));
    QCOMPARE(FormatDate(QDate(2019, 3, 5)), QStringLiteral("05/03/2019"));
    // The time always carries seconds.
    QCOMPARE(FormatTime(QTime(14, 30)), QStringLiteral("14:30:00"));
}

void TestCommonUtils::formatPhone_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("laidOut");
    QTest::addColumn<bool>("complete");
    // Ten digits are laid out as (AA)NNNN-NNNN, and eleven as (AA)NNNNN-NNNN.
    QTest::newRow("landline") << "1133334444"
                              << "(11)3333-4444" << true;
    QTest::newRow("nine-digit mobile") << "11987654321"
                                       << "(11)98765-4321" << true;
    // Punctuation and blanks in the input are dropped before the layout.
    QTest::newRow("punctuated") << "(21) 99876-5432"
                                << "(21)99876-5432" << true;
    QTest::newRow("laid out already") << "(11)3333-4444"
                                      << "(11)3333-4444" << true;
    // Digits past the eleventh are dropped, and the number still counts as complete.
    QTest::newRow("beyond eleven digits") << "119876543210"
                                          << "(11)98765-4321" << true;
    // Partial input is laid out as far as its digits go and counts as incomplete; nine digits fall
    // short.
    QTest::newRow("area code only") << "11"
                                    << "(11" << false;
    QTest::newRow("part of the number") << "1133334"
                                        << "(11)3333-4" << false;
    QTest::newRow("one digit short") << "113333444"
                                     << "(11)3333-444" << false;
    // Input with no digits gives an empty text.
    QTest::newRow("no digit") << "( )-"
                              << "" << false;
}

void TestCommonUtils::formatPhone()
{
    QFETCH(QString, text);
    QFETCH(QString, laidOut);
    QFETCH(bool, complete);
    QCOMPARE(FormatPhone(text), laidOut);
    QCOMPARE(IsCompletePhone(text), complete);
}

QTEST_GUILESS_MAIN(TestCommonUtils)
#include "tst_commonutils.moc"
