/*
 * Drives the document-number helpers through Qt Test data tables. Each _data method adds rows of
 * input and expected result, and the matching slot fetches one row with QFETCH and compares.
 * DocumentNumberCheck is run both with its default handling of unreadable characters and with
 * UnreadableCharacter::Invalid. The boolean ValidCPF and ValidCNPJ, StripPunctuation and the
 * display mask FormatDocument are checked beside it. No application object is needed, so
 * QTEST_APPLESS_MAIN runs the class.
 */
#include "common/DocumentNumber.h"

#include <QTest>

class TestDocumentNumber : public QObject {
    Q_OBJECT
private slots:
    void checkRule_data();
    void checkRule();
    void unreadableRefusedAsInvalid_data();
    void unreadableRefusedAsInvalid();
    void validTests_data();
    void validTests();
    void stripPunctuation();
    void masks_data();
    void masks();
};

void TestDocumentNumber::checkRule_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<QString>("message");
    // Outcomes travel as int, and checkRule casts the result's outcome to int before comparing, so
    // both sides of QCOMPARE have the same type.
    const int valid = int(DocumentCheck::Outcome::Valid);
    const int invalid = int(DocumentCheck::Outcome::Invalid);
    const int conversion = int(DocumentCheck::Outcome::ConversionError);

    // Empty text is Valid with an empty message.
    QTest::newRow("empty") << "" << valid << "";
    QTest::newRow("cpf valid") << "12345678909" << valid << "";
    // Each wrong-digits row differs from its valid row only in the last character, so it isolates
    // the check-digit comparison and gets the message for its type.
    QTest::newRow("cpf wrong digits") << "12345678900" << invalid << "CPF Inválido";
    QTest::newRow("cpf eleven zeros") << "00000000000" << valid << "";
    QTest::newRow("cpf eleven ones") << "11111111111" << valid << "";
    QTest::newRow("cnpj valid") << "11222333000181" << valid << "";
    QTest::newRow("cnpj wrong digits") << "11222333000180" << invalid << "CNPJ Inválido";
    QTest::newRow("cnpj fourteen zeros") << "00000000000000" << valid << "";
    // Only lengths 11 and 14 pick a type; any other length, as 5, 12 or 13 here, gets the combined
    // message without a digit check.
    QTest::newRow("5 digits") << "12345" << invalid << "CNPJ ou CPF Inválido";
    QTest::newRow("12 digits") << "123456789012" << invalid << "CNPJ ou CPF Inválido";
    QTest::newRow("13 digits") << "1234567890123" << invalid << "CNPJ ou CPF Inválido";
    // Length is taken on the text as given, punctuation included: "123.456.789-09" has 14
    // characters, so it is checked as a CNPJ and fails, while the 18-character punctuated CNPJ
    // matches neither length.
    QTest::newRow("punctuated cpf tested as cnpj") << "123.456.789-09" << invalid << "CNPJ Inválido";
    QTest::newRow("punctuated cnpj, 18 chars") << "11.222.333/0001-81" << invalid << "CNPJ ou CPF Inválido";
    // Upper-case letters are accepted as CNPJ characters, and the check digits are computed over
    // them.
    QTest::newRow("alphanumeric cnpj") << "12ABC34501DE35" << valid << "";
    QTest::newRow("alphanumeric cnpj wrong digits") << "12ABC34501DE36" << invalid << "CNPJ Inválido";
    // A letter in the last place only fails the digit comparison, giving Invalid, while a letter
    // in a place that enters the sums cannot be converted and gives ConversionError naming the
    // character.
    QTest::newRow("letter in a cpf") << "1234567890A" << invalid << "CPF Inválido";
    QTest::newRow("letter summed in a cpf")
        << "12345A78909" << conversion << "O caractere \"A\" não é um número válido";
    // The valid alphanumeric number written in lower case stops at its first letter, "a", so
    // lower-case letters are not read as CNPJ characters.
    QTest::newRow("lower-case letter in a cnpj")
        << "12abc34501de35" << conversion << "O caractere \"a\" não é um número válido";
    // The blank makes 15 characters, so the length rule rejects the text before any character is
    // read.
    QTest::newRow("blank in a cnpj") << "11 222333000181" << invalid << "CNPJ ou CPF Inválido";
    // At exactly 14 characters the blank reaches the sums and is reported as the character that
    // cannot be converted.
    QTest::newRow("blank summed in a cnpj")
        << "1122233300 181" << conversion << "O caractere \" \" não é um número válido";
}

void TestDocumentNumber::checkRule()
{
    QFETCH(QString, text);
    QFETCH(int, outcome);
    QFETCH(QString, message);
    const DocumentCheck check = DocumentNumberCheck(text);
    QCOMPARE(int(check.outcome), outcome);
    QCOMPARE(check.message, message);
}

