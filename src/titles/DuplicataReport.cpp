/*
 * Lays out duplicata forms, one per title, as a single tall detail band on an A4 page. The band
 * holds a frame with the company block and logo, the invoice and duplicata table, the financial
 * institution's box, the issuer's rotated signature line, the payer block, the value in words, the
 * acknowledgement text and the acceptance lines. Each title's text is prepared first into a
 * shared, read-only list of Form records; every field's text source holds that list and picks its
 * record by the band context's row. DuplicataJob starts the print job from prepared data, and
 * StartDuplicatas and BuildDuplicatas first read the company and the payers through the data
 * module.
 */
#include "titles/DuplicataReport.h"

#include "common/AmountInWords.h"
#include "common/BrazilianFormat.h"
#include "common/DocumentNumber.h"
#include "data/TDTM.h"
#include "print/BandedReport.h"
#include "print/ReportLogo.h"

#include <QFont>
#include <memory>

namespace {

// Lines and borders are drawn 2 pixels wide at the screen's 96 dpi.
constexpr double kPen = 2 * 25.4 / 96;
// The fill of the "value in words" box and of its caption.
const QColor kSilver(192, 192, 192);

FontSpec arial(double pointSize)
{
    return FontSpec { QStringLiteral("Arial"), pointSize, false };
}
FontSpec times(double pointSize)
{
    return FontSpec { QStringLiteral("Times New Roman"), pointSize, false };
}
// Always 8 pt; bold only for the company name.
FontSpec lucida(bool bold = false)
{
    return FontSpec { QStringLiteral("Lucida Console"), 8, bold };
}

// One line of text in that font, in millimetres (the design boxes that give
// no height are as high as one line).
double lineHeight(const FontSpec& font)
{
    // Points become millimetres at 1.15 line spacing: 8 pt gives 8 × 25.4 / 72 × 1.15 ≈ 3.25 mm.
    return font.pointSize * 25.4 / 72 * 1.15;
}

// Lucida Console is missing on most machines other than Windows; Liberation
// Mono has its advance widths, so the company block keeps its measure.
void substituteMissingFonts()
{
    // A function-local static is initialised once per process, so the substitutions are inserted
    // on the first print only, however many jobs follow.
    static const bool done = [] {
        QFont::insertSubstitutions(QStringLiteral("Lucida Console"),
            { QStringLiteral("Liberation Mono"), QStringLiteral("DejaVu Sans Mono") });
        return true;
    }();
    // The flag exists only to run the initialiser; Q_UNUSED keeps the compiler quiet about it.
    Q_UNUSED(done);
}

// What one form prints, ready before the layout runs.
struct Form {
    QString valor; // VALOR_TITULO with the mask ",0.00"
    QString numTitulo;
    QString notaFiscal;
    QString vencimento;
    // The amount in words, filled for every title, with the words for zero when the title has no
    // value.
    QString extenso;
    DuplicataSacado sacado; // all empty when the payer is missing
    // "city/state" of the payer, e.g. Santos and SP give "Santos/SP"; empty when the payer is
    // missing.
    QString cidadeUf;
};

using Forms = std::shared_ptr<const QVector<Form>>;

TextSource formText(const Forms& forms, QString Form::*member)
{
    // The pointer to member lets one helper serve each string field of Form; the lambda holds the
    // shared list, so it lives as long as any text source that reads it.
    return [forms, member](const BandContext& c) { return forms->at(c.row).*member; };
}

TextSource payerText(const Forms& forms, QString DuplicataSacado::*member)
{
    return [forms, member](const BandContext& c) { return forms->at(c.row).sacado.*member; };
}

// A fixed text on a white background; as wide as the text needs from its
// designed left edge (from its right edge when right-aligned).
BandElement label(double left, double top, double width, const QString& text, const FontSpec& font,
    Qt::Alignment alignment = Qt::AlignLeft)
{
    // The box is one line of the font high; a width of 0 is enough, since autoWidth sizes it to
    // the text.
    BandElement e = BandElement::label(QString(), QRectF(left, top, width, lineHeight(font)), text, font, alignment);
    e.filled(Qt::white).autoWidth();
    return e;
}

// A value of the form in its designed box, on a white background; one too
// long for the box (the longest names, the largest amounts) prints whole in
// a smaller letter.
BandElement field(const QString& name, const QRectF& box, TextSource value, const FontSpec& font,
    Qt::Alignment alignment = Qt::AlignLeft)
{
    BandElement e = BandElement::field(name, box, std::move(value), font, alignment);
    // Unlike label, the box keeps its designed width and the font steps down to fit it.
    e.filled(Qt::white).fits();
    return e;
}

// A company value: transparent, on its one line of the block. The lines
// follow each other too closely to take a second line (it would print over
// the next), so a value wider than its box steps its font down instead.
BandElement companyField(const QString& name, double left, double top, double width, const QString& text,
    const FontSpec& font, Qt::Alignment alignment = Qt::AlignLeft)
{
    // No fill, so the value prints straight over the company rectangle.
    BandElement e = BandElement::label(name, QRectF(left, top, width, lineHeight(font)), text, font, alignment);
    e.fits();
    return e;
}

BandElement rectangle(const QString& name, const QRectF& box, const QColor& fill = Qt::white)
{
    // Every box is drawn with the 2-pixel pen; the fill is white unless given, as QuadroValor
    // gives silver.
    return BandElement::rectangle(name, box, kPen, fill);
}

BandElement hLine(double y, double from, double to)
{
    return BandElement::line(QPointF(from, y), QPointF(to, y), kPen);
}
BandElement vLine(double x, double from, double to)
{
    return BandElement::line(QPointF(x, from), QPointF(x, to), kPen);
}

QString maskedCnpj(const QString& cnpj)
{
    // A blank or whitespace-only CNPJ prints nothing instead of being passed to the formatter.
    return cnpj.trimmed().isEmpty() ? QString() : FormatCNPJ(cnpj);
}

Result<QVector<Form>> formsOf(const QVector<Titulo>& titles, const QHash<int, DuplicataSacado>& payers)
{
    // Forms keep the titles' order, so row i of the band prints title i.
    QVector<Form> forms;
    forms.reserve(titles.size());
    for (const Titulo& t : titles) {
        Form f;
        // An empty value prints empty in the table; the speller reads it as zero.
        const double value = t.valorTitulo.value_or(0.0);
        // The first amount the speller refuses ends the whole job with its error, before any form
        // is laid out.
        Result<QString> words = AmountInWords(value);
        if (!words)
            return words.error();
        f.extenso = std::move(*words);
        // With no value the table cells stay empty, while the words still read zero.
        if (t.valorTitulo)
            f.valor = FormatAmount(*t.valorTitulo);
        f.numTitulo = t.numTitulo;
        f.notaFiscal = t.notaFiscal;
        // An invalid due date leaves the cell empty.
        if (t.vencimento.isValid())
            f.vencimento = FormatDate(t.vencimento);
        // A missing key, or a key with no payer row, leaves the payer block and cidadeUf empty,
        // and the form still prints.
        if (t.codSacado) {
            if (auto it = payers.constFind(*t.codSacado); it != payers.cend()) {
                f.sacado = *it;
                // The copy's document is replaced by its formatted text; a blank one stays empty.
                f.sacado.cpfCnpj = DuplicataPayerDocument(it->cpfCnpj);
                f.cidadeUf = it->cidade + QLatin1Char('/') + it->estado;
            }
        }
        forms.append(std::move(f));
    }
    return forms;
}

void addCompanyBlock(Band& band, const DuplicataEmpresa& empresa, BandElement logo)
{
    band.add(rectangle(QStringLiteral("QuadroLogo"), QRectF(2.1, 3.7, 38.4, 23.8)));
    // The logo's box (3.7, 4.8, 33.6 × 21.2) lies inside QuadroLogo (2.1, 3.7, 38.4 × 23.8).
    band.add(std::move(logo));
    band.add(rectangle(QStringLiteral("QuadroEmpresa"), QRectF(42.1, 3.7, 145.8, 23.8)));
    band.add(companyField(QStringLiteral("QrEmpresa"), 44.2, 4.8, 89.4, empresa.nomeEmpresa, lucida(true)));
    band.add(companyField(QStringLiteral("qrEndereco"), 44.2, 8.7, 89.4, empresa.endereco, lucida()));
    band.add(companyField(QStringLiteral("QrBairro"), 44.2, 13.0, 59.8, empresa.bairro, lucida()));
    // The CEP is right-aligned in a box ending at 106.1 + 27.5 = 133.6, the same right edge as the
    // 89.4 mm lines from 44.2.
    band.add(companyField(QStringLiteral("QrCep"), 106.1, 13.0, 27.5, empresa.cep, lucida(), Qt::AlignRight));
    band.add(companyField(QStringLiteral("QrCidade"), 44.2, 16.9, 89.4, empresa.cidade, lucida()));
    band.add(companyField(QStringLiteral("QrCnpj"), 44.2, 20.6, 89.4, maskedCnpj(empresa.cnpjEmpresa), lucida()));
    BandElement emissao = BandElement::label(QString(), QRectF(170.4, 4.8, 15.9, lineHeight(arial(6))),
        QStringLiteral("Data de Emissão:"), arial(6), Qt::AlignRight);
    band.add(std::move(emissao.autoWidth()));
    BandElement issued = BandElement::field(
        QStringLiteral("QRLabel45"), QRectF(170.7, 7.9, 15.6, lineHeight(times(6))),
        [](const BandContext& c) { return FormatDate(c.printed.date()); }, times(6), Qt::AlignRight);
    band.add(std::move(issued.autoWidth()));
}

void addTitleTable(Band& band, const Forms& forms)
{
    const FontSpec base = arial(10);
    band.add(rectangle(QStringLiteral("QuadroTitulo"), QRectF(2.1, 27.5, 145.3, 23.5)));
    band.add(label(22.8, 29.9, 0, QStringLiteral("FATURA"), base));
    band.add(label(76.2, 29.9, 0, QStringLiteral("DUPLICATA"), base));
    band.add(label(121.2, 33.9, 0, QStringLiteral("VENCIMENTO"), base));
    // This line divides FATURA from DUPLICATA; the one at 118.5 closes off VENCIMENTO.
    band.add(vLine(58.7, 27.8, 50.8));
    band.add(vLine(118.5, 27.3, 50.3));
    // This line stops at 118.6 and the one at 43.4 runs to 146.9: VENCIMENTO's caption at 33.9
    // fills both header rows of its column.
    band.add(hLine(36.0, 2.4, 118.6));
    band.add(label(9.0, 37.3, 0, QStringLiteral("Valor R$"), arial(9)));
    band.add(label(36.5, 37.3, 0, QStringLiteral("Número"), arial(9)));
    band.add(label(66.1, 37.3, 0, QStringLiteral("Valor R$"), arial(9)));
    band.add(label(93.7, 37.3, 0, QStringLiteral("Número"), arial(9)));
    band.add(vLine(29.9, 36.2, 50.8));
    band.add(vLine(86.3, 36.2, 50.8));
    band.add(hLine(43.4, 2.4, 146.9));
    // FATURA shows the value and NUM_TITULO, DUPLICATA the value again and NOTA_FISCAL.
    const FontSpec cell = times(8);
    // ValorFatura and ValorDuplicata both print Form::valor.
    band.add(field(QStringLiteral("ValorFatura"), QRectF(3.7, 45.2, 24.6, 4.5), formText(forms, &Form::valor), cell,
        Qt::AlignHCenter));
    band.add(field(QStringLiteral("NumeroFatura"), QRectF(31.5, 45.2, 25.9, 4.5), formText(forms, &Form::numTitulo),
        cell, Qt::AlignHCenter));
    band.add(field(QStringLiteral("ValorDuplicata"), QRectF(60.1, 45.2, 24.6, 4.5), formText(forms, &Form::valor), cell,
        Qt::AlignHCenter));
    band.add(field(QStringLiteral("NumeroDuplicata"), QRectF(88.1, 45.2, 29.1, 4.5), formText(forms, &Form::notaFiscal),
        cell, Qt::AlignHCenter));
    band.add(field(QStringLiteral("Vencimento"), QRectF(119.6, 45.2, 26.5, 4.5), formText(forms, &Form::vencimento),
        cell, Qt::AlignHCenter));
}

void addPayerBlock(Band& band, const Forms& forms)
{
    const FontSpec font = arial(8);
    const double h = lineHeight(font);
    band.add(rectangle(QStringLiteral("QuadroSacado"), QRectF(29.6, 65.1, 158.2, 45.5)));
    struct Item {
        double labelLeft, labelTop;
        QString caption;
        QString name;
        QRectF box;
        TextSource value;
    };
    // Each entry pairs a caption's position with its value's box; every value is one line (h)
    // high.
    const Item items[] = {
        { 31.8, 66.9, QStringLiteral("Nome do Sacado:"), QStringLiteral("lbNomeSacado"), QRectF(55.8, 66.7, 130.7, h),
            payerText(forms, &DuplicataSacado::nomeSacado) },
        { 31.8, 73.0, QStringLiteral("Endereço:"), QStringLiteral("lbEndereco"), QRectF(46.6, 73.0, 70.4, h),
            payerText(forms, &DuplicataSacado::endereco) },
        { 118.5, 72.8, QStringLiteral("Complemento:"), QStringLiteral("lbComplemento"), QRectF(138.1, 72.8, 48.4, h),
            payerText(forms, &DuplicataSacado::complemento) },
        { 31.8, 78.6, QStringLiteral("Bairro:"), QStringLiteral("lbBairro"), QRectF(46.6, 78.6, 70.4, h),
            payerText(forms, &DuplicataSacado::bairro) },
        { 118.5, 78.3, QStringLiteral("Município/UF:"), QStringLiteral("lbcidade"), QRectF(137.1, 78.3, 49.5, h),
            formText(forms, &Form::cidadeUf) },
        { 31.8, 83.9, QStringLiteral("Praça de Pgto:"), QStringLiteral("lbPraca"), QRectF(52.1, 83.9, 64.8, h),
            payerText(forms, &DuplicataSacado::cidade) },
        { 118.5, 83.9, QStringLiteral("Fone:"), QStringLiteral("lbTelefone"), QRectF(126.5, 83.9, 34.4, h),
            payerText(forms, &DuplicataSacado::fone) },
        { 31.8, 89.4, QStringLiteral("Cnpj/Cpf: Nº:"), QStringLiteral("lbCnpj"), QRectF(50.0, 89.4, 65.9, h),
            payerText(forms, &DuplicataSacado::cpfCnpj) },
        { 118.5, 89.4, QStringLiteral("Insc.Est/RG:"), QStringLiteral("lbInscEst"), QRectF(136.0, 89.4, 50.5, h),
            payerText(forms, &DuplicataSacado::inscEst) },
    };
    // Each caption is added before its value, both with a white background.
    for (const Item& item : items) {
        band.add(label(item.labelLeft, item.labelTop, 0, item.caption, font));
        band.add(field(item.name, item.box, item.value, font));
        // The CEP has no row of its own: it follows Fone on the same line, with its label
        // right-aligned to end at 162.5 + 6.1 = 168.6 and its value starting at 169.6.
        if (item.name == QLatin1String("lbTelefone")) {
            band.add(label(162.5, 83.9, 6.1, QStringLiteral("Cep:"), font, Qt::AlignRight));
            band.add(field(
                QStringLiteral("lbCep"), QRectF(169.6, 83.9, 16.9, h), payerText(forms, &DuplicataSacado::cep), font));
        }
    }
    // The line at 95.2 meets the top edge of QuadroValor, which also starts at 95.2.
    band.add(hLine(95.2, 29.9, 187.9));
}

} // namespace

