/*
 * Keeps a dataset's rows as compact byte encodings packed into chunks, each chunk holding its
 * rows' bytes back to back plus the offset where each row starts, while m_firstRow records the
 * overall index of each chunk's first row. Every value opens with a one-byte tag, so a value is
 * read by walking the tags from the row's start. A store is either numbered, where a row's key is
 * its index plus one and is not written, or keyed, where each row begins with its key; keepKeys
 * turns a numbered store into a keyed one whenever a key breaks the numbering or rows have to
 * move. Appends fill the last chunk; inserts, replaces and erases splice bytes inside a chunk,
 * split it when it grows too large, and then renumber rebuilds m_firstRow.
 */
#include "platform/db/dbRowStore.h"

#include "platform/db/dbError.h"
#include "platform/db/dbValue.h"

#include <QByteArray>
#include <QDataStream>
#include <QDateTime>
#include <QIODevice>
#include <QString>

#include <algorithm>
#include <cstring>
#include <limits>

namespace plat::db {

namespace {

// A chunk is closed for appending at this many rows or bytes; rows inserted later may grow it
// to twice as many rows (or past the byte limit) before it is split.
constexpr size_t kChunkRows = 256;
// chunkForAppend opens a new chunk once the last one holds this many bytes, and appendRows merges
// an incoming chunk into the last one only while the total stays within it.
constexpr size_t kChunkBytes = 64 * 1024;
// After a splice, a chunk above 1 MiB that holds more than one row is split in two.
constexpr size_t kSplitBytes = 1024 * 1024;

// Tag values below tagShortUtf8 are the tags listed here; a tag byte from 32 up to 255 is short
// UTF-8 text whose length is the tag minus 32, so 32 is the empty text and 255 is a 223-byte text.
enum Tag : unsigned char {
    tagNull,      // no value (SQL NULL)
    tagFalse,
    tagTrue,
    tagInt,       // int, zig-zag varint
    tagLongLong,  // qlonglong, zig-zag varint
    tagDouble,    // the double's 8 bytes
    tagUtf8,      // QString: varint byte count, UTF-8
    tagUtf16,     // QString UTF-8 cannot carry (a lone surrogate): varint unit count, UTF-16 units
    tagNullText,  // a null QString
    tagBytes,     // QByteArray: varint count, bytes
    tagNullBytes, // a null QByteArray
    tagDateTime,  // QDateTime in local time, UTC or at an offset: spec byte, zig-zag ms, zig-zag offset
    tagStreamed,  // anything else: varint count, the QVariant as QDataStream writes it
    tagShortUtf8 = 32 // QString of at most 223 UTF-8 bytes: the count is the tag minus this
};
// 223, the longest text whose byte count still fits in the tag byte itself.
constexpr size_t kShortTextBytes = 255 - tagShortUtf8;

using Bytes = std::vector<char>;

// Writes 7 bits per byte, lowest bits first, with the high bit set on every byte but the last; 300
// is written as 0xAC 0x02.
void putVarint(Bytes &out, uint64_t value)
{
    while (value >= 0x80) {
        out.push_back(static_cast<char>(value | 0x80));
        value >>= 7;
    }
    out.push_back(static_cast<char>(value));
}

// Reads back what putVarint wrote and leaves p just past the last byte.
uint64_t getVarint(const char *&p)
{
    uint64_t value = 0;
    for (int shift = 0;; shift += 7) {
        const auto byte = static_cast<unsigned char>(*p++);
        value |= static_cast<uint64_t>(byte & 0x7f) << shift;
        if (!(byte & 0x80))
            return value;
    }
}

// Maps signed values to unsigned ones so that small magnitudes stay short as varints: 0→0, -1→1,
// 1→2, -2→3. The shift by 63 is all ones for a negative value and zero otherwise.
uint64_t zigzag(int64_t value)
{
    return (static_cast<uint64_t>(value) << 1) ^ static_cast<uint64_t>(value >> 63);
}

// The inverse of zigzag: 3 gives 1 ^ -1 = -2, and 4 gives 2.
int64_t unzigzag(uint64_t value)
{
    return static_cast<int64_t>(value >> 1) ^ -static_cast<int64_t>(value & 1);
}

void putTag(Bytes &out, Tag tag)
{
    out.push_back(static_cast<char>(tag));
}

void putCounted(Bytes &out, Tag tag, const char *data, size_t size)
{
    // Short UTF-8 text puts its length in the tag, so "abc" takes four bytes (35, then the three
    // bytes). Any other text or tag is written as the tag, a varint count, then the data.
    if (tag == tagUtf8 && size <= kShortTextBytes) {
        out.push_back(static_cast<char>(tagShortUtf8 + size));
        out.insert(out.end(), data, data + size);
        return;
    }
    putTag(out, tag);
    putVarint(out, size);
    out.insert(out.end(), data, data + size);
}

// Whether UTF-8 carries the text unchanged: every surrogate is half of a pair.
bool utf8Carries(const QString &text)
{
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        // A well-formed high/low pair is stepped over as one; any other surrogate is a lone one.
        if (c.isHighSurrogate() && i + 1 < n && text.at(i + 1).isLowSurrogate())
            ++i;
        else if (c.isSurrogate())
            return false;
    }
    return true;
}

void putText(Bytes &out, const QString &text)
{
    // A null QString gets a tag of its own, so on reading it stays apart from the empty text,
    // which is written as the short tag 32.
    if (text.isNull()) {
        putTag(out, tagNullText);
    } else if (utf8Carries(text)) {
        const QByteArray utf8 = text.toUtf8();
        putCounted(out, tagUtf8, utf8.constData(), static_cast<size_t>(utf8.size()));
    } else {
        putTag(out, tagUtf16);
        putVarint(out, static_cast<uint64_t>(text.size()));
        // The UTF-16 units are copied in the machine's byte order, and getValue copies them back
        // byte for byte.
        const auto *units = reinterpret_cast<const char *>(text.utf16());
        out.insert(out.end(), units, units + text.size() * 2);
    }
}

// The fallback for types that have no tag; when QDataStream cannot write the value, DbError names
// its type.
void putStreamed(Bytes &out, const QVariant &value)
{
    QByteArray streamed;
    QDataStream stream(&streamed, QIODevice::WriteOnly);
    stream << value;
    if (stream.status() != QDataStream::Ok)
        throw DbError(QStringLiteral("A value of type %1 cannot be kept in a dataset").arg(QLatin1String(value.typeName())));
    putCounted(out, tagStreamed, streamed.constData(), static_cast<size_t>(streamed.size()));
}

void putValue(Bytes &out, const QVariant &value)
{
    // An invalid QVariant is stored as tagNull and reads back invalid.
    if (!value.isValid()) {
        putTag(out, tagNull);
        return;
    }
    switch (value.typeId()) {
    case QMetaType::Bool:
        putTag(out, value.toBool() ? tagTrue : tagFalse);
        return;
    case QMetaType::Int:
        putTag(out, tagInt);
        putVarint(out, zigzag(value.toInt()));
        return;
    case QMetaType::LongLong:
        putTag(out, tagLongLong);
        putVarint(out, zigzag(value.toLongLong()));
        return;
    case QMetaType::Double: {
        const double d = value.toDouble();
        putTag(out, tagDouble);
        // The double's 8 bytes go in the machine's byte order; getValue reads them back with
        // memcpy.
        const auto *bytes = reinterpret_cast<const char *>(&d);
        out.insert(out.end(), bytes, bytes + sizeof d);
        return;
    }
    case QMetaType::QString:
        putText(out, value.toString());
        return;
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        if (bytes.isNull())
            putTag(out, tagNullBytes);
        else
            putCounted(out, tagBytes, bytes.constData(), static_cast<size_t>(bytes.size()));
        return;
    }
    case QMetaType::QDateTime: {
        const QDateTime at = value.toDateTime();
        const Qt::TimeSpec spec = at.timeSpec();
        // Only valid date-times in local time, UTC or at a fixed offset take the compact form: the
        // spec byte, the milliseconds since the epoch, and the offset in seconds, which is 0
        // unless the spec is OffsetFromUTC. Every other date-time is streamed.
        if (at.isValid() && (spec == Qt::LocalTime || spec == Qt::UTC || spec == Qt::OffsetFromUTC)) {
            putTag(out, tagDateTime);
            out.push_back(static_cast<char>(spec));
            putVarint(out, zigzag(at.toMSecsSinceEpoch()));
            putVarint(out, zigzag(spec == Qt::OffsetFromUTC ? at.offsetFromUtc() : 0));
            return;
        }
        break;
    }
    default:
        break;
    }
    putStreamed(out, value);
}

