#include "platform/db/dbQuery.h"

#include "platform/db/dbConnection.h"

#include <memory>

namespace plat::db {

Query::Query(Connection *connection) : Dataset(connection) {}

Query::~Query() = default;

void Query::setSql(const QStringList &lines)
{
    close();
    m_sql = lines;
}

void Query::setSqlLine(int index, const QString &line)
{
    if (index < 0 || index >= m_sql.size())
        throw DbError(QStringLiteral("SQL line %1 does not exist (the query has %2 lines)").arg(index).arg(m_sql.size()));
    close();
    m_sql[index] = line;
}

void Query::addSqlLine(const QString &line)
{
    close();
    m_sql << line;
}

void Query::clearSql()
{
    close();
    m_sql.clear();
}

QString Query::sqlText() const
{
    return m_sql.join(QLatin1Char('\n'));
}

void Query::setParameters(const QVariantList &values)
{
    close();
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
    m_readAhead = readAhead;
}

Dataset::Snapshot Query::fetch()
{
    Snapshot snapshot;
    // An expression has no declared type: its first value tells what it computes.
    const auto describe = [](const StatementResult &result, std::vector<SnapshotColumn> &target) {
        for (size_t c = 0; c < result.columns.size(); ++c) {
            const QString origin = result.originTables[c].isEmpty()
                ? QString()
                : result.originTables[c] + QLatin1Char('.') + result.columns[c];
            target.push_back({result.columns[c], fieldTypeFromDeclared(result.declaredTypes[c]), origin, result.noCase[c]});
        }
    };
    if (m_readAhead && !connection()->inTransaction()) {
        auto reader = std::make_unique<RowReader>(connection()->filePath(), connection()->busyTimeout(), sqlText(),
                                                  m_params, describe);
        if (reader->start(snapshot.columns, snapshot.rows))
            snapshot.rest = std::move(reader);
        return snapshot;
    }
    fetchRows(snapshot, sqlText(), m_params, false, describe);
    return snapshot;
}

} // namespace plat::db
