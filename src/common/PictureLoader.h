#pragma once

#include "common/Result.h"

#include <QImage>
#include <QString>

// Loads a picture file, choosing the format by the file's extension as the
// old program's loaders did. An extension that no loader claims, or contents
// that do not decode, give the loader's error.
Result<QImage> LoadPictureFile(const QString& path);

// The logo named by Varnel.ini [Hambiente] LOGO: a null image when the key is
// empty or the file no longer exists, an error when it exists but cannot be read.
Result<QImage> LoadLogo();
