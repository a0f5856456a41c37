// The two report documents built from the real database: the company
// header, the rows, the summary, page breaks, the logo and the PDF text.

#include "common/BrazilianFormat.h"
#include "common/IniFile.h"
#include "data/ParametersRecord.h"
#include "data/TDTM.h"
#include "print/ReportRenderer.h"
#include "reports/PayerStatusReport.h"
#include "reports/ReportFrame.h"
#include "reports/ReportQueries.h"
#include "reports/TitlesReport.h"
#include "support/LogoPages.h"
#include "support/Metafiles.h"
#include "support/PageChecks.h"
#include "support/PdfText.h"
#include "support/TestDatabase.h"

#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>

namespace {

// Passed to each document so the issue line is fixed: "Emissão: 05/03/2019 14:30:00".
const QDateTime kPrinted(QDate(2019, 3, 5), QTime(14, 30, 0));

// The longest company data the parameters' columns hold.
const QString kLongestName = QStringLiteral("COMÉRCIO E INDÚSTRIA DE CONFECÇÕES SÃO SEBASTIÃO LTDA MATRIZ");
const QString kLongestAddress = QStringLiteral("AVENIDA PRESIDENTE GETÚLIO VARGAS, 12345 - BLOCO B - SALA 12");
const QString kLongestDistrict = QStringLiteral("JARDIM DAS PALMEIRAS DE SÃO JOÃO DO MEIO");
const QString kLongestCity = QStringLiteral("SÃO JOSÉ DOS CAMPOS DO ALTO PARAÍSO DE GOIÁS NORTE");

// The zooms of the preview on a 96 dpi screen.
const double kZooms[] = { 48, 72, 96, 120, 144, 192 };

} // namespace

// Builds the titles and payer documents from a real test database and checks elements by name,
// position, font and text. It also checks the rendered PDF words, the preview at several zooms and
// the logo handling.
class TestReportDocuments : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void headerFromCompanyData();
    void headerWithEmptyParameters();
    void headerWithShortCnpj();
    void titlesRowsAndTotal();
    void threePages();
    void titlesPdfText();
    void payerReportCount();
    void hugeTotalWhole();
    void longestCompanyWhole();
    void longNamesWholeOnScreen_data();
    void longNamesWholeOnScreen();
    void payerTotalKeepsItsLastPayer();
    void logoFromSettings();
    void metafileLogo_data();
    void metafileLogo();
    void unreadableLogoIsLeftOut_data();
    void unreadableLogoIsLeftOut();

private:
    void setCompany(const QString& cnpj);
    Result<PrintDocument> titles(const TitleReportFilter& filter = {});

    TestDatabase m_db;
    // Made once from m_db in initTestCase and shared by every test; its parameters query must be
    // refreshed after the table changes.
    std::unique_ptr<TDTM> m_dtm;
};

void TestReportDocuments::initTestCase()
{
    QVERIFY2(m_db.create(), qPrintable(m_db.error()));
    m_dtm = m_db.newDtm();
}

void TestReportDocuments::init()
{
    // Every test starts from empty tables and no logo, with payer 1 (11-digit document) and payer
    // 2 (14 digits, status I).
    QVERIFY(m_db.clear());
    WriteSetting(QStringLiteral("Hambiente"), QStringLiteral("LOGO"), QString());
    m_db.addPayer(1, QStringLiteral("JOÃO DA CONCEIÇÃO"), QStringLiteral("52998224725"));
    m_db.addPayer(2, QStringLiteral("MALHARIA SÃO BENTO"), QStringLiteral("11222333000181"), QStringLiteral("I"));
}

void TestReportDocuments::setCompany(const QString& cnpj)
{
    // Inserts one parameters row, then refreshes qyParametros, because CompanyHeader::read reads
    // that query and not the table.
    m_db.exec(QStringLiteral("INSERT INTO varnel.parametros (\"NOME_EMPRESA\", \"CNPJ_EMPRESA\", \"ENDERECO\", "
                             "\"BAIRRO\", \"CEP\", \"CIDADE\", \"ESTADO\") VALUES (:n, :c, :e, :b, :cep, :cid, :uf)"),
        { { QStringLiteral("n"), QStringLiteral("Tecidos Aurora") }, { QStringLiteral("c"), cnpj },
            { QStringLiteral("e"), QStringLiteral("RUA DAS PALMEIRAS, 120") },
            { QStringLiteral("b"), QStringLiteral("CENTRO") }, { QStringLiteral("cep"), QStringLiteral("80010-000") },
            { QStringLiteral("cid"), QStringLiteral("CURITIBA") }, { QStringLiteral("uf"), QStringLiteral("PR") } });
    QVERIFY(m_dtm->qyParametros().refresh().ok());
}

