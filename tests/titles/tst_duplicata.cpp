/*
 * Tests the duplicata printout from start to finish against a real test database. Titles are
 * inserted, then the document is made in one of three ways: built directly through TitleStore and
 * BuildDuplicatas; requested through the title window's BitBtn2 button, where fake message boxes
 * and a fake preview record what would be shown; or written to a PDF by the command-line program.
 * initTestCase creates the database and the TDTM once. init empties the database and reseeds the
 * company parameters and two payers before every test. cleanup blanks the logo setting, so a logo
 * set by one test never reaches the next.
 */
#include "common/IniFile.h"
#include "data/ParametersRecord.h"
#include "data/TDTM.h"
#include "print/ReportRenderer.h"
#include "support/FakeDialogs.h"
#include "support/LogoPages.h"
#include "support/Metafiles.h"
#include "support/PageChecks.h"
#include "support/PdfText.h"
#include "support/TestDatabase.h"
#include "titles/DuplicataReport.h"
#include "titles/TFCadTitulo.h"
#include "titles/TitleStore.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// The duplicata printout against the real database: started from the title
// screen's button (the preview answered through the seam), built from the
// stored titles, and written by the command line.
class TestDuplicata : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void threeTitlesTwoPages();
    // Each `_data` slot fills a table of rows, and QtTest runs the slot of the same name without
    // the suffix once per row, fetching the columns with QFETCH.
    void guardUnlessDuplicataCurrent_data();
    void guardUnlessDuplicataCurrent();
    void payerNumberMask_data();
    void payerNumberMask();
    void payerBlockByKey_data();
    void payerBlockByKey();
    void companyBlockAndAcknowledgement();
    void titleTableAndWords();
    void layout_data();
    void layout();
    void rectanglesBeforeTheirTexts();
    void longestValuesPrintWhole();
    void valueAboveLimitShowsErrorAndPrintsNothing();
    void logo();
    void metafileLogo_data();
    void metafileLogo();
    void unreadableLogoPrintsWithoutIt_data();
    void unreadableLogoPrintsWithoutIt();
    void commandLine();
    void commandLineLogo();
    void commandLineRefused_data();
    void commandLineRefused();

private:
    // Shows the title window and waits until it is active, so that the simulated click on BitBtn2
    // reaches it. If the wait times out, it only warns and the test goes on.
    std::unique_ptr<TFCadTitulo> openWindow();
    // The document of the stored open titles, printed at `printed`.
    PrintDocument build(const QDateTime& printed = QDateTime(QDate(2027, 3, 9), QTime(14, 30)));
    // Every title gets invoice number "NF-" plus its own number, entry date 15/01/2026 and due
    // date 30/04/2027. The payer is a QVariant so that a null int can stand for a title with no
    // payer.
    int addTitle(const QString& number, const QString& kind, const QVariant& payer, double value = 100.0);

    // Created once in initTestCase and shared by every test. init clears and refills its tables
    // before each one.
    TestDatabase m_db;
    // Made from m_db once. After a test writes varnel.parametros it refreshes this object's
    // parameters query, as init and longestValuesPrintWhole do, so that the printout reads the new
    // company data.
    std::unique_ptr<TDTM> m_dtm;
};

namespace {

// Stored payer numbers, digits only. payerNumberMask expects 11 digits to print as 123.456.789-09
// and 14 digits as 11.222.333/0001-81.
const QString kCpf = QStringLiteral("12345678909");
const QString kCnpj = QStringLiteral("11222333000181");
// The text both the window and the command line give when no duplicata can be printed. The window
// shows it as an Information box; the command line writes it to stderr.
const QString kGuard = QStringLiteral("Selecione uma Duplicata para gerar a impressão");

// Collects the text of every element carrying this design name, in the order page.named returns
// them. With two forms on a page, this gives one entry per form.
QStringList textsOf(const PrintPage& page, const QString& name)
{
    QStringList texts;
    for (const PrintElement* e : page.named(name))
        texts << e->text;
    return texts;
}

// The first text element with exactly this text.
const PrintElement* withText(const PrintPage& page, const QString& text)
{
    // Only text elements count: a rectangle with a matching text is skipped. Returns nullptr when
    // nothing matches, and callers turn that into a failure with QVERIFY.
    for (const PrintElement& e : page.elements) {
        if (e.kind == ElementKind::Text && e.text == text)
            return &e;
    }
    return nullptr;
}

// Positions are sums of doubles in millimetres, such as 5.0 + 138.4 + 2.9, so they are compared
// with a 0.01 mm tolerance instead of exact equality.
bool near(double a, double b)
{
    return qAbs(a - b) < 0.01;
}

} // namespace

void TestDuplicata::initTestCase()
{
    // When creation fails, the database's own error text becomes the failure message.
    QVERIFY2(m_db.create(), qPrintable(m_db.error()));
    m_dtm = m_db.newDtm();
    QVERIFY(m_dtm);
}

void TestDuplicata::init()
{
    // Clearing first keeps titles, payers and parameters from the previous test out of this one.
    QVERIFY(m_db.clear());
    // The company's CNPJ is stored without punctuation. Tests expect it printed as
    // 11.444.777/0001-61.
    m_db.exec(QStringLiteral("INSERT INTO varnel.parametros (\"NOME_EMPRESA\", \"CNPJ_EMPRESA\", \"ENDERECO\", "
                             "\"BAIRRO\", \"CEP\", \"CIDADE\", \"ESTADO\") VALUES ('Aurora Têxtil Ltda', "
                             "'11444777000161', 'Rua das Flores, 10', 'Centro', '13010-000', 'Campinas', 'SP')"));
    // Without this refresh, the TDTM would still hold the parameters as they were before the
    // insert.
    QVERIFY(m_dtm->qyParametros().refresh().ok());
    // Payer 1 has a CPF and payer 2 a CNPJ, so the two kinds of mask can be checked side by side.
    m_db.addPayer(1, QStringLiteral("Ana Souza"), kCpf);
    m_db.addPayer(2, QStringLiteral("Comércio Beta Ltda"), kCnpj);
    // Only payer 1 gets an address block. payerBlockByKey expects exactly these values printed.
    m_db.exec(QStringLiteral("UPDATE varnel.sacado SET \"ENDERECO\" = 'Av. Brasil, 500', \"BAIRRO\" = 'Jardim', "
                             "\"COMPLEMENTO\" = 'Sala 2', \"CIDADE\" = 'Sorocaba', \"ESTADO\" = 'SP', "
                             "\"FONE\" = '(15)3222-1000', \"CEP\" = '18035-000', \"INSCEST\" = '123.456' "
                             "WHERE \"COD_SACADO\" = 1"));
}

