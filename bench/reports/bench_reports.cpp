// The titles report of 10,000 rows written to PDF, against drawing the same
// texts with a bare QPainter into a PDF; and the duplicatas of 10,000 open
// titles: the time to the first page shown (drawn as the preview draws it at
// 100 %) and to the saved PDF, each beside a bare QPainter drawing the same
// forms. Each run is a child process of its own, so its peak memory (VmHWM)
// and its font caches are its own; the time counted is from the rows loaded
// (the title list as the screen holds it) to the page drawn or the PDF
// closed. Median of five runs each.

#include "common/AmountInWords.h"
#include "common/BrazilianFormat.h"
#include "common/DocumentNumber.h"
#include "data/ParametersRecord.h"
#include "data/TDTM.h"
#include "payers/PayerStore.h"
#include "print/ReportRenderer.h"
#include "reports/ReportFrame.h"
#include "reports/ReportQueries.h"
#include "reports/TitlesReport.h"
#include "titles/DuplicataData.h"
#include "titles/DuplicataReport.h"
#include "titles/TitleStore.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Set by runDuplicatas when it succeeds and printed by runChild. A child process runs one mode, so
// the global serves only that run.
qint64 g_elapsed = 0; // the time a duplicata run counted

// The number of titles seeded and required. The report and the duplicatas both fail when the
// loaded count differs.
constexpr int kRows = 10000;
// Titles are spread over the payers as g % kPayers + 1, so each payer has five titles.
constexpr int kPayers = 2000;
constexpr int kRuns = 5;

// Reads the process's peak resident size in kB from Linux's /proc. "VmHWM:   123456 kB" becomes
// "123456 kB" after mid(6) and trimming, and the first space-separated field gives 123456. Returns
// -1 when the file cannot be read or has no such line.
long peakKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    }
    return -1;
}

