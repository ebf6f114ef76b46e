// A query: SQL text held as lines (so a caller can replace one line, as report dialogs do),
// `?` parameters bound from a value list, and either a snapshot of the rows it selects (Open)
// or a statement run for its effect (ExecSql). Changing a line or a parameter closes an open
// query. Field kinds come from the declared types of the columns the query selects (an
// expression column takes its kind from its first non-null value). Query snapshots are
// read-only: Edit, Append, Insert and Delete raise DbError.
//
// Reading ahead (off by default): the query reads its rows on a thread of its own, through a
// read-only connection of its own to the same database, and Open answers once the first row
// is in, whatever the number of rows; the cursor waits only where it overtakes the reading. The
// user-interface thread then never runs the statement, and a report generating on a worker
// thread walks the query without the window's connection. Such a query reads what is
// committed when it opens; opened while its connection has a transaction open, it reads through
// that connection as usual, so it sees the transaction's own changes. Its statements are not
// counted on the connection (statementCount, OnStatement).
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

    bool readAhead() const { return m_readAhead; }
    void setReadAhead(bool readAhead); // closes an open query

    // Runs a statement that returns no rows; answers the number of rows changed.
    int64_t execSql();

protected:
    Snapshot fetch() override;

private:
    QStringList m_sql;
    QVariantList m_params;
    bool m_readAhead = false;
};

} // namespace plat::db
