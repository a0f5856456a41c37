#pragma once

#include "common/Result.h"
#include "print/PrintJob.h"
#include "print/ReportDocument.h"

#include <QImage>
#include <functional>

class QPainter;
class QPagedPaintDevice;

// Draws a built document on any paint device. Millimetres become device
// pixels through the device's own resolution, so one page looks the same on
// the preview, a printer and a PDF file.
namespace ReportRenderer {

// Draws one page with its top left corner at the painter's origin.
void drawPage(QPainter& painter, const PrintPage& page);

// Told after each page of a long output: the pages done, the pages known so
// far and whether that is all of them; answers false to stop (the user cancelled).
using Progress = std::function<bool(int done, int known, bool allKnown)>;

// Every page on a paged device (a printer or a PDF writer), a new sheet per
// page; the painter must be active on that device.
void drawDocument(QPainter& painter, QPagedPaintDevice& device, const PrintDocument& document);
// The same for a printout laid out as it goes; false when `progress` stopped it.
bool drawJob(QPainter& painter, QPagedPaintDevice& device, const PrintJob& job, const Progress& progress = {});

// Writes the document to a PDF file; the error names the file when it cannot be written.
Status writePdf(const PrintDocument& document, const QString& path);
// The same, page by page with progress. The file appears whole or not at
// all: it is written aside and put in place at the end, so a cancelled or
// failed run leaves no part of a PDF behind (and an older file as it was).
// True when written, false when cancelled.
Result<bool> writePdf(const PrintJob& job, const QString& path, const Progress& progress = {});

// One page as a picture at the given resolution (the preview and its zoom).
QImage pageImage(const PrintDocument& document, int pageIndex, double dotsPerInch);
QImage pageImage(const PrintPage& page, const QSizeF& pageSize, double dotsPerInch);

} // namespace ReportRenderer
