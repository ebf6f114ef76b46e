/*
 * Converts DeviceSettings to and from the version-1 byte block laid out in the header. encode
 * appends fields through Writer, which writes little-endian integers and UTF-8 texts with a 16-bit
 * length prefix, then fills in the total length once the size is known. decode walks the block
 * with Reader, where each read checks the bytes left, and each failure throws PrintError naming
 * the field and the byte offset. decode refuses anything encode would not write, so a decoded
 * block re-encodes to the same bytes.
 */
#include "platform/printing/DeviceSettings.h"

#include "platform/printing/PrintError.h"

#include <QStringDecoder>
#include <QtEndian>
#include <cstring>

namespace plat {
namespace {

constexpr char kMagic[4] = {'F', 'V', 'D', 'S'};
// Bytes before the printer name: 16 bytes of header and field mask, plus ten 2-byte values (nine
// settings and the reserved pair), 16 + 20 = 36.
constexpr int kFixedSize = 36;

class Writer
{
public:
    void u16(uint16_t v) { append(qToLittleEndian(v)); }
    void u32(uint32_t v) { append(qToLittleEndian(v)); }
    void text(const QString &s, const char *what)
    {
        const QByteArray utf8 = s.toUtf8();
        // The length prefix is 16 bits, so 65535 bytes is the longest text that can be stored; a
        // longer one is refused rather than cut short.
        if (utf8.size() > 0xFFFF)
            throw PrintError(QStringLiteral("Device settings: the %1 is too long to store")
                                 .arg(QLatin1String(what)));
        u16(uint16_t(utf8.size()));
        bytes.append(utf8);
    }
    QByteArray bytes;

private:
    // Copies v's bytes in memory order; u16 and u32 convert to little-endian first, so the byte
    // order does not depend on the host.
    template <typename T> void append(T v) { bytes.append(reinterpret_cast<const char *>(&v), sizeof v); }
};

class Reader
{
public:
    // Holds a reference, so the block must outlive the Reader; pos is the offset of the next
    // unread byte.
    explicit Reader(const QByteArray &b) : bytes(b) {}
    uint16_t u16(const char *what) { return qFromLittleEndian<uint16_t>(take(2, what)); }
    // Reads back the stored bit pattern as signed: 0xFFFF gives -1, which undoes encode's cast to
    // uint16_t.
    int16_t s16(const char *what) { return int16_t(u16(what)); }
    uint32_t u32(const char *what) { return qFromLittleEndian<uint32_t>(take(4, what)); }
    // Only well-formed UTF-8 is taken: a replaced byte would make the block change when the
    // settings are stored again.
    QString text(const char *what)
    {
        const int n = u16(what);
        const int at = pos;
        const QByteArray utf8(take(n, what), n);
        QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
        const QString s = decoder(utf8);
        // Re-encoding must give back exactly the bytes that were read, so input that the decoder
        // dropped or replaced fails here even when hasError is false.
        if (decoder.hasError() || s.toUtf8() != utf8) {
            // Moves pos back so the error names the text's first byte, just after its length, not
            // its end.
            pos = at;
            fail(QStringLiteral("the %1 is not valid UTF-8").arg(QLatin1String(what)));
        }
        return s;
    }
    void reserved(const char *where)
    {
        if (u16("reserved bytes") != 0) {
            // Steps back so the offset in the message is that of the reserved pair.
            pos -= 2;
            fail(QStringLiteral("reserved bytes %1 are not zero").arg(QLatin1String(where)));
        }
    }
    int pos = 0;
    const QByteArray &bytes;

    [[noreturn]] void fail(const QString &why) const
    {
        throw PrintError(QStringLiteral("Device settings: %1 at byte %2").arg(why).arg(pos));
    }

private:
    const char *take(int n, const char *what)
    {
        // Compares n with the bytes left instead of computing pos + n; take(0) at the very end
        // succeeds, so an empty last text still reads.
        if (n > bytes.size() - pos)
            fail(QStringLiteral("the %1 runs past the end of the %2-byte block")
                     .arg(QLatin1String(what)).arg(bytes.size()));
        const char *p = bytes.constData() + pos;
        pos += n;
        return p;
    }
};

} // namespace

QByteArray DeviceSettings::encode() const
{
    Writer w;
    w.bytes.append(kMagic, 4);
    w.u16(kVersion);
    w.u16(0);
    w.u32(0); // total length, patched below
    w.u32(fields);
    // Nine values in header order, then a zero for the reserved bytes 34-35. Each value is written
    // as its 16-bit pattern, so negative values survive.
    for (int16_t v : {orientation, paperSize, paperLength, paperWidth, copies, defaultSource,
                      color, duplex, collate, int16_t(0)})
        w.u16(uint16_t(v));
    w.text(printerName, "printer name");
    w.text(formName, "form name");
    if (options.size() > 0xFFFF)
        throw PrintError(QStringLiteral("Device settings: too many options to store"));
    w.u16(uint16_t(options.size()));
    for (const auto &[name, value] : options) {
        w.text(name, "option name");
        w.text(value, "option value");
    }
    // Offset 8 is the length field written as zero above. The length counts every byte, header
    // included.
    const uint32_t total = qToLittleEndian(uint32_t(w.bytes.size()));
    std::memcpy(w.bytes.data() + 8, &total, 4);
    return w.bytes;
}

DeviceSettings DeviceSettings::decode(const QByteArray &block)
{
    Reader r(block);
    // Size and magic are checked first, and this failure is reported at byte 0. Once at least 36
    // bytes are present, the fixed fields cannot run past the end.
    if (block.size() < kFixedSize || std::memcmp(block.constData(), kMagic, 4) != 0)
        r.fail(QStringLiteral("expected a block starting with \"FVDS\" of at least %1 bytes")
                   .arg(kFixedSize));
    r.pos = 4;
    const uint16_t version = r.u16("version");
    if (version != kVersion)
        r.fail(QStringLiteral("format version %1 is not known (this program reads version %2)")
                   .arg(version).arg(kVersion));
    r.reserved("6-7");
    const uint32_t total = r.u32("length");
    // A block that was cut short or padded is refused before any setting is read.
    if (total != uint32_t(block.size()))
        r.fail(QStringLiteral("the block says it is %1 bytes long but has %2").arg(total).arg(block.size()));
    DeviceSettings s;
    // Each value is read and kept as stored, whether or not its bit is set in the mask.
    s.fields = r.u32("field mask");
    s.orientation = r.s16("orientation");
    s.paperSize = r.s16("paper code");
    s.paperLength = r.s16("paper length");
    s.paperWidth = r.s16("paper width");
    s.copies = r.s16("copies");
    s.defaultSource = r.s16("paper source");
    s.color = r.s16("colour");
    s.duplex = r.s16("duplex");
    s.collate = r.s16("collate");
    r.reserved("34-35");
    s.printerName = r.text("printer name");
    s.formName = r.text("form name");
    const int count = r.u16("option count");
    for (int i = 0; i < count; ++i) {
        // The name is read into a variable before the value because C++ does not fix the order in
        // which emplace_back's arguments are evaluated.
        QString name = r.text("option name");
        s.options.emplace_back(name, r.text("option value"));
    }
    // Trailing bytes are refused so that encoding the result gives back the same block.
    if (r.pos != block.size())
        r.fail(QStringLiteral("%1 bytes follow the last option").arg(block.size() - r.pos));
    return s;
}

} // namespace plat
