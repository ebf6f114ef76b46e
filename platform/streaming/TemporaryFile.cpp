/*
 * Opens a scratch file in the temporary folder that has no name, first as a nameless kernel file,
 * else as a private named file whose name is removed at once.
 */
#include "platform/streaming/TemporaryFile.h"

#include <QByteArray>
#include <QDir>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

namespace plat {

int OpenNamelessTemporaryFile(const char *prefix)
{
    const QByteArray folder = QFile::encodeName(QDir::tempPath());
    int handle = ::open(folder.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC | O_EXCL, 0600);
    // These errors mean the system or file system makes no nameless files; other failures are
    // returned as -1 unchanged.
    if (handle < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
        QByteArray pattern = folder + '/' + prefix + "XXXXXX";
        handle = ::mkostemp(pattern.data(), O_CLOEXEC); // mode 0600
        if (handle >= 0)
            ::unlink(pattern.constData());
    }
    return handle;
}

} // namespace plat
