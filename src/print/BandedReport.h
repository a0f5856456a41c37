#pragma once

#include "print/PrintJob.h"
#include "print/ReportDocument.h"

#include <QDateTime>
#include <QList>
#include <QPointF>
#include <QString>
#include <functional>

// A banded report definition: an A4 page with margins, bands of fixed
// heights holding elements at millimetre positions, and a data row count.
// build() lays it out into a PrintDocument: the page-header bands at the top
// of every page, one detail band per row, the summary once after the last
// row, and a new page whenever the next band would cross the bottom margin.
// The summary never stands alone under the headers: when it does not fit
// under the last row, that row goes over with it.

// What a text source knows when its band is placed.
struct BandContext {
    int row = -1; // the data row of a detail band; -1 in other bands
    int page = 1; // the page being filled, from 1
    QDateTime printed; // when the build started (the same on every page)
};

using TextSource = std::function<QString(const BandContext&)>;

enum class Sizing {
    Fixed, // the design box, text clipped to it
    AutoWidth, // as wide as the text needs (never narrower than designed)
    Grows, // designed width, as high as the wrapped text needs
    // The designed box (or the room given): a text too wide for it, or when
    // it wraps too tall, steps its font down half a point at a time; only a
    // text that no legible size fits widens the box. Never cut.
    Fit,
};

// One element of a band. `design` holds the kind, name, box (millimetres
// from the band's top left corner), fixed text, font and drawing settings;
// `value`, when set, gives the text each time the band is placed.
struct BandElement {
    PrintElement design;
    TextSource value;
    Sizing sizing = Sizing::Fixed;
    double room = 0; // Fit: the height the text may take; 0: the box's own
    // The design name of an element above in the same band: when that one
    // grows, this one's top moves down as much and its bottom stays.
    QString below;

    static BandElement label(const QString& name, const QRectF& box, const QString& text, const FontSpec& font,
        Qt::Alignment alignment = Qt::AlignLeft);
    static BandElement field(const QString& name, const QRectF& box, TextSource value, const FontSpec& font,
        Qt::Alignment alignment = Qt::AlignLeft);
    // A memo: several lines, given with '\n' or '\r' between them; wraps at blanks.
    static BandElement memo(const QString& name, const QRectF& box, const QString& text, const FontSpec& font);
    static BandElement line(
        const QPointF& from, const QPointF& to, double penWidth = 0.2, Qt::PenStyle style = Qt::SolidLine);
    static BandElement rectangle(const QString& name, const QRectF& box, double penWidth = 0.2,
        const QColor& fill = QColor(), Qt::PenStyle style = Qt::SolidLine);
    // Stretched to the box; no picture draws nothing.
    static BandElement picture(const QString& name, const QRectF& box, const Picture& image = Picture());
    // prefix + "dd/MM/yyyy HH:mm:ss" of the build's moment.
    static BandElement printDateTime(const QString& name, const QRectF& box, const QString& prefix,
        const FontSpec& font, Qt::Alignment alignment = Qt::AlignRight);
    // prefix + the page number.
    static BandElement pageNumber(const QString& name, const QRectF& box, const QString& prefix, const FontSpec& font,
        Qt::Alignment alignment = Qt::AlignRight);

    BandElement& grows()
    {
        sizing = Sizing::Grows;
        design.wordWrap = true;
        return *this;
    }
    BandElement& autoWidth()
    {
        sizing = Sizing::AutoWidth;
        return *this;
    }
    // Fit (see Sizing::Fit); `roomHeight` lets a wrapping text grow downwards that far.
    BandElement& fits(double roomHeight = 0)
    {
        sizing = Sizing::Fit;
        room = roomHeight;
        return *this;
    }
    BandElement& flowsBelow(const QString& elementName)
    {
        below = elementName;
        return *this;
    }
    BandElement& wrap()
    {
        design.wordWrap = true;
        return *this;
    }
    BandElement& filled(const QColor& color)
    {
        design.fill = color;
        return *this;
    }
    BandElement& rotated(int degrees)
    {
        design.rotation = degrees;
        return *this;
    }
};

struct Band {
    QString name;
    double height = 0; // millimetres; a band grows when an element needs more
    QList<BandElement> elements;

    Band() = default;
    Band(QString bandName, double bandHeight)
        : name(std::move(bandName))
        , height(bandHeight)
    {
    }

    Band& add(BandElement element)
    {
        elements << std::move(element);
        return *this;
    }
    // The element of that design name, or nullptr (to fill it before a build).
    BandElement* find(const QString& name);
};

struct PageSetup {
    QSizeF paper = QSizeF(210, 297);
    double top = 3, bottom = 3, left = 5, right = 5;

    double bandWidth() const { return paper.width() - left - right; }
};

class BandedReport {
public:
    PageSetup page;
    QString title;
    QStringList notices; // passed on to the built document
    QList<Band> pageHeader; // at the top of every page, in order
    QList<Band> titleBands; // once, after the page header of the first page, before any detail
    Band detailHeader; // over the first detail row and again at the top of every later page of details
    Band detail; // one per data row
    int rowCount = 0;
    Band summary; // once after the last row; a zero height and no elements: none

    // Every page laid out.
    PrintDocument build(const QDateTime& printed = QDateTime::currentDateTime()) const;
    // The pages laid out as they are wanted (the preview, a long printout).
    PrintJob start(const QDateTime& printed = QDateTime::currentDateTime()) const;
    std::unique_ptr<PageSource> pages(const QDateTime& printed) const;
};
