#pragma once

#include <QString>

// The text of a PDF file as `pdftotext -layout` extracts it (pages end in a
// form feed); a text starting "pdftotext failed" when it cannot.
QString PdfText(const QString& path);
