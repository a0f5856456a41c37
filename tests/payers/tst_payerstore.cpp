/*
 * Qt test of PayerStore, the code that lists, inserts, updates and retires rows of varnel.sacado
 * and looks payers up by CPF/CNPJ number. initTestCase builds the scratch database and one TDTM
 * connection once, and every test reuses that connection. init empties the tables before each
 * test, so each test seeds only the rows it needs through TestDatabase helpers. The store is then
 * driven through a PayerStore over the shared connection, and results are checked by reading
 * columns back with raw SQL. A second PayerStore, on the same or a new connection, plays another
 * workstation writing between a screen's read and its save.
 */
#include "data/TDTM.h"
#include "payers/PayerStore.h"
#include "support/TestDatabase.h"

#include <QTest>

class TestPayerStore : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void loadKeepsActiveAndInactiveInDatabaseOrder();
    void insertWritesEveryColumn();
    void keyClashBetweenTwoStations();
    void keyClashWithSeveralTakenKeys();
    void updateWritesOnlyChangedColumns();
    void retireKeepsRowWithEmptyNumber();
    void payerRetiredElsewhereIsNotWritten();
    void retireRefusedWhileTitlesAreOpen();
    void listaSacadoComparesNumbersWithoutPunctuation();
    void refusedTextIsAnErrorAndNothingIsWritten();
    void activePayerCode();

private:
    // Builds an active payer (STATUS "A") with only key, name and number set; every other field
    // keeps Payer's default, so a test sets just what it checks.
    Payer payer(int key, const QString& name, const QString& doc) const
    {
        Payer p;
        p.COD_SACADO = key;
        p.NOME_SACADO = name;
        p.CPF_CNPJ = doc;
        p.STATUS = QStringLiteral("A");
        return p;
    }

    // Owns the scratch database; clear() and the add helpers write to it directly, bypassing
    // PayerStore.
    TestDatabase m_db;
    // The one connection made in initTestCase and shared by every test; keyClashBetweenTwoStations
    // opens a second one through newDtm.
    std::unique_ptr<TDTM> m_dtm;
};

void TestPayerStore::initTestCase()
{
    // Every later test needs this database, so a failure stops here and prints the helper's error
    // text.
    QVERIFY2(m_db.create(), qPrintable(m_db.error()));
    m_dtm = m_db.newDtm();
    QVERIFY(m_dtm->isConnected());
}

void TestPayerStore::init()
{
    // Emptying before each test makes keys predictable: with only payer 3 seeded, nextKey must
    // offer 4.
    QVERIFY(m_db.clear());
}

void TestPayerStore::loadKeepsActiveAndInactiveInDatabaseOrder()
{
    m_db.addPayer(5, QStringLiteral("CINCO"), QStringLiteral("12345678909"));
    // Status "E" is retired: loadListed must drop this row, while "I" (inactive) on the next line
    // stays listed.
    m_db.addPayer(2, QStringLiteral("DOIS"), QStringLiteral(""), QStringLiteral("E"));
    m_db.addPayer(9, QStringLiteral("NOVE"), QStringLiteral("11222333000181"), QStringLiteral("I"));
    m_db.addPayer(1, QStringLiteral("UM"), QStringLiteral("00000000000"));
    PayerStore store(*m_dtm);
    // Expected result: CINCO, NOVE, UM. DOIS is missing only because it is retired, and no ORDER
    // BY is assumed.
    auto rows = store.loadListed();
    // The ternary calls error() only on failure, where the message is needed.
    QVERIFY2(rows, rows ? "" : qPrintable(rows.error().fullText()));
    QStringList names;
    for (const Payer& p : *rows)
        names << p.NOME_SACADO;
    // No order is asked for: a fresh heap returns rows as inserted.
    QCOMPARE(names, (QStringList { QStringLiteral("CINCO"), QStringLiteral("NOVE"), QStringLiteral("UM") }));
    // Index 1 is NOVE once DOIS is skipped; its "I" status and 14-digit CNPJ come back unchanged.
    QCOMPARE(rows->at(1).STATUS, QStringLiteral("I"));
    QCOMPARE(rows->at(1).CPF_CNPJ, QStringLiteral("11222333000181"));
}

