#pragma once

#include <QRectF>
#include <QString>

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
