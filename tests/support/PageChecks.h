#pragma once

#include "print/ReportDocument.h"

#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>

// Checks that every text of a printed page shows whole and apart from the
// others, on the built page (drawn at a given resolution, as the preview
// does at each zoom) and in the written PDF.

// The texts of the page that its drawing cuts at this resolution: each text
// drawn alone as the page draws it and drawn with nothing cut differ.
QStringList CutTexts(const PrintPage& page, const QSizeF& pageSize, double dotsPerInch);

// Pairs of non-empty texts of the page whose boxes overlap, as "A | B".
QStringList OverlappingTexts(const PrintPage& page);

// One word of a PDF page as `pdftotext -bbox` finds it; box in millimetres.
struct PdfWord {
    QString text;
    QRectF box;
};
QList<PdfWord> PdfWords(const QString& path, int page);
// The words of one page (from 1) of the document written to a PDF.
QList<PdfWord> PrintedWords(const PrintDocument& document, int page);

// Pairs of words printed one over the other, as "A | B".
QStringList OverlappingWords(const QList<PdfWord>& words);
