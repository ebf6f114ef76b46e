// Reading a statement's rows into a dataset's snapshot: the receiver that keeps each row as the
// engine reads it (the dataset's own fetch uses it), and the row reader that does so on a thread
// of its own, through a read-only connection of its own to the same database, handing the rows
// over as the cursor reaches them.
//
// Threads. The reader's connection is opened, used and closed on the reader's thread only, so
// no engine handle and no Qt Sql connection ever crosses threads. Rows are passed under one
// mutex in whole blocks; a taker that waits says how many it wants, so the reader hands over as
// soon as it has them. The reader keeps at most a few blocks ahead of the rows taken and then
// waits for the taker, its statement still open: reading every row costs what walking them does,
// spread over the walk.
#pragma once

#include "platform/db/dbConnection.h"
#include "platform/db/dbField.h"
#include "platform/db/dbRowStore.h"

#include <QString>
#include <QVariantList>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace plat::db {

// A column of a snapshot as a dataset's field is made from it.
struct SnapshotColumn
{
    QString name;
    FieldType type;
    QString origin;
    bool noCase = false;
};

// Rows of a snapshot not read yet; they join the snapshot as the cursor reaches them.
class RowFeed
{
public:
    virtual ~RowFeed() = default;
    // Appends rows to `rows` until it holds at least `wanted` or every row is in; answers
    // whether rows remain. An error of the statement is raised as DbError.
    virtual bool feed(RowStore &rows, size_t wanted) = 0;
};

// Keeps each row of a statement in a row store as the value of a field of its column's kind.
// With `keyInFirstColumn` the first column is the row's key, else rows are numbered from 1.
// Without columns in `columns`, they are the statement's (`describe` turns its description
// into them); a column whose kind is Unknown takes the kind of its first non-null value.
class SnapshotReceiver : public RowReceiver
{
public:
    using Describe = std::function<void(const StatementResult &, std::vector<SnapshotColumn> &)>;

    SnapshotReceiver(std::vector<SnapshotColumn> &columns, RowStore &rows, bool keyInFirstColumn, Describe describe);

    void describe(const StatementResult &columns) override;
    void row(const StoredCell *cells, int count) override;

    // Every column's kind is known (no Unknown column still waits for a non-null value).
    bool kindsKnown() const { return m_unknown.empty(); }

private:
    std::vector<SnapshotColumn> &m_columns;
    RowStore &m_rows;
    const bool m_keyed;
    Describe m_describe;
    std::vector<FieldKind> m_kinds;
    std::vector<size_t> m_unknown;
};

class RowReader final : public RowFeed
{
public:
    // Starts reading `sql` with `params` through a read-only connection to the database that
    // `setting` names (see Connection::open); rows are numbered from 1.
    RowReader(const QString &setting, int busyTimeout, const QString &sql, const QVariantList &params,
              SnapshotReceiver::Describe describe);
    // Stops the reading at its next row and waits for the thread to close its connection.
    ~RowReader() override;
    RowReader(const RowReader &) = delete;
    RowReader &operator=(const RowReader &) = delete;

    // Waits for the statement's columns and its first row (or its end); the columns go to
    // `columns`, the rows handed over so far to `rows` (an empty store). Answers whether rows
    // remain. DbError as opening or the statement raised it.
    bool start(std::vector<SnapshotColumn> &columns, RowStore &rows);
    bool feed(RowStore &rows, size_t wanted) override;
    // Stops the reading at its next row, without waiting for it (the destructor waits).
    void stop();
    // The statement has answered (its first rows, its end or an error): the engine steps row by
    // row from here on, so destroying the reader now does not wait for it. Before, a sort of
    // every row may be under way, which the engine finishes before it looks at a stop.
    bool answered();

private:
    class Receiver;
    struct Stopped
    {
    };
    void run(QString setting, int busyTimeout, QString sql, QVariantList params);
    // Reader side: hands `block` over (when it holds rows) and starts a new one.
    void publish(RowStore &block, const std::vector<SnapshotColumn> &columns);
    // Reader side: waits while it is far enough ahead of the rows taken and no taker waits;
    // raises Stopped when the reader is being destroyed.
    void waitForTaker();
    // Taker side, m_lock held: waits until `wanted` rows were handed over in all, or the end.
    void waitFor(std::unique_lock<std::mutex> &lock, size_t wanted);
    void take(RowStore &rows);

    SnapshotReceiver::Describe m_describe;
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<SnapshotColumn> m_columns; // m_lock
    bool m_described = false;              // m_lock: the columns are there
    RowStore m_ready;                      // m_lock: handed over, not taken yet
    size_t m_handedOver = 0;               // m_lock: rows handed over in all
    size_t m_taken = 0;                    // m_lock: rows taken in all
    bool m_done = false;                   // m_lock: no more rows will come
    std::exception_ptr m_error;            // m_lock
    std::atomic<size_t> m_wanted{0};       // rows a waiting taker wants in all
    std::atomic<bool> m_stop{false};
    Connection *m_connection = nullptr;    // m_lock: the reader's, while it is open
    std::thread m_thread; // last: started once everything above exists
};

} // namespace plat::db
