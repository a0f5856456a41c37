// The transfer window "Enviar Arquivos" against a real FTP server, offscreen.

#include "FtpTestServer.h"
#include "SecureTestServers.h"
#include "app/TFMenu.h"
#include "common/FailureText.h"
#include "common/ProgramFolder.h"
#include "data/TDTM.h"
#include "remittance/TFArquivo.h"
#include "support/FakeDialogs.h"
#include "support/TestDatabase.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <algorithm>
#include <curl/curl.h>

namespace {

// Records each box and, at the moment it shows, what the window shows.
class WindowWatchingBoxes final : public MessageBox::Backend {
public:
    // A snapshot taken at the moment a box would show, so the tests can check what the window
    // displayed during the sending, not after it.
    struct Seen {
        MessageBox::Kind kind;
        QString text;
        QString detail;
        bool busyVisible;
        QString busyText;
        QString status;
        bool enviarEnabled;
        bool sairEnabled;
        bool stillOpenAfterClose;
    };

    explicit WindowWatchingBoxes(TFArquivo& window)
        : m_window(window)
    {
        // The watcher replaces the message box backend for its own lifetime, and its destructor
        // puts nullptr back.
        MessageBox::setBackend(this);
    }
    ~WindowWatchingBoxes() override { MessageBox::setBackend(nullptr); }

    MessageBox::Answer show(QWidget* parent, MessageBox::Kind kind, const QString& caption, const QString& text,
        MessageBox::Answer answer) override
    {
        return showWithDetail(parent, kind, caption, text, QString(), answer);
    }
    // Every box, with or without a detail, ends here. It is answered Ok without showing anything,
    // and the parent, caption and default answer are ignored.
    MessageBox::Answer showWithDetail(QWidget*, MessageBox::Kind kind, const QString&, const QString& text,
        const QString& detail, MessageBox::Answer) override
    {
        // The widgets are looked up by object name at the moment of the box, so the snapshot holds
        // their state mid-sending.
        auto* busy = m_window.findChild<QLabel*>(QStringLiteral("pnsincronia"));
        Seen seen { kind, text, detail, busy->isVisible(), busy->text(),
            m_window.findChild<QLabel*>(QStringLiteral("StatusPanel1"))->text(),
            m_window.findChild<QPushButton*>(QStringLiteral("BitBtn1"))->isEnabled(),
            m_window.findChild<QPushButton*>(QStringLiteral("BitBtn2"))->isEnabled(), false };
        // Closing in the middle of a sending is refused.
        m_window.close();
        // Both the close path and the dialog's reject path are tried. Whether the window is still
        // visible after both is what stillOpenAfterClose records.
        m_window.reject();
        seen.stillOpenAfterClose = m_window.isVisible();
        boxes.append(seen);
        // Ok is the answer a user would give, so the sending carries on exactly as after a real
        // click.
        return MessageBox::Answer::Ok;
    }

    QList<Seen> boxes;

private:
    TFArquivo& m_window;
};

// The window on show, every box it opens recorded.
class WatchedWindow final : public TFArquivo {
public:
    // The base is built first and m_watcher second, so the backend is in place before show and
    // before any click. It is removed before the base is destroyed.
    explicit WatchedWindow(TDTM& dtm)
        : TFArquivo(dtm)
        , m_watcher(*this)
    {
        show();
    }

    const QList<WindowWatchingBoxes::Seen>& boxes() const { return m_watcher.boxes; }

private:
    WindowWatchingBoxes m_watcher;
};

QStringList entries(const QString& folder)
{
    // Files and folders are sorted by name. Without QDir::Hidden, dot-named temporary files are
    // not listed.
    return QDir(folder).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
}

QByteArray content(int n)
{
    // Each n gives different bytes, so a wrong file on the server or in Enviados shows up in
    // comparisons. For example, content(2) holds row n="2", with CRLF line ends.
    return "<xml>\r\n  <row n=\"" + QByteArray::number(n) + "\"/>\r\n</xml>\r\n";
}

} // namespace

