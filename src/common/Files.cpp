#include "common/Files.h"

#include <QDir>

QStringList ListFiles(const QString& folder)
{
    QDir dir(folder);
    if (!dir.exists())
        return {};
    // Normal files and folders only: hidden entries, and system entries such
    // as pipes, sockets, devices and dangling links, are left out.
    return dir.entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
}

bool CreateFolder(const QString& path)
{
    return QDir().mkpath(path);
}
