/*
 * Lays a banded report out into pages of positioned print elements. The BandElement factories
 * build design elements. `BandedReport::pages` hands a copy of the report to a Pager. On each
 * `next`, the Pager places the page header bands, the title bands still to come, the rows'
 * heading, detail rows and the summary. Each band passes through resolveBand, which evaluates text
 * sources and sizes texts with sizeText against fonts measured on a fixed-resolution image. A
 * PageMark (page, row, title band) records where the next page starts, and `seek` resumes from any
 * mark. Elements that never change are cached per band across pages.
 */
#include "print/BandedReport.h"

#include "common/BrazilianFormat.h"

#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QTextLayout>
#include <algorithm>
#include <array>
#include <deque>
#include <optional>
#include <vector>

namespace {

// Text is measured on a fixed high-resolution device, so layout never
// depends on the screen the program runs on.
constexpr double kMeasureDpi = kLayoutDotsPerInch;
constexpr double kMmPerPx = 25.4 / kMeasureDpi;

const QImage& measureDevice()
{
    // Built once: a 1 × 1 image whose dots per metre (dots per inch ÷ 0.0254) give it the layout
    // resolution, so fonts measured on it ignore the screen.
    static const QImage device = [] {
        QImage image(1, 1, QImage::Format_Mono);
        image.setDotsPerMeterX(qRound(kMeasureDpi / 0.0254));
        image.setDotsPerMeterY(qRound(kMeasureDpi / 0.0254));
        return image;
    }();
    return device;
}

PrintElement makeElement(ElementKind kind, const QString& name, const QRectF& box)
{
    PrintElement e;
    e.kind = kind;
    e.name = name;
    e.rect = box;
    return e;
}

// The smallest size a text steps down to before its box gives way instead.
constexpr double kSmallestPointSize = 4.0;

// Measuring fonts is the costly part of a build; a report uses a handful,
// kept for the length of one build.
class FontMeasure {
public:
    // The metrics and the rebuilt `m_font` both target the measuring device. This way
    // `breakLines`' QTextLayout and the cached advances measure alike. An advance of −1 marks a
    // character not yet measured.
    explicit FontMeasure(const FontSpec& font)
        : m_font(font.family)
    {
        m_font.setPointSizeF(font.pointSize);
        m_font.setBold(font.bold);
        m_metrics.emplace(m_font, &measureDevice());
        m_font = QFont(m_font, &measureDevice());
        m_advance.fill(-1);
    }

    const QFontMetricsF& metrics() const { return *m_metrics; }

    // Millimetres; most texts are told from their letters alone, the rest shaped.
    double width(const QString& line)
    {
        // Adds up cached per-character advances in pixels and converts the sum at the end. The
        // whole line is shaped instead as soon as a character lies beyond the cache.
        double sum = 0;
        for (const QChar c : line) {
            if (c.unicode() >= m_advance.size())
                return m_metrics->horizontalAdvance(line) * kMmPerPx;
            float& a = m_advance[c.unicode()];
            // Each character is measured once per font, on first use.
            if (a < 0)
                a = float(m_metrics->horizontalAdvance(c));
            sum += a;
        }
        // Kerning only narrows these fonts' pairs; near the edge the shaping decides.
        return sum * kMmPerPx;
    }
    // Full shaping, kerning included. sizeText uses it only for lines near their box's width.
    double shapedWidth(const QString& line) const { return m_metrics->horizontalAdvance(line) * kMmPerPx; }

    // The text broken at blanks into lines no wider than `widthMm`, as
    // QPainter would break it; each line also keeps its own breaks ('\n').
    QStringList breakLines(const QString& text, double widthMm, double* widest) const
    {
        // Explicit breaks are split first. Each paragraph is then wrapped to the width in pixels,
        // and its lines' natural widths set `widest`. An empty paragraph is given an empty line
        // here.
        QStringList lines;
        *widest = 0;
        QTextOption option;
        option.setWrapMode(QTextOption::WordWrap);
        for (const QString& paragraph : text.split(QLatin1Char('\n'))) {
            QTextLayout layout(paragraph, m_font, &measureDevice());
            layout.setTextOption(option);
            layout.beginLayout();
            for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
                line.setLineWidth(widthMm / kMmPerPx);
                QString part = paragraph.mid(line.textStart(), line.textLength());
                // Removes the blanks a line keeps at its break, so they neither print nor count.
                while (!part.isEmpty() && part.back().isSpace())
                    part.chop(1);
                *widest = std::max(*widest, line.naturalTextWidth() * kMmPerPx);
                lines << part;
            }
            layout.endLayout();
            if (paragraph.isEmpty())
                lines << QString();
        }
        return lines;
    }

