#include "platform/streaming/StreamWrite.h"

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
    throw StreamWriteError(QStringLiteral("Stream write error: %1").arg(reason));
}

} // namespace plat
