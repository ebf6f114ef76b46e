/*
 * Converts a tree of stream nodes (class name, name, properties, children) to a little-endian
 * binary form behind a four-byte magic and a version byte, and reads it back. BinaryWriter fills a
 * buffer sized ahead, and Take cuts it to what was written. BinaryReader moves a cursor FPos over
 * the data and checks every read against the bytes left, through need and count, before touching
 * memory; a failure throws StreamError carrying the offset. ReadStreamBinary runs Header, then the
 * recursive readNode, then End, and on failure reports through `needed` the length the data would
 * have required. Each value is a tag byte and its payload; collections nest property lists and are
 * depth-guarded like nodes.
 */
#include "platform/streaming/ObjectBinary.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <unordered_map>

namespace plat {
namespace {

// The first four bytes of every stream: WriteStreamBinary writes them, and IsStreamBinary and
// Header check them.
constexpr char kMagic[4] = {'F', 'V', 'O', 'B'};
// Header refuses any other version byte, so a change to the layout has to raise this.
constexpr uint8_t kVersion = 1;

// The order fixes the values on the wire (1 to 9), so a new tag goes at the end; a zero byte is an
// unknown tag.
enum Tag : uint8_t { tInteger = 1, tFloat, tBoolean, tString, tIdent, tSet, tBinary, tStrings, tCollection };

// An object node and its children, read in full before anything is made of them.
StreamNode readNode(BinaryReader &r, int depth)
{
    // The root is depth 0. Nodes and collections share one limit, checked as depth greater than
    // kMaxStreamNesting.
    r.GuardDepth(depth, r.Position(), "objects");
    StreamNode n;
    // Taken before the class name, so a message about this node points at its first byte.
    n.position = r.Position();
    n.className = r.Name();
    n.name = r.String();
    const uint32_t count = r.PropertyCount();
    n.properties.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        StreamProperty p;
        p.position = r.Position();
        p.name = r.Name();
        // The value gets the node's depth, so a collection inside this property is guarded one
        // level deeper by Value.
        p.value.push_back(r.Value(depth));
        n.properties.push_back(std::move(p));
    }
    const uint32_t children = r.ChildCount();
    for (uint32_t i = 0; i < children; ++i)
        n.children.push_back(readNode(r, depth + 1));
    return n;
}

} // namespace

BinaryReader::BinaryReader(const QByteArray &data) : FData(data) {}

void BinaryReader::Header()
{
    // Only the magic is checked here; data shorter than four bytes fails at offset 0.
    if (!IsStreamBinary(FData))
        throw StreamError(QStringLiteral("Offset 0: not a binary object stream (expected \"FVOB\")"), 0);
    FPos = 4;
    const int versionAt = FPos;
    // Four bytes of data pass the magic check but fail in u8 with "expected 1 more bytes".
    if (const uint8_t version = u8(); version != kVersion)
        throw StreamError(QStringLiteral("Offset %1: unsupported version %2").arg(versionAt).arg(version), versionAt);
}

void BinaryReader::End() const
{
    // Bytes after the root object are an error, not ignored.
    if (FPos != FData.size())
        throw StreamError(QStringLiteral("Offset %1: unexpected data after the object").arg(FPos), FPos);
}

void BinaryReader::Fail(const QString &what, int at) const
{
    throw StreamError(QStringLiteral("Offset %1: %2").arg(at).arg(what), at);
}

void BinaryReader::GuardDepth(int depth, int at, const char *what) const
{
    if (depth > kMaxStreamNesting)
        Fail(QStringLiteral("%1 nested too deeply").arg(QLatin1String(what)), at);
}

void BinaryReader::need(qsizetype size) const
{
    // Compared with the bytes left rather than as FPos + size, so a huge size cannot overflow.
    // Example: FPos 10, size 8 and 12 bytes of data give FNeeded 18; a negative size gives -1.
    if (size < 0 || size > FData.size() - FPos) {
        FNeeded = size < 0 ? -1 : FPos + size;
        Fail(QStringLiteral("expected %1 more bytes, the data ends").arg(size), FPos);
    }
}

