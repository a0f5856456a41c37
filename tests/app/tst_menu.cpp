/*
 * Checks the main menu window against a test database, with message boxes replaced by a fake that
 * records each box and answers as told. Each test builds its own data module and window; the fake
 * is always made first, so a box raised during construction is recorded too. The tests cover the
 * toolbar's order and captions, the reports pop-up menu, the status panels and their clock, the
 * built-in picture, the working folders made on show, centring, the exit question, an unreachable
 * server, and the status-bar warning for logins with more rights than needed. A test that shows
 * the window answers Yes before closing it, because closing asks the exit question.
 */
#include "app/TFMenu.h"
#include "common/FailureText.h"
#include "data/ParametersRecord.h"
#include "data/TDTM.h"
#include "support/FakeDialogs.h"
#include "support/TestDatabase.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

class TestMenu : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void toolbarOrderAndCaptions();
    void statusBarPanels();
    void artworkShowsTheName();
    void createsWorkingFolders();
    void centredOnScreen();
    void exitQuestionBothAnswers();
    void unreachableServerStillOpensWindow_data();
    void unreachableServerStillOpensWindow();
    void warnsOfExcessRights_data();
    void warnsOfExcessRights();

private:
    // Created once in initTestCase and shared by every test.
    TestDatabase m_db;
};

void TestMenu::initTestCase()
{
    QVERIFY2(m_db.create(), qPrintable(m_db.error()));
}

void TestMenu::toolbarOrderAndCaptions()
{
    FakeMessageBox boxes;
    TDTM dtm;
    TFMenu menu(dtm);
    // Nothing may be asked or warned while the window is built against a reachable server.
    QCOMPARE(boxes.shown.size(), 0);
    QCOMPARE(menu.windowTitle(), QStringLiteral("Varnel Web"));
    // Building the window with a working connection opens the parameters query.
    QVERIFY(dtm.qyParametros().isOpen());

    auto* toolbar = menu.findChild<QToolBar*>(QStringLiteral("ToolBar1"));
    QVERIFY(toolbar);
    QStringList names;
    QStringList captions;
    for (QAction* action : toolbar->actions()) {
        // Every toolbar entry must be a tool button; anything else, such as a separator, fails the
        // QVERIFY.
        auto* button = qobject_cast<QToolButton*>(toolbar->widgetForAction(action));
        QVERIFY(button);
        names << button->objectName();
        captions << button->text();
    }
    QCOMPARE(names.first(), QStringLiteral("ToolButton1"));
    QCOMPARE(captions.first(), QStringLiteral("Sacado"));
    QCOMPARE(names.last(), QStringLiteral("ToolButton5"));
    QCOMPARE(captions.last(), QStringLiteral("Sair"));
    // The fixed order of the screens (a transfer button may follow "Gerar Arquivo").
    const QStringList order = { QStringLiteral("Sacado"), QStringLiteral("Títulos"), QStringLiteral("Gerar Arquivo"),
        QStringLiteral("Relatórios"), QStringLiteral("Configurações"), QStringLiteral("Sair") };
    // indexOf returns -1 for a missing caption, which fails the check against previous. Each
    // caption must come after the one before it, and other buttons may sit between them.
    qsizetype previous = -1;
    for (const QString& caption : order) {
        const qsizetype at = captions.indexOf(caption);
        QVERIFY2(at > previous, qPrintable(caption));
        previous = at;
    }

    auto* reports = menu.findChild<QToolButton*>(QStringLiteral("ToolButton4"));
    QVERIFY(reports && reports->menu());
    QCOMPARE(reports->menu()->objectName(), QStringLiteral("PopupMenu"));
    const QList<QAction*> items = reports->menu()->actions();
    // The reports button's menu holds exactly these two items, in this order.
    QCOMPARE(items.size(), 2);
    QCOMPARE(items.at(0)->objectName(), QStringLiteral("StatusdoSacado1"));
    QCOMPARE(items.at(0)->text(), QStringLiteral("Status do Sacado"));
    QCOMPARE(items.at(1)->objectName(), QStringLiteral("tulos1"));
    QCOMPARE(items.at(1)->text(), QStringLiteral("Títulos"));
}

