#include "ui/Icons.h"

#include <QApplication>
#include <QTest>

// Icons made when first drawn must draw what Qt's own icons of the same
// pictures draw, at every size and look.
class TestIcons : public QObject {
    Q_OBJECT
private slots:
    void fallbackDrawsTheStylesPicture_data();
    void fallbackDrawsTheStylesPicture();
    void programIconDrawsItsPictures_data();
    void programIconDrawsItsPictures();
};

void TestIcons::fallbackDrawsTheStylesPicture_data()
{
    QTest::addColumn<int>("side");
    QTest::addColumn<QIcon::Mode>("mode");
    QTest::newRow("toolbar size") << 16 << QIcon::Normal;
    QTest::newRow("toolbar size, disabled") << 16 << QIcon::Disabled;
    QTest::newRow("between the pictures") << 24 << QIcon::Normal;
    QTest::newRow("larger picture") << 32 << QIcon::Normal;
    QTest::newRow("largest, selected") << 128 << QIcon::Selected;
}

void TestIcons::fallbackDrawsTheStylesPicture()
{
    QFETCH(int, side);
    QFETCH(QIcon::Mode, mode);
    // The pictures the main window's toolbar falls back on, and one Qt
    // draws in other sizes.
    for (const QStyle::StandardPixmap picture : { QStyle::SP_DirHomeIcon, QStyle::SP_FileIcon,
             QStyle::SP_DialogSaveButton, QStyle::SP_ArrowUp, QStyle::SP_FileDialogListView,
             QStyle::SP_FileDialogDetailedView, QStyle::SP_FileDialogContentsView, QStyle::SP_FileDialogInfoView,
             QStyle::SP_DialogCloseButton, QStyle::SP_ToolBarHorizontalExtensionButton }) {
        // A name no theme has: the style's picture stands in.
        const QIcon icon = ThemeIcon(QStringLiteral("varnel-no-such-icon"), picture);
        const QIcon expected = QApplication::style()->standardIcon(picture);
        QVERIFY(!icon.isNull());
        QCOMPARE(icon.availableSizes(), expected.availableSizes());
        QCOMPARE(icon.pixmap(side, mode).toImage(), expected.pixmap(side, mode).toImage());
        QCOMPARE(icon.actualSize(QSize(side, side), mode), expected.actualSize(QSize(side, side), mode));
    }
}

void TestIcons::programIconDrawsItsPictures_data()
{
    QTest::addColumn<int>("side");
    for (const int side : { 16, 24, 32, 48, 100, 256, 300 })
        QTest::addRow("%d pixels", side) << side;
}

void TestIcons::programIconDrawsItsPictures()
{
    QFETCH(int, side);
    // What an icon holding every picture at once draws.
    QIcon whole;
    for (const int size : { 16, 32, 48, 64, 128, 256 })
        whole.addFile(QStringLiteral(":/icons/varnel/%1.png").arg(size), QSize(size, size));
    const QIcon program = ProgramIcon();
    QCOMPARE(program.pixmap(side).toImage(), whole.pixmap(side).toImage());
    QCOMPARE(program.actualSize(QSize(side, side)), whole.actualSize(QSize(side, side)));
}

QTEST_MAIN(TestIcons)
#include "tst_icons.moc"
