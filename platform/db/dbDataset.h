// The dataset: a cursor over a static snapshot of rows, the base of table views and queries.
// Rows are fetched once when the dataset opens or when what it selects changes (filter, order,
// table, SQL, master row), into a compact store (dbRowStore) that decodes a value when it is
// read; moves then run in memory, so a report pipeline may walk an open dataset on another
// thread than the one that opened it, one thread at a time, without touching the connection
// (notifications run on the thread that moves). A subclass may hand over the first rows only,
// with a feed that reads the rest elsewhere (a query reading ahead, dbQuery.h): the cursor then
// takes rows in as it reaches them, and whatever needs them all (Last, RecordCount, Locate,
// a bookmark or a position past them) waits for the rest. Cursor rules: First sets Bof, Last sets Eof; a failed Next keeps
// the last record current and sets Eof, a failed Prior keeps the first and sets Bof; MoveBy
// answers how far it went; an empty dataset has Bof and Eof set. Editing: Edit/Append/Insert
// fill an edit buffer; Post writes it (Post, a move, Close and every change of what the dataset
// selects post a pending edit first; when that post fails the error is raised and nothing
// else happens, so a typed value is never lost); Cancel drops it. Data sources registered on
// the dataset receive data-change and state-change events unless controls are disabled.
#pragma once

#include "platform/db/dbError.h"
#include "platform/db/dbField.h"
#include "platform/db/dbRowReader.h"
#include "platform/db/dbRowStore.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

namespace plat::db {

class Connection;
class DataSource;

enum class DatasetState { Inactive, Browse, Edit, Insert };

// What a dataset tells its data sources (and they their data links).
enum class DataEvent {
    FieldChange,     // a field of the current record was set (info: the field)
    RecordChange,    // the current record's values changed (post, cancel of an edit)
    DataSetChange,   // the rows or the position changed wholesale (open, refetch, first, last, locate)
    DataSetScroll,   // the cursor moved by `distance` rows (next, prior, move by)
    LayoutChange,    // the fields changed
    UpdateRecord,    // controls must write their pending input into the fields (before post)
    UpdateState,     // the state changed (inactive, browse, edit, insert)
    CheckBrowseMode  // a post is about to happen because the cursor leaves the record
};

enum LocateOption : unsigned {
    loCaseInsensitive = 1u << 0, // compare text without regard to letter case
    loPartialKey      = 1u << 1  // a text key matches a leading part of the value
};
using LocateOptions = unsigned;

// What a dataset does when writing a posted edit failed (OnPostError): raise the error and keep
// the edit (Fail), drop the edit as Cancel does and go on as if posted (Abort), or write again
// (Retry, after the handler changed what made the write fail).
enum class PostErrorAction { Fail, Abort, Retry };

// A bookmark: an opaque copy of bytes naming one record of one dataset. Empty means none.
using Bookmark = QByteArray;

class Dataset
{
public:
    explicit Dataset(Connection *connection = nullptr);
    virtual ~Dataset(); // closes without posting; detaches data sources and the connection
    Dataset(const Dataset &) = delete;
    Dataset &operator=(const Dataset &) = delete;

    // The component name reported by pipelines (GetDataSetName).
    const QString &name() const { return m_name; }
    void setName(const QString &name) { m_name = name; }

    Connection *connection() const { return m_connection; }
    void setConnection(Connection *connection); // closes the dataset first
    // Whether Edit, Append, Insert and Delete are allowed now (controls offer typing only then).
    bool modifiable() const { return canModify(); }

    // Opening fetches the snapshot; errors of the statement are raised as DbError and leave
    // the dataset closed. Closing posts a pending edit first (see the unit comment).
    void open();
    void close();
    bool active() const { return m_state != DatasetState::Inactive; }
    void setActive(bool active) { active ? open() : close(); }
    DatasetState state() const { return m_state; }

    // Cursor.
    bool bof() const { return m_bof; }
    bool eof() const { return m_eof; }
    bool isEmpty() const { return !haveRows(1); }
    int recordCount() const;
    int recNo() const;                 // 1-based position of the current record, 0 when none
    void setRecNo(int recNo);          // clamps into 1..recordCount
    void first();
    void last();
    void next() { moveBy(1); }
    void prior() { moveBy(-1); }
    int moveBy(int distance);          // answers the number of rows moved (signed)

