/*
 * Holds a query result in memory and presents it as a cursor over rows for the data sources
 * attached to it. Rows live in m_rows, each under a key, and further rows can arrive lazily from
 * m_feed through haveRows; Field objects sit one per column, and m_buffer holds the values being
 * edited or inserted. Navigation methods check that the dataset is active, run checkBrowseMode,
 * pull in the rows they need, move m_current and the bof/eof flags, then call notify, which fans
 * the event out to each registered DataSource. Between disableControls and enableControls, notify
 * only records events and replays them as a summary at the end. A key index and per-column locate
 * indexes are lazily built caches that a reload drops and an appended row extends.
 */
#include "platform/db/dbDataset.h"

#include "platform/db/dbConnection.h"
#include "platform/db/dbDataSource.h"
#include "platform/db/dbValue.h"

#include <algorithm>
#include <cmath>

namespace plat::db {

namespace {

// Splits a semicolon list of names, trimming each part and dropping empty ones: "a; b;;c" gives a,
// b and c.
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

bool isTextKind(FieldKind kind)
{
    // Unknown counts as text, so locate compares such columns as strings and an empty string
    // assigned to them stays text.
    return kind == FieldKind::String || kind == FieldKind::Memo || kind == FieldKind::Unknown;
}

} // namespace

Dataset::Dataset(Connection *connection) : m_connection(connection)
{
    if (m_connection)
        m_connection->attach(this);
}

Dataset::~Dataset()
{
    // closeNow skips the checkBrowseMode that close runs, so destruction does not go through that
    // step.
    closeNow();
    // The sources are told through a copy, and only their pointers are cleared, since none of them
    // may call back into this dataset once it is gone.
    const std::vector<DataSource *> sources = m_sources;
    for (DataSource *source : sources)
        source->datasetDestroyed();
    if (m_connection)
        m_connection->detach(this);
}

void Dataset::setConnection(Connection *connection)
{
    if (connection == m_connection)
        return;
    // Closing while the old connection is still attached lets close run checkBrowseMode before the
    // switch.
    close();
    if (m_connection)
        m_connection->detach(this);
    m_connection = connection;
    if (m_connection)
        m_connection->attach(this);
}

void Dataset::checkActive() const
{
    if (!active())
        throw DbError(QStringLiteral("Cannot perform this operation on a closed dataset"));
}

void Dataset::open()
{
    if (active())
        return;
    if (!m_connection || !m_connection->isOpen())
        throw DbError(QStringLiteral("The dataset has no open database connection"));
    // Rows are loaded before the state becomes Browse, so the UpdateState listeners see a filled
    // dataset; DataSetChange then follows.
    Snapshot snapshot = fetch();
    // Key 0 with keepPosition false places the cursor on the first row, or at -1 when the result
    // is empty.
    load(std::move(snapshot), 0, false);
    setState(DatasetState::Browse);
    notify(DataEvent::DataSetChange);
}

void Dataset::close()
{
    if (!active())
        return;
    // close runs checkBrowseMode first; closeNow only resets everything to the empty, inactive
    // state.
    checkBrowseMode();
    closeNow();
}

void Dataset::closeNow()
{
    if (!active())
        return;
    m_feed.reset();
    m_rows.clear();
    rowsChanged();
    m_buffer = Row{};
    m_assigned.clear();
    m_modified = false;
    m_insertedAt = -1;
    m_current = -1;
    m_bof = m_eof = true;
    dropIndexes();
    setState(DatasetState::Inactive);
}

void Dataset::load(Snapshot &&snapshot, int64_t keepKey, bool keepPosition)
{
    // Field objects survive a refetch with the same columns, so bound controls keep them.
    bool sameLayout = snapshot.columns.size() == m_columns.size();
    for (size_t i = 0; sameLayout && i < m_columns.size(); ++i) {
        sameLayout = snapshot.columns[i].name == m_columns[i].name
            && snapshot.columns[i].type.kind == m_columns[i].type.kind
            && snapshot.columns[i].type.size == m_columns[i].type.size;
    }
    m_columns = std::move(snapshot.columns);
    if (sameLayout) {
        for (size_t i = 0; i < m_columns.size(); ++i)
            m_fields[i]->m_origin = m_columns[i].origin; // same columns, maybe another table
    } else {
        // Fields are rebuilt, so any Field pointer held elsewhere is stale; the LayoutChange sent
        // below tells listeners.
        m_fields.clear();
        for (size_t i = 0; i < m_columns.size(); ++i)
            m_fields.push_back(std::make_unique<Field>(*this, static_cast<int>(i), m_columns[i].name,
                                                       m_columns[i].type, m_columns[i].origin));
    }
    // Values were stored in their field kind's type as they were read (fetchRows).
    m_rows = std::move(snapshot.rows);
    m_feed = std::move(snapshot.rest);
    rowsChanged();
    m_stableKeys = snapshot.stableKeys;
    // Each load bumps the generation counter.
    ++m_generation;
    // Both caches were built over the previous rows.
    dropIndexes();
    m_current = m_rows.empty() ? -1 : 0;
    m_bof = true;
    m_eof = m_rows.empty();
    // With keepPosition, the cursor returns to the row that carries the old key. If that key is
    // gone it stays on the first row with bof still true; if it is found, even at index 0, bof is
    // false.
    if (keepPosition && !m_rows.empty()) {
        const int index = indexOfKey(keepKey);
        if (index >= 0) {
            m_current = index;
            m_bof = false;
        }
    }
    // Sent only while active, so the first load inside open raises no LayoutChange.
    if (!sameLayout && active())
        notify(DataEvent::LayoutChange);
}

void Dataset::fetchRows(Snapshot &snapshot, const QString &sql, const QVariantList &params, bool keyInFirstColumn,
                        const SnapshotReceiver::Describe &describe)
{
    // Without a key column, the rows get sequential keys starting at 1, which is what lets
    // indexOfKey look a key up directly.
    if (!keyInFirstColumn)
        snapshot.rows.numberRows();
    SnapshotReceiver receiver(snapshot.columns, snapshot.rows, keyInFirstColumn, describe);
    m_connection->selectInto(sql, params, receiver);
}

bool Dataset::haveRows(size_t count) const
{
    // Asks the feed to grow m_rows to count rows; a false return means the feed is exhausted and
    // it is dropped.
    if (m_rows.size() < count && m_feed) {
        if (!m_feed->feed(m_rows, count))
            m_feed.reset();
        // The key index was built over fewer rows, so it is marked stale and rebuilt on the next
        // lookup.
        m_keyIndexValid = false; // built over fewer rows
    }
    // Reports whether count rows now exist: with 3 rows and no feed left, haveRows(5) returns
    // false.
    return m_rows.size() >= count;
}

int Dataset::recordCount() const
{
    // Counting reads every remaining row from the feed first.
    readAll();
    return static_cast<int>(m_rows.size());
}

void Dataset::refetch(bool keepPosition)
{
    if (!active())
        return;
    // Uses 0 as the key when there is no current row.
    const int64_t key = m_current >= 0 ? m_rows.key(static_cast<size_t>(m_current)) : 0;
    Snapshot snapshot = fetch();
    load(std::move(snapshot), key, keepPosition);
    notify(DataEvent::DataSetChange);
}

void Dataset::reselect(bool keepPosition)
{
    if (!active())
        return;
    // Unlike refetch, reselect runs checkBrowseMode before it fetches.
    checkBrowseMode();
    refetch(keepPosition);
}

void Dataset::setState(DatasetState state)
{
    // Setting the current state again sends nothing.
    if (m_state == state)
        return;
    m_state = state;
    notify(DataEvent::UpdateState);
}

void Dataset::notify(DataEvent event, intptr_t info)
{
    // The serial counts every event, including those suppressed while controls are disabled.
    ++m_changeSerial;
    // While controls are disabled, the event is only recorded, and a LayoutChange is remembered
    // separately so it is not lost.
    if (m_disableCount > 0) {
        m_eventPending = true;
        m_layoutPending = m_layoutPending || event == DataEvent::LayoutChange;
        return;
    }
    // Iterates over a copy and checks membership, so a source removed during the dispatch is
    // skipped.
    const std::vector<DataSource *> sources = m_sources;
    for (DataSource *source : sources) {
        if (std::find(m_sources.begin(), m_sources.end(), source) != m_sources.end())
            source->dataEvent(event, info);
    }
}

void Dataset::disableControls()
{
    // Calls nest; only the outermost call resets the pending flags and records the state to
    // compare against later.
    if (m_disableCount++ == 0) {
        m_eventPending = false;
        m_layoutPending = false;
        m_stateAtDisable = m_state;
    }
}

void Dataset::enableControls()
{
    // An enableControls without a matching disableControls is ignored.
    if (m_disableCount == 0)
        return;
    if (--m_disableCount > 0)
        return;
    // When nothing was notified while disabled, nothing is sent.
    if (!m_eventPending)
        return;
    m_eventPending = false;
    // UpdateState goes first so links recompute active before the data events that inactive links
    // ignore. A trip from Browse to Edit and back to Browse sends no UpdateState.
    if (m_state != m_stateAtDisable)
        notify(DataEvent::UpdateState);
    // Controls that hold fields must drop them when the fields were rebuilt meanwhile.
    if (m_layoutPending && active())
        notify(DataEvent::LayoutChange);
    m_layoutPending = false;
    if (active())
        notify(DataEvent::DataSetChange);
}

int Dataset::recNo() const
{
    // Record numbers start at 1; 0 means inactive or no current row.
    return active() && m_current >= 0 ? m_current + 1 : 0;
}

void Dataset::setRecNo(int recNo)
{
    checkActive();
    checkBrowseMode();
    // Loads at least one row even for recNo 0 or below. The clamp then maps setRecNo(0) to row 1,
    // and setRecNo(100) over 40 rows to row 40.
    haveRows(static_cast<size_t>(std::max(recNo, 1)));
    if (m_rows.empty())
        return;
    m_current = std::clamp(recNo, 1, static_cast<int>(m_rows.size())) - 1;
    m_bof = m_eof = false;
    notify(DataEvent::DataSetChange);
}

void Dataset::first()
{
    checkActive();
    checkBrowseMode();
    // Only needs to know whether any row exists at all.
    haveRows(1);
    m_current = m_rows.empty() ? -1 : 0;
    m_bof = true;
    m_eof = m_rows.empty();
    notify(DataEvent::DataSetChange);
}

void Dataset::last()
{
    checkActive();
    checkBrowseMode();
    // Reaching the last row reads the whole result; on an empty one m_current becomes -1 and bof
    // and eof are both true.
    readAll();
    m_current = static_cast<int>(m_rows.size()) - 1;
    m_eof = true;
    m_bof = m_rows.empty();
    notify(DataEvent::DataSetChange);
}

int Dataset::moveBy(int distance)
{
    checkActive();
    checkBrowseMode();
    // With no rows at all, both flags are set and the move reports 0.
    if (!haveRows(1)) {
        m_bof = m_eof = true;
        return 0;
    }
    if (distance == 0)
        return 0;
    // Fetches just enough rows for the target, m_current + distance + 1; the long long arithmetic
    // keeps a large distance from overflowing int.
    if (distance > 0)
        haveRows(static_cast<size_t>(static_cast<long long>(m_current) + distance + 1));
    // The target is clamped to the rows that exist. From row 2 of 5, a move of 10 lands on row 4:
    // it moves 2, and eof is set because 2 < 10. From row 1, a move of -3 moves -1, and bof is set
    // because -1 > -3.
    const long long target = std::clamp<long long>(static_cast<long long>(m_current) + distance, 0,
                                                    static_cast<long long>(m_rows.size()) - 1);
    const int moved = static_cast<int>(target - m_current);
    m_current = static_cast<int>(target);
    if (distance > 0) {
        m_bof = false;
        m_eof = moved < distance;
    } else {
        m_eof = false;
        m_bof = moved > distance;
    }
    // The scroll event carries the actual movement and is sent only when the cursor moved.
    if (moved != 0)
        notify(DataEvent::DataSetScroll, moved);
    return moved;
}

int Dataset::indexOfKey(int64_t key) const
{
    // Keys are unique in a snapshot, and a query numbers its rows from 1: the row at key - 1
    // answers without an index over every row.
    if (key >= 1 && haveRows(static_cast<size_t>(key)) && m_rows.key(static_cast<size_t>(key - 1)) == key)
        return static_cast<int>(key - 1);
    readAll();
    if (!m_keyIndexValid) {
        m_keyIndex.clear();
        m_keyIndex.reserve(m_rows.size());
        for (size_t i = 0; i < m_rows.size(); ++i)
            m_keyIndex.emplace(m_rows.key(i), static_cast<int>(i));
        m_keyIndexValid = true;
    }
    const auto it = m_keyIndex.find(key);
    return it == m_keyIndex.end() ? -1 : it->second;
}

bool Dataset::columnNoCase(int index) const
{
    // at() throws std::out_of_range for an index outside the columns.
    return m_columns.at(static_cast<size_t>(index)).noCase;
}

// Locate compares text as text (without letter case when asked or when the column is declared
// so) and everything else by value after converting the key to the column's kind. The index
// turns each compared value into a canonical text under exactly that equality.
struct Dataset::LocateIndex
{
    // Once false, locate scans the rows and does not use firstRow.
    bool usable = true; // false when a column holds values the canonical form cannot express
    // Column indexes in the order they were asked for, which is also the order of the key's parts.
    std::vector<int> columns;
    // Per column: whether it is compared as text.
    std::vector<bool> text;
    // Per column: whether its text is case-folded before comparison.
    std::vector<bool> fold;
    // Maps a row's canonical key to the first row that has it, the same row a top-down scan would
    // find.
    std::unordered_map<QString, int> firstRow;
};

namespace {

// Canonical form of a value compared by value; false when the value has no such form.
bool canonicalValue(const QVariant &v, QString &out)
{
    // Null becomes "n", which no non-null form can equal.
    if (v.isNull()) {
        out += QLatin1Char('n');
        return true;
    }
    switch (v.typeId()) {
    case QMetaType::Bool:
        // A bool shares the integer form, so true and 1 index as equal.
        out += QStringLiteral("i:%1").arg(v.toBool() ? 1 : 0);
        return true;
    case QMetaType::Int:
    case QMetaType::LongLong:
        out += QStringLiteral("i:%1").arg(v.toLongLong());
        return true;
    case QMetaType::Double: {
        const double d = v.toDouble();
        // A whole double below 9e15 takes the integer form, so 3.0 matches Int 3; any other
        // double, such as 0.5, becomes "d:0.5", and 17 significant digits keep distinct doubles
        // distinct.
        if (std::trunc(d) == d && std::fabs(d) < 9.0e15)
            out += QStringLiteral("i:%1").arg(static_cast<qlonglong>(d));
        else
            out += QStringLiteral("d:") + QString::number(d, 'g', 17);
        return true;
    }
    case QMetaType::QDateTime:
        out += QStringLiteral("t:%1").arg(v.toDateTime().toMSecsSinceEpoch());
        return true;
    case QMetaType::QByteArray:
        out += QStringLiteral("b:") + QString::fromLatin1(v.toByteArray().toHex());
        return true;
    default:
        // Any other type has no canonical form, and an index that meets one is marked unusable.
        return false;
    }
}

void canonicalText(const QVariant &v, bool fold, QString &out)
{
    if (v.isNull()) {
        out += QLatin1Char('n');
        return;
    }
    // The "s:" prefix keeps an empty string apart from null, and folding uses toCaseFolded when
    // the column is compared without case.
    out += QStringLiteral("s:") + (fold ? v.toString().toCaseFolded() : v.toString());
}

bool matches(const QVariant &stored, const QVariant &key, FieldKind kind, bool ignoreCase, bool partial)
{
    // A null key matches only a null value, and a null value matches no other key.
    if (key.isNull())
        return stored.isNull();
    if (stored.isNull())
        return false;
    if (isTextKind(kind) || stored.typeId() == QMetaType::QString) {
        const QString text = stored.toString();
        const QString wanted = key.toString();
        const Qt::CaseSensitivity cs = ignoreCase ? Qt::CaseInsensitive : Qt::CaseSensitive;
        // A partial key matches by prefix, so "Smi" matches "Smith".
        return partial ? text.startsWith(wanted, cs) : text.compare(wanted, cs) == 0;
    }
    try {
        // A key that cannot be converted to the column's kind matches nothing, and the scan goes
        // on.
        return sameValue(stored, convertAssignedValue(key, kind));
    } catch (const DbError &) {
        return false;
    }
}

QString separator()
{
    // Joins the parts of a composite key, one part per column.
    return QStringLiteral("\x1f");
}

} // namespace

const Dataset::LocateIndex &Dataset::locateIndex(const std::vector<int> &columns, bool ignoreCase) const
{
    // The cache key records the case mode and the column order: columns {2, 0} compared without
    // case give "ci,2,0".
    QString signature = ignoreCase ? QStringLiteral("ci") : QStringLiteral("cs");
    for (int c : columns)
        signature += QStringLiteral(",%1").arg(c);
    // operator[] creates an empty slot on a miss, and the slot is filled below.
    auto &slot = m_locateIndexes[signature];
    if (slot)
        return *slot;
    auto index = std::make_unique<LocateIndex>();
    index->columns = columns;
    for (int c : columns) {
        const Snapshot::Column &column = m_columns[static_cast<size_t>(c)];
        index->text.push_back(isTextKind(column.type.kind));
        // A column folds case when the caller asks for it or when the column is declared to
        // compare without case.
        index->fold.push_back(ignoreCase || column.noCase);
    }
    index->firstRow.reserve(m_rows.size());
    // Building stops as soon as a value has no canonical form, and the unusable flag then sends
    // locate to a scan.
    for (size_t r = 0; r < m_rows.size() && index->usable; ++r) {
        QString key;
        for (size_t k = 0; k < columns.size() && index->usable; ++k) {
            const QVariant v = m_rows.value(r, static_cast<size_t>(columns[k]));
            if (k)
                key += separator();
            if (index->text[k])
                canonicalText(v, index->fold[k], key);
            else
                index->usable = canonicalValue(v, key); // a text left in a number column: scan instead
        }
        // emplace keeps the earliest row for a duplicate key.
        index->firstRow.emplace(key, static_cast<int>(r));
    }
    slot = std::move(index);
    return *slot;
}

void Dataset::indexAppendedRow(int row)
{
    // Adds the appended row to each cache that is already built. The key index keeps an earlier
    // row for a repeated key, and an unusable locate index is left alone.
    const Row appended = storedRow(row);
    if (m_keyIndexValid)
        m_keyIndex.emplace(appended.key, row);
    for (auto &entry : m_locateIndexes) {
        LocateIndex &index = *entry.second;
        if (!index.usable)
            continue;
        QString key;
        for (size_t k = 0; k < index.columns.size() && index.usable; ++k) {
            const QVariant &v = appended.values[static_cast<size_t>(index.columns[k])];
            if (k)
                key += separator();
            if (index.text[k])
                canonicalText(v, index.fold[k], key);
            else
                index.usable = canonicalValue(v, key);
        }
        index.firstRow.emplace(key, row);
    }
}

// changedColumns is indexed by column number and must cover each column that a cached index uses;
// an index over any changed column is dropped and rebuilt on its next use.
void Dataset::dropLocateIndexesOver(const std::vector<bool> &changedColumns)
{
    for (auto it = m_locateIndexes.begin(); it != m_locateIndexes.end();) {
        bool affected = false;
        for (int c : it->second->columns)
            affected = affected || changedColumns[static_cast<size_t>(c)];
        it = affected ? m_locateIndexes.erase(it) : std::next(it);
    }
}

void Dataset::dropIndexes()
{
    m_keyIndexValid = false;
    m_locateIndexes.clear();
}

bool Dataset::locate(const QString &columns, const QVariantList &values, LocateOptions options)
{
    checkActive();
    const QStringList names = splitNames(columns);
    // Throws when no names are given or when the number of names and values differs.
    if (names.isEmpty() || names.size() != values.size())
        throw DbError(QStringLiteral("Locate needs one value per column (%1 columns, %2 values)")
                          .arg(names.size())
                          .arg(values.size()));
    std::vector<int> indexes;
    for (const QString &name : names)
        indexes.push_back(fieldByName(name).index());
    checkBrowseMode();
    readAll();
    const bool ignoreCase = (options & loCaseInsensitive) != 0;
    int found = -1;
    // A partial key cannot be looked up as an exact canonical form, so it always scans.
    const LocateIndex *index = (options & loPartialKey) ? nullptr : &locateIndex(indexes, ignoreCase);
    if (index && index->usable) {
        // The key takes the canonical form of each column's comparison.
        QString key;
        bool convertible = true;
        for (size_t k = 0; k < indexes.size() && convertible; ++k) {
            if (k)
                key += separator();
            const QVariant &wanted = values.at(static_cast<qsizetype>(k));
            if (index->text[k]) {
                canonicalText(wanted, index->fold[k], key);
            } else if (wanted.isNull()) {
                key += QLatin1Char('n');
            } else {
                try {
                    // The key is converted to the column's kind before it takes its canonical
                    // form, the same equality that matches() applies in a scan.
                    convertible = canonicalValue(
                        convertAssignedValue(wanted, m_columns[static_cast<size_t>(indexes[k])].type.kind), key);
                } catch (const DbError &) {
                    convertible = false; // no value of the column's kind equals this key
                }
            }
        }
        // A key that converts to no value of a column's kind matches no row, so the search ends
        // here without a scan.
        if (convertible) {
            const auto it = index->firstRow.find(key);
            found = it == index->firstRow.end() ? -1 : it->second;
        }
    } else {
        // Fallback scan from the top; the first row where every column matches wins.
        for (size_t r = 0; r < m_rows.size() && found < 0; ++r) {
            bool all = true;
            for (size_t k = 0; all && k < indexes.size(); ++k) {
                const int c = indexes[k];
                const Snapshot::Column &column = m_columns[static_cast<size_t>(c)];
                all = matches(m_rows.value(r, static_cast<size_t>(c)), values.at(static_cast<qsizetype>(k)),
                              column.type.kind, ignoreCase || column.noCase, (options & loPartialKey) != 0);
            }
            if (all)
                found = static_cast<int>(r);
        }
    }
    // When no row is found, the cursor stays where it was and nothing is sent.
    if (found < 0)
        return false;
    m_current = found;
    m_bof = m_eof = false;
    notify(DataEvent::DataSetChange);
    return true;
}

Field *Dataset::findField(const QString &name) const
{
    for (const auto &field : m_fields) {
        // Names match without regard to case, and the first matching field wins.
        if (field->fieldName().compare(name, Qt::CaseInsensitive) == 0)
            return field.get();
    }
    return nullptr;
}

Field &Dataset::fieldByName(const QString &name) const
{
    Field *field = findField(name);
    if (!field)
        throw DbError(QStringLiteral("Field '%1' not found").arg(name));
    return *field;
}

QStringList Dataset::fieldNames() const
{
    QStringList names;
    for (const auto &field : m_fields)
        names << field->fieldName();
    return names;
}

Dataset::Row Dataset::storedRow(int index) const
{
    Row row;
    row.key = m_rows.key(static_cast<size_t>(index));
    m_rows.values(static_cast<size_t>(index), row.values);
    return row;
}

void Dataset::replaceRow(int index, const Row &row)
{
    m_rows.replace(static_cast<size_t>(index), row.key, row.values);
    rowsChanged();
}

const std::vector<QVariant> &Dataset::currentRowValues() const
{
    // Caches the decoded values of a single row and decodes again only when the cursor has moved.
    if (m_decodedRow != m_current) {
        m_rows.values(static_cast<size_t>(m_current), m_decoded);
        m_decodedRow = m_current;
    }
    return m_decoded;
}

QVariant Dataset::currentValue(int index) const
{
    const auto column = static_cast<size_t>(index);
    // In Edit or Insert the buffer is read; a column beyond the buffer reads as null.
    if (m_state == DatasetState::Edit || m_state == DatasetState::Insert)
        return column < m_buffer.values.size() ? m_buffer.values[column] : QVariant();
    if (m_state == DatasetState::Inactive || m_current < 0)
        return QVariant();
    const std::vector<QVariant> &values = currentRowValues();
    return column < values.size() ? values[column] : QVariant();
}

bool Dataset::currentIsNull(int index) const
{
    const auto column = static_cast<size_t>(index);
    if (m_state == DatasetState::Edit || m_state == DatasetState::Insert)
        return column >= m_buffer.values.size() || m_buffer.values[column].isNull();
    if (m_state == DatasetState::Inactive || m_current < 0)
        return true;
    // Uses the decoded row when it is cached; otherwise it checks the stored cell directly and
    // does not decode the whole row.
    if (m_decodedRow == m_current)
        return column >= m_decoded.size() || m_decoded[column].isNull();
    return m_rows.isNull(static_cast<size_t>(m_current), column);
}

QVariant Dataset::valueAt(int row, int fieldIndex) const
{
    // Fetches rows up to the one asked for; a row past the end, or a negative row or field, gives
    // null.
    if (!active() || row < 0 || !haveRows(static_cast<size_t>(row) + 1) || fieldIndex < 0)
        return QVariant();
    // The current row shows its unposted values while it is being edited or inserted.
    if (row == m_current && (m_state == DatasetState::Edit || m_state == DatasetState::Insert))
        return currentValue(fieldIndex);
    return m_rows.value(static_cast<size_t>(row), static_cast<size_t>(fieldIndex));
}

void Dataset::setCurrentValue(Field &field, const QVariant &value)
{
    if (m_state != DatasetState::Edit && m_state != DatasetState::Insert)
        throw DbError(QStringLiteral("Dataset not in edit or insert mode"));
    QVariant converted;
    // An empty text clears a field that holds no text, as typing nothing into it does.
    if (value.typeId() == QMetaType::QString && value.toString().isEmpty() && !isTextKind(field.dataType()))
        converted = QVariant();
    else
        converted = convertAssignedValue(value, field.dataType());
    const auto column = static_cast<size_t>(field.index());
    m_buffer.values[column] = converted;
    // Marks the column as assigned and the record as modified.
    m_assigned[column] = true;
    m_modified = true;
    // The Field address travels as intptr_t and is cast back in the FieldChange handling of
    // DataSource and DataLink.
    notify(DataEvent::FieldChange, reinterpret_cast<intptr_t>(&field));
}

void Dataset::addDataSource(DataSource *source)
{
    // Registering a source twice keeps a single entry.
    if (std::find(m_sources.begin(), m_sources.end(), source) == m_sources.end())
        m_sources.push_back(source);
}

void Dataset::removeDataSource(DataSource *source)
{
    m_sources.erase(std::remove(m_sources.begin(), m_sources.end(), source), m_sources.end());
}

} // namespace plat::db
