#include "ui/Pictures.h"

#include "common/IniFile.h"
#include "common/PictureLoader.h"
#include "ui/MessageBox.h"

#include <QFileInfo>
#include <QLabel>
#include <QPixmap>

bool LoadPicture(QLabel* control, const QString& key)
{
    control->clear();
    const QString path = ReadSetting(QStringLiteral("Hambiente"), key);
    bool shown = false;
    if (!path.isEmpty() && QFileInfo::exists(path)) {
        auto image = LoadPictureFile(path);
        if (image) {
            control->setPixmap(QPixmap::fromImage(*image));
            shown = true;
        } else {
            MessageBox::error(control->window(), image.error().fullText());
        }
    }
    control->update();
    return shown;
}
