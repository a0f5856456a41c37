/*
 * Wraps the POSIX calls the remittance uses on its local files: testing whether a name is taken,
 * reading a regular file without following links, creating a new owner-only file and flushing it,
 * renaming without replacing, and flushing a folder. Paths go through QFile::encodeName and errno
 * values become strerror text. MoveNoReplace instead returns the bare errno, so a caller can test
 * for EEXIST before asking MoveErrorText for the words.
 */
#include "remittance/LocalFiles.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace LocalFiles {

namespace {

QString systemError(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

QByteArray encoded(const QString& path)
{
    return QFile::encodeName(path);
}

QString kindOf(mode_t mode)
{
    if (S_ISLNK(mode))
        return QStringLiteral("é um link simbólico");
    if (S_ISDIR(mode))
        return QStringLiteral("é uma pasta");
    return QStringLiteral("não é um arquivo comum");
}

} // namespace

bool EntryExists(const QString& path)
{
    struct stat st;
    // lstat, not stat: a link whose target is gone still counts as taken.
    return ::lstat(encoded(path).constData(), &st) == 0;
}

Result<QByteArray> ReadRegularFile(const QString& path)
{
    const auto refused = [&](const QString& why) {
        return Error { QStringLiteral("%1 %2: não foi enviado.").arg(QDir::toNativeSeparators(path), why) };
    };
    struct stat st;
    if (::lstat(encoded(path).constData(), &st) != 0)
        return refused(systemError(errno));
    if (!S_ISREG(st.st_mode))
        return refused(kindOf(st.st_mode));
    // O_NONBLOCK: a pipe put there between the two looks must not hang the sending.
    const int fd = ::open(encoded(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return refused(errno == ELOOP ? kindOf(S_IFLNK) : systemError(errno));
    QByteArray bytes;
    // A second look, on the open descriptor: whatever took the name after the lstat must still be
    // a regular file.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int failed = errno;
        ::close(fd);
        return refused(S_ISREG(st.st_mode) ? systemError(failed) : kindOf(st.st_mode));
    }
    // The size only reserves room; reading goes on until read returns 0.
    bytes.reserve(qsizetype(st.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0)
            break;
        if (n < 0) {
            // A read cut short by a signal is retried; any other failure refuses the whole file.
            if (errno == EINTR)
                continue;
            const int failed = errno;
            ::close(fd);
            return refused(systemError(failed));
        }
        bytes.append(buffer, qsizetype(n));
    }
    ::close(fd);
    return bytes;
}

Status CreatePrivateFile(const QString& path, const QByteArray& bytes)
{
    const QByteArray name = encoded(path);
    // O_EXCL fails with EEXIST on any existing name, a link included.
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return Error { QStringLiteral("Não foi possível criar o arquivo %1: %2")
                           .arg(QDir::toNativeSeparators(path), systemError(errno)) };
    int failed = 0;
    qsizetype written = 0;
    // write may take less than asked: the loop advances by what it took, retries on EINTR and
    // stops at the first other error.
    while (!failed && written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + written, size_t(bytes.size() - written));
        if (n < 0 && errno != EINTR)
            failed = errno;
        else if (n > 0)
            written += n;
    }
    if (!failed && ::fsync(fd) != 0)
        failed = errno;
    // A close error counts too, but never replaces an earlier one.
    if (::close(fd) != 0 && !failed)
        failed = errno;
    if (failed) {
        ::unlink(name.constData());
        return Error { QStringLiteral("Não foi possível gravar o arquivo %1: %2")
                           .arg(QDir::toNativeSeparators(path), systemError(failed)) };
    }
    return {};
}

int MoveNoReplace(const QString& from, const QString& to)
{
    const QByteArray source = encoded(from);
    const QByteArray target = encoded(to);
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    // EINVAL or ENOSYS mean the flag is not supported; any other errno, EEXIST included, goes back
    // as it is.
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // A file system without the flag: a hard link fails on any existing
    // name, dangling links included.
    if (::link(source.constData(), target.constData()) != 0)
        return errno;
    // After the link the file has both names; if the old one cannot go, the new one is removed
    // again so the move is undone.
    if (::unlink(source.constData()) != 0) {
        const int failed = errno;
        ::unlink(target.constData());
        return failed;
    }
    return 0;
}

QString MoveErrorText(int error)
{
    return error == EEXIST ? QStringLiteral("já existe um arquivo com este nome") : systemError(error);
}

Status SyncFolder(const QString& folder)
{
    const int fd = ::open(encoded(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return Error { QStringLiteral("Não foi possível abrir a pasta %1: %2")
                           .arg(QDir::toNativeSeparators(folder), systemError(errno)) };
    const int failed = ::fsync(fd) != 0 ? errno : 0;
    ::close(fd);
    if (failed)
        return Error { QStringLiteral("Não foi possível gravar no disco a pasta %1: %2")
                           .arg(QDir::toNativeSeparators(folder), systemError(failed)) };
    return {};
}

} // namespace LocalFiles