void TestDuplicata::cleanup()
{
    // Writing an empty string removes the logo that logo, metafileLogo and
    // unreadableLogoPrintsWithoutIt set, so later builds print no logo.
    WriteSetting(QStringLiteral("Hambiente"), QStringLiteral("LOGO"), QString());
}

std::unique_ptr<TFCadTitulo> TestDuplicata::openWindow()
{
    auto w = std::make_unique<TFCadTitulo>(*m_dtm);
    w->show();
    QApplication::setActiveWindow(w.get());
    if (!QTest::qWaitForWindowActive(w.get()))
        qWarning("window not active");
    return w;
}

int TestDuplicata::addTitle(const QString& number, const QString& kind, const QVariant& payer, double value)
{
    // Returns whatever m_db.addTitle returns. Only the columns listed here are filled.
    return m_db.addTitle({ { QStringLiteral("NUM_TITULO"), number }, { QStringLiteral("TIPO_TITULO"), kind },
        { QStringLiteral("NOTA_FISCAL"), QStringLiteral("NF-") + number }, { QStringLiteral("COD_SACADO"), payer },
        { QStringLiteral("VALOR_TITULO"), value }, { QStringLiteral("DATA_ENTRADA"), QDate(2026, 1, 15) },
        { QStringLiteral("VENCIMENTO"), QDate(2027, 4, 30) } });
}

PrintDocument TestDuplicata::build(const QDateTime& printed)
{
    // Follows the same path as the printout: first the open titles from TitleStore, then
    // BuildDuplicatas with the given printing moment.
    TitleStore store(*m_dtm);
    const Result<QVector<Titulo>> titles = store.openTitles();
    // On either failure the error is only logged and an empty document comes back. The test then
    // fails later, on the page count or a missing element, rather than here.
    if (!titles) {
        qWarning("%s", qPrintable(titles.error().fullText()));
        return {};
    }
    Result<PrintDocument> document = BuildDuplicatas(*m_dtm, *titles, printed);
    if (!document) {
        qWarning("%s", qPrintable(document.error().fullText()));
        return {};
    }
    return std::move(*document);
}

void TestDuplicata::threeTitlesTwoPages()
{
    // Three kinds, CH, NP and DP, are added in this order. They print in the same order, two forms
    // to a page.
    addTitle(QStringLiteral("C1"), QStringLiteral("CH"), 2);
    addTitle(QStringLiteral("N2"), QStringLiteral("NP"), 1);
    addTitle(QStringLiteral("D3"), QStringLiteral("DP"), 1); // the last title is current on opening
    FakeMessageBox boxes;
    FakePrintPreview preview;
    auto w = openWindow();
    // The window opens with the last added title current. Because it is a DP, the button proceeds
    // instead of showing kGuard.
    QCOMPARE(w->currentTitle().numTitulo, QStringLiteral("D3"));
    QTest::mouseClick(w->findChild<QWidget*>(QStringLiteral("BitBtn2")), Qt::LeftButton);
    QCOMPARE(boxes.texts(), QStringList());
    QCOMPARE(preview.documents.size(), 1);
    const PrintDocument& doc = preview.documents.first();
    // Three forms at two per page need two pages, the second holding only D3.
    QCOMPARE(doc.pageCount(), 2);
    QCOMPARE(doc.pageSize, QSizeF(210, 297));
    // Every kind prints, in the list's order, two forms on a page.
    QCOMPARE(textsOf(doc.pages[0], QStringLiteral("NumeroFatura")),
        (QStringList { QStringLiteral("C1"), QStringLiteral("N2") }));
    QCOMPARE(textsOf(doc.pages[1], QStringLiteral("NumeroFatura")), QStringList { QStringLiteral("D3") });
    QCOMPARE(doc.count(QStringLiteral("Moldura")), 3);
    // The forms start at the top margin and follow each other every 138.4 mm.
    const QList<const PrintElement*> frames = doc.pages[0].named(QStringLiteral("Moldura"));
    // 5 mm top margin plus a 2.9 mm offset inside the band gives 7.9 mm. The second form adds the
    // band height of 138.4 mm, giving 146.3 mm.
    QVERIFY(near(frames[0]->rect.top(), 5.0 + 2.9));
    QVERIFY(near(frames[1]->rect.top(), 5.0 + 138.4 + 2.9));
    QVERIFY(near(frames[0]->rect.left(), 10.0));
    // The second page starts again at 7.9 mm, not after the forms of the first page.
    QVERIFY(near(doc.pages[1].find(QStringLiteral("Moldura"))->rect.top(), 5.0 + 2.9));
}

void TestDuplicata::guardUnlessDuplicataCurrent_data()
{
    QTest::addColumn<QStringList>("kinds");
    QTest::newRow("cheque current") << QStringList { QStringLiteral("DP"), QStringLiteral("CH") };
    QTest::newRow("promissory note current") << QStringList { QStringLiteral("DP"), QStringLiteral("NP") };
    QTest::newRow("empty list") << QStringList();
}

void TestDuplicata::guardUnlessDuplicataCurrent()
{
    // Each kind also serves as the title number. The last one added is current, so "DP, CH" leaves
    // a cheque current, and an empty list leaves no current title at all.
    QFETCH(QStringList, kinds);
    for (const QString& kind : kinds)
        addTitle(kind, kind, 1);
    FakeMessageBox boxes;
    FakePrintPreview preview;
    auto w = openWindow();
    QTest::mouseClick(w->findChild<QWidget*>(QStringLiteral("BitBtn2")), Qt::LeftButton);
    // Exactly one box with the guard text appears and no preview opens. The window also stays
    // visible afterwards.
    QCOMPARE(boxes.texts(), QStringList { kGuard });
    QCOMPARE(boxes.last().kind, MessageBox::Kind::Information);
    QCOMPARE(preview.documents.size(), 0);
    QVERIFY(w->isVisible());
}

