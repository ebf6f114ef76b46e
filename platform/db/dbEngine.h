// The engine behind a connection, as the connection sees it: the SQLite file (dbSqliteEngine)
// or a PostgreSQL server (dbPostgresEngine). Everything a connection does that an engine does
// differently lives behind this interface, so datasets, the schema and the translator write
// each statement once. Only units of platform/db include this header.
#pragma once

#include "platform/db/dbConnection.h"

#include <QString>
#include <QVariantList>

#include <cstdint>
#include <functional>
#include <vector>

namespace plat::db {

class EngineSession
{
public:
    virtual ~EngineSession() = default;

    // One statement with `?` parameters, all rows fetched. `requireRows` refuses, before it
    // runs, a statement that returns none. `counted` runs once the statement is about to go.
    virtual StatementResult run(const QString &sql, const QVariantList &params, bool requireRows,
                                const std::function<void()> &counted) = 0;
    // A statement that returns rows, each handed to `receiver` as it is read.
    virtual void runInto(const QString &sql, const QVariantList &params, const std::function<void()> &counted,
                         RowReceiver &receiver) = 0;
    // One statement per parameter list, prepared once; `counted` runs for each list.
    virtual int64_t runBatch(const QString &sql, const std::vector<QVariantList> &paramRows,
                             const std::function<void()> &counted) = 0;
    // An INSERT that answers the key (rowid) of the row it added.
    virtual int64_t insertReturningKey(const QString &sql, const QVariantList &params,
                                       const std::function<void()> &counted) = 0;

    // The statement that opens a batch transaction holding the write lock from its start.
    virtual QString beginTransactionSql() const = 0;
    virtual bool inTransaction() const = 0;
    // What a SELECT inside a transaction appends so that no other writer changes the rows it
    // read before the transaction ends.
    virtual QString rowLockClause() const = 0;
    // The statement that keeps other writers of a table out until the transaction ends; empty
    // where the transaction's start holds the write lock already.
    virtual QString tableWriteLockSql(const QString &table) const = 0;
    virtual void setBusyTimeout(int milliseconds) = 0;
    // Any thread: the statement running now, if any, ends soon with an error.
    virtual void interrupt() = 0;
    // See Connection::changeMark; `counted` runs with each statement it is about to send.
    virtual QString changeMark(const std::function<void(const QString &sql)> &counted) = 0;

    virtual std::vector<Connection::ColumnInfo> tableColumns(const QString &table) = 0;
    virtual bool hasTable(const QString &table) = 0;
    // Engine settings a new string database needs (the file's journal mode).
    virtual void prepareNewDatabase() = 0;
};

// Runs work on a database; an error it raises ends by naming that database (the file, or the
// server setting), so whoever reads "database is locked" or "no such table: fvIDE" knows which
// of their string databases it concerns.
inline QString namedAfter(const QString &message, const QString &database)
{
    return message + QStringLiteral(" (") + database + QLatin1Char(')');
}

template <class Work>
auto namingDatabase(const QString &database, Work work) -> decltype(work())
{
    try {
        return work();
    } catch (const DbError &error) {
        throw DbError(namedAfter(error.message(), database), error.code());
    }
}

} // namespace plat::db
