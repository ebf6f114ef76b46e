/*
 * Parses a .res image through a bounds-checking Cursor. readStringTableRes checks the empty
 * leading entry, walks each resource header, reads its type and name with readNameOrId, and passes
 * RT_STRING blocks to readStringBlock, which fills one shared StringTable. Offsets are held in
 * int64_t, so sums of 32-bit sizes cannot overflow before need() compares them with the size.
 * readStringTableResFile reads the file first and adds the path to any format error.
 */
#include "platform/resources/ResReader.h"

#include "platform/resources/RcFile.h"

#include <QtEndian>
#include <algorithm>

namespace plat {

namespace {

constexpr uint16_t kTypeString = 6;
// This is both the size of the empty first entry and the header size that entry must declare.
constexpr int64_t kLeadingEntrySize = 32;

class Cursor {
public:
    explicit Cursor(QByteArrayView bytes) : FBytes(bytes) {}

    int64_t size() const { return FBytes.size(); }

    // Rejects negative offsets or counts and any range ending past the data; the message reports
    // the bytes left, clamped at zero.
    void need(int64_t offset, int64_t count, const char *what) const
    {
        if (offset < 0 || count < 0 || offset + count > size())
            throw ResFormatError(std::string("truncated file: ") + what + " at offset " + std::to_string(offset)
                                 + " needs " + std::to_string(count) + " bytes, " + std::to_string(std::max<int64_t>(size() - offset, 0))
                                 + " left");
    }
    uint16_t u16(int64_t offset, const char *what) const
    {
        need(offset, 2, what);
        return qFromLittleEndian<uint16_t>(FBytes.data() + offset);
    }
    uint32_t u32(int64_t offset, const char *what) const
    {
        need(offset, 4, what);
        return qFromLittleEndian<uint32_t>(FBytes.data() + offset);
    }

private:
    QByteArrayView FBytes;
};

struct NameOrId {
    bool isOrdinal = false;
    uint16_t ordinal = 0;
    int64_t end = 0; // offset after the field
};

// A type or name field: FFFF + ordinal, or a zero-terminated UTF-16 name inside the header.
NameOrId readNameOrId(const Cursor &in, int64_t offset, int64_t headerEnd, const char *what)
{
    // The field must lie inside its own header; the u16 reads additionally stay inside the file.
    if (offset + 2 > headerEnd)
        throw ResFormatError(std::string(what) + " at offset " + std::to_string(offset) + " lies outside its header");
    if (in.u16(offset, what) == 0xFFFF) {
        if (offset + 4 > headerEnd)
            throw ResFormatError(std::string(what) + " at offset " + std::to_string(offset) + " lies outside its header");
        return {true, in.u16(offset + 2, what), offset + 4};
    }
    // Scans UTF-16 units for the terminator within the header. Only the end of a named field is
    // kept, because named resources are skipped.
    for (int64_t p = offset; p + 2 <= headerEnd; p += 2) {
        if (in.u16(p, what) == 0)
            return {false, 0, p + 2};
    }
    throw ResFormatError(std::string("unterminated ") + what + " at offset " + std::to_string(offset));
}

void readStringBlock(const Cursor &in, int64_t offset, int64_t size, uint16_t blockId, StringTable &table)
{
    // Identifiers are computed as (block id - 1) * 16 + slot, so block id 0 would wrap below zero.
    if (blockId == 0)
        throw ResFormatError("string table block id 0 at offset " + std::to_string(offset) + " (block ids start at 1)");
    const int64_t end = offset + size;
    int64_t p = offset;
    // Reads at most 16 strings. When the block's bytes run out first, the loop ends and the
    // remaining slots stay absent; bytes after the 16th string are ignored.
    for (int i = 0; i < 16 && p < end; ++i) {
        if (p + 2 > end)
            throw ResFormatError("string table block " + std::to_string(blockId) + ": length at offset "
                                 + std::to_string(p) + " runs past the block's end");
        const uint16_t length = in.u16(p, "string length");
        p += 2;
        if (p + int64_t(length) * 2 > end)
            throw ResFormatError("string table block " + std::to_string(blockId) + ": string of " + std::to_string(length)
                                 + " units at offset " + std::to_string(p) + " runs past the block's end");
        if (length > 0) {
            // For example, block 3, slot 5 gives identifier 37.
            const auto identifier = uint16_t((blockId - 1) * 16 + i);
            // An identifier that already holds a non-empty text keeps it, so the first non-empty
            // text in file order wins. Strings of length 0 never enter the table.
            if (auto it = table.find(identifier); it == table.end() || it->second.isEmpty()) {
                // Every unit is overwritten in the loop below before the text is stored.
                QString text(length, Qt::Uninitialized);
                for (uint16_t k = 0; k < length; ++k)
                    text[k] = QChar(in.u16(p + 2 * k, "string"));
                table[identifier] = std::move(text);
            }
        }
        p += int64_t(length) * 2;
    }
}

} // namespace

StringTable readStringTableRes(QByteArrayView bytes)
{
    const Cursor in(bytes);
    // The leading entry must have data size 0, header size 32, and type and name both as FFFF with
    // ordinal 0. The || chain stops at the first mismatch.
    if (in.size() < kLeadingEntrySize || in.u32(0, "data size") != 0 || in.u32(4, "header size") != kLeadingEntrySize
        || in.u32(8, "type") != 0x0000FFFF || in.u32(12, "name") != 0x0000FFFF)
        throw ResFormatError("not a 32-bit resource file: expected the empty 32-byte leading entry at offset 0");

    StringTable table;
    int64_t offset = kLeadingEntrySize;
    while (offset < in.size()) {
        const int64_t dataSize = in.u32(offset, "resource data size");
        const int64_t headerSize = in.u32(offset + 4, "resource header size");
        // 32 is the size of a header with ordinal type and name; the header size must also be a
        // multiple of four.
        if (headerSize < 32 || headerSize % 4 != 0)
            throw ResFormatError("resource header at offset " + std::to_string(offset) + " has size "
                                 + std::to_string(headerSize) + "; expected a multiple of 4, at least 32");
        in.need(offset, headerSize, "resource header");
        const int64_t headerEnd = offset + headerSize;
        const NameOrId type = readNameOrId(in, offset + 8, headerEnd, "resource type");
        const NameOrId name = readNameOrId(in, type.end, headerEnd, "resource name");
        // Rounds the end of the name up to a multiple of four; the 16 fixed bytes (data version,
        // flags, language, version, characteristics) start there. For example, a name ending at 46
        // puts them at 48.
        const int64_t fixed = (name.end + 3) & ~int64_t(3);
        if (fixed + 16 > headerEnd)
            throw ResFormatError("resource header at offset " + std::to_string(offset) + " is too short for its fields");
        // The data must fit in the file whether the resource is decoded or skipped.
        in.need(headerEnd, dataSize, "resource data");
        if (type.isOrdinal && type.ordinal == kTypeString && name.isOrdinal)
            readStringBlock(in, headerEnd, dataSize, name.ordinal, table);
        // The next entry starts at the end of the data, rounded up to four. If the file lacks that
        // final padding, the rounded offset is past the size and the loop ends.
        offset = (headerEnd + dataSize + 3) & ~int64_t(3);
    }
    return table;
}

StringTable readStringTableResFile(const QString &path)
{
    const QByteArray bytes = readWholeFile(path);
    try {
        return readStringTableRes(bytes);
    } catch (const ResFormatError &e) {
        // Only format errors get the path prefix added here; readWholeFile's RcFileError is thrown
        // before the try and passes through unchanged.
        throw ResFormatError("\"" + path.toStdString() + "\": " + e.what());
    }
}

} // namespace plat
