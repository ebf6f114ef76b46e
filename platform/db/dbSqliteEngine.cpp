#include "platform/db/dbSqliteEngine.h"

#include "platform/db/dbQtSql.h"
#include "platform/db/dbSearch.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <unordered_map>

namespace plat::db {

namespace {

// Case-insensitive Unicode order for ORDER BY: Unicode simple case folding, as QString compares
// without letter case. The engine stores UTF-8; plain ASCII (most texts, and every prefix up to
// the first other character) is folded in place, the rest goes through QString.
int compareNoCase(void *, int lengthA, const void *a, int lengthB, const void *b)
{
    const auto *textA = static_cast<const unsigned char *>(a);
    const auto *textB = static_cast<const unsigned char *>(b);
    const int common = std::min(lengthA, lengthB);
    // Texts a sort compares mostly begin alike: the bytes both share are passed over eight at a
    // time (equal bytes are equal without regard to case too), back to the start of the character
    // they end in, so what follows is read from a whole character.
    int i = 0;
    while (i + 8 <= common) {
        uint64_t wordA;
        uint64_t wordB;
        std::memcpy(&wordA, textA + i, sizeof wordA);
        std::memcpy(&wordB, textB + i, sizeof wordB);
        if (wordA != wordB)
            break;
        i += 8;
    }
    while (i > 0 && i < common && (textA[i] & 0xC0) == 0x80)
        --i;
    for (; i < common; ++i) {
        unsigned char ca = textA[i];
        unsigned char cb = textB[i];
        if ((ca | cb) & 0x80) {
            const QString restA = QString::fromUtf8(reinterpret_cast<const char *>(textA + i), lengthA - i);
            const QString restB = QString::fromUtf8(reinterpret_cast<const char *>(textB + i), lengthB - i);
            const int result = restA.compare(restB, Qt::CaseInsensitive);
            return result < 0 ? -1 : (result > 0 ? 1 : 0);
        }
        if (ca >= 'A' && ca <= 'Z')
            ca = static_cast<unsigned char>(ca + ('a' - 'A'));
        if (cb >= 'A' && cb <= 'Z')
            cb = static_cast<unsigned char>(cb + ('a' - 'A'));
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    return lengthA < lengthB ? -1 : (lengthA > lengthB ? 1 : 0);
}

[[noreturn]] void raiseEngineError(sqlite3 *handle)
{
    throw DbError(QString::fromUtf8(sqlite3_errmsg(handle)), sqlite3_extended_errcode(handle));
}

void bindValue(sqlite3 *handle, sqlite3_stmt *stmt, int position, const QVariant &value)
{
    int rc = SQLITE_OK;
    if (value.isNull()) {
        rc = sqlite3_bind_null(stmt, position);
    } else {
        switch (value.typeId()) {
        case QMetaType::Bool:
            rc = sqlite3_bind_int(stmt, position, value.toBool() ? 1 : 0);
            break;
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Long:
        case QMetaType::LongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Char:
        case QMetaType::SChar:
        case QMetaType::UChar:
            rc = sqlite3_bind_int64(stmt, position, value.toLongLong());
            break;
        case QMetaType::ULong:
        case QMetaType::ULongLong:
            rc = sqlite3_bind_int64(stmt, position, static_cast<sqlite3_int64>(value.toULongLong()));
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            rc = sqlite3_bind_double(stmt, position, value.toDouble());
            break;
        case QMetaType::QByteArray: {
            const QByteArray bytes = value.toByteArray();
            rc = sqlite3_bind_blob64(stmt, position, bytes.constData(), static_cast<sqlite3_uint64>(bytes.size()),
                                     SQLITE_TRANSIENT);
            break;
        }
        case QMetaType::QDateTime: {
            const QByteArray text = value.toDateTime().toString(Qt::ISODateWithMs).toUtf8();
            rc = sqlite3_bind_text64(stmt, position, text.constData(), static_cast<sqlite3_uint64>(text.size()),
                                     SQLITE_TRANSIENT, SQLITE_UTF8);
            break;
        }
        default: {
            const QByteArray text = value.toString().toUtf8();
            rc = sqlite3_bind_text64(stmt, position, text.constData(), static_cast<sqlite3_uint64>(text.size()),
                                     SQLITE_TRANSIENT, SQLITE_UTF8);
            break;
        }
        }
    }
    if (rc != SQLITE_OK)
        raiseEngineError(handle);
}

QVariant columnValue(sqlite3_stmt *stmt, int column)
{
    switch (sqlite3_column_type(stmt, column)) {
    case SQLITE_INTEGER:
        return QVariant(static_cast<qlonglong>(sqlite3_column_int64(stmt, column)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(stmt, column));
    case SQLITE_TEXT: {
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, column));
        return QVariant(QString::fromUtf8(text, sqlite3_column_bytes(stmt, column)));
    }
    case SQLITE_BLOB: {
        const auto *data = static_cast<const char *>(sqlite3_column_blob(stmt, column));
        return QVariant(QByteArray(data, sqlite3_column_bytes(stmt, column)));
    }
    default:
        return QVariant();
    }
}

// Prepared statements kept for reuse by their SQL text: views run the same few statements over
// and over (one INSERT per appended record). A statement is taken out while it runs, so a
// statement run from inside another (an observer) gets its own. The cache must be emptied
// before the engine handle closes: an unfinalized statement keeps the file open.
class StatementCache
{
public:
    ~StatementCache() { clear(); }

