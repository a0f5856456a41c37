#include "common/Metafile.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>
#include <QtEndian>
#include <cmath>
#include <cstring>
#include <dlfcn.h>
#include <emf2svg.h>
#include <libwmf/api.h>
#include <libwmf/defs.h>
#include <libwmf/ipa.h>
#include <libwmf/macro.h>
#include <uemf.h>
#include <uemf_safe.h>

namespace {

// ---------------------------------------------------------------- EMF

quint32 u32At(const QByteArray& bytes, qsizetype offset)
{
    return qFromLittleEndian<quint32>(bytes.constData() + offset);
}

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

// ---------------------------------------------------------------- WMF
//
// libwmf plays the records (device contexts, objects, mapping modes) and
// calls a device layer for each thing drawn, in device units (points) inside
// the bounding box that its scan found. This device layer paints with
// QPainter, scaled so that box fills the target rectangle.

struct WmfCanvas {
    QPainter* painter = nullptr;
    QRectF box; // the scanned bounding box, device units
};

WmfCanvas* canvasOf(wmfAPI* api)
{
    return static_cast<WmfCanvas*>(api->device_data);
}

QColor colorOf(const wmfRGB* rgb)
{
    return QColor(rgb->r, rgb->g, rgb->b);
}

QPointF pointOf(const wmfD_Coord& c)
{
    return QPointF(c.x, c.y);
}

QRectF rectOf(const wmfD_Coord& tl, const wmfD_Coord& br)
{
    return QRectF(pointOf(tl), pointOf(br)).normalized();
}

QPen penOf(wmfDC* dc)
{
    wmfPen* pen = WMF_DC_PEN(dc);
    if (!pen || WMF_PEN_STYLE(pen) == PS_NULL)
        return QPen(Qt::NoPen);
    QPen qpen(colorOf(WMF_PEN_COLOR(pen)));
    // A pen of one device unit or less is a hairline, as on the screen.
    const double width = WMF_PEN_WIDTH(pen);
    qpen.setWidthF(width > 1.0 ? width : 0.0);
    switch (WMF_PEN_STYLE(pen)) {
    case PS_DASH:
        qpen.setStyle(Qt::DashLine);
        break;
    case PS_DOT:
    case PS_ALTERNATE:
        qpen.setStyle(Qt::DotLine);
        break;
    case PS_DASHDOT:
        qpen.setStyle(Qt::DashDotLine);
        break;
    case PS_DASHDOTDOT:
        qpen.setStyle(Qt::DashDotDotLine);
        break;
    default:
        qpen.setStyle(Qt::SolidLine);
    }
    switch (WMF_PEN_ENDCAP(pen)) {
    case PS_ENDCAP_SQUARE:
        qpen.setCapStyle(Qt::SquareCap);
        break;
    case PS_ENDCAP_FLAT:
        qpen.setCapStyle(Qt::FlatCap);
        break;
    default:
        qpen.setCapStyle(Qt::RoundCap);
    }
    switch (WMF_PEN_JOIN(pen)) {
    case PS_JOIN_BEVEL:
        qpen.setJoinStyle(Qt::BevelJoin);
        break;
    case PS_JOIN_MITER:
        qpen.setJoinStyle(Qt::MiterJoin);
        break;
    default:
        qpen.setJoinStyle(Qt::RoundJoin);
    }
    return qpen;
}

QImage* imageOf(const wmfBMP& bmp)
{
    return static_cast<QImage*>(bmp.data);
}

QBrush brushOf(wmfDC* dc)
{
    wmfBrush* brush = WMF_DC_BRUSH(dc);
    if (!brush)
        return QBrush(Qt::NoBrush);
    const QColor color = colorOf(WMF_BRUSH_COLOR(brush));
    switch (WMF_BRUSH_STYLE(brush)) {
    case BS_SOLID:
        return QBrush(color);
    case BS_HATCHED:
        switch (WMF_BRUSH_HATCH(brush)) {
        case HS_HORIZONTAL:
            return QBrush(color, Qt::HorPattern);
        case HS_VERTICAL:
            return QBrush(color, Qt::VerPattern);
        case HS_FDIAGONAL:
            return QBrush(color, Qt::FDiagPattern);
        case HS_BDIAGONAL:
            return QBrush(color, Qt::BDiagPattern);
        case HS_CROSS:
            return QBrush(color, Qt::CrossPattern);
        default:
            return QBrush(color, Qt::DiagCrossPattern);
        }
    case BS_PATTERN:
    case BS_DIBPATTERN:
    case BS_DIBPATTERNPT:
        if (const QImage* image = imageOf(*WMF_BRUSH_BITMAP(brush)))
            return QBrush(*image);
        return QBrush(color);
    default:
        return QBrush(Qt::NoBrush);
    }
}

Qt::FillRule fillRuleOf(wmfDC* dc)
{
    return WMF_DC_POLYFILL(dc) == WINDING ? Qt::WindingFill : Qt::OddEvenFill;
}

// Fills and outlines a shape with the context's brush and pen; a hatched
// brush on an opaque background first fills the background colour.
void paintShape(wmfAPI* api, wmfDC* dc, const QPainterPath& path, bool fill = true)
{
    QPainter& p = *canvasOf(api)->painter;
    if (fill) {
        const QBrush brush = brushOf(dc);
        if (brush.style() != Qt::NoBrush) {
            if (brush.style() != Qt::SolidPattern && brush.style() != Qt::TexturePattern && WMF_DC_OPAQUE(dc))
                p.fillPath(path, colorOf(WMF_DC_BACKGROUND(dc)));
            p.fillPath(path, brush);
        }
    }
    const QPen pen = penOf(dc);
    if (pen.style() != Qt::NoPen)
        p.strokePath(path, pen);
}

// GDI gives arc ends as points on rays from the centre; Qt wants angles of
// the ellipse's own parameter, counter-clockwise on the page.
double parameterAngle(const QRectF& ellipse, const QPointF& point)
{
    const QPointF c = ellipse.center();
    const double a = ellipse.width() / 2, b = ellipse.height() / 2;
    if (a <= 0 || b <= 0)
        return 0;
    return std::atan2(-(point.y() - c.y()) / b, (point.x() - c.x()) / a) * 180.0 / M_PI;
}

enum class ArcKind { Open, Pie, Chord };

void drawArcOf(wmfAPI* api, wmfDrawArc_t* arc, ArcKind kind)
{
    const QRectF ellipse = rectOf(arc->TL, arc->BR);
    const QPointF centre = ellipse.center();
    // The player gives the ends relative to the centre.
    const double start = parameterAngle(ellipse, centre + pointOf(arc->start));
    const double end = parameterAngle(ellipse, centre + pointOf(arc->end));
    double sweep = end - start;
    while (sweep <= 0)
        sweep += 360;
    QPainterPath arcPath;
    arcPath.arcMoveTo(ellipse, start);
    arcPath.arcTo(ellipse, start, sweep);
    if (kind == ArcKind::Pie) {
        QPainterPath pie;
        pie.moveTo(centre);
        pie.connectPath(arcPath);
        pie.closeSubpath();
        paintShape(api, arc->dc, pie);
    } else if (kind == ArcKind::Chord) {
        arcPath.closeSubpath();
        paintShape(api, arc->dc, arcPath);
    } else {
        paintShape(api, arc->dc, arcPath, false);
    }
}

void wmfPie(wmfAPI* api, wmfDrawArc_t* arc)
{
    drawArcOf(api, arc, ArcKind::Pie);
}

void wmfChord(wmfAPI* api, wmfDrawArc_t* arc)
{
    drawArcOf(api, arc, ArcKind::Chord);
}

void wmfArc(wmfAPI* api, wmfDrawArc_t* arc)
{
    drawArcOf(api, arc, ArcKind::Open);
}

void wmfEllipse(wmfAPI* api, wmfDrawArc_t* arc)
{
    QPainterPath path;
    path.addEllipse(rectOf(arc->TL, arc->BR));
    paintShape(api, arc->dc, path);
}

void wmfLine(wmfAPI* api, wmfDrawLine_t* line)
{
    QPainterPath path(pointOf(line->from));
    path.lineTo(pointOf(line->to));
    paintShape(api, line->dc, path, false);
}

QPolygonF polygonOf(const wmfD_Coord* points, int count)
{
    QPolygonF polygon;
    polygon.reserve(count);
    for (int i = 0; i < count; ++i)
        polygon << pointOf(points[i]);
    return polygon;
}

void wmfPolyLine(wmfAPI* api, wmfPolyLine_t* line)
{
    if (line->count < 2)
        return;
    QPainterPath path;
    path.addPolygon(polygonOf(line->pt, line->count));
    paintShape(api, line->dc, path, false);
}

void wmfPolygon(wmfAPI* api, wmfPolyLine_t* line)
{
    if (line->count < 2)
        return;
    QPainterPath path;
    path.setFillRule(fillRuleOf(line->dc));
    path.addPolygon(polygonOf(line->pt, line->count));
    path.closeSubpath();
    paintShape(api, line->dc, path);
}

void wmfPolyPolygon(wmfAPI* api, wmfPolyPoly_t* poly)
{
    QPainterPath path;
    path.setFillRule(fillRuleOf(poly->dc));
    for (int i = 0; i < poly->npoly; ++i) {
        if (poly->count[i] < 2)
            continue;
        path.addPolygon(polygonOf(poly->pt[i], poly->count[i]));
        path.closeSubpath();
    }
    paintShape(api, poly->dc, path);
}

void wmfRectangle(wmfAPI* api, wmfDrawRectangle_t* r)
{
    QPainterPath path;
    const QRectF box = rectOf(r->TL, r->BR);
    if (r->width > 0 && r->height > 0)
        path.addRoundedRect(box, r->width / 2, r->height / 2);
    else
        path.addRect(box);
    paintShape(api, r->dc, path);
}

void wmfPixel(wmfAPI* api, wmfDrawPixel_t* pixel)
{
    canvasOf(api)->painter->fillRect(
        QRectF(pointOf(pixel->pt), QSizeF(pixel->pixel_width, pixel->pixel_height)), colorOf(&pixel->color));
}

void wmfRegionPaint(wmfAPI* api, wmfPolyRectangle_t* rects)
{
    QPainterPath path;
    for (unsigned int i = 0; i < rects->count; ++i)
        path.addRect(rectOf(rects->TL[i], rects->BR[i]));
    // A painted region takes the brush only, no outline.
    canvasOf(api)->painter->fillPath(path.simplified(), brushOf(rects->dc));
}

void wmfRegionFrame(wmfAPI* api, wmfPolyRectangle_t* rects)
{
    // Frames are painted with the brush, rects->width by rects->height thick.
    QPainterPath outer, inner;
    for (unsigned int i = 0; i < rects->count; ++i) {
        const QRectF box = rectOf(rects->TL[i], rects->BR[i]);
        outer.addRect(box);
        inner.addRect(box.adjusted(rects->width, rects->height, -rects->width, -rects->height));
    }
    canvasOf(api)->painter->fillPath(outer.subtracted(inner), brushOf(rects->dc));
}

void wmfRegionClip(wmfAPI* api, wmfPolyRectangle_t* rects)
{
    WmfCanvas* canvas = canvasOf(api);
    // A new clip region replaces the old one, always inside the picture's box.
    canvas->painter->setClipRect(canvas->box, Qt::ReplaceClip);
    if (rects->count == 0)
        return;
    QPainterPath path;
    for (unsigned int i = 0; i < rects->count; ++i)
        path.addRect(rectOf(rects->TL[i], rects->BR[i]));
    canvas->painter->setClipPath(path, Qt::IntersectClip);
}

// A device-independent bitmap as the metafile holds it: the BMP file format
// without its 14-byte file header, which is put back for Qt's BMP reader.
void wmfBmpRead(wmfAPI*, wmfBMP_Read_t* read)
{
    read->bmp.data = nullptr;
    if (!read->buffer || read->length < 16)
        return;
    const QByteArray dib(reinterpret_cast<const char*>(read->buffer), read->length);
    const quint32 headerSize = u32At(dib, 0);
    if (headerSize < 12 || headerSize > quint32(dib.size()))
        return;
    quint32 paletteBytes = 0;
    if (headerSize >= 40) {
        const quint16 bits = qFromLittleEndian<quint16>(dib.constData() + 14);
        const quint32 compression = u32At(dib, 16);
        quint32 colours = u32At(dib, 32);
        if (colours == 0 && bits <= 8)
            colours = 1u << bits;
        if (colours > 65536)
            return;
        paletteBytes = colours * 4 + (compression == 3 && headerSize == 40 ? 12 : 0);
    } else {
        const quint16 bits = qFromLittleEndian<quint16>(dib.constData() + 10);
        paletteBytes = bits <= 8 ? (1u << bits) * 3 : 0;
    }
    QByteArray file("BM");
    file.resize(14, '\0');
    qToLittleEndian<quint32>(quint32(14 + dib.size()), file.data() + 2); // the file's size
    qToLittleEndian<quint32>(14 + headerSize + paletteBytes, file.data() + 10); // where the pixels start
    file.append(dib);
    QImage image;
    if (!image.loadFromData(file, "BMP") || image.isNull())
        return;
    read->bmp.width = quint16(image.width());
    read->bmp.height = quint16(image.height());
    read->bmp.data = new QImage(std::move(image));
}

void wmfBmpFree(wmfAPI*, wmfBMP* bmp)
{
    delete imageOf(*bmp);
    bmp->data = nullptr;
}

void wmfBmpDraw(wmfAPI* api, wmfBMP_Draw_t* draw)
{
    const QImage* image = imageOf(draw->bmp);
    if (!image)
        return;
    const QRect crop(draw->crop.x, draw->crop.y, draw->crop.w, draw->crop.h);
    const QRectF target(
        pointOf(draw->pt), QSizeF(crop.width() * draw->pixel_width, crop.height() * draw->pixel_height));
    canvasOf(api)->painter->drawImage(target, *image, crop);
}

QFont fontOf(wmfFont* font)
{
    QFont qfont(font && WMF_FONT_NAME(font) ? QString::fromLatin1(WMF_FONT_NAME(font)) : QStringLiteral("Arial"));
    qfont.setPixelSize(100);
    if (font) {
        qfont.setBold(WMF_FONT_WEIGHT(font) >= 600);
        qfont.setItalic(WMF_FONT_ITALIC(font) != 0);
        qfont.setUnderline(WMF_TEXT_UNDERLINE(font) != 0);
        qfont.setStrikeOut(WMF_TEXT_STRIKEOUT(font) != 0);
    }
    return qfont;
}

// The player places text with the width of the string at a height of one
// unit; a font of 100 pixels keeps the measure precise.
float wmfStringWidth(wmfAPI*, wmfFont* font, char* text)
{
    return float(QFontMetricsF(fontOf(font)).horizontalAdvance(QString::fromLatin1(text)) / 100.0);
}

void wmfFontMap(wmfAPI*, wmfFont*)
{
    // Fonts are chosen by name when the text is drawn.
}

void wmfText(wmfAPI* api, wmfDrawText_t* text)
{
    QPainter& p = *canvasOf(api)->painter;
    wmfFont* font = WMF_DC_FONT(text->dc);
    const QString str = QString::fromLatin1(text->str);
    if (WMF_DC_OPAQUE(text->dc)) {
        QPolygonF box;
        box << pointOf(text->bbox.TL) << pointOf(text->bbox.TR) << pointOf(text->bbox.BR) << pointOf(text->bbox.BL);
        QPainterPath path;
        path.addPolygon(box);
        p.fillPath(path, colorOf(WMF_DC_BACKGROUND(text->dc)));
    }
    p.save();
    p.translate(pointOf(text->pt));
    if (font)
        p.rotate(-WMF_TEXT_ANGLE(font) * 180.0 / M_PI);
    const double scale = text->font_height / 100.0;
    p.scale(scale, scale);
    p.setFont(fontOf(font));
    p.setPen(colorOf(WMF_DC_TEXTCOLOR(text->dc)));
    p.drawText(QPointF(0, 0), str);
    p.restore();
}

void wmfNothing(wmfAPI*) { }

// Flood fills and raster operations need the pixels underneath, which a
// vector drawing does not have; user records carry nothing to draw.
void wmfNoFlood(wmfAPI*, wmfFlood_t*) { }
void wmfNoRop(wmfAPI*, wmfROP_Draw_t*) { }
void wmfNoUserData(wmfAPI*, wmfUserData_t*) { }

// Called by wmf_lite_create: the device layer's functions and data.
void wmfDeviceLayer(wmfAPI* api)
{
    auto* fr = static_cast<wmfFunctionReference*>(api->function_reference);
    fr->device_open = wmfNothing;
    fr->device_close = wmfNothing;
    fr->device_begin = wmfNothing;
    fr->device_end = wmfNothing;
    fr->flood_interior = wmfNoFlood;
    fr->flood_exterior = wmfNoFlood;
    fr->draw_pixel = wmfPixel;
    fr->draw_pie = wmfPie;
    fr->draw_chord = wmfChord;
    fr->draw_arc = wmfArc;
    fr->draw_ellipse = wmfEllipse;
    fr->draw_line = wmfLine;
    fr->poly_line = wmfPolyLine;
    fr->draw_polygon = wmfPolygon;
    fr->draw_polypolygon = wmfPolyPolygon;
    fr->draw_rectangle = wmfRectangle;
    fr->rop_draw = wmfNoRop;
    fr->bmp_draw = wmfBmpDraw;
    fr->bmp_read = wmfBmpRead;
    fr->bmp_free = wmfBmpFree;
    fr->draw_text = wmfText;
    fr->udata_init = wmfNoUserData;
    fr->udata_copy = wmfNoUserData;
    fr->udata_set = wmfNoUserData;
    fr->udata_free = wmfNoUserData;
    fr->region_frame = wmfRegionFrame;
    fr->region_paint = wmfRegionPaint;
    fr->region_clip = wmfRegionClip;

    api->device_data = wmf_malloc(api, sizeof(WmfCanvas));
    if (api->device_data)
        new (api->device_data) WmfCanvas();
    auto* fonts = static_cast<wmfFontData*>(wmf_malloc(api, sizeof(wmfFontData)));
    if (fonts) {
        fonts->map = wmfFontMap;
        fonts->stringwidth = wmfStringWidth;
        fonts->user_data = nullptr;
    }
    api->font_data = fonts;
}

// libUEMF, which libemf2svg brings into the process, exports a wmf_free of
// its own for its WMF writer. libwmf's player calls wmf_free through the
// process's symbol table and crashes if it reaches libUEMF's: the link order
// puts libwmflite first, and this refuses WMF files rather than crash should
// that order ever change.
bool wmfPlayerUsable()
{
    static const bool usable = [] {
        Dl_info info;
        void* found = dlsym(RTLD_DEFAULT, "wmf_free");
        return found && dladdr(found, &info) != 0 && info.dli_fname
            && std::strstr(info.dli_fname, "libwmflite") != nullptr;
    }();
    return usable;
}

// One run of libwmf's player over the file: created, opened and scanned;
// play() then draws. The player keeps pointers into the bytes, which the
// caller keeps alive.
class WmfPlayer {
public:
    explicit WmfPlayer(const QByteArray& bytes)
    {
        wmfAPI_Options options;
        std::memset(&options, 0, sizeof options);
        options.function = wmfDeviceLayer;
        const unsigned long flags = WMF_OPT_FUNCTION | WMF_OPT_IGNORE_NONFATAL | WMF_OPT_NO_ERROR | WMF_OPT_NO_DEBUG;
        if (wmf_lite_create(&m_api, flags, &options) != wmf_E_None || !m_api || !m_api->device_data
            || !m_api->font_data) {
            m_ok = false;
            return;
        }
        auto* data = reinterpret_cast<unsigned char*>(const_cast<char*>(bytes.constData()));
        m_ok = wmf_mem_open(m_api, data, long(bytes.size())) == wmf_E_None && wmf_scan(m_api, 0, &m_box) == wmf_E_None
            && m_api->err == wmf_E_None && m_box.BR.x > m_box.TL.x && m_box.BR.y > m_box.TL.y;
    }
    ~WmfPlayer()
    {
        if (m_api)
            wmf_lite_destroy(m_api);
    }
    WmfPlayer(const WmfPlayer&) = delete;
    WmfPlayer& operator=(const WmfPlayer&) = delete;

