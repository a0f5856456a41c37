#pragma once

#include <QString>

class QLabel;

// Shows the picture file named by the key of section [Hambiente] in the
// control, or an empty picture when the key is empty, the file is gone or
// the path names a folder.
// A file that exists but cannot be read is reported in the standard error
// box and leaves the control empty. Returns whether a picture is shown.
bool LoadPicture(QLabel* control, const QString& key);
