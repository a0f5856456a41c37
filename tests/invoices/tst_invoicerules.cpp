// The rules of the NF-e import that need no database: the stored forms of a
// buyer's telephone and CEP.
#include "invoices/InvoiceRules.h"

#include <QTest>

class TestInvoiceRules : public QObject {
    Q_OBJECT
private slots:
    void storedTelephoneAndCep_data();
    void storedTelephoneAndCep();
};

void TestInvoiceRules::storedTelephoneAndCep_data()
{
    QTest::addColumn<QString>("fone");
    QTest::addColumn<QString>("phone");
    QTest::addColumn<QString>("cep");
    QTest::addColumn<QString>("storedCep");
    QTest::newRow("fixed line") << "4133334444"
                                << "(41)3333-4444"
                                << "80210010"
                                << "80210-010";
    QTest::newRow("mobile") << "41987654321"
                            << "(41)98765-4321"
                            << "80210-010"
                            << "80210-010";
    QTest::newRow("country code") << "554133334444"
                                  << "(41)3333-4444"
                                  << ""
                                  << "";
    // The payer screen stores no telephone without its area code.
    QTest::newRow("no area code") << "33334444"
                                  << ""
                                  << "8021001"
                                  << "8021001";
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

QTEST_GUILESS_MAIN(TestInvoiceRules)
#include "tst_invoicerules.moc"
