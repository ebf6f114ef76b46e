/*
 * Opens a named Qt Sql connection, pulls the engine's native handle out of its driver, and later
 * closes and unregisters that connection. Every failure path in the open closes the database and
 * removes the name before throwing, so a caller gets either a connection holding a handle or an
 * exception.
 */
#include "platform/db/dbQtSql.h"

#include "platform/db/dbEngine.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>

#include <atomic>
#include <cstring>

namespace plat::db {

namespace {

// A name of its own for each Qt Sql connection a session opens.
QString newQtConnectionName()
{
    // Atomic so that sessions opened on different threads never share a name; the first name is
    // "plat.db.1".
    static std::atomic<int> serial{0};
    return QStringLiteral("plat.db.%1").arg(++serial);
}

} // namespace

QtSqlConnection openQtSqlConnection(const QString &driver, const QString &package, const QString &databaseName,
                                    const QString &connectOptions, std::initializer_list<const char *> handleTypes,
                                    const QString &database)
{
    QtSqlConnection connection{newQtConnectionName(), nullptr};
    QString failure;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(driver, connection.name);
        if (!db.isValid()) {
            failure = QStringLiteral("Qt Sql has no %1 driver (package %2)").arg(driver, package);
        } else {
            if (!databaseName.isEmpty())
                db.setDatabaseName(databaseName);
            db.setConnectOptions(connectOptions);
            if (!db.open()) {
                // The engine's own words where it gave some ("unable to open database file").
                failure = db.lastError().databaseText().trimmed();
                if (failure.isEmpty())
                    failure = db.lastError().text();
            } else {
                // The driver's handle is a QVariant holding a pointer; its type name is compared
                // with each accepted type, and on a match the pointer value is copied out. With no
                // match the handle stays null and the open fails.
                const QVariant native = db.driver()->handle();
                for (const char *type : handleTypes)
                    if (native.isValid() && std::strcmp(native.typeName(), type) == 0)
                        std::memcpy(&connection.handle, native.constData(), sizeof connection.handle);
                if (!connection.handle)
                    failure = QStringLiteral("The database driver gave no engine handle");
            }
        }
        if (!failure.isEmpty())
            db.close();
    }
    if (!failure.isEmpty()) {
        QSqlDatabase::removeDatabase(connection.name);
        throw DbError(namedAfter(failure, database));
    }
    return connection;
}

void closeQtSqlConnection(const QString &name)
{
    {
        // Passing false looks the connection up without opening it again.
        QSqlDatabase db = QSqlDatabase::database(name, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

} // namespace plat::db