// The bare drawing: the same texts at the same places, one page after another.
void drawBare(const CompanyHeader& company, const QList<TitleReportRow>& rows, const QString& path)
{
    QPdfWriter writer(path);
    writer.setResolution(600);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter p(&writer);
    // Device units per millimetre: at 600 dpi, 600 / 25.4 ≈ 23.6. box() scales every millimetre
    // rectangle by it.
    const double s = writer.logicalDpiX() / 25.4;
    const auto box = [s](double x, double y, double w, double h) { return QRectF(x * s, y * s, w * s, h * s); };
    QFont bold10(QStringLiteral("Arial"));
    bold10.setPointSizeF(10);
    bold10.setBold(true);
    QFont plain8(QStringLiteral("Arial"));
    plain8.setPointSizeF(8);
    QFont bold8 = plain8;
    bold8.setBold(true);
    QFont plain7(QStringLiteral("Arial"));
    plain7.setPointSizeF(7);
    const QString printed = QStringLiteral("Emissão: ") + FormatDateTime(QDateTime::currentDateTime());
    // Fifty rows a page, so 10,000 rows give 200 pages. runChild reports the same count with
    // (kRows + 49) / 50.
    const int perPage = 50;
    double total = 0;
    int page = 0;
    for (int i = 0; i < rows.size(); ++i) {
        const int slot = i % perPage;
        // The header is drawn whenever a page starts. newPage() is skipped for the first page,
        // which QPdfWriter already has open.
        if (slot == 0) {
            if (page > 0)
                writer.newPage();
            ++page;
            p.setFont(bold10);
            p.drawText(box(34.6, 4.6, 81.2, 4.5), Qt::AlignLeft | Qt::TextWordWrap, company.empresaText());
            p.drawText(box(5, 31.5, 200, 4.8), Qt::AlignHCenter, QStringLiteral("Títulos"));
            p.setFont(plain8);
            p.drawText(box(34.6, 9.9, 81.2, 19.3), Qt::AlignLeft | Qt::TextWordWrap, company.dadosText());
            p.setFont(plain7);
            p.drawText(box(179.1, 4.1, 24.3, 3.4), Qt::AlignRight, printed);
            p.drawText(box(188.9, 8.3, 14.6, 3.4), Qt::AlignRight, QStringLiteral("Pag: %1").arg(page));
            p.setFont(bold8);
            p.drawText(box(7.1, 37.8, 20.6, 3.6), Qt::AlignLeft, QStringLiteral("Número"));
            p.drawText(box(29.3, 37.8, 26, 3.6), Qt::AlignLeft, QStringLiteral("Tipo"));
            p.drawText(box(57.9, 37.8, 26, 3.6), Qt::AlignLeft, QStringLiteral("Data Entrada"));
            p.drawText(box(85.4, 37.8, 19, 3.6), Qt::AlignLeft, QStringLiteral("Vencimento"));
            p.drawText(box(105, 37.8, 72, 3.6), Qt::AlignLeft, QStringLiteral("Sacado"));
            p.drawText(box(182.5, 37.8, 20.9, 3.6), Qt::AlignRight, QStringLiteral("Valor"));
            p.setFont(plain8);
        }
        const TitleReportRow& r = rows.at(i);
        // Row tops step 5 mm from 43.4 mm. Slot 49 lands at 288.4 mm, just above the total line at
        // 290 mm.
        const double y = 43.4 + slot * 5.0;
        p.drawText(box(7.1, y, 20.6, 3.8), Qt::AlignLeft, r.numTitulo);
        p.drawText(box(29.3, y, 26, 3.8), Qt::AlignLeft, TitleKindWords(r.tipoTitulo));
        p.drawText(box(57.9, y, 26, 3.8), Qt::AlignLeft, ReportDateText(r.dataEntrada));
        p.drawText(box(85.4, y, 19, 3.8), Qt::AlignLeft, ReportDateText(r.vencimento));
        p.drawText(box(104.5, y, 72.2, 3.8), Qt::AlignLeft, r.nomeSacado);
        p.drawText(box(182.5, y, 20.9, 3.8), Qt::AlignRight, FormatAmount(r.valorTitulo));
        total += r.valorTitulo;
    }
    // The total is drawn once, on the last page only, after every row has been added to it.
    p.setFont(bold8);
    p.drawText(box(7.1, 290, 15, 3.8), Qt::AlignLeft, QStringLiteral("Total"));
    p.setFont(plain8);
    p.drawText(box(183.3, 290, 21.2, 3.8), Qt::AlignRight, FormatAmount(total));
    p.end();
}

// The duplicata forms drawn bare: the same boxes, lines and texts at the
// same places, two forms to a page, straight onto the painter.
class BareForms {
public:
    // m_s converts millimetres to device units at the painter's dpi. The font substitution is
    // process-wide and lets the "Lucida Console" fonts resolve to a monospace family that is
    // installed.
    BareForms(QPainter& p, double dpi)
        : m_p(p)
        , m_s(dpi / 25.4)
    {
        QFont::insertSubstitutions(QStringLiteral("Lucida Console"),
            { QStringLiteral("Liberation Mono"), QStringLiteral("DejaVu Sans Mono") });
        const auto font = [](const char* family, double size, bool bold = false) {
            QFont f(QString::fromLatin1(family));
            f.setPointSizeF(size);
            f.setBold(bold);
            return f;
        };
        // text() picks fonts by index: 0 to 4 are Arial 10, 9, 8, 7 and 6; 5 and 6 are Times New
        // Roman 8 and 6; 7 is bold Lucida Console 8 and 8 is plain Lucida Console 8.
        m_fonts = { font("Arial", 10), font("Arial", 9), font("Arial", 8), font("Arial", 7), font("Arial", 6),
            font("Times New Roman", 8), font("Times New Roman", 6), font("Lucida Console", 8, true),
            font("Lucida Console", 8) };
    }

