#include "platform/db/dbRowReader.h"

#include "platform/db/dbStop.h"

#include <chrono>
#include <cstdint>

namespace plat::db {

namespace {

// Rows the reader gathers before it hands them over unasked; a waiting taker gets what there is.
constexpr size_t kBlockRows = 256;
// How far the reader runs ahead of the rows taken: enough that a cursor walking on seldom waits,
// little enough that the reading does not take the processor from the threads that page through
// the rows (the window's and the report's) while they need it.
constexpr size_t kAheadRows = 4 * kBlockRows;

FieldKind kindOf(const StoredCell &cell)
{
    switch (cell.type) {
    case StoredCell::Type::Integer:
        return FieldKind::LargeInt;
    case StoredCell::Type::Real:
        return FieldKind::Float;
    case StoredCell::Type::Blob:
        return FieldKind::Blob;
    default:
        return FieldKind::Memo;
    }
}

} // namespace

SnapshotReceiver::SnapshotReceiver(std::vector<SnapshotColumn> &columns, RowStore &rows, bool keyInFirstColumn,
                                   Describe describe)
    : m_columns(columns), m_rows(rows), m_keyed(keyInFirstColumn), m_describe(std::move(describe))
{
}

void SnapshotReceiver::describe(const StatementResult &columns)
{
    if (m_describe)
        m_describe(columns, m_columns);
    const size_t expected = m_columns.size() + (m_keyed ? 1 : 0);
    if (columns.columns.size() != expected)
        throw DbError(QStringLiteral("The statement reads %1 columns where %2 were expected")
                          .arg(columns.columns.size())
                          .arg(expected));
    for (size_t c = 0; c < m_columns.size(); ++c) {
        m_kinds.push_back(m_columns[c].type.kind);
        if (m_describe && m_kinds.back() == FieldKind::Unknown)
            m_unknown.push_back(c);
    }
}

void SnapshotReceiver::row(const StoredCell *cells, int)
{
    const StoredCell *values = m_keyed ? cells + 1 : cells;
    for (auto it = m_unknown.begin(); it != m_unknown.end();) {
        const StoredCell &cell = values[*it];
        if (cell.type == StoredCell::Type::Null) {
            ++it;
            continue;
        }
        m_kinds[*it] = kindOf(cell);
        m_columns[*it].type.kind = m_kinds[*it];
        it = m_unknown.erase(it);
    }
    const int64_t key = m_keyed ? cells[0].integer : static_cast<int64_t>(m_rows.size()) + 1;
    m_rows.appendStored(key, values, m_kinds);
}

// The receiver on the reader's thread: hands a block over once it is full, or as soon as a taker
// waits for rows it holds, but never before every column's kind is known (the fields are made
// from the first columns handed over).
class RowReader::Receiver final : public SnapshotReceiver
{
public:
    Receiver(RowReader &reader, std::vector<SnapshotColumn> &columns, RowStore &block)
        : SnapshotReceiver(columns, block, false, reader.m_describe), m_reader(reader), m_columns(columns), m_block(block)
    {
    }

    void row(const StoredCell *cells, int count) override
    {
        if (m_reader.m_stop.load())
            throw Stopped{};
        SnapshotReceiver::row(cells, count);
        if (!kindsKnown())
            return;
        const size_t wanted = m_reader.m_wanted.load();
        if (m_block.size() >= kBlockRows || (wanted != 0 && m_handedOver + m_block.size() >= wanted)) {
            m_handedOver += m_block.size();
            m_reader.publish(m_block, m_columns);
            m_reader.waitForTaker();
        }
    }

private:
    RowReader &m_reader;
    std::vector<SnapshotColumn> &m_columns;
    RowStore &m_block;
    size_t m_handedOver = 0;
};

RowReader::RowReader(const QString &setting, int busyTimeout, const QString &sql, const QVariantList &params,
                     SnapshotReceiver::Describe describe)
    : m_describe(std::move(describe)), m_thread(&RowReader::run, this, setting, busyTimeout, sql, params)
{
}

RowReader::~RowReader()
{
    stop();
    m_thread.join();
}

void RowReader::stop()
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_stop = true;
        // A statement that has not answered yet (sorting every row first) is stopped, not
        // waited for.
        if (m_connection)
            m_connection->interrupt();
    }
    m_changed.notify_all();
}