// A load failure comes back as the Result's error; otherwise the header comes from qyParametros
// and the print time is always kPrinted.
Result<PrintDocument> TestReportDocuments::titles(const TitleReportFilter& filter)
{
    auto rows = LoadTitleReport(*m_dtm, filter);
    if (!rows)
        return rows.error();
    return TitlesReportDocument(CompanyHeader::read(m_dtm->qyParametros()), QStringLiteral("Títulos"), *rows, kPrinted);
}

void TestReportDocuments::headerFromCompanyData()
{
    setCompany(QStringLiteral("11222333000181"));
    m_db.addTitle({ { QStringLiteral("COD_SACADO"), 1 } });
    auto doc = titles();
    QVERIFY(doc.ok());
    const PrintPage& page = doc->pages.first();
    // The 14 company digits are masked 2.3.3/4-2: 11222333000181 gives 11.222.333/0001-81.
    QCOMPARE(page.find(QStringLiteral("QrEmpresa"))->text, QStringLiteral("Tecidos Aurora - 11.222.333/0001-81"));
    QCOMPARE(page.find(QStringLiteral("QrDadosEmpresa"))->text,
        QStringLiteral("RUA DAS PALMEIRAS, 120\nCENTRO\nCep: 80010-000  CURITIBA-PR\nCnpj: 11.222.333/0001-81"));
    QCOMPARE(page.find(QStringLiteral("QRSysData1"))->text, QStringLiteral("Emissão: 05/03/2019 14:30:00"));
    QCOMPARE(page.find(QStringLiteral("QRSysData2"))->text, QStringLiteral("Pag: 1"));
    QCOMPARE(page.find(QStringLiteral("QrTitulo"))->text, QStringLiteral("Títulos"));
    // Positions on the page: the band's place plus the margins (top 3, left 5).
    QCOMPARE(page.find(QStringLiteral("QrEmpresa"))->rect, QRectF(5 + 29.6, 3 + 1.6, 81.2, 4.5));
    QCOMPARE(page.find(QStringLiteral("QRShape2"))->rect, QRectF(5 + 0.8, 3 + 0.3, 198.2, 27.0));
    QCOMPARE(page.find(QStringLiteral("QRShape1"))->penStyle, Qt::DotLine);
    // Top margin 3 plus 28.0 plus 0.5 puts the title's top at 31.5 mm.
    QCOMPARE(page.find(QStringLiteral("QrTitulo"))->rect.top(), 3 + 28.0 + 0.5);
    QVERIFY(page.find(QStringLiteral("QrTitulo"))->alignment & Qt::AlignHCenter);
    QCOMPARE(page.find(QStringLiteral("QrEmpresa"))->font, (FontSpec { QStringLiteral("Arial"), 10, true }));
}

void TestReportDocuments::headerWithEmptyParameters()
{
    // No setCompany here, so the parameters table is empty after clear.
    QVERIFY(m_dtm->qyParametros().refresh().ok());
    QVERIFY(m_dtm->qyParametros().isEmpty());
    m_db.addTitle({ { QStringLiteral("COD_SACADO"), 1 } });
    auto doc = titles();
    QVERIFY(doc.ok());
    const PrintPage& page = doc->pages.first();
    // An empty CNPJ through the mask leaves its dots, slash and dash with spaces where the digits
    // go.
    QCOMPARE(page.find(QStringLiteral("QrEmpresa"))->text, QStringLiteral(" -   .   .   /    -  "));
    QCOMPARE(
        page.find(QStringLiteral("QrDadosEmpresa"))->text, QStringLiteral("\n\nCep:   -\nCnpj:   .   .   /    -  "));
}

