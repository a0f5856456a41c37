#include "common/Files.h"

#include <QDir>

QStringList ListFiles(const QString& folder)
{
    QDir dir(folder);
    if (!dir.exists())
        return {};
    return dir.entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::System, QDir::Name);
}

bool CreateFolder(const QString& path)
{
    return QDir().mkpath(path);
}