class TestFtpWindow : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void startsIdle();
    void sendsEveryPendingFile();
    void settlesInterruptedRemittancesFirst();
    void failureMessages_data();
    void failureMessages();
    void failedConnectionAfterSuccess();
    void gaugeFollowsBytesAndCountsStoredFiles();
    void emptyPendentesShowsNothing();
    void refusedBeforeSending_data();
    void refusedBeforeSending();
    void menuButtonOpensWindowModally();

private:
    void addPending(const QString& name, int n)
    {
        QVERIFY(m_db.home().write(QStringLiteral("Pendentes/") + name, content(n)));
    }
    static QString status(TFArquivo& w) { return w.findChild<QLabel*>(QStringLiteral("StatusPanel1"))->text(); }
    static void clickEnviar(TFArquivo& w)
    {
        QTest::mouseClick(w.findChild<QPushButton*>(QStringLiteral("BitBtn1")), Qt::LeftButton);
    }

    // The database and m_dtm are made once in initTestCase and shared by every test. m_server is
    // rebuilt before each test.
    TestDatabase m_db;
    std::unique_ptr<TDTM> m_dtm;
    std::unique_ptr<FtpTestServer> m_server;
};

void TestFtpWindow::initTestCase()
{
    QVERIFY2(m_db.create(), qPrintable(m_db.error()));
    m_dtm = m_db.newDtm();
}

void TestFtpWindow::init()
{
    // Pendentes and Enviados are emptied and made again, so files from an earlier test never
    // count.
    QDir(PendentesFolder()).removeRecursively();
    QDir(EnviadosFolder()).removeRecursively();
    QDir().mkpath(PendentesFolder());
    QDir().mkpath(EnviadosFolder());
    // A fresh server for each test, started before its netrc and the settings are written.
    m_server = std::make_unique<FtpTestServer>();
    QVERIFY2(m_server->start(), qPrintable(m_server->error()));
    m_server->writeNetrc();
    m_server->configure();
}

void TestFtpWindow::cleanup()
{
    m_server.reset();
}

void TestFtpWindow::startsIdle()
{
    // A plain window without a watcher; nothing here opens a box.
    TFArquivo window(*m_dtm);
    window.show();
    QCOMPARE(window.windowTitle(), QStringLiteral("Enviar Arquivos"));
    QVERIFY(!window.findChild<QLabel*>(QStringLiteral("pnsincronia"))->isVisible());
    QCOMPARE(window.findChild<QPushButton*>(QStringLiteral("BitBtn1"))->text(), QStringLiteral("Enviar"));
    QCOMPARE(window.findChild<QPushButton*>(QStringLiteral("BitBtn2"))->text(), QStringLiteral("Sair"));
    QVERIFY(window.findChild<QStatusBar*>(QStringLiteral("StatusBar1")));
    QCOMPARE(window.findChild<QLabel*>(QStringLiteral("StatusPanel0"))->text(), QString());
    QCOMPARE(status(window), QString());
    QVERIFY(window.findChild<QProgressBar*>(QStringLiteral("Gauge1")));

    // "Sair" closes the window.
    QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("BitBtn2")), Qt::LeftButton);
    QVERIFY(!window.isVisible());
}

void TestFtpWindow::sendsEveryPendingFile()
{
    addPending(QStringLiteral("11222333000181_1.xml"), 1);
    addPending(QStringLiteral("11222333000181_2.xml"), 2);
    addPending(QStringLiteral("11222333000181_3.xml"), 3);
    WatchedWindow window(*m_dtm);

    clickEnviar(window);

    // A full success opens no box at all.
    QCOMPARE(window.boxes().size(), 0);
    QCOMPARE(status(window), QStringLiteral("Tranferência realizada com sucesso"));
    QVERIFY(!window.findChild<QLabel*>(QStringLiteral("pnsincronia"))->isVisible());
    QCOMPARE(window.findChild<QProgressBar*>(QStringLiteral("Gauge1"))->value(), 100);
    QVERIFY(window.findChild<QPushButton*>(QStringLiteral("BitBtn1"))->isEnabled());
    QVERIFY(entries(PendentesFolder()).isEmpty());
    // All three files moved to Enviados under the same names the server holds. One login per file
    // gives 3.
    QCOMPARE(entries(EnviadosFolder()).size(), 3);
    QCOMPARE(m_server->remoteFiles(), entries(EnviadosFolder()));
    QCOMPARE(m_server->logins(), 3);
}

