// The SQLite file behind a connection, through Qt Sql's QSQLITE driver and the engine handle
// beneath it. The file is opened as a URI with mode=rw, so a missing file is an error and is
// never created empty (only CreateNew makes one); a busy timeout lets one program write while
// another reads (the file is in WAL mode from the moment it is built); the case-insensitive
// Unicode collation UNICODE_NOCASE is registered for ORDER BY; double-quoted names that are no
// column are errors, never string constants; prepared statements are kept for reuse.
#pragma once

#include "platform/db/dbEngine.h"

#include <memory>

namespace plat::db {

// Throws DbError with the engine's message (and the file) when the file cannot be opened. A file
// that `writeCheck` (or, without one, the file system) says cannot be changed is opened for
// reading only, and `readOnlyReason` says why; it is left empty for a file that can be changed.
std::unique_ptr<EngineSession> openSqliteFile(const QString &filePath, Connection::OpenMode mode, int busyTimeout,
                                              const Connection::WriteCheck &writeCheck, QString &readOnlyReason);

} // namespace plat::db