void TestMenu::statusBarPanels()
{
    FakeMessageBox boxes;
    TDTM dtm;
    TFMenu menu(dtm);
    QList<QLabel*> panels;
    for (int i = 0; i < 4; ++i)
        panels << menu.statusBar()->findChild<QLabel*>(QStringLiteral("StatusPanel%1").arg(i));
    QCOMPARE(panels.at(0)->width() > 0, true);
    QCOMPARE(panels.at(0)->text(), QString()); // empty until the first tick
    QCOMPARE(panels.at(2)->text(), QStringLiteral("Versão: 3.0"));
    // The clock is filled by a timer, so the test waits up to 2.5 seconds for its first text.
    QTRY_VERIFY_WITH_TIMEOUT(!panels.at(0)->text().isEmpty(), 2500);
    // A 24-hour time with two-digit hours, minutes and seconds.
    QVERIFY(QRegularExpression(QStringLiteral("^([01]\\d|2[0-3]):[0-5]\\d:[0-5]\\d$"))
                .match(panels.at(0)->text())
                .hasMatch());
    QCOMPARE(panels.at(1)->text(), QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")));
    QCOMPARE(panels.at(3)->text(), QStringLiteral("Quorvex"));
    // Each panel has a fixed cap on its width.
    QCOMPARE(panels.at(0)->maximumWidth(), 60);
    QCOMPARE(panels.at(1)->maximumWidth(), 70);
    QCOMPARE(panels.at(2)->maximumWidth(), 70);
    QCOMPARE(panels.at(3)->maximumWidth(), 50);
}

// The artwork is a picture made at build time: it must be there, the window's
// blue with the name written across it in white.
void TestMenu::artworkShowsTheName()
{
    FakeMessageBox boxes;
    TDTM dtm;
    TFMenu menu(dtm);
    auto* image = menu.findChild<QLabel*>(QStringLiteral("Image1"));
    QVERIFY(image);
    const QPixmap picture = image->pixmap();
    QVERIFY(!picture.isNull());
    // The device-independent size is compared, so a pixmap drawn for a high-density screen still
    // reads as 360 by 140.
    QCOMPARE(picture.deviceIndependentSize(), QSizeF(360, 140));
    const QImage drawn = picture.toImage();
    // Four pixels below the top in the middle column there is background only, in the window's
    // blue.
    QCOMPARE(drawn.pixelColor(drawn.width() / 2, 4), QColor(0x1f, 0x4e, 0x79));
    int white = 0;
    for (int x = 0; x < drawn.width(); ++x)
        white += drawn.pixelColor(x, drawn.height() * 55 / 140) == QColor(Qt::white) ? 1 : 0;
    QVERIFY2(white > 20, qPrintable(QString::number(white))); // the name's letters cross the middle
}

void TestMenu::createsWorkingFolders()
{
    FakeMessageBox boxes;
    const QString home = m_db.home().path();
    QVERIFY(!QDir(home + QStringLiteral("Pendentes")).exists());
    TDTM dtm;
    TFMenu menu(dtm);
    // Building the window must not make the folders; showing it does.
    QVERIFY(!QDir(home + QStringLiteral("Pendentes")).exists()); // made when shown
    menu.show();
    QVERIFY(QDir(home + QStringLiteral("Pendentes")).exists());
    QVERIFY(QDir(home + QStringLiteral("Enviados")).exists());
    // Answering Yes lets the closing go ahead past the exit question.
    boxes.setNextAnswer(MessageBox::Answer::Yes);
    menu.close();
}

void TestMenu::centredOnScreen()
{
    FakeMessageBox boxes;
    TDTM dtm;
    TFMenu menu(dtm);
    menu.show();
    QVERIFY(QTest::qWaitForWindowExposed(&menu));
    // Placed before the window has a frame: off by at most the frame's own thickness.
    const QPoint offset
        = menu.frameGeometry().center() - QGuiApplication::primaryScreen()->availableGeometry().center();
    // The frame's thickness is taken as the difference between the frame's width and the window's
    // width.
    const int frame = menu.frameGeometry().width() - menu.width();
    QVERIFY2(qAbs(offset.x()) <= frame && qAbs(offset.y()) <= frame,
        qPrintable(QStringLiteral("off centre by %1,%2").arg(offset.x()).arg(offset.y())));
    boxes.setNextAnswer(MessageBox::Answer::Yes);
    menu.close();
}

void TestMenu::exitQuestionBothAnswers()
{
    FakeMessageBox boxes;
    TDTM dtm;
    TFMenu menu(dtm);
    menu.show();
    // A No must leave the window shown and the connection open.
    boxes.setNextAnswer(MessageBox::Answer::No);
    QTest::mouseClick(menu.findChild<QToolButton*>(QStringLiteral("ToolButton5")), Qt::LeftButton);
    QCOMPARE(boxes.shown.size(), 1);
    QCOMPARE(int(boxes.last().kind), int(MessageBox::Kind::Question));
    QCOMPARE(boxes.last().caption, QStringLiteral("Confirmação de Saida"));
    QCOMPARE(boxes.last().text, QStringLiteral("Deseja Sair do Sistema"));
    QVERIFY(menu.isVisible());
    QVERIFY(dtm.isConnected());

    boxes.setNextAnswer(MessageBox::Answer::Yes);
    // close() returns true once the question is answered Yes, and the box count then reaches two.
    QVERIFY(menu.close()); // the title-bar button asks the same question
    QCOMPARE(boxes.shown.size(), 2);
    QVERIFY(!menu.isVisible());
}

void TestMenu::unreachableServerStillOpensWindow_data()
{
    QTest::addColumn<bool>("begun");
    QTest::newRow("connecting as the window is made") << false;
    QTest::newRow("connecting begun before the window") << true; // as at the program's start
}

void TestMenu::unreachableServerStillOpensWindow()
{
    QFETCH(bool, begun);
    FakeMessageBox boxes;
    TDTM dtm;
    ConnectionSettings s = dtm.settings();
    s.host = QStringLiteral("127.0.0.1");
    // Nothing is expected to listen on port 1 of the loopback address, so the connection fails.
    s.port = 1;
    dtm.setSettings(s);
    if (begun)
        dtm.beginConnect();
    TFMenu menu(dtm);
    menu.show();
    // The failure arrives asynchronously, so the test waits for the box; the 50 ms pause that
    // follows gives a second box time to appear.
    QTRY_COMPARE(boxes.shown.size(), 1);
    QTest::qWait(50);
    QCOMPARE(boxes.shown.size(), 1); // one box, not one more when the outcome arrives
    QCOMPARE(int(boxes.last().kind), int(MessageBox::Kind::Error));
    // What failed and what to do, in Portuguese; the client library's own
    // words behind the box's details button.
    QCOMPARE(boxes.last().text, DatabaseConnectFailureText());
    // The box's detail text must name the host it tried.
    QVERIFY2(boxes.last().detail.contains(QStringLiteral("127.0.0.1")), qPrintable(boxes.last().detail));
    // The parameters query stays closed, but the window and its toolbar are still shown.
    QVERIFY(!dtm.qyParametros().isOpen());
    QVERIFY(menu.isVisible());
    QVERIFY(menu.findChild<QToolBar*>(QStringLiteral("ToolBar1"))->isVisible());
    boxes.setNextAnswer(MessageBox::Answer::Yes);
    menu.close();
}

// A login with more rights than the program needs works, with one warning in
// the status bar (no box); an ordinary member of varnel_usuarios sees none.
void TestMenu::warnsOfExcessRights_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<bool>("begun"); // connecting began before the window, as at the program's start
    QTest::addColumn<QString>("warning");
    const QString superuser = QStringLiteral("Atenção: conectado como superusuário (postgres); use um "
                                             "usuário de varnel_usuarios (veja o README).");
    QTest::newRow("membro de varnel_usuarios") << TestDatabase::memberRole() << false << QString();
    QTest::newRow("membro, conexão já começada") << TestDatabase::memberRole() << true << QString();
    QTest::newRow("superusuário") << QStringLiteral("postgres") << false << superuser;
    QTest::newRow("superusuário, conexão já começada") << QStringLiteral("postgres") << true << superuser;
    QTest::newRow("dono do esquema") << QStringLiteral("varnel_teste_dono") << false
                                     << QStringLiteral("Atenção: conectado como dono do esquema "
                                                       "(varnel_teste_dono); use um usuário de varnel_usuarios "
                                                       "(veja o README).");
}

