/*
 * Takes the per-folder sending lock: Envio.lock in the program folder is opened or created, then
 * polled with a non-blocking exclusive flock until it is held or the wait runs out; the returned
 * object owns the descriptor, and closing it in the destructor releases the lock.
 */
#include "remittance/SendingLock.h"

#include "common/ProgramFolder.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QThread>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

SendingLock::~SendingLock()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

QString SendingLock::path()
{
    return ProgramFolder() + QStringLiteral("Envio.lock");
}

Result<std::unique_ptr<SendingLock>> SendingLock::acquire(std::chrono::milliseconds wait)
{
    const QString file = path();
    // O_NOFOLLOW refuses a symbolic link at Envio.lock, and 0600 applies only when the file is
    // created.
    const int fd = ::open(QFile::encodeName(file).constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return Error { QStringLiteral("Não foi possível abrir o arquivo de controle de envio %1: %2. Nada foi enviado.")
                           .arg(QDir::toNativeSeparators(file), QString::fromLocal8Bit(std::strerror(errno))) };
    const QDeadlineTimer deadline(wait);
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            return std::unique_ptr<SendingLock>(new SendingLock(fd));
        // EWOULDBLOCK means another holder and EINTR an interrupted call, so both retry; any other
        // error returns at once.
        if (errno != EWOULDBLOCK && errno != EINTR) {
            const int failed = errno;
            ::close(fd);
            return Error { QStringLiteral("Não foi possível reservar o envio (%1): %2. Nada foi enviado.")
                               .arg(QDir::toNativeSeparators(file), QString::fromLocal8Bit(std::strerror(failed))) };
        }
        // The deadline is checked after each attempt, so a zero wait still tries once; a 200 ms
        // wait makes about five tries, 50 ms apart.
        if (deadline.hasExpired())
            break;
        QThread::msleep(50);
    }
    ::close(fd);
    return Error { QStringLiteral("Outro envio de arquivos está em andamento nesta estação. Nada foi alterado; "
                                  "tente novamente quando ele terminar."),
        QStringLiteral("Pasta do programa: %1").arg(QDir::toNativeSeparators(ProgramFolder())) };
}