// Unknown counts as a text kind, so a text cell in a column whose kind is not known yet stays
// text.
bool textKind(FieldKind kind)
{
    return kind == FieldKind::String || kind == FieldKind::Memo || kind == FieldKind::Unknown;
}

// The cell as the value of a field of `kind`, written without a QVariant where the engine's
// storage maps straight onto it; every other case goes through normalizeStoredValue.
void putStored(Bytes &out, const StoredCell &cell, FieldKind kind)
{
    // Each case that returns writes straight from the engine's storage; a case that breaks out,
    // and every Real cell, goes through normalizeStoredValue.
    switch (cell.type) {
    case StoredCell::Type::Null:
        putTag(out, tagNull);
        return;
    case StoredCell::Type::Integer:
        // An Integer column with a value inside int32 is written as tagInt: 5 becomes tagInt
        // followed by the varint 10.
        if (kind == FieldKind::Integer && cell.integer >= std::numeric_limits<int32_t>::min()
            && cell.integer <= std::numeric_limits<int32_t>::max()) {
            putTag(out, tagInt);
            putVarint(out, zigzag(cell.integer));
            return;
        }
        if (kind == FieldKind::Integer || kind == FieldKind::LargeInt || kind == FieldKind::Unknown) {
            putTag(out, tagLongLong); // a number too wide for the column stays as stored
            putVarint(out, zigzag(cell.integer));
            return;
        }
        // In a Boolean column any nonzero integer is true.
        if (kind == FieldKind::Boolean) {
            putTag(out, cell.integer != 0 ? tagTrue : tagFalse);
            return;
        }
        break;
    case StoredCell::Type::Text:
        if (textKind(kind)) {
            // A text or blob cell without data is written as a null text or null byte array, not
            // as an empty one.
            if (cell.data)
                putCounted(out, tagUtf8, cell.data, static_cast<size_t>(cell.size));
            else
                putTag(out, tagNullText);
            return;
        }
        break;
    case StoredCell::Type::Blob:
        if (kind == FieldKind::Blob || kind == FieldKind::Unknown) {
            if (cell.data)
                putCounted(out, tagBytes, cell.data, static_cast<size_t>(cell.size));
            else
                putTag(out, tagNullBytes);
            return;
        }
        break;
    case StoredCell::Type::Real:
        break;
    }
    putValue(out, normalizeStoredValue(storedCellValue(cell), kind));
}