    bool ok() const { return m_ok; }
    QRectF box() const { return rectOf(m_box.TL, m_box.BR); }

    // Plays the records onto the painter, already mapped to device units.
    bool play(QPainter& painter)
    {
        WmfCanvas* canvas = canvasOf(m_api);
        canvas->painter = &painter;
        canvas->box = box();
        const bool played = wmf_play(m_api, 0, &m_box) == wmf_E_None && m_api->err == wmf_E_None;
        canvas->painter = nullptr;
        return played;
    }

private:
    wmfAPI* m_api = nullptr;
    wmfD_Rect m_box {};
    bool m_ok = false;
};

class WmfDrawing final : public VectorDrawing {
public:
    WmfDrawing(QByteArray bytes, const QRectF& box)
        : m_bytes(std::move(bytes))
        , m_box(box)
    {
    }
    // Device units are points: 96 screen pixels to 72 of them.
    QSize size() const override { return (m_box.size() * 96.0 / 72.0).toSize().expandedTo(QSize(1, 1)); }
    void draw(QPainter& painter, const QRectF& target) const override
    {
        WmfPlayer player(m_bytes);
        if (!player.ok())
            return;
        painter.save();
        painter.translate(target.topLeft());
        painter.scale(target.width() / m_box.width(), target.height() / m_box.height());
        painter.translate(-m_box.topLeft());
        painter.setClipRect(m_box, Qt::IntersectClip);
        player.play(painter);
        painter.restore();
    }

private:
    QByteArray m_bytes;
    QRectF m_box;
};

Error notAMetafile(const char* kind)
{
    return Error { QStringLiteral("O arquivo não é um metarquivo %1 válido: está danificado ou é de outro tipo.")
                       .arg(QLatin1String(kind)),
        QString() };
}

} // namespace

Result<Picture> LoadEnhancedMetafile(const QByteArray& contents)
{
    if (!wellFormedEmf(contents))
        return notAMetafile("EMF");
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
        return notAMetafile("EMF");
    auto drawing = std::make_shared<SvgDrawing>(svgText);
    if (!drawing->isValid())
        return notAMetafile("EMF");
    return Picture(std::shared_ptr<const VectorDrawing>(std::move(drawing)));
}

Result<Picture> LoadWindowsMetafile(const QByteArray& contents)
{
    if (!wmfPlayerUsable())
        return Error { QStringLiteral("Este programa foi montado sem um leitor de metarquivos WMF utilizável."),
            QStringLiteral("wmf_free não vem de libwmflite") };
    QRectF box;
    {
        WmfPlayer player(contents);
        if (!player.ok())
            return notAMetafile("WMF");
        // A full play once, so that a file that breaks while drawing is
        // refused now rather than on every page.
        QImage probe(1, 1, QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&probe);
        if (!player.play(painter))
            return notAMetafile("WMF");
        box = player.box();
    }
    return Picture(std::shared_ptr<const VectorDrawing>(std::make_shared<WmfDrawing>(contents, box)));
}
