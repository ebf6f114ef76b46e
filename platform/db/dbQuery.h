// A query: SQL text held as lines (so a caller can replace one line, as report dialogs do),
// `?` parameters bound from a value list, and either a snapshot of the rows it selects (Open)
// or a statement run for its effect (ExecSql). Changing a line or a parameter closes an open
// query. Field kinds come from the declared types of the columns the query selects (an
// expression column takes its kind from its first non-null value). Query snapshots are
// read-only: Edit, Append, Insert and Delete raise DbError.
#pragma once

#include "platform/db/dbDataset.h"

#include <QStringList>
#include <QVariantList>

namespace plat::db {

class Query : public Dataset
{
public:
    explicit Query(Connection *connection = nullptr);
    ~Query() override;

    const QStringList &sql() const { return m_sql; }
    void setSql(const QStringList &lines);
    void setSqlLine(int index, const QString &line); // index must exist (DbError otherwise)
    void addSqlLine(const QString &line);
    void clearSql();
    QString sqlText() const; // lines joined by line feeds

    const QVariantList &parameters() const { return m_params; }
    void setParameters(const QVariantList &values);

    // Runs a statement that returns no rows; answers the number of rows changed.
    int64_t execSql();

protected:
    Snapshot fetch() override;

private:
    QStringList m_sql;
    QVariantList m_params;
};

} // namespace plat::db