void TestReportDocuments::headerWithShortCnpj()
{
    setCompany(QStringLiteral("1122233"));
    m_db.addTitle({ { QStringLiteral("COD_SACADO"), 1 } });
    auto doc = titles();
    QVERIFY(doc.ok());
    // The seven digits fill the mask from the left, "11.222.33", and the remaining positions print
    // as spaces.
    QCOMPARE(doc->pages.first().find(QStringLiteral("QrEmpresa"))->text,
        QStringLiteral("Tecidos Aurora - 11.222.33 /    -  "));
}

void TestReportDocuments::titlesRowsAndTotal()
{
    setCompany(QStringLiteral("11222333000181"));
    // Three titles: one NP for payer 1, two CH for payer 2.
    m_db.addTitle({ { QStringLiteral("NUM_TITULO"), QStringLiteral("000123") },
        { QStringLiteral("TIPO_TITULO"), QStringLiteral("NP") },
        { QStringLiteral("DATA_ENTRADA"), QStringLiteral("2019-03-05 14:30:00") },
        { QStringLiteral("VENCIMENTO"), QDate(2019, 4, 5) }, { QStringLiteral("VALOR_TITULO"), 1234.5 },
        { QStringLiteral("COD_SACADO"), 1 } });
    m_db.addTitle({ { QStringLiteral("NUM_TITULO"), QStringLiteral("000124") },
        { QStringLiteral("TIPO_TITULO"), QStringLiteral("CH") }, { QStringLiteral("VALOR_TITULO"), 1000000.01 },
        { QStringLiteral("COD_SACADO"), 2 } });
    m_db.addTitle({ { QStringLiteral("NUM_TITULO"), QStringLiteral("000125") },
        { QStringLiteral("TIPO_TITULO"), QStringLiteral("CH") }, { QStringLiteral("VALOR_TITULO"), 7.0 },
        { QStringLiteral("COD_SACADO"), 2 } });
    // Only the printed rows count in the total: here the promissory note alone.
    TitleReportFilter onlyNotes;
    onlyNotes.kind = TitleKind::Promissoria;
    auto notes = titles(onlyNotes);
    QVERIFY(notes.ok());
    const PrintPage& page = notes->pages.first();
    QCOMPARE(page.find(QStringLiteral("NUM_TITULO"))->text, QStringLiteral("000123"));
    // The type code NP prints as its name.
    QCOMPARE(page.find(QStringLiteral("TIPO_TITULO"))->text, QStringLiteral("Nota Promissória"));
    // The entry date shows its time; the due date shows the date only.
    QCOMPARE(page.find(QStringLiteral("DATA_ENTRADA"))->text, QStringLiteral("05/03/2019 14:30:00"));
    QCOMPARE(page.find(QStringLiteral("VENCIMENTO"))->text, QStringLiteral("05/04/2019"));
    QCOMPARE(page.find(QStringLiteral("NOME_SACADO"))->text, QStringLiteral("JOÃO DA CONCEIÇÃO"));
    // 1234.5 prints with a dot for thousands and a comma for decimals: 1.234,50.
    QCOMPARE(page.find(QStringLiteral("VALOR_TITULO"))->text, QStringLiteral("1.234,50"));
    QVERIFY(page.find(QStringLiteral("VALOR_TITULO"))->alignment & Qt::AlignRight);
    QCOMPARE(page.find(QStringLiteral("QRExpr1"))->text, QStringLiteral("1.234,50"));

    // The cheque filter picks the two CH rows: 1000000.01 + 7.0 gives 1.000.007,01. Comparing with
    // FormatAmount ties the literal to the formatter.
    auto cheques = titles(TitleReportFilter { TitleKind::Cheque });
    QVERIFY(cheques.ok());
    QCOMPARE(cheques->pages.first().find(QStringLiteral("QRExpr1"))->text, FormatAmount(1000000.01 + 7.0));
    QCOMPARE(cheques->pages.first().find(QStringLiteral("QRExpr1"))->text, QStringLiteral("1.000.007,01"));
    // The detail rows follow COD_TITULO.
    const QList<const PrintElement*> numbers = cheques->pages.first().named(QStringLiteral("NUM_TITULO"));
    QCOMPARE(numbers.size(), 2);
    QCOMPARE(numbers.at(0)->text, QStringLiteral("000124"));
    QCOMPARE(numbers.at(1)->text, QStringLiteral("000125"));
    QVERIFY(numbers.at(0)->rect.top() < numbers.at(1)->rect.top());
}