    sqlite3_stmt *take(sqlite3 *handle, const QString &sql)
    {
        const auto it = m_cache.find(sql);
        if (it != m_cache.end()) {
            sqlite3_stmt *stmt = it->second;
            m_cache.erase(it);
            return stmt;
        }
        const QByteArray text = sql.toUtf8();
        const char *tail = nullptr;
        sqlite3_stmt *stmt = nullptr;
        if (sqlite3_prepare_v3(handle, text.constData(), static_cast<int>(text.size()) + 1, SQLITE_PREPARE_PERSISTENT,
                               &stmt, &tail)
            != SQLITE_OK)
            raiseEngineError(handle);
        if (!stmt)
            throw DbError(QStringLiteral("The statement text is empty"));
        for (; tail && *tail; ++tail) {
            if (*tail != ';' && *tail != ' ' && *tail != '\n' && *tail != '\r' && *tail != '\t') {
                sqlite3_finalize(stmt);
                throw DbError(QStringLiteral("The statement text holds more than one statement"));
            }
        }
        return stmt;
    }

    void give(const QString &sql, sqlite3_stmt *stmt)
    {
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
        if (m_cache.size() >= capacity || m_cache.count(sql) != 0) {
            sqlite3_finalize(stmt);
            return;
        }
        m_cache.emplace(sql, stmt);
    }

    void clear()
    {
        for (auto &entry : m_cache)
            sqlite3_finalize(entry.second);
        m_cache.clear();
    }

private:
    static constexpr size_t capacity = 64;
    std::unordered_map<QString, sqlite3_stmt *> m_cache;
};

// One use of a prepared statement from the cache.
class Statement
{
public:
    Statement(StatementCache &cache, sqlite3 *handle, const QString &sql)
        : m_cache(cache), m_handle(handle), m_sql(sql), m_stmt(cache.take(handle, sql))
    {
    }
    ~Statement() { m_cache.give(m_sql, m_stmt); }
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    sqlite3_stmt *get() const { return m_stmt; }

    void bind(const QVariantList &params)
    {
        const int expected = sqlite3_bind_parameter_count(m_stmt);
        if (expected != params.size())
            throw DbError(QStringLiteral("The statement takes %1 parameters, %2 were given")
                              .arg(expected)
                              .arg(params.size()));
        for (int i = 0; i < params.size(); ++i)
            bindValue(m_handle, m_stmt, i + 1, params.at(i));
    }

    // The next row: false at the end; the engine's error is raised with the statement reset.
    bool step()
    {
        const int rc = sqlite3_step(m_stmt);
        if (rc == SQLITE_DONE)
            return false;
        if (rc != SQLITE_ROW) {
            sqlite3_reset(m_stmt);
            raiseEngineError(m_handle);
        }
        return true;
    }

    // Steps through all rows; `rows` receives them when given.
    void run(std::vector<ResultRow> *rows)
    {
        const int columns = sqlite3_column_count(m_stmt);
        while (step()) {
            if (rows) {
                ResultRow row;
                row.reserve(static_cast<size_t>(columns));
                for (int c = 0; c < columns; ++c)
                    row.push_back(columnValue(m_stmt, c));
                rows->push_back(std::move(row));
            }
        }
        sqlite3_reset(m_stmt);
    }

