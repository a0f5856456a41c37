/*
 * Reads picture files through Qt's image readers, choosing the reader by extension; LoadLogo takes
 * the logo's path from the settings file and hands it to LoadPictureFile.
 */
#include "common/PictureLoader.h"

#include "common/IniFile.h"

#include <QFileInfo>
#include <QImageReader>

Result<QImage> LoadPictureFile(const QString& path)
{
    const QByteArray suffix = QFileInfo(path).suffix().toLower().toLatin1();
    // A ".jpeg" file is read with the "jpg" reader, while the error text still shows the suffix as
    // written.
    const QByteArray format = suffix == "jpeg" ? QByteArray("jpg") : suffix;
    if (!QImageReader::supportedImageFormats().contains(format))
        return Error { QStringLiteral("Formato de imagem desconhecido (.%1)").arg(QString::fromLatin1(suffix)), path };
    QImageReader reader(path, format);
    QImage image = reader.read();
    // The reader's own reason becomes the message and the path the detail, so the caller can show
    // both.
    if (image.isNull())
        return Error { QStringLiteral("Imagem inválida: %1").arg(reader.errorString()), path };
    return image;
}

Result<QImage> LoadLogo()
{
    const QString path = ReadSetting(QStringLiteral("Hambiente"), QStringLiteral("LOGO"));
    if (path.isEmpty() || !QFileInfo::exists(path))
        return QImage();
    return LoadPictureFile(path);
}