void TestReportDocuments::threePages()
{
    setCompany(QStringLiteral("11222333000181"));
    const int rows = 120;
    // 120 titles N1..N120 with values 1..120, all for payer 1; their total is 120*121/2 = 7260.
    m_db.exec(QStringLiteral("INSERT INTO varnel.titulo (\"NUM_TITULO\", \"TIPO_TITULO\", \"DATA_ENTRADA\", "
                             "\"VENCIMENTO\", \"VALOR_TITULO\", \"COD_SACADO\", \"STATUS\") "
                             "SELECT 'N' || g, 'DP', date '2019-03-05', date '2019-04-05', g, 1, 'A' "
                             "FROM generate_series(1, %1) g")
                  .arg(rows));
    auto doc = titles();
    QVERIFY(doc.ok());
    QCOMPARE(doc->pageCount(), 3);
    int printed = 0;
    for (int i = 0; i < doc->pageCount(); ++i) {
        const PrintPage& page = doc->pages.at(i);
        // Each page repeats the company header, page number, title and column heading.
        QCOMPARE(page.named(QStringLiteral("QrEmpresa")).size(), 1);
        QCOMPARE(page.find(QStringLiteral("QRSysData2"))->text, QStringLiteral("Pag: %1").arg(i + 1));
        QCOMPARE(page.find(QStringLiteral("QrTitulo"))->text, QStringLiteral("Títulos"));
        QCOMPARE(page.named(QStringLiteral("QRLabel1")).size(), 1); // column heading "Número"
        const auto lines = page.named(QStringLiteral("NUM_TITULO"));
        QVERIFY(!lines.isEmpty());
        // Each page's first row continues right after the previous page's last, so no row is
        // skipped or repeated.
        QCOMPARE(lines.first()->text, QStringLiteral("N%1").arg(printed + 1));
        printed += int(lines.size());
        // The total appears only on the last page.
        QCOMPARE(page.find(QStringLiteral("QRExpr1")) != nullptr, i == doc->pageCount() - 1);
        for (const PrintElement& e : page.elements)
            QVERIFY2(e.rect.bottom() <= 297 - 3 + 1e-9, qPrintable(e.name));
    }
    QCOMPARE(printed, rows);
    QCOMPARE(doc->count(QStringLiteral("QRExpr1")), 1);
    QCOMPARE(doc->pages.last().find(QStringLiteral("QRExpr1"))->text, FormatAmount(rows * (rows + 1) / 2.0));
}

void TestReportDocuments::titlesPdfText()
{
    setCompany(QStringLiteral("11222333000181"));
    m_db.addTitle({ { QStringLiteral("NUM_TITULO"), QStringLiteral("000123") },
        { QStringLiteral("TIPO_TITULO"), QStringLiteral("NP") }, { QStringLiteral("VENCIMENTO"), QDate(2019, 4, 5) },
        { QStringLiteral("VALOR_TITULO"), 2999.9 }, { QStringLiteral("COD_SACADO"), 1 } });
    auto doc = titles();
    QVERIFY(doc.ok());
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("titulos.pdf"));
    // The document is written to a temporary folder and its text extracted again for the checks
    // below.
    QVERIFY(ReportRenderer::writePdf(*doc, path).ok());
    const QString text = PdfText(path);
    QVERIFY2(text.contains(QStringLiteral("Tecidos Aurora -")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("Cnpj: 11.222.333/0001-81")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("Emissão: 05/03/2019 14:30:00")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("Pag: 1")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("Títulos")), qPrintable(text));
    // Whitespace between fields may vary in the extracted text. The entry date matches any
    // dd/mm/yyyy because this title sets none.
    const QRegularExpression row(QStringLiteral("000123\\s+Nota Promissória\\s+\\d\\d/\\d\\d/\\d{4}\\s+05/04/2019\\s+"
                                                "JOÃO DA CONCEIÇÃO\\s+2\\.999,90"));
    QVERIFY2(row.match(text).hasMatch(), qPrintable(text));
    QVERIFY2(QRegularExpression(QStringLiteral("Total\\s+2\\.999,90")).match(text).hasMatch(), qPrintable(text));
}