void TestPayerStore::insertWritesEveryColumn()
{
    PayerStore store(*m_dtm);
    // Accented letters check that text round-trips unchanged.
    Payer p = payer(1, QStringLiteral("JOÃO DA CONCEIÇÃO"), QStringLiteral("12345678909"));
    p.ENDERECO = QStringLiteral("RUA A");
    p.BAIRRO = QStringLiteral("CENTRO");
    p.COMPLEMENTO = QStringLiteral("SALA 2");
    p.INSCEST = QStringLiteral("123");
    p.CEP = QStringLiteral("01001-000");
    p.CIDADE = QStringLiteral("SÃO PAULO");
    p.ESTADO = QStringLiteral("SP");
    p.FONE = QStringLiteral("(11)2345-6789");
    // A phone number with a blank area code must be stored as typed, spaces included.
    p.FONE2 = QStringLiteral("(  )9876-5432");
    p.EMAIL = QStringLiteral("joao@example.com");
    auto key = store.insert(p);
    QVERIFY2(key, key ? "" : qPrintable(key.error().fullText()));
    QCOMPARE(*key, 1);
    auto rows = store.loadListed();
    QVERIFY(rows);
    QCOMPARE(rows->size(), 1);
    // Compares whole structs, so every column written here must read back equal.
    QCOMPARE(rows->first(), p);
}

void TestPayerStore::keyClashBetweenTwoStations()
{
    m_db.addPayer(3, QStringLiteral("TRES"), QStringLiteral("11111111111"));
    // A second connection stands for another workstation.
    auto other = m_db.newDtm();
    PayerStore here(*m_dtm);
    PayerStore there(*other);
    // Both stations start a new payer before either saves.
    auto keyHere = here.nextKey();
    auto keyThere = there.nextKey();
    QVERIFY(keyHere && keyThere);
    // Both stations read the same highest key (3), so both offer 4.
    QCOMPARE(*keyHere, 4);
    QCOMPARE(*keyThere, 4);

    auto savedThere = there.insert(payer(*keyThere, QStringLiteral("LA"), QStringLiteral("12345678909")));
    QVERIFY(savedThere);
    QCOMPARE(*savedThere, 4);
    // This save still carries key 4, which "there" has taken; the store answers with the key it
    // really used (5) instead of overwriting row 4 or failing.
    auto savedHere = here.insert(payer(*keyHere, QStringLiteral("AQUI"), QStringLiteral("11222333000181")));
    QVERIFY2(savedHere, savedHere ? "" : qPrintable(savedHere.error().fullText()));
    QCOMPARE(*savedHere, 5);

    // Neither row overwrote the other.
    QCOMPARE(
        m_db.scalar(QStringLiteral("select \"NOME_SACADO\" from varnel.sacado where \"COD_SACADO\" = 4")).toString(),
        QStringLiteral("LA"));
    QCOMPARE(
        m_db.scalar(QStringLiteral("select \"NOME_SACADO\" from varnel.sacado where \"COD_SACADO\" = 5")).toString(),
        QStringLiteral("AQUI"));
    // Rows 3, 4 and 5: no duplicate and no lost row.
    QCOMPARE(m_db.scalar(QStringLiteral("select count(*) from varnel.sacado")).toInt(), 3);
}

void TestPayerStore::keyClashWithSeveralTakenKeys()
{
    m_db.addPayer(1, QStringLiteral("UM"), QStringLiteral("1"));
    PayerStore store(*m_dtm);
    auto start = store.nextKey();
    QVERIFY(start);
    // Only key 1 exists, so 2 is offered.
    QCOMPARE(*start, 2);
    // Meanwhile other stations saved 2, 3 and a retired 7.
    m_db.addPayer(2, QStringLiteral("DOIS"), QStringLiteral("2"));
    m_db.addPayer(3, QStringLiteral("TRES"), QStringLiteral("3"));
    // The retired row at 7 still holds its key.
    m_db.addPayer(7, QStringLiteral("SETE"), QStringLiteral(""), QStringLiteral("E"));
    auto saved = store.insert(payer(*start, QStringLiteral("NOVO"), QStringLiteral("4")));
    QVERIFY(saved);
    // 8 is one past the highest key, 7, even though that row is retired; the free gaps at 4 to 6
    // are not used.
    QCOMPARE(*saved, 8);
}