    // How tall these lines stand, drawn one under another.
    double height(int lineCount) const
    {
        // An empty text counts as one line. Lines are stacked with leading between them, so 2
        // lines take 2 × height + 1 × leading.
        const double n = std::max(1, lineCount);
        return (n * m_metrics->height() + (n - 1) * m_metrics->leading()) * kMmPerPx;
    }

private:
    QFont m_font;
    std::optional<QFontMetricsF> m_metrics;
    // Covers codes 0 to 0x24F, that is Basic Latin through Latin Extended-B.
    std::array<float, 0x250> m_advance {}; // Latin letters, by code
};

class FontMetricsCache {
public:
    FontMeasure& measure(const FontSpec& fontSpec)
    {
        // A linear search on FontSpec equality; a build meets only a few fonts.
        for (Entry& e : m_entries) {
            if (e.fontSpec == fontSpec)
                return e.measure;
        }
        m_entries.push_back(Entry { fontSpec, FontMeasure(fontSpec) });
        return m_entries.back().measure;
    }

private:
    struct Entry {
        FontSpec fontSpec;
        FontMeasure measure;
    };
    std::deque<Entry> m_entries; // references stay valid as it grows
};

// Sizes a text to its box: lines broken at build (wrapping elements), the
// font stepped down while the text does not fit (Fit), the box grown or
// widened where the sizing lets it.
void sizeText(PrintElement& e, const BandElement& source, FontMetricsCache& fonts)
{
    const bool fit = source.sizing == Sizing::Fit;
    // The text may use the height of its box or the element's `room`, whichever is larger.
    const double room = std::max(e.rect.height(), source.room);
    for (;;) {
        // Looked up again on each pass, because the point size may have changed.
        FontMeasure& m = fonts.measure(e.font);
        double widest = 0;
        QStringList lines;
        if (e.wordWrap) {
            lines = m.breakLines(e.text, e.rect.width(), &widest);
        } else {
            lines = e.text.split(QLatin1Char('\n'));
            for (const QString& line : lines) {
                double w = m.width(line);
                // The quick sum is trusted up to 98% of the box width. Beyond that the line is
                // shaped. For example, in a 17 mm box a quick width of 16.8 mm (over 16.66) is
                // measured again with shaping.
                if (w > e.rect.width() * 0.98)
                    w = m.shapedWidth(line);
                widest = std::max(widest, w);
            }
        }
        const double height = m.height(int(lines.size()));
        const bool fits = widest <= e.rect.width() + 1e-6 && height <= room + 1e-6;
        // Fit steps down 0.5 pt at a time while the text overflows, stopping at 4 pt. For example,
        // 7 pt goes to 6.5, 6 … 4, and then the box has to give way instead.
        if (fit && !fits && e.font.pointSize - 0.5 >= kSmallestPointSize - 1e-9) {
            e.font.pointSize -= 0.5;
            continue;
        }
        // Only wrapped text keeps its broken lines for drawing.
        if (e.wordWrap)
            e.lines = lines;
        if (source.sizing == Sizing::Fixed)
            return;
        // Measured here, drawn later on other devices: such a box never cuts its text.
        e.clip = false;
        // A right-aligned box widens to the left and a centred one to both sides; any other widens
        // to the right. Grows never widens.
        if (widest > e.rect.width() && source.sizing != Sizing::Grows) {
            const double grow = widest - e.rect.width();
            if (e.alignment & Qt::AlignRight)
                e.rect.setLeft(e.rect.left() - grow);
            else if (e.alignment & Qt::AlignHCenter)
                e.rect.adjust(-grow / 2, 0, grow / 2, 0);
            else
                e.rect.setWidth(widest);
        }
        // The height only ever grows to fit the text, and not at all for AutoWidth.
        if (source.sizing != Sizing::AutoWidth)
            e.rect.setHeight(std::max(e.rect.height(), height));
        return;
    }
}