uint8_t BinaryReader::u8()
{
    need(1);
    return static_cast<uint8_t>(FData[FPos++]);
}

uint32_t BinaryReader::u32()
{
    need(4);
    const auto *b = reinterpret_cast<const uint8_t *>(FData.constData() + FPos);
    FPos += 4;
    // Little-endian: the bytes 01 00 00 00 read as 1.
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

uint64_t BinaryReader::u64()
{
    need(8);
    const auto *b = reinterpret_cast<const uint8_t *>(FData.constData() + FPos);
    FPos += 8;
    uint64_t v = 0;
    // Built from the highest byte down, so this is also little-endian.
    for (int i = 7; i >= 0; --i)
        v = v << 8 | b[i];
    return v;
}

uint32_t BinaryReader::count(qsizetype minSize)
{
    const int at = FPos;
    const uint32_t n = u32();
    // minSize is the smallest encoding of one element, so a count that promises more than the data
    // holds fails before any loop or reserve. Example: 1000 strings of at least 4 bytes with 100
    // bytes left fails, since 4000 > 100. The product is in qsizetype, so a full 32-bit count does
    // not wrap.
    if (static_cast<qsizetype>(n) * minSize > FData.size() - FPos) {
        FNeeded = FPos + static_cast<qsizetype>(n) * minSize;
        Fail(QStringLiteral("a count of %1 exceeds the data (expected at least %2 more bytes, %3 left)")
                 .arg(n)
                 .arg(static_cast<qsizetype>(n) * minSize)
                 .arg(FData.size() - FPos),
             at);
    }
    return n;
}

QByteArray BinaryReader::bytes()
{
    const uint32_t size = count(1);
    const QByteArray b = FData.mid(FPos, size);
    // count(1) has already bounded size by the bytes left, so FPos stays within the data.
    FPos += static_cast<int>(size);
    return b;
}

QString BinaryReader::String()
{
    const uint32_t size = count(1);
    const QString s = QString::fromUtf8(FData.constData() + FPos, static_cast<qsizetype>(size));
    FPos += static_cast<int>(size);
    return s;
}

std::string_view BinaryReader::NameBytes()
{
    const uint32_t size = count(1);
    // The view points into the reader's data, and it also becomes a key in FNames.
    const std::string_view bytes(FData.constData() + FPos, size);
    FPos += static_cast<int>(size);
    return bytes;
}

QString BinaryReader::Name()
{
    const std::string_view bytes = NameBytes();
    // Class and property names repeat, so each distinct byte sequence is decoded once and its
    // cached QString is reused.
    auto known = FNames.find(bytes);
    if (known == FNames.end())
        known = FNames.emplace(bytes, QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()))).first;
    return known->second;
}

QStringList BinaryReader::strings(bool names)
{
    QStringList list;
    // Four bytes per element: every string or name has at least its length field.
    const uint32_t n = count(4);
    list.reserve(n);
    for (uint32_t i = 0; i < n; ++i)
        list.append(names ? Name() : String());
    return list;
}

std::vector<StreamProperty> BinaryReader::properties(int depth)
{
    std::vector<StreamProperty> props;
    // Five bytes per property: a name's length field plus a tag byte.
    const uint32_t n = count(5);
    for (uint32_t i = 0; i < n; ++i) {
        StreamProperty p;
        p.position = FPos;
        p.name = Name();
        p.value.push_back(Value(depth));
        props.push_back(std::move(p));
    }
    return props;
}