void TestReportDocuments::payerReportCount()
{
    setCompany(QStringLiteral("11222333000181"));
    // Payer 3 has an empty document and status E.
    m_db.addPayer(3, QStringLiteral("RETIRADO"), QString(), QStringLiteral("E"));
    for (PayerStatusChoice choice : { PayerStatusChoice::None, PayerStatusChoice::Ativo, PayerStatusChoice::Inativo }) {
        auto rows = LoadPayerReport(*m_dtm, choice);
        QVERIFY(rows.ok());
        auto doc = PayerStatusReportDocument(
            CompanyHeader::read(m_dtm->qyParametros()), QStringLiteral("Sacados por Status"), *rows, kPrinted);
        QVERIFY(doc.ok());
        // The document's title stays fixed whatever heading is passed; the heading goes to
        // QrTitulo.
        QCOMPARE(doc->title, QStringLiteral("Relatório Sacados"));
        const PrintPage& page = doc->pages.first();
        QCOMPARE(page.find(QStringLiteral("QrTitulo"))->text, QStringLiteral("Sacados por Status"));
        const int lines = doc->count(QStringLiteral("COD_SACADO"));
        QCOMPARE(lines, int(rows->size()));
        // The payer report's total is the number of payer rows, printed on the last page.
        QCOMPARE(doc->pages.last().find(QStringLiteral("QRExpr1"))->text, QString::number(lines));
        QCOMPARE(page.find(QStringLiteral("CPF_CNPJ"))->text, rows->first().cpfCnpj);
    }
    auto all = LoadPayerReport(*m_dtm, PayerStatusChoice::Todos);
    QVERIFY(all.ok());
    // No print time passed here, so the default is used.
    auto doc = PayerStatusReportDocument(CompanyHeader::read(m_dtm->qyParametros()), QStringLiteral("x"), *all);
    QVERIFY(doc.ok());
    const auto codes = doc->pages.first().named(QStringLiteral("COD_SACADO"));
    const auto docs = doc->pages.first().named(QStringLiteral("CPF_CNPJ"));
    QCOMPARE(codes.size(), 3);
    QCOMPARE(codes.at(2)->text, QStringLiteral("3"));
    // A payer's document prints as stored, without the mask the company CNPJ gets.
    QCOMPARE(docs.at(0)->text, QStringLiteral("52998224725")); // no mask
    QCOMPARE(docs.at(2)->text, QString()); // retired: emptied number
}

// A total of hundreds of billions prints whole in the preview and the PDF.
void TestReportDocuments::hugeTotalWhole()
{
    setCompany(QStringLiteral("11222333000181"));
    // 199999999999.99 + 66479118558.16 = 266479118558.15, a twelve-digit whole part.
    m_db.addTitle({ { QStringLiteral("NUM_TITULO"), QStringLiteral("000001") },
        { QStringLiteral("VALOR_TITULO"), 199999999999.99 }, { QStringLiteral("COD_SACADO"), 1 } });
    m_db.addTitle({ { QStringLiteral("NUM_TITULO"), QStringLiteral("000002") },
        { QStringLiteral("VALOR_TITULO"), 66479118558.16 }, { QStringLiteral("COD_SACADO"), 2 } });
    auto doc = titles();
    QVERIFY(doc.ok());
    const PrintPage& page = doc->pages.last();
    QCOMPARE(page.find(QStringLiteral("QRExpr1"))->text, QStringLiteral("266.479.118.558,15"));
    for (double dpi : kZooms)
        QCOMPARE(CutTexts(page, doc->pageSize, dpi), QStringList());
    const QList<PdfWord> words = PrintedWords(*doc, 1);
    const auto total = std::find_if(
        words.cbegin(), words.cend(), [](const PdfWord& w) { return w.text == QStringLiteral("266.479.118.558,15"); });
    QVERIFY(total != words.cend());
    // Right-aligned at the box's right edge (5 + 199.5 mm), the whole figure on the page.
    QVERIFY2(qAbs(total->box.right() - 204.5) < 1.0, qPrintable(QString::number(total->box.right())));
    QVERIFY(total->box.left() > 150);
    QCOMPARE(OverlappingWords(words), QStringList());
}

