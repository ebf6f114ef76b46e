/*
 * Builds and runs the SQL behind a table view, and writes its edits back to the table. Settings
 * changes post any pending edit, refetch when the view is open, and restore the old setting if the
 * refetch throws. fetch reads the column list once per table name, then runs selectText with
 * parameters in the same order as its placeholders: filter values first, then the non-null master
 * values. MasterLink forwards each change of the master to masterChanged, which refetches only
 * when the master's key values differ from those last fetched. Updates compare the stored row with
 * what was read inside a transaction before writing; inserts read back defaulted columns.
 */
#include "platform/db/dbTableView.h"

#include "platform/db/dbConnection.h"
#include "platform/db/dbDataSource.h"
#include "platform/db/dbValue.h"

#include <algorithm>

namespace plat::db {

namespace {

// Splits a semicolon list and trims each part, dropping parts that are empty or only spaces:
// "Language; ;IDNo" gives Language and IDNo.
QStringList splitNames(const QString &list)
{
    QStringList names;
    for (const QString &part : list.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString name = part.trimmed();
        if (!name.isEmpty())
            names << name;
    }
    return names;
}

// "col = ?" for a value, "col IS NULL" for null; values receives the bound ones.
QString equalsCondition(const QString &column, const QVariant &value, QVariantList &values)
{
    // A null value adds no placeholder, so callers must skip nulls when they bind values, as fetch
    // does.
    if (value.isNull())
        return quoteIdentifier(column) + QStringLiteral(" IS NULL");
    values << value;
    return quoteIdentifier(column) + QStringLiteral(" = ?");
}

// A key value as a message shows it: text in single quotes, numbers plain.
QString quotedValueText(const QVariant &value)
{
    // Used only in RowChangedError text.
    if (value.isNull())
        return QStringLiteral("(empty)");
    if (value.typeId() == QMetaType::QString)
        return QLatin1Char('\'') + value.toString() + QLatin1Char('\'');
    return value.toString();
}

} // namespace

Filter Filter::equals(const QString &column, const QVariant &value)
{
    return equals(QStringList{column}, QVariantList{value});
}

Filter Filter::equals(const QStringList &columns, const QVariantList &values)
{
    // Each column needs its own value, since conditions and bound values are built pairwise.
    if (columns.size() != values.size())
        throw DbError(QStringLiteral("A filter needs one value per column (%1 columns, %2 values)")
                          .arg(columns.size())
                          .arg(values.size()));
    Filter filter;
    QStringList conditions;
    // For columns Language and IDNo with values "en" and null, this gives the Language = ? AND
    // IDNo IS NULL expression, binding only "en".
    for (qsizetype i = 0; i < columns.size(); ++i)
        conditions << equalsCondition(columns.at(i), values.at(i), filter.values);
    filter.expression = conditions.join(QStringLiteral(" AND "));
    return filter;
}

// Follows the master data source: every change of the master's record may change the keys.
class TableView::MasterLink : public DataLink
{
public:
    explicit MasterLink(TableView &view) : m_view(view) {}

protected:
    void activeChanged() override { m_view.masterChanged(); }
    void dataSetChanged() override { m_view.masterChanged(); }
    void dataSetScrolled(int) override { m_view.masterChanged(); }
    // Only a change reported with no field leads to a key check; a change to a single field is
    // ignored here.
    void recordChanged(Field *field) override
    {
        if (!field)
            m_view.masterChanged();
    }
    void layoutChanged() override { m_view.masterChanged(); }

private:
    TableView &m_view;
};

TableView::TableView(Connection *connection) : Dataset(connection) {}

TableView::~TableView()
{
    // The link must not call back into a view that is being torn down.
    m_masterLink.reset();
}

void TableView::setTableName(const QString &table)
{
    // Setting the same name again does nothing and does not refetch.
    if (table == m_table)
        return;
    // Posts or fails on a pending edit before anything is changed, so a failed post leaves the old
    // table in place.
    if (active())
        checkBrowseMode();
    const QString previous = m_table;
    m_table = table;
    // Empties the column cache so the next fetch reads the new table's columns; it is emptied
    // again on failure so the previous table's columns are read afresh.
    m_tableColumns.clear();
    try {
        if (active())
            refetch(false);
    } catch (...) {
        m_table = previous;
        m_tableColumns.clear();
        throw;
    }
}

void TableView::setFilter(const Filter &filter)
{
    // Unlike the other setters, there is no equality check: setting any filter while open always
    // refetches.
    if (active())
        checkBrowseMode();
    const Filter previous = m_filter;
    m_filter = filter;
    try {
        if (active())
            refetch(false);
    } catch (...) {
        m_filter = previous;
        throw;
    }
}

void TableView::setIndexFieldNames(const QString &columns)
{
    if (columns == m_order)
        return;
    if (active())
        checkBrowseMode();
    const QString previous = m_order;
    m_order = columns;
    try {
        // A new order keeps the current record: the user sees the same string, elsewhere.
        if (active())
            refetch(true);
    } catch (...) {
        m_order = previous;
        throw;
    }
}

void TableView::setMasterLink(DataSource *master, const QString &masterFields, const QString &detailFields)
{
    // The pairing is checked before anything changes, so a mismatch leaves the old link intact.
    if (master && splitNames(masterFields).size() != splitNames(detailFields).size())
        throw DbError(QStringLiteral("Master fields '%1' and detail fields '%2' do not pair up")
                          .arg(masterFields, detailFields));
    if (active())
        checkBrowseMode();
    m_masterFields = master ? masterFields : QString();
    m_detailFields = master ? detailFields : QString();
    m_masterFetched = false;
    if (!master) {
        // With the link gone, the refetch below drops the master conditions from the WHERE clause.
        m_masterLink.reset();
    } else {
        if (!m_masterLink)
            m_masterLink = std::make_unique<MasterLink>(*this);
        m_masterLink->setDataSource(master); // reports activity, which refetches when open
    }
    if (active() && !m_masterFetched)
        refetch(false);
}

DataSource *TableView::masterSource() const
{
    return m_masterLink ? m_masterLink->dataSource() : nullptr;
}

QVariantList TableView::masterValues() const
{
    QVariantList values;
    Dataset *master = m_masterLink ? m_masterLink->dataSet() : nullptr;
    // An empty list means there is no usable master record: the master is closed, empty, or
    // inserting a record that is not stored yet.
    if (!master || !master->active() || master->isEmpty() || master->state() == DatasetState::Insert)
        return values;
    for (const QString &name : splitNames(m_masterFields)) {
        const Field *field = master->findField(name);
        // A master field that is not found contributes a null, so the detail condition becomes IS
        // NULL.
        values << (field ? field->value() : QVariant());
    }
    return values;
}

void TableView::masterChanged()
{
    if (!active())
        return;
    const QVariantList values = masterValues();
    // Values are compared one by one with sameValue; a list of a different length, or no earlier
    // fetch, always refetches.
    if (m_masterFetched && values.size() == m_fetchedMasterValues.size()) {
        bool same = true;
        for (qsizetype i = 0; same && i < values.size(); ++i)
            same = sameValue(values.at(i), m_fetchedMasterValues.at(i));
        if (same)
            return; // the master moved to a record with the same keys: the rows are the same
    }
    checkBrowseMode();
    refetch(false);
}

const std::vector<Connection::ColumnInfo> &TableView::tableColumns()
{
    // An empty vector also means not read yet, so a table with no columns is queried again on each
    // call.
    if (m_tableColumns.empty())
        m_tableColumns = connection()->tableColumns(m_table);
    return m_tableColumns;
}

QString TableView::selectText() const
{
    // rowid is always column 0 and serves as the row key; the table's columns follow in declared
    // order. Before the first fetch m_tableColumns is empty and only rowid is listed.
    QString sql = QStringLiteral("SELECT rowid");
    for (const Connection::ColumnInfo &column : m_tableColumns)
        sql += QStringLiteral(", ") + quoteIdentifier(column.name);
    sql += QStringLiteral(" FROM ") + quoteIdentifier(m_table);
    QStringList conditions;
    if (!m_filter.isEmpty())
        conditions << QLatin1Char('(') + m_filter.expression + QLatin1Char(')');
    QVariantList ignored;
    const QStringList details = splitNames(m_detailFields);
    // Master conditions follow the filter, matching fetch, which binds filter values before master
    // values.
    const QVariantList masters = m_masterLink ? masterValues() : QVariantList();
    for (qsizetype i = 0; i < details.size() && i < masters.size(); ++i)
        conditions << equalsCondition(details.at(i), masters.at(i), ignored);
    if (!conditions.isEmpty())
        sql += QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
    QStringList order;
    // For "Language;IDNo" where Language is a text column, this gives ORDER BY Language with the
    // case-insensitive collation, then IDNo, then rowid. Order names match columns regardless of
    // case, but the name is quoted as given.
    for (const QString &name : splitNames(m_order)) {
        QString term = quoteIdentifier(name);
        for (const Connection::ColumnInfo &column : m_tableColumns) {
            if (column.name.compare(name, Qt::CaseInsensitive) != 0)
                continue;
            const FieldKind kind = fieldTypeFromDeclared(column.declaredType).kind;
            // Columns of unknown declared type are also sorted with the collation.
            if (kind == FieldKind::String || kind == FieldKind::Memo || kind == FieldKind::Unknown)
                term += QStringLiteral(" COLLATE ") + QLatin1String(Connection::caseInsensitiveCollation);
        }
        order << term;
    }
    order << QStringLiteral("rowid"); // rows that compare equal keep table order
    sql += QStringLiteral(" ORDER BY ") + order.join(QStringLiteral(", "));
    return sql;
}

Dataset::Snapshot TableView::fetch()
{
    if (m_table.isEmpty())
        throw DbError(QStringLiteral("No table name is set"));
    Snapshot snapshot;
    // Rows are keyed by rowid, so a key stays with its row across fetches.
    snapshot.stableKeys = true;
    for (const Connection::ColumnInfo &column : tableColumns()) {
        snapshot.columns.push_back({column.name, fieldTypeFromDeclared(column.declaredType),
                                    m_table + QLatin1Char('.') + column.name, column.noCase});
    }
    QVariantList params = m_filter.values;
    if (m_masterLink) {
        const QVariantList masters = masterValues();
        // Remembered so masterChanged can skip a refetch when the master moves to a record with
        // the same keys.
        m_fetchedMasterValues = masters;
        m_masterFetched = true;
        if (masters.isEmpty())
            return snapshot; // no master record: no detail rows
        for (const QVariant &value : masters) {
            // Nulls are skipped because equalsCondition emits IS NULL for them without a
            // placeholder.
            if (!value.isNull())
                params << value;
        }
    }
    fetchRows(snapshot, selectText(), params, true);
    return snapshot;
}

bool TableView::canModify() const
{
    // A view with no connection counts as modifiable; only a read-only connection refuses edits.
    return !connection() || !connection()->isReadOnly();
}

void TableView::writeUpdate(const Row &original, Row &row, const std::vector<bool> &assigned)
{
    QStringList sets;
    QVariantList params;
    for (size_t c = 0; c < assigned.size(); ++c) {
        if (!assigned[c])
            continue;
        sets << quoteIdentifier(field(static_cast<int>(c)).fieldName()) + QStringLiteral(" = ?");
        params << row.values[c];
    }
    // With no assigned field, nothing is read or written.
    if (sets.isEmpty())
        return;

    // The row is addressed by its key as the view read it, never by rowid alone: the engine
    // hands a deleted row's rowid to the next insert, so a rowid may by now name a row of
    // another language. A table without a key is addressed by rowid and then every column
    // must still hold what was read.
    const std::vector<Connection::ColumnInfo> &columns = tableColumns();
    const bool keyed = std::any_of(columns.begin(), columns.end(), [](const auto &c) { return c.key; });
    QStringList where;
    QVariantList whereValues;
    QStringList keyText;
    if (keyed) {
        for (size_t c = 0; c < columns.size(); ++c) {
            if (!columns[c].key)
                continue;
            where << equalsCondition(columns[c].name, original.values[c], whereValues);
            keyText << QStringLiteral("%1 %2").arg(columns[c].name, quotedValueText(original.values[c]));
        }
    } else {
        where << QStringLiteral("rowid = ?");
        // Without a key, the check below compares every column, not only the assigned ones, so a
        // reused rowid holding other data is refused.
        whereValues << QVariant(static_cast<qlonglong>(original.key));
        keyText << QStringLiteral("rowid %1").arg(original.key);
    }
    const QString condition = where.join(QStringLiteral(" AND "));
    const QString rowName = QStringLiteral("the row of %1 with %2").arg(m_table, keyText.join(QStringLiteral(", ")));

    // Reading, comparing and writing happen under the write lock, so no other writer slips
    // in between the comparison and the update.
    Connection &db = *connection();
    // If the caller already has a transaction open, the update joins it and leaves commit or
    // rollback to the caller.
    const bool ownTransaction = !db.inTransaction();
    if (ownTransaction)
        db.beginTransaction();
    try {
        QStringList names;
        for (const Connection::ColumnInfo &column : columns)
            names << quoteIdentifier(column.name);
        const StatementResult now = db.select(QStringLiteral("SELECT %1 FROM %2 WHERE %3%4")
                                                  .arg(names.join(QStringLiteral(", ")), quoteIdentifier(m_table),
                                                       condition, db.rowLockClause()),
                                              whereValues);
        if (now.rows.empty()) {
            // At least one field is assigned here because sets is not empty, so first names a real
            // field.
            const int first = static_cast<int>(std::find(assigned.begin(), assigned.end(), true) - assigned.begin());
            throw RowChangedError(QStringLiteral("The edit was not stored: %1 no longer exists. Another program "
                                                 "has deleted it since it was read.")
                                      .arg(rowName),
                                  m_table, field(first).fieldName(), original.values[static_cast<size_t>(first)],
                                  QVariant(), true);
        }
        const ResultRow &stored = now.rows.front();
        for (size_t c = 0; c < columns.size() && c < stored.size(); ++c) {
            if (keyed && !assigned[c])
                continue;
            // The stored value is normalized to the field's type first, so a value read in another
            // form still compares equal.
            const QVariant current = normalizeStoredValue(stored[c], field(static_cast<int>(c)).dataType());
            if (sameValue(current, original.values[c]))
                continue;
            throw RowChangedError(QStringLiteral("The edit was not stored: another program has changed %1 of %2 "
                                                 "since it was read (read \"%3\", now \"%4\").")
                                      .arg(columns[c].name, rowName, RowChangedError::text(original.values[c]),
                                           RowChangedError::text(current)),
                                  m_table, columns[c].name, original.values[c], current, false);
        }
        // SET placeholders come before WHERE placeholders in the UPDATE, so the SET values are
        // bound first.
        params << whereValues;
        db.exec(QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                    .arg(quoteIdentifier(m_table), sets.join(QStringLiteral(", ")), condition),
                params);
        if (ownTransaction)
            db.commit();
    } catch (...) {
        if (ownTransaction) {
            try {
                // A failed rollback is swallowed so that the original exception is the one
                // rethrown below.
                db.rollback();
            } catch (const DbError &) {
                // The refusal or the failed statement is what the user must read.
            }
        }
        throw;
    }
}

int64_t TableView::writeInsert(Row &row, const std::vector<bool> &assigned)
{
    QStringList names;
    QStringList marks;
    QVariantList params;
    for (size_t c = 0; c < assigned.size(); ++c) {
        if (!assigned[c])
            continue;
        names << quoteIdentifier(field(static_cast<int>(c)).fieldName());
        marks << QStringLiteral("?");
        params << row.values[c];
    }
    // With no assigned field, the row gets every column's default.
    const QString sql = names.isEmpty()
        ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(quoteIdentifier(m_table))
        : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
              .arg(quoteIdentifier(m_table), names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
    const int64_t key = connection()->insertReturningKey(sql, params);
    // Columns the record did not set may have received defaults: read them back.
    bool defaults = false;
    // The defaults are read back only when an unassigned column declares one, which saves a query
    // on most inserts.
    for (size_t c = 0; c < assigned.size() && c < m_tableColumns.size(); ++c)
        defaults = defaults || (!assigned[c] && m_tableColumns[c].hasDefault);
    if (defaults) {
        QStringList columns;
        for (const Connection::ColumnInfo &column : m_tableColumns)
            columns << quoteIdentifier(column.name);
        const StatementResult stored = connection()->select(
            QStringLiteral("SELECT %1 FROM %2 WHERE rowid = ?").arg(columns.join(QStringLiteral(", ")),
                                                                    quoteIdentifier(m_table)),
            {QVariant(static_cast<qlonglong>(key))});
        if (!stored.rows.empty()) {
            for (size_t c = 0; c < row.values.size() && c < stored.rows.front().size(); ++c) {
                // Only unassigned values are replaced; a value the record set stays as it was
                // written. If the row is not found, the record keeps its values.
                if (!assigned[c])
                    row.values[c] = normalizeStoredValue(stored.rows.front()[c], field(static_cast<int>(c)).dataType());
            }
        }
    }
    return key;
}

void TableView::writeDelete(const Row &row)
{
    // A delete goes by rowid alone; no column is compared with what was read.
    connection()->exec(QStringLiteral("DELETE FROM %1 WHERE rowid = ?").arg(quoteIdentifier(m_table)),
                       {QVariant(static_cast<qlonglong>(row.key))});
}

void TableView::initNewRecord(Row &row, std::vector<bool> &assigned)
{
    // A view without a master link presets nothing.
    if (!m_masterLink)
        return;
    const QStringList details = splitNames(m_detailFields);
    const QVariantList masters = masterValues();
    for (qsizetype i = 0; i < details.size() && i < masters.size(); ++i) {
        Field *detail = findField(details.at(i));
        if (!detail)
            continue;
        const auto c = static_cast<size_t>(detail->index());
        // The detail field takes the master's value converted to its own type and is marked
        // assigned, so writeInsert stores it and the new row stays inside the view's master
        // filter. Without a master record, masterValues is empty and nothing is preset.
        row.values[c] = normalizeStoredValue(masters.at(i), detail->dataType());
        assigned[c] = true;
    }
}

} // namespace plat::db
