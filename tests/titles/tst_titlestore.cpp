/*
 * Tests TitleStore against a real database that initTestCase creates once and init empties before
 * each test. Each test seeds payers and titles through TestDatabase helpers or raw SQL, then
 * checks TitleStore's reads and writes against the table itself. The cases cover listing open
 * titles with payer names taken from PayerStore's active list, insert taking the generated key,
 * and writes refusing titles that are no longer open. They also cover retire keeping the row while
 * remove deletes it, and change patches rebuilding the same list as a full reread. All tests share
 * the one m_dtm, so every store built on it sees only what init left plus that test's own rows.
 */
#include "data/TDTM.h"
#include "payers/PayerStore.h"
#include "support/TestDatabase.h"
#include "titles/TitleStore.h"

#include <QTest>

// The title store against the real database.
class TestTitleStore : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void openTitlesAreStatusAWithPayerNames();
    void insertTakesTheDatabaseKey();
    void writesActOnlyOnOpenTitles_data();
    void writesActOnlyOnOpenTitles();
    void retireKeepsRowRemoveDeletesIt();
    void changedSinceGivesWhatARereadGives();

private:
    // Owns the test database; its create() must succeed before any test runs, as every helper call
    // goes through it.
    TestDatabase m_db;
    // Made once in initTestCase and shared by every store and test; null would fail the whole run
    // there.
    std::unique_ptr<TDTM> m_dtm;
};

void TestTitleStore::initTestCase()
{
    // On failure, error() supplies the database's own reason as the message.
    QVERIFY2(m_db.create(), qPrintable(m_db.error()));
    m_dtm = m_db.newDtm();
    QVERIFY(m_dtm);
}

void TestTitleStore::init()
{
    // Clears rows before each test, so counts and the exact row snapshots below see only that
    // test's data.
    QVERIFY(m_db.clear());
}

void TestTitleStore::openTitlesAreStatusAWithPayerNames()
{
    m_db.addPayer(1, QStringLiteral("Ana Souza"), QStringLiteral("12345678909"));
    // Status "I" marks this payer as retired, which keeps it out of readActivePayers and leaves a
    // single active payer.
    m_db.addPayer(2, QStringLiteral("Retirado Ltda"), QStringLiteral("11222333000181"), QStringLiteral("I"));
    const int a = m_db.addTitle({ { QStringLiteral("COD_SACADO"), 1 },
        { QStringLiteral("CPF_CNPJ"), QStringLiteral("12345678909") }, { QStringLiteral("VALOR_TITULO"), 12.5 } });
    // Titles with status "I" (retired) and "E" (sent) are seeded so the listing must leave them
    // out.
    m_db.addTitle({ { QStringLiteral("STATUS"), QStringLiteral("I") } });
    m_db.addTitle({ { QStringLiteral("STATUS"), QStringLiteral("E") } });
    const int d = m_db.addTitle(
        { { QStringLiteral("COD_SACADO"), 2 }, { QStringLiteral("CPF_CNPJ"), QStringLiteral("11222333000181") },
            { QStringLiteral("TIPO_TITULO"), QStringLiteral("CH") } });

    // The payer list read here is the only source of names: namePayersFrom copies names from it,
    // not from the database.
    auto payers = PayerStore(*m_dtm).readActivePayers();
    QVERIFY(payers);
    QCOMPARE(payers->size(), 1);
    QCOMPARE(payers->rows().first().nomeSacado, QStringLiteral("Ana Souza"));
    TitleStore store(*m_dtm);
    store.namePayersFrom(*payers);
    auto rows = store.openTitles();
    // The ternary calls error() only when the read failed, since a successful result holds no
    // error.
    QVERIFY2(rows, rows ? "" : qPrintable(rows.error().fullText()));
    QCOMPARE(rows->size(), 2);
    QList<int> codes;
    for (const Titulo& t : *rows) {
        codes << t.codTitulo;
        QCOMPARE(t.status, QStringLiteral("A"));
    }
    std::sort(codes.begin(), codes.end());
    QCOMPARE(codes, (QList<int> { a, d }));
    // openTitles gives no promised order between these two rows, so each is picked by its key.
    const Titulo& first = rows->at(0).codTitulo == a ? rows->at(0) : rows->at(1);
    const Titulo& cheque = rows->at(0).codTitulo == d ? rows->at(0) : rows->at(1);
    QCOMPARE(first.sacado, QStringLiteral("Ana Souza"));
    QCOMPARE(first.valorTitulo.value_or(0), 12.5);
    // dataEntrada was not among the seeded fields, yet it reads back as today's date.
    QCOMPARE(first.dataEntrada, QDate::currentDate());
    // A retired payer's name is not offered, as the payer list holds active ones only.
    QCOMPARE(cheque.sacado, QString());
    QCOMPARE(cheque.tipoTitulo, QStringLiteral("CH"));
}