// Places one band: resolves texts and sizes, returns the elements relative
// to the band's top left corner and the band's height. Elements whose text
// and place never change are resolved once and kept in `constant`.
double resolveBand(const Band& band, const BandContext& context, FontMetricsCache& fonts,
    std::vector<std::optional<PrintElement>>& constant, QList<PrintElement>& out)
{
    // The band is as tall as its design height or its lowest element, whichever is greater.
    double height = band.height;
    // Marks where this band's elements begin in `out`, so that `below` looks only at this band.
    const qsizetype first = out.size();
    out.reserve(out.size() + band.elements.size());
    // The caller passes the same vector each time it resolves the same band; a slot filled once
    // stays filled.
    constant.resize(band.elements.size());
    for (qsizetype i = 0; i < band.elements.size(); ++i) {
        const BandElement& source = band.elements.at(i);
        if (constant[i]) {
            height = std::max(height, constant[i]->rect.bottom());
            out << *constant[i];
            continue;
        }
        PrintElement e = source.design;
        if (source.value)
            e.text = source.value(context);
        // The element drops by however far the named element, already resolved earlier in this
        // band, grew past its design bottom. It never rises. For example, a design bottom of 10
        // resolved to 13.5 moves this element 3.5 mm down.
        if (!source.below.isEmpty()) {
            for (qsizetype j = first; j < out.size(); ++j) {
                const PrintElement& above = out.at(j);
                if (above.name != source.below)
                    continue;
                for (const BandElement& design : band.elements) {
                    if (design.design.name == source.below) {
                        e.rect.setTop(e.rect.top() + std::max(0.0, above.rect.bottom() - design.design.rect.bottom()));
                        break;
                    }
                }
                break;
            }
        }
        // Empty texts are never measured, but they still lose clipping unless they are Fixed.
        if (e.kind == ElementKind::Text && (source.sizing != Sizing::Fixed || e.wordWrap) && !e.text.isEmpty())
            sizeText(e, source, fonts);
        else if (e.kind == ElementKind::Text && source.sizing != Sizing::Fixed)
            e.clip = false;
        height = std::max(height, e.rect.bottom());
        // Only elements without a text source and without `below` are the same on every row and
        // page.
        if (!source.value && source.below.isEmpty())
            constant[i] = e;
        out << std::move(e);
    }
    return height;
}

// Lays the report out one page at a time (see PageSource).
class Pager final : public PageSource {
public:
    Pager(std::shared_ptr<const BandedReport> report, const QDateTime& printed)
        : m_report(std::move(report))
    {
        m_context.printed = printed;
        // The last y a band may reach: the paper's height less the bottom margin.
        m_bottom = m_report->page.paper.height() - m_report->page.bottom;
        m_hasSummary = m_report->summary.height > 0 || !m_report->summary.elements.isEmpty();
        m_hasDetailHeader = m_report->detailHeader.height > 0 || !m_report->detailHeader.elements.isEmpty();
    }

    bool atEnd() const override { return m_done; }
    PageMark mark() const override { return m_mark; }
    void seek(const PageMark& mark) override
    {
        m_mark = mark;
        m_done = false;
    }
    // The clone shares the report but starts with its own mark and caches, not at this pager's
    // position.
    std::unique_ptr<PageSource> clone() const override { return std::make_unique<Pager>(m_report, m_context.printed); }