    // Steps through all rows, handing each to `receiver` as the engine holds it.
    void run(RowReceiver &receiver)
    {
        const int columns = sqlite3_column_count(m_stmt);
        std::vector<StoredCell> cells(static_cast<size_t>(columns));
        while (step()) {
            for (int c = 0; c < columns; ++c)
                cells[static_cast<size_t>(c)] = storedCell(m_stmt, c);
            try {
                receiver.row(cells.data(), columns);
            } catch (...) {
                sqlite3_reset(m_stmt);
                throw;
            }
        }
        sqlite3_reset(m_stmt);
    }

private:
    static StoredCell storedCell(sqlite3_stmt *stmt, int column)
    {
        StoredCell cell;
        switch (sqlite3_column_type(stmt, column)) {
        case SQLITE_INTEGER:
            cell.type = StoredCell::Type::Integer;
            cell.integer = sqlite3_column_int64(stmt, column);
            break;
        case SQLITE_FLOAT:
            cell.type = StoredCell::Type::Real;
            cell.real = sqlite3_column_double(stmt, column);
            break;
        case SQLITE_TEXT:
            cell.type = StoredCell::Type::Text;
            cell.data = reinterpret_cast<const char *>(sqlite3_column_text(stmt, column));
            cell.size = sqlite3_column_bytes(stmt, column);
            break;
        case SQLITE_BLOB:
            cell.type = StoredCell::Type::Blob;
            cell.data = static_cast<const char *>(sqlite3_column_blob(stmt, column));
            cell.size = sqlite3_column_bytes(stmt, column);
            break;
        default:
            break;
        }
        return cell;
    }

    StatementCache &m_cache;
    sqlite3 *m_handle;
    QString m_sql;
    sqlite3_stmt *m_stmt;
};


void describeColumns(sqlite3 *handle, sqlite3_stmt *stmt, StatementResult &result)
{
    const int columns = sqlite3_column_count(stmt);
    for (int c = 0; c < columns; ++c) {
        result.columns.push_back(QString::fromUtf8(sqlite3_column_name(stmt, c)));
        const char *declared = sqlite3_column_decltype(stmt, c);
        result.declaredTypes.push_back(declared ? QString::fromUtf8(declared) : QString());
        const char *table = sqlite3_column_table_name(stmt, c);
        const char *origin = sqlite3_column_origin_name(stmt, c);
        const char *database = sqlite3_column_database_name(stmt, c);
        bool noCase = false;
        if (table && origin) {
            const char *collation = nullptr;
            if (sqlite3_table_column_metadata(handle, database, table, origin, nullptr, &collation, nullptr,
                                              nullptr, nullptr)
                    == SQLITE_OK
                && collation)
                noCase = sqlite3_stricmp(collation, "NOCASE") == 0;
        }
        result.noCase.push_back(noCase);
        result.originTables.push_back(table ? QString::fromUtf8(table) : QString());
    }
}

class SqliteSession final : public EngineSession
{
public:
    SqliteSession(QString qtName, sqlite3 *handle) : m_qtName(std::move(qtName)), m_handle(handle) {}

    ~SqliteSession() override
    {
        // Statements first: an unfinalized statement keeps the file open.
        m_statements.clear();
        closeQtSqlConnection(m_qtName);
    }