// Has to follow getValue's layout byte for byte, or reads of later columns would land mid-value.
// Tags that carry no payload (null, the booleans, null text and null bytes) only use up the tag
// byte, through the default case.
void skipValue(const char *&p)
{
    const auto tag = static_cast<unsigned char>(*p++);
    if (tag >= tagShortUtf8) {
        p += tag - tagShortUtf8;
        return;
    }
    switch (tag) {
    case tagInt:
    case tagLongLong:
        getVarint(p);
        return;
    case tagDouble:
        p += sizeof(double);
        return;
    case tagUtf8:
    case tagBytes:
    case tagStreamed: {
        const uint64_t size = getVarint(p);
        p += size;
        return;
    }
    case tagUtf16: {
        const uint64_t units = getVarint(p);
        p += units * 2;
        return;
    }
    case tagDateTime:
        ++p;
        getVarint(p);
        getVarint(p);
        return;
    default:
        return;
    }
}

QVariant text(const char *&p, qsizetype size)
{
    const char *utf8 = p;
    p += size;
    // Zero bytes read back as an empty but not null QString, keeping them apart from tagNullText.
    return size == 0 ? QVariant(QString(QLatin1String(""))) : QVariant(QString::fromUtf8(utf8, size));
}

// Decodes one value and moves p past it; tagNull, and any tag not handled here, gives an invalid
// QVariant.
QVariant getValue(const char *&p)
{
    const auto tag = static_cast<unsigned char>(*p++);
    if (tag >= tagShortUtf8)
        return text(p, tag - tagShortUtf8);
    switch (tag) {
    case tagFalse:
        return QVariant(false);
    case tagTrue:
        return QVariant(true);
    case tagInt:
        return QVariant(static_cast<int>(unzigzag(getVarint(p))));
    case tagLongLong:
        return QVariant(static_cast<qlonglong>(unzigzag(getVarint(p))));
    case tagDouble: {
        double d = 0;
        std::memcpy(&d, p, sizeof d);
        p += sizeof d;
        return QVariant(d);
    }
    case tagUtf8:
        return text(p, static_cast<qsizetype>(getVarint(p)));
    case tagUtf16: {
        const auto units = static_cast<qsizetype>(getVarint(p));
        // The string is left uninitialized because memcpy then fills all units*2 bytes.
        QString text(units, Qt::Uninitialized);
        std::memcpy(text.data(), p, static_cast<size_t>(units) * 2);
        p += units * 2;
        return QVariant(text);
    }
    case tagNullText:
        return QVariant(QString());
    case tagBytes: {
        const auto size = static_cast<qsizetype>(getVarint(p));
        const QByteArray bytes(p, size);
        p += size;
        return QVariant(bytes);
    }
    case tagNullBytes:
        return QVariant(QByteArray());
    case tagDateTime: {
        const auto spec = static_cast<Qt::TimeSpec>(*p++);
        const int64_t ms = unzigzag(getVarint(p));
        const auto offset = static_cast<int>(unzigzag(getVarint(p)));
        // The offset matters to QDateTime only for OffsetFromUTC, which is the only spec for which
        // a nonzero offset was written.
        return QVariant(QDateTime::fromMSecsSinceEpoch(ms, spec, offset));
    }
    case tagStreamed: {
        const auto size = static_cast<qsizetype>(getVarint(p));
        QVariant value;
        // fromRawData reads the bytes in place without copying them; p then moves by the stored
        // count, however much the stream actually used.
        QDataStream stream(QByteArray::fromRawData(p, size));
        stream >> value;
        p += size;
        return value;
    }
    default:
        return QVariant();
    }
}