// The longest name, address, district and city the parameters hold print
// whole in the header, apart from each other, at every zoom and in the PDF.
void TestReportDocuments::longestCompanyWhole()
{
    // The longest values go in directly rather than through setCompany.
    m_db.exec(QStringLiteral("INSERT INTO varnel.parametros (\"NOME_EMPRESA\", \"CNPJ_EMPRESA\", \"ENDERECO\", "
                             "\"BAIRRO\", \"CEP\", \"CIDADE\", \"ESTADO\") VALUES (:n, '11222333000181', :e, :b, "
                             "'80010-000', :cid, 'GO')"),
        { { QStringLiteral("n"), kLongestName }, { QStringLiteral("e"), kLongestAddress },
            { QStringLiteral("b"), kLongestDistrict }, { QStringLiteral("cid"), kLongestCity } });
    QVERIFY(m_dtm->qyParametros().refresh().ok());
    m_db.addTitle({ { QStringLiteral("COD_SACADO"), 1 } });
    // Both documents share the header, so the same checks run on each.
    for (const Result<PrintDocument>& doc : { titles(),
             PayerStatusReportDocument(CompanyHeader::read(m_dtm->qyParametros()), QStringLiteral("Sacados"),
                 *LoadPayerReport(*m_dtm, PayerStatusChoice::Todos), kPrinted) }) {
        QVERIFY(doc.ok());
        const PrintPage& page = doc->pages.first();
        const PrintElement* name = page.find(QStringLiteral("QrEmpresa"));
        const PrintElement* data = page.find(QStringLiteral("QrDadosEmpresa"));
        QCOMPARE(name->text, kLongestName + QStringLiteral(" - 11.222.333/0001-81"));
        // Joining the wrapped lines with spaces gives back the text, so lines break only at spaces
        // and no character is lost.
        QCOMPARE(name->lines.join(QLatin1Char(' ')), name->text);
        QVERIFY(data->rect.top() >= name->rect.bottom());
        // Both inside the block: right of the logo, left of the dividing line, above the frame's foot.
        for (const PrintElement* e : { name, data }) {
            // Horizontally from 34.6 to 117.4 mm; the next check keeps the bottom at or above 30.3
            // mm.
            QVERIFY(e->rect.left() >= 5 + 29.6 - 1e-9 && e->rect.right() <= 5 + 112.4);
            QVERIFY2(e->rect.bottom() <= 3 + 27.3, qPrintable(QString::number(e->rect.bottom())));
        }
        // Compared after collapsing whitespace, since this text has newlines between its parts.
        QCOMPARE(data->lines.join(QLatin1Char(' ')).simplified(), data->text.simplified());
        QCOMPARE(OverlappingTexts(page), QStringList());
        for (double dpi : kZooms)
            QCOMPARE(CutTexts(page, doc->pageSize, dpi), QStringList());
        const QList<PdfWord> words = PrintedWords(*doc, 1);
        QCOMPARE(OverlappingWords(words), QStringList());
        // Every word of each value, in its order.
        for (const QString& whole : { kLongestName, kLongestAddress, kLongestDistrict, kLongestCity }) {
            // at resets for each value but not between its words, so each value's words must
            // appear in order. startsWith lets a PDF word carry trailing characters.
            qsizetype at = 0;
            for (const QString& word : whole.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
                while (at < words.size() && !words.at(at).text.startsWith(word))
                    ++at;
                QVERIFY2(at < words.size(), qPrintable(word + QStringLiteral(" of ") + whole));
            }
        }
    }
}

void TestReportDocuments::longNamesWholeOnScreen_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("capitals") << QStringLiteral("ANTÔNIO CARLOS DE ALBUQUERQUE LEITÃO GOM");
    QTest::newRow("wide capitals") << QStringLiteral("MAMEDE WAGNER MOREIRA DUMONT E LEITÃO GO");
    QTest::newRow("mixed case") << QStringLiteral("Mamede Wagner Moreira Dumont e Leitão Go");
}

