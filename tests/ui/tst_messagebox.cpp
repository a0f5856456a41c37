// The real message boxes, offscreen: their size and their place.

#include "ui/MessageBox.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QTest>
#include <QTimer>
#include <functional>

namespace {

struct Seen {
    QString caption;
    QRect geometry;
};

// Shows the box through the seam and, while it is up, notes its caption and
// place, then closes it.
Seen showAndClose(const std::function<void()>& show)
{
    Seen seen;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        QTest::qWait(20); // the platform reports the move
        seen.caption = box->windowTitle();
        seen.geometry = box->frameGeometry();
        box->done(0);
    });
    show();
    return seen;
}

int captionWidth(const QString& caption)
{
    QFont font = QApplication::font();
    font.setBold(true);
    return QFontMetrics(font).horizontalAdvance(caption);
}

} // namespace

class TestMessageBox : public QObject {
    Q_OBJECT
private slots:
    void widerThanCaption_data();
    void widerThanCaption();
    void centredOverItsWindow();
    void detailWaitsBehindItsButton();
};

void TestMessageBox::widerThanCaption_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("question");
    QTest::newRow("exit question") << QStringLiteral("Confirmação de Saida") << true;
    QTest::newRow("plain box, short text") << MessageBox::applicationTitle() << false;
}

void TestMessageBox::widerThanCaption()
{
    QFETCH(QString, caption);
    QFETCH(bool, question);
    QWidget window;
    window.resize(600, 400);
    window.show();
    const Seen seen = showAndClose([&] {
        if (question)
            MessageBox::question(&window, caption, QStringLiteral("Deseja Sair do Sistema"));
        else
            MessageBox::information(&window, QStringLiteral("Ok"));
    });
    QCOMPARE(seen.caption, caption);
    // The caption, and beside it the title bar's icon and at least two buttons.
    const int titleButton = window.style()->pixelMetric(QStyle::PM_TitleBarHeight);
    QVERIFY2(seen.geometry.width() >= captionWidth(caption) + 3 * titleButton,
        qPrintable(
            QStringLiteral("%1 pixels for a caption of %2").arg(seen.geometry.width()).arg(captionWidth(caption))));
}

void TestMessageBox::centredOverItsWindow()
{
    QWidget window;
    window.setGeometry(150, 120, 700, 500);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QPoint centre = window.frameGeometry().center();

    // A long text makes the box size itself when it shows.
    const QString text = QStringLiteral("Não foi possível conectar ao banco de dados.\n")
        + QStringLiteral("connection to server at \"127.0.0.1\", port 1 failed: Connection refused");
    Seen seen = showAndClose([&] { MessageBox::error(&window, text); });
    QVERIFY2((seen.geometry.center() - centre).manhattanLength() <= 2,
        qPrintable(QStringLiteral("box at %1,%2 over a window centred at %3,%4")
                       .arg(seen.geometry.center().x())
                       .arg(seen.geometry.center().y())
                       .arg(centre.x())
                       .arg(centre.y())));

    // A screen still being built (not shown yet): over the window it opens from.
    QWidget building(&window, Qt::Dialog);
    seen = showAndClose([&] { MessageBox::error(&building, text); });
    QVERIFY((seen.geometry.center() - centre).manhattanLength() <= 2);
}

// A failure shows its sentence as the box's text; the library's own words
// wait behind the details button, not in the message.
void TestMessageBox::detailWaitsBehindItsButton()
{
    const Error failure { QStringLiteral("A conexão com o banco de dados foi perdida."),
        QStringLiteral("terminating connection due to administrator command\nSQLSTATE 57P01") };
    QString text;
    QString detail;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        text = box->text();
        detail = box->detailedText();
        box->done(0);
    });
    MessageBox::error(nullptr, failure);
    QCOMPARE(text, failure.message);
    QCOMPARE(detail, failure.detail);
}

QTEST_MAIN(TestMessageBox)
#include "tst_messagebox.moc"
