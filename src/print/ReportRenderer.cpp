#include "print/ReportRenderer.h"

#include <QFile>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

namespace ReportRenderer {

namespace {

QPageSize pageSizeOf(const PrintDocument& document)
{
    return QPageSize(document.pageSize, QPageSize::Millimeter, QString(), QPageSize::FuzzyOrientationMatch);
}

class PageDrawer {
public:
    explicit PageDrawer(QPainter& painter)
        : m_p(painter)
    {
        m_scale = painter.device()->logicalDpiX() / 25.4;
        m_scaleY = painter.device()->logicalDpiY() / 25.4;
    }

    QRectF toDevice(const QRectF& mm) const
    {
        return QRectF(mm.x() * m_scale, mm.y() * m_scaleY, mm.width() * m_scale, mm.height() * m_scaleY);
    }

    void setPen(const PrintElement& e)
    {
        const double width = e.penWidth * m_scale;
        if (m_hasPen && width == m_penWidth && e.penStyle == m_penStyle)
            return;
        QPen pen(Qt::black, width, e.penStyle, Qt::FlatCap, Qt::MiterJoin);
        m_p.setPen(pen);
        m_hasPen = true;
        m_penWidth = width;
        m_penStyle = e.penStyle;
    }

    void setFont(const FontSpec& fontSpec)
    {
        if (m_hasFont && fontSpec == m_font)
            return;
        QFont font(fontSpec.family);
        font.setPointSizeF(fontSpec.pointSize);
        font.setBold(fontSpec.bold);
        m_p.setFont(font);
        m_font = fontSpec;
        m_hasFont = true;
        m_hasPen = false; // the text pen replaces the line pen
    }

    void draw(const PrintElement& e)
    {
        QRectF box = toDevice(e.rect);
        const bool turned = e.rotation % 360 != 0;
        if (turned) {
            m_p.save();
            m_p.translate(box.center());
            m_p.rotate(-e.rotation);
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
                if (m_hasPen) {
                    m_p.setPen(Qt::black);
                    m_hasPen = false;
                }
                m_p.drawText(box,
                    int(e.alignment) | (e.wordWrap ? Qt::TextWordWrap : 0) | (e.clip ? 0 : Qt::TextDontClip), e.text);
            }
            break;
        case ElementKind::Line:
            setPen(e);
            m_p.drawLine(box.topLeft(), box.bottomRight());
            break;
        case ElementKind::Rectangle:
            if (e.fill.isValid())
                m_p.fillRect(box, e.fill);
            if (e.penWidth > 0) {
                setPen(e);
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
            m_hasFont = m_hasPen = false;
        }
    }

private:
    QPainter& m_p;
    double m_scale = 1;
    double m_scaleY = 1;
    FontSpec m_font;
    bool m_hasFont = false;
    bool m_hasPen = false;
    double m_penWidth = 0;
    Qt::PenStyle m_penStyle = Qt::SolidLine;
};

} // namespace

void drawPage(QPainter& painter, const PrintPage& page)
{
    PageDrawer drawer(painter);
    for (const PrintElement& e : page.elements)
        drawer.draw(e);
}

void drawDocument(QPainter& painter, QPagedPaintDevice& device, const PrintDocument& document)
{
    for (int i = 0; i < document.pageCount(); ++i) {
        if (i > 0)
            device.newPage();
        drawPage(painter, document.pages.at(i));
    }
}

Status writePdf(const PrintDocument& document, const QString& path)
{
    {
        // QPdfWriter says nothing when it cannot open its file; find out first.
        QFile probe(path);
        if (!probe.open(QIODevice::WriteOnly))
            return Error { QStringLiteral("Não foi possível gravar o arquivo %1").arg(path), probe.errorString() };
    }
    QPdfWriter writer(path);
    writer.setResolution(600);
    writer.setPageSize(pageSizeOf(document));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    writer.setTitle(document.title);
    writer.setCreator(QStringLiteral("Varnel"));
    QPainter painter;
    if (!painter.begin(&writer))
        return Error { QStringLiteral("Não foi possível gravar o arquivo %1").arg(path), QString() };
    drawDocument(painter, writer, document);
    if (!painter.end())
        return Error { QStringLiteral("Não foi possível gravar o arquivo %1").arg(path), QString() };
    return {};
}

QImage pageImage(const PrintDocument& document, int pageIndex, double dotsPerInch)
{
    const QSizeF mm = document.pageSize;
    QImage image(
        qRound(mm.width() / 25.4 * dotsPerInch), qRound(mm.height() / 25.4 * dotsPerInch), QImage::Format_RGB32);
    image.setDotsPerMeterX(qRound(dotsPerInch / 0.0254));
    image.setDotsPerMeterY(qRound(dotsPerInch / 0.0254));
    image.fill(Qt::white);
    if (pageIndex < 0 || pageIndex >= document.pageCount())
        return image;
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    drawPage(painter, document.pages.at(pageIndex));
    return image;
}

} // namespace ReportRenderer
