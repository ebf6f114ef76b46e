// The rows of a dataset's snapshot in compact form. A row is a key and one value per column,
// packed into bytes: a tag per value (null, false and true need nothing more; a short text's
// tag holds its length), integers as
// zig-zag variable-length numbers, doubles as their 8 bytes, text as UTF-8, dates as
// milliseconds and their time spec; anything else as the value's own stream form. Values are
// decoded when they are read, and each decodes to exactly the QVariant that was stored (type,
// null-ness and bits: NaN payloads, a null text apart from an empty one, text holding a lone
// surrogate). Rows sit in chunks of a few hundred, so appending never copies what is stored,
// and inserting, replacing or erasing a row rewrites only its chunk. A store is a plain value:
// reading it from several threads at once is safe, changing it is not.
#pragma once

#include "platform/db/dbConnection.h"
#include "platform/db/dbField.h"

#include <QVariant>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace plat::db {

class RowStore
{
public:
    size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    void clear();
    // On an empty store: rows are keyed by their number from 1 (a query's rows), which then
    // costs nothing per row. A row added, moved or replaced under another key makes the store
    // keep every key from then on.
    void numberRows();

    // Adds a row at the end holding `values` as they are.
    void append(int64_t key, const std::vector<QVariant> &values);
    // Adds a row at the end from cells as the engine read them, each becoming the value of a
    // field of the column's kind (as normalizeStoredValue makes it). `kinds` has one entry per cell.
    void appendStored(int64_t key, const StoredCell *cells, const std::vector<FieldKind> &kinds);
    // Adds the rows of `rows` at the end, in order, and empties it; its chunks are taken over as
    // they are. Numbered rows go on numbering from this store's size.
    void appendRows(RowStore &&rows);
    void insert(size_t row, int64_t key, const std::vector<QVariant> &values);
    void replace(size_t row, int64_t key, const std::vector<QVariant> &values);
    void erase(size_t row);

    // `row` must be below size(); a column past the row's values reads as null.
    int64_t key(size_t row) const;
    QVariant value(size_t row, size_t column) const;
    bool isNull(size_t row, size_t column) const;
    // All values of `row`, in `out` (resized to the row's column count).
    void values(size_t row, std::vector<QVariant> &out) const;

    // Bytes held by the rows (what the chunks allocated), for measuring.
    size_t capacityBytes() const;

private:
    struct Chunk
    {
        std::vector<char> bytes;
        std::vector<uint32_t> starts; // where each row begins in `bytes`
    };
    struct Location
    {
        const Chunk *chunk;
        size_t index;
    };
    Location locate(size_t row) const;
    const char *valuesBegin(const Location &at) const;
    bool keepsNumbering(size_t row, int64_t key) const;
    void keepKeys();
    size_t chunkOf(size_t row) const;
    const char *rowBegin(const Location &at) const;
    const char *rowEnd(const Location &at) const;
    Chunk &chunkForAppend();
    void sealChunk(Chunk &chunk);
    void spliceRow(size_t row, const std::vector<char> &encoded, bool replacing);
    void renumber();

    std::vector<Chunk> m_chunks;
    std::vector<size_t> m_firstRow; // the first row of each chunk
    size_t m_size = 0;
    bool m_numbered = false; // keys are row numbers and are not stored
};

} // namespace plat::db
