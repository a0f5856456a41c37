/*
 * Draws built report pages on any QPainter: the painter is first scaled so one unit is one dot at
 * kLayoutDotsPerInch, then PageDrawer turns each element's millimetres into those dots. drawPage
 * is the one path every output takes. drawDocument and drawJob call it once per sheet, asking the
 * paged device for a new page in between. writePdf runs drawJob on a QPdfWriter set to the layout
 * resolution inside a QSaveFile, and pageImage runs drawPage on a white QImage. PageDrawer keeps
 * the painter's pen and font between elements and sets them again only when they change.
 */
#include "print/ReportRenderer.h"

#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <algorithm>

namespace ReportRenderer {

namespace {

QPageSize pageSizeOf(const QSizeF& mm)
{
    // No name is given; the fuzzy orientation match lets the size be matched to a standard size in
    // either orientation.
    return QPageSize(mm, QPageSize::Millimeter, QString(), QPageSize::FuzzyOrientationMatch);
}

class PageDrawer {
public:
    // The painter must already map the layout frame onto its device (see drawPage).
    PageDrawer(QPainter& painter, double fontScale)
        : m_p(painter)
        , m_fontScale(fontScale)
    {
    }

    QRectF toDevice(const QRectF& mm) const
    {
        // Millimetres to layout dots at 600 / 25.4 ≈ 23.62 dots per millimetre: a box at x 10 mm
        // that is 30 mm wide starts at 236.2 dots and is 708.7 dots wide.
        return QRectF(mm.x() * m_scale, mm.y() * m_scaleY, mm.width() * m_scale, mm.height() * m_scaleY);
    }

    void setPen(const PrintElement& e)
    {
        // The width is in layout dots. The painter gets a new pen only when width or style differ
        // from the last line or border, or when m_hasPen was cleared because another pen took
        // over.
        const double width = e.penWidth * m_scale;
        if (m_hasPen && width == m_penWidth && e.penStyle == m_penStyle)
            return;
        // Black is the only pen colour; flat caps end a line exactly at its two points instead of
        // past them.
        QPen pen(Qt::black, width, e.penStyle, Qt::FlatCap, Qt::MiterJoin);
        m_p.setPen(pen);
        m_hasPen = true;
        m_penWidth = width;
        m_penStyle = e.penStyle;
    }

    void setFont(const FontSpec& fontSpec)
    {
        // The painter's font is kept while family, size and boldness equal the last one set.
        if (m_hasFont && fontSpec == m_font)
            return;
        QFont font(fontSpec.family);
        // The device turns points into its own dots; the frame's scale does the rest.
        font.setPointSizeF(fontSpec.pointSize * m_fontScale);
        font.setBold(fontSpec.bold);
        m_p.setFont(font);
        m_font = fontSpec;
        m_hasFont = true;
        m_hasPen = false; // the text pen replaces the line pen
    }