    // Draws one form whose top sits top millimetres down the page. m_top is set first because
    // box() reads it for every rectangle, line and text that follows.
    void form(double top, const DuplicataEmpresa& e, const Titulo& t, const DuplicataSacado& s, const QString& words,
        const QString& issued)
    {
        m_top = top;
        // A 2-pixel line at 96 dpi is 2 × 25.4 / 96 ≈ 0.53 mm. Scaled by m_s, that is about 12.5
        // device units at 600 dpi and 2 at 96 dpi.
        QPen pen(Qt::black, 2 * 25.4 / 96 * m_s);
        m_p.setPen(pen);
        m_p.setBrush(Qt::white);
        for (const QRectF& r :
            { QRectF(0, 2.9, 188.4, 132.3), QRectF(2.1, 3.7, 38.4, 23.8), QRectF(42.1, 3.7, 145.8, 23.8),
                QRectF(2.1, 27.5, 145.3, 23.5), QRectF(148.2, 28.6, 39.7, 34.9), QRectF(29.6, 65.1, 158.2, 45.5) })
            m_p.drawRect(box(r));
        // The shaded box behind the "VALOR POR EXTENSO" caption, drawn over the white frames.
        m_p.setBrush(QColor(192, 192, 192));
        m_p.drawRect(box(QRectF(29.9, 95.2, 29.1, 15.1)));
        // Each line is x1, y1, x2, y2 in millimetres. A QRectF built from the two points keeps
        // them as topLeft and bottomRight, so mapping it through box() yields both ends, even for
        // zero-width vertical lines.
        const double lines[][4]
            = { { 58.7, 27.8, 58.7, 50.8 }, { 118.5, 27.3, 118.5, 50.3 }, { 2.4, 36.0, 118.6, 36.0 },
                  { 29.9, 36.2, 29.9, 50.8 }, { 86.3, 36.2, 86.3, 50.8 }, { 2.4, 43.4, 146.9, 43.4 },
                  { 21.4, 56.1, 21.4, 127.3 }, { 29.9, 95.2, 187.9, 95.2 }, { 100.5, 126.7, 187.5, 126.7 } };
        for (const auto& l : lines)
            m_p.drawLine(box(QRectF(QPointF(l[0], l[1]), QPointF(l[2], l[3]))).topLeft(),
                box(QRectF(QPointF(l[0], l[1]), QPointF(l[2], l[3]))).bottomRight());
        m_p.setPen(Qt::black);
        const int left = Qt::AlignLeft, centre = Qt::AlignHCenter, right = Qt::AlignRight;
        text(7, 44.2, 4.8, 89.4, e.nomeEmpresa);
        text(8, 44.2, 8.7, 89.4, e.endereco);
        text(8, 44.2, 13.0, 59.8, e.bairro);
        text(8, 106.1, 13.0, 27.5, e.cep, right);
        text(8, 44.2, 16.9, 89.4, e.cidade);
        text(8, 44.2, 20.6, 89.4, FormatCNPJ(e.cnpjEmpresa));
        text(4, 170.4, 4.8, 15.9, QStringLiteral("Data de Emissão:"), right);
        text(6, 170.7, 7.9, 15.6, issued, right);
        text(0, 22.8, 29.9, 30, QStringLiteral("FATURA"));
        text(0, 76.2, 29.9, 30, QStringLiteral("DUPLICATA"));
        text(0, 121.2, 33.9, 30, QStringLiteral("VENCIMENTO"));
        for (const double x : { 9.0, 66.1 })
            text(1, x, 37.3, 20, QStringLiteral("Valor R$"));
        for (const double x : { 36.5, 93.7 })
            text(1, x, 37.3, 20, QStringLiteral("Número"));
        // An absent amount gives an empty string, and text() then draws nothing in either value
        // box.
        const QString value = t.valorTitulo ? FormatAmount(*t.valorTitulo) : QString();
        text(5, 3.7, 45.2, 24.6, value, centre);
        text(5, 31.5, 45.2, 25.9, t.numTitulo, centre);
        text(5, 60.1, 45.2, 24.6, value, centre);
        text(5, 88.1, 45.2, 29.1, t.notaFiscal, centre);
        text(5, 119.6, 45.2, 26.5, FormatDate(t.vencimento), centre);
        text(2, 152.4, 39.7, 31.0, QStringLiteral("Para uso da     Instituição Financeira"), centre, 11.4);
        text(2, 29.6, 53.7, 150,
            QStringLiteral(
                "Desconto de                                                                                Até"));
        text(2, 29.6, 59.0, 60, QStringLiteral("Condições Especiais"));
        // A caption at (x, y) in a 30 mm box, and its value at (vx, vy) with width w. Empty values
        // are skipped by text().
        const struct {
            double x, y;
            const char* caption;
            double vx, vy, w;
            QString value;
        } payer[] = {
            { 31.8, 66.9, "Nome do Sacado:", 55.8, 66.7, 130.7, s.nomeSacado },
            { 31.8, 73.0, "Endereço:", 46.6, 73.0, 70.4, s.endereco },
            { 118.5, 72.8, "Complemento:", 138.1, 72.8, 48.4, s.complemento },
            { 31.8, 78.6, "Bairro:", 46.6, 78.6, 70.4, s.bairro },
            { 118.5, 78.3, "Município/UF:", 137.1, 78.3, 49.5, s.cidade + QLatin1Char('/') + s.estado },
            { 31.8, 83.9, "Praça de Pgto:", 52.1, 83.9, 64.8, s.cidade },
            { 118.5, 83.9, "Fone:", 126.5, 83.9, 34.4, s.fone },
            { 162.5, 83.9, "Cep:", 169.6, 83.9, 16.9, s.cep },
            { 31.8, 89.4, "Cnpj/Cpf: Nº:", 50.0, 89.4, 65.9, DuplicataPayerDocument(s.cpfCnpj) },
            { 118.5, 89.4, "Insc.Est/RG:", 136.0, 89.4, 50.5, s.inscEst },
        };
        for (const auto& item : payer) {
            text(2, item.x, item.y, 30, QString::fromUtf8(item.caption));
            text(2, item.vx, item.vy, item.w, item.value);
        }
        text(2, 31.2, 96.8, 25.9, QStringLiteral("VALOR\nPOR\nEXTENSO"), centre, 12.2);
        text(2, 60.1, 97.1, 125.7, words, left, 12.0);
        text(2, 29.9, 111.9, 157.7, DuplicataAcknowledgement(e.nomeEmpresa), left, 10.5);
        text(0, 29.6, 122.8, 60, QStringLiteral("Em:  ___/____/________"));
        text(3, 29.6, 127.8, 38.6, QStringLiteral("DATA DO ACEITE"), centre);
        text(3, 100.5, 127.8, 87.0, QStringLiteral("ASSINATURA DO SACADO"), centre);
        // Translates to the centre of the 4.2 × 32 mm strip, turns it a quarter counter-clockwise,
        // and draws in a rectangle with width and height swapped, centred on the origin, so the
        // caption reads upwards. save and restore undo the transform for the next form.
        m_p.save();
        const QRectF up = box(QRectF(22.0, 76.5, 4.2, 32.0));
        m_p.translate(up.center());
        m_p.rotate(-90);
        m_p.setFont(m_fonts[2]);
        m_p.drawText(QRectF(-up.height() / 2, -up.width() / 2, up.height(), up.width()), Qt::AlignHCenter,
            QStringLiteral("Assinatura do Emitente"));
        m_p.restore();
    }

private:
    // Maps millimetres on the form to device units, with a fixed 10 mm left margin and the form's
    // top offset. With m_top = 5, the point (0, 2.9) maps to (10 × m_s, 7.9 × m_s).
    QRectF box(const QRectF& mm) const
    {
        return QRectF((10 + mm.x()) * m_s, (m_top + mm.y()) * m_s, mm.width() * m_s, mm.height() * m_s);
    }
    // Empty texts are skipped, so no font change or layout is spent on them. Texts wrap within the
    // box, and the height defaults to 4 mm.
    void text(int font, double x, double y, double w, const QString& t, int align = Qt::AlignLeft, double h = 4.0)
    {
        if (t.isEmpty())
            return;
        m_p.setFont(m_fonts[size_t(font)]);
        m_p.drawText(box(QRectF(x, y, w, h)), align | Qt::TextWordWrap, t);
    }