void TestPayerStore::updateWritesOnlyChangedColumns()
{
    m_db.addPayer(1, QStringLiteral("ANTIGO"), QStringLiteral("12345678909"));
    PayerStore store(*m_dtm);
    auto rows = store.loadListed();
    QVERIFY(rows);
    const Payer before = rows->first();
    // Another station changes the city in between.
    m_db.exec(QStringLiteral("update varnel.sacado set \"CIDADE\" = 'RECIFE'"));
    Payer after = before;
    after.NOME_SACADO = QStringLiteral("NOVO");
    after.STATUS = QStringLiteral("I");
    // Only NOME_SACADO and STATUS differ between before and after, so CIDADE is not written and
    // RECIFE survives (checked as NOVO/I/RECIFE).
    QVERIFY(store.update(before, after));
    QCOMPARE(m_db.scalar(QStringLiteral("select \"NOME_SACADO\" || '/' || \"STATUS\" || '/' || \"CIDADE\" "
                                        "from varnel.sacado"))
                 .toString(),
        QStringLiteral("NOVO/I/RECIFE"));
    // Nothing changed: nothing to send, and no error.
    QVERIFY(store.update(after, after));
    // A row that is gone is an error, not a silent success.
    Payer ghost = after;
    // No row has key 99, so the update finds nothing to change and must report an error.
    ghost.COD_SACADO = 99;
    QVERIFY(!store.update(before, ghost));
}

void TestPayerStore::retireKeepsRowWithEmptyNumber()
{
    m_db.addPayer(1, QStringLiteral("SAI"), QStringLiteral("12345678909"));
    // The payer's only title is already sent (E), so it does not block retiring.
    m_db.addTitle({ { QStringLiteral("COD_SACADO"), 1 }, { QStringLiteral("CPF_CNPJ"), QStringLiteral("12345678909") },
        { QStringLiteral("STATUS"), QStringLiteral("E") } });
    PayerStore store(*m_dtm);
    auto rows = store.loadListed();
    QVERIFY(rows);
    // retire returns the payer as stored afterwards: status E, number emptied.
    auto retired = store.retire(rows->first());
    QVERIFY(retired);
    QCOMPARE(retired->STATUS, QStringLiteral("E"));
    QCOMPARE(m_db.scalar(QStringLiteral("select \"STATUS\" || '[' || \"CPF_CNPJ\" || ']' from varnel.sacado "
                                        "where \"COD_SACADO\" = 1"))
                 .toString(),
        QStringLiteral("E[]"));
    // The title row stays, still pointing at payer 1.
    QCOMPARE(m_db.scalar(QStringLiteral("select count(*) from varnel.titulo where \"COD_SACADO\" = 1")).toInt(), 1);
    auto after = store.loadListed();
    QVERIFY(after);
    QVERIFY(after->isEmpty());
    // The retired key is not handed out again.
    QCOMPARE(*store.nextKey(), 2);
}

// A screen listed the payer before another workstation retired it: neither
// its edit nor its own retire may write the row (an edit would give the
// retired payer its number back).
void TestPayerStore::payerRetiredElsewhereIsNotWritten()
{
    m_db.addPayer(1, QStringLiteral("SAI"), QStringLiteral("12345678909"));
    PayerStore store(*m_dtm);
    auto rows = store.loadListed();
    QVERIFY(rows);
    const Payer before = rows->first();
    // A second PayerStore on the same connection plays the other workstation retiring the row
    // first.
    QVERIFY(PayerStore(*m_dtm).retire(before)); // the other workstation
    // Captures the whole retired row as text so the final compare proves neither call below
    // changed any column.
    const QString retired
        = m_db.scalar(QStringLiteral("select t::text from varnel.sacado t where \"COD_SACADO\" = 1")).toString();

    Payer edited = before;
    edited.NOME_SACADO = QStringLiteral("NOVO NOME");
    edited.STATUS = QStringLiteral("I");
    const Status update = store.update(before, edited);
    QVERIFY(!update);
    QVERIFY(update.error().is(ErrorKind::ChangedElsewhere));
    QCOMPARE(
        update.error().message, QStringLiteral("O sacado 1 não está mais cadastrado: foi excluído em outra estação."));
    auto again = store.retire(before);
    QVERIFY(!again);
    QVERIFY(again.error().is(ErrorKind::ChangedElsewhere));
    QCOMPARE(
        again.error().message, QStringLiteral("O sacado 1 não está mais cadastrado: foi excluído em outra estação."));
    QCOMPARE(m_db.scalar(QStringLiteral("select t::text from varnel.sacado t where \"COD_SACADO\" = 1")).toString(),
        retired);
}