void TestDuplicata::payerNumberMask_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("printed");
    // An 11-digit number takes the 3.3.3-2 grouping, so "12345678909" prints as "123.456.789-09".
    // A 14-digit number takes the 2.3.3/4-2 grouping.
    QTest::newRow("CPF") << kCpf << "123.456.789-09";
    QTest::newRow("CNPJ") << kCnpj << "11.222.333/0001-81";
    // The blanks around the number are dropped before the mask is applied. An empty number prints
    // empty.
    QTest::newRow("CPF with blanks around") << " 12345678909 "
                                            << "123.456.789-09";
    QTest::newRow("empty number") << ""
                                  << "";
}

void TestDuplicata::payerNumberMask()
{
    QFETCH(QString, stored);
    QFETCH(QString, printed);
    // Only payer 1's number changes here. The rest of the block seeded by init stays as it is.
    m_db.exec(QStringLiteral("UPDATE varnel.sacado SET \"CPF_CNPJ\" = :d WHERE \"COD_SACADO\" = 1"),
        { { QStringLiteral("d"), stored } });
    addTitle(QStringLiteral("D1"), QStringLiteral("DP"), 1);
    const PrintDocument doc = build();
    QCOMPARE(doc.pageCount(), 1);
    QCOMPARE(doc.pages[0].find(QStringLiteral("lbCnpj"))->text, printed);
    // The company's number takes the CNPJ mask whatever the payer's.
    QCOMPARE(doc.pages[0].find(QStringLiteral("QrCnpj"))->text, QStringLiteral("11.444.777/0001-61"));
}

void TestDuplicata::payerBlockByKey_data()
{
    // Both an active status and an "E" status print the full block. The payer's status does not
    // filter it; only the title's own payer key matters.
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("hasPayer");
    QTest::newRow("active payer") << "A" << true;
    QTest::newRow("retired payer") << "E" << true;
    QTest::newRow("no payer") << "" << false;
}

void TestDuplicata::payerBlockByKey()
{
    QFETCH(QString, status);
    QFETCH(bool, hasPayer);
    // Another payer holds the same number: the block is found by the key alone.
    m_db.addPayer(3, QStringLiteral("Homônimo"), kCpf);
    if (hasPayer)
        m_db.exec(QStringLiteral("UPDATE varnel.sacado SET \"STATUS\" = :s WHERE \"COD_SACADO\" = 1"),
            { { QStringLiteral("s"), status } });
    // A null QVariant of int type gives a title with no payer.
    addTitle(QStringLiteral("D1"), QStringLiteral("DP"), hasPayer ? QVariant(1) : QVariant(QMetaType(QMetaType::Int)));
    // QList::value returns a default page if the build gave no pages.
    const PrintPage page = build().pages.value(0);
    // lbcidade joins city and state with a slash, while lbPraca holds the city alone. lbCnpj shows
    // the masked CPF.
    const QList<QPair<QString, QString>> expected = {
        { QStringLiteral("lbNomeSacado"), QStringLiteral("Ana Souza") },
        { QStringLiteral("lbEndereco"), QStringLiteral("Av. Brasil, 500") },
        { QStringLiteral("lbComplemento"), QStringLiteral("Sala 2") },
        { QStringLiteral("lbBairro"), QStringLiteral("Jardim") },
        { QStringLiteral("lbcidade"), QStringLiteral("Sorocaba/SP") },
        { QStringLiteral("lbPraca"), QStringLiteral("Sorocaba") },
        { QStringLiteral("lbTelefone"), QStringLiteral("(15)3222-1000") },
        { QStringLiteral("lbCep"), QStringLiteral("18035-000") },
        { QStringLiteral("lbCnpj"), QStringLiteral("123.456.789-09") },
        { QStringLiteral("lbInscEst"), QStringLiteral("123.456") },
    };
    for (const auto& [name, text] : expected) {
        const PrintElement* e = page.find(name);
        QVERIFY2(e, qPrintable(name));
        // Every field element exists even without a payer, since QVERIFY2 checks each one. Only
        // its text is empty.
        QCOMPARE(e->text, hasPayer ? text : QString());
    }
}

void TestDuplicata::companyBlockAndAcknowledgement()
{
    // Two titles with different payers share one page, so the company block is printed once per
    // form.
    addTitle(QStringLiteral("D1"), QStringLiteral("DP"), 1);
    addTitle(QStringLiteral("D2"), QStringLiteral("DP"), 2);
    const PrintDocument doc = build();
    const PrintPage& page = doc.pages.value(0);
    QCOMPARE(textsOf(page, QStringLiteral("QrEmpresa")),
        (QStringList { QStringLiteral("Aurora Têxtil Ltda"), QStringLiteral("Aurora Têxtil Ltda") }));
    QCOMPARE(page.find(QStringLiteral("qrEndereco"))->text, QStringLiteral("Rua das Flores, 10"));
    QCOMPARE(page.find(QStringLiteral("QrBairro"))->text, QStringLiteral("Centro"));
    QCOMPARE(page.find(QStringLiteral("QrCep"))->text, QStringLiteral("13010-000"));
    QCOMPARE(page.find(QStringLiteral("QrCidade"))->text, QStringLiteral("Campinas"));
    QCOMPARE(page.find(QStringLiteral("QrCnpj"))->text, QStringLiteral("11.444.777/0001-61"));
    // The company name sits between "a," and ". ou". The double space before it is part of the
    // expected text and must stay.
    const QString acknowledgement = QStringLiteral(
        "Reconheço(emos) a exatidão desta DUPLICATA DE VENDA MERCANTIL, na importância acima que pagarei(emos)  "
        "a,Aurora Têxtil Ltda. ou a sua ordem na praça e vencimentos indicados.");
    QCOMPARE(textsOf(page, QStringLiteral("QRMemo1")), (QStringList { acknowledgement, acknowledgement }));
}

