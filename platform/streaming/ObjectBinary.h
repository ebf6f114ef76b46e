// The binary form of stored objects (pages, archives, caches): compact, exact, and read with every
// length checked against the data, so a damaged stream is an error with its byte offset and never
// a read past the end.
//
// Layout (integers little-endian):
//   stream     = "FVOB" version:u8(=1) object
//   object     = string(class) string(name) count:u32 { property } count:u32 { object }
//   property   = string(name) value
//   value      = tag:u8 payload
//                1 integer: i64      2 float: IEEE double      3 boolean: u8 (0 or 1)
//                4 string: string    5 identifier: string      6 set: count:u32 { string }
//                7 binary: size:u32 bytes                      8 strings: count:u32 { string }
//                9 collection: count:u32 { count:u32 { property } }
//   string     = size:u32 UTF-8 bytes
#pragma once

#include "platform/streaming/StreamValue.h"

#include <QByteArray>

#include <string_view>
#include <unordered_map>

namespace plat {

// Reads the layout piece by piece, every length checked against the data: into a tree of nodes
// (ReadStreamBinary), or straight into objects as they are read. Every fault is a StreamError
// whose position is the byte offset.
class BinaryReader {
public:
    explicit BinaryReader(const QByteArray &data); // the data must outlive the reader
    void Header();                                 // magic and version
    // Nothing may follow the root object.
    void End() const;
    int Position() const { return FPos; }
    // After a fault because the data ends before a size or count stored in it says: how long the
    // data would have to be at least (from its start) to go on; -1 after any other fault.
    qint64 Needed() const { return FNeeded; }
    [[noreturn]] void Fail(const QString &what, int at) const;
    // Refuses objects or collections nested deeper than kMaxStreamNesting.
    void GuardDepth(int depth, int at, const char *what) const;

    // A name (class, property, identifier) as stored; the view points into the data.
    std::string_view NameBytes();
    // The same decoded: the few names that recur throughout a stream are decoded once.
    QString Name();
    QString String();
    uint32_t PropertyCount() { return count(5); }
    uint32_t ChildCount() { return count(12); }
    // A tagged value; collections count `depth` on from the object holding them.
    StreamValue Value(int depth);

private:
    void need(qsizetype size) const;
    uint8_t u8();
    uint32_t u32();
    uint64_t u64();
    // A count of items that take at least minSize bytes each must fit in what is left.
    uint32_t count(qsizetype minSize);
    QByteArray bytes();
    QStringList strings(bool names);
    std::vector<StreamProperty> properties(int depth);

    const QByteArray &FData;
    int FPos = 0;
    mutable qint64 FNeeded = -1;
    std::unordered_map<std::string_view, QString> FNames; // views into FData
};

// Writes the layout piece by piece: from a tree of nodes (WriteStreamBinary), or straight from
// objects as they are walked, a property list's count patched in once the list is complete.
class BinaryWriter {
public:
    BinaryWriter();
    void Header(); // magic and version
    void Node(const StreamNode &node);
    void Properties(const std::vector<StreamProperty> &props);
    void Value(const StreamValue &value);
    // Values of the common kinds as Value writes them, without a StreamValue.
    void Integer(int64_t v);
    void Boolean(bool v);
    void TaggedString(const QString &s);
    void String(const QString &s);
    // One stored string made of two parts (a nested property's prefix and its name), in UTF-8.
    void String(const QByteArray &prefix, const QByteArray &utf8);
    void Strings(const QStringList &list);
    void Bytes(const QByteArray &b);
    void Count(uint32_t n) { u32(n); }
    // The tag and item count of a collection value; the items' property lists follow.
    void CollectionHeader(uint32_t items);
    // A count written as zero, and set once known.
    qsizetype CountPlaceholder();
    void PatchCount(qsizetype at, uint32_t count);
    // What was written; the writer is then spent.
    QByteArray Take();

private:
    // Room for `size` more bytes at the end.
    char *grow(qsizetype size)
    {
        if (size > FOut.size() - FSize)
            enlarge(size);
        char *at = FData + FSize;
        FSize += size;
        return at;
    }
    void enlarge(qsizetype size);
    void u8(uint8_t v);
    void u32(uint32_t v);
    void u64(uint64_t v);
    QByteArray FOut; // written up to FSize, the rest room to grow
    char *FData = nullptr;
    qsizetype FSize = 0;
};

QByteArray WriteStreamBinary(const StreamNode &root);
// StreamError (position = byte offset) on data that does not follow the layout.
StreamNode ReadStreamBinary(const QByteArray &data);
// The same for data that may be a stream cut short, as when it is taken from a larger file a
// piece at a time: on a StreamError `needed` is how long the data would have to be at least for
// its object to go on, as the sizes and counts stored in it say (-1 for any other fault). A claim
// beyond what the file holds for the stream is so known from the piece that makes it.
StreamNode ReadStreamBinary(const QByteArray &data, qint64 &needed);
// True when the data starts like the binary form.
bool IsStreamBinary(const QByteArray &data);

} // namespace plat
