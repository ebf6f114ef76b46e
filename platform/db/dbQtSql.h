// The Qt Sql connection beneath an engine session: Qt Sql opens it (its drivers know each
// engine's connection settings), then the session works on the engine's own handle, which the
// driver hands out. Only units of platform/db include this header.
#pragma once

#include <QString>

#include <initializer_list>

namespace plat::db {

struct QtSqlConnection
{
    QString name;           // the Qt Sql connection name; the session removes it when it closes
    void *handle = nullptr; // the engine's handle (sqlite3*), owned by the driver
};

// Opens a Qt Sql connection with `driver` ("QSQLITE"; `package` is the Debian package
// that brings it), `databaseName` (may be empty) and `connectOptions`, and answers the native
// handle when its type is one of `handleTypes`. Throws DbError with the driver's message and
// `database` named after it (as every error of a database reads) when the driver is missing,
// the connection fails or no handle of such a type comes; nothing stays registered then.
QtSqlConnection openQtSqlConnection(const QString &driver, const QString &package, const QString &databaseName,
                                    const QString &connectOptions, std::initializer_list<const char *> handleTypes,
                                    const QString &database);
// Closes the connection `openQtSqlConnection` answered and removes it from Qt Sql.
void closeQtSqlConnection(const QString &name);

} // namespace plat::db
