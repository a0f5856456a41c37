#pragma once

#include "common/Result.h"
#include "print/ReportDocument.h"

#include <QImage>

class QPainter;
class QPagedPaintDevice;

// Draws a built document on any paint device. Millimetres become device
// pixels through the device's own resolution, so one page looks the same on
// the preview, a printer and a PDF file.
namespace ReportRenderer {

// Draws one page with its top left corner at the painter's origin.
void drawPage(QPainter& painter, const PrintPage& page);

// Every page on a paged device (a printer or a PDF writer), a new sheet per
// page; the painter must be active on that device.
void drawDocument(QPainter& painter, QPagedPaintDevice& device, const PrintDocument& document);

// Writes the document to a PDF file; the error names the file when it cannot be written.
Status writePdf(const PrintDocument& document, const QString& path);

// One page as a picture at the given resolution (the preview and its zoom).
QImage pageImage(const PrintDocument& document, int pageIndex, double dotsPerInch);

} // namespace ReportRenderer