    QPainter& m_p;
    double m_s;
    double m_top = 0;
    std::vector<QFont> m_fonts;
};

// The duplicatas: the engine as the screen runs it, or the bare drawing;
// up to the first page drawn at 96 dpi, or every page into a PDF.
bool runDuplicatas(TDTM& dtm, const QString& mode, const QString& path, int* pages)
{
    // The payers and the title list are loaded before the timer starts, matching a title list the
    // screen already holds. A count other than kRows fails the run.
    const Result<ActivePayers> payers = PayerStore(dtm).readActivePayers();
    if (!payers)
        return false;
    TitleStore store(dtm);
    store.namePayersFrom(*payers);
    const Result<QVector<Titulo>> titles = store.openTitles();
    if (!titles || titles->size() != kRows) {
        std::fprintf(stderr, "open titles failed\n");
        return false;
    }
    // The mode name picks the path: "dup-engine" or "dup-bare", each ending in "-first" for the
    // first page only or "-pdf" for the whole file.
    const bool firstPage = mode.endsWith(QLatin1String("-first"));
    QElapsedTimer timer;
    timer.start();
    if (mode.startsWith(QLatin1String("dup-engine"))) {
        const Result<PrintJob> job = StartDuplicatas(dtm, *titles);
        if (!job)
            return false;
        if (firstPage) {
            // The first page is rendered the way the preview shows it at 100 %, at 96 dpi; a null
            // image counts as failure.
            if (ReportRenderer::pageImage(job->page(0), job->pageSize(), 96).isNull())
                return false;
            *pages = 1;
        } else {
            const Result<bool> written = ReportRenderer::writePdf(*job, path);
            if (!written || !*written)
                return false;
            *pages = job->pageCount();
        }
    } else {
        // The bare path reads the same company fields and payer data as the engine, also inside
        // the timer.
        const DuplicataEmpresa empresa = DuplicataEmpresa::read(dtm.qyParametros());
        const Result<QHash<int, DuplicataSacado>> payers = ReadDuplicataPayers(dtm, *titles);
        if (!payers)
            return false;
        const QString issued = FormatDate(QDate::currentDate());
        // Two forms per page. Form i starts at 5 mm or 143.4 mm, and a new page begins before
        // every even index after 0. A title without an amount is worded as 0.0. A payer code
        // missing from the hash yields a default DuplicataSacado.
        const auto drawForms = [&](QPainter& p, BareForms& forms, const std::function<void()>& newPage, int count) {
            for (int i = 0; i < count; ++i) {
                const Titulo& t = titles->at(i);
                const Result<QString> words = AmountInWords(t.valorTitulo.value_or(0.0));
                if (!words)
                    return false;
                if (i > 0 && i % 2 == 0)
                    newPage();
                forms.form(5.0 + (i % 2) * 138.4, empresa, t, payers->value(t.codSacado.value_or(0)), *words, issued);
            }
            Q_UNUSED(p);
            return true;
        };
        if (firstPage) {
            // 794 × 1123 pixels is A4 at 96 dpi (210 mm × 96 / 25.4 ≈ 793.7). 3780 dots per metre
            // ≈ 96 dpi, so logicalDpiX() gives BareForms a scale of 96 / 25.4.
            QImage image(794, 1123, QImage::Format_RGB32);
            image.setDotsPerMeterX(3780);
            image.setDotsPerMeterY(3780);
            image.fill(Qt::white);
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing);
            BareForms forms(p, image.logicalDpiX());
            // Only the first two titles are drawn, the forms of page one, and the page-break
            // callback does nothing.
            if (!drawForms(
                    p, forms, [] {}, 2))
                return false;
            *pages = 1;
        } else {
            // The same A4 page at 600 dpi with no margins as drawBare, so the 10 mm form margin
            // comes from box() alone.
            QPdfWriter writer(path);
            writer.setResolution(600);
            writer.setPageSize(QPageSize(QPageSize::A4));
            writer.setPageMargins(QMarginsF(0, 0, 0, 0));
            QPainter p(&writer);
            BareForms forms(p, writer.logicalDpiX());
            if (!drawForms(
                    p, forms, [&writer] { writer.newPage(); }, int(titles->size())))
                return false;
            p.end();
            *pages = int(titles->size() + 1) / 2;
        }
    }
    g_elapsed = timer.elapsed();
    return true;
}

