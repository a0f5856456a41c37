#include "data/TDTM.h"
#include "support/TestDatabase.h"
#include "titles/TitleStore.h"

#include <QTest>

// The title store against the real database, and the save checks as a rule.
class TestTitleStore : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void checks_data();
    void checks();
    void onlyTheFirstFailingCheck();
    void checksRunInTheirFixedOrder_data();
    void checksRunInTheirFixedOrder();
    void openTitlesAreStatusAWithPayerNames();
    void insertTakesTheDatabaseKey();
    void writesActOnlyOnOpenTitles_data();
    void writesActOnlyOnOpenTitles();
    void retireKeepsRowRemoveDeletesIt();
    void activePayerCode();
    void changedSinceGivesWhatARereadGives();

private:
    TestDatabase m_db;
    std::unique_ptr<TDTM> m_dtm;
};

void TestTitleStore::initTestCase()
{
    QVERIFY2(m_db.create(), qPrintable(m_db.error()));
    m_dtm = m_db.newDtm();
    QVERIFY(m_dtm);
}

void TestTitleStore::init()
{
    QVERIFY(m_db.clear());
}

namespace {

TitleEntry validEntry(int kind)
{
    TitleEntry e;
    e.payerKey = QStringLiteral("12345678909");
    e.kindIndex = kind;
    e.numTitulo = QStringLiteral("T-1");
    e.dataEntrada = QStringLiteral("01/02/2026");
    e.vencimento = QStringLiteral("01/03/2026");
    e.valor = 10.5;
    if (kind == 1) {
        e.comp = QStringLiteral("018");
        e.banco = QStringLiteral("001");
        e.agencia = QStringLiteral("1234");
        e.conta = QStringLiteral("55555-5");
        e.cheque = QStringLiteral("000123");
        e.c3 = QStringLiteral("7");
    }
    if (kind == 2)
        e.notaFiscal = QStringLiteral("NF-9");
    return e;
}

} // namespace

void TestTitleStore::checks_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("message"); // empty: the entry passes
    QTest::addColumn<QString>("focus");

    auto row = [](const char* name, int kind, const char* field, const QString& message, const char* focus) {
        QTest::newRow(name) << kind << QString::fromLatin1(field) << message << QString::fromLatin1(focus);
    };
    row("1 payer", 2, "payerKey", QStringLiteral("Informe o Sacado!"), "EdtSacado");
    row("2 kind", 2, "kindIndex", QStringLiteral("Informe o Tipo do Título!"), "rgTipo");
    row("3 number (NP)", 0, "numTitulo", QStringLiteral("Informe o nùmero do Título!"), "edtTitulo");
    row("3 number (DP)", 2, "numTitulo", QStringLiteral("Informe o nùmero do Título!"), "edtTitulo");
    row("4 entry date", 2, "dataEntrada", QStringLiteral("Informe a Data de Entrada do Título!"), "edtDataEntrada");
    row("5 due date", 0, "vencimento", QStringLiteral("Informe o Vencimento do Título!"), "edtVencimento");
    row("6 value", 1, "valor", QStringLiteral("Informe o Valor do Título!"), "edtValor");
    row("7 comp", 1, "comp", QStringLiteral("Informe o COMP do Cheque!"), "edtComp");
    row("8 bank", 1, "banco", QStringLiteral("Informe o Banco!"), "edtBanco");
    row("9 branch", 1, "agencia", QStringLiteral("Informe a Agência!"), "edtAgencia");
    row("10 account", 1, "conta", QStringLiteral("Informe a Conta!"), "edtConta");
    row("11 cheque", 1, "cheque", QStringLiteral("Informe o Número do Cheque!"), "edtCheque");
    row("12 c3", 1, "c3", QStringLiteral("Informe o C3 do Cheque!"), "edtC3");
    row("13 invoice", 2, "notaFiscal", QStringLiteral("Informe a Nota Fiscal!"), "edtNota");
    // What is not asked of a kind passes.
    row("cheque without title number", 1, "numTitulo", QString(), "");
    row("promissory note without cheque or invoice", 0, "", QString(), "");
    row("negative value", 2, "negative", QString(), "");
    row("half-typed entry date", 2, "halfDate", QStringLiteral("Data de Entrada inválida!"), "edtDataEntrada");
    row("impossible due date", 2, "badDue", QStringLiteral("Vencimento inválido!"), "edtVencimento");
}

