// The connection to one database file. It opens an existing SQLite file through Qt Sql's
// QSQLITE driver as a URI with mode=rw, so a missing file is an error and is never created
// empty (only the database builder asks for CreateNew); it sets a busy timeout so that one
// program can write while another reads the same file (the file itself is in WAL mode from the
// moment it is built); it registers the case-insensitive Unicode collation UNICODE_NOCASE that
// views name in ORDER BY for text columns; it runs statements with bound parameters (values are
// never pasted into SQL text), keeps them prepared for reuse, counts them, and wraps batch work
// in transactions. Datasets (table views, queries) are created on a connection; closing it
// closes them first (posting their pending edits). A double-quoted name that is no column is an
// error, never a string constant. A connection belongs to the thread that opened it, as Qt Sql
// connections do. A file the user cannot change (its folder or the file not writable, or a
// read-only file system) is opened read-only, so it can still be read; isReadOnly() says so
// and readOnlyReason() says why.
#pragma once

#include "platform/db/dbError.h"

#include <QString>
#include <QVariant>
#include <QVariantList>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

struct sqlite3;

namespace plat::db {

class Dataset;

// One row of a result, values in column order (NULL as a null QVariant).
using ResultRow = std::vector<QVariant>;

// What a statement gave back: column names, their declared types (empty for expressions),
// the rows, and for data changes the number of rows changed.
struct StatementResult
{
    std::vector<QString> columns;
    std::vector<QString> declaredTypes;
    std::vector<bool> noCase;         // the column is a table column declared COLLATE NOCASE
    std::vector<QString> originTables;  // table a column reads, empty for expressions
    std::vector<ResultRow> rows;
    int64_t rowsChanged = 0;
    int64_t lastInsertRowId = 0;
};

class Connection
{
public:
    enum class OpenMode {
        ReadWrite, // the file must exist; it is opened for reading and writing
        CreateNew  // the file must NOT exist; it is created (used by the database builder only)
    };

    // The name of the collation registered on every connection; ORDER BY on a text column
    // appends "COLLATE UNICODE_NOCASE". It compares by Unicode simple case folding.
    static constexpr const char *caseInsensitiveCollation = "UNICODE_NOCASE";

    Connection();
    ~Connection(); // closes; pending edits of still-open datasets are discarded (close() first)
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    // Opens `filePath`. Throws DbError with the engine's message when the file is missing
    // (ReadWrite: nothing is created), exists (CreateNew), is locked or is not a database.
    void open(const QString &filePath, OpenMode mode = OpenMode::ReadWrite);
    // Closes every dataset on the connection (posting their pending edits; a failing post is
    // raised and the connection stays open), then the connection.
    void close();
    bool isOpen() const;
    QString filePath() const;
    // Whether the open database cannot be changed, and why ("the folder /x cannot be written
    // to"); statements that write fail with the engine's "attempt to write a readonly database".
    bool isReadOnly() const;
    QString readOnlyReason() const;
    // What tells, before each open, why a database file cannot be changed (empty: it can). The
    // default asks the file system for the effective user; a test running as a user who may
    // write everywhere sets its own, an empty function restores the default.
    using WriteCheck = std::function<QString(const QString &filePath)>;
    static void setWriteCheck(WriteCheck check);

    // Milliseconds a statement waits for another connection's lock before failing with
    // "database is locked". Default 5000; takes effect at once when open.
    int busyTimeout() const;
    void setBusyTimeout(int milliseconds);

    // Runs one statement with `?` parameters bound from `params` in order, fetching all rows.
    // Throws DbError with the engine's message.
    StatementResult execute(const QString &sql, const QVariantList &params = {});
    // Like execute, for statements that must return rows (SELECT, PRAGMA ...): a statement
    // that returns none raises DbError without being run.
    StatementResult select(const QString &sql, const QVariantList &params = {});
    // Convenience for statements that change rows: answers the number of rows changed.
    int64_t exec(const QString &sql, const QVariantList &params = {});
    // Runs one statement once per parameter list, prepared once (bulk inserts); answers the
    // total number of rows changed. Each run counts as one statement.
    int64_t execBatch(const QString &sql, const std::vector<QVariantList> &paramRows);

    // Batch work: one transaction at a time on a connection (nested begin is an error).
    void beginTransaction();
    void commit();
    void rollback(); // does nothing when no transaction is open
    bool inTransaction() const;

    // Every statement the connection sends to the engine (including transaction control)
    // increases the count and is reported to OnStatement with its SQL text.
    uint64_t statementCount() const;
    void resetStatementCount();
    std::function<void(const QString &sql)> OnStatement;

    // Declared type of a table column as written in CREATE TABLE, and whether the column
    // compares text without letter case (declared COLLATE NOCASE). `key` marks the columns
    // that name one row for good: the primary key, or else the narrowest unique index without
    // a condition ("Language;IDNo" of a string set); no column is marked when the table has
    // neither. Throws for unknown tables.
    struct ColumnInfo
    {
        QString name;
        QString declaredType;
        bool noCase = false;
        bool notNull = false;
        bool hasDefault = false;
        bool key = false;
    };
    std::vector<ColumnInfo> tableColumns(const QString &table);
    bool hasTable(const QString &table);

    // The engine handle for units of this layer (statements, collations). Null when closed.
    sqlite3 *handle() const;

private:
    friend class Dataset;
    void attach(Dataset *dataset);
    void detach(Dataset *dataset);

    struct Impl;
    std::unique_ptr<Impl> d;
};

// Quotes an identifier for SQL text ("String" -> "\"String\""); identifiers are the only
// names ever written into statements, values always travel as parameters.
QString quoteIdentifier(const QString &name);

} // namespace plat::db
