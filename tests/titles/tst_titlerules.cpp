/*
 * Tests CheckTitleEntry, which takes a TitleEntry and returns either nothing, when the entry
 * passes, or a refusal that carries a message and the name of the field to focus. Each test starts
 * from an entry built by validEntry, or from an empty entry. It changes fields and compares the
 * refusal's message and focus with the expected ones. The tests also cover that only the first
 * failing check is reported, and that the checks for each kind run in a fixed order.
 */
#include "titles/TitleRules.h"

#include <QTest>

// The checks of a title's save as rules, without a window or a database.
class TestTitleRules : public QObject {
    Q_OBJECT
private slots:
    void checks_data();
    void checks();
    void onlyTheFirstFailingCheck();
    void checksRunInTheirFixedOrder_data();
    void checksRunInTheirFixedOrder();
};

namespace {

// Builds an entry that passes every check for the given kind. The cheque fields are filled only
// for Cheque and the invoice only for Duplicata, so the tests also show that other kinds need none
// of them.
TitleEntry validEntry(TitleKind kind)
{
    TitleEntry e;
    e.payerKey = QStringLiteral("12345678909");
    e.kind = kind;
    e.numTitulo = QStringLiteral("T-1");
    e.dataEntrada = QStringLiteral("01/02/2026");
    e.vencimento = QStringLiteral("01/03/2026");
    e.valor = 10.5;
    if (kind == TitleKind::Cheque) {
        e.comp = QStringLiteral("018");
        e.banco = QStringLiteral("001");
        e.agencia = QStringLiteral("1234");
        e.conta = QStringLiteral("55555-5");
        e.cheque = QStringLiteral("000123");
        e.c3 = QStringLiteral("7");
    }
    if (kind == TitleKind::Duplicata)
        e.notaFiscal = QStringLiteral("NF-9");
    return e;
}

} // namespace

void TestTitleRules::checks_data()
{
    // Each row names the kind, the single field to change, the expected refusal message and the
    // expected focus name.
    QTest::addColumn<TitleKind>("kind");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("message"); // empty: the entry passes
    QTest::addColumn<QString>("focus");

    // Field and focus names are plain Latin-1 literals, and message is already a QString, so the
    // lambda converts only the first two.
    auto row = [](const char* name, TitleKind kind, const char* field, const QString& message, const char* focus) {
        QTest::newRow(name) << kind << QString::fromLatin1(field) << message << QString::fromLatin1(focus);
    };
    row("1 payer", TitleKind::Duplicata, "payerKey", QStringLiteral("Informe o Sacado!"), "EdtSacado");
    row("2 kind", TitleKind::Duplicata, "kind", QStringLiteral("Informe o Tipo do Título!"), "rgTipo");
    row("3 number (NP)", TitleKind::Promissoria, "numTitulo", QStringLiteral("Informe o nùmero do Título!"),
        "edtTitulo");
    row("3 number (DP)", TitleKind::Duplicata, "numTitulo", QStringLiteral("Informe o nùmero do Título!"), "edtTitulo");
    row("4 entry date", TitleKind::Duplicata, "dataEntrada", QStringLiteral("Informe a Data de Entrada do Título!"),
        "edtDataEntrada");
    row("5 due date", TitleKind::Promissoria, "vencimento", QStringLiteral("Informe o Vencimento do Título!"),
        "edtVencimento");
    row("6 value", TitleKind::Cheque, "valor", QStringLiteral("Informe o Valor do Título!"), "edtValor");
    row("7 comp", TitleKind::Cheque, "comp", QStringLiteral("Informe o COMP do Cheque!"), "edtComp");
    row("8 bank", TitleKind::Cheque, "banco", QStringLiteral("Informe o Banco!"), "edtBanco");
    row("9 branch", TitleKind::Cheque, "agencia", QStringLiteral("Informe a Agência!"), "edtAgencia");
    row("10 account", TitleKind::Cheque, "conta", QStringLiteral("Informe a Conta!"), "edtConta");
    row("11 cheque", TitleKind::Cheque, "cheque", QStringLiteral("Informe o Número do Cheque!"), "edtCheque");
    row("12 c3", TitleKind::Cheque, "c3", QStringLiteral("Informe o C3 do Cheque!"), "edtC3");
    row("13 invoice", TitleKind::Duplicata, "notaFiscal", QStringLiteral("Informe a Nota Fiscal!"), "edtNota");
    // What is not asked of a kind passes.
    row("cheque without title number", TitleKind::Cheque, "numTitulo", QString(), "");
    // An empty field name matches no branch in checks, so the valid promissory entry is checked
    // unchanged.
    row("promissory note without cheque or invoice", TitleKind::Promissoria, "", QString(), "");
    // The value becomes -3 and is expected to pass, while the "6 value" row shows that zero is
    // refused.
    row("negative value", TitleKind::Duplicata, "negative", QString(), "");
    // A date with its year left blank is refused with its own message, distinct from the one for
    // an empty date.
    row("half-typed entry date", TitleKind::Duplicata, "halfDate", QStringLiteral("Data de Entrada inválida!"),
        "edtDataEntrada");
    row("impossible due date", TitleKind::Duplicata, "badDue", QStringLiteral("Vencimento inválido!"), "edtVencimento");
}