void TestTitleStore::checks()
{
    QFETCH(int, kind);
    QFETCH(QString, field);
    QFETCH(QString, message);
    QFETCH(QString, focus);

    TitleEntry e = validEntry(kind);
    QVERIFY(!CheckTitleEntry(e));
    const QString empty;
    if (field == QLatin1String("payerKey"))
        e.payerKey = empty;
    else if (field == QLatin1String("kindIndex"))
        e.kindIndex = -1;
    else if (field == QLatin1String("numTitulo"))
        e.numTitulo = empty;
    else if (field == QLatin1String("dataEntrada"))
        e.dataEntrada = EmptyDatePicture;
    else if (field == QLatin1String("vencimento"))
        e.vencimento = EmptyDatePicture;
    else if (field == QLatin1String("valor"))
        e.valor = 0;
    else if (field == QLatin1String("negative"))
        e.valor = -3;
    else if (field == QLatin1String("comp"))
        e.comp = empty;
    else if (field == QLatin1String("banco"))
        e.banco = empty;
    else if (field == QLatin1String("agencia"))
        e.agencia = empty;
    else if (field == QLatin1String("conta"))
        e.conta = empty;
    else if (field == QLatin1String("cheque"))
        e.cheque = empty;
    else if (field == QLatin1String("c3"))
        e.c3 = empty;
    else if (field == QLatin1String("notaFiscal"))
        e.notaFiscal = empty;
    else if (field == QLatin1String("halfDate"))
        e.dataEntrada = QStringLiteral("01/02/    ");
    else if (field == QLatin1String("badDue"))
        e.vencimento = QStringLiteral("31/02/2026");

    const auto refusal = CheckTitleEntry(e);
    if (message.isEmpty()) {
        QVERIFY2(!refusal, refusal ? qPrintable(refusal->message) : "");
        return;
    }
    QVERIFY(refusal);
    QCOMPARE(refusal->message, message);
    QCOMPARE(refusal->focus, focus);
}

void TestTitleStore::onlyTheFirstFailingCheck()
{
    TitleEntry e; // as a new title starts: nothing but the kind and entry date
    e.kindIndex = 2;
    e.dataEntrada = QStringLiteral("13/12/2026");
    e.vencimento = EmptyDatePicture;
    const auto refusal = CheckTitleEntry(e);
    QVERIFY(refusal);
    QCOMPARE(refusal->message, QStringLiteral("Informe o Sacado!"));
    e.payerKey = QStringLiteral("1");
    QCOMPARE(CheckTitleEntry(e)->message, QStringLiteral("Informe o nùmero do Título!"));
}

void TestTitleStore::checksRunInTheirFixedOrder_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QStringList>("order");
    const QStringList common = { QStringLiteral("EdtSacado"), QStringLiteral("rgTipo") };
    const QStringList dates
        = { QStringLiteral("edtDataEntrada"), QStringLiteral("edtVencimento"), QStringLiteral("edtValor") };
    QTest::newRow("promissory note") << 0 << common + QStringList { QStringLiteral("edtTitulo") } + dates;
    QTest::newRow("cheque") << 1
                            << common + dates
            + QStringList { QStringLiteral("edtComp"), QStringLiteral("edtBanco"), QStringLiteral("edtAgencia"),
                  QStringLiteral("edtConta"), QStringLiteral("edtCheque"), QStringLiteral("edtC3") };
    QTest::newRow("duplicata") << 2
                               << common + QStringList { QStringLiteral("edtTitulo") } + dates
            + QStringList { QStringLiteral("edtNota") };
}