    void configure(int busyTimeout)
    {
        if (sqlite3_create_collation_v2(m_handle, Connection::caseInsensitiveCollation, SQLITE_UTF8, nullptr,
                                        &compareNoCase, nullptr)
            != SQLITE_OK)
            raiseEngineError(m_handle);
        registerSearchFunctions(m_handle);
        sqlite3_busy_timeout(m_handle, busyTimeout);
        // A double-quoted name that is no column must be an error, not a string constant:
        // otherwise a misspelt column in an order or filter silently matches nothing.
        sqlite3_db_config(m_handle, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
        sqlite3_db_config(m_handle, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
        // The first read of the schema tells a database from any other file.
        run(QStringLiteral("SELECT count(*) FROM sqlite_master"), {}, true, {});
    }

    StatementResult run(const QString &sql, const QVariantList &params, bool requireRows,
                        const std::function<void()> &counted) override
    {
        Statement stmt(m_statements, m_handle, sql);
        if (requireRows && sqlite3_column_count(stmt.get()) == 0)
            throw DbError(QStringLiteral("The statement does not return rows: %1").arg(sql));
        stmt.bind(params);
        StatementResult result;
        describeColumns(m_handle, stmt.get(), result);
        if (counted)
            counted();
        stmt.run(&result.rows);
        result.rowsChanged = sqlite3_changes64(m_handle);
        result.lastInsertRowId = sqlite3_last_insert_rowid(m_handle);
        return result;
    }

    void runInto(const QString &sql, const QVariantList &params, const std::function<void()> &counted,
                 RowReceiver &receiver) override
    {
        Statement stmt(m_statements, m_handle, sql);
        if (sqlite3_column_count(stmt.get()) == 0)
            throw DbError(QStringLiteral("The statement does not return rows: %1").arg(sql));
        stmt.bind(params);
        StatementResult description;
        describeColumns(m_handle, stmt.get(), description);
        receiver.describe(description);
        if (counted)
            counted();
        stmt.run(receiver);
    }

    int64_t runBatch(const QString &sql, const std::vector<QVariantList> &paramRows,
                     const std::function<void()> &counted) override
    {
        Statement stmt(m_statements, m_handle, sql);
        int64_t changed = 0;
        for (const QVariantList &params : paramRows) {
            sqlite3_clear_bindings(stmt.get());
            stmt.bind(params);
            if (counted)
                counted();
            stmt.run(nullptr);
            changed += sqlite3_changes64(m_handle);
        }
        return changed;
    }

    int64_t insertReturningKey(const QString &sql, const QVariantList &params,
                               const std::function<void()> &counted) override
    {
        return run(sql, params, false, counted).lastInsertRowId;
    }

    QString beginTransactionSql() const override
    {
        // IMMEDIATE takes the write lock now, so a batch never fails half-way on a lock upgrade.
        return QStringLiteral("BEGIN IMMEDIATE");
    }

    bool inTransaction() const override { return sqlite3_get_autocommit(m_handle) == 0; }

    // BEGIN IMMEDIATE holds the file's write lock: the rows read stay as they are.
    QString rowLockClause() const override { return {}; }

    QString tableWriteLockSql(const QString &) const override { return {}; }

    void setBusyTimeout(int milliseconds) override { sqlite3_busy_timeout(m_handle, milliseconds); }
    void interrupt() override { sqlite3_interrupt(m_handle); }

    QString changeMark(const std::function<void(const QString &)> &counted) override
    {
        // The data version moves with every commit of another connection (this process's or
        // another's), the schema version with every change of the tables, the change count with
        // every row this connection wrote.
        const QString sql =
            QStringLiteral("SELECT data_version, schema_version FROM pragma_data_version, pragma_schema_version");
        const StatementResult versions = run(sql, {}, true, [&] { counted(sql); });
        if (versions.rows.size() != 1)
            return {};
        return QStringLiteral("%1:%2:%3")
            .arg(versions.rows[0].at(0).toLongLong())
            .arg(versions.rows[0].at(1).toLongLong())
            .arg(static_cast<qlonglong>(sqlite3_total_changes64(m_handle)));
    }

    std::vector<Connection::ColumnInfo> tableColumns(const QString &table) override
    {
        const StatementResult info =
            run(QStringLiteral("PRAGMA table_info(%1)").arg(quoteIdentifier(table)), {}, true, {});
        if (info.rows.empty())
            throw DbError(QStringLiteral("no such table: %1").arg(table), SQLITE_ERROR);
        const QByteArray tableName = table.toUtf8();
        std::vector<Connection::ColumnInfo> columns;
        for (const ResultRow &row : info.rows) {
            // cid, name, type, notnull, dflt_value, pk
            Connection::ColumnInfo column;
            column.name = row.at(1).toString();
            column.declaredType = row.at(2).toString();
            column.notNull = row.at(3).toLongLong() != 0;
            column.hasDefault = !row.at(4).isNull();
            column.key = row.at(5).toLongLong() > 0;
            const char *collation = nullptr;
            if (sqlite3_table_column_metadata(m_handle, nullptr, tableName.constData(),
                                              column.name.toUtf8().constData(), nullptr, &collation, nullptr,
                                              nullptr, nullptr)
                    == SQLITE_OK
                && collation)
                column.noCase = sqlite3_stricmp(collation, "NOCASE") == 0;
            columns.push_back(std::move(column));
        }
        const bool primaryKey = std::any_of(columns.begin(), columns.end(), [](const auto &c) { return c.key; });
        if (!primaryKey) {
            std::vector<QString> best;
            const StatementResult indexes =
                run(QStringLiteral("PRAGMA index_list(%1)").arg(quoteIdentifier(table)), {}, true, {});
            for (const ResultRow &index : indexes.rows) {
                // seq, name, unique, origin, partial
                if (index.at(2).toLongLong() == 0 || index.at(4).toLongLong() != 0)
                    continue;
                std::vector<QString> names;
                bool plain = true;
                const StatementResult parts = run(
                    QStringLiteral("PRAGMA index_info(%1)").arg(quoteIdentifier(index.at(1).toString())), {}, true, {});
                for (const ResultRow &part : parts.rows) {
                    // seqno, cid, name (null for an expression)
                    plain = plain && !part.at(2).isNull();
                    names.push_back(part.at(2).toString());
                }
                if (plain && !names.empty() && (best.empty() || names.size() < best.size()))
                    best = std::move(names);
            }
            for (Connection::ColumnInfo &column : columns)
                column.key = std::find(best.begin(), best.end(), column.name) != best.end();
        }
        return columns;
    }

    bool hasTable(const QString &table) override
    {
        return !run(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ? COLLATE NOCASE"),
                    {table}, true, {})
                    .rows.empty();
    }

    void prepareNewDatabase() override
    {
        // WAL lets one translator write while another reads; the mode is stored in the file.
        run(QStringLiteral("PRAGMA journal_mode=WAL"), {}, false, {});
    }

private:
    QString m_qtName;
    sqlite3 *m_handle;
    StatementCache m_statements;
};

} // namespace

// Why the database file cannot be changed, empty when it can. A folder that cannot be written to
// counts as well: the engine keeps its journal and shared-memory files beside the database. The
// permissions are asked with the effective ids, as the engine's writes would be made.
QString folderWriteBlocker(const QFileInfo &info)
{
    const QByteArray folder = QFile::encodeName(info.absolutePath());
    struct statvfs fileSystem = {};
    if (statvfs(folder.constData(), &fileSystem) == 0 && (fileSystem.f_flag & ST_RDONLY) != 0)
        return QStringLiteral("the file system holding %1 is read-only").arg(info.absolutePath());
    if (faccessat(AT_FDCWD, folder.constData(), W_OK, AT_EACCESS) != 0)
        return QStringLiteral("the folder %1 cannot be written to").arg(info.absolutePath());
    return {};
}

QString writeBlocker(const QString &filePath)
{
    const QFileInfo info(filePath);
    QString reason = folderWriteBlocker(info);
    if (reason.isEmpty()
        && faccessat(AT_FDCWD, QFile::encodeName(info.absoluteFilePath()).constData(), W_OK, AT_EACCESS) != 0)
        reason = QStringLiteral("the file cannot be written to");
    return reason;
}

// The URI options of a database that cannot be changed. Where nothing can be written beside the
// file, the engine cannot create the shared-memory index a WAL database is read through, so the
// file is read as immutable: no other program can change it there either. A write-ahead log
// that still holds changes not yet copied into the file would be ignored that way; then the file
// is read through the log, which works where its index file exists.
QString readOnlyOptions(const QFileInfo &info, bool folderWritable)
{
    if (folderWritable || QFileInfo(info.absoluteFilePath() + QStringLiteral("-wal")).size() > 0)
        return QStringLiteral("?mode=ro");
    return QStringLiteral("?mode=ro&immutable=1");
}

std::unique_ptr<EngineSession> openSqliteFile(const QString &filePath, Connection::OpenMode mode, int busyTimeout,
                                              const Connection::WriteCheck &writeCheck, QString &readOnlyReason)
{
    const QFileInfo info(filePath);
    if (mode == Connection::OpenMode::CreateNew && info.exists())
        throw DbError(QStringLiteral("The database file %1 exists already").arg(filePath));

    // A URI keeps the engine from creating a missing file (mode=rw); the path is percent-encoded
    // so blanks, '#' and '?' in folder names survive. A file the user cannot change is opened
    // for reading only, so it can still be listed and exported.
    readOnlyReason.clear();
    if (mode == Connection::OpenMode::ReadWrite && info.exists())
        readOnlyReason = writeCheck ? writeCheck(filePath) : writeBlocker(filePath);
    else if (mode == Connection::OpenMode::ReadOnly)
        readOnlyReason = QStringLiteral("it is opened for reading only");
    QString options = mode == Connection::OpenMode::CreateNew ? QStringLiteral("?mode=rwc") : QStringLiteral("?mode=rw");
    if (!readOnlyReason.isEmpty())
        options = readOnlyOptions(info, folderWriteBlocker(info).isEmpty());
    const QString uri = QUrl::fromLocalFile(info.absoluteFilePath()).toString(QUrl::FullyEncoded) + options;
    const QtSqlConnection qt =
        openQtSqlConnection(QStringLiteral("QSQLITE"), QStringLiteral("libqt6sql6-sqlite"), uri,
                            QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=%1").arg(busyTimeout), {"sqlite3*"},
                            filePath);
    auto *handle = static_cast<sqlite3 *>(qt.handle);
    // The engine itself falls back to reading when it may not write the file.
    if (readOnlyReason.isEmpty() && sqlite3_db_readonly(handle, "main") == 1)
        readOnlyReason = QStringLiteral("the file cannot be written to");
    auto session = std::make_unique<SqliteSession>(qt.name, handle);
    namingDatabase(filePath, [&] { session->configure(busyTimeout); });
    return session;
}

} // namespace plat::db