void TestDuplicata::titleTableAndWords()
{
    // 1234567.89 must print as "1.234.567,89", with dots grouping thousands and a comma before the
    // cents.
    addTitle(QStringLiteral("T-77"), QStringLiteral("DP"), 1, 1234567.89);
    addTitle(QStringLiteral("T-78"), QStringLiteral("DP"), 2, 1500.0);
    // The printing moment is passed in at 23:59, so the issue date can only come from it and not
    // from the entry date of 15/01/2026.
    const PrintPage page = build(QDateTime(QDate(2027, 3, 9), QTime(23, 59))).pages.value(0);
    QCOMPARE(textsOf(page, QStringLiteral("ValorFatura")),
        (QStringList { QStringLiteral("1.234.567,89"), QStringLiteral("1.500,00") }));
    // The FATURA and DUPLICATA value columns carry the same amount.
    QCOMPARE(textsOf(page, QStringLiteral("ValorDuplicata")), textsOf(page, QStringLiteral("ValorFatura")));
    // FATURA carries the title's number, DUPLICATA the invoice's.
    QCOMPARE(textsOf(page, QStringLiteral("NumeroFatura")),
        (QStringList { QStringLiteral("T-77"), QStringLiteral("T-78") }));
    QCOMPARE(textsOf(page, QStringLiteral("NumeroDuplicata")),
        (QStringList { QStringLiteral("NF-T-77"), QStringLiteral("NF-T-78") }));
    // find returns the first form's due date, which is the 30/04/2027 set by addTitle.
    QCOMPARE(page.find(QStringLiteral("Vencimento"))->text, QStringLiteral("30/04/2027"));
    // The amounts in words: 1500 is written with "Hum Mil", and 1234567.89 lists every group down
    // to the cents.
    QCOMPARE(textsOf(page, QStringLiteral("QRMemo2")),
        (QStringList { QStringLiteral("Um Milhão, Duzentos e Trinta e Quatro Mil e Quinhentos e Sessenta e Sete "
                                      "Reais e Oitenta e Nove Centavos"),
            QStringLiteral("Hum Mil e Quinhentos Reais") }));
    // The issue date is the day of printing, not the title's entry.
    QCOMPARE(textsOf(page, QStringLiteral("QRLabel45")),
        (QStringList { QStringLiteral("09/03/2027"), QStringLiteral("09/03/2027") }));
}

void TestDuplicata::layout_data()
{
    // Positions on the page of the first form: the band's own plus the
    // margins (10 mm left, 5 mm top).
    QTest::addColumn<QString>("name"); // design name, or "=text" for a fixed label
    QTest::addColumn<QPointF>("topLeft");
    QTest::addColumn<double>("width"); // 0: as wide as the text
    QTest::addColumn<QString>("family");
    QTest::addColumn<double>("pointSize");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<int>("alignment"); // horizontal
    // Alignments are kept as plain ints so the row can be compared with the element's masked
    // horizontal flags.
    const int left = Qt::AlignLeft, right = Qt::AlignRight, centre = Qt::AlignHCenter;
    const QString arial = QStringLiteral("Arial"), lucida = QStringLiteral("Lucida Console"),
                  times = QStringLiteral("Times New Roman");
    // Page positions include the margins: QrEmpresa at 54.2, 9.8 lies 44.2 mm across and 4.8 mm
    // down inside its band.
    QTest::newRow("QrEmpresa") << "QrEmpresa" << QPointF(54.2, 9.8) << 89.4 << lucida << 8.0 << true << left;
    QTest::newRow("qrEndereco") << "qrEndereco" << QPointF(54.2, 13.7) << 89.4 << lucida << 8.0 << false << left;
    QTest::newRow("QrBairro") << "QrBairro" << QPointF(54.2, 18.0) << 59.8 << lucida << 8.0 << false << left;
    QTest::newRow("QrCep") << "QrCep" << QPointF(116.1, 18.0) << 27.5 << lucida << 8.0 << false << right;
    QTest::newRow("QrCidade") << "QrCidade" << QPointF(54.2, 21.9) << 89.4 << lucida << 8.0 << false << left;
    QTest::newRow("QrCnpj") << "QrCnpj" << QPointF(54.2, 25.6) << 89.4 << lucida << 8.0 << false << left;
    QTest::newRow("QRLabel45") << "QRLabel45" << QPointF(180.7, 12.9) << 15.6 << times << 6.0 << false << right;
    // Fixed labels have no design name to search for. layout finds them by exact text through
    // withText, and a width of 0 skips the width check.
    QTest::newRow("FATURA") << "=FATURA" << QPointF(32.8, 34.9) << 0.0 << arial << 10.0 << false << left;
    QTest::newRow("DUPLICATA") << "=DUPLICATA" << QPointF(86.2, 34.9) << 0.0 << arial << 10.0 << false << left;
    QTest::newRow("VENCIMENTO") << "=VENCIMENTO" << QPointF(131.2, 38.9) << 0.0 << arial << 10.0 << false << left;
    QTest::newRow("Número") << "=Número" << QPointF(46.5, 42.3) << 0.0 << arial << 9.0 << false << left;
    QTest::newRow("ValorFatura") << "ValorFatura" << QPointF(13.7, 50.2) << 24.6 << times << 8.0 << false << centre;
    QTest::newRow("NumeroFatura") << "NumeroFatura" << QPointF(41.5, 50.2) << 25.9 << times << 8.0 << false << centre;
    QTest::newRow("ValorDuplicata") << "ValorDuplicata" << QPointF(70.1, 50.2) << 24.6 << times << 8.0 << false
                                    << centre;
    QTest::newRow("NumeroDuplicata") << "NumeroDuplicata" << QPointF(98.1, 50.2) << 29.1 << times << 8.0 << false
                                     << centre;
    QTest::newRow("Vencimento") << "Vencimento" << QPointF(129.6, 50.2) << 26.5 << times << 8.0 << false << centre;
    // The run of spaces inside this label is part of the text that withText must match exactly.
    QTest::newRow("Para uso") << "=Para uso da     Instituição Financeira" << QPointF(162.4, 44.7) << 31.0 << arial
                              << 8.0 << false << centre;
    QTest::newRow("Condições") << "=Condições Especiais" << QPointF(39.6, 64.0) << 0.0 << arial << 8.0 << false << left;
    QTest::newRow("Nome do Sacado") << "=Nome do Sacado:" << QPointF(41.8, 71.9) << 0.0 << arial << 8.0 << false
                                    << left;
    QTest::newRow("lbNomeSacado") << "lbNomeSacado" << QPointF(65.8, 71.7) << 130.7 << arial << 8.0 << false << left;
    QTest::newRow("lbComplemento") << "lbComplemento" << QPointF(148.1, 77.8) << 48.4 << arial << 8.0 << false << left;
    QTest::newRow("lbcidade") << "lbcidade" << QPointF(147.1, 83.3) << 49.5 << arial << 8.0 << false << left;
    QTest::newRow("lbPraca") << "lbPraca" << QPointF(62.1, 88.9) << 64.8 << arial << 8.0 << false << left;
    QTest::newRow("lbCep") << "lbCep" << QPointF(179.6, 88.9) << 16.9 << arial << 8.0 << false << left;
    QTest::newRow("lbCnpj") << "lbCnpj" << QPointF(60.0, 94.4) << 65.9 << arial << 8.0 << false << left;
    QTest::newRow("lbInscEst") << "lbInscEst" << QPointF(146.0, 94.4) << 50.5 << arial << 8.0 << false << left;
    QTest::newRow("QRMemo2") << "QRMemo2" << QPointF(70.1, 102.1) << 125.7 << arial << 8.0 << false << left;
    QTest::newRow("QRMemo1") << "QRMemo1" << QPointF(39.9, 116.9) << 157.7 << arial << 8.0 << false << left;
    QTest::newRow("Em") << "=Em:  ___/____/________" << QPointF(39.6, 127.8) << 0.0 << arial << 10.0 << false << left;
    QTest::newRow("DATA DO ACEITE") << "=DATA DO ACEITE" << QPointF(39.6, 132.8) << 38.6 << arial << 7.0 << false
                                    << centre;
    QTest::newRow("ASSINATURA DO SACADO")
        << "=ASSINATURA DO SACADO" << QPointF(110.5, 132.8) << 87.0 << arial << 7.0 << false << centre;
}

