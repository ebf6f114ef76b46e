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
//
// Reading ahead of the open (prepareOpen): a read-ahead query on a database file may start its
// reader before it opens, while its user still chooses, so that an open soon after finds the
// rows sorted and waiting. Those rows are what the open would read only if nothing changed in
// between, so they are used only when confirmPrepared, on the connection's thread right before
// the open, found the database as it was when the reader began, and the text and parameters
// are still the ones they were read for; otherwise the open reads afresh, as without them.
#pragma once

#include "platform/db/dbDataset.h"

#include <QStringList>
#include <QVariantList>

#include <memory>
#include <vector>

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

    // Starts reading the rows the query selects now, for an open to come; rows read ahead
    // earlier are let go. Does nothing unless the query reads ahead from a database file
    // outside a transaction. Changing the text, the parameters or reading ahead lets them go.
    void prepareOpen();
    // On the connection's thread, right before the open the rows were read ahead for: keeps them
    // for that open when the database is as it was when they began (Connection::changeMark),
    // else lets them go. Answers whether they are kept.
    bool confirmPrepared();

    // Runs a statement that returns no rows; answers the number of rows changed.
    int64_t execSql();

protected:
    Snapshot fetch() override;

private:
    struct Prepared;
    // The rows read ahead for the open now when they were confirmed for what it selects; none else.
    std::unique_ptr<RowReader> takePrepared();
    // Lets the rows read ahead go without waiting for a sort still under way: such a reader is
    // stopped and kept until its statement has answered (looked at on each later call, waited
    // for when the query goes).
    void dropPrepared();
    void dropReader(std::unique_ptr<RowReader> reader);

    QStringList m_sql;
    QVariantList m_params;
    bool m_readAhead = false;
    std::unique_ptr<Prepared> m_prepared;
    std::vector<std::unique_ptr<RowReader>> m_dropped;
};

} // namespace plat::db
