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

namespace plat {

// Writes the layout piece by piece: from a tree of nodes (WriteStreamBinary), or straight from
// objects as they are walked, a property list's count patched in once the list is complete.
class BinaryWriter {
public:
    BinaryWriter();
    void Header(); // magic and version
    void Node(const StreamNode &node);
    void Properties(const std::vector<StreamProperty> &props);
    void Value(const StreamValue &value);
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
    QByteArray Take() { return std::move(FOut); }

private:
    char *grow(qsizetype size); // room for `size` more bytes at the end
    void u8(uint8_t v);
    void u32(uint32_t v);
    void u64(uint64_t v);
    QByteArray FOut;
};

QByteArray WriteStreamBinary(const StreamNode &root);
// StreamError (position = byte offset) on data that does not follow the layout.
StreamNode ReadStreamBinary(const QByteArray &data);
// True when the data starts like the binary form.
bool IsStreamBinary(const QByteArray &data);

} // namespace plat