// Files hidden by generations that were interrupted: the one whose
// remittance the database holds is sent, the other is never sent.
void TestFtpWindow::settlesInterruptedRemittancesFirst()
{
    // The database is cleared so that only remittance 7, with STATUS E, is known.
    QVERIFY(m_db.clear());
    m_db.addTitle({ { QStringLiteral("STATUS"), QStringLiteral("E") }, { QStringLiteral("REMESSA"), 7 } });
    // The two hidden .tmp files stand for interrupted generations. Only number 7 has a remittance
    // in the database.
    addPending(QStringLiteral(".11222333000181_7.xml.tmp"), 7);
    addPending(QStringLiteral(".11222333000181_8.xml.tmp"), 8);
    WatchedWindow window(*m_dtm);

    clickEnviar(window);

    QCOMPARE(window.boxes().size(), 0);
    // QDir::Hidden is needed here, since entries() would not list the dot-named files. Both must
    // be gone from Pendentes.
    QCOMPARE(QDir(PendentesFolder()).entryList(QDir::Files | QDir::Hidden), QStringList());
    // Only remittance 7 reached the server and Enviados, under its name without the leading dot
    // and the .tmp.
    QCOMPARE(m_server->remoteFiles(), QStringList { QStringLiteral("11222333000181_7.xml") });
    QCOMPARE(entries(EnviadosFolder()), QStringList { QStringLiteral("11222333000181_7.xml") });
}

void TestFtpWindow::failureMessages_data()
{
    QTest::addColumn<QString>("failure");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("text"); // %1: the full path of a.xml
    QTest::addColumn<QString>("detail"); // the server's own words, behind the box's details button
    QTest::addColumn<QString>("statusAtBox");
    QTest::addColumn<QStringList>("pendingAfter");
    QTest::addColumn<int>("gaugeAfter"); // the share of the files that the server has

    // The rows that stop before any file is stored leave both files pending.
    const QStringList both = { QStringLiteral("a.xml"), QStringLiteral("b.xml") };
    // What failed and what to do in words; the server's reply as the detail.
    const QString server = QStringLiteral("127.0.0.1");
    // The wrong password stops the connection, so no status was set at the box, both files stay,
    // and the gauge reads 0 of 2 files.
    QTest::newRow("login refused") << QStringLiteral("password") << int(MessageBox::Kind::Information)
                                   << QStringLiteral("Ocorreu um erro na Conexão FTP!\r")
            + TransferFailureText(CURLE_LOGIN_DENIED, server)
                                   << QStringLiteral("530 Authentication failed.") << QString() << both << 0;
    // The server refuses only a.xml. b.xml is then sent, so one of two files is stored and the
    // gauge reads 50.
    QTest::newRow("upload refused") << QStringLiteral("refuse") << int(MessageBox::Kind::Information)
                                    << QStringLiteral("Ocorreu um erro! no Envio do arquivo %1\r")
            + TransferFailureText(CURLE_UPLOAD_FAILED, server)
                                    << QStringLiteral("550 Upload refused.")
                                    << QStringLiteral("Transferindo Arquivo a.xml")
                                    << QStringList { QStringLiteral("a.xml") } << 50;
    // Without the remote folder, the box is of the Error kind and its text has no connection
    // prefix.
    QTest::newRow("remote folder missing")
        << QStringLiteral("folder") << int(MessageBox::Kind::Error)
        << TransferFailureText(CURLE_REMOTE_ACCESS_DENIED, server) << QStringLiteral("550 No such file or directory.")
        << QString() << both << 0;
    // The name collision in Enviados needs no server words, so the detail is empty. a.xml stays
    // while b.xml is sent, giving 50.
    QTest::newRow("already in Enviados")
        << QStringLiteral("duplicate") << int(MessageBox::Kind::Information)
        << QStringLiteral("O arquivo %1 não foi enviado: já existe um arquivo com este nome na pasta Enviados. Ele "
                          "continua em Pendentes.")
        << QString() << QString() << QStringList { QStringLiteral("a.xml") } << 50;
}

