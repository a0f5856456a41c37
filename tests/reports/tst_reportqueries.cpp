// The report queries against the real database: which titles and payers
// each filter lists, in which order.

#include "data/TDTM.h"
#include "reports/ReportQueries.h"
#include "support/TestDatabase.h"

#include <QTest>

namespace {

// Each call reads the clock again, so the fixture rows and the filter's reference day agree only
// while the run stays within one calendar day.
QDate today()
{
    return QDate::currentDate();
}

} // namespace

// init() runs before every test function, so each one starts from the same five titles and three
// payers, whatever the previous test changed.
class TestReportQueries : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void titleConditions_data();
    void titleConditions();
    void conditionLinesInOrder();
    void titleRowValues();
    void datesOnClockChangeDay();
    void payerChoices_data();
    void payerChoices();
    void kindWords_data();
    void kindWords();

private:
    TestDatabase m_db;
    // Built from m_db once the schema exists; owned here and shared by every test that loads a
    // report.
    std::unique_ptr<TDTM> m_dtm;
};

void TestReportQueries::initTestCase()
{
    // If creation fails, Qt Test runs none of the test functions, so m_dtm is never used while
    // still null.
    QVERIFY2(m_db.create(), qPrintable(m_db.error()));
    m_dtm = m_db.newDtm();
}

void TestReportQueries::init()
{
    // Clearing first removes rows left by earlier tests, such as the T1 dates that
    // datesOnClockChangeDay rewrites.
    QVERIFY(m_db.clear());
    m_db.addPayer(1, QStringLiteral("ANA"), QStringLiteral("52998224725"), QStringLiteral("A"));
    m_db.addPayer(2, QStringLiteral("BETO"), QStringLiteral("11222333000181"), QStringLiteral("I"));
    m_db.addPayer(3, QStringLiteral("CARLA"), QString(), QStringLiteral("E"));
    // Date-times go in as text: a bound QDateTime would be moved by the time zone.
    const auto at = [](int y, int m, int d, int h = 0, int min = 0) {
        // Hour and minute default to zero, so at() without a time gives midnight. The report
        // prints a midnight entry date without its time.
        return QDateTime(QDate(y, m, d), QTime(h, min)).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    };
    // Titles of every status; T5 has no payer row and never shows.
    m_db.addTitle({ { QStringLiteral("NUM_TITULO"), QStringLiteral("T1") },
        { QStringLiteral("TIPO_TITULO"), QStringLiteral("CH") },
        { QStringLiteral("DATA_ENTRADA"), at(2019, 3, 1, 10, 30) },
        { QStringLiteral("VENCIMENTO"), today().addDays(-10) }, { QStringLiteral("COD_SACADO"), 1 },
        { QStringLiteral("VALOR_TITULO"), 1234.56 } });
    // T2 is due today, so it falls inside due ranges that end today but is never overdue.
    m_db.addTitle({ { QStringLiteral("NUM_TITULO"), QStringLiteral("T2") },
        { QStringLiteral("TIPO_TITULO"), QStringLiteral("DP") }, { QStringLiteral("DATA_ENTRADA"), at(2019, 3, 5) },
        { QStringLiteral("VENCIMENTO"), today() }, { QStringLiteral("COD_SACADO"), 2 },
        { QStringLiteral("STATUS"), QStringLiteral("E") } });
    // T3 is entered at the last minute of its day and is due in the future. It is the only NP
    // title.
    m_db.addTitle({ { QStringLiteral("NUM_TITULO"), QStringLiteral("T3") },
        { QStringLiteral("TIPO_TITULO"), QStringLiteral("NP") },
        { QStringLiteral("DATA_ENTRADA"), at(2019, 3, 10, 23, 59) },
        { QStringLiteral("VENCIMENTO"), today().addDays(5) }, { QStringLiteral("COD_SACADO"), 3 },
        { QStringLiteral("STATUS"), QStringLiteral("I") } });
    // T4 is entered before every entry range tested here and is due yesterday, the closest case to
    // overdue.
    m_db.addTitle({ { QStringLiteral("NUM_TITULO"), QStringLiteral("T4") },
        { QStringLiteral("TIPO_TITULO"), QStringLiteral("DP") }, { QStringLiteral("DATA_ENTRADA"), at(2019, 2, 28) },
        { QStringLiteral("VENCIMENTO"), today().addDays(-1) }, { QStringLiteral("COD_SACADO"), 1 } });
    // A null int leaves COD_SACADO NULL, so the report's payer join drops T5.
    m_db.addTitle({ { QStringLiteral("NUM_TITULO"), QStringLiteral("T5") },
        { QStringLiteral("TIPO_TITULO"), QStringLiteral("CH") }, { QStringLiteral("DATA_ENTRADA"), at(2019, 3, 5) },
        { QStringLiteral("VENCIMENTO"), today().addDays(-3) },
        { QStringLiteral("COD_SACADO"), QVariant(QMetaType(QMetaType::Int)) } });
}

