/*
 * Implements Query: every change to the text, the parameters or read-ahead closes the query and
 * lets go of rows read ahead. Rows read ahead follow prepareOpen, then confirmPrepared, then
 * takePrepared inside fetch. fetch either hands the rows to a RowReader on its own thread or reads
 * them all through the connection.
 */
#include "platform/db/dbQuery.h"

#include "platform/db/dbConnection.h"

#include <memory>
#include <utility>

namespace plat::db {

namespace {

// An expression has no declared type: its first value tells what it computes.
void describeColumns(const StatementResult &result, std::vector<SnapshotColumn> &target)
{
    // The result's vectors are parallel, one entry per column; the origin reads "table.column"
    // only when the column came straight from a table.
    for (size_t c = 0; c < result.columns.size(); ++c) {
        const QString origin =
            result.originTables[c].isEmpty() ? QString() : result.originTables[c] + QLatin1Char('.') + result.columns[c];
        target.push_back({result.columns[c], fieldTypeFromDeclared(result.declaredTypes[c]), origin, result.noCase[c]});
    }
}

} // namespace

// Rows read ahead of an open: what they were read for, and the database's mark when they began.
struct Query::Prepared
{
    QString setting;
    QString sql;
    QVariantList params;
    QString mark;
    bool confirmed = false;
    std::unique_ptr<RowReader> reader;
};

Query::Query(Connection *connection) : Dataset(connection) {}

Query::~Query() = default;

void Query::setSql(const QStringList &lines)
{
    close();
    dropPrepared();
    m_sql = lines;
}

void Query::setSqlLine(int index, const QString &line)
{
    if (index < 0 || index >= m_sql.size())
        throw DbError(QStringLiteral("SQL line %1 does not exist (the query has %2 lines)").arg(index).arg(m_sql.size()));
    close();
    dropPrepared();
    m_sql[index] = line;
}

void Query::addSqlLine(const QString &line)
{
    close();
    dropPrepared();
    m_sql << line;
}

void Query::clearSql()
{
    close();
    dropPrepared();
    m_sql.clear();
}

QString Query::sqlText() const
{
    return m_sql.join(QLatin1Char('\n'));
}

void Query::setParameters(const QVariantList &values)
{
    close();
    dropPrepared();
    m_params = values;
}

int64_t Query::execSql()
{
    if (!connection())
        throw DbError(QStringLiteral("The dataset has no open database connection"));
    close();
    return connection()->exec(sqlText(), m_params);
}

void Query::setReadAhead(bool readAhead)
{
    close();
    dropPrepared();
    m_readAhead = readAhead;
}

void Query::prepareOpen()
{
    dropPrepared();
    Connection *database = connection();
    // Reading ahead needs its own read-only connection to a database file, so it is skipped for
    // other engines, a closed connection, or an open transaction.
    if (!m_readAhead || !database || !database->isOpen() || database->engine() != Connection::Engine::SQLite
        || database->inTransaction())
        return;
    // Taken before the reader begins: a commit between the two shows as a change, never the reverse.
    QString mark = database->changeMark();
    // With no mark there is nothing to compare at confirmation, so no reader is started.
    if (mark.isEmpty())
        return;
    auto prepared = std::make_unique<Prepared>();
    prepared->setting = database->filePath();
    prepared->sql = sqlText();
    prepared->params = m_params;
    prepared->mark = std::move(mark);
    prepared->reader = std::make_unique<RowReader>(prepared->setting, database->busyTimeout(), prepared->sql,
                                                   prepared->params, describeColumns);
    m_prepared = std::move(prepared);
}

bool Query::confirmPrepared()
{
    if (!m_prepared)
        return false;
    Connection *database = connection();
    // All five must hold; any failure drops the reader so the open reads afresh.
    const bool unchanged = database && database->isOpen() && !database->inTransaction()
        && database->filePath() == m_prepared->setting && database->changeMark() == m_prepared->mark;
    if (!unchanged) {
        dropPrepared();
        return false;
    }
    m_prepared->confirmed = true;
    return true;
}

std::unique_ptr<RowReader> Query::takePrepared()
{
    // Moving out of m_prepared consumes it whether or not its reader is used.
    const std::unique_ptr<Prepared> prepared = std::move(m_prepared);
    if (!prepared)
        return nullptr;
    // The text and parameters are compared again because the open reads sqlText() and m_params as
    // they are now.
    if (!prepared->confirmed || prepared->setting != connection()->filePath() || prepared->sql != sqlText()
        || prepared->params != m_params) {
        dropReader(std::move(prepared->reader));
        return nullptr;
    }
    return std::move(prepared->reader);
}

void Query::dropPrepared()
{
    // std::exchange empties m_prepared before its reader is handed on; with nothing prepared,
    // dropReader still sweeps readers that have answered.
    if (m_prepared)
        dropReader(std::move(std::exchange(m_prepared, nullptr)->reader));
    else
        dropReader(nullptr);
}

void Query::dropReader(std::unique_ptr<RowReader> reader)
{
    // Readers dropped earlier whose statements have answered by now go first.
    std::erase_if(m_dropped, [](const std::unique_ptr<RowReader> &dropped) { return dropped->answered(); });
    // A reader that has answered is destroyed on return, its destructor joining its thread. One
    // still waiting on its statement is stopped and parked instead, so this call never blocks on a
    // sort.
    if (reader && !reader->answered()) {
        reader->stop();
        m_dropped.push_back(std::move(reader));
    }
}

Dataset::Snapshot Query::fetch()
{
    Snapshot snapshot;
    // Inside a transaction the rows are read through the connection itself so they include the
    // transaction's own changes.
    if (m_readAhead && !connection()->inTransaction()) {
        std::unique_ptr<RowReader> reader = takePrepared();
        if (!reader)
            reader = std::make_unique<RowReader>(connection()->filePath(), connection()->busyTimeout(), sqlText(),
                                                 m_params, describeColumns);
        // start answers true while rows are still to come or an error is pending, so the reader
        // stays with the snapshot. Otherwise every row is already in snapshot.rows and the reader
        // is released.
        if (reader->start(snapshot.columns, snapshot.rows))
            snapshot.rest = std::move(reader);
        return snapshot;
    }
    // Any prepared reader is let go here because this path never uses one.
    dropPrepared();
    fetchRows(snapshot, sqlText(), m_params, false, describeColumns);
    return snapshot;
}

} // namespace plat::db
