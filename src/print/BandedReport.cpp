#include "print/BandedReport.h"

#include "common/BrazilianFormat.h"

#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <algorithm>
#include <deque>

namespace {

// Text is measured on a fixed high-resolution device, so layout never
// depends on the screen the program runs on.
constexpr double kMeasureDpi = 600.0;
constexpr double kMmPerPx = 25.4 / kMeasureDpi;

const QImage& measureDevice()
{
    static const QImage device = [] {
        QImage image(1, 1, QImage::Format_Mono);
        image.setDotsPerMeterX(qRound(kMeasureDpi / 0.0254));
        image.setDotsPerMeterY(qRound(kMeasureDpi / 0.0254));
        return image;
    }();
    return device;
}

// Measuring fonts is the costly part of a build; a report uses a handful,
// kept for the length of one build.
class FontMetricsCache {
public:
    const QFontMetricsF& metrics(const FontSpec& fontSpec)
    {
        for (const Entry& e : m_entries) {
            if (e.fontSpec == fontSpec)
                return e.metrics;
        }
        QFont font(fontSpec.family);
        font.setPointSizeF(fontSpec.pointSize);
        font.setBold(fontSpec.bold);
        m_entries.push_back(Entry { fontSpec, QFontMetricsF(font, &measureDevice()) });
        return m_entries.back().metrics;
    }

private:
    struct Entry {
        FontSpec fontSpec;
        QFontMetricsF metrics;
    };
    std::deque<Entry> m_entries; // references stay valid as it grows
};

PrintElement makeElement(ElementKind kind, const QString& name, const QRectF& box)
{
    PrintElement e;
    e.kind = kind;
    e.name = name;
    e.rect = box;
    return e;
}

// Places one band: resolves texts and sizes, returns the elements relative
// to the band's top left corner and the band's height.
double resolveBand(const Band& band, const BandContext& context, FontMetricsCache& fonts, QList<PrintElement>& out)
{
    double height = band.height;
    out.reserve(out.size() + band.elements.size());
    for (const BandElement& source : band.elements) {
        PrintElement e = source.design;
        if (source.value)
            e.text = source.value(context);
        if (e.kind == ElementKind::Text && source.sizing != Sizing::Fixed) {
            // Measured here, drawn later on devices whose hinting may widen the
            // text a little: such a box never cuts its text.
            e.clip = false;
            const QFontMetricsF& fm = fonts.metrics(e.font);
            if (source.sizing == Sizing::AutoWidth) {
                double width = 0;
                for (const QString& line : e.text.split(QLatin1Char('\n')))
                    width = std::max(width, fm.horizontalAdvance(line) * kMmPerPx);
                if (width > e.rect.width()) {
                    if (e.alignment & Qt::AlignRight)
                        e.rect.setLeft(e.rect.right() - width);
                    else
                        e.rect.setWidth(width);
                }
            } else {
                const QRectF bounds = fm.boundingRect(
                    QRectF(0, 0, e.rect.width() / kMmPerPx, 1e6), int(e.alignment) | Qt::TextWordWrap, e.text);
                e.rect.setHeight(std::max(e.rect.height(), bounds.height() * kMmPerPx));
            }
        }
        height = std::max(height, e.rect.bottom());
        out << std::move(e);
    }
    return height;
}

class Layout {
public:
    Layout(const BandedReport& report, const QDateTime& printed)
        : m_report(report)
    {
        m_context.printed = printed;
        m_bottom = report.page.paper.height() - report.page.bottom;
    }

    void startPage()
    {
        m_doc.pages.append(PrintPage());
        m_context.page = int(m_doc.pages.size());
        m_y = m_report.page.top;
        const int row = m_context.row;
        m_context.row = -1;
        for (const Band& band : m_report.pageHeader)
            place(band, false);
        if (m_inDetail)
            place(m_report.detailHeader, false);
        m_context.row = row;
        m_pageHasBody = false;
    }

    // Puts a band at the current height, on a new page when it does not fit
    // (unless the page holds nothing but its headers: it could not fit anywhere).
    void place(const Band& band, bool body)
    {
        m_scratch.clear();
        double height = resolveBand(band, m_context, m_fonts, m_scratch);
        if (body && m_pageHasBody && m_y + height > m_bottom + 1e-9) {
            startPage();
            m_scratch.clear();
            height = resolveBand(band, m_context, m_fonts, m_scratch);
        }
        const QPointF offset(m_report.page.left, m_y);
        QList<PrintElement>& target = m_doc.pages.last().elements;
        for (PrintElement& e : m_scratch) {
            e.rect.translate(offset);
            target << std::move(e);
        }
        m_y += height;
        if (body)
            m_pageHasBody = true;
    }

    PrintDocument run()
    {
        m_doc.title = m_report.title;
        m_doc.notices = m_report.notices;
        m_doc.pageSize = m_report.page.paper;
        startPage();
        for (const Band& band : m_report.titleBands)
            place(band, true);
        if (m_report.rowCount > 0 && !isEmpty(m_report.detailHeader)) {
            // The heading never stands alone at the foot of a page.
            m_context.row = 0;
            const double needed = measure(m_report.detailHeader) + measure(m_report.detail);
            if (m_pageHasBody && m_y + needed > m_bottom + 1e-9)
                startPage();
            m_context.row = -1;
            place(m_report.detailHeader, true);
            m_inDetail = true;
        }
        for (int row = 0; row < m_report.rowCount; ++row) {
            m_context.row = row;
            place(m_report.detail, true);
        }
        m_context.row = -1;
        m_inDetail = false;
        if (!isEmpty(m_report.summary))
            place(m_report.summary, true);
        return std::move(m_doc);
    }

private:
    static bool isEmpty(const Band& band) { return band.height <= 0 && band.elements.isEmpty(); }

    double measure(const Band& band)
    {
        QList<PrintElement> scratch;
        return resolveBand(band, m_context, m_fonts, scratch);
    }

    const BandedReport& m_report;
    BandContext m_context;
    PrintDocument m_doc;
    QList<PrintElement> m_scratch;
    FontMetricsCache m_fonts;
    double m_y = 0;
    double m_bottom = 0;
    bool m_pageHasBody = false;
    bool m_inDetail = false; // rows are being placed: a new page repeats the detail header
};

} // namespace

BandElement BandElement::label(
    const QString& name, const QRectF& box, const QString& text, const FontSpec& font, Qt::Alignment alignment)
{
    BandElement b;
    b.design = makeElement(ElementKind::Text, name, box);
    b.design.text = text;
    b.design.font = font;
    b.design.alignment = alignment | Qt::AlignTop;
    return b;
}

BandElement BandElement::field(
    const QString& name, const QRectF& box, TextSource value, const FontSpec& font, Qt::Alignment alignment)
{
    BandElement b = label(name, box, QString(), font, alignment);
    b.value = std::move(value);
    return b;
}

BandElement BandElement::memo(const QString& name, const QRectF& box, const QString& text, const FontSpec& font)
{
    QString lines = text;
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    BandElement b = label(name, box, lines, font);
    b.design.wordWrap = true;
    return b;
}

BandElement BandElement::line(const QPointF& from, const QPointF& to, double penWidth, Qt::PenStyle style)
{
    BandElement b;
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

PrintDocument BandedReport::build(const QDateTime& printed) const
{
    return Layout(*this, printed).run();
}
