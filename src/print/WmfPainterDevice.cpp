/*
 * Acts as libwmf's device layer and turns each record the player plays into QPainter calls on the
 * painter held by the WmfCanvas in api->device_data. wmfDeviceLayer fills the player's function
 * table with this file's handlers and allocates the canvas and font callbacks. Each drawing
 * handler builds a QPainterPath, image or text from the record and paints it with the brush, pen
 * and colours of the record's device context. Handlers that draw dereference canvas->painter, so
 * it must be set before records are played. Decoded bitmaps live as heap QImages in bmp.data from
 * bmp_read until bmp_free, and every new clip region starts again from canvas->box.
 */
#include "print/WmfPainterDevice.h"

#include "print/MetafileShared.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <libwmf/defs.h>
#include <libwmf/ipa.h>
#include <libwmf/macro.h>

WmfCanvas* WmfCanvasOf(wmfAPI* api)
{
    // device_data holds the WmfCanvas constructed in wmfDeviceLayer; it stays null if the
    // allocation failed there.
    return static_cast<WmfCanvas*>(api->device_data);
}

QRectF WmfRect(const wmfD_Coord& tl, const wmfD_Coord& br)
{
    // Normalising keeps width and height positive when the corners come swapped: TL (10, 50) and
    // BR (30, 20) give x 10, y 20, width 20, height 30.
    return QRectF(QPointF(tl.x, tl.y), QPointF(br.x, br.y)).normalized();
}

