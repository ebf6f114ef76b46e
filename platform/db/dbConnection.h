// The connection to one string database: an SQLite file (the embedded default, one translator)
// or a PostgreSQL server (a team), chosen by the connection setting. Either way it offers the
// same semantics: a missing database is an error and is never created empty (only the database
// builder asks for CreateNew); a busy timeout lets one program write while another reads; the
// case-insensitive collation UNICODE_NOCASE is there for ORDER BY on text columns and columns
// declared COLLATE NOCASE compare without letter case; statements run with bound parameters
// (values are never pasted into SQL text), are kept prepared for reuse, are counted, and batch
// work is wrapped in transactions; the engine's errors read the same on both and end by naming
// the database in parentheses ("database is locked (/home/x/fvLang.mdb)"). Tables on the
// server carry a `rowid` column as the file's tables do, so a statement naming rowid is written
// once. Datasets (table views, queries) are created on a connection; closing it closes them
// first (posting their pending edits). A double-quoted name that is no column is an error,
// never a string constant. A connection belongs to the thread that opened it, as Qt Sql
// connections do. A file the user cannot change (its folder or the file not writable, or a
// read-only file system) is opened read-only, so it can still be read; isReadOnly() says so
// and readOnlyReason() says why (a server database is read-only only when opened so).
#pragma once

#include "platform/db/dbError.h"

#include <QString>
#include <QVariant>
#include <QVariantList>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace plat::db {

class Dataset;
class EngineSession;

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
    int64_t lastInsertRowId = 0; // SQLite file only; insertReturningKey answers it on both
};

// One value as the engine read it, before it becomes a field's value; a view valid only
// during the call that hands it out. Text is UTF-8 as stored.
struct StoredCell
{
    enum class Type { Null, Integer, Real, Text, Blob };
    Type type = Type::Null;
    int64_t integer = 0;
    double real = 0;
    const char *data = nullptr; // Text and Blob
    qsizetype size = 0;
};

// The cell as a value (NULL as a null value), for callers that keep rows as values.
QVariant storedCellValue(const StoredCell &cell);

// Takes a statement's rows one at a time as the engine steps through them, so a caller that
// keeps them in a form of its own never holds them all as QVariants. `describe` comes first,
// with the statement's columns (its rows empty).
class RowReceiver
{
public:
    virtual ~RowReceiver() = default;
    virtual void describe(const StatementResult &columns) = 0;
    virtual void row(const StoredCell *cells, int count) = 0;
};

class Connection
{
public:
    enum class OpenMode {
        ReadWrite, // the file must exist; it is opened for reading and writing
        CreateNew, // the file must NOT exist; it is created (used by the database builder only)
        ReadOnly   // the database must exist; it is only read (a reader beside the window's connection)
    };

    // The name of the collation registered on every connection; ORDER BY on a text column
    // appends "COLLATE UNICODE_NOCASE". It compares by Unicode simple case folding.
    static constexpr const char *caseInsensitiveCollation = "UNICODE_NOCASE";

    enum class Engine { SQLite, PostgreSQL };

    // Whether a connection setting names a PostgreSQL server: a URI "postgresql://..." (or
    // "postgres://...") or keyword settings "host=... dbname=...". Anything else is a file path.
    static bool isServerSetting(const QString &setting);

    Connection();
    ~Connection(); // closes; pending edits of still-open datasets are discarded (close() first)
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    // Opens `setting`: a file path or a server setting (isServerSetting). Throws DbError with
    // the engine's message when the file is missing (ReadWrite: nothing is created), exists
    // (CreateNew), is locked or is not a database, or when the server refuses the connection;
    // CreateNew on a server wants a database without tables. A server setting never carries a
    // password (the server's password file or PGPASSWORD supplies it): one is refused.
    void open(const QString &setting, OpenMode mode = OpenMode::ReadWrite);
    // Closes every dataset on the connection (posting their pending edits; a failing post is
    // raised and the connection stays open), then the connection.
    void close();
    bool isOpen() const;
    // The setting the connection was opened with (the file path for an SQLite file).
    QString filePath() const;
    Engine engine() const;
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
    // Any thread, while the connection is open and its owner cannot close it meanwhile: the
    // statement running now, if any, ends soon with an error (a reader that is being stopped).
    void interrupt();

    // Runs one statement with `?` parameters bound from `params` in order, fetching all rows.
    // Throws DbError with the engine's message.
    StatementResult execute(const QString &sql, const QVariantList &params = {});
    // Like execute, for statements that must return rows (SELECT ...): a statement
    // that returns none raises DbError without being run.
    StatementResult select(const QString &sql, const QVariantList &params = {});
    // Like select, handing each row to `receiver` as it is read instead of collecting them.
    void selectInto(const QString &sql, const QVariantList &params, RowReceiver &receiver);
    // Convenience for statements that change rows: answers the number of rows changed.
    int64_t exec(const QString &sql, const QVariantList &params = {});
    // Runs one statement once per parameter list, prepared once (bulk inserts); answers the
    // total number of rows changed. Each run counts as one statement.
    int64_t execBatch(const QString &sql, const std::vector<QVariantList> &paramRows);
    // Runs one INSERT into a table and answers the rowid of the row it added.
    int64_t insertReturningKey(const QString &sql, const QVariantList &params = {});

    // Batch work: one transaction at a time on a connection (nested begin is an error).
    void beginTransaction();
    void commit();
    void rollback(); // does nothing when no transaction is open
    bool inTransaction() const;
    // Appended to a SELECT inside a transaction, it keeps other writers off the rows read until
    // the transaction ends (the file's write lock does that already; a server locks the rows).
    QString rowLockClause() const;
    // Inside a transaction, keeps every other writer of `table` waiting until the transaction
    // ends, as the file's write lock keeps every other writer of the file waiting; so a check
    // read inside the transaction stays true until its change is committed. Waits at most the
    // busy timeout for a writer already there ("database is locked"). Reading is not held up.
    void lockForWriting(const QString &table);

    // A mark of what the database holds as this connection would read it: a later mark differs
    // whenever a statement could read otherwise since (a commit of any other connection, a row or
    // table this connection changed). Empty when the engine cannot tell (a server): such marks
    // never show that nothing changed. Sends a statement (counted) on the SQLite file.
    QString changeMark();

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
    // The declared columns, without the server's rowid column.
    std::vector<ColumnInfo> tableColumns(const QString &table);
    bool hasTable(const QString &table);

    // Engine settings a newly built string database needs (the file's journal mode); called
    // by the schema builder before it creates the tables.
    void prepareNewDatabase();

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
