// The program's language set-up: the locale and Qt's own texts in pt_BR,
// whatever the machine's locale.

#include "common/Portuguese.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLocale>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

class TestPortuguese : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void localeIsBrazilian();
    void standardDialogsSpeakPortuguese();
};

void TestPortuguese::initTestCase()
{
    // As on a machine set up in English.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QVERIFY2(UseBrazilianPortuguese(), "Qt's pt_BR catalogue (qt6-translations-l10n) was not loaded");
    QVERIFY(UseBrazilianPortuguese()); // a second call changes nothing
}

void TestPortuguese::localeIsBrazilian()
{
    const QLocale locale;
    QCOMPARE(locale.name(), QStringLiteral("pt_BR"));
    QCOMPARE(locale.toString(1234567.5, 'f', 2), QStringLiteral("1.234.567,50"));
    QCOMPARE(locale.toString(QDate(2026, 12, 13), QLocale::ShortFormat), QStringLiteral("13/12/2026"));
    QCOMPARE(locale.monthName(12), QStringLiteral("dezembro"));
}

void TestPortuguese::standardDialogsSpeakPortuguese()
{
    QFileDialog files(nullptr, QStringLiteral("Salvar relatório"));
    files.setOption(QFileDialog::DontUseNativeDialog);
    files.setAcceptMode(QFileDialog::AcceptSave);
    auto* buttons = files.findChild<QDialogButtonBox*>();
    QVERIFY(buttons);
    QCOMPARE(buttons->button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Cancelar"));
    QCOMPARE(buttons->button(QDialogButtonBox::Save)->text().remove(QLatin1Char('&')), QStringLiteral("Salvar"));

    // The calendar drop-down names its months in Portuguese.
    QCalendarWidget calendar;
    calendar.setCurrentPage(2026, 12);
    calendar.show();
    auto* month = calendar.findChild<QToolButton*>(QStringLiteral("qt_calendar_monthbutton"));
    QVERIFY(month);
    QCOMPARE(month->text(), QStringLiteral("dezembro"));
}

QTEST_MAIN(TestPortuguese)
#include "tst_portuguese.moc"
