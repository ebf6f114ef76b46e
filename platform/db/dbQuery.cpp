#include "platform/db/dbQuery.h"

#include "platform/db/dbConnection.h"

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

Dataset::Snapshot Query::fetch()
{
    StatementResult result = connection()->select(sqlText(), m_params);
    Snapshot snapshot;
    for (size_t c = 0; c < result.columns.size(); ++c) {
        FieldType type = fieldTypeFromDeclared(result.declaredTypes[c]);
        if (type.kind == FieldKind::Unknown) {
            // An expression has no declared type: its first value tells what it computes.
            for (const ResultRow &row : result.rows) {
                const QVariant &v = row[c];
                if (v.isNull())
                    continue;
                if (v.typeId() == QMetaType::LongLong)
                    type.kind = FieldKind::LargeInt;
                else if (v.typeId() == QMetaType::Double)
                    type.kind = FieldKind::Float;
                else if (v.typeId() == QMetaType::QByteArray)
                    type.kind = FieldKind::Blob;
                else
                    type.kind = FieldKind::Memo;
                break;
            }
        }
        const QString origin = result.originTables[c].isEmpty()
            ? QString()
            : result.originTables[c] + QLatin1Char('.') + result.columns[c];
        snapshot.columns.push_back({result.columns[c], type, origin, result.noCase[c]});
    }
    snapshot.rows.reserve(result.rows.size());
    int64_t serial = 0;
    for (ResultRow &values : result.rows)
        snapshot.rows.push_back(Row{++serial, std::move(values)});
    return snapshot;
}

} // namespace plat::db
