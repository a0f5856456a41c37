#include "common/Files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sys/stat.h>
#include <unistd.h>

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

bool CreateWorkingFolder(const QString& path)
{
    const QByteArray name = QFile::encodeName(QDir::cleanPath(path));
    struct stat st;
    if (::lstat(name.constData(), &st) != 0) {
        QDir().mkpath(QFileInfo(QDir::cleanPath(path)).absolutePath());
        return ::mkdir(name.constData(), 0700) == 0;
    }
    if (S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077))
        ::chmod(name.constData(), 0700);
    return S_ISDIR(st.st_mode);
}
