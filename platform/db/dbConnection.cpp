/*
 * Implements the connection over an engine session. open picks a PostgreSQL server or an SQLite
 * file from the setting, and Impl keeps the session and its setting, engine, read-only reason,
 * busy timeout, statement count and attached datasets. Every statement method first gets the
 * session through openSession and wraps the SQL in a counting callback for the session to call. It
 * then runs the engine call inside namingDatabase with the setting. Transaction control goes
 * through exec, so it is counted like any statement.
 */
#include "platform/db/dbConnection.h"

#include "platform/db/dbDataset.h"
#include "platform/db/dbEngine.h"
#include "platform/db/dbPostgresEngine.h"
#include "platform/db/dbSqliteEngine.h"

#include <QRegularExpression>

#include <algorithm>

namespace plat::db {

// Copies the cell's bytes into the value, so the result outlives the cell's view; Null gives a
// null QVariant.
QVariant storedCellValue(const StoredCell &cell)
{
    switch (cell.type) {
    case StoredCell::Type::Integer:
        return QVariant(static_cast<qlonglong>(cell.integer));
    case StoredCell::Type::Real:
        return QVariant(cell.real);
    case StoredCell::Type::Text:
        return QVariant(QString::fromUtf8(cell.data, cell.size));
    case StoredCell::Type::Blob:
        return QVariant(QByteArray(cell.data, cell.size));
    case StoredCell::Type::Null:
        break;
    }
    return QVariant();
}

// Doubles each double quote inside the name and wraps it in quotes: my"col becomes "my""col".
QString quoteIdentifier(const QString &name)
{
    QString quoted = name;
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

namespace {

// One check shared by every connection in the process; setWriteCheck replaces it, and each later
// open of a file hands it to the file opener.
Connection::WriteCheck &writeCheck()
{
    static Connection::WriteCheck check;
    return check;
}

// Every statement method calls this first, so a closed connection throws before anything is
// counted.
EngineSession &openSession(const std::unique_ptr<EngineSession> &session)
{
    if (!session)
        throw DbError(QStringLiteral("The database connection is not open"));
    return *session;
}

// Counts a statement on its way to the engine and reports it to `onStatement`.
std::function<void()> counting(uint64_t &count, const std::function<void(const QString &)> &onStatement,
                               const QString &sql)
{
    // The callback holds count and onStatement by reference and sql by value, so it must not
    // outlive the connection; each caller uses it only within its own call. It counts before
    // reporting.
    return [&count, &onStatement, sql] {
        ++count;
        if (onStatement)
            onStatement(sql);
    };
}

} // namespace

struct Connection::Impl
{
    QString setting;
    Engine engine = Engine::SQLite;
    std::unique_ptr<EngineSession> session;
    // isReadOnly tests only whether this string is empty.
    QString readOnlyReason; // empty when the database can be changed
    // Kept across close and reopen, so a timeout set before open applies to the next session.
    int busyTimeout = 5000;
    // Close leaves it as it is; only resetStatementCount sets it back to 0.
    uint64_t statementCount = 0;
    // Not owned; attach keeps each pointer at most once.
    std::vector<Dataset *> datasets;
};

Connection::Connection() : d(std::make_unique<Impl>()) {}

Connection::~Connection()
{
    // Datasets outliving the connection lose it; their pending edits cannot be written.
    const std::vector<Dataset *> datasets = d->datasets;
    // Walks a copy of the list and uses closeNow, and unlike close it sends no ROLLBACK before the
    // session is reset.
    for (Dataset *dataset : datasets) {
        dataset->closeNow();
        dataset->m_connection = nullptr;
    }
    d->datasets.clear();
    d->session.reset();
}

bool Connection::isServerSetting(const QString &setting)
{
    // A leading word followed by an equals sign marks keyword settings: "host=db dbname=strings"
    // is a server setting, "/home/x/fvLang.mdb" is a file path.
    static const QRegularExpression keywords(QStringLiteral(R"(^\s*[A-Za-z_]+\s*=)"));
    return setting.startsWith(QLatin1String("postgresql://"), Qt::CaseInsensitive)
        || setting.startsWith(QLatin1String("postgres://"), Qt::CaseInsensitive) || keywords.match(setting).hasMatch();
}

void Connection::open(const QString &setting, OpenMode mode)
{
    // Reopening closes first; if a dataset's post throws there, nothing new is opened.
    if (isOpen())
        close();
    const bool server = isServerSetting(setting);
    QString readOnlyReason;
    d->session = server ? openPostgresServer(setting, mode, d->busyTimeout)
                        : openSqliteFile(setting, mode, d->busyTimeout, writeCheck(), readOnlyReason);
    // Only the file opener reports a reason. ReadOnly mode without one gets a fixed reason, so
    // isReadOnly is true. A writable file opened ReadOnly reads "it is opened for reading only",
    // while ReadWrite keeps the file opener's reason, empty when writable.
    d->readOnlyReason = mode == OpenMode::ReadOnly && readOnlyReason.isEmpty()
        ? QStringLiteral("it is opened for reading only")
        : readOnlyReason;
    d->engine = server ? Engine::PostgreSQL : Engine::SQLite;
    d->setting = setting;
}

void Connection::close()
{
    if (!isOpen())
        return;
    // Iterates over a copy, so the loop is unaffected if closing a dataset changes d->datasets; a
    // post that throws stops close with the session still open.
    const std::vector<Dataset *> datasets = d->datasets;
    for (Dataset *dataset : datasets)
        dataset->close();
    // A transaction still open is rolled back before the session is dropped.
    rollback();
    d->session.reset();
    d->setting.clear();
    d->readOnlyReason.clear();
}

bool Connection::isOpen() const
{
    return d->session != nullptr;
}

QString Connection::filePath() const
{
    return d->setting;
}

Connection::Engine Connection::engine() const
{
    return d->engine;
}

bool Connection::isReadOnly() const
{
    return !d->readOnlyReason.isEmpty();
}

QString Connection::readOnlyReason() const
{
    return d->readOnlyReason;
}

void Connection::setWriteCheck(WriteCheck check)
{
    writeCheck() = std::move(check);
}

int Connection::busyTimeout() const
{
    return d->busyTimeout;
}

void Connection::interrupt()
{
    if (d->session)
        d->session->interrupt();
}

void Connection::setBusyTimeout(int milliseconds)
{
    // Negative values are clamped: -100 becomes 0.
    d->busyTimeout = std::max(0, milliseconds);
    if (d->session)
        namingDatabase(d->setting, [&] { d->session->setBusyTimeout(d->busyTimeout); });
}

StatementResult Connection::execute(const QString &sql, const QVariantList &params)
{
    EngineSession &session = openSession(d->session);
    const auto counted = counting(d->statementCount, OnStatement, sql);
    return namingDatabase(d->setting, [&] { return session.run(sql, params, false, counted); });
}

StatementResult Connection::select(const QString &sql, const QVariantList &params)
{
    EngineSession &session = openSession(d->session);
    const auto counted = counting(d->statementCount, OnStatement, sql);
    return namingDatabase(d->setting, [&] { return session.run(sql, params, true, counted); });
}

void Connection::selectInto(const QString &sql, const QVariantList &params, RowReceiver &receiver)
{
    EngineSession &session = openSession(d->session);
    const auto counted = counting(d->statementCount, OnStatement, sql);
    namingDatabase(d->setting, [&] { session.runInto(sql, params, counted, receiver); });
}

QString Connection::changeMark()
{
    EngineSession &session = openSession(d->session);
    // The session reports each statement it sends by its SQL text, so this adapter builds the
    // counting callback for that text and calls it at once.
    const auto counted = [this](const QString &sql) { counting(d->statementCount, OnStatement, sql)(); };
    return namingDatabase(d->setting, [&] { return session.changeMark(counted); });
}

int64_t Connection::exec(const QString &sql, const QVariantList &params)
{
    return execute(sql, params).rowsChanged;
}

int64_t Connection::execBatch(const QString &sql, const std::vector<QVariantList> &paramRows)
{
    EngineSession &session = openSession(d->session);
    const auto counted = counting(d->statementCount, OnStatement, sql);
    return namingDatabase(d->setting, [&] { return session.runBatch(sql, paramRows, counted); });
}

int64_t Connection::insertReturningKey(const QString &sql, const QVariantList &params)
{
    EngineSession &session = openSession(d->session);
    const auto counted = counting(d->statementCount, OnStatement, sql);
    return namingDatabase(d->setting, [&] { return session.insertReturningKey(sql, params, counted); });
}

void Connection::beginTransaction()
{
    if (inTransaction())
        throw DbError(QStringLiteral("A transaction is already active on this connection"));
    exec(openSession(d->session).beginTransactionSql());
}

void Connection::commit()
{
    if (!inTransaction())
        throw DbError(QStringLiteral("No transaction is active on this connection"));
    // COMMIT and ROLLBACK go through exec, so they are counted and reported like any statement.
    exec(QStringLiteral("COMMIT"));
}

void Connection::rollback()
{
    if (inTransaction())
        exec(QStringLiteral("ROLLBACK"));
}

bool Connection::inTransaction() const
{
    return d->session && d->session->inTransaction();
}

QString Connection::rowLockClause() const
{
    return d->session ? d->session->rowLockClause() : QString();
}

void Connection::lockForWriting(const QString &table)
{
    if (!inTransaction())
        throw DbError(QStringLiteral("A table is locked for writing only inside a transaction"));
    // An empty statement from the session means nothing needs to be sent.
    const QString sql = openSession(d->session).tableWriteLockSql(table);
    if (!sql.isEmpty())
        exec(sql);
}

uint64_t Connection::statementCount() const
{
    return d->statementCount;
}

void Connection::resetStatementCount()
{
    d->statementCount = 0;
}

std::vector<Connection::ColumnInfo> Connection::tableColumns(const QString &table)
{
    EngineSession &session = openSession(d->session);
    return namingDatabase(d->setting, [&] { return session.tableColumns(table); });
}

bool Connection::hasTable(const QString &table)
{
    EngineSession &session = openSession(d->session);
    return namingDatabase(d->setting, [&] { return session.hasTable(table); });
}

void Connection::prepareNewDatabase()
{
    EngineSession &session = openSession(d->session);
    namingDatabase(d->setting, [&] { session.prepareNewDatabase(); });
}

void Connection::attach(Dataset *dataset)
{
    if (std::find(d->datasets.begin(), d->datasets.end(), dataset) == d->datasets.end())
        d->datasets.push_back(dataset);
}

void Connection::detach(Dataset *dataset)
{
    // Removes every occurrence; a pointer not in the list changes nothing.
    d->datasets.erase(std::remove(d->datasets.begin(), d->datasets.end(), dataset), d->datasets.end());
}

} // namespace plat::db
