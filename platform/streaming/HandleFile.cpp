#include "platform/streaming/HandleFile.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace plat {

bool HandleFile::OpenHandle(int aHandle)
{
    // Unbuffered: a write that fails is told by the write itself, not by a later flush.
    return open(aHandle, QIODevice::ReadWrite | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle);
}

qint64 HandleFile::writeData(const char *aData, qint64 aCount)
{
    qint64 done = 0;
    while (done < aCount) {
        const ssize_t written = ::write(handle(), aData + done, static_cast<size_t>(aCount - done));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            // A write that takes nothing without an error would loop for ever: the disk is full.
            const QString reason = QString::fromLocal8Bit(std::strerror(written < 0 ? errno : ENOSPC));
            if (FWriteFailure.isEmpty())
                FWriteFailure = reason;
            setErrorString(reason);
            return -1;
        }
        done += written;
    }
    return done;
}

} // namespace plat