// From an entry with everything empty, fixing each reported field in turn
// walks through the checks of the kind in their fixed order.
void TestTitleStore::checksRunInTheirFixedOrder()
{
    QFETCH(int, kind);
    QFETCH(QStringList, order);
    const TitleEntry full = validEntry(kind);
    TitleEntry e;
    e.dataEntrada = EmptyDatePicture;
    e.vencimento = EmptyDatePicture;
    QStringList seen;
    for (int guard = 0; guard < 20; ++guard) {
        const auto refusal = CheckTitleEntry(e);
        if (!refusal)
            break;
        seen << refusal->focus;
        const QString& f = refusal->focus;
        if (f == QLatin1String("EdtSacado"))
            e.payerKey = full.payerKey;
        else if (f == QLatin1String("rgTipo"))
            e.kindIndex = kind;
        else if (f == QLatin1String("edtTitulo"))
            e.numTitulo = full.numTitulo;
        else if (f == QLatin1String("edtDataEntrada"))
            e.dataEntrada = full.dataEntrada;
        else if (f == QLatin1String("edtVencimento"))
            e.vencimento = full.vencimento;
        else if (f == QLatin1String("edtValor"))
            e.valor = full.valor;
        else if (f == QLatin1String("edtComp"))
            e.comp = full.comp;
        else if (f == QLatin1String("edtBanco"))
            e.banco = full.banco;
        else if (f == QLatin1String("edtAgencia"))
            e.agencia = full.agencia;
        else if (f == QLatin1String("edtConta"))
            e.conta = full.conta;
        else if (f == QLatin1String("edtCheque"))
            e.cheque = full.cheque;
        else if (f == QLatin1String("edtC3"))
            e.c3 = full.c3;
        else if (f == QLatin1String("edtNota"))
            e.notaFiscal = full.notaFiscal;
    }
    QCOMPARE(seen, order);
}

void TestTitleStore::openTitlesAreStatusAWithPayerNames()
{
    m_db.addPayer(1, QStringLiteral("Ana Souza"), QStringLiteral("12345678909"));
    m_db.addPayer(2, QStringLiteral("Retirado Ltda"), QStringLiteral("11222333000181"), QStringLiteral("I"));
    const int a = m_db.addTitle({ { QStringLiteral("COD_SACADO"), 1 },
        { QStringLiteral("CPF_CNPJ"), QStringLiteral("12345678909") }, { QStringLiteral("VALOR_TITULO"), 12.5 } });
    m_db.addTitle({ { QStringLiteral("STATUS"), QStringLiteral("I") } });
    m_db.addTitle({ { QStringLiteral("STATUS"), QStringLiteral("E") } });
    const int d = m_db.addTitle(
        { { QStringLiteral("COD_SACADO"), 2 }, { QStringLiteral("CPF_CNPJ"), QStringLiteral("11222333000181") },
            { QStringLiteral("TIPO_TITULO"), QStringLiteral("CH") } });

    TitleStore store(*m_dtm);
    QVERIFY(store.readActivePayers());
    QCOMPARE(store.activePayers().size(), 1);
    QCOMPARE(store.activePayers().first().nomeSacado, QStringLiteral("Ana Souza"));
    auto rows = store.openTitles();
    QVERIFY2(rows, rows ? "" : qPrintable(rows.error().fullText()));
    QCOMPARE(rows->size(), 2);
    QList<int> codes;
    for (const Titulo& t : *rows) {
        codes << t.codTitulo;
        QCOMPARE(t.status, QStringLiteral("A"));
    }
    std::sort(codes.begin(), codes.end());
    QCOMPARE(codes, (QList<int> { a, d }));
    const Titulo& first = rows->at(0).codTitulo == a ? rows->at(0) : rows->at(1);
    const Titulo& cheque = rows->at(0).codTitulo == d ? rows->at(0) : rows->at(1);
    QCOMPARE(first.sacado, QStringLiteral("Ana Souza"));
    QCOMPARE(first.valorTitulo.value_or(0), 12.5);
    QCOMPARE(first.dataEntrada, QDate::currentDate());
    // A retired payer's name is not offered, as the payer list holds active ones only.
    QCOMPARE(cheque.sacado, QString());
    QCOMPARE(cheque.tipoTitulo, QStringLiteral("CH"));
}

