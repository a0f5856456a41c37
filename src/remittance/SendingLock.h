#pragma once

#include "common/Result.h"

#include <chrono>
#include <memory>

// One sending at a time per program folder: the window and a scheduled
// varnel-cli enviar would otherwise list, upload and move the same files.
// An exclusive lock (flock) on the file Envio.lock in the program folder,
// held by this object; the system lets it go when the process ends, however
// it ends.
class SendingLock {
public:
    ~SendingLock();
    SendingLock(const SendingLock&) = delete;
    SendingLock& operator=(const SendingLock&) = delete;

    // Waits at most `wait` for another sending to end; then says that one
    // is running.
    static Result<std::unique_ptr<SendingLock>> acquire(std::chrono::milliseconds wait);

    static QString path();

private:
    explicit SendingLock(int fd)
        : m_fd(fd)
    {
    }
    int m_fd = -1;
};
