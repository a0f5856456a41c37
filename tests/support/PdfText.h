#pragma once

#include <QImage>
#include <QString>

// The text of a PDF file as `pdftotext -layout` extracts it (pages end in a
// form feed); a text starting "pdftotext failed" when it cannot.
QString PdfText(const QString& path);

// One page (from 1) of a PDF file as `pdftoppm` rasterises it at the given
// resolution; a null image when it cannot.
QImage PdfPageImage(const QString& path, int page, int dotsPerInch);

// How many raster images the PDF file holds, as `pdfimages -list` counts
// them; -1 when it cannot tell.
int PdfImageCount(const QString& path);
