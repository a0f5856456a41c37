#include "ui/Pictures.h"

#include "common/IniFile.h"
#include "print/PictureLoader.h"
#include "ui/MessageBox.h"

#include <QFileInfo>
#include <QLabel>
#include <QPixmap>

bool LoadPicture(QLabel* control, const QString& key)
{
    control->clear();
    const QString path = ReadSetting(QStringLiteral("Hambiente"), key);
    bool shown = false;
    // A path that names no file (gone, or a folder) is simply no picture.
    if (!path.isEmpty() && QFileInfo(path).isFile()) {
        const Result<Picture> picture = LoadPictureFile(path);
        if (picture) {
            // A raster at its own pixels, a metafile drawn at its own size;
            // the control stretches either to its frame.
            control->setPixmap(QPixmap::fromImage(picture->toImage(picture->size())));
            shown = true;
        } else {
            MessageBox::error(control->window(), picture.error().fullText());
        }
    }
    control->update();
    return shown;
}
