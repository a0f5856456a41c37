#pragma once

#include "common/Result.h"
#include "print/ReportDocument.h"

#include <QRectF>
#include <QString>
#include <functional>

// Checks the first page of a printout written twice to PDF, once with one of
// the test metafile logos (support/Metafiles.h) and once without a logo,
// both rasterised by pdftoppm:
// - the logo's box (millimetres from the page's corner) is not blank: it
//   holds the blue half and the red ellipse where they belong;
// - the page without the logo has nothing in that box;
// - everything outside the box, less a millimetre of smoothed edge around
//   it, is the same on both pages.
// Returns what is wrong, or an empty text.
QString CheckMetafileLogoPage(const QString& pdfWithLogo, const QString& pdfWithoutLogo, const QRectF& logoBox);

// Builds a printout twice and writes both to PDF: first as the company's
// logo setting stands (no logo), then after the setting names the test
// metafile `file`. The second must carry no notice and its logo "QRImage1"
// on the first page as a drawing in `logoBox`; then the two first pages go
// through CheckMetafileLogoPage. Returns what is wrong, or an empty text.
QString CheckMetafileLogoPrintout(
    const std::function<Result<PrintDocument>()>& build, const QString& file, const QRectF& logoBox);