void TestDuplicata::layout()
{
    QFETCH(QString, name);
    QFETCH(QPointF, topLeft);
    QFETCH(double, width);
    QFETCH(QString, family);
    QFETCH(double, pointSize);
    QFETCH(bool, bold);
    QFETCH(int, alignment);
    // One title gives one form, so every position here is that of the first form of page one.
    addTitle(QStringLiteral("D1"), QStringLiteral("DP"), 1);
    const PrintDocument doc = build();
    QCOMPARE(doc.pageCount(), 1);
    // A name starting with "=" is a label's text: the sign is removed with mid(1) before searching
    // by text.
    const PrintElement* e
        = name.startsWith(QLatin1Char('=')) ? withText(doc.pages[0], name.mid(1)) : doc.pages[0].find(name);
    QVERIFY2(e, qPrintable(name));
    // On failure, the message shows the actual left and top values so the design values can be
    // compared.
    QVERIFY2(near(e->rect.left(), topLeft.x()) && near(e->rect.top(), topLeft.y()),
        qPrintable(QStringLiteral("%1,%2").arg(e->rect.left()).arg(e->rect.top())));
    if (width > 0)
        QVERIFY2(near(e->rect.width(), width), qPrintable(QString::number(e->rect.width())));
    // Family, point size and boldness are compared together through FontSpec.
    QCOMPARE(e->font, (FontSpec { family, pointSize, bold }));
    // Only the horizontal bits are compared; vertical alignment is not checked.
    QCOMPARE(int(e->alignment & Qt::AlignHorizontal_Mask), alignment);
}

void TestDuplicata::rectanglesBeforeTheirTexts()
{
    addTitle(QStringLiteral("D1"), QStringLiteral("DP"), 1);
    const PrintPage page = build().pages.value(0);
    int rectangles = 0;
    // For each text, every rectangle that contains the text's top-left corner must come earlier in
    // the element list. Otherwise the box would be drawn over its text. The check compares every
    // pair of elements.
    for (int i = 0; i < page.elements.size(); ++i) {
        const PrintElement& text = page.elements[i];
        if (text.kind != ElementKind::Text)
            continue;
        for (int j = 0; j < page.elements.size(); ++j) {
            const PrintElement& r = page.elements[j];
            if (r.kind == ElementKind::Rectangle && r.rect.contains(text.rect.topLeft()))
                QVERIFY2(j < i, qPrintable(text.text + QStringLiteral(" drawn under ") + r.name));
        }
    }
    // Rectangles and lines are counted together, and each must have the same pen width.
    for (const PrintElement& e : page.elements) {
        if (e.kind == ElementKind::Rectangle || e.kind == ElementKind::Line) {
            ++rectangles;
            // 2 × 25.4 / 96 ≈ 0.529 mm, which is two pixels at 96 dots per inch.
            QVERIFY(near(e.penWidth, 2 * 25.4 / 96)); // 2 pixels
        }
    }
    QCOMPARE(rectangles, 7 + 9); // seven boxes, nine lines
    // The silver amount box, its caption on silver, the words read upwards.
    const QColor silver(192, 192, 192);
    QCOMPARE(page.find(QStringLiteral("QuadroValor"))->fill, silver);
    QCOMPARE(page.find(QStringLiteral("QuadroSacado"))->fill, QColor(Qt::white));
    const PrintElement* caption = page.find(QStringLiteral("ValorPorExtenso"));
    QCOMPARE(caption->text, QStringLiteral("VALOR\nPOR\nEXTENSO"));
    QCOMPARE(caption->fill, silver);
    QCOMPARE(int(caption->alignment & Qt::AlignHorizontal_Mask), int(Qt::AlignHCenter));
    const PrintElement* issuer = withText(page, QStringLiteral("Assinatura do Emitente"));
    QVERIFY(issuer);
    // The caption is turned 90 degrees. That is why its rect is narrow and tall: 4.2 mm wide and
    // 32 mm high.
    QCOMPARE(issuer->rotation, 90);
    QCOMPARE(issuer->rect, QRectF(32.0, 81.5, 4.2, 32.0));
    // Company texts are transparent; the form's other texts sit on white.
    QVERIFY(!page.find(QStringLiteral("QrEmpresa"))->fill.isValid());
    QCOMPARE(page.find(QStringLiteral("lbNomeSacado"))->fill, QColor(Qt::white));
}

