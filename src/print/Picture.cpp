/*
 * Holds either a raster image or a shared vector drawing and paints whichever is set. Each
 * constructor sets only one of them, and size() and draw() check the drawing first.
 */
#include "print/Picture.h"

#include <QPainter>

Picture::Picture(QImage image)
    : m_image(std::move(image))
{
}

Picture::Picture(std::shared_ptr<const VectorDrawing> drawing)
    : m_drawing(std::move(drawing))
{
}

QSize Picture::size() const
{
    if (m_drawing)
        return m_drawing->size();
    return m_image.size();
}

void Picture::draw(QPainter& painter, const QRectF& target) const
{
    // Nothing is drawn for no picture or an empty target, and the painter is left untouched.
    if (isNull() || target.isEmpty())
        return;
    painter.save();
    if (m_drawing) {
        // The clip keeps the drawing's painting inside the target; restore() removes the clip
        // afterwards.
        painter.setClipRect(target, Qt::IntersectClip);
        m_drawing->draw(painter, target);
    } else {
        painter.drawImage(target, m_image);
    }
    painter.restore();
}

QImage Picture::toImage(const QSize& size, const QColor& background) const
{
    if (isNull() || size.isEmpty())
        return QImage();
    // The picture is stretched to fill the whole image, so a 300x100 logo drawn at 150x150 loses
    // its proportions.
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(background);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    draw(painter, QRectF(QPointF(0, 0), QSizeF(size)));
    return image;
}