void RowReader::waitForTaker()
{
    std::unique_lock<std::mutex> lock(m_lock);
    m_changed.wait(lock, [&] { return m_stop.load() || m_handedOver < m_taken + kAheadRows || m_wanted.load() != 0; });
    if (m_stop.load())
        throw Stopped{};
}

void RowReader::run(QString setting, int busyTimeout, QString sql, QVariantList params)
{
    std::vector<SnapshotColumn> columns;
    RowStore block;
    block.numberRows();
    try {
        Connection connection;
        connection.setBusyTimeout(busyTimeout);
        connection.open(setting, Connection::OpenMode::ReadOnly);
        // Known to the destructor only while open; forgotten before the connection closes.
        struct Shown {
            RowReader &reader;
            Shown(RowReader &r, Connection &c) : reader(r)
            {
                std::lock_guard<std::mutex> lock(reader.m_lock);
                if (reader.m_stop.load())
                    throw Stopped{};
                reader.m_connection = &c;
            }
            ~Shown()
            {
                std::lock_guard<std::mutex> lock(reader.m_lock);
                reader.m_connection = nullptr;
            }
        } shown(*this, connection);
        Receiver receiver(*this, columns, block);
        connection.selectInto(sql, params, receiver);
        publish(block, columns);
        std::lock_guard<std::mutex> lock(m_lock);
        m_done = true;
    } catch (const Stopped &) {
        std::lock_guard<std::mutex> lock(m_lock);
        m_done = true;
    } catch (...) {
        std::lock_guard<std::mutex> lock(m_lock);
        // The error of a statement interrupted because the reader is going is nobody's.
        if (!m_stop.load())
            m_error = std::current_exception();
        m_done = true;
    }
    m_changed.notify_all();
}

void RowReader::publish(RowStore &block, const std::vector<SnapshotColumn> &columns)
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (!m_described) {
            m_columns = columns;
            m_described = true;
        }
        m_handedOver += block.size();
        m_ready.appendRows(std::move(block));
    }
    block.numberRows();
    m_changed.notify_all();
}

void RowReader::waitFor(std::unique_lock<std::mutex> &lock, size_t wanted)
{
    m_wanted = wanted;
    m_changed.notify_all(); // a reader waiting for the taker goes on
    const auto arrived = [&] { return m_done || (m_described && m_handedOver >= wanted); };
    if (const std::atomic<bool> *stop = currentStopFlag()) {
        // Whoever sets the flag does not know of this wait: it is looked at every few milliseconds.
        while (!m_changed.wait_for(lock, std::chrono::milliseconds(5), arrived)) {
            if (stop->load()) {
                m_wanted = 0;
                throw QueryStopped();
            }
        }
    } else {
        m_changed.wait(lock, arrived);
    }
    m_wanted = 0;
    if (m_error && m_handedOver < wanted)
        std::rethrow_exception(m_error);
}

void RowReader::take(RowStore &rows)
{
    m_taken += m_ready.size();
    rows.appendRows(std::move(m_ready));
    m_changed.notify_all(); // a reader far enough ahead waits for this
}

bool RowReader::start(std::vector<SnapshotColumn> &columns, RowStore &rows)
{
    std::unique_lock<std::mutex> lock(m_lock);
    waitFor(lock, 1);
    columns = m_columns;
    take(rows);
    return !m_done || m_error;
}

bool RowReader::answered()
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_described || m_done;
}

bool RowReader::feed(RowStore &rows, size_t wanted)
{
    std::unique_lock<std::mutex> lock(m_lock);
    take(rows);
    if (wanted > rows.size()) {
        const size_t more = wanted - rows.size();
        waitFor(lock, more > SIZE_MAX - m_taken ? SIZE_MAX : m_taken + more);
        take(rows);
    }
    // An error after the rows taken so far is raised when the cursor goes on.
    return !m_done || m_error;
}

} // namespace plat::db