// Prints one line, "ms peakKb pages bytes", which runOnce parses. It returns nonzero on any
// failure, which runOnce treats as a failed run.
int runChild(const QString& mode, const QString& path)
{
    TDTM dtm;
    if (Status s = dtm.connect(); !s || !dtm.qyParametros().open().ok()) {
        std::fprintf(stderr, "cannot connect\n");
        return 1;
    }
    if (mode.startsWith(QLatin1String("dup-"))) {
        int pages = 0;
        if (!runDuplicatas(dtm, mode, path, &pages)) {
            std::fprintf(stderr, "duplicatas failed\n");
            return 1;
        }
        // The first-page modes write no file, so their byte count is 0.
        const qint64 bytes = QFile::exists(path) ? QFile(path).size() : 0;
        std::printf(
            "%lld %ld %d %lld\n", static_cast<long long>(g_elapsed), peakKb(), pages, static_cast<long long>(bytes));
        return 0;
    }
    // Loaded before the timer, with the default filter; every seeded title must come back.
    auto rows = LoadTitleReport(dtm, TitleReportFilter());
    if (!rows || rows->size() != kRows) {
        std::fprintf(stderr, "query failed or wrong row count\n");
        return 1;
    }
    const CompanyHeader company = CompanyHeader::read(dtm.qyParametros());
    QElapsedTimer timer;
    timer.start();
    int pages = 0;
    if (mode == QLatin1String("engine")) {
        auto doc = TitlesReportDocument(company, QStringLiteral("Títulos"), *rows);
        if (!doc || !ReportRenderer::writePdf(*doc, path).ok())
            return 1;
        pages = doc->pageCount();
    } else {
        drawBare(company, *rows, path);
        pages = (kRows + 49) / 50;
    }
    const qint64 ms = timer.elapsed();
    std::printf(
        "%lld %ld %d %lld\n", static_cast<long long>(ms), peakKb(), pages, static_cast<long long>(QFile(path).size()));
    return 0;
}