namespace {

QColor colorOf(const wmfRGB* rgb)
{
    return QColor(rgb->r, rgb->g, rgb->b);
}

QPointF pointOf(const wmfD_Coord& c)
{
    return QPointF(c.x, c.y);
}

QPen penOf(wmfDC* dc)
{
    wmfPen* pen = WMF_DC_PEN(dc);
    // With no pen or a null style, the result is NoPen, so paintShape skips the outline.
    if (!pen || WMF_PEN_STYLE(pen) == PS_NULL)
        return QPen(Qt::NoPen);
    QPen qpen(colorOf(WMF_PEN_COLOR(pen)));
    // A pen of one device unit or less is a hairline, as on the screen.
    const double width = WMF_PEN_WIDTH(pen);
    // A width of 0 gives Qt's cosmetic pen, one device pixel at any scale. So a width of 1 stays a
    // hairline however large the picture is drawn, while a width of 3 grows with it.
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
    // Any style not listed above is drawn solid.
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
    // End caps and joins fall back to round for any value not listed.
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
    // bmp.data is either null or a QImage made by wmfBmpRead.
    return static_cast<QImage*>(bmp.data);
}

QBrush brushOf(wmfDC* dc)
{
    wmfBrush* brush = WMF_DC_BRUSH(dc);
    if (!brush)
        return QBrush(Qt::NoBrush);
    const QColor color = colorOf(WMF_BRUSH_COLOR(brush));
    // Unlisted hatch codes become a diagonal cross. A pattern brush uses its decoded bitmap, or
    // its colour when there is none, and any other style draws no fill.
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
    // WINDING selects the non-zero rule; every other value selects odd-even.
    return WMF_DC_POLYFILL(dc) == WINDING ? Qt::WindingFill : Qt::OddEvenFill;
}

// Fills and outlines a shape with the context's brush and pen; a hatched
// brush on an opaque background first fills the background colour.
void paintShape(wmfAPI* api, wmfDC* dc, const QPainterPath& path, bool fill = true)
{
    QPainter& p = *WmfCanvasOf(api)->painter;
    if (fill) {
        const QBrush brush = brushOf(dc);
        if (brush.style() != Qt::NoBrush) {
            // A pattern brush leaves gaps between its strokes. In opaque mode those gaps take the
            // background colour, so the background is filled first; solid and texture brushes
            // cover everything and skip this step.
            if (brush.style() != Qt::SolidPattern && brush.style() != Qt::TexturePattern && WMF_DC_OPAQUE(dc))
                p.fillPath(path, colorOf(WMF_DC_BACKGROUND(dc)));
            p.fillPath(path, brush);
        }
    }
    // The outline is stroked after the fill, so it stays on top of it.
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
    // The point is measured from the centre in units of the semi-axes, with y negated for a page
    // whose y grows downward. For the ellipse (0, 0, 200, 100), the point (200, 0) gives atan2(1,
    // 1) = 45 degrees, where the plain ray angle would be 26.6. A flat ellipse gives 0.
    return std::atan2(-(point.y() - c.y()) / b, (point.x() - c.x()) / a) * 180.0 / M_PI;
}

enum class ArcKind { Open, Pie, Chord };

void drawArcOf(wmfAPI* api, wmfDrawArc_t* arc, ArcKind kind)
{
    const QRectF ellipse = WmfRect(arc->TL, arc->BR);
    const QPointF centre = ellipse.center();
    // The player gives the ends relative to the centre.
    const double start = parameterAngle(ellipse, centre + pointOf(arc->start));
    const double end = parameterAngle(ellipse, centre + pointOf(arc->end));
    double sweep = end - start;
    // The sweep always runs counter-clockwise and lies in (0, 360]. From 300 to 30 it is -270 +
    // 360 = 90, and equal ends give a full ellipse.
    while (sweep <= 0)
        sweep += 360;
    QPainterPath arcPath;
    // The path starts at the arc's first end, not at the origin, so no stray line leads into it.
    arcPath.arcMoveTo(ellipse, start);
    arcPath.arcTo(ellipse, start, sweep);
    if (kind == ArcKind::Pie) {
        // The pie runs from the centre to the arc's start, along the arc, and closes back to the
        // centre; a chord closes the arc's two ends with a straight line. An open arc is stroked
        // only.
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
    path.addEllipse(WmfRect(arc->TL, arc->BR));
    paintShape(api, arc->dc, path);
}

void wmfLine(wmfAPI* api, wmfDrawLine_t* line)
{
    QPainterPath path(pointOf(line->from));
    path.lineTo(pointOf(line->to));
    // A line takes only the pen, never the brush.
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
    // Fewer than two points draw nothing.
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
    // All polygons share one path and one fill rule, so under odd-even filling an inner polygon
    // cuts a hole in an outer one. Polygons with fewer than two points are skipped.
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
    const QRectF box = WmfRect(r->TL, r->BR);
    // The record gives the corner ellipse's full width and height, while addRoundedRect takes
    // radii, so both are halved: 20 by 10 gives radii 10 and 5. If either is zero, the corners are
    // square.
    if (r->width > 0 && r->height > 0)
        path.addRoundedRect(box, r->width / 2, r->height / 2);
    else
        path.addRect(box);
    paintShape(api, r->dc, path);
}

void wmfPixel(wmfAPI* api, wmfDrawPixel_t* pixel)
{
    // The pixel is a rectangle of one pixel_width by pixel_height, in picture units, at the point.
    WmfCanvasOf(api)->painter->fillRect(
        QRectF(pointOf(pixel->pt), QSizeF(pixel->pixel_width, pixel->pixel_height)), colorOf(&pixel->color));
}

void wmfRegionPaint(wmfAPI* api, wmfPolyRectangle_t* rects)
{
    QPainterPath path;
    for (unsigned int i = 0; i < rects->count; ++i)
        path.addRect(WmfRect(rects->TL[i], rects->BR[i]));
    // A painted region takes the brush only, no outline.
    WmfCanvasOf(api)->painter->fillPath(path.simplified(), brushOf(rects->dc));
}

void wmfRegionFrame(wmfAPI* api, wmfPolyRectangle_t* rects)
{
    // Frames are painted with the brush, rects->width by rects->height thick.
    QPainterPath outer, inner;
    for (unsigned int i = 0; i < rects->count; ++i) {
        const QRectF box = WmfRect(rects->TL[i], rects->BR[i]);
        outer.addRect(box);
        // Each frame is its rectangle less the same rectangle inset by width and height. (0, 0,
        // 100, 50) with width 2 and height 3 leaves the inner rectangle (2, 3, 96, 44). The union
        // of all inner rectangles is cut from the union of all outer ones.
        inner.addRect(box.adjusted(rects->width, rects->height, -rects->width, -rects->height));
    }
    WmfCanvasOf(api)->painter->fillPath(outer.subtracted(inner), brushOf(rects->dc));
}

void wmfRegionClip(wmfAPI* api, wmfPolyRectangle_t* rects)
{
    WmfCanvas* canvas = WmfCanvasOf(api);
    // A new clip region replaces the old one, always inside the picture's box.
    canvas->painter->setClipRect(canvas->box, Qt::ReplaceClip);
    if (rects->count == 0)
        return;
    QPainterPath path;
    for (unsigned int i = 0; i < rects->count; ++i)
        path.addRect(WmfRect(rects->TL[i], rects->BR[i]));
    // The region is intersected with that box, so drawing never leaves it.
    canvas->painter->setClipPath(path, Qt::IntersectClip);
}

// A device-independent bitmap as the metafile holds it: the BMP file format
// without its 14-byte file header, which is put back for Qt's BMP reader.
void wmfBmpRead(wmfAPI*, wmfBMP_Read_t* read)
{
    read->bmp.data = nullptr;
    // Input too short for a header is refused, and bmp.data stays null, which wmfBmpDraw treats as
    // nothing to draw.
    if (!read->buffer || read->length < 16)
        return;
    const QByteArray dib(reinterpret_cast<const char*>(read->buffer), read->length);
    const quint32 headerSize = u32At(dib, 0);
    // A header no longer than the data keeps every header field read below inside the bytes.
    if (headerSize < 12 || headerSize > quint32(dib.size()))
        return;
    quint32 paletteBytes = 0;
    if (headerSize >= 40) {
        const quint16 bits = qFromLittleEndian<quint16>(dib.constData() + 14);
        const quint32 compression = u32At(dib, 16);
        quint32 colours = u32At(dib, 32);
        // With a colours count of zero, 8 bits or fewer mean a full palette: 8 bits give 256
        // colours, which is 1024 bytes.
        if (colours == 0 && bits <= 8)
            colours = 1u << bits;
        // The cap keeps colours * 4 far inside 32 bits.
        if (colours > 65536)
            return;
        // Compression 3 with a 40-byte header adds 12 bytes after the palette. Shorter headers
        // read bits at offset 10 and use three bytes per palette entry.
        paletteBytes = colours * 4 + (compression == 3 && headerSize == 40 ? 12 : 0);
    } else {
        const quint16 bits = qFromLittleEndian<quint16>(dib.constData() + 10);
        paletteBytes = bits <= 8 ? (1u << bits) * 3 : 0;
    }
    QByteArray file("BM");
    file.resize(14, '\0');
    qToLittleEndian<quint32>(quint32(14 + dib.size()), file.data() + 2); // the file's size
    // For 8 bits and a 40-byte header the pixels start at 14 + 40 + 1024 = 1078.
    qToLittleEndian<quint32>(14 + headerSize + paletteBytes, file.data() + 10); // where the pixels start
    file.append(dib);
    QImage image;
    if (!image.loadFromData(file, "BMP") || image.isNull())
        return;
    read->bmp.width = quint16(image.width());
    read->bmp.height = quint16(image.height());
    // The QImage is owned through bmp.data until wmfBmpFree deletes it.
    read->bmp.data = new QImage(std::move(image));
}

void wmfBmpFree(wmfAPI*, wmfBMP* bmp)
{
    delete imageOf(*bmp);
    // Clearing data keeps a later draw or free of the same bitmap from reaching the deleted image.
    bmp->data = nullptr;
}

void wmfBmpDraw(wmfAPI* api, wmfBMP_Draw_t* draw)
{
    const QImage* image = imageOf(draw->bmp);
    if (!image)
        return;
    const QRect crop(draw->crop.x, draw->crop.y, draw->crop.w, draw->crop.h);
    // The crop picks the source pixels, and each becomes pixel_width by pixel_height units on the
    // page: a 50 by 20 crop at 0.5 covers 25 by 10.
    const QRectF target(
        pointOf(draw->pt), QSizeF(crop.width() * draw->pixel_width, crop.height() * draw->pixel_height));
    WmfCanvasOf(api)->painter->drawImage(target, *image, crop);
}

QFont fontOf(wmfFont* font)
{
    // Font names are read as Latin-1, and without a font or name Arial is used. Every font is set
    // to 100 pixels and scaled when drawn, and a weight of 600 or more counts as bold.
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
    // An advance of 250 pixels at the 100-pixel size gives 2.5 per unit of height.
    return float(QFontMetricsF(fontOf(font)).horizontalAdvance(QString::fromLatin1(text)) / 100.0);
}

void wmfFontMap(wmfAPI*, wmfFont*)
{
    // Fonts are chosen by name when the text is drawn.
}

void wmfText(wmfAPI* api, wmfDrawText_t* text)
{
    QPainter& p = *WmfCanvasOf(api)->painter;
    wmfFont* font = WMF_DC_FONT(text->dc);
    const QString str = QString::fromLatin1(text->str);
    // In opaque mode the text's box, which may be turned with the text, is filled with the
    // background colour before the letters.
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
    // The 100-pixel font is scaled down to the record's height: a height of 12 gives a scale of
    // 0.12, and the text is drawn with its baseline at the translated point.
    p.scale(scale, scale);
    p.setFont(fontOf(font));
    p.setPen(colorOf(WMF_DC_TEXTCOLOR(text->dc)));
    p.drawText(QPointF(0, 0), str);
    p.restore();
}

// The device's open, close, begin and end steps have nothing to do on a painter.
void wmfNothing(wmfAPI*) { }

// Flood fills and raster operations need the pixels underneath, which a
// vector drawing does not have; user records carry nothing to draw.
void wmfNoFlood(wmfAPI*, wmfFlood_t*) { }
void wmfNoRop(wmfAPI*, wmfROP_Draw_t*) { }
void wmfNoUserData(wmfAPI*, wmfUserData_t*) { }

// libwmf declares functions of these names too (wmfFontMap,
// wmfStringWidth): inside this namespace the device layer's own are found.
void wmfDeviceLayer(wmfAPI* api)
{
    // Every handler the player calls through this table is set here, including the empty ones, so
    // all of its entries used below point into this file.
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

    // The canvas is built in memory from wmf_malloc with placement new; a null device_data or
    // font_data is what WmfPlayer checks after wmf_lite_create.
    api->device_data = wmf_malloc(api, sizeof(WmfCanvas));
    if (api->device_data)
        new (api->device_data) WmfCanvas();
    auto* fonts = static_cast<wmfFontData*>(wmf_malloc(api, sizeof(wmfFontData)));
    if (fonts) {
        // map does nothing and stringwidth measures with Qt, so the player places text with the
        // same font metrics that wmfText draws with.
        fonts->map = wmfFontMap;
        fonts->stringwidth = wmfStringWidth;
        fonts->user_data = nullptr;
    }
    api->font_data = fonts;
}

} // namespace

void WmfPainterDevice(wmfAPI* api)
{
    // WmfPlayer passes this function as options.function to wmf_lite_create and checks the device
    // and font data it leaves behind right after.
    wmfDeviceLayer(api);
}
