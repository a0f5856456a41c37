// The rules of the NF-e import that need no database: the stored forms of a
// buyer's telephone and CEP, the access key's check digit, and which events
// cancel a note.
#include "common/Phone.h"
#include "invoices/InvoiceRules.h"

#include <QTest>

// QtTest runs each slot once per row of its same-named _data slot, and QFETCH inside the slot
// reads that row's column by name and type.
class TestInvoiceRules : public QObject {
    Q_OBJECT
private slots:
    void storedTelephoneAndCep_data();
    void storedTelephoneAndCep();
    void accessKeyCheckDigit_data();
    void accessKeyCheckDigit();
    void eventsThatCancel_data();
    void eventsThatCancel();
};

// Each row tests a telephone and a CEP side by side, and the two pairs of columns are independent.
// Traced CEPs: "80210010" gains a hyphen after the fifth digit, "80210-010" and "" stay as they
// are, seven digits "8021001" are kept unformatted, "80210010 " loses the space before formatting,
// and "ABC-DEF-GHI-JKL" is cut to its first ten characters.
void TestInvoiceRules::storedTelephoneAndCep_data()
{
    QTest::addColumn<QString>("fone");
    QTest::addColumn<QString>("phone");
    QTest::addColumn<QString>("cep");
    QTest::addColumn<QString>("storedCep");
    // Ten digits give a two-digit area code, then four and four digits; eleven digits give two,
    // five and four, as in the mobile row.
    QTest::newRow("fixed line") << "4133334444"
                                << "(41)3333-4444"
                                << "80210010"
                                << "80210-010";
    QTest::newRow("mobile") << "41987654321"
                            << "(41)98765-4321"
                            << "80210-010"
                            << "80210-010";
    // Twelve digits led by 55 lose those two digits and are then stored as the ten-digit fixed
    // line.
    QTest::newRow("country code") << "554133334444"
                                  << "(41)3333-4444"
                                  << ""
                                  << "";
    // The payer screen stores no telephone without its area code.
    QTest::newRow("no area code") << "33334444"
                                  << ""
                                  << "8021001"
                                  << "8021001";
    // Fourteen digits here and seven below fall outside the accepted lengths, so nothing is
    // stored.
    QTest::newRow("too long") << "08001234567890"
                              << ""
                              << "80210010 "
                              << "80210-010";
    QTest::newRow("too short") << "1234567"
                               << ""
                               << "ABC-DEF-GHI-JKL"
                               << "ABC-DEF-GH";
}

void TestInvoiceRules::storedTelephoneAndCep()
{
    QFETCH(QString, fone);
    QFETCH(QString, phone);
    QFETCH(QString, cep);
    QFETCH(QString, storedCep);
    const QString stored = StoredPhone(fone);
    QCOMPARE(stored, phone);
    // Only a telephone the payer screen would store itself.
    QVERIFY(stored.isEmpty() || IsCompletePhone(stored));
    QCOMPARE(StoredCep(cep), storedCep);
}

// Every valid key has 44 characters, the last being the check digit over the other 43. The 43- and
// 45-character rows and the spaced-out row show that length and characters are checked. The
// swapped pair shows that the digit depends on each character's position, not only on which
// characters appear.
void TestInvoiceRules::accessKeyCheckDigit_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("valid");
    QTest::newRow("right") << "41240511222333000181550010000042431102938474" << true;
    QTest::newRow("another right") << "41240511222333000181550010000042441564738295" << true;
    // Remainder 0 or 1 gives the digit 0.
    QTest::newRow("digit zero") << "41240511222333000181550010000042461271828180" << true;
    QTest::newRow("wrong digit") << "41240511222333000181550010000042431102938475" << false;
    QTest::newRow("two digits swapped") << "41240511222333000181550010000042341102938474" << false;
    QTest::newRow("43 characters") << "4124051122233300018155001000004243110293847" << false;
    QTest::newRow("45 characters") << "412405112223330001815500100000424311029384740" << false;
    QTest::newRow("punctuation") << "4124 0511 2223 3300 0181 5500 1000 0042 4311 0293 8474" << false;
    // An alphanumeric CNPJ in the key: letters count as their code less 48.
    QTest::newRow("alphanumeric emitter") << "4124051"
                                             "2ABC34501DE35"
                                             "550010000042431102938475"
                                          << true;
}

void TestInvoiceRules::accessKeyCheckDigit()
{
    QFETCH(QString, key);
    QFETCH(bool, valid);
    QCOMPARE(ValidAccessKey(key), valid);
}

// An empty effect means the event cancels the note. Any other text is the exact reason given for
// ignoring it, and that text quotes cStat, xMotivo or descEvento where they explain the refusal.
void TestInvoiceRules::eventsThatCancel_data()
{
    QTest::addColumn<QString>("tpEvento");
    QTest::addColumn<bool>("registered");
    QTest::addColumn<QString>("cStat");
    QTest::addColumn<QString>("tpAmb");
    QTest::addColumn<QString>("effect"); // empty: the note is cancelled
    // Both 110111 and 110112 cancel once they are registered with cStat 135, 136 or 155 in tpAmb
    // 1.
    QTest::newRow("cancellation") << "110111" << true << "135"
                                  << "1"
                                  << "";
    QTest::newRow("by substitution") << "110112" << true << "135"
                                     << "1"
                                     << "";
    QTest::newRow("registered late") << "110111" << true << "136"
                                     << "1"
                                     << "";
    QTest::newRow("registered out of time") << "110111" << true << "155"
                                            << "1"
                                            << "";
    QTest::newRow("refused by the authority")
        << "110111" << true << "573"
        << "1"
        << "ignorado: cancelamento não registrado pela SEFAZ (573 Rejeição: Duplicidade de Evento)";
    QTest::newRow("request only") << "110111" << false << ""
                                  << "1"
                                  << "ignorado: cancelamento sem o registro da SEFAZ (retEvento)";
    QTest::newRow("homologation") << "110111" << true << "135"
                                  << "2"
                                  << "ignorado: cancelamento em ambiente de homologação, sem valor fiscal";
    QTest::newRow("correction letter") << "110110" << true << "135"
                                       << "1"
                                       << "ignorado: evento 110110 (Carta de Correção registrada), só o "
                                          "cancelamento muda os títulos";
}

void TestInvoiceRules::eventsThatCancel()
{
    QFETCH(QString, tpEvento);
    QFETCH(bool, registered);
    QFETCH(QString, cStat);
    QFETCH(QString, tpAmb);
    QFETCH(QString, effect);
    NfeEvent e;
    // chNFe is the same valid key in every row, so only the table's columns decide the effect.
    e.chNFe = QStringLiteral("41240511222333000181550010000042431102938474");
    e.tpEvento = tpEvento;
    e.registered = registered;
    e.cStat = cStat;
    e.tpAmb = tpAmb;
    // xMotivo and descEvento are filled only for the rows whose expected text quotes them, so
    // every other row runs with those fields empty.
    e.xMotivo = cStat == QLatin1String("573") ? QStringLiteral("Rejeição: Duplicidade de Evento") : QString();
    e.descEvento = tpEvento == QLatin1String("110110") ? QStringLiteral("Carta de Correção registrada") : QString();
    QCOMPARE(EventWithoutEffect(e), effect);
}

// QTEST_GUILESS_MAIN builds a QCoreApplication without a GUI and runs the slots. The .moc include
// is needed because the Q_OBJECT class is declared in this .cpp.
QTEST_GUILESS_MAIN(TestInvoiceRules)
#include "tst_invoicerules.moc"
