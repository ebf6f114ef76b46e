#pragma once
// Files of resource scripts and modules on disk. Saving goes to a temporary file beside the
// target that replaces it only once completely written, so a failure (disk full, folder
// write-protected) leaves any previous file intact and no half-written one behind.

#include <QByteArray>
#include <QString>
#include <stdexcept>

namespace plat {

// A file that could not be read or written; the message names the file and the system's reason.
class RcFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

void saveFileSafely(const QString &path, const QByteArray &bytes);
QByteArray readWholeFile(const QString &path);

} // namespace plat
