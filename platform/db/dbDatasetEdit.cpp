// Editing a dataset: the edit buffer filled by Edit, Append and Insert, written by Post through
// the subclass's writes or dropped by Cancel, deleting, and the checks that keep a pending edit
// from being lost.
#include "platform/db/dbDataset.h"

#include "platform/db/dbConnection.h"
#include "platform/db/dbValue.h"

#include <algorithm>

namespace plat::db {

// Explains why the dataset refuses to change: a connection opened read-only names its file and
// reason, otherwise the dataset itself is read-only.
void Dataset::checkModifiable() const
{
    if (!canModify()) {
        if (m_connection && m_connection->isReadOnly())
            throw DbError(QStringLiteral("The database %1 is open read-only: %2")
                              .arg(m_connection->filePath(), m_connection->readOnlyReason()));
        throw DbError(QStringLiteral("Cannot modify a read-only dataset"));
    }
}

void Dataset::edit()
{
    // Calling Edit while already in Edit or Insert returns early and keeps the edit buffer, so
    // typed values are not reset; an empty dataset turns Edit into Append.
    checkActive();
    checkModifiable();
    if (m_state == DatasetState::Edit || m_state == DatasetState::Insert)
        return;
    if (!haveRows(1)) {
        append();
        return;
    }
    // The buffer starts as a copy of the stored row and no field counts as assigned until set.
    m_buffer = storedRow(m_current);
    m_assigned.assign(m_columns.size(), false);
    m_modified = false;
    setState(DatasetState::Edit);
}

void Dataset::beginInsert(bool atEnd)
{
    // A pending edit is posted before the new record begins, so only one record is ever in the
    // buffer.
    checkActive();
    checkModifiable();
    checkBrowseMode();
    readAll(); // a record appended goes behind every row
    m_returnTo = m_current;
    m_buffer = Row{};
    m_buffer.values.assign(m_columns.size(), QVariant());
    m_assigned.assign(m_columns.size(), false);
    m_modified = false;
    initNewRecord(m_buffer, m_assigned);
    // Example: with 5 rows and current 2, Insert puts the placeholder at 2 and rows 2..4 move to
    // 3..5, so the indexes are dropped; Append puts it at 5, which is the last row, and the
    // indexes stay.
    const int at = atEnd || m_current < 0 ? static_cast<int>(m_rows.size()) : m_current;
    // The snapshot holds a placeholder while the record is new; the buffer carries its values.
    m_rows.insert(static_cast<size_t>(at), 0, {});
    rowsChanged();
    if (at != static_cast<int>(m_rows.size()) - 1)
        dropIndexes(); // rows behind the new one moved
    m_insertedAt = at;
    m_current = at;
    m_bof = m_eof = false;
    setState(DatasetState::Insert);
    notify(DataEvent::DataSetChange);
}

void Dataset::append()
{
    beginInsert(true);
}

void Dataset::insert()
{
    beginInsert(false);
}

void Dataset::post()
{
    checkActive();
    if (m_state != DatasetState::Edit && m_state != DatasetState::Insert)
        return;
    notify(DataEvent::UpdateRecord);
    writePending();
}

void Dataset::writePending()
{
    // An edit that changed nothing returns to Browse without writing.
    if (m_state == DatasetState::Edit) {
        if (m_modified) {
            Row stored;
            // Retry loops and writes again; Abort drops the edit as Cancel does; Fail rethrows and
            // the state stays Edit with the buffer kept.
            for (;;) {
                // Read on every try: a retry compares with the value the error handler accepted
                // as stored, not with the one first read.
                stored = storedRow(m_current);
                try {
                    writeUpdate(stored, m_buffer, m_assigned); // a failure leaves the edit pending
                    break;
                } catch (const DbError &error) {
                    const PostErrorAction action = OnPostError ? OnPostError(error) : PostErrorAction::Fail;
                    if (action == PostErrorAction::Fail)
                        throw;
                    if (action == PostErrorAction::Abort) {
                        cancel();
                        return;
                    }
                }
            }
            // A column counts as changed when its type or its value differs, so Locate indexes
            // over columns the post left alone stay valid.
            std::vector<bool> changed(m_columns.size(), false);
            for (size_t c = 0; c < changed.size(); ++c)
                changed[c] = stored.values[c].typeId() != m_buffer.values[c].typeId()
                    || stored.values[c] != m_buffer.values[c];
            replaceRow(m_current, m_buffer);
            dropLocateIndexesOver(changed);
        }
    } else {
        // The placeholder row takes the key that the insert answers and any values the database
        // filled in.
        const int64_t key = writeInsert(m_buffer, m_assigned);
        m_buffer.key = key;
        replaceRow(m_insertedAt, m_buffer);
        // Only a row at the end can be added to the indexes; an inserted row in the middle already
        // dropped them in beginInsert.
        if (m_insertedAt == static_cast<int>(m_rows.size()) - 1)
            indexAppendedRow(m_insertedAt);
        m_insertedAt = -1;
    }
    m_buffer = Row{};
    m_assigned.clear();
    m_modified = false;
    setState(DatasetState::Browse);
    notify(DataEvent::RecordChange);
}

void Dataset::cancel()
{
    // Cancelling an insert removes the placeholder and goes back to the record that was current
    // before, clamped into the rows; if the dataset was empty before, current becomes -1 and Bof
    // and Eof are set.
    if (m_state == DatasetState::Insert) {
        m_rows.erase(static_cast<size_t>(m_insertedAt)); // the placeholder was never indexed
        rowsChanged();
        // With the new record gone the snapshot is as before Append/Insert.
        int back = m_returnTo;
        if (m_rows.empty())
            back = -1;
        else
            back = std::clamp(back, 0, static_cast<int>(m_rows.size()) - 1);
        m_current = back;
        m_insertedAt = -1;
        m_bof = m_eof = m_rows.empty();
    } else if (m_state != DatasetState::Edit) {
        return;
    }
    m_buffer = Row{};
    m_assigned.clear();
    m_modified = false;
    setState(DatasetState::Browse);
    notify(DataEvent::DataSetChange);
}

void Dataset::deleteRecord()
{
    checkActive();
    // In Insert, the new record was never written, so Delete cancels it instead of deleting a
    // stored row.
    if (m_state == DatasetState::Insert) {
        cancel();
        return;
    }
    if (m_state == DatasetState::Edit)
        cancel();
    // Example: with 3 rows and current 2, deleting the last row makes current 1 and sets Eof.
    readAll(); // whether the record was the last one
    if (m_rows.empty())
        throw DbError(QStringLiteral("Cannot perform this operation on an empty dataset"));
    checkModifiable();
    writeDelete(storedRow(m_current));
    const bool wasLast = m_current == static_cast<int>(m_rows.size()) - 1;
    m_rows.erase(static_cast<size_t>(m_current));
    rowsChanged();
    dropIndexes();
    if (m_rows.empty()) {
        m_current = -1;
        m_bof = m_eof = true;
    } else {
        if (wasLast)
            --m_current;
        m_bof = false;
        m_eof = wasLast;
    }
    notify(DataEvent::DataSetChange);
}

void Dataset::refresh()
{
    checkActive();
    checkBrowseMode();
    refetch(true);
}

void Dataset::checkBrowseMode()
{
    if (m_state != DatasetState::Edit && m_state != DatasetState::Insert)
        return;
    // UpdateRecord lets controls write their pending input into the fields first, so m_modified
    // reflects what was typed before the choice between post and cancel.
    notify(DataEvent::CheckBrowseMode);
    notify(DataEvent::UpdateRecord);
    if (m_modified)
        writePending();
    else
        cancel();
}

// Only the stored copy changes, not the buffer, so the next retry in writePending compares against
// the accepted value.
void Dataset::acceptStoredValue(const QString &fieldName, const QVariant &value)
{
    checkActive();
    const Field &field = fieldByName(fieldName);
    if (m_current < 0 || m_current >= static_cast<int>(m_rows.size()) || m_state == DatasetState::Insert)
        throw DbError(QStringLiteral("There is no stored record to take the value of %1").arg(fieldName));
    const auto column = static_cast<size_t>(field.index());
    Row row = storedRow(m_current);
    // A stored row shorter than the columns is padded with nulls before the value is set.
    if (row.values.size() <= column)
        row.values.resize(m_columns.size());
    row.values[column] = normalizeStoredValue(value, field.dataType());
    replaceRow(m_current, row);
    std::vector<bool> changed(m_columns.size(), false);
    changed[column] = true;
    dropLocateIndexesOver(changed);
}

// By default every change is refused; subclasses override these methods to make the dataset
// writable.
bool Dataset::canModify() const
{
    return false;
}

void Dataset::writeUpdate(const Row &, Row &, const std::vector<bool> &)
{
    throw DbError(QStringLiteral("Cannot modify a read-only dataset"));
}

int64_t Dataset::writeInsert(Row &, const std::vector<bool> &)
{
    throw DbError(QStringLiteral("Cannot modify a read-only dataset"));
}

void Dataset::writeDelete(const Row &)
{
    throw DbError(QStringLiteral("Cannot modify a read-only dataset"));
}

void Dataset::initNewRecord(Row &, std::vector<bool> &) {}

} // namespace plat::db
