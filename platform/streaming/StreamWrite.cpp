#include "platform/streaming/StreamWrite.h"

#include <QFileDevice>

namespace plat {

void WriteBuffer(QIODevice &device, const char *data, qint64 count)
{
    if (count <= 0)
        return;
    const qint64 written = device.write(data, count);
    if (written == count)
        return;
    const QString reason = device.errorString().isEmpty() ? QStringLiteral("%1 of %2 bytes written").arg(qMax<qint64>(written, 0)).arg(count)
                                                          : device.errorString();
    // A file says which: a job may write several, and a full disk is fixed where the file is.
    const auto *file = qobject_cast<const QFileDevice *>(&device);
    if (file && !file->fileName().isEmpty())
        throw StreamWriteError(QStringLiteral("Stream write error: %1: %2").arg(file->fileName(), reason));
    throw StreamWriteError(QStringLiteral("Stream write error: %1").arg(reason));
}

} // namespace plat