// The longest values the columns hold and the largest amount print whole on
// the form, none over another, at every zoom of the preview and in the PDF.
void TestDuplicata::longestValuesPrintWhole()
{
    // The company name and address are long values written in capitals, set in place of init's
    // short ones.
    const QString name = QStringLiteral("COMÉRCIO E INDÚSTRIA DE CONFECÇÕES SÃO SEBASTIÃO LTDA MATRIZ");
    const QString address = QStringLiteral("AVENIDA PRESIDENTE GETÚLIO VARGAS, 12345 - BLOCO B - SALA 12");
    m_db.exec(QStringLiteral("UPDATE varnel.parametros SET \"NOME_EMPRESA\" = :n, \"ENDERECO\" = :e, "
                             "\"BAIRRO\" = 'JARDIM DAS PALMEIRAS DE SÃO JOÃO DO MEIO', \"CEP\" = '13.010-000', "
                             "\"CIDADE\" = 'SÃO JOSÉ DOS CAMPOS DO ALTO PARAÍSO DE GOIÁS NORTE'"),
        { { QStringLiteral("n"), name }, { QStringLiteral("e"), address } });
    QVERIFY(m_dtm->qyParametros().refresh().ok());
    m_db.exec(QStringLiteral("UPDATE varnel.sacado SET \"NOME_SACADO\" = 'MAMEDE WAGNER MOREIRA DUMONT E LEITÃO GO', "
                             "\"ENDERECO\" = 'RUA MARECHAL DEODORO DA FONSECA, 1234 AP', "
                             "\"BAIRRO\" = 'VILA MARIA MADALENA DE BAIXO S', "
                             "\"COMPLEMENTO\" = 'APARTAMENTO 1201 BLOCO B TORRE', "
                             "\"CIDADE\" = 'SÃO JOÃO DO MERITI DE MINAS GE', \"ESTADO\" = 'MG', "
                             "\"FONE\" = '(031)3222-1000', \"CEP\" = '30.130-000', "
                             "\"INSCEST\" = '123.456.789.012' WHERE \"COD_SACADO\" = 1"));
    // Fifteen W and fifteen M characters are among the widest glyphs. The amount is the largest
    // one accepted, since valueAboveLimitShowsErrorAndPrintsNothing shows one cent more being
    // refused. No entry date is given.
    m_db.addTitle({ { QStringLiteral("NUM_TITULO"), QStringLiteral("WWWWWWWWWWWWWWW") },
        { QStringLiteral("TIPO_TITULO"), QStringLiteral("DP") },
        { QStringLiteral("NOTA_FISCAL"), QStringLiteral("MMMMMMMMMMMMMMM") }, { QStringLiteral("COD_SACADO"), 1 },
        { QStringLiteral("VALOR_TITULO"), 999999999999.99 }, { QStringLiteral("VENCIMENTO"), QDate(2027, 4, 30) } });
    const PrintDocument doc = build();
    QCOMPARE(doc.pageCount(), 1);
    const PrintPage& page = doc.pages[0];
    QCOMPARE(page.find(QStringLiteral("QrEmpresa"))->text, name);
    QCOMPARE(page.find(QStringLiteral("qrEndereco"))->text, address);
    QCOMPARE(page.find(QStringLiteral("ValorFatura"))->text, QStringLiteral("999.999.999.999,99"));
    // The company block's lines stay one under the other, inside the block.
    const QRectF block = page.find(QStringLiteral("QuadroEmpresa"))->rect;
    // Every line of the company block must lie wholly inside the QuadroEmpresa rectangle.
    for (const QString& line : { QStringLiteral("QrEmpresa"), QStringLiteral("qrEndereco"), QStringLiteral("QrBairro"),
             QStringLiteral("QrCep"), QStringLiteral("QrCidade"), QStringLiteral("QrCnpj") })
        QVERIFY2(block.contains(page.find(line)->rect), qPrintable(line));
    QCOMPARE(OverlappingTexts(page), QStringList());
    // CutTexts must return an empty list at each of six resolutions, from 48 to 192.
    for (double dpi : { 48.0, 72.0, 96.0, 120.0, 144.0, 192.0 })
        QCOMPARE(CutTexts(page, doc.pageSize, dpi), QStringList());
    // Page 1 of the rendered PDF must yield some words, so that an empty list from
    // OverlappingWords means something.
    const QList<PdfWord> words = PrintedWords(doc, 1);
    QVERIFY(!words.isEmpty());
    QCOMPARE(OverlappingWords(words), QStringList());
}

void TestDuplicata::valueAboveLimitShowsErrorAndPrintsNothing()
{
    // One title sits exactly at the limit and one a cent above it. The single title above the
    // limit refuses the whole printout, including the valid one.
    addTitle(QStringLiteral("D1"), QStringLiteral("DP"), 1, 999999999999.99);
    addTitle(QStringLiteral("D2"), QStringLiteral("DP"), 1, 1000000000000.0);
    FakeMessageBox boxes;
    FakePrintPreview preview;
    auto w = openWindow();
    QTest::mouseClick(w->findChild<QWidget*>(QStringLiteral("BitBtn2")), Qt::LeftButton);
    QCOMPARE(boxes.texts(), QStringList { QStringLiteral("Valor acima do permitido") });
    // An Error box is shown, and no preview is opened for any title.
    QCOMPARE(boxes.last().kind, MessageBox::Kind::Error);
    QCOMPARE(preview.documents.size(), 0);
}