StreamValue BinaryReader::Value(int depth)
{
    const int at = FPos;
    // `at` is the tag's offset, so messages name it; a bad boolean is reported at at + 1, its
    // payload byte.
    switch (u8()) {
    case tInteger: return StreamValue{static_cast<int64_t>(u64())};
    case tFloat: {
        const uint64_t bits = u64();
        double d;
        // Reinterprets the bits the writer copied out of a double, so the value comes back bit for
        // bit.
        std::memcpy(&d, &bits, sizeof d);
        return StreamValue{d};
    }
    case tBoolean: {
        const uint8_t b = u8();
        if (b > 1)
            Fail(QStringLiteral("expected a boolean 0 or 1, found %1").arg(b), at + 1);
        return StreamValue{b == 1};
    }
    case tString: return StreamValue{String()};
    case tIdent: return StreamValue{StreamIdent{Name()}};
    case tSet: return StreamValue{StreamSet{strings(true)}};
    case tBinary: return StreamValue{bytes()};
    case tStrings: return StreamValue{StreamStrings{strings(false)}};
    case tCollection: {
        // One level deeper than its owner, so collections nested through properties exhaust the
        // same limit.
        GuardDepth(depth + 1, at, "collections");
        StreamCollection collection;
        const uint32_t n = count(4);
        for (uint32_t i = 0; i < n; ++i)
            collection.items.push_back(properties(depth + 1));
        return StreamValue{collection};
    }
    // Fail always throws, so this case needs no return.
    default: Fail(QStringLiteral("unknown value tag %1").arg(static_cast<uint8_t>(FData[at])), at);
    }
}

BinaryWriter::BinaryWriter()
{
    // Starts at 16 KiB, so small streams never enlarge.
    FOut.resize(16 * 1024);
    FData = FOut.data();
}

void BinaryWriter::enlarge(qsizetype size)
{
    // The buffer is sized ahead and only cut to what was written when it is taken, so a piece
    // costs a bounds check, not a resize.
    FOut.resize(std::max(2 * FOut.size(), FSize + size));
    // Resize may move the buffer, so the raw pointer is taken again.
    FData = FOut.data();
}

QByteArray BinaryWriter::Take()
{
    // Cut to the written length; the writer then holds no buffer.
    FOut.truncate(FSize);
    FSize = 0;
    FData = nullptr;
    return std::move(FOut);
}

void BinaryWriter::u8(uint8_t v)
{
    *grow(1) = static_cast<char>(v);
}

void BinaryWriter::u32(uint32_t v)
{
    char *b = grow(4);
    for (int i = 0; i < 4; ++i)
        b[i] = static_cast<char>(v >> (8 * i));
}

void BinaryWriter::u64(uint64_t v)
{
    char *b = grow(8);
    for (int i = 0; i < 8; ++i)
        b[i] = static_cast<char>(v >> (8 * i));
}

void BinaryWriter::Header()
{
    std::memcpy(grow(4), kMagic, 4);
    u8(kVersion);
}

void BinaryWriter::Bytes(const QByteArray &b)
{
    u32(static_cast<uint32_t>(b.size()));
    if (!b.isEmpty())
        std::memcpy(grow(b.size()), b.constData(), static_cast<size_t>(b.size()));
}

void BinaryWriter::String(const QString &s)
{
    // Most stored text is ASCII: it is narrowed in place instead of going through a converted copy.
    const QChar *units = s.constData();
    const qsizetype n = s.size();
    // Any unit at 0x80 or above, surrogates included, sends the whole string through UTF-8.
    // Otherwise each UTF-16 unit is its ASCII byte, and the unit count is the byte length.
    for (qsizetype i = 0; i < n; ++i)
        if (units[i].unicode() >= 0x80)
            return Bytes(s.toUtf8());
    u32(static_cast<uint32_t>(n));
    char *d = grow(n);
    for (qsizetype i = 0; i < n; ++i)
        d[i] = static_cast<char>(units[i].unicode());
}

void BinaryWriter::String(const QByteArray &prefix, const QByteArray &utf8)
{
    // Prefix and text go under one length, in the same layout as String(QString), so the reader
    // sees a single string.
    u32(static_cast<uint32_t>(prefix.size() + utf8.size()));
    char *d = grow(prefix.size() + utf8.size());
    if (!prefix.isEmpty())
        std::memcpy(d, prefix.constData(), static_cast<size_t>(prefix.size()));
    std::memcpy(d + prefix.size(), utf8.constData(), static_cast<size_t>(utf8.size()));
}