void TestFtpWindow::failureMessages()
{
    QFETCH(QString, failure);
    QFETCH(int, kind);
    QFETCH(QString, text);
    QFETCH(QString, detail);
    QFETCH(QString, statusAtBox);
    QFETCH(QStringList, pendingAfter);
    QFETCH(int, gaugeAfter);

    // Each failure is arranged before the pending files and the window exist.
    if (failure == QLatin1String("password")) {
        m_server->writeNetrc(QStringLiteral("machine 127.0.0.1 login %1 password errada").arg(FtpTestServer::user()));
    } else if (failure == QLatin1String("refuse")) {
        FtpTestServer::Options options;
        options.refuse = { QStringLiteral("a.xml") };
        // The server is started again with a.xml on its refusal list.
        QVERIFY2(m_server->start(options), qPrintable(m_server->error()));
    } else if (failure == QLatin1String("folder")) {
        QVERIFY(QDir(m_server->remoteFolder()).removeRecursively());
    } else if (failure == QLatin1String("duplicate")) {
        // Enviados already holds a.xml, with different bytes from the pending one.
        QVERIFY(m_db.home().write(QStringLiteral("Enviados/a.xml"), content(9)));
    }
    addPending(QStringLiteral("a.xml"), 1);
    addPending(QStringLiteral("b.xml"), 2);
    WatchedWindow window(*m_dtm);

    clickEnviar(window);

    // Every row expects exactly one box.
    QCOMPARE(window.boxes().size(), 1);
    const WindowWatchingBoxes::Seen& box = window.boxes().first();
    QCOMPARE(int(box.kind), kind);
    // Texts with %1 take the full path of the pending a.xml, as Pendentes folder plus name.
    QCOMPARE(
        box.text, text.contains(QLatin1String("%1")) ? text.arg(PendentesFolder() + QStringLiteral("a.xml")) : text);
    QCOMPARE(box.detail, detail);
    // The box came up during the sending.
    QVERIFY(box.busyVisible);
    QCOMPARE(box.busyText, QStringLiteral("Enviando Arquivos"));
    QVERIFY(!box.enviarEnabled);
    QVERIFY(!box.sairEnabled);
    // The window stayed open after the close and the reject tried while the box was up.
    QVERIFY(box.stillOpenAfterClose);
    // "Transferindo Arquivo" only once the server took the login and the folder.
    QCOMPARE(box.status, statusAtBox);

    // Once the sending ends, the busy label hides and Enviar works again, whatever failed.
    QVERIFY(!window.findChild<QLabel*>(QStringLiteral("pnsincronia"))->isVisible());
    QVERIFY(window.findChild<QPushButton*>(QStringLiteral("BitBtn1"))->isEnabled());
    QCOMPARE(entries(PendentesFolder()), pendingAfter);
    // The last file tried tells the status line; the success text only for a stored file.
    if (!pendingAfter.contains(QStringLiteral("b.xml")))
        QCOMPARE(status(window), QStringLiteral("Tranferência realizada com sucesso"));
    else
        QVERIFY2(!status(window).isEmpty() && status(window) != QStringLiteral("Tranferência realizada com sucesso"),
            qPrintable(status(window)));
    // The gauge shows the share of files stored, not of files tried.
    QCOMPARE(window.findChild<QProgressBar*>(QStringLiteral("Gauge1"))->value(), gaugeAfter);
}

void TestFtpWindow::failedConnectionAfterSuccess()
{
    addPending(QStringLiteral("a.xml"), 1);
    WatchedWindow window(*m_dtm);
    auto* gauge = window.findChild<QProgressBar*>(QStringLiteral("Gauge1"));
    clickEnviar(window);
    // The first sending succeeds, leaving the success text and a full gauge behind.
    QCOMPARE(status(window), QStringLiteral("Tranferência realizada com sucesso"));
    QCOMPARE(gauge->value(), 100);

    // The server goes away; the next file cannot be sent.
    m_server->stop();
    addPending(QStringLiteral("b.xml"), 2);
    clickEnviar(window);
    // The first sending opened no box, so this single box is the second sending's.
    QCOMPARE(window.boxes().size(), 1);
    QVERIFY(window.boxes().first().text.startsWith(QStringLiteral("Ocorreu um erro na Conexão FTP!\r")));
    // Nothing of the earlier sending is on show while the box is up.
    QCOMPARE(window.boxes().first().status, QString());
    // After the box, the status names the broken connection. The gauge counts only this sending's
    // one file, none of it stored.
    QCOMPARE(status(window), QStringLiteral("Envio interrompido: falha na conexão FTP"));
    QCOMPARE(gauge->value(), 0);
    QCOMPARE(gauge->text(), QStringLiteral("0 de 1 enviados"));
    QCOMPARE(entries(PendentesFolder()), QStringList { QStringLiteral("b.xml") });
}