// A 40-character payer name shows whole in the preview at every zoom, as in the PDF.
void TestReportDocuments::longNamesWholeOnScreen()
{
    QFETCH(QString, name);
    // Each row must be exactly 40 characters long.
    QCOMPARE(name.size(), 40);
    setCompany(QStringLiteral("11222333000181"));
    // Every payer gets this name.
    m_db.exec(QStringLiteral("UPDATE varnel.sacado SET \"NOME_SACADO\" = :n"), { { QStringLiteral("n"), name } });
    // A 15-character number and a near-trillion value also fill the other columns to their widest.
    m_db.addTitle({ { QStringLiteral("NUM_TITULO"), QStringLiteral("ABCDEFGHIJKLMNO") },
        { QStringLiteral("VALOR_TITULO"), 999999999999.99 }, { QStringLiteral("COD_SACADO"), 1 } });
    auto report = titles();
    auto payers = PayerStatusReportDocument(CompanyHeader::read(m_dtm->qyParametros()), QStringLiteral("Sacados"),
        *LoadPayerReport(*m_dtm, PayerStatusChoice::Todos), kPrinted);
    for (const Result<PrintDocument>& doc : { report, payers }) {
        QVERIFY(doc.ok());
        const PrintPage& page = doc->pages.first();
        QCOMPARE(page.find(QStringLiteral("NOME_SACADO"))->text, name);
        for (double dpi : kZooms)
            QCOMPARE(CutTexts(page, doc->pageSize, dpi), QStringList());
        QCOMPARE(OverlappingTexts(page), QStringList());
    }
}

// The count never stands alone under the headings of a last page.
void TestReportDocuments::payerTotalKeepsItsLastPayer()
{
    setCompany(QStringLiteral("11222333000181"));
    // 198 more payers, codes 3..200, making 200 in all, enough to fill the first page.
    m_db.exec(QStringLiteral("INSERT INTO varnel.sacado (\"COD_SACADO\", \"NOME_SACADO\", \"CPF_CNPJ\", \"STATUS\") "
                             "SELECT g, 'SACADO ' || g, '', 'A' FROM generate_series(3, 200) g"));
    auto all = LoadPayerReport(*m_dtm, PayerStatusChoice::Todos);
    QVERIFY(all.ok());
    const CompanyHeader company = CompanyHeader::read(m_dtm->qyParametros());
    auto doc = PayerStatusReportDocument(company, QStringLiteral("x"), *all, kPrinted);
    QVERIFY(doc.ok());
    // As many payers as fill the first page exactly leave no room for the count under them.
    const int perPage = int(doc->pages.first().named(QStringLiteral("COD_SACADO")).size());
    const QList<PayerReportRow> full = all->mid(0, perPage);
    // Just enough payers to fill page 1 leaves no room for the count below them. The last payer
    // then moves to page 2 with the count, so the count is not alone.
    doc = PayerStatusReportDocument(company, QStringLiteral("x"), full, kPrinted);
    QVERIFY(doc.ok());
    QCOMPARE(doc->pageCount(), 2);
    const PrintPage& last = doc->pages.last();
    QCOMPARE(last.find(QStringLiteral("QRExpr1"))->text, QString::number(perPage));
    QCOMPARE(last.named(QStringLiteral("COD_SACADO")).size(), 1);
    QCOMPARE(last.find(QStringLiteral("COD_SACADO"))->text, QString::number(full.last().codSacado));
    QCOMPARE(doc->count(QStringLiteral("COD_SACADO")), perPage);
}

