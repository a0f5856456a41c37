#pragma once

#include "common/Result.h"
#include "print/Picture.h"

#include <QString>

// Loads a picture file, choosing the format by the file's extension as the
// old program's loaders did: JPEG, bitmap, GIF and icon through Qt's image
// readers, enhanced (.emf) and Windows (.wmf) metafiles as vector drawings.
// An extension that no loader claims, a file that cannot be read, or
// contents that do not decode give an error in plain words, with the path as
// its detail.
Result<Picture> LoadPictureFile(const QString& path);

// The logo named by Varnel.ini [Hambiente] LOGO: no picture when the key is
// empty, the file no longer exists or the path names a folder; an error when
// a file is there but cannot be read as a picture.
Result<Picture> LoadLogo();