    void draw(const PrintElement& e)
    {
        QRectF box = toDevice(e.rect);
        // A remainder is used, so -90 and 270 count as turned, while -360 and 720 do not.
        const bool turned = e.rotation % 360 != 0;
        if (turned) {
            m_p.save();
            // The painter turns about the box's centre. The angle is negated because
            // QPainter::rotate() turns clockwise on a page whose y grows downward, while rotation
            // counts counter-clockwise.
            m_p.translate(box.center());
            m_p.rotate(-e.rotation);
            // A quarter turn swaps the box's sides in the turned frame. A box 200 dots wide and 50
            // high at 90 degrees becomes (-25, -100, 50, 200), so the text runs along the 50 page
            // dots and reads upward. A half turn keeps the size and only centres the box on the
            // origin.
            if (e.rotation % 180 != 0)
                box = QRectF(-box.height() / 2, -box.width() / 2, box.height(), box.width());
            else
                box.moveCenter(QPointF(0, 0));
        }
        switch (e.kind) {
        case ElementKind::Text:
            if (e.fill.isValid())
                m_p.fillRect(box, e.fill);
            if (!e.text.isEmpty()) {
                setFont(e.font);
                // Text needs only a black pen. After a line or border pen, a plain black pen is
                // set once and the line-pen cache is marked empty.
                if (m_hasPen) {
                    m_p.setPen(Qt::black);
                    m_hasPen = false;
                }
                // Lines broken at build are drawn as they are, never broken again.
                const bool wrap = e.wordWrap && e.lines.isEmpty();
                // With clip off, TextDontClip lets the text run past the box.
                m_p.drawText(box, int(e.alignment) | (wrap ? Qt::TextWordWrap : 0) | (e.clip ? 0 : Qt::TextDontClip),
                    e.lines.isEmpty() ? e.text : e.lines.join(QLatin1Char('\n')));
            }
            break;
        case ElementKind::Line:
            setPen(e);
            // A zero height gives a horizontal line and a zero width a vertical one.
            m_p.drawLine(box.topLeft(), box.bottomRight());
            break;
        case ElementKind::Rectangle:
            if (e.fill.isValid())
                m_p.fillRect(box, e.fill);
            if (e.penWidth > 0) {
                setPen(e);
                // No brush, so drawRect paints only the outline; any fill came from fillRect
                // above.
                m_p.setBrush(Qt::NoBrush);
                m_p.drawRect(box);
            }
            break;
        case ElementKind::Picture:
            e.picture.draw(m_p, box);
            break;
        }
        if (turned) {
            m_p.restore();
            // restore() brings back the pen and font from before save(), so neither cache matches
            // the painter any more.
            m_hasFont = m_hasPen = false;
        }
    }

private:
    QPainter& m_p;
    double m_fontScale = 1;
    static constexpr double m_scale = kLayoutDotsPerInch / 25.4;
    static constexpr double m_scaleY = m_scale;
    FontSpec m_font;
    bool m_hasFont = false;
    bool m_hasPen = false;
    double m_penWidth = 0;
    Qt::PenStyle m_penStyle = Qt::SolidLine;
};

} // namespace

void drawPage(QPainter& painter, const PrintPage& page)
{
    const QPaintDevice* device = painter.device();
    painter.save();
    // On a 96 dpi screen the factor is 0.16, so a 10 mm offset, which is 236.2 layout dots, lands
    // at 37.8 pixels. A PDF writer set to 600 dpi gets a factor of 1.
    painter.scale(device->logicalDpiX() / kLayoutDotsPerInch, device->logicalDpiY() / kLayoutDotsPerInch);
    // Point sizes are first turned into the device's dots and then shrunk by the frame's scale;
    // multiplying by 600 / device dpi undoes that. At 96 dpi, 10 pt becomes 62.5 pt, which is 83.3
    // frame dots and then 13.3 pixels: exactly 10 pt at 96 dpi.
    PageDrawer drawer(painter, kLayoutDotsPerInch / device->logicalDpiY());
    for (const PrintElement& e : page.elements)
        drawer.draw(e);
    // Leaves the caller's transform, pen and font as they were.
    painter.restore();
}

void drawDocument(QPainter& painter, QPagedPaintDevice& device, const PrintDocument& document)
{
    for (int i = 0; i < document.pageCount(); ++i) {
        // The device already holds the first sheet, so only each later page needs newPage() first.
        if (i > 0)
            device.newPage();
        drawPage(painter, document.pages.at(i));
    }
}

bool drawJob(QPainter& painter, QPagedPaintDevice& device, const PrintJob& job, const Progress& progress)
{
    return job.forEachPage([&](int index, const PrintPage& page) {
        if (index > 0)
            device.newPage();
        drawPage(painter, page);
        // The job can know fewer pages than it has drawn, so the known count is raised to the
        // pages done: page index 4 with 3 known reports 5 of 5. Without a progress callback the
        // run never stops.
        return !progress || progress(index + 1, std::max(job.pageCount(), index + 1), job.isComplete());
    });
}

Status writePdf(const PrintDocument& document, const QString& path)
{
    // No progress is passed, so the run cannot be cancelled and only the error case needs
    // handling.
    Result<bool> written = writePdf(PrintJob(document), path);
    if (!written)
        return written.error();
    return {};
}

Result<bool> writePdf(const PrintJob& job, const QString& path, const Progress& progress)
{
    const auto failed = [&path](const QString& detail) {
        return Error { QStringLiteral("Não foi possível gravar o arquivo %1").arg(path), detail };
    };
    // The QSaveFile writes to a temporary file, which commit() puts in place under the path.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return failed(file.errorString());
    bool finished = false;
    {
        QPdfWriter writer(&file);
        // At 600 dpi the writer's logical resolution equals the layout frame, so drawPage scales
        // by 1. Zero margins put the origin at the sheet's corner.
        writer.setResolution(int(kLayoutDotsPerInch));
        writer.setPageSize(pageSizeOf(job.pageSize()));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        writer.setTitle(job.title());
        writer.setCreator(QStringLiteral("Varnel"));
        QPainter painter;
        // Returning here leaves the QSaveFile uncommitted, so its temporary file is discarded.
        if (!painter.begin(&writer))
            return failed(QString());
        finished = drawJob(painter, writer, job, progress);
        // A failure to end is reported only for a finished run; a cancelled run is discarded below
        // either way.
        if (!painter.end() && finished)
            return failed(file.errorString());
    }
    if (!finished) {
        file.cancelWriting();
        return false;
    }
    if (!file.commit())
        return failed(file.errorString());
    return true;
}

QImage pageImage(const PrintDocument& document, int pageIndex, double dotsPerInch)
{
    // An index outside the pages gives a blank white page of the document's size.
    if (pageIndex < 0 || pageIndex >= document.pageCount())
        return pageImage(PrintPage(), document.pageSize, dotsPerInch);
    return pageImage(document.pages.at(pageIndex), document.pageSize, dotsPerInch);
}

QImage pageImage(const PrintPage& page, const QSizeF& mm, double dotsPerInch)
{
    // A4 at 96 dpi gives 210 / 25.4 × 96 = 793.7, rounded to 794, by 297 mm rounded to 1123
    // pixels.
    QImage image(
        qRound(mm.width() / 25.4 * dotsPerInch), qRound(mm.height() / 25.4 * dotsPerInch), QImage::Format_RGB32);
    // drawPage scales by the device's logical dpi, which is read from these values. 96 dpi is
    // stored as 3780 dots per metre and read back as 96, so the page fills the image exactly.
    image.setDotsPerMeterX(qRound(dotsPerInch / 0.0254));
    image.setDotsPerMeterY(qRound(dotsPerInch / 0.0254));
    // A new QImage's pixels are not initialised, so white is filled in as the paper.
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    drawPage(painter, page);
    return image;
}

} // namespace ReportRenderer