QString DuplicataAcknowledgement(const QString& nomeEmpresa)
{
    return QStringLiteral("Reconheço(emos) a exatidão desta DUPLICATA DE VENDA MERCANTIL, na importância acima que "
                          "pagarei(emos)  a,")
        + nomeEmpresa + QStringLiteral(". ou a sua ordem na praça e vencimentos indicados.");
}

QString DuplicataPayerDocument(const QString& cpfCnpj)
{
    // A blank document prints nothing; any other value goes through FormatDocument.
    return cpfCnpj.trimmed().isEmpty() ? QString() : FormatDocument(cpfCnpj);
}

Result<PrintJob> DuplicataJob(const DuplicataEmpresa& empresa, const QVector<Titulo>& titles,
    const QHash<int, DuplicataSacado>& payers, const QDateTime& printed)
{
    // All forms are prepared before the layout is set up, so a refused amount returns before
    // anything else is built.
    Result<QVector<Form>> built = formsOf(titles, payers);
    if (!built)
        return built.error();
    // Each text source holds a copy of this pointer, so the forms outlive this function and last
    // as long as the job.
    const Forms forms = std::make_shared<const QVector<Form>>(std::move(*built));

    BandedReport report;
    BandElement logo = BandElement::picture(QStringLiteral("QRImage1"), QRectF(3.7, 4.8, 33.6, 21.2));
    // A logo that cannot be loaded yields a notice carried with the report, not an error: the job
    // still starts.
    if (const QString notice = LoadReportLogo(logo); !notice.isEmpty())
        report.notices << notice;
    // The substitutions are in place before start, so the company block is measured with the
    // substitute font.
    substituteMissingFonts();

    report.title = QStringLiteral("Duplicatas");
    // A4 portrait, 210 × 297 mm.
    report.page = PageSetup { QSizeF(210, 297), 5.0, 5.0, 10.0, 10.0 };

    // The band is 138.4 mm high; the frame inside it runs from 2.9 to 2.9 + 132.3 = 135.2.
    Band band(QStringLiteral("DetailBand2"), 138.4);
    band.add(rectangle(QStringLiteral("Moldura"), QRectF(0.0, 2.9, 188.4, 132.3)));
    addCompanyBlock(band, empresa, std::move(logo));
    addTitleTable(band, forms);

    band.add(rectangle(QStringLiteral("QuadroInstituicao"), QRectF(148.2, 28.6, 39.7, 34.9)));
    BandElement institution = BandElement::label(QString(), QRectF(152.4, 39.7, 31.0, 11.4),
        QStringLiteral("Para uso da     Instituição Financeira"), arial(8), Qt::AlignHCenter);
    // The caption may wrap onto more lines (grows) inside QuadroInstituicao's 34.9 mm height.
    band.add(std::move(institution.grows().filled(Qt::white)));

    // A single label with blanks puts "Até" far to the right on the same line as "Desconto de".
    band.add(label(29.6, 53.7, 0,
        QStringLiteral(
            "Desconto de                                                                                Até"),
        arial(8)));
    band.add(label(29.6, 59.0, 0, QStringLiteral("Condições Especiais"), arial(8)));

    // The issuer signs along the left edge; the words under the line read upwards.
    band.add(vLine(21.4, 56.1, 127.3));
    // A box 4.2 mm wide and 32 mm high, turned 90 degrees, to lie along the vertical line at 21.4.
    BandElement emitente = BandElement::label(QStringLiteral("AssinaturaEmitente"), QRectF(22.0, 76.5, 4.2, 32.0),
        QStringLiteral("Assinatura do Emitente"), arial(8), Qt::AlignHCenter);
    band.add(std::move(emitente.rotated(90)));

    addPayerBlock(band, forms);

    band.add(rectangle(QStringLiteral("QuadroValor"), QRectF(29.9, 95.2, 29.1, 15.1), kSilver));
    // Three words, one under the other, each centred in the box (blanks that
    // push a word to the next line would push the first one off centre).
    band.add(BandElement::label(QStringLiteral("ValorPorExtenso"), QRectF(31.2, 96.8, 25.9, 12.2),
        QStringLiteral("VALOR\nPOR\nEXTENSO"), arial(8), Qt::AlignHCenter)
                 .filled(kSilver));
    // The box is one line high but grows, so a long amount in words takes more lines.
    BandElement extenso = BandElement::field(QStringLiteral("QRMemo2"), QRectF(60.1, 97.1, 125.7, lineHeight(arial(8))),
        formText(forms, &Form::extenso), arial(8));
    band.add(std::move(extenso.grows().filled(Qt::white)));

    // The company name is read from the record once, so every form of the job repeats the same
    // sentence.
    BandElement acknowledgement = BandElement::memo(QStringLiteral("QRMemo1"), QRectF(29.9, 111.9, 157.7, 9.3),
        DuplicataAcknowledgement(empresa.nomeEmpresa), arial(8));
    band.add(std::move(acknowledgement.grows().filled(Qt::white)));

    band.add(label(29.6, 122.8, 0, QStringLiteral("Em:  ___/____/________"), arial(10)));
    band.add(label(29.6, 127.8, 38.6, QStringLiteral("DATA DO ACEITE"), arial(7), Qt::AlignHCenter));
    // The signature line's 100.5 to 187.5 span matches the caption's box below it (100.5 + 87.0).
    band.add(hLine(126.7, 100.5, 187.5));
    band.add(label(100.5, 127.8, 87.0, QStringLiteral("ASSINATURA DO SACADO"), arial(7), Qt::AlignHCenter));

    report.detail = std::move(band);
    // One band per title; an empty title list gives zero rows.
    report.rowCount = int(forms->size());
    // start returns a job; DuplicataDocument and BuildDuplicatas call document() on it for the
    // full layout.
    return report.start(printed);
}

Result<PrintDocument> DuplicataDocument(const DuplicataEmpresa& empresa, const QVector<Titulo>& titles,
    const QHash<int, DuplicataSacado>& payers, const QDateTime& printed)
{
    Result<PrintJob> job = DuplicataJob(empresa, titles, payers, printed);
    if (!job)
        return job.error();
    return job->document();
}

Result<PrintJob> StartDuplicatas(TDTM& dtm, const QVector<Titulo>& titles, const QDateTime& printed)
{
    // The company is taken from the parameters record as it stands when printing starts.
    const DuplicataEmpresa empresa = DuplicataEmpresa::read(dtm.qyParametros());
    Result<QHash<int, DuplicataSacado>> payers = ReadDuplicataPayers(dtm, titles);
    // A failed payer query stops the job before any layout.
    if (!payers)
        return payers.error();
    return DuplicataJob(empresa, titles, *payers, printed);
}

Result<PrintDocument> BuildDuplicatas(TDTM& dtm, const QVector<Titulo>& titles, const QDateTime& printed)
{
    Result<PrintJob> job = StartDuplicatas(dtm, titles, printed);
    if (!job)
        return job.error();
    return job->document();
}