void TestFtpWindow::gaugeFollowsBytesAndCountsStoredFiles()
{
    // Big enough for the upload to report its bytes several times.
    QByteArray big;
    // Rows are added until the data reaches 4 MiB.
    for (int i = 0; big.size() < 4 * 1024 * 1024; ++i)
        big += "<row n=\"" + QByteArray::number(i) + "\" texto=\"linha de um arquivo grande\"/>\n";
    QVERIFY(m_db.home().write(QStringLiteral("Pendentes/a.xml"), big));
    WatchedWindow window(*m_dtm);
    auto* gauge = window.findChild<QProgressBar*>(QStringLiteral("Gauge1"));
    QList<int> values;
    QStringList countsWhileInFlight;
    bool storedAtFull = false;
    // Every gauge change is recorded. At 100 the server copy is compared with big; any other value
    // records the gauge's count text.
    connect(gauge, &QProgressBar::valueChanged, this, [&](int value) {
        values << value;
        if (value == 100)
            storedAtFull = m_server->remoteFile(QStringLiteral("a.xml")) == big;
        else
            countsWhileInFlight << gauge->text();
    });
    clickEnviar(window);
    QCOMPARE(window.boxes().size(), 0);
    // At least one value strictly between 0 and 100 shows that the gauge followed the bytes. The
    // message gives only how many values came.
    QVERIFY2(std::any_of(values.cbegin(), values.cend(), [](int v) { return v > 0 && v < 100; }),
        qPrintable(QStringLiteral("gauge values: %1").arg(values.size())));
    QCOMPARE(values.last(), 100);
    // 100 is reached exactly once, and it is the last value.
    QCOMPARE(values.count(100), 1);
    QVERIFY(storedAtFull); // full only once the server has the file under its name
    // The file counts once the server has it, not once its bytes are handed over.
    countsWhileInFlight.removeDuplicates();
    // Every value below full showed 0 of 1, so the count did not rise while bytes were in flight.
    QCOMPARE(countsWhileInFlight, QStringList { QStringLiteral("0 de 1 enviados") });
    QCOMPARE(gauge->text(), QStringLiteral("1 de 1 enviados"));
}

void TestFtpWindow::emptyPendentesShowsNothing()
{
    WatchedWindow window(*m_dtm);
    clickEnviar(window);
    // With nothing pending there is no box, no status and no busy label.
    QCOMPARE(window.boxes().size(), 0);
    QCOMPARE(status(window), QString());
    QVERIFY(!window.findChild<QLabel*>(QStringLiteral("pnsincronia"))->isVisible());
    // Not even a login is made.
    QCOMPARE(m_server->logins(), 0);
}

// Settings that are missing or cannot be trusted stop the sending in one
// box, before the password goes anywhere and before any file moves.
void TestFtpWindow::refusedBeforeSending_data()
{
    QTest::addColumn<QString>("situation");
    QTest::addColumn<QString>("text"); // its start
    QTest::addColumn<bool>("namesHost"); // the text names the server, 127.0.0.1
    QTest::newRow("netrc without the server")
        << QStringLiteral("missing") << QStringLiteral("Senha FTP não encontrada.\n") << true;
    // The netrc made readable by group and others must be refused; that text does not name the
    // host.
    QTest::newRow("netrc readable by others")
        << QStringLiteral("netrc") << QStringLiteral("O arquivo netrc não é protegido.\n") << false;
    // In this row the settings point at an SFTP server whose key is unknown.
    QTest::newRow("sftp host key unknown")
        << QStringLiteral("sftp")
        << QStringLiteral("Ocorreu um erro na Conexão FTP!\rA chave do servidor 127.0.0.1 é desconhecida") << true;
}

