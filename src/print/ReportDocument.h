#pragma once

#include "print/Picture.h"

#include <QColor>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <memory>

// A built report: pages of elements placed in millimetres from the page's top
// left corner, with their final texts. It is computed once from the band
// definitions and the data rows, then drawn as often as needed (preview,
// printer, PDF) by ReportRenderer, and read by tests without any pixels.

// Texts are measured at build and drawn on every device in a frame of this
// many dots per inch, scaled to the device: the letters take the same room
// on a 96 dpi screen, at any zoom, on a printer and in a PDF, so a text
// measured to fit its box fits on the screen too.
constexpr double kLayoutDotsPerInch = 600.0;

struct FontSpec {
    QString family = QStringLiteral("Arial");
    double pointSize = 10.0;
    bool bold = false;

    bool operator==(const FontSpec&) const = default;
};

enum class ElementKind {
    Text, // a label or memo: text in a box
    Line, // from rect.topLeft() to rect.bottomRight() (a zero width or height)
    Rectangle, // border and fill
    Picture, // a picture (raster or vector) stretched to the box
};

struct PrintElement {
    ElementKind kind = ElementKind::Text;
    QString name; // the design name ("QrEmpresa"); empty for anonymous parts
    QRectF rect; // millimetres, page coordinates
    QString text; // lines separated by '\n'
    // The lines as the build broke the text to its box (drawn one under the
    // other and never broken again, so every device shows the same lines);
    // empty: the text as it stands.
    QStringList lines;
    FontSpec font;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignTop;
    bool wordWrap = false; // break at blanks inside the box's width
    bool clip = true; // text cut at the box; off where the box was sized to the text
    QColor fill; // invalid: transparent
    double penWidth = 0.2; // millimetres; lines and borders
    Qt::PenStyle penStyle = Qt::SolidLine;
    int rotation = 0; // degrees counter-clockwise, text and pictures (90: reads upwards)
    Picture picture;
};

struct PrintPage {
    QList<PrintElement> elements;

    // Every element with that design name, in drawing order.
    QList<const PrintElement*> named(const QString& name) const;
    // The first element with that name, or nullptr.
    const PrintElement* find(const QString& name) const;
    // The texts of all text elements, in drawing order.
    QStringList texts() const;
};

struct PrintDocument {
    QString title; // print job and preview title
    // What the user is told about this printout when it is shown or written
    // (a logo that could not be read and was left out), one text per matter.
    QStringList notices;
    QSizeF pageSize = QSizeF(210, 297); // millimetres, portrait A4
    QList<PrintPage> pages;

    int pageCount() const { return int(pages.size()); }
    // How many elements named so across all pages.
    int count(const QString& name) const;
};

// Where a page starts, to lay it out again later: its number and the first
// data row it holds (the row count when only the closing band is left).
struct PageMark {
    int page = 1;
    int row = 0;
    int titleBand = 0; // the next of the report's opening bands, placed before any row
};

// The pages of a printout, laid out one at a time as they are asked for, so
// the first page of a long printout shows at once.
class PageSource {
public:
    virtual ~PageSource() = default;
    // No page left.
    virtual bool atEnd() const = 0;
    // Where the next page starts.
    virtual PageMark mark() const = 0;
    // Goes back (or on) to a page met before.
    virtual void seek(const PageMark& mark) = 0;
    // Lays out the next page.
    virtual PrintPage next() = 0;
    // A second, independent reader of the same pages, at the first page.
    virtual std::unique_ptr<PageSource> clone() const = 0;
};