// Creates the database from varnel_template and fills it, then writes the Varnel.ini into home
// that names it. Each QSqlDatabase lives in its own block, so the handle is destroyed before
// removeDatabase drops that connection name.
bool setUpDatabase(const QString& name, const QString& home)
{
    {
        QSqlDatabase admin = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("bench_admin"));
        admin.setDatabaseName(QStringLiteral("postgres"));
        if (!admin.open()) {
            std::fprintf(stderr, "no server: %s\n", qPrintable(admin.lastError().text()));
            return false;
        }
        QSqlQuery q(admin);
        // The result of the drop is ignored, since the database usually does not exist yet. A
        // failed CREATE is what stops the setup.
        q.exec(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(name));
        if (!q.exec(QStringLiteral("CREATE DATABASE %1 TEMPLATE varnel_template").arg(name))) {
            std::fprintf(stderr, "%s\n", qPrintable(q.lastError().text()));
            return false;
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bench_admin"));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("bench_fill"));
        db.setDatabaseName(name);
        if (!db.open())
            return false;
        QSqlQuery q(db);
        // Entry times step 37 minutes from 2019-01-01. Amounts are (g × 7919 % 100000) / 100, so g
        // = 1 gives 79.19. The three inserts run in order and stop at the first failure.
        const bool ok = q.exec(QStringLiteral(
                            "INSERT INTO varnel.parametros (\"NOME_EMPRESA\", \"CNPJ_EMPRESA\", \"ENDERECO\", "
                            "\"BAIRRO\", \"CEP\", \"CIDADE\", \"ESTADO\") VALUES ('Comércio de Tecidos Aurora', "
                            "'11222333000181', 'RUA DAS PALMEIRAS, 120', 'CENTRO', '80010-000', 'CURITIBA', 'PR')"))
            && q.exec(QStringLiteral("INSERT INTO varnel.sacado (\"COD_SACADO\", \"NOME_SACADO\", \"CPF_CNPJ\", "
                                     "\"ENDERECO\", \"BAIRRO\", \"COMPLEMENTO\", \"CIDADE\", \"ESTADO\", \"FONE\", "
                                     "\"CEP\", \"INSCEST\", \"STATUS\") SELECT g, 'SACADO NÚMERO ' || g, "
                                     "lpad(g::text, 11, '0'), 'RUA DAS ACÁCIAS, ' || g, 'JARDIM AMÉRICA', 'SALA 2', "
                                     "'SÃO JOSÉ DOS CAMPOS', 'SP', '(12)3222-1000', '12245-000', '123.456', 'A' "
                                     "FROM generate_series(1, %1) g")
                          .arg(kPayers))
            && q.exec(QStringLiteral("INSERT INTO varnel.titulo (\"NUM_TITULO\", \"TIPO_TITULO\", \"DATA_ENTRADA\", "
                                     "\"VENCIMENTO\", \"VALOR_TITULO\", \"COD_SACADO\", \"STATUS\") "
                                     "SELECT 'T' || g, 'DP', "
                                     "timestamp '2019-01-01' + g * interval '37 minutes', "
                                     "date '2019-02-01' + g % 90, (g * 7919 % 100000) / 100.0, g % %2 + 1, 'A' "
                                     "FROM generate_series(1, %1) g")
                          .arg(kRows)
                          .arg(kPayers));
        if (!ok)
            std::fprintf(stderr, "%s\n", qPrintable(q.lastError().text()));
        db.close();
        if (!ok)
            return false;
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bench_fill"));
    QFile ini(home + QStringLiteral("/Varnel.ini"));
    if (!ini.open(QIODevice::WriteOnly))
        return false;
    // Written with CRLF line ends. Children inherit VARNEL_HOME, which points at this directory.
    ini.write(QStringLiteral("[Banco]\r\nBanco=%1\r\n").arg(name).toUtf8());
    return true;
}

void dropDatabase(const QString& name)
{
    {
        QSqlDatabase admin = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("bench_admin"));
        admin.setDatabaseName(QStringLiteral("postgres"));
        if (admin.open())
            QSqlQuery(admin).exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bench_admin"));
}

// ms = -1 marks a run that failed or printed an unreadable line.
struct Run {
    qint64 ms = -1;
    long peakKb = -1;
    int pages = 0;
    qint64 bytes = 0;
};

Run runOnce(const QString& mode, const QString& path)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Runs this same executable with "--child", the mode and the output path, so each run gets its
    // own memory peak and font caches. Its error output goes straight to this process's stderr.
    child.start(QCoreApplication::applicationFilePath(), { QStringLiteral("--child"), mode, path });
    Run run;
    // Waits up to ten minutes. A timeout or nonzero exit leaves the default Run, whose ms of -1
    // main treats as failure.
    if (!child.waitForFinished(600000) || child.exitCode() != 0)
        return run;
    const QList<QByteArray> parts = child.readAllStandardOutput().trimmed().split(' ');
    // Only a line of exactly four fields is taken; anything else keeps ms at -1.
    if (parts.size() == 4)
        run = Run { parts[0].toLongLong(), parts[1].toLong(), parts[2].toInt(), parts[3].toLongLong() };
    return run;
}

} // namespace

