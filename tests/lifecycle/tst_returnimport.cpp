// The return file's occurrences applied to the sent titles' lives: one
// transaction per file, the partial rule, idempotence and [Retorno].

#include "LifecycleFixture.h"
#include "common/IniFile.h"
#include "data/TDTM.h"
#include "lifecycle/ReturnImport.h"

#include <QTest>

using namespace LifecycleFixture;

namespace {

// 101 accepted (02), 102 refused (03, reasons 45 and 48), 103 paid (06,
// 0,29), 104 written off (10), 105 code 28 (ignored unless mapped), 999 no title.
QString fixturePath()
{
    // An unset VARNEL_SOURCE_DIR leaves the path starting at the filesystem root, so the variable
    // must name the source tree.
    return qEnvironmentVariable("VARNEL_SOURCE_DIR") + QStringLiteral("/tests/cnab/golden/CB200301.RET");
}

} // namespace

// The four tests share one TestDatabase created once; init resets its tables, the import registry
// and the [Retorno] setting before each test.
class TestReturnImport : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void unknownLineAppliesNothingWithoutPartial();
    void partialAppliesTheRestAndTheSameFileChangesNothing();
    void titleNeverSentBlocksTheFile();
    void settingsMapOtherCodes();

private:
    void sendTitles(int remessa);
    TestDatabase m_db;
};

void TestReturnImport::initTestCase()
{
    QVERIFY2(m_db.create(), qPrintable(m_db.error()));
}

void TestReturnImport::init()
{
    QVERIFY(clear(m_db));
    // Emptying the registry of imported files stops a file applied by an earlier test from being
    // reported as already imported.
    QVERIFY(m_db.exec(QStringLiteral("DELETE FROM varnel.retorno_importado")).isActive());
    // Setting code 28 back to ignorar undoes settingsMapOtherCodes, which maps it to aceito.
    QVERIFY(IniFile(m_db.home().file(QStringLiteral("Varnel.ini")))
                .write(QStringLiteral("Retorno"), QStringLiteral("28"), QStringLiteral("ignorar"))
                .ok());
    // Payer 1 is the COD_SACADO that every title from sendTitles points at.
    m_db.addPayer(1, QStringLiteral("ANA PAGADORA"), QStringLiteral("52998224725"));
}

void TestReturnImport::sendTitles(int remessa)
{
    // Titles 101 to 105 match the fixture's occurrences; no title 999 is made, so that line never
    // finds one.
    addRemessa(m_db, remessa, QDateTime::currentDateTime(), 5, 500);
    for (int code = 101; code <= 105; ++code)
        m_db.addTitle({ { QStringLiteral("COD_TITULO"), code }, { QStringLiteral("NUM_TITULO"), QString::number(code) },
            { QStringLiteral("STATUS"), QStringLiteral("E") }, { QStringLiteral("REMESSA"), remessa },
            { QStringLiteral("DATA_REMESSA"), QDate(2025, 3, 15) }, { QStringLiteral("COD_SACADO"), 1 },
            { QStringLiteral("VALOR_TITULO"), 100.0 } });
}

void TestReturnImport::unknownLineAppliesNothingWithoutPartial()
{
    sendTitles(42);
    auto dtm = m_db.newDtm();
    // Without partial, the one blocking line (999) stops the whole file: no event, no status
    // change and no registry row.
    auto report = ReturnImport(*dtm).importFile(fixturePath(), false);
    // The message reads error() only when the report holds no value.
    QVERIFY2(report, qPrintable(report ? QString() : report.error().fullText()));
    QVERIFY(!report->applied);
    QCOMPARE(report->blocking.size(), 1);
    QVERIFY2(report->blocking.first().contains(QStringLiteral("\"999\"")), qPrintable(report->blocking.first()));
    QCOMPARE(events(m_db), 0);
    QCOMPARE(situacao(m_db, 101, 42), QStringLiteral("ENVIADO"));
    QCOMPARE(m_db.scalar(QStringLiteral("SELECT count(*) FROM varnel.retorno_importado")).toInt(), 0);
}