// Each row is one filter and the NUM_TITULO values the report must return, in the order it returns
// them.
void TestReportQueries::titleConditions_data()
{
    using Kind = std::optional<TitleKind>;
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QDate>("entradaIni");
    QTest::addColumn<QDate>("entradaFin");
    QTest::addColumn<QDate>("vencIni");
    QTest::addColumn<QDate>("vencFin");
    QTest::addColumn<bool>("vencidos");
    QTest::addColumn<QStringList>("expected");
    // A null QDate stands for an empty date field.
    const QDate none;
    const QDate t = today();
    const auto row
        = [&](const char* name, Kind kind, QDate ei, QDate ef, QDate vi, QDate vf, bool vencidos,
              QStringList expected) { QTest::newRow(name) << kind << ei << ef << vi << vf << vencidos << expected; };
    // T5 never appears, even unfiltered, because it has no payer.
    const QStringList all = { QStringLiteral("T1"), QStringLiteral("T2"), QStringLiteral("T3"), QStringLiteral("T4") };
    row("no filter: every status, orphan dropped", Kind(), none, none, none, none, false, all);
    row("cheque", Kind(TitleKind::Cheque), none, none, none, none, false, { QStringLiteral("T1") });
    row("duplicata", Kind(TitleKind::Duplicata), none, none, none, none, false,
        { QStringLiteral("T2"), QStringLiteral("T4") });
    row("nota promissoria", Kind(TitleKind::Promissoria), none, none, none, none, false, { QStringLiteral("T3") });
    // Ends are compared by day. T1 at 10:30 on the first day and T3 at 23:59 on the last day both
    // stay in, while T4, entered earlier, drops out.
    row("entry range, both ends included", Kind(), QDate(2019, 3, 1), QDate(2019, 3, 10), none, none, false,
        { QStringLiteral("T1"), QStringLiteral("T2"), QStringLiteral("T3") });
    // A reversed range is not swapped, so it matches nothing.
    row("entry range reversed", Kind(), QDate(2019, 3, 10), QDate(2019, 3, 1), none, none, false, {});
    // With only one end given, the range is dropped entirely. If the start were used alone, only
    // T3 would be listed.
    row("entry range with one end only", Kind(), QDate(2019, 3, 6), none, none, none, false, all);
    row("entry range with the other end only", Kind(), none, QDate(2019, 3, 1), none, none, false, all);
    // Due range -10..-1 days keeps T1 (due -10) and T4 (due -1). T2 is due today and T3 in five
    // days, so both are outside the range.
    row("due range", Kind(), none, none, t.addDays(-10), t.addDays(-1), false,
        { QStringLiteral("T1"), QStringLiteral("T4") });
    row("due range reversed", Kind(), none, none, t.addDays(-1), t.addDays(-10), false, {});
    row("due range with one end only", Kind(), none, none, t, none, false, all);
    // Overdue means due strictly before filter.today: T1 and T4 qualify, while T2, due today, does
    // not.
    row("overdue excludes today", Kind(), none, none, none, none, true, { QStringLiteral("T1"), QStringLiteral("T4") });
    // Range -5..+5 holds T4, T2 and T3. Only T4 is also before today, and T1 is outside the range.
    row("overdue inside a due range", Kind(), none, none, t.addDays(-5), t.addDays(5), true, { QStringLiteral("T4") });
    row("kind and entry range", Kind(TitleKind::Duplicata), QDate(2019, 2, 1), QDate(2019, 3, 31), none, none, false,
        { QStringLiteral("T2"), QStringLiteral("T4") });
    // The Duplicata entry range gives T2 and T4, and overdue then removes T2, which is due today.
    row("kind, entry range and overdue", Kind(TitleKind::Duplicata), QDate(2019, 2, 1), QDate(2019, 3, 31), none, none,
        true, { QStringLiteral("T4") });
    // T1 passes all four filters: it is a cheque, its entry day is the one-day range, its due day
    // is the range start, and it is overdue.
    row("all four filters", Kind(TitleKind::Cheque), QDate(2019, 3, 1), QDate(2019, 3, 1), t.addDays(-10), t, true,
        { QStringLiteral("T1") });
    // The only NP title, T3, is due in the future, so overdue leaves nothing.
    row("nothing matches", Kind(TitleKind::Promissoria), none, none, none, none, true, {});
}

