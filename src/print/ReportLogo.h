#pragma once

#include "common/Result.h"

struct BandElement;

// LoadReportLogo: puts the picture that Varnel.ini [Hambiente] LOGO names
// into a picture element of a printed page, or empties the element when no
// logo is set or its file is gone. A file that exists but cannot be read is
// the loader's error (the element is emptied).
Status LoadReportLogo(BandElement& picture);
