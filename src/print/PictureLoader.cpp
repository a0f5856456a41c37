/*
 * Chooses a loader by the lowercased extension: .emf and .wmf go to the metafile readers, and
 * other extensions go to Qt's image decoding. Every failure becomes an error with the path as its
 * detail.
 */
#include "print/PictureLoader.h"

#include "common/IniFile.h"
#include "print/Metafile.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>

Result<Picture> LoadPictureFile(const QString& path)
{
    const QByteArray suffix = QFileInfo(path).suffix().toLower().toLatin1();
    const bool metafile = suffix == "emf" || suffix == "wmf";
    const QByteArray format = suffix == "jpeg" ? QByteArray("jpg") : suffix;
    // The extension is checked before the file is opened, so an unknown type is refused without
    // reading it. For example, logo.JPEG lowercases to "jpeg" and is looked up and decoded as
    // "jpg".
    if (!metafile && !QImageReader::supportedImageFormats().contains(format))
        return Error {
            QStringLiteral(
                "O arquivo não é de um formato de imagem conhecido (.%1). Use JPG, BMP, GIF, ICO, EMF ou WMF.")
                .arg(QString::fromLatin1(suffix)),
            path
        };
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Error { QStringLiteral("Não foi possível ler o arquivo da imagem: %1").arg(file.errorString()), path };
    const QByteArray contents = file.readAll();
    if (metafile) {
        Result<Picture> picture = suffix == "emf" ? LoadEnhancedMetafile(contents) : LoadWindowsMetafile(contents);
        // The metafile reader's message is kept, and the path is added as the detail, which the
        // readers do not receive.
        if (!picture)
            return Error { picture.error().message, path };
        return picture;
    }
    QImage image;
    if (!image.loadFromData(contents, format.constData()) || image.isNull())
        return Error { QStringLiteral("O arquivo não é uma imagem %1 válida: está danificado ou é de outro tipo.")
                           .arg(QString::fromLatin1(suffix.toUpper())),
            path };
    return Picture(std::move(image));
}

Result<Picture> LoadLogo()
{
    const QString path = ReadSetting(QStringLiteral("Hambiente"), QStringLiteral("LOGO"));
    // A missing setting, or a path that is not a regular file, gives an empty picture rather than
    // an error; only an existing file that fails to load is reported.
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return Picture();
    return LoadPictureFile(path);
}