// A row is an optional zig-zag key followed by its values back to back. No column count is stored:
// the row ends where the next row starts, or at the end of the chunk.
void putRow(Bytes &out, bool keyed, int64_t key, const std::vector<QVariant> &values)
{
    if (keyed)
        putVarint(out, zigzag(key));
    for (const QVariant &value : values)
        putValue(out, value);
}

} // namespace

// Leaves the store empty and keyed and gives back its capacity; numberRows can then switch it to
// numbered.
void RowStore::clear()
{
    m_numbered = false;
    m_chunks.clear();
    m_chunks.shrink_to_fit();
    m_firstRow.clear();
    m_firstRow.shrink_to_fit();
    m_size = 0;
}

// Needs row < m_size. Appended chunks hold 256 rows each, so row 600 guesses chunk 2 and gets it
// when that chunk starts at 512 and the next at 768. Otherwise upper_bound finds the first chunk
// that starts after the row, and the one before it is the answer.
size_t RowStore::chunkOf(size_t row) const
{
    // Chunks filled by appending hold kChunkRows rows each: try that first.
    const size_t guess = row / kChunkRows;
    if (guess < m_firstRow.size() && m_firstRow[guess] <= row
        && (guess + 1 == m_firstRow.size() || m_firstRow[guess + 1] > row))
        return guess;
    return static_cast<size_t>(std::upper_bound(m_firstRow.begin(), m_firstRow.end(), row) - m_firstRow.begin()) - 1;
}

RowStore::Location RowStore::locate(size_t row) const
{
    const size_t chunk = chunkOf(row);
    return {&m_chunks[chunk], row - m_firstRow[chunk]};
}

const char *RowStore::rowBegin(const Location &at) const
{
    return at.chunk->bytes.data() + at.chunk->starts[at.index];
}

const char *RowStore::rowEnd(const Location &at) const
{
    // The last row of a chunk ends where the chunk's bytes end.
    const size_t end = at.index + 1 < at.chunk->starts.size() ? at.chunk->starts[at.index + 1] : at.chunk->bytes.size();
    return at.chunk->bytes.data() + end;
}