void TestTitleStore::insertTakesTheDatabaseKey()
{
    m_db.addPayer(7, QStringLiteral("Ana"), QStringLiteral("12345678909"));
    const int existing = m_db.addTitle({});
    TitleStore store(*m_dtm);
    Titulo t;
    t.numTitulo = QStringLiteral("N1");
    t.tipoTitulo = QStringLiteral("NP");
    t.dataEntrada = QDate(2026, 12, 1);
    t.vencimento = QDate(2027, 1, 31);
    t.valorTitulo = -4.25;
    t.codSacado = 7;
    t.cpfCnpj = QStringLiteral("12345678909");
    t.status = QStringLiteral("A");
    auto code = store.insert(t);
    QVERIFY2(code, code ? "" : qPrintable(code.error().fullText()));
    QCOMPARE(*code, existing + 1);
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
    QCOMPARE(q.value(6).toString(), QString());
}

void TestTitleStore::writesActOnlyOnOpenTitles_data()
{
    QTest::addColumn<QString>("write");
    QTest::addColumn<QString>("elsewhere");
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
    const int other = m_db.addTitle({ { QStringLiteral("NUM_TITULO"), QStringLiteral("OTHER") } });
    if (elsewhere == QLatin1String("sent"))
        m_db.exec(QStringLiteral("UPDATE varnel.titulo SET \"STATUS\" = 'E', \"REMESSA\" = 4 WHERE \"COD_TITULO\" = %1")
                      .arg(code));
    else if (elsewhere == QLatin1String("retired"))
        m_db.exec(QStringLiteral("UPDATE varnel.titulo SET \"STATUS\" = 'I' WHERE \"COD_TITULO\" = %1").arg(code));
    else
        m_db.exec(QStringLiteral("DELETE FROM varnel.titulo WHERE \"COD_TITULO\" = %1").arg(code));
    const QString before = m_db.scalar(QStringLiteral("SELECT string_agg(t::text, '|' ORDER BY \"COD_TITULO\") "
                                                      "FROM varnel.titulo t"))
                               .toString();

    TitleStore store(*m_dtm);
    Result<bool> written = false;
    if (write == QLatin1String("update")) {
        Titulo t;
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
    QVERIFY2(written.ok(), written ? "" : qPrintable(written.error().fullText()));
    QVERIFY(!*written);
    QCOMPARE(m_db.scalar(QStringLiteral("SELECT string_agg(t::text, '|' ORDER BY \"COD_TITULO\") FROM varnel.titulo t"))
                 .toString(),
        before);

    // The same write on a title still open goes through.
    if (write == QLatin1String("retire"))
        QVERIFY(*store.retire(other));
    else if (write == QLatin1String("remove"))
        QVERIFY(*store.remove(other));
}

void TestTitleStore::retireKeepsRowRemoveDeletesIt()
{
    const int a = m_db.addTitle({});
    const int b = m_db.addTitle({});
    TitleStore store(*m_dtm);
    QVERIFY(*store.retire(a));
    QVERIFY(*store.remove(b));
    QCOMPARE(m_db.scalar(QStringLiteral("SELECT count(*) FROM varnel.titulo")).toInt(), 1);
    QCOMPARE(m_db.scalar(QStringLiteral("SELECT \"STATUS\" FROM varnel.titulo WHERE \"COD_TITULO\" = :c"),
                     { { QStringLiteral("c"), a } })
                 .toString(),
        QStringLiteral("I"));
    QVERIFY(store.openTitles()->isEmpty());
}

void TestTitleStore::activePayerCode()
{
    m_db.addPayer(1, QStringLiteral("Inativo"), QStringLiteral("12345678909"), QStringLiteral("I"));
    m_db.addPayer(2, QStringLiteral("Primeiro"), QStringLiteral("11222333000181"));
    m_db.addPayer(3, QStringLiteral("Mesmo número"), QStringLiteral("11222333000181"));
    TitleStore store(*m_dtm);
    QVERIFY(!store.activePayerCode(QStringLiteral("12345678909"))->has_value());
    QVERIFY(!store.activePayerCode(QStringLiteral("99999999999"))->has_value());
    QCOMPARE(store.activePayerCode(QStringLiteral("11222333000181"))->value(), 2);
    QCOMPARE(store.activePayerCode(QStringLiteral("11222333000181"), 3)->value(), 3);
    // A preferred payer of another number does not win.
    QCOMPARE(store.activePayerCode(QStringLiteral("11222333000181"), 1)->value(), 2);
}

// After writes of this and other workstations, the list read before and
// mended with the changed stretches equals a new reading, row for row, and
// only the stretches that changed were read.
void TestTitleStore::changedSinceGivesWhatARereadGives()
{
    m_db.addPayer(1, QStringLiteral("Ana Souza"), QStringLiteral("12345678909"));
    m_db.exec(QStringLiteral("INSERT INTO varnel.titulo (\"NUM_TITULO\", \"TIPO_TITULO\", \"VALOR_TITULO\", "
                             "\"COD_SACADO\", \"CPF_CNPJ\", \"STATUS\") SELECT 'T' || g, 'DP', g, 1, '12345678909', "
                             "'A' FROM generate_series(1, 12000) g"));
    TitleStore store(*m_dtm);
    QVERIFY(store.readActivePayers());
    auto listed = store.openTitles();
    QVERIFY(listed);
    QCOMPARE(listed->size(), 12000);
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
    Titulo edited = listed->at(10);
    edited.numTitulo = QStringLiteral("EDITADO");
    QVERIFY(store.update(edited));
    QVERIFY(store.retire(listed->at(5000).codTitulo));
    QVERIFY(store.remove(listed->at(5001).codTitulo));
    // Another workstation sends one and changes another's amount.
    m_db.exec(QStringLiteral("UPDATE varnel.titulo SET \"STATUS\" = 'E' WHERE \"COD_TITULO\" = 9000"));
    m_db.exec(QStringLiteral("UPDATE varnel.titulo SET \"VALOR_TITULO\" = 1 WHERE \"COD_TITULO\" = 9500"));

    auto patches = store.openTitlesChangedSince(*listed);
    QVERIFY(patches);
    QVector<Titulo> mended = *listed;
    qsizetype read = 0;
    for (const TitleListPatch& patch : *patches) {
        const auto [first, last] = patch.rangeIn(mended);
        mended.remove(first, last - first);
        for (qsizetype i = 0; i < patch.rows.size(); ++i)
            mended.insert(first + i, patch.rows.at(i));
        read += patch.rows.size();
    }
    auto reread = store.openTitles();
    QVERIFY(reread);
    QCOMPARE(mended.size(), reread->size());
    QCOMPARE(mended.size(), 12000 + 1 - 3);
    for (qsizetype i = 0; i < mended.size(); ++i)
        QVERIFY2(mended.at(i) == reread->at(i), qPrintable(QString::number(mended.at(i).codTitulo)));
    QVERIFY2(read < 12000 / 2, qPrintable(QString::number(read)));
}

QTEST_GUILESS_MAIN(TestTitleStore)
#include "tst_titlestore.moc"