void TestReportQueries::titleConditions()
{
    QFETCH(std::optional<TitleKind>, kind);
    QFETCH(QDate, entradaIni);
    QFETCH(QDate, entradaFin);
    QFETCH(QDate, vencIni);
    QFETCH(QDate, vencFin);
    QFETCH(bool, vencidos);
    QFETCH(QStringList, expected);
    TitleReportFilter filter;
    filter.kind = kind;
    filter.entradaIni = entradaIni;
    filter.entradaFin = entradaFin;
    filter.vencimentoIni = vencIni;
    filter.vencimentoFin = vencFin;
    filter.vencidos = vencidos;
    // The overdue filter compares against this field rather than the clock, so it must be set to
    // the same day the fixture used.
    filter.today = today();
    auto rows = LoadTitleReport(*m_dtm, filter);
    // error() is only read when ok() is false.
    QVERIFY2(rows.ok(), rows.ok() ? "" : qPrintable(rows.error().fullText()));
    QStringList numbers;
    for (const TitleReportRow& r : *rows)
        numbers << r.numTitulo;
    QCOMPARE(numbers, expected);
}

// TitleReportSql emits one condition per line in a fixed order: kind, entry range, due range,
// overdue. This test pins those lines and the bound values.
void TestReportQueries::conditionLinesInOrder()
{
    TitleReportFilter filter;
    filter.kind = TitleKind::Promissoria;
    filter.entradaIni = QDate(2019, 1, 1);
    filter.entradaFin = QDate(2019, 1, 31);
    filter.vencimentoIni = QDate(2019, 2, 1);
    filter.vencimentoFin = QDate(2019, 2, 28);
    filter.vencidos = true;
    filter.today = QDate(2019, 2, 15);
    QVariantMap params;
    const QStringList lines = TitleReportSql(filter, &params).split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), 13);
    // The kind code is the one value written into the text itself. The dates are bound instead.
    QCOMPARE(lines.at(3), QStringLiteral(" AND \"TIPO_TITULO\" = 'NP' "));
    QVERIFY(lines.at(4).contains(QStringLiteral(":datacad1 and :datacad2")));
    QVERIFY(lines.at(5).contains(QStringLiteral(":dataven1 and :dataven2")));
    QVERIFY(lines.at(6).contains(QStringLiteral("< :dataven )")));
    QCOMPARE(lines.at(12), QStringLiteral("ORDER BY \"COD_TITULO\""));
    // Dates go as bound values, never into the text.
    QCOMPARE(params.value(QStringLiteral("datacad1")), QVariant(QDate(2019, 1, 1)));
    QCOMPARE(params.value(QStringLiteral("dataven2")), QVariant(QDate(2019, 2, 28)));
    QCOMPARE(params.value(QStringLiteral("dataven")), QVariant(QDate(2019, 2, 15)));
    // No year appears anywhere in the joined text, which shows none of the filter dates was
    // spliced in.
    QVERIFY(!lines.join(QString()).contains(QStringLiteral("2019")));

    // Printing again without filters leaves no condition of the earlier print.
    QVERIFY(!TitleReportSql(TitleReportFilter(), &params).contains(QStringLiteral("and")));
    // The same params map is passed again, so TitleReportSql must empty it as well as refill it.
    QVERIFY(params.isEmpty());
}

// Only T1 is a cheque, so the single row shows that T1's payer name, kind and value arrive through
// the query.
void TestReportQueries::titleRowValues()
{
    TitleReportFilter filter;
    filter.kind = TitleKind::Cheque;
    auto rows = LoadTitleReport(*m_dtm, filter);
    QVERIFY(rows.ok());
    QCOMPARE(rows->size(), 1);
    const TitleReportRow& r = rows->first();
    QCOMPARE(r.nomeSacado, QStringLiteral("ANA"));
    QCOMPARE(r.tipoTitulo, QStringLiteral("CH"));
    QCOMPARE(r.valorTitulo, 1234.56);
    // T1's entry time is not midnight, so ReportDateText appends it.
    QCOMPARE(ReportDateText(r.dataEntrada), QStringLiteral("01/03/2019 10:30:00"));
    // The due date sits at midnight, so only day/month/year is shown.
    QCOMPARE(ReportDateText(r.vencimento), today().addDays(-10).toString(QStringLiteral("dd/MM/yyyy")));
}