int main(int argc, char* argv[])
{
    // Painting and fonts need a QGuiApplication. The offscreen platform lets it start without a
    // display unless the caller chose a platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    // A child is recognised by exactly three arguments after the program name.
    if (args.size() == 4 && args.at(1) == QLatin1String("--child"))
        return runChild(args.at(2), args.at(3));

    QTemporaryDir home;
    qputenv("VARNEL_HOME", home.path().toUtf8());
    // The process id in the name keeps concurrent runs from dropping each other's databases.
    const QString name = QStringLiteral("bench_reports_%1").arg(QCoreApplication::applicationPid());
    if (!setUpDatabase(name, home.path())) {
        dropDatabase(name);
        return 1;
    }
    // Every mode once per round, the rounds in turn, so a busy moment of the
    // machine falls on all of them alike.
    const QStringList modes = { QStringLiteral("baseline"), QStringLiteral("engine"), QStringLiteral("dup-bare-first"),
        QStringLiteral("dup-engine-first"), QStringLiteral("dup-bare-pdf"), QStringLiteral("dup-engine-pdf") };
    // One list per mode, indexed like modes, so median[0] to median[5] below follow the order of
    // the modes list.
    std::vector<std::vector<Run>> runs(size_t(modes.size()));
    for (int round = 0; round < kRuns; ++round) {
        for (qsizetype m = 0; m < modes.size(); ++m) {
            const QString file = home.filePath(modes[m] + QStringLiteral(".pdf"));
            // Removed before each run, so a first-page run that writes nothing cannot report the
            // size of an earlier file.
            QFile::remove(file);
            const Run r = runOnce(modes[m], file);
            if (r.ms < 0) {
                std::fprintf(stderr, "%s run failed\n", qPrintable(modes[m]));
                dropDatabase(name);
                return 1;
            }
            runs[size_t(m)].push_back(r);
        }
    }
    dropDatabase(name);
    std::vector<Run> median;
    for (std::vector<Run>& list : runs) {
        // With five runs sorted by time, the middle one, index 2, supplies the time, pages and
        // bytes. The peak memory reported is the largest seen over all runs.
        std::sort(list.begin(), list.end(), [](const Run& a, const Run& b) { return a.ms < b.ms; });
        Run mid = list[list.size() / 2];
        for (const Run& r : list)
            mid.peakKb = std::max(mid.peakKb, r.peakKb);
        median.push_back(mid);
    }
    const auto line = [](const char* what, const Run& r) {
        std::printf("  %-26s: %6lld ms  peak %7ld kB  %d pages  %lld bytes\n", what, r.ms, r.peakKb, r.pages, r.bytes);
    };
    const auto ratio
        = [](const Run& engine, const Run& bare) { return bare.ms > 0 ? double(engine.ms) / double(bare.ms) : 0.0; };

    std::printf("titles report, %d rows to PDF (median of %d, rows already loaded)\n", kRows, kRuns);
    line("bare QPainter", median[0]);
    line("report engine", median[1]);
    std::printf("  time ratio engine/bare   : %.2f (target <= 1.50)\n", ratio(median[1], median[0]));
    std::printf("  peak memory ratio        : %.2f\n",
        median[0].peakKb > 0 ? double(median[1].peakKb) / double(median[0].peakKb) : 0.0);

    std::printf(
        "duplicatas, %d titles of %d payers (median of %d, title list already loaded)\n", kRows, kPayers, kRuns);
    line("first page, bare QPainter", median[2]);
    line("first page, engine", median[3]);
    // Printed as the engine's median time alone, not as a ratio to the bare drawing.
    std::printf("  first page shown         : %lld ms (target <= 500 ms whatever the count)\n", median[3].ms);
    line("saved PDF, bare QPainter", median[4]);
    line("saved PDF, engine", median[5]);
    std::printf("  time ratio engine/bare   : %.2f (target <= 1.50)\n", ratio(median[5], median[4]));
    std::printf("  peak memory ratio        : %.2f\n",
        median[4].peakKb > 0 ? double(median[5].peakKb) / double(median[4].peakKb) : 0.0);
    return 0;
}