void TestReturnImport::partialAppliesTheRestAndTheSameFileChangesNothing()
{
    sendTitles(42);
    auto dtm = m_db.newDtm();
    // With partial, the lines that can be applied are applied, and the rest are reported.
    auto report = ReturnImport(*dtm).importFile(fixturePath(), true);
    QVERIFY2(report, qPrintable(report ? QString() : report.error().fullText()));
    QVERIFY(report->applied);
    // Six occurrence lines: 101 to 105 and 999.
    QCOMPARE(report->records, 6);
    // 101, 102 and 103 give the three events; 104 and 105 stay ENVIADO below.
    QVERIFY2(report->events == 3, qPrintable(report->notApplied.join(QLatin1Char('\n'))));
    QVERIFY2(report->notApplied.size() == 2, qPrintable(report->notApplied.join(QLatin1Char('\n'))));
    QCOMPARE(situacao(m_db, 101, 42), QStringLiteral("ACEITO"));
    QCOMPARE(situacao(m_db, 102, 42), QStringLiteral("RECUSADO"));
    QCOMPARE(situacao(m_db, 103, 42), QStringLiteral("LIQUIDADO"));
    QCOMPARE(situacao(m_db, 104, 42), QStringLiteral("ENVIADO"));
    QCOMPARE(situacao(m_db, 105, 42), QStringLiteral("ENVIADO"));
    QSqlQuery paid = m_db.exec(QStringLiteral("SELECT \"DATA\", \"VALOR\", \"ORIGEM\" FROM varnel.titulo_evento "
                                              "WHERE \"COD_TITULO\" = 103 AND \"SITUACAO\" = 'LIQUIDADO'"));
    QVERIFY(paid.next());
    QCOMPARE(paid.value(0).toDate(), QDate(2025, 3, 19));
    QCOMPARE(paid.value(1).toString(), QStringLiteral("0.29"));
    QCOMPARE(paid.value(2).toString(), QStringLiteral("RETORNO"));
    const QString reason
        = m_db.scalar(QStringLiteral("SELECT \"MOTIVO\" FROM varnel.titulo_evento WHERE \"COD_TITULO\" = 102"))
              .toString();
    // The two refusal reasons, 45 and 48, are joined with ';', and 45 must not appear in the bare
    // "motivo 45" form.
    QVERIFY2(!reason.contains(QStringLiteral("motivo 45")) && reason.contains(QLatin1Char(';')), qPrintable(reason));

    // The same file again on the same connection is recognised as imported, nothing is applied,
    // and the event count stays the same.
    auto again = ReturnImport(*dtm).importFile(fixturePath(), true);
    QVERIFY(again);
    QVERIFY(again->alreadyImported);
    QVERIFY(!again->applied);
    // The payment of a title not yet accepted carries its acceptance: four events.
    QCOMPARE(events(m_db), 4);
    // The registry keeps the report's count, 3, not the four rows written.
    QCOMPARE(m_db.scalar(QStringLiteral("SELECT \"APLICADAS\" FROM varnel.retorno_importado")).toInt(), 3);
}

void TestReturnImport::titleNeverSentBlocksTheFile()
{
    sendTitles(42);
    // Title 104 goes back to status A with no remessa, as if it had never been sent.
    m_db.exec(
        QStringLiteral("UPDATE varnel.titulo SET \"STATUS\" = 'A', \"REMESSA\" = NULL WHERE \"COD_TITULO\" = 104"));
    auto dtm = m_db.newDtm();
    auto report = ReturnImport(*dtm).importFile(fixturePath(), false);
    QVERIFY(report);
    QVERIFY(!report->applied);
    // Two blocking lines, 104 never sent and 999, with 104's message first.
    QCOMPARE(report->blocking.size(), 2);
    QVERIFY2(
        report->blocking.first().contains(QStringLiteral("nunca foi enviado")), qPrintable(report->blocking.first()));
    QCOMPARE(events(m_db), 0);
}

void TestReturnImport::settingsMapOtherCodes()
{
    sendTitles(42);
    // Mapping code 28 to aceito after init's reset lets 105's line apply.
    QVERIFY(IniFile(m_db.home().file(QStringLiteral("Varnel.ini")))
                .write(QStringLiteral("Retorno"), QStringLiteral("28"), QStringLiteral("aceito"))
                .ok());
    auto dtm = m_db.newDtm();
    auto report = ReturnImport(*dtm).importFile(fixturePath(), true);
    QVERIFY2(report, qPrintable(report ? QString() : report.error().fullText()));
    // Four events: the three of the partial run plus 105's acceptance.
    QCOMPARE(report->events, 4);
    QCOMPARE(situacao(m_db, 105, 42), QStringLiteral("ACEITO"));
}

// QTEST_MAIN supplies main; the moc include builds the Q_OBJECT code of the class declared in this
// file.
QTEST_MAIN(TestReturnImport)
#include "tst_returnimport.moc"