void TestFtpWindow::refusedBeforeSending()
{
    QFETCH(QString, situation);
    QFETCH(QString, text);
    QFETCH(bool, namesHost);
    // Declared in every row but started only in the sftp row, so its empty event list is checked
    // in all three.
    SftpTestServer sftp;
    if (situation == QLatin1String("missing")) {
        m_server->writeNetrc(QStringLiteral("machine localhost login %1 password x").arg(FtpTestServer::user()));
    } else if (situation == QLatin1String("netrc")) {
        // NETRC holds the netrc path set up in init. Read bits for group and others open it to
        // other users.
        QVERIFY(QFile::setPermissions(
            qEnvironmentVariable("NETRC"), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));
    } else {
        QVERIFY2(sftp.start(), qPrintable(sftp.error()));
        sftp.writeNetrc(FtpTestServer::password());
        // The settings now name the SFTP server, with the known-hosts file written here.
        sftp.configure(sftp.writeKnownHosts({ QString() }));
    }
    addPending(QStringLiteral("a.xml"), 1);
    WatchedWindow window(*m_dtm);
    clickEnviar(window);

    QCOMPARE(window.boxes().size(), 1);
    QCOMPARE(window.boxes().first().kind, MessageBox::Kind::Information);
    QVERIFY2(window.boxes().first().text.startsWith(text), qPrintable(window.boxes().first().text));
    if (namesHost)
        QVERIFY(window.boxes().first().text.contains(QStringLiteral("127.0.0.1")));
    // The password must not appear in the box text.
    QVERIFY(!window.boxes().first().text.contains(FtpTestServer::password()));
    // The FTP server saw no connection and no command.
    QCOMPARE(m_server->events(), QStringList());
    QCOMPARE(m_server->commands(), QStringList());
    QVERIFY(sftp.events().isEmpty());
    // a.xml is still pending and nothing reached Enviados.
    QCOMPARE(entries(PendentesFolder()), QStringList { QStringLiteral("a.xml") });
    QVERIFY(entries(EnviadosFolder()).isEmpty());
}

void TestFtpWindow::menuButtonOpensWindowModally()
{
    // FakeMessageBox catches any box the menu may open, so none blocks the test.
    FakeMessageBox boxes;
    auto dtm = m_db.newDtm();
    QVERIFY(dtm);
    TFMenu menu(*dtm);
    auto* toolbar = menu.findChild<QToolBar*>(QStringLiteral("ToolBar1"));
    QStringList names;
    for (QAction* action : toolbar->actions())
        names << toolbar->widgetForAction(action)->objectName();
    // The send button must sit right after ToolButton2 in the toolbar.
    QCOMPARE(names.indexOf(QStringLiteral("ToolButton3")), names.indexOf(QStringLiteral("ToolButton2")) + 1);
    auto* button = menu.findChild<QToolButton*>(QStringLiteral("ToolButton3"));
    QCOMPARE(button->text(), QStringLiteral("Enviar Arquivos"));
    QVERIFY(button->isEnabled());

    QString seenTitle;
    bool seenModal = false;
    // The timer fires inside the event loop of the modal window opened by the click. It records
    // the window's title and modality, then presses Sair to end that loop. If no TFArquivo is
    // modal, nothing is recorded and the checks below fail.
    QTimer::singleShot(0, this, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        auto* window = qobject_cast<TFArquivo*>(modal);
        if (!window)
            return;
        seenTitle = window->windowTitle();
        seenModal = window->isModal();
        QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("BitBtn2")), Qt::LeftButton);
    });
    menu.show();
    // The click returns only once the modal window has closed.
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(seenTitle, QStringLiteral("Enviar Arquivos"));
    QVERIFY(seenModal);
    QVERIFY(menu.findChildren<TFArquivo*>().isEmpty()); // destroyed when closed
}

QTEST_MAIN(TestFtpWindow)
#include "tst_ftpwindow.moc"