void TestTitleStore::insertTakesTheDatabaseKey()
{
    m_db.addPayer(7, QStringLiteral("Ana"), QStringLiteral("12345678909"));
    // An empty field map still adds a title; its key is the last one taken before insert runs.
    const int existing = m_db.addTitle({});
    TitleStore store(*m_dtm);
    // t.codTitulo is never set, so the key can only come from the database: one past the title
    // added just above.
    Titulo t;
    t.numTitulo = QStringLiteral("N1");
    t.tipoTitulo = QStringLiteral("NP");
    t.dataEntrada = QDate(2026, 12, 1);
    t.vencimento = QDate(2027, 1, 31);
    // A negative amount is accepted and must read back exactly.
    t.valorTitulo = -4.25;
    t.codSacado = 7;
    t.cpfCnpj = QStringLiteral("12345678909");
    t.status = QStringLiteral("A");
    auto code = store.insert(t);
    QVERIFY2(code, code ? "" : qPrintable(code.error().fullText()));
    QCOMPARE(*code, existing + 1);
    // VENCIMENTO is cast to date so the comparison with a QDate holds whatever the column's time
    // part.
    QSqlQuery q = m_db.exec(QStringLiteral("SELECT \"NUM_TITULO\", \"TIPO_TITULO\", \"VALOR_TITULO\", \"COD_SACADO\", "
                                           "\"STATUS\", cast(\"VENCIMENTO\" as date), \"NOTA_FISCAL\" "
                                           "FROM varnel.titulo WHERE \"COD_TITULO\" = :c"),
        { { QStringLiteral("c"), *code } });
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("N1"));
    QCOMPARE(q.value(1).toString(), QStringLiteral("NP"));
    QCOMPARE(q.value(2).toDouble(), -4.25);
    QCOMPARE(q.value(3).toInt(), 7);
    QCOMPARE(q.value(4).toString(), QStringLiteral("A"));
    QCOMPARE(q.value(5).toDate(), QDate(2027, 1, 31));
    // NOTA_FISCAL was never set on t, so it reads back empty.
    QCOMPARE(q.value(6).toString(), QString());
}

void TestTitleStore::writesActOnlyOnOpenTitles_data()
{
    QTest::addColumn<QString>("write");
    QTest::addColumn<QString>("elsewhere");
    // Nine rows, three writes times three outside changes, named like "retire after sent".
    for (const char* write : { "update", "retire", "remove" }) {
        for (const char* elsewhere : { "sent", "retired", "deleted" })
            QTest::addRow("%s after %s", write, elsewhere)
                << QString::fromLatin1(write) << QString::fromLatin1(elsewhere);
    }
}