    // Bookmarks. A bookmark stays valid while its record is in the snapshot; table views keep
    // their bookmarks valid across refetches (they name the row in the table), queries don't.
    Bookmark bookmark() const;         // empty when there is no current record
    bool bookmarkValid(const Bookmark &bookmark) const;
    void gotoBookmark(const Bookmark &bookmark); // DbError when it is not valid
    // -1, 0, 1 by position in the snapshot; an empty bookmark sorts first; two bookmarks of
    // which one is no longer valid compare by their bytes.
    int compareBookmarks(const Bookmark &a, const Bookmark &b) const;
    void freeBookmark(Bookmark &bookmark) const { bookmark.clear(); }

    // Moves to the first record (from the top) whose columns hold the given values and answers
    // true; answers false and leaves the cursor where it was when none does. `columns` is a
    // semicolon list ("Language;IDNo"); `values` one value per column (for one column a
    // single value may be given). Without loCaseInsensitive, text compares as the column
    // compares in the database (a column declared COLLATE NOCASE ignores letter case).
    // A pending edit is posted first. Unknown column names raise DbError.
    bool locate(const QString &columns, const QVariantList &values, LocateOptions options = 0);
    bool locate(const QString &column, const QVariant &value, LocateOptions options = 0)
    {
        return locate(column, QVariantList{value}, options);
    }

    // Editing. Edit on an empty dataset appends. Append adds a record at the end, Insert before
    // the current one. Post writes the edit buffer (only the fields that were set) and keeps the
    // record where it is in the snapshot; a failed post raises DbError and stays in Edit/Insert.
    // Delete removes the current record from the table and the snapshot. Refresh refetches,
    // keeping the current record when it still exists.
    void edit();
    void append();
    void insert();
    void post();
    void cancel();
    void deleteRecord();
    void refresh();
    bool modified() const { return m_modified; }
    // Posts a pending edit that changed something and cancels one that did not.
    void checkBrowseMode();
    // Asked when writing an edited record failed; without a handler the error is raised.
    std::function<PostErrorAction(const DbError &error)> OnPostError;
    // Takes `value` as what the current record held when it was read (the edit buffer keeps
    // its values): a handler answering Retry after another program changed the row uses it
    // to write over that change knowingly. Unknown field names raise DbError.
    void acceptStoredValue(const QString &fieldName, const QVariant &value);

    // Fields in declared order. Field objects live until the dataset's columns change (another
    // table, SQL selecting other columns) or the dataset is destroyed; closing keeps them.
    int fieldCount() const { return static_cast<int>(m_fields.size()); }
    Field &field(int index) const { return *m_fields.at(static_cast<size_t>(index)); }
    Field *findField(const QString &name) const;  // letter case ignored; null when absent
    Field &fieldByName(const QString &name) const; // DbError "Field 'x' not found"
    QStringList fieldNames() const;

    // Suspending bound controls: while disabled, data sources hear nothing (detail views do not
    // follow); the last enable sends one DataSetChange when anything happened meanwhile,
    // preceded by UpdateState when the state differs and LayoutChange when the fields changed.
    void disableControls();
    void enableControls();
    bool controlsDisabled() const { return m_disableCount > 0; }

    // Grows whenever the cursor, the state, the rows or a value of the current record may have
    // changed (whether or not controls hear of it): a reader may keep what it read of the
    // current record while this stays the same.
    uint64_t changeSerial() const { return m_changeSerial; }

    // The value of field `fieldIndex` in the record at 0-based `row` of the snapshot, without
    // moving the cursor (a grid paints the rows it shows this way). The record being edited or
    // inserted answers its edit buffer. Null when either index is out of range or when closed.
    QVariant valueAt(int row, int fieldIndex) const;

    // For Field: the current value of column `index` (the edit buffer while editing), and
    // whether it is null without decoding it. The current record is decoded once, on the first
    // read after a move, by the thread that moves the cursor.
    QVariant currentValue(int index) const;
    bool currentIsNull(int index) const;
    void setCurrentValue(Field &field, const QVariant &value);

protected:
    struct Row
    {
        int64_t key = 0; // rowid for table views, a sequence number for queries
        std::vector<QVariant> values;
    };