    PrintPage next() override
    {
        PrintPage page;
        m_context.page = m_mark.page;
        m_context.row = -1;
        // Every page starts at the top margin with its header bands, which are cached per band
        // index.
        m_y = m_report->page.top;
        for (qsizetype i = 0; i < m_report->pageHeader.size(); ++i)
            place(page, m_report->pageHeader.at(i), headerCache(i));
        int bodies = 0;
        int rows = 0;
        qsizetype lastStart = 0;
        double lastTop = 0;
        int row = m_mark.row;
        // The opening bands, once, flowing over as many pages as they need.
        const int titleBands = int(m_report->titleBands.size());
        // Resumes at the mark's title band. Once all title bands are placed, later pages skip
        // them.
        for (int band = m_mark.titleBand; band < titleBands; ++band) {
            m_scratch.clear();
            std::vector<std::optional<PrintElement>> cache;
            const double height = resolveBand(m_report->titleBands.at(band), m_context, m_fonts, cache, m_scratch);
            // `bodies > 0` lets the first body band of a page be placed even when it is too tall,
            // so a page is never left empty and paging always advances.
            if (bodies > 0 && m_y + height > m_bottom + 1e-9)
                return finishPage(std::move(page), row, band);
            append(page, height);
            ++bodies;
        }
        // The rows' heading over the first row of every page that holds rows,
        // never alone at the foot of a page.
        if (m_hasDetailHeader && row < m_report->rowCount) {
            m_scratch.clear();
            const double heading
                = resolveBand(m_report->detailHeader, m_context, m_fonts, m_detailHeaderCache, m_scratch);
            QList<PrintElement> headingElements = std::move(m_scratch);
            m_context.row = row;
            m_scratch.clear();
            const double first = resolveBand(m_report->detail, m_context, m_fonts, m_detailCache, m_scratch);
            m_context.row = -1;
            if (bodies > 0 && m_y + heading + first > m_bottom + 1e-9)
                return finishPage(std::move(page), row);
            // Restores the heading's elements, which the trial row replaced in `m_scratch`.
            m_scratch = std::move(headingElements);
            append(page, heading);
        }
        for (; row < m_report->rowCount; ++row) {
            m_context.row = row;
            m_scratch.clear();
            const double height = resolveBand(m_report->detail, m_context, m_fonts, m_detailCache, m_scratch);
            if (bodies > 0 && m_y + height > m_bottom + 1e-9)
                return finishPage(std::move(page), row);
            // Remembers the last row's place so the summary check can move it to the next page.
            lastStart = page.elements.size();
            lastTop = m_y;
            append(page, height);
            ++bodies;
            ++rows;
        }
        m_context.row = -1;
        if (m_hasSummary) {
            m_scratch.clear();
            const double height = resolveBand(m_report->summary, m_context, m_fonts, m_summaryCache, m_scratch);
            // When the summary will not fit and the page holds more than one row, the last row is
            // removed and `row` is stepped back. The next page then starts with that row, followed
            // by the summary. For example, rows 10–19 and an overflowing summary end the page
            // after row 18. With one row, the summary goes over alone.
            if (bodies > 0 && m_y + height > m_bottom + 1e-9) {
                // The total goes over with the last row at least.
                if (rows > 1) {
                    page.elements.erase(page.elements.begin() + lastStart, page.elements.end());
                    m_y = lastTop;
                    --row;
                }
                return finishPage(std::move(page), row);
            }
            append(page, height);
        }
        m_done = true;
        // A mark past every row and title band, so a later `seek` to it yields only headers and
        // the summary.
        m_mark = PageMark { m_mark.page + 1, m_report->rowCount, titleBands };
        return page;
    }

private:
    std::vector<std::optional<PrintElement>>& headerCache(qsizetype band)
    {
        // Grows lazily, one cache per page header band.
        if (m_headerCaches.size() <= size_t(band))
            m_headerCaches.resize(band + 1);
        return m_headerCaches[band];
    }

    void place(PrintPage& page, const Band& band, std::vector<std::optional<PrintElement>>& cache)
    {
        m_scratch.clear();
        append(page, resolveBand(band, m_context, m_fonts, cache, m_scratch));
    }

    void append(PrintPage& page, double height)
    {
        // Band elements are relative to the band, so they are shifted by the left margin and the
        // current y.
        const QPointF offset(m_report->page.left, m_y);
        page.elements.reserve(page.elements.size() + m_scratch.size());
        for (PrintElement& e : m_scratch) {
            e.rect.translate(offset);
            page.elements << std::move(e);
        }
        m_y += height;
    }

    // The page is full; the next starts at this row (and opening band, when
    // some are still to come).
    PrintPage finishPage(PrintPage page, int nextRow, int nextTitleBand = -1)
    {
        // −1 means the title bands are finished, so the mark points past all of them.
        m_mark = PageMark { m_mark.page + 1, nextRow,
            nextTitleBand >= 0 ? nextTitleBand : int(m_report->titleBands.size()) };
        return page;
    }