void TestTitleRules::checks()
{
    QFETCH(TitleKind, kind);
    QFETCH(QString, field);
    QFETCH(QString, message);
    QFETCH(QString, focus);

    TitleEntry e = validEntry(kind);
    // Guards the test's premise: the unchanged entry passes, so any refusal below comes from the
    // one field changed next.
    QVERIFY(!CheckTitleEntry(e));
    const QString empty;
    // Blanks or corrupts only the field named by the row; the final two branches write malformed
    // dates instead of empty ones.
    if (field == QLatin1String("payerKey"))
        e.payerKey = empty;
    else if (field == QLatin1String("kind"))
        e.kind.reset();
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

    // Only the first failing check is reported, and the entry has just one fault, so the refusal
    // must name that field.
    const auto refusal = CheckTitleEntry(e);
    if (message.isEmpty()) {
        // If a passing case is refused, the refusal's message is shown to explain the failure.
        QVERIFY2(!refusal, refusal ? qPrintable(refusal->message) : "");
        return;
    }
    QVERIFY(refusal);
    QCOMPARE(refusal->message, message);
    QCOMPARE(refusal->focus, focus);
}

void TestTitleRules::onlyTheFirstFailingCheck()
{
    // The title number is also missing, yet the payer check comes first, so only its message is
    // returned.
    TitleEntry e; // as a new title starts: nothing but the kind and entry date
    e.kind = TitleKind::Duplicata;
    e.dataEntrada = QStringLiteral("13/12/2026");
    e.vencimento = EmptyDatePicture;
    const auto refusal = CheckTitleEntry(e);
    QVERIFY(refusal);
    QCOMPARE(refusal->message, QStringLiteral("Informe o Sacado!"));
    // Any non-empty payer key clears the first check. Kind is already set, so the next refusal is
    // the title number.
    e.payerKey = QStringLiteral("1");
    QCOMPARE(CheckTitleEntry(e)->message, QStringLiteral("Informe o nùmero do Título!"));
}

void TestTitleRules::checksRunInTheirFixedOrder_data()
{
    QTest::addColumn<TitleKind>("kind");
    QTest::addColumn<QStringList>("order");
    // Every kind starts with the payer and kind checks, then the kind-specific lists are appended.
    const QStringList common = { QStringLiteral("EdtSacado"), QStringLiteral("rgTipo") };
    const QStringList dates
        = { QStringLiteral("edtDataEntrada"), QStringLiteral("edtVencimento"), QStringLiteral("edtValor") };
    // Promissory note has 6 checks: the 2 common ones, the title number, then entry date, due date
    // and value.
    QTest::newRow("promissory note") << TitleKind::Promissoria
                                     << common + QStringList { QStringLiteral("edtTitulo") } + dates;
    // Cheque has 11 checks and no title number; its six cheque fields come after the value.
    QTest::newRow("cheque") << TitleKind::Cheque
                            << common + dates
            + QStringList { QStringLiteral("edtComp"), QStringLiteral("edtBanco"), QStringLiteral("edtAgencia"),
                  QStringLiteral("edtConta"), QStringLiteral("edtCheque"), QStringLiteral("edtC3") };
    // Duplicata has 7 checks: the same as the promissory note, with the invoice added last.
    QTest::newRow("duplicata") << TitleKind::Duplicata
                               << common + QStringList { QStringLiteral("edtTitulo") } + dates
            + QStringList { QStringLiteral("edtNota") };
}

// From an entry with everything empty, fixing each reported field in turn
// walks through the checks of the kind in their fixed order.
void TestTitleRules::checksRunInTheirFixedOrder()
{
    QFETCH(TitleKind, kind);
    QFETCH(QStringList, order);
    // Supplies the correct value for whichever field the current refusal names.
    const TitleEntry full = validEntry(kind);
    TitleEntry e;
    // The kind is left unset, so the second refusal must be for kind.
    e.dataEntrada = EmptyDatePicture;
    e.vencimento = EmptyDatePicture;
    QStringList seen;
    // Each pass fixes exactly one field, so the loop needs at most 11 passes for a cheque. The
    // 20-pass limit stops the test if a refusal keeps naming a field that no branch fixes.
    for (int guard = 0; guard < 20; ++guard) {
        const auto refusal = CheckTitleEntry(e);
        if (!refusal)
            break;
        seen << refusal->focus;
        const QString& f = refusal->focus;
        if (f == QLatin1String("EdtSacado"))
            e.payerKey = full.payerKey;
        else if (f == QLatin1String("rgTipo"))
            e.kind = kind;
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
    // The recorded focus names must match the expected order exactly, with no field missing,
    // repeated or extra.
    QCOMPARE(seen, order);
}

// Runs the tests without a GUI application, since no window is needed.
QTEST_GUILESS_MAIN(TestTitleRules)
#include "tst_titlerules.moc"