// Retiring empties the number: an open title of the payer would then go
// out in a remittance without one.
void TestPayerStore::retireRefusedWhileTitlesAreOpen()
{
    m_db.addPayer(1, QStringLiteral("DEVE"), QStringLiteral("12345678909"));
    for (const QString& status : { QStringLiteral("A"), QStringLiteral("A"), QStringLiteral("I"), QStringLiteral("E") })
        m_db.addTitle({ { QStringLiteral("COD_SACADO"), 1 }, { QStringLiteral("STATUS"), status } });
    PayerStore store(*m_dtm);
    auto rows = store.loadListed();
    QVERIFY(rows);
    auto retired = store.retire(rows->first());
    QVERIFY(!retired);
    QVERIFY(retired.error().is(ErrorKind::RefusedByRule));
    QCOMPARE(retired.error().message,
        QStringLiteral("O sacado tem 2 títulos em aberto e não pode ser excluído. Envie, baixe ou exclua esses "
                       "títulos antes."));
    // Status and number concatenated still read A plus the original number: the refusal wrote
    // nothing.
    QCOMPARE(m_db.scalar(QStringLiteral("select \"STATUS\" || \"CPF_CNPJ\" from varnel.sacado")).toString(),
        QStringLiteral("A12345678909"));
}

void TestPayerStore::listaSacadoComparesNumbersWithoutPunctuation()
{
    m_db.addPayer(1, QStringLiteral("BARE"), QStringLiteral("12345678909"));
    // Stored with the mask's punctuation by an older version.
    m_db.addPayer(2, QStringLiteral("MASKED"), QStringLiteral("11.222.333/0001-81"));
    m_db.addPayer(3, QStringLiteral("RETIRED"), QStringLiteral(""), QStringLiteral("E"));
    PayerStore store(*m_dtm);
    // Judging by the calls below, ListaSacado(number, key) looks for another payer holding the
    // number and leaves out the row whose key is given; 10 matches no row.
    auto found = store.ListaSacado(QStringLiteral("12345678909"), 10);
    QVERIFY(found);
    QVERIFY(found->has_value());
    QCOMPARE((*found)->NOME_SACADO, QStringLiteral("BARE"));
    // The row itself does not count.
    found = store.ListaSacado(QStringLiteral("12345678909"), 1);
    QVERIFY(found);
    QVERIFY(!found->has_value());
    // A masked query (123.456.789-09) still finds the bare stored number.
    found = store.ListaSacado(QStringLiteral("123.456.789-09"), 2);
    QVERIFY(found && found->has_value());
    QCOMPARE((*found)->COD_SACADO, 1);
    // Key 0 excludes no row, so the masked stored CNPJ of payer 2 matches the bare query.
    found = store.ListaSacado(QStringLiteral("11222333000181"), 0);
    QVERIFY(found && found->has_value());
    QCOMPARE((*found)->COD_SACADO, 2);
    // Excluding payer 2 leaves no match; retired payer 3 has an empty number and does not match.
    found = store.ListaSacado(QStringLiteral("11222333000181"), 2);
    QVERIFY(found && !found->has_value());
}

void TestPayerStore::refusedTextIsAnErrorAndNothingIsWritten()
{
    PayerStore store(*m_dtm);
    // The euro sign in the name is refused: insert fails, its message names the NOME_SACADO
    // column, and the count below shows no row was written.
    auto key = store.insert(payer(1, QStringLiteral("EURO €"), QStringLiteral("12345678909")));
    QVERIFY(!key);
    QVERIFY2(key.error().message.contains(QLatin1String("NOME_SACADO")), qPrintable(key.error().message));
    QCOMPARE(m_db.scalar(QStringLiteral("select count(*) from varnel.sacado")).toInt(), 0);
}

void TestPayerStore::activePayerCode()
{
    // Payer 1 is inactive (I), so its number finds no active payer on the next lines.
    m_db.addPayer(1, QStringLiteral("Inativo"), QStringLiteral("12345678909"), QStringLiteral("I"));
    m_db.addPayer(2, QStringLiteral("Primeiro"), QStringLiteral("11222333000181"));
    m_db.addPayer(3, QStringLiteral("Mesmo número"), QStringLiteral("11222333000181"));
    PayerStore store(*m_dtm);
    QVERIFY(!store.activePayerCode(QStringLiteral("12345678909"))->has_value());
    QVERIFY(!store.activePayerCode(QStringLiteral("99999999999"))->has_value());
    // Payers 2 and 3 share the number and 2 is returned without a preference; 3 wins only when
    // passed as preferred.
    QCOMPARE(store.activePayerCode(QStringLiteral("11222333000181"))->value(), 2);
    QCOMPARE(store.activePayerCode(QStringLiteral("11222333000181"), 3)->value(), 3);
    // A preferred payer of another number does not win.
    QCOMPARE(store.activePayerCode(QStringLiteral("11222333000181"), 1)->value(), 2);
}

// Runs without a GUI: these tests use only the database.
QTEST_GUILESS_MAIN(TestPayerStore)
#include "tst_payerstore.moc"