// The screens whose fields take no other characters refuse a number the
// check cannot read as they refuse an invalid one.
void TestDocumentNumber::unreadableRefusedAsInvalid_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<QString>("message");
    const int valid = int(DocumentCheck::Outcome::Valid);
    const int invalid = int(DocumentCheck::Outcome::Invalid);
    // With UnreadableCharacter::Invalid, a character that would give ConversionError gives Invalid
    // with the type's message instead; readable numbers and the length rule behave as under the
    // default.
    QTest::newRow("letter summed in a cpf") << "12345A78909" << invalid << "CPF Inválido";
    QTest::newRow("blank summed in a cnpj") << "1122233300 181" << invalid << "CNPJ Inválido";
    QTest::newRow("alphanumeric cnpj") << "12ABC34501DE35" << valid << "";
    QTest::newRow("12 characters") << "12345A789012" << invalid << "CNPJ ou CPF Inválido";
}

void TestDocumentNumber::unreadableRefusedAsInvalid()
{
    QFETCH(QString, text);
    QFETCH(int, outcome);
    QFETCH(QString, message);
    const DocumentCheck check = DocumentNumberCheck(text, UnreadableCharacter::Invalid);
    QCOMPARE(int(check.outcome), outcome);
    QCOMPARE(check.message, message);
}

void TestDocumentNumber::validTests_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("cpf");
    QTest::addColumn<bool>("cnpj");
    // Unlike DocumentNumberCheck, ValidCPF and ValidCNPJ accept the punctuated forms, and each
    // rejects a valid number of the other type.
    QTest::newRow("punctuated cpf") << "123.456.789-09" << true << false;
    QTest::newRow("punctuated cnpj") << "11.222.333/0001-81" << false << true;
    QTest::newRow("punctuated alphanumeric cnpj") << "12.ABC.345/01DE-35" << false << true;
    QTest::newRow("another cpf") << "52998224725" << true << false;
    QTest::newRow("too short") << "1" << false << false;
}

void TestDocumentNumber::validTests()
{
    QFETCH(QString, text);
    QFETCH(bool, cpf);
    QFETCH(bool, cnpj);
    QCOMPARE(ValidCPF(text), cpf);
    QCOMPARE(ValidCNPJ(text), cnpj);
}

void TestDocumentNumber::stripPunctuation()
{
    QCOMPARE(StripPunctuation(QStringLiteral("11.222.333/0001-81")), QStringLiteral("11222333000181"));
    // Only punctuation marks are removed: letters, digits, blanks and parentheses stay, so the
    // result need not be a bare number.
    QCOMPARE(StripPunctuation(QStringLiteral("a,b:c (1) 2")), QStringLiteral("abc (1) 2"));
    QCOMPARE(StripPunctuation(QStringLiteral("12345678909")), QStringLiteral("12345678909"));
}

void TestDocumentNumber::masks_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("display");
    QTest::newRow("cpf") << "12345678909"
                         << "123.456.789-09";
    QTest::newRow("cnpj") << "11222333000181"
                          << "11.222.333/0001-81";
    QTest::newRow("alphanumeric cnpj") << "12ABC34501DE35"
                                       << "12.ABC.345/01DE-35";
    // Leading and trailing blanks are dropped before the length picks the mask.
    QTest::newRow("blanks around a cpf") << " 12345678909 "
                                         << "123.456.789-09";
    // A value shorter than a CPF fills the CPF mask from the left, keeps its separators and pads
    // the missing places with blanks.
    QTest::newRow("short value") << "123"
                                 << "123.   .   -  ";
    // Numbers that older versions stored with the mask's punctuation, some
    // masked twice over, are masked afresh from their bare characters.
    QTest::newRow("punctuated cpf") << "111.444.777-35"
                                    << "111.444.777-35";
    // "11.1.4.44./777--35" strips to the 11 characters 11144477735, which take the CPF mask as if
    // they had never been masked.
    QTest::newRow("cpf masked twice") << "11.1.4.44./777--35"
                                      << "111.444.777-35";
    QTest::newRow("punctuated cnpj") << " 11.222.333/0001-81"
                                     << "11.222.333/0001-81";
    // Twelve characters are more than a CPF, so the CNPJ mask is used and its last two places stay
    // blank.
    QTest::newRow("12 chars through the cnpj mask") << "123456789012"
                                                    << "12.345.678/9012-  ";
}

void TestDocumentNumber::masks()
{
    QFETCH(QString, value);
    QFETCH(QString, display);
    QCOMPARE(FormatDocument(value), display);
}

// QTEST_APPLESS_MAIN supplies main without creating any application object; the moc include is
// needed because the Q_OBJECT class is declared in this .cpp.
QTEST_APPLESS_MAIN(TestDocumentNumber)
#include "tst_documentnumber.moc"
