#pragma once

#include "common/Result.h"

#include <QString>

struct BandElement;

// LoadReportLogo: puts the picture that Varnel.ini [Hambiente] LOGO names
// into a picture element of a printed page, or empties the element when no
// logo is set, its file is gone or the path names a folder. A file that is
// there but cannot be read as a picture also leaves the element empty: the
// page prints without the logo, and the returned text tells the user why
// (empty when there is nothing to tell).
QString LoadReportLogo(BandElement& picture);
