// Bookmarks of a dataset: a record's key and the snapshot it was taken in, so a bookmark of a
// snapshot fetched again is refused instead of naming another row; their order and their use.
#include "platform/db/dbDataset.h"

#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace plat::db {

namespace {

// Layout: 8 bytes key, 8 bytes snapshot generation (0 when keys name table rows).
Bookmark encodeBookmark(int64_t key, uint64_t generation)
{
    Bookmark bytes(16, Qt::Uninitialized);
    qToLittleEndian<qint64>(key, bytes.data());
    qToLittleEndian<quint64>(generation, bytes.data() + 8);
    return bytes;
}

} // namespace

Bookmark Dataset::bookmark() const
{
    if (!active() || m_current < 0 || m_state == DatasetState::Insert)
        return Bookmark();
    return encodeBookmark(m_rows.key(static_cast<size_t>(m_current)), m_stableKeys ? 0 : m_generation);
}

int Dataset::bookmarkIndex(const Bookmark &bookmark) const
{
    if (!active() || bookmark.size() != 16)
        return -1;
    const int64_t key = qFromLittleEndian<qint64>(bookmark.constData());
    const uint64_t generation = qFromLittleEndian<quint64>(bookmark.constData() + 8);
    if (generation != (m_stableKeys ? 0 : m_generation))
        return -1;
    const int index = indexOfKey(key);
    return index >= 0 && (m_state != DatasetState::Insert || index != m_insertedAt) ? index : -1;
}

bool Dataset::bookmarkValid(const Bookmark &bookmark) const
{
    return bookmarkIndex(bookmark) >= 0;
}

void Dataset::gotoBookmark(const Bookmark &bookmark)
{
    checkActive();
    checkBrowseMode();
    const int index = bookmarkIndex(bookmark);
    if (index < 0)
        throw DbError(QStringLiteral("Record not found"));
    m_current = index;
    m_bof = m_eof = false;
    notify(DataEvent::DataSetChange);
}

int Dataset::compareBookmarks(const Bookmark &a, const Bookmark &b) const
{
    if (a.isEmpty() || b.isEmpty())
        return a.isEmpty() ? (b.isEmpty() ? 0 : -1) : 1;
    const int ia = bookmarkIndex(a);
    const int ib = bookmarkIndex(b);
    if (ia >= 0 && ib >= 0)
        return ia < ib ? -1 : (ia > ib ? 1 : 0);
    const int bytes = std::memcmp(a.constData(), b.constData(), static_cast<size_t>(std::min(a.size(), b.size())));
    if (bytes != 0)
        return bytes < 0 ? -1 : 1;
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

} // namespace plat::db