void TestDuplicata::logo()
{
    addTitle(QStringLiteral("D1"), QStringLiteral("DP"), 1);
    // A 40 by 25 red picture is saved as a BMP in the database's home folder, and its path becomes
    // the LOGO setting.
    QImage picture(40, 25, QImage::Format_RGB32);
    picture.fill(Qt::red);
    const QString path = m_db.home().file(QStringLiteral("logo.bmp"));
    QVERIFY(picture.save(path));
    QVERIFY(WriteSetting(QStringLiteral("Hambiente"), QStringLiteral("LOGO"), path));
    PrintDocument doc = build();
    const PrintElement* logo = doc.pages.value(0).find(QStringLiteral("QRImage1"));
    QVERIFY(logo);
    // The picture keeps its pixel size. The element's rect alone sets the size it prints at.
    QCOMPARE(logo->picture.size(), QSize(40, 25));
    // 13.7, 9.8 is the band offset 3.7, 4.8 plus the 10 and 5 mm margins. The box measures 33.6 by
    // 21.2 mm.
    QCOMPARE(logo->rect, QRectF(13.7, 9.8, 33.6, 21.2));
    // A logo file that is gone prints an empty box, without a word.
    QVERIFY(QFile::remove(path));
    doc = build();
    QCOMPARE(doc.pageCount(), 1);
    QVERIFY(doc.pages[0].find(QStringLiteral("QRImage1"))->picture.isNull());
    QVERIFY(doc.notices.isEmpty());
}

void TestDuplicata::metafileLogo_data()
{
    // The rows come from a support helper. metafileLogo reads its "file" column.
    AddMetafileLogoRows();
}

// A metafile logo prints in the form's logo box of both forms of the page,
// and the rest of the page is as it prints without a logo.
void TestDuplicata::metafileLogo()
{
    QFETCH(QString, file);
    addTitle(QStringLiteral("D1"), QStringLiteral("DP"), 1);
    // The lambda builds a fresh document each time it is called and wraps it as a Result. The
    // helper returns an empty string when the printout matches, or a description of what differs.
    const QString problem = CheckMetafileLogoPrintout(
        [this] { return Result<PrintDocument>(build()); }, file, QRectF(13.7, 9.8, 33.6, 21.2));
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
}

void TestDuplicata::unreadableLogoPrintsWithoutIt_data()
{
    AddUnreadableMetafileRows();
    // Adds a BMP row to the metafile rows. Its columns are the file name, the bytes written to the
    // file and the expected reason line.
    QTest::newRow("bitmap that is text") << QStringLiteral("logo.bmp") << QByteArray("not a picture")
                                         << QStringLiteral(
                                                "O arquivo não é uma imagem BMP válida: está danificado ou é "
                                                "de outro tipo.");
}

// The "Duplicatas" button with a logo that cannot be read: one warning that
// says why, then the preview of every form, without the logo.
void TestDuplicata::unreadableLogoPrintsWithoutIt()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, contents);
    QFETCH(QString, reason);
    addTitle(QStringLiteral("D1"), QStringLiteral("DP"), 1);
    addTitle(QStringLiteral("D2"), QStringLiteral("DP"), 2);
    addTitle(QStringLiteral("D3"), QStringLiteral("DP"), 1);
    // The unreadable bytes are written under the row's file name in the home folder, and that path
    // becomes the logo setting.
    QVERIFY(m_db.home().write(name, contents));
    const QString path = m_db.home().file(name);
    QVERIFY(WriteSetting(QStringLiteral("Hambiente"), QStringLiteral("LOGO"), path));
    FakeMessageBox boxes;
    FakePrintPreview preview;
    auto w = openWindow();
    QTest::mouseClick(w->findChild<QWidget*>(QStringLiteral("BitBtn2")), Qt::LeftButton);
    // Exactly one Warning is shown. Its text is the fixed line, the reason and the path, each on
    // its own line.
    QCOMPARE(boxes.shown.size(), 1);
    QCOMPARE(boxes.last().kind, MessageBox::Kind::Warning);
    QCOMPARE(boxes.last().text,
        QStringLiteral("A impressão sai sem o logotipo da empresa.\n") + reason + QLatin1Char('\n') + path);
    QCOMPARE(preview.documents.size(), 1);
    const PrintDocument& doc = preview.documents.first();
    QCOMPARE(doc.pageCount(), 2);
    // Three forms on two pages each keep their QRImage1 element, and every picture in them is
    // null.
    QCOMPARE(doc.count(QStringLiteral("QRImage1")), 3);
    for (const PrintPage& page : doc.pages) {
        for (const PrintElement* logo : page.named(QStringLiteral("QRImage1")))
            QVERIFY(logo->picture.isNull());
    }

    // A path that names a folder prints without a logo and without a word.
    QVERIFY(WriteSetting(QStringLiteral("Hambiente"), QStringLiteral("LOGO"), m_db.home().path()));
    // Clearing the recorded boxes makes the next count reflect only the second click. The preview
    // count goes from 1 to 2.
    boxes.shown.clear();
    QTest::mouseClick(w->findChild<QWidget*>(QStringLiteral("BitBtn2")), Qt::LeftButton);
    QCOMPARE(boxes.shown.size(), 0);
    QCOMPARE(preview.documents.size(), 2);
    QVERIFY(preview.documents.last().notices.isEmpty());
}