    // The snapshot a subclass fetches: field definitions and rows.
    struct Snapshot
    {
        using Column = SnapshotColumn;
        std::vector<Column> columns;
        RowStore rows;
        bool stableKeys = false; // keys name table rows (bookmarks survive refetches)
        std::unique_ptr<RowFeed> rest; // the rows not in `rows` yet; none when all are there
    };
    virtual Snapshot fetch() = 0;
    // Runs `sql` and keeps each row in `snapshot` as the engine reads it (SnapshotReceiver).
    void fetchRows(Snapshot &snapshot, const QString &sql, const QVariantList &params, bool keyInFirstColumn,
                   const SnapshotReceiver::Describe &describe = {});
    // Whether Edit, Append, Insert and Delete are allowed (false by default: read-only).
    virtual bool canModify() const;
    // Writes of a posted record; the defaults raise DbError (read-only).
    // `assigned` flags the fields set since edit/append began. The insert answers the new key
    // and may update `row` with values the database filled in.
    virtual void writeUpdate(const Row &original, Row &row, const std::vector<bool> &assigned);
    virtual int64_t writeInsert(Row &row, const std::vector<bool> &assigned);
    virtual void writeDelete(const Row &row);
    // Called for Append/Insert after the buffer is cleared (detail views fill their link columns).
    virtual void initNewRecord(Row &row, std::vector<bool> &assigned);

    // Posts a pending edit, then refetches (when open) keeping the position by key when
    // `keepPosition`; used by subclasses when filter, order, table or SQL change.
    void reselect(bool keepPosition);
    // Refetch without posting, for master-detail follow-ups (the detail posted before).
    void refetch(bool keepPosition);

    void notify(DataEvent event, intptr_t info = 0);
    bool columnNoCase(int index) const;
    void checkActive() const;

private:
    friend class DataSource;
    friend class Connection;
    void addDataSource(DataSource *source);
    void removeDataSource(DataSource *source);

    void load(Snapshot &&snapshot, int64_t keepKey, bool keepPosition);
    // Whether the snapshot holds at least `count` rows, taking rows in from the feed as needed;
    // readAll takes every row in. Errors of the feed are raised as DbError.
    bool haveRows(size_t count) const;
    void readAll() const { haveRows(SIZE_MAX); }
    Row storedRow(int index) const;
    void replaceRow(int index, const Row &row);
    const std::vector<QVariant> &currentRowValues() const;
    void rowsChanged()
    {
        m_decodedRow = -1;
        ++m_changeSerial;
    }
    void setState(DatasetState state);
    int indexOfKey(int64_t key) const;
    int bookmarkIndex(const Bookmark &bookmark) const;
    // Indexes over the snapshot: row keys (bookmarks) and the columns Locate was asked for.
    // Both are built on first use and kept while rows only change values or are appended.
    void dropIndexes();
    struct LocateIndex;
    const LocateIndex &locateIndex(const std::vector<int> &columns, bool ignoreCase) const;
    void indexAppendedRow(int row);
    void dropLocateIndexesOver(const std::vector<bool> &changedColumns);
    void beginInsert(bool atEnd);
    void writePending(); // Post after controls wrote their input
    void checkModifiable() const;
    void closeNow();

    Connection *m_connection = nullptr;
    QString m_name;
    DatasetState m_state = DatasetState::Inactive;
    std::vector<std::unique_ptr<Field>> m_fields;
    std::vector<Snapshot::Column> m_columns;
    // Taking rows in from the feed changes what is stored, not what the dataset answers.
    mutable RowStore m_rows;
    mutable std::unique_ptr<RowFeed> m_feed;
    bool m_stableKeys = false;
    uint64_t m_generation = 0;
    int m_current = -1;
    bool m_bof = true;
    bool m_eof = true;
    Row m_buffer;
    std::vector<bool> m_assigned;
    bool m_modified = false;
    int m_insertedAt = -1; // the row that Append/Insert placed into the snapshot
    int m_returnTo = -1;   // the record that was current before Append/Insert
    int m_disableCount = 0;
    bool m_eventPending = false;
    bool m_layoutPending = false;
    DatasetState m_stateAtDisable = DatasetState::Inactive;
    std::vector<DataSource *> m_sources;
    mutable std::unordered_map<int64_t, int> m_keyIndex;
    mutable bool m_keyIndexValid = false;
    mutable std::unordered_map<QString, std::unique_ptr<LocateIndex>> m_locateIndexes;
    mutable std::vector<QVariant> m_decoded; // the values of row m_decodedRow
    mutable int m_decodedRow = -1;
    uint64_t m_changeSerial = 1;
};

} // namespace plat::db