    std::shared_ptr<const BandedReport> m_report;
    BandContext m_context;
    FontMetricsCache m_fonts;
    QList<PrintElement> m_scratch;
    std::vector<std::vector<std::optional<PrintElement>>> m_headerCaches;
    std::vector<std::optional<PrintElement>> m_detailCache, m_summaryCache, m_detailHeaderCache;
    PageMark m_mark;
    double m_y = 0;
    double m_bottom = 0;
    bool m_hasSummary = false;
    bool m_hasDetailHeader = false;
    bool m_done = false;
};

} // namespace

BandElement BandElement::label(
    const QString& name, const QRectF& box, const QString& text, const FontSpec& font, Qt::Alignment alignment)
{
    BandElement b;
    b.design = makeElement(ElementKind::Text, name, box);
    b.design.text = text;
    b.design.font = font;
    // Text is always aligned to the top of its box, whatever alignment is passed.
    b.design.alignment = alignment | Qt::AlignTop;
    return b;
}

BandElement BandElement::field(
    const QString& name, const QRectF& box, TextSource value, const FontSpec& font, Qt::Alignment alignment)
{
    // A field is a label whose text comes from `value` at layout, starting empty.
    BandElement b = label(name, box, QString(), font, alignment);
    b.value = std::move(value);
    return b;
}

BandElement BandElement::memo(const QString& name, const QRectF& box, const QString& text, const FontSpec& font)
{
    QString lines = text;
    // CRLF is replaced before lone CR. In the other order, "\r\n" would become two breaks and add
    // a blank line.
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    BandElement b = label(name, box, lines, font);
    b.design.wordWrap = true;
    return b;
}

BandElement BandElement::line(const QPointF& from, const QPointF& to, double penWidth, Qt::PenStyle style)
{
    BandElement b;
    // The two points become the rect's top-left and bottom-right, which the line is drawn between.
    b.design = makeElement(ElementKind::Line, QString(), QRectF(from, to));
    b.design.penWidth = penWidth;
    b.design.penStyle = style;
    return b;
}

BandElement BandElement::rectangle(
    const QString& name, const QRectF& box, double penWidth, const QColor& fill, Qt::PenStyle style)
{
    BandElement b;
    b.design = makeElement(ElementKind::Rectangle, name, box);
    b.design.penWidth = penWidth;
    b.design.penStyle = style;
    b.design.fill = fill;
    return b;
}

BandElement BandElement::picture(const QString& name, const QRectF& box, const Picture& image)
{
    BandElement b;
    b.design = makeElement(ElementKind::Picture, name, box);
    b.design.picture = image;
    return b;
}

BandElement BandElement::printDateTime(
    const QString& name, const QRectF& box, const QString& prefix, const FontSpec& font, Qt::Alignment alignment)
{
    // The prefix is captured by value, so the field does not depend on the caller's string.
    return field(
        name, box, [prefix](const BandContext& c) { return prefix + FormatDateTime(c.printed); }, font, alignment);
}

BandElement BandElement::pageNumber(
    const QString& name, const QRectF& box, const QString& prefix, const FontSpec& font, Qt::Alignment alignment)
{
    return field(
        name, box, [prefix](const BandContext& c) { return prefix + QString::number(c.page); }, font, alignment);
}

BandElement* Band::find(const QString& elementName)
{
    for (BandElement& e : elements) {
        if (e.design.name == elementName)
            return &e;
    }
    return nullptr;
}

std::unique_ptr<PageSource> BandedReport::pages(const QDateTime& printed) const
{
    // The pager gets its own shared copy of the report, so later changes to this object do not
    // reach pages already being laid out.
    return std::make_unique<Pager>(std::make_shared<const BandedReport>(*this), printed);
}

PrintJob BandedReport::start(const QDateTime& printed) const
{
    return PrintJob(title, notices, page.paper, pages(printed));
}

PrintDocument BandedReport::build(const QDateTime& printed) const
{
    // Runs the print job over the pager to produce the whole document.
    return start(printed).document();
}