void TestDuplicata::commandLine()
{
    // Three open titles of the three kinds are added, plus a title with STATUS "E" numbered SENT
    // that must not print. The open list holds a DP, which commandLineRefused shows the command
    // line needs.
    addTitle(QStringLiteral("C1"), QStringLiteral("CH"), 2, 2000.0);
    addTitle(QStringLiteral("D2"), QStringLiteral("DP"), 1, 1500.0);
    addTitle(QStringLiteral("N3"), QStringLiteral("NP"), 2, 0.01);
    m_db.addTitle({ { QStringLiteral("NUM_TITULO"), QStringLiteral("SENT") },
        { QStringLiteral("STATUS"), QStringLiteral("E") } });
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("duplicatas.pdf"));
    QProcess cli;
    // VARNEL_CLI names the program under test, which is asked to write the duplicatas to the given
    // PDF path.
    cli.start(QStringLiteral(VARNEL_CLI), { QStringLiteral("duplicatas"), QStringLiteral("--pdf"), pdf });
    // The run gets up to 60 seconds. If the exit code is not zero, its stderr becomes the failure
    // message.
    QVERIFY(cli.waitForFinished(60000));
    QVERIFY2(cli.exitCode() == 0, cli.readAllStandardError().constData());
    const QString text = PdfText(pdf);
    QCOMPARE(text.count(QLatin1Char('\f')), 2); // three forms, two pages
    // 0.01 is written as "Zero Reais e Um Centavo" and 2000 as "Dois Mil Reais". Both payers'
    // masked numbers and the company's are expected too.
    for (const QString& expected : { QStringLiteral("Hum Mil e Quinhentos Reais"), QStringLiteral("Dois Mil Reais"),
             QStringLiteral("Zero Reais e Um Centavo"), QStringLiteral("123.456.789-09"),
             QStringLiteral("11.222.333/0001-81"), QStringLiteral("11.444.777/0001-61"),
             QStringLiteral("Aurora Têxtil Ltda"), QStringLiteral("Assinatura do Emitente") })
        QVERIFY2(text.contains(expected), qPrintable(expected + QStringLiteral(" not in:\n") + text));
    // A title with STATUS "E" is not open, so its number never reaches the PDF.
    QVERIFY(!text.contains(QStringLiteral("SENT")));
}

// The command line prints a WMF logo (libwmf and libemf2svg in one program)
// and, with a logo it cannot read, still writes the forms and says why.
void TestDuplicata::commandLineLogo()
{
    addTitle(QStringLiteral("D1"), QStringLiteral("DP"), 1);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("duplicatas.pdf"));
    // Runs the program with the same arguments each time and returns whether it finished within 60
    // seconds.
    const auto run = [&pdf](QProcess& cli) {
        cli.start(QStringLiteral(VARNEL_CLI), { QStringLiteral("duplicatas"), QStringLiteral("--pdf"), pdf });
        return cli.waitForFinished(60000);
    };
    QVERIFY(
        WriteSetting(QStringLiteral("Hambiente"), QStringLiteral("LOGO"), MetafileFixture(QStringLiteral("logo.wmf"))));
    QProcess good;
    QVERIFY(run(good));
    QCOMPARE(good.exitCode(), 0);
    // With a readable logo the program writes nothing at all to stderr.
    QCOMPARE(good.readAllStandardError(), QByteArray());
    // The logo's box on the page: 10 + 3.7 mm across, 5 + 4.8 mm down, 33.6 by 21.2 mm.
    const QImage page = PdfPageImage(pdf, 1, 100);
    QVERIFY(!page.isNull());
    // At 100 dpi there are about 3.937 dots per mm. The probe point, 22.1 mm across and 20.4 mm
    // down, lands on pixel 87, 80: a quarter of the way across the box and halfway down it.
    const double dots = 100 / 25.4;
    QCOMPARE(page.pixelColor(qRound((13.7 + 33.6 / 4) * dots), qRound((9.8 + 10.6) * dots)), MetafileLogo::blue);

    // A .wmf file that holds only text serves as the unreadable logo.
    QVERIFY(m_db.home().write(QStringLiteral("texto.wmf"), "nada aqui"));
    QVERIFY(WriteSetting(
        QStringLiteral("Hambiente"), QStringLiteral("LOGO"), m_db.home().file(QStringLiteral("texto.wmf"))));
    // Removing the first PDF makes the later text check read this run's output. QVERIFY also fails
    // if the first run wrote no file.
    QVERIFY(QFile::remove(pdf));
    QProcess bad;
    QVERIFY(run(bad));
    // An unreadable logo still ends with exit code 0. The warning goes to stderr prefixed with
    // "Aviso: ", exactly once.
    QCOMPARE(bad.exitCode(), 0);
    const QString err = QString::fromUtf8(bad.readAllStandardError());
    QVERIFY2(err.startsWith(QStringLiteral("Aviso: A impressão sai sem o logotipo da empresa.\nO arquivo não é um "
                                           "metarquivo WMF válido")),
        qPrintable(err));
    QCOMPARE(err.count(QStringLiteral("Aviso:")), 1);
    // The form itself is still printed, only without the logo.
    QVERIFY(PdfText(pdf).contains(QStringLiteral("DUPLICATA")));
}

void TestDuplicata::commandLineRefused_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("message");
    // A duplicata already sent is no open title.
    QTest::newRow("no open duplicata") << "CH" << 100.0 << kGuard;
    QTest::newRow("value above the limit") << "DP" << 1000000000000.0 << "Valor acima do permitido";
}

void TestDuplicata::commandLineRefused()
{
    QFETCH(QString, kind);
    QFETCH(double, value);
    QFETCH(QString, message);
    // Only one open title exists, for payer 2, with the row's kind and value. D9 is added
    // alongside it as a sent title.
    addTitle(QStringLiteral("T1"), kind, 2, value);
    m_db.addTitle(
        { { QStringLiteral("NUM_TITULO"), QStringLiteral("D9") }, { QStringLiteral("STATUS"), QStringLiteral("E") } });
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("duplicatas.pdf"));
    QProcess cli;
    cli.start(QStringLiteral(VARNEL_CLI), { QStringLiteral("duplicatas"), QStringLiteral("--pdf"), pdf });
    QVERIFY(cli.waitForFinished(60000));
    // A refusal ends with exit code 1, the message on stderr and no PDF file created.
    QCOMPARE(cli.exitCode(), 1);
    const QString err = QString::fromUtf8(cli.readAllStandardError());
    QVERIFY2(err.contains(message), qPrintable(err));
    QVERIFY(!QFile::exists(pdf));
}

// QTEST_MAIN creates the application object and runs every slot. The moc include is needed because
// the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestDuplicata)
#include "tst_duplicata.moc"