// The midnight of the clock-change day does not exist as a local time. A stored date-only value
// for that day must still load and print as the right day.
void TestReportQueries::datesOnClockChangeDay()
{
    // Brazil's clocks went from 23:59 to 01:00 on 4 November 2018, so that
    // day's midnight, where a stored date sits, is no local time (the suite
    // runs in America/Sao_Paulo).
    if (QDateTime::fromString(QStringLiteral("2018-11-04T00:00:00"), Qt::ISODate).isValid())
        QSKIP("the local time zone has no clock change at midnight of 2018-11-04");
    // DATA_ENTRADA is set to that nonexistent midnight. VENCIMENTO is set to 00:30, which is also
    // inside the skipped hour.
    m_db.exec(QStringLiteral("UPDATE varnel.titulo SET \"DATA_ENTRADA\" = '2018-11-04 00:00:00', "
                             "\"VENCIMENTO\" = '2018-11-04 00:30:00' WHERE \"NUM_TITULO\" = 'T1'"));
    auto rows = LoadTitleReport(*m_dtm, TitleReportFilter {});
    QVERIFY(rows.ok());
    // All four payer-linked titles still load, and T1 is still first.
    QCOMPARE(rows->size(), 4);
    QCOMPARE(rows->first().numTitulo, QStringLiteral("T1"));
    // The midnight entry prints as a date alone, like any other midnight.
    QCOMPARE(ReportDateText(rows->first().dataEntrada), QStringLiteral("04/11/2018"));
    QCOMPARE(ReportDateText(rows->first().vencimento), QStringLiteral("04/11/2018 00:30:00"));
    // The other rows keep what the driver gave.
    QCOMPARE(ReportDateText(rows->at(1).dataEntrada), QStringLiteral("05/03/2019"));
    // T3's 23:59 entry keeps its time, while T2 (previous line) is midnight and shows the date
    // only.
    QCOMPARE(ReportDateText(rows->at(2).dataEntrada), QStringLiteral("10/03/2019 23:59:00"));
}

// The choice travels through the data table as an int and is cast back in payerChoices().
void TestReportQueries::payerChoices_data()
{
    QTest::addColumn<int>("choice");
    QTest::addColumn<QStringList>("expected");
    const QStringList all = { QStringLiteral("ANA"), QStringLiteral("BETO"), QStringLiteral("CARLA") };
    QTest::newRow("no choice") << int(PayerStatusChoice::None) << all;
    QTest::newRow("Todos") << int(PayerStatusChoice::Todos) << all;
    QTest::newRow("Ativo") << int(PayerStatusChoice::Ativo) << QStringList { QStringLiteral("ANA") };
    QTest::newRow("Inativo") << int(PayerStatusChoice::Inativo) << QStringList { QStringLiteral("BETO") };
}

void TestReportQueries::payerChoices()
{
    QFETCH(int, choice);
    QFETCH(QStringList, expected);
    // The int from the data row is turned back into the enum before loading.
    auto rows = LoadPayerReport(*m_dtm, PayerStatusChoice(choice));
    QVERIFY(rows.ok());
    QStringList names;
    // Each row's cpfCnpj is checked against the value stored for that row's own COD_SACADO.
    for (const PayerReportRow& r : *rows) {
        names << r.nomeSacado;
        // The number as stored; a retired payer's is empty.
        QCOMPARE(r.cpfCnpj,
            m_db.scalar(QStringLiteral("select coalesce(\"CPF_CNPJ\", '') from varnel.sacado where "
                                       "\"COD_SACADO\" = :c"),
                    { { QStringLiteral("c"), r.codSacado } })
                .toString());
    }
    // Names come out in this order: ANA, BETO, CARLA.
    QCOMPARE(names, expected);
}

// TitleKindWords matches the code exactly: a lower-case or unknown code comes back unchanged.
void TestReportQueries::kindWords_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("words");
    QTest::newRow("CH") << QStringLiteral("CH") << QStringLiteral("Cheque");
    QTest::newRow("DP") << QStringLiteral("DP") << QStringLiteral("Duplicata");
    QTest::newRow("NP") << QStringLiteral("NP") << QStringLiteral("Nota Promissória");
    QTest::newRow("other") << QStringLiteral("XX") << QStringLiteral("XX");
    QTest::newRow("lower case") << QStringLiteral("ch") << QStringLiteral("ch");
}

void TestReportQueries::kindWords()
{
    QFETCH(QString, code);
    QFETCH(QString, words);
    QCOMPARE(TitleKindWords(code), words);
}

QTEST_MAIN(TestReportQueries)
#include "tst_reportqueries.moc"