// Gives back spare capacity once a chunk takes no further appends.
void RowStore::sealChunk(Chunk &chunk)
{
    chunk.bytes.shrink_to_fit();
    chunk.starts.shrink_to_fit();
}

RowStore::Chunk &RowStore::chunkForAppend()
{
    // The new chunk reserves the size of the previous chunk plus 64 bytes, capped at kChunkBytes +
    // 1024, or 1024 bytes when it is the first chunk.
    if (m_chunks.empty() || m_chunks.back().starts.size() >= kChunkRows || m_chunks.back().bytes.size() >= kChunkBytes) {
        size_t expected = 1024;
        if (!m_chunks.empty()) {
            expected = m_chunks.back().bytes.size() + 64;
            sealChunk(m_chunks.back());
        }
        m_chunks.emplace_back();
        m_chunks.back().bytes.reserve(std::min(expected, kChunkBytes + 1024));
        m_chunks.back().starts.reserve(kChunkRows);
        // The new chunk's first row is the row about to be appended.
        m_firstRow.push_back(m_size);
    }
    return m_chunks.back();
}

// A numbered store stays numbered only while each key equals the new row's index plus one; in an
// empty numbered store, key 1 keeps the numbering and key 7 turns it keyed first.
void RowStore::append(int64_t key, const std::vector<QVariant> &values)
{
    if (!keepsNumbering(m_size, key))
        keepKeys();
    Chunk &chunk = chunkForAppend();
    // Offsets are held as uint32, relative to the chunk's own bytes.
    chunk.starts.push_back(static_cast<uint32_t>(chunk.bytes.size()));
    putRow(chunk.bytes, !m_numbered, key, values);
    ++m_size;
}

// Like append, but the values come from engine cells, encoded by column kind; cells must hold
// kinds.size() entries.
void RowStore::appendStored(int64_t key, const StoredCell *cells, const std::vector<FieldKind> &kinds)
{
    if (!keepsNumbering(m_size, key))
        keepKeys();
    Chunk &chunk = chunkForAppend();
    chunk.starts.push_back(static_cast<uint32_t>(chunk.bytes.size()));
    if (!m_numbered)
        putVarint(chunk.bytes, zigzag(key));
    for (size_t c = 0; c < kinds.size(); ++c)
        putStored(chunk.bytes, cells[c], kinds[c]);
    ++m_size;
}

void RowStore::appendRows(RowStore &&rows)
{
    if (rows.m_size == 0)
        return;
    // An empty keyed store takes the incoming store's numbering, so whole chunks can be moved in
    // as they are.
    if (m_size == 0 && !m_numbered)
        m_numbered = rows.m_numbered;
    // When the numbering differs, each row is decoded and appended again. An incoming numbered row
    // gets the key of its new position, m_size + 1; an incoming keyed row keeps its key, and
    // append decides whether numbering still holds.
    if (rows.m_numbered != m_numbered) {
        std::vector<QVariant> rowValues;
        for (size_t r = 0; r < rows.m_size; ++r) {
            rows.values(r, rowValues);
            append(rows.m_numbered ? static_cast<int64_t>(m_size) + 1 : rows.key(r), rowValues);
        }
    } else {
        for (size_t i = 0; i < rows.m_chunks.size(); ++i) {
            Chunk &incoming = rows.m_chunks[i];
            const size_t count = incoming.starts.size();
            // Rows handed over a few at a time join the last chunk, so the store keeps the
            // chunk sizes appending gives it.
            if (!m_chunks.empty() && m_chunks.back().starts.size() + incoming.starts.size() <= kChunkRows
                && m_chunks.back().bytes.size() + incoming.bytes.size() <= kChunkBytes) {
                Chunk &last = m_chunks.back();
                const auto offset = static_cast<uint32_t>(last.bytes.size());
                last.bytes.insert(last.bytes.end(), incoming.bytes.begin(), incoming.bytes.end());
                for (const uint32_t start : incoming.starts)
                    last.starts.push_back(offset + start);
            } else {
                if (!m_chunks.empty())
                    sealChunk(m_chunks.back());
                m_chunks.push_back(std::move(incoming));
                m_firstRow.push_back(m_size);
            }
            m_size += count;
        }
    }
    // The moved-from store is left empty and reusable.
    rows.clear();
}

