#pragma once

#include <QImage>
#include <QSize>
#include <memory>

class QPainter;
class QRectF;

// A vector drawing that can paint itself stretched into any rectangle of any
// painter: a printer or a PDF receives lines, shapes and text, not pixels.
class VectorDrawing {
public:
    virtual ~VectorDrawing() = default;
    // The drawing's own size in screen pixels (96 per inch).
    virtual QSize size() const = 0;
    virtual void draw(QPainter& painter, const QRectF& target) const = 0;
};

// A logo picture for screens and printed pages: a raster image (JPEG,
// bitmap, GIF, icon) or a vector drawing (an enhanced or Windows metafile).
// Copies share the loaded picture.
class Picture {
public:
    Picture() = default;
    // A raster picture; a null image is no picture.
    Picture(QImage image); // NOLINT(google-explicit-constructor): every image is a picture
    explicit Picture(std::shared_ptr<const VectorDrawing> drawing);

    bool isNull() const { return m_image.isNull() && !m_drawing; }
    bool isVector() const { return bool(m_drawing); }
    // The raster's pixels, or the drawing's own size.
    QSize size() const;

    // Draws the picture stretched to the target; the painter's state is kept.
    void draw(QPainter& painter, const QRectF& target) const;
    // The picture at a size in pixels over a background (transparent by default).
    QImage toImage(const QSize& size, const QColor& background = QColor(Qt::transparent)) const;

private:
    QImage m_image;
    std::shared_ptr<const VectorDrawing> m_drawing;
};
