/*
 * Serialises strings into a .res image. writeStringListRes first groups the strings into blocks of
 * 16 by identifier, keeping the order in which blocks first appear and rejecting duplicates and
 * overlong texts. It then writes the empty leading entry and one padded RT_STRING resource per
 * block. writeStringTableRes passes in the map's entries, which come in ascending identifier
 * order.
 */
#include "platform/resources/ResWriter.h"

#include <QtEndian>
#include <array>
#include <map>
#include <vector>

namespace plat {

namespace {

constexpr uint16_t kTypeString = 6;
constexpr uint16_t kStringFlags = 0x1030;

void put16(QByteArray &out, uint16_t v)
{
    const uint16_t le = qToLittleEndian(v);
    out.append(reinterpret_cast<const char *>(&le), 2);
}

void put32(QByteArray &out, uint32_t v)
{
    const uint32_t le = qToLittleEndian(v);
    out.append(reinterpret_cast<const char *>(&le), 4);
}

// Pads the whole output. Each entry starts aligned because every header is 32 bytes and every
// entry before it was padded.
void pad4(QByteArray &out)
{
    while (out.size() % 4 != 0)
        out.append('\0');
}

// Header of one resource with an ordinal type and name.
void putHeader(QByteArray &out, uint32_t dataSize, uint16_t type, uint16_t name, uint16_t flags,
               uint16_t language)
{
    put32(out, dataSize);
    put32(out, 32); // header size
    put16(out, 0xFFFF);
    put16(out, type);
    put16(out, 0xFFFF);
    put16(out, name);
    put32(out, 0); // data version
    put16(out, flags);
    put16(out, language);
    put32(out, 0); // version
    put32(out, 0); // characteristics
}

} // namespace

QByteArray writeStringListRes(const QList<ResString> &strings, uint16_t languageId)
{
    // Blocks in order of first appearance; each holds its 16 texts.
    std::map<int, qsizetype> blockIndex;
    // The blocks hold pointers into the caller's list; these are used only before this call
    // returns.
    std::vector<std::pair<int, std::array<const QString *, 16>>> blocks;
    for (const auto &[identifier, text] : strings) {
        if (text.size() > 0xFFFF)
            throw ResFormatError("string " + std::to_string(identifier) + " has " + std::to_string(text.size())
                                 + " code units; a resource string holds at most 65535");
        // For example, identifier 37 goes to block 2 (written with id 3), slot 5.
        const int block = identifier / 16;
        auto [it, added] = blockIndex.try_emplace(block, qsizetype(blocks.size()));
        if (added)
            blocks.push_back({block, {}});
        // A reference to the slot, so the assignment below stores the pointer in the block itself.
        const QString *&slot = blocks[it->second].second[identifier % 16];
        if (slot)
            throw ResFormatError("string " + std::to_string(identifier) + " is given more than once");
        slot = &text;
    }

    QByteArray out;
    // All-zero arguments give the empty leading entry: data size 0, header size 32, type FFFF 0
    // and name FFFF 0.
    putHeader(out, 0, 0, 0, 0, 0);
    for (const auto &[block, texts] : blocks) {
        QByteArray data;
        for (const QString *t : texts) {
            // Missing slots are written as length 0. Every length fits in 16 bits because longer
            // texts were rejected above.
            put16(data, t ? uint16_t(t->size()) : 0);
            if (t) {
                for (const QChar c : *t)
                    put16(data, c.unicode());
            }
        }
        // The header is written after the data is built, because it carries the data's size.
        putHeader(out, uint32_t(data.size()), kTypeString, uint16_t(block + 1), kStringFlags, languageId);
        out += data;
        pad4(out);
    }
    return out;
}

QByteArray writeStringTableRes(const StringTable &table, uint16_t languageId)
{
    QList<ResString> strings;
    strings.reserve(qsizetype(table.size()));
    for (const auto &entry : table)
        strings.append(entry);
    return writeStringListRes(strings, languageId);
}

} // namespace plat