void BinaryWriter::Strings(const QStringList &list)
{
    u32(static_cast<uint32_t>(list.size()));
    for (const QString &s : list)
        String(s);
}

void BinaryWriter::Properties(const std::vector<StreamProperty> &props)
{
    u32(static_cast<uint32_t>(props.size()));
    for (const StreamProperty &p : props) {
        // Written as a plain string; the reader takes it through Name, which reads the same
        // layout.
        String(p.name);
        Value(p.Value());
    }
}

void BinaryWriter::Integer(int64_t v)
{
    u8(tInteger);
    u64(static_cast<uint64_t>(v));
}

void BinaryWriter::Boolean(bool v)
{
    u8(tBoolean);
    u8(v ? 1 : 0);
}

void BinaryWriter::TaggedString(const QString &s)
{
    u8(tString);
    String(s);
}

void BinaryWriter::Value(const StreamValue &value)
{
    std::visit(
        [&](const auto &v) {
            using V = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<V, int64_t>) {
                Integer(v);
            } else if constexpr (std::is_same_v<V, double>) {
                u8(tFloat);
                uint64_t bits;
                std::memcpy(&bits, &v, sizeof bits);
                u64(bits);
            } else if constexpr (std::is_same_v<V, bool>) {
                Boolean(v);
            } else if constexpr (std::is_same_v<V, QString>) {
                TaggedString(v);
            } else if constexpr (std::is_same_v<V, StreamIdent>) {
                u8(tIdent);
                String(v.name);
            } else if constexpr (std::is_same_v<V, StreamSet>) {
                u8(tSet);
                Strings(v.names);
            } else if constexpr (std::is_same_v<V, QByteArray>) {
                u8(tBinary);
                Bytes(v);
            } else if constexpr (std::is_same_v<V, StreamStrings>) {
                u8(tStrings);
                Strings(v.items);
            } else if constexpr (std::is_same_v<V, StreamCollection>) {
                // Tag, item count, then each property list, in the order the reader's tCollection
                // case expects.
                CollectionHeader(static_cast<uint32_t>(v.items.size()));
                for (const auto &item : v.items)
                    Properties(item);
            }
        },
        value.v);
}

void BinaryWriter::CollectionHeader(uint32_t items)
{
    u8(tCollection);
    u32(items);
}

// Writes a zero count for PatchCount to fill in once the number is known. The offset is returned
// rather than a pointer because enlarge may move the buffer.
qsizetype BinaryWriter::CountPlaceholder()
{
    const qsizetype at = FSize;
    u32(0);
    return at;
}

void BinaryWriter::PatchCount(qsizetype at, uint32_t count)
{
    // Writes through FData, so `at` must come from this writer's CountPlaceholder before Take.
    for (int i = 0; i < 4; ++i)
        FData[at + i] = static_cast<char>(count >> (8 * i));
}

void BinaryWriter::Node(const StreamNode &n)
{
    String(n.className);
    String(n.name);
    Properties(n.properties);
    // The child count follows the properties, in the order the reader expects.
    u32(static_cast<uint32_t>(n.children.size()));
    for (const StreamNode &child : n.children)
        Node(child);
}

QByteArray WriteStreamBinary(const StreamNode &root)
{
    BinaryWriter w;
    w.Header();
    w.Node(root);
    return w.Take();
}

StreamNode ReadStreamBinary(const QByteArray &data)
{
    qint64 needed = -1;
    return ReadStreamBinary(data, needed);
}

StreamNode ReadStreamBinary(const QByteArray &data, qint64 &needed)
{
    // Reset first, so it stays -1 on success.
    needed = -1;
    BinaryReader r(data);
    try {
        r.Header();
        StreamNode root = readNode(r, 0);
        r.End();
        return root;
    } catch (const StreamError &) {
        // The length that need or count recorded when the data ran out before a read.
        needed = r.Needed();
        throw;
    }
}

bool IsStreamBinary(const QByteArray &data)
{
    // Checks the magic only; Header checks the version.
    return data.size() >= 4 && std::memcmp(data.constData(), kMagic, 4) == 0;
}

} // namespace plat