// A screen that listed the title before another workstation sent, retired or
// deleted it: its write changes nothing and says so.
void TestTitleStore::writesActOnlyOnOpenTitles()
{
    QFETCH(QString, write);
    QFETCH(QString, elsewhere);
    m_db.addPayer(1, QStringLiteral("Ana"), QStringLiteral("12345678909"));
    const int code = m_db.addTitle({ { QStringLiteral("NUM_TITULO"), QStringLiteral("ORIG") } });
    // Stays open throughout, both as a row the snapshot must show unchanged and as the control for
    // the closing writes.
    const int other = m_db.addTitle({ { QStringLiteral("NUM_TITULO"), QStringLiteral("OTHER") } });
    // "Sent" is simulated as status E plus a REMESSA number, "retired" as status I, and anything
    // else as deletion.
    if (elsewhere == QLatin1String("sent"))
        m_db.exec(QStringLiteral("UPDATE varnel.titulo SET \"STATUS\" = 'E', \"REMESSA\" = 4 WHERE \"COD_TITULO\" = %1")
                      .arg(code));
    else if (elsewhere == QLatin1String("retired"))
        m_db.exec(QStringLiteral("UPDATE varnel.titulo SET \"STATUS\" = 'I' WHERE \"COD_TITULO\" = %1").arg(code));
    else
        m_db.exec(QStringLiteral("DELETE FROM varnel.titulo WHERE \"COD_TITULO\" = %1").arg(code));
    // Every row as text, joined with '|' in key order; comparing it afterwards proves no column of
    // any row moved.
    const QString before = m_db.scalar(QStringLiteral("SELECT string_agg(t::text, '|' ORDER BY \"COD_TITULO\") "
                                                      "FROM varnel.titulo t"))
                               .toString();

    TitleStore store(*m_dtm);
    Status written;
    if (write == QLatin1String("update")) {
        Titulo t;
        // Targets the row changed elsewhere; the other fields differ from it so any write would
        // show in the snapshot.
        t.codTitulo = code;
        t.numTitulo = QStringLiteral("X");
        t.tipoTitulo = QStringLiteral("DP");
        t.codSacado = 1;
        t.cpfCnpj = QStringLiteral("12345678909");
        t.status = QStringLiteral("A");
        written = store.update(t);
    } else if (write == QLatin1String("retire")) {
        written = store.retire(code);
    } else {
        written = store.remove(code);
    }
    QVERIFY(!written);
    // The error's kind, not only its failure, must be ChangedElsewhere, and the user sees the
    // exact sentence below.
    QVERIFY2(written.error().is(ErrorKind::ChangedElsewhere), qPrintable(written.error().fullText()));
    QCOMPARE(written.error().message,
        QStringLiteral("O título não está mais em aberto: foi enviado ou alterado em outra estação."));
    // In the deleted case the snapshot lacks the row already, so this also shows nothing was
    // re-created.
    QCOMPARE(m_db.scalar(QStringLiteral("SELECT string_agg(t::text, '|' ORDER BY \"COD_TITULO\") FROM varnel.titulo t"))
                 .toString(),
        before);

    // The same write on a title still open goes through.
    if (write == QLatin1String("retire"))
        QVERIFY(store.retire(other));
    else if (write == QLatin1String("remove"))
        QVERIFY(store.remove(other));
}

void TestTitleStore::retireKeepsRowRemoveDeletesIt()
{
    // Both titles come from empty field maps and are open by default, as the successful retire and
    // remove show.
    const int a = m_db.addTitle({});
    const int b = m_db.addTitle({});
    TitleStore store(*m_dtm);
    QVERIFY(store.retire(a));
    QVERIFY(store.remove(b));
    // One row left: remove deleted b, while retire kept a.
    QCOMPARE(m_db.scalar(QStringLiteral("SELECT count(*) FROM varnel.titulo")).toInt(), 1);
    QCOMPARE(m_db.scalar(QStringLiteral("SELECT \"STATUS\" FROM varnel.titulo WHERE \"COD_TITULO\" = :c"),
                     { { QStringLiteral("c"), a } })
                 .toString(),
        QStringLiteral("I"));
    // A retired title is kept in the table but no longer listed as open.
    QVERIFY(store.openTitles()->isEmpty());
}

