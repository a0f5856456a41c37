// Enhanced metafiles (.emf): libemf2svg turns the records into SVG text,
// which QtSvg draws as vectors on any painter.

#include "print/Metafile.h"
#include "print/MetafileShared.h"

#include <QPainter>
#include <QSvgRenderer>
#include <emf2svg.h>
#include <uemf.h>
#include <uemf_safe.h>

namespace {

// libemf2svg trusts its input (an empty file crashes it): the file must
// start with the EMF header, and every record must lie inside the file and
// pass libUEMF's own record checks, up to the end-of-file record.
bool wellFormedEmf(const QByteArray& bytes)
{
    if (bytes.size() < qsizetype(sizeof(U_EMRHEADER)) || u32At(bytes, 0) != U_EMR_HEADER
        || u32At(bytes, offsetof(U_EMRHEADER, dSignature)) != U_ENHMETA_SIGNATURE)
        return false;
    qsizetype offset = 0;
    while (offset + 8 <= bytes.size()) {
        const quint32 type = u32At(bytes, offset);
        const quint32 size = u32At(bytes, offset + 4);
        if (size < 8 || size % 4 != 0 || size > quint64(bytes.size() - offset))
            return false;
        if (!U_emf_record_safe(bytes.constData() + offset))
            return false;
        if (type == U_EMR_EOF)
            return true;
        offset += size;
    }
    return false;
}

class SvgDrawing final : public VectorDrawing {
public:
    explicit SvgDrawing(const QByteArray& svg)
        : m_renderer(svg)
    {
    }
    bool isValid() const { return m_renderer.isValid() && !m_renderer.defaultSize().isEmpty(); }
    QSize size() const override { return m_renderer.defaultSize(); }
    void draw(QPainter& painter, const QRectF& target) const override { m_renderer.render(&painter, target); }

private:
    mutable QSvgRenderer m_renderer; // render() is not const, but draws without changing the drawing
};

} // namespace

Result<Picture> LoadEnhancedMetafile(const QByteArray& contents)
{
    if (!wellFormedEmf(contents))
        return NotAMetafile("EMF");
    QByteArray input = contents;
    generatorOptions options {};
    char emptyNamespace[] = "";
    options.nameSpace = emptyNamespace;
    options.verbose = false;
    options.emfplus = true;
    options.svgDelimiter = true;
    char* svg = nullptr;
    size_t svgLength = 0;
    const int converted = emf2svg(input.data(), size_t(input.size()), &svg, &svgLength, &options);
    const QByteArray svgText = svg ? QByteArray(svg, qsizetype(svgLength)) : QByteArray();
    std::free(svg);
    if (!converted || svgText.isEmpty())
        return NotAMetafile("EMF");
    auto drawing = std::make_shared<SvgDrawing>(svgText);
    if (!drawing->isValid())
        return NotAMetafile("EMF");
    return Picture(std::shared_ptr<const VectorDrawing>(std::move(drawing)));
}