void TestReportDocuments::logoFromSettings()
{
    m_db.addTitle({ { QStringLiteral("COD_SACADO"), 1 } });
    // A 40 by 20 red picture; the element keeps its pixel size.
    QImage logo(40, 20, QImage::Format_RGB32);
    logo.fill(Qt::red);
    const QString path = m_db.home().file(QStringLiteral("logo.png"));
    QVERIFY(logo.save(path));
    WriteSetting(QStringLiteral("Hambiente"), QStringLiteral("LOGO"), path);
    auto doc = titles();
    QVERIFY(doc.ok());
    QCOMPARE(doc->pages.first().find(QStringLiteral("QRImage1"))->picture.size(), QSize(40, 20));
    // At 254 dpi one millimetre is 10 pixels (25.4 mm per inch). Point (20, 16) mm lies inside the
    // logo box from 9.0 to 31.8 across and 5.4 to 27.6 down.
    const QImage page = ReportRenderer::pageImage(*doc, 0, 254);
    // The logo's box: 5 + 4.0 .. 5 + 26.8 mm across, 3 + 2.4 .. 3 + 24.6 mm down.
    QCOMPARE(page.pixelColor(qRound((5 + 15.0) * 10), qRound((3 + 13.0) * 10)), QColor(Qt::red));

    // The named file gone: the box prints empty, and that is no error.
    QVERIFY(QFile::remove(path));
    // A missing file still gives a successful document.
    auto without = titles();
    QVERIFY(without.ok());
    QVERIFY(without->pages.first().find(QStringLiteral("QRImage1"))->picture.isNull());
}

void TestReportDocuments::metafileLogo_data()
{
    AddMetafileLogoRows();
}

// A metafile logo prints in the header's logo box, as a drawing, and leaves
// the rest of the page as it prints without a logo.
void TestReportDocuments::metafileLogo()
{
    QFETCH(QString, file);
    setCompany(QStringLiteral("11444777000161"));
    m_db.addTitle({ { QStringLiteral("COD_SACADO"), 1 }, { QStringLiteral("NUM_TITULO"), QStringLiteral("A-1") } });
    // The header's box: 4.0, 2.4 in a band that starts 5 mm across and 3 mm down.
    const QString problem = CheckMetafileLogoPrintout([this] { return titles(); }, file, QRectF(9.0, 5.4, 22.8, 22.2));
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
}

void TestReportDocuments::unreadableLogoIsLeftOut_data()
{
    AddUnreadableMetafileRows();
    // The row supplies name, contents and reason, in the order this test fetches them.
    QTest::newRow("png that is text") << QStringLiteral("logo.png") << QByteArray("not a picture")
                                      << QStringLiteral(
                                             "O arquivo não é uma imagem PNG válida: está danificado ou é de "
                                             "outro tipo.");
}

// A logo that cannot be read never stops the report: it prints without the
// logo, and the document carries the one notice saying why.
void TestReportDocuments::unreadableLogoIsLeftOut()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, contents);
    QFETCH(QString, reason);
    m_db.addTitle({ { QStringLiteral("COD_SACADO"), 1 } });
    QVERIFY(m_db.home().write(name, contents));
    const QString path = m_db.home().file(name);
    WriteSetting(QStringLiteral("Hambiente"), QStringLiteral("LOGO"), path);
    auto doc = titles();
    QVERIFY(doc.ok());
    QCOMPARE(doc->pageCount(), 1);
    QVERIFY(doc->pages.first().find(QStringLiteral("QRImage1"))->picture.isNull());
    // One notice of three lines: a fixed sentence, the reason, then the path.
    QCOMPARE(doc->notices,
        QStringList {
            QStringLiteral("A impressão sai sem o logotipo da empresa.\n") + reason + QLatin1Char('\n') + path });
    auto payers = PayerStatusReportDocument(CompanyHeader::read(m_dtm->qyParametros()), QStringLiteral("x"),
        *LoadPayerReport(*m_dtm, PayerStatusChoice::Todos));
    QVERIFY(payers.ok());
    // The payer document reads the same logo setting and carries its own single notice.
    QCOMPARE(payers->notices.size(), 1);

    // A path that names a folder, or a file that is gone, is no logo and nothing to tell.
    for (const QString& none : { m_db.home().path(), m_db.home().file(QStringLiteral("apagado.emf")) }) {
        WriteSetting(QStringLiteral("Hambiente"), QStringLiteral("LOGO"), none);
        doc = titles();
        QVERIFY(doc.ok());
        QVERIFY(doc->pages.first().find(QStringLiteral("QRImage1"))->picture.isNull());
        QVERIFY(doc->notices.isEmpty());
    }
}

// QTEST_MAIN creates a GUI-capable application, which the page images and PDF rendering here use.
QTEST_MAIN(TestReportDocuments)
#include "tst_reportdocuments.moc"
