// A table view: all columns of one table, in declared order, narrowed by a filter, ordered by
// index field names and optionally linked as the detail of a master data source. Filters are
// column = value pairs or an expression with `?` placeholders and bound values; nothing a user
// typed is ever pasted into SQL text, so a language name with a single quote is just a value.
// Ordering by a text column uses the connection's case-insensitive Unicode collation; rows
// that compare equal keep table order. Changing table, filter, order or link refetches when
// open, after posting a pending edit (a failing post is raised and the change is not made).
// An update sets only the fields that were assigned, in the row the view read, found by the
// table's key; it is refused with RowChangedError when that row is gone or another program
// changed one of those fields since (inserted rows and deletes go by rowid).
#pragma once

#include "platform/db/dbConnection.h"
#include "platform/db/dbDataset.h"

#include <QString>
#include <QVariantList>

#include <memory>

namespace plat::db {

class DataLink;
class DataSource;

// A row filter: an SQL condition with `?` placeholders and the values bound to them.
struct Filter
{
    QString expression; // e.g. "\"Language\" = ?"; empty means no filter
    QVariantList values;

    bool isEmpty() const { return expression.isEmpty(); }
    // Column = value for each pair, joined by AND; a null value becomes "IS NULL".
    static Filter equals(const QString &column, const QVariant &value);
    static Filter equals(const QStringList &columns, const QVariantList &values);
};

class TableView : public Dataset
{
public:
    explicit TableView(Connection *connection = nullptr);
    ~TableView() override;

    const QString &tableName() const { return m_table; }
    void setTableName(const QString &table);

    const Filter &filter() const { return m_filter; }
    void setFilter(const Filter &filter);
    void clearFilter() { setFilter(Filter{}); }

    // Semicolon list of column names ("IDNo" or "Language;IDNo"); empty keeps table order.
    const QString &indexFieldNames() const { return m_order; }
    void setIndexFieldNames(const QString &columns);

    // Master-detail link: the view shows only the rows whose `detailFields` equal the master
    // dataset's current `masterFields` (semicolon lists of equal length), refetching whenever
    // the master's record changes to other key values. Without a master record the view is
    // empty. A null source removes the link.
    void setMasterLink(DataSource *master, const QString &masterFields, const QString &detailFields);
    DataSource *masterSource() const;
    const QString &masterFields() const { return m_masterFields; }
    const QString &detailFields() const { return m_detailFields; }

    // The SELECT the view runs (after it has opened once), for tests and diagnostics;
    // parameters are shown as `?`.
    QString selectText() const;

protected:
    Snapshot fetch() override;
    bool canModify() const override;
    void writeUpdate(const Row &original, Row &row, const std::vector<bool> &assigned) override;
    int64_t writeInsert(Row &row, const std::vector<bool> &assigned) override;
    void writeDelete(const Row &row) override;
    void initNewRecord(Row &row, std::vector<bool> &assigned) override;

private:
    class MasterLink;
    friend class MasterLink;
    void masterChanged();
    QVariantList masterValues() const;
    const std::vector<Connection::ColumnInfo> &tableColumns(); // read once per table name

    QString m_table;
    std::vector<Connection::ColumnInfo> m_tableColumns;
    Filter m_filter;
    QString m_order;
    QString m_masterFields;
    QString m_detailFields;
    std::unique_ptr<MasterLink> m_masterLink;
    QVariantList m_fetchedMasterValues;
    bool m_masterFetched = false;
};

} // namespace plat::db