// Writes `encoded` over the row or in front of it within its chunk, shifting the starts behind it
// by the size change. m_firstRow is not kept up to date here (a split inserts a 0 placeholder), so
// every caller runs renumber afterwards.
void RowStore::spliceRow(size_t row, const std::vector<char> &encoded, bool replacing)
{
    const size_t index = chunkOf(row);
    Chunk &chunk = m_chunks[index];
    const size_t at = row - m_firstRow[index];
    const size_t begin = chunk.starts[at];
    // When inserting, begin equals end, so nothing is erased and the row now at `at` moves back by
    // the encoded size.
    const size_t end = replacing ? (at + 1 < chunk.starts.size() ? chunk.starts[at + 1] : chunk.bytes.size()) : begin;
    const auto delta = static_cast<int64_t>(encoded.size()) - static_cast<int64_t>(end - begin);
    // The check keeps every offset in the chunk within uint32.
    if (static_cast<int64_t>(chunk.bytes.size()) + delta > static_cast<int64_t>(std::numeric_limits<uint32_t>::max()))
        throw DbError(QStringLiteral("A record is too large to be kept in a dataset"));
    chunk.bytes.erase(chunk.bytes.begin() + static_cast<std::ptrdiff_t>(begin), chunk.bytes.begin() + static_cast<std::ptrdiff_t>(end));
    chunk.bytes.insert(chunk.bytes.begin() + static_cast<std::ptrdiff_t>(begin), encoded.begin(), encoded.end());
    if (!replacing)
        chunk.starts.insert(chunk.starts.begin() + static_cast<std::ptrdiff_t>(at), static_cast<uint32_t>(begin));
    for (size_t i = at + 1; i < chunk.starts.size(); ++i)
        chunk.starts[i] = static_cast<uint32_t>(static_cast<int64_t>(chunk.starts[i]) + delta);
    // A chunk of 513 rows splits into 256 rows and 257; the tail's starts are rebased to the cut.
    if (chunk.starts.size() > 2 * kChunkRows || (chunk.bytes.size() > kSplitBytes && chunk.starts.size() > 1)) {
        // Split in two halves by rows.
        const size_t half = chunk.starts.size() / 2;
        Chunk tail;
        const size_t cut = chunk.starts[half];
        tail.bytes.assign(chunk.bytes.begin() + static_cast<std::ptrdiff_t>(cut), chunk.bytes.end());
        for (size_t i = half; i < chunk.starts.size(); ++i)
            tail.starts.push_back(static_cast<uint32_t>(chunk.starts[i] - cut));
        chunk.bytes.resize(cut);
        chunk.starts.resize(half);
        sealChunk(chunk);
        m_chunks.insert(m_chunks.begin() + static_cast<std::ptrdiff_t>(index) + 1, std::move(tail));
        m_firstRow.insert(m_firstRow.begin() + static_cast<std::ptrdiff_t>(index) + 1, 0);
    }
}

// Rebuilds m_firstRow and m_size from each chunk's row count, after a splice, split or erase.
void RowStore::renumber()
{
    size_t first = 0;
    for (size_t i = 0; i < m_chunks.size(); ++i) {
        m_firstRow[i] = first;
        first += m_chunks[i].starts.size();
    }
    m_size = first;
}

void RowStore::insert(size_t row, int64_t key, const std::vector<QVariant> &values)
{
    // At or past the end the row is appended, where numbering may still hold.
    if (row >= m_size) {
        append(key, values);
        return;
    }
    // putRow always writes a key here, which matches the store after keepKeys.
    keepKeys(); // the rows behind it move
    Bytes encoded;
    putRow(encoded, true, key, values);
    spliceRow(row, encoded, false);
    renumber();
}

void RowStore::replace(size_t row, int64_t key, const std::vector<QVariant> &values)
{
    // A replacement keeps the numbering only when its key equals the row's index plus one.
    if (!keepsNumbering(row, key))
        keepKeys();
    Bytes encoded;
    putRow(encoded, !m_numbered, key, values);
    spliceRow(row, encoded, true);
    renumber();
}