// After writes of this and other workstations, the list read before and
// mended with the changed stretches equals a new reading, row for row, and
// only the stretches that changed were read.
void TestTitleStore::changedSinceGivesWhatARereadGives()
{
    m_db.addPayer(1, QStringLiteral("Ana Souza"), QStringLiteral("12345678909"));
    // Seeds 12000 open titles named T1 to T12000, with amounts 1 to 12000, all for payer 1.
    m_db.exec(QStringLiteral("INSERT INTO varnel.titulo (\"NUM_TITULO\", \"TIPO_TITULO\", \"VALOR_TITULO\", "
                             "\"COD_SACADO\", \"CPF_CNPJ\", \"STATUS\") SELECT 'T' || g, 'DP', g, 1, '12345678909', "
                             "'A' FROM generate_series(1, 12000) g"));
    auto payers = PayerStore(*m_dtm).readActivePayers();
    QVERIFY(payers);
    TitleStore store(*m_dtm);
    store.namePayersFrom(*payers);
    auto listed = store.openTitles();
    QVERIFY(listed);
    QCOMPARE(listed->size(), 12000);
    // Asked right after the listing, nothing has changed, so no patch comes back.
    auto none = store.openTitlesChangedSince(*listed);
    QVERIFY(none);
    QCOMPARE(none->size(), 0);

    Titulo added;
    added.numTitulo = QStringLiteral("NOVO");
    added.tipoTitulo = QStringLiteral("NP");
    added.cpfCnpj = QStringLiteral("12345678909");
    added.codSacado = 1;
    added.status = QStringLiteral("A");
    QVERIFY(store.insert(added));
    // A copy of the listed row keeps its key, so update writes that same title with a new number.
    Titulo edited = listed->at(10);
    edited.numTitulo = QStringLiteral("EDITADO");
    QVERIFY(store.update(edited));
    // Retire and remove act on two neighbouring listed rows, giving the patches adjacent stretches
    // to mend.
    QVERIFY(store.retire(listed->at(5000).codTitulo));
    QVERIFY(store.remove(listed->at(5001).codTitulo));
    // Another workstation sends one and changes another's amount.
    m_db.exec(QStringLiteral("UPDATE varnel.titulo SET \"STATUS\" = 'E' WHERE \"COD_TITULO\" = 9000"));
    // Changes the amount of the row keyed 9500 while it stays open, so only its contents differ.
    m_db.exec(QStringLiteral("UPDATE varnel.titulo SET \"VALOR_TITULO\" = 1 WHERE \"COD_TITULO\" = 9500"));

    auto patches = store.openTitlesChangedSince(*listed);
    QVERIFY(patches);
    QVector<Titulo> mended = *listed;
    qsizetype read = 0;
    for (const TitleListPatch& patch : *patches) {
        // Each range is found in the list as already mended by the earlier patches, so the patches
        // must be applied in the order given.
        const auto [first, last] = patch.rangeIn(mended);
        // rangeIn gives a start and an end past the last row to replace; the stretch is removed
        // and the patch's rows go in its place.
        mended.remove(first, last - first);
        for (qsizetype i = 0; i < patch.rows.size(); ++i)
            mended.insert(first + i, patch.rows.at(i));
        // Counts the rows the patches carried, to show how much was reread.
        read += patch.rows.size();
    }
    auto reread = store.openTitles();
    QVERIFY(reread);
    QCOMPARE(mended.size(), reread->size());
    // 12000 plus the one inserted, minus the retired, removed and sent titles; the edited and
    // re-valued rows stay.
    QCOMPARE(mended.size(), 12000 + 1 - 3);
    for (qsizetype i = 0; i < mended.size(); ++i)
        QVERIFY2(mended.at(i) == reread->at(i), qPrintable(QString::number(mended.at(i).codTitulo)));
    // Fewer than 6000 rows carried shows the patches reread changed stretches, not the whole list.
    QVERIFY2(read < 12000 / 2, qPrintable(QString::number(read)));
}

QTEST_GUILESS_MAIN(TestTitleStore)
#include "tst_titlestore.moc"