void TestMenu::warnsOfExcessRights()
{
    QFETCH(QString, user);
    QFETCH(bool, begun);
    QFETCH(QString, warning);
    // Makes the schema-owner login once per database. The handler covers another session creating
    // the role between the check and the CREATE.
    m_db.exec(QStringLiteral("DO $$ BEGIN IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = 'varnel_teste_dono') "
                             "THEN CREATE ROLE varnel_teste_dono LOGIN IN ROLE varnel_dono; END IF; "
                             "EXCEPTION WHEN duplicate_object OR unique_violation THEN NULL; END $$"));
    FakeMessageBox boxes;
    TDTM dtm;
    ConnectionSettings s = dtm.settings();
    s.user = user;
    dtm.setSettings(s);
    if (begun)
        dtm.beginConnect();
    TFMenu menu(dtm);
    // Waits until connecting has finished, whichever way it began, before the label is read.
    QTRY_VERIFY(!dtm.isConnecting()); // begun: the window shows while it finishes
    QCOMPARE(boxes.shown.size(), 0);
    QVERIFY(dtm.qyParametros().isOpen()); // the program works either way
    auto* label = menu.findChild<QLabel*>(QStringLiteral("lblAvisoPermissoes"));
    QVERIFY(label);
    QCOMPARE(label->parentWidget(), menu.statusBar());
    // The window is never shown here, so visibility is checked relative to it rather than on
    // screen.
    QCOMPARE(label->isVisibleTo(&menu), !warning.isEmpty());
    if (!warning.isEmpty())
        QCOMPARE(label->text(), warning);
}

QTEST_MAIN(TestMenu)
#include "tst_menu.moc"