void RowStore::erase(size_t row)
{
    // Erasing the last row keeps the numbering, since no row moves.
    if (row + 1 < m_size)
        keepKeys(); // the rows behind it move
    const size_t index = chunkOf(row);
    Chunk &chunk = m_chunks[index];
    // A chunk holding only this row is dropped whole, along with its first-row entry.
    if (chunk.starts.size() == 1) {
        m_chunks.erase(m_chunks.begin() + static_cast<std::ptrdiff_t>(index));
        m_firstRow.erase(m_firstRow.begin() + static_cast<std::ptrdiff_t>(index));
    } else {
        const size_t at = row - m_firstRow[index];
        const size_t begin = chunk.starts[at];
        const size_t end = at + 1 < chunk.starts.size() ? chunk.starts[at + 1] : chunk.bytes.size();
        chunk.bytes.erase(chunk.bytes.begin() + static_cast<std::ptrdiff_t>(begin), chunk.bytes.begin() + static_cast<std::ptrdiff_t>(end));
        chunk.starts.erase(chunk.starts.begin() + static_cast<std::ptrdiff_t>(at));
        for (size_t i = at; i < chunk.starts.size(); ++i)
            chunk.starts[i] -= static_cast<uint32_t>(end - begin);
    }
    renumber();
}

int64_t RowStore::key(size_t row) const
{
    // In a numbered store, row r has key r + 1.
    if (m_numbered)
        return static_cast<int64_t>(row) + 1;
    const char *p = rowBegin(locate(row));
    return unzigzag(getVarint(p));
}

// Takes effect only on an empty store; a keyed store with rows is never turned back into a
// numbered one.
void RowStore::numberRows()
{
    if (m_size == 0)
        m_numbered = true;
}

bool RowStore::keepsNumbering(size_t row, int64_t key) const
{
    return m_numbered && key == static_cast<int64_t>(row) + 1;
}

// Re-encodes every row with its key r + 1 written out into a new store, a full copy of the data,
// then moves that store in place of this one.
void RowStore::keepKeys()
{
    if (!m_numbered)
        return;
    RowStore keyed;
    std::vector<QVariant> rowValues;
    for (size_t r = 0; r < m_size; ++r) {
        values(r, rowValues);
        keyed.append(static_cast<int64_t>(r) + 1, rowValues);
    }
    *this = std::move(keyed);
}

// Skips the key varint of a keyed row.
const char *RowStore::valuesBegin(const Location &at) const
{
    const char *p = rowBegin(at);
    if (!m_numbered)
        getVarint(p);
    return p;
}

// Reaching a column means skipping every value before it; a column past the row's last value reads
// as an invalid QVariant.
QVariant RowStore::value(size_t row, size_t column) const
{
    const Location at = locate(row);
    const char *p = valuesBegin(at);
    const char *end = rowEnd(at);
    for (size_t c = 0; c < column && p < end; ++c)
        skipValue(p);
    return p < end ? getValue(p) : QVariant();
}

bool RowStore::isNull(size_t row, size_t column) const
{
    const Location at = locate(row);
    const char *p = valuesBegin(at);
    const char *end = rowEnd(at);
    for (size_t c = 0; c < column && p < end; ++c)
        skipValue(p);
    if (p >= end)
        return true;
    // Most tags decide the answer at once, so the empty short text (tag 32) is not null. Only null
    // text, null bytes and streamed values are decoded so that QVariant::isNull can answer.
    switch (static_cast<unsigned char>(*p)) {
    case tagNull:
        return true;
    case tagNullText:
    case tagNullBytes:
    case tagStreamed:
        return getValue(p).isNull();
    default:
        return false;
    }
}

// Decodes every value of the row into `out`, replacing what it held.
void RowStore::values(size_t row, std::vector<QVariant> &out) const
{
    const Location at = locate(row);
    const char *p = valuesBegin(at);
    const char *end = rowEnd(at);
    out.clear();
    while (p < end)
        out.push_back(getValue(p));
}

// Counts reserved capacity rather than bytes in use: the chunk vector, m_firstRow, and each
// chunk's byte and offset arrays.
size_t RowStore::capacityBytes() const
{
    size_t bytes = m_chunks.capacity() * sizeof(Chunk) + m_firstRow.capacity() * sizeof(size_t);
    for (const Chunk &chunk : m_chunks)
        bytes += chunk.bytes.capacity() + chunk.starts.capacity() * sizeof(uint32_t);
    return bytes;
}

} // namespace plat::db
