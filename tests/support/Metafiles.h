#pragma once

#include <QColor>
#include <QString>

// The test logos that metafile_writer (libUEMF) writes when the tests are
// built: "logo.emf" and "logo.wmf", 800 x 400 units, a blue rectangle over
// the left half and a red ellipse filling the right half, nothing else;
// and "bitmap.wmf", a 2 x 2 bitmap over the same frame: blue, red on top,
// green, magenta below.
QString MetafileFixture(const QString& fileName);

// QtTest data: the column "file" with a row for each test logo,
// "logo.emf" and "logo.wmf".
void AddMetafileLogoRows();

// QtTest data: the columns "name" (a file name to write the logo as),
// "contents" and "reason" (what the picture loader says of it), with a row
// for each metafile logo that cannot be read: an EMF cut in half, an EMF
// without its end, a WMF that is text.
void AddUnreadableMetafileRows();

namespace MetafileLogo {
inline const QColor blue = QColor(0x1f, 0x4e, 0x99);
inline const QColor red = QColor(0xc8, 0x1e, 0x28);
} // namespace MetafileLogo
