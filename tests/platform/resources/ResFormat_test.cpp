/*
 * Checks writeStringTableRes, writeStringListRes and readStringTableRes against a 32-bit .res
 * layout that is built here by hand. A file starts with an empty 32-byte entry. Each resource
 * follows with a header holding its data size, header size, type and name, each an ordinal or a
 * zero-terminated UTF-16 name, plus the fixed fields, with both header and data padded to four
 * bytes. RT_STRING resources, type 6, hold blocks of 16 counted UTF-16 strings: block id n covers
 * identifiers (n-1)*16 to n*16-1. Each broken file must be refused with its exact message, and any
 * cut file must either raise or give back earlier entries only.
 */
#include "platform/resources/ResReader.h"
#include "platform/resources/ResWriter.h"

#include <QtEndian>
#include <gtest/gtest.h>

using namespace plat;

namespace {

// Builders for hand-made broken files: the smallest input that shows each fault.
QByteArray le16(uint16_t v)
{
    QByteArray b(2, '\0');
    qToLittleEndian<uint16_t>(v, b.data());
    return b;
}
QByteArray le32(uint32_t v)
{
    QByteArray b(4, '\0');
    qToLittleEndian<uint32_t>(v, b.data());
    return b;
}
// Every file starts with this entry: data size 0, header size 32, type and name both ordinal 0
// (0xFFFF then 0), and 16 zero bytes of remaining fields.
const QByteArray kLeading = le32(0) + le32(32) + le32(0xFFFF) + le32(0xFFFF) + QByteArray(16, '\0');

// Pads type and name to four bytes and appends data version 0, memory flags 0x1030, language 0x409
// and two zero 32-bit fields. The header size is 8 plus all of that unless headerSize overrides
// it; two ordinals give 8 + 8 + 16 = 32.
QByteArray header(uint32_t dataSize, const QByteArray &typeAndName, uint32_t headerSize = 0)
{
    QByteArray fields = typeAndName;
    while (fields.size() % 4)
        fields.append('\0');
    fields += le32(0) + le16(0x1030) + le16(0x409) + le32(0) + le32(0);
    return le32(dataSize) + le32(headerSize ? headerSize : uint32_t(8 + fields.size())) + fields;
}
// An ordinal is the 0xFFFF marker followed by its 16-bit value.
QByteArray ordinal(uint16_t v) { return le16(0xFFFF) + le16(v); }
// A name is its UTF-16 units followed by a zero unit, so named(u"TEXT") is 10 bytes.
QByteArray named(const char16_t *name)
{
    QByteArray out;
    for (const char16_t *p = name; *p; ++p)
        out += le16(*p);
    return out + le16(0);
}
// A string block whose first string is text and the other fifteen are empty.
QByteArray block(const QString &text)
{
    // The count is in UTF-16 units; the 30 zero bytes are the counts of the fifteen empty strings
    // after it.
    QByteArray data = le16(uint16_t(text.size()));
    for (QChar c : text)
        data += le16(c.unicode());
    return data + QByteArray(30, '\0');
}

// One RT_STRING resource, padded.
QByteArray stringResource(const QByteArray &name, const QString &text)
{
    const QByteArray data = block(text);
    // Type ordinal 6 is RT_STRING; the caller's name is either a block id ordinal or a named one.
    QByteArray out = header(uint32_t(data.size()), ordinal(6) + name) + data;
    // Padding makes the next resource header start on a four-byte boundary.
    while (out.size() % 4)
        out.append('\0');
    return out;
}

// A file that reads without error gives "no error", so it still compares against the expected
// message.
std::string errorOf(const QByteArray &bytes)
{
    try {
        readStringTableRes(bytes);
    } catch (const ResFormatError &e) {
        return e.what();
    }
    return "no error";
}

} // namespace

TEST(ResFormat, WriteThenReadGivesTheTable)
{
    // 15 and 16 fall in neighbouring blocks and 0 and 65535 are the extremes. The embedded NUL and
    // the surrogate pair must survive, and the empty text reads back as absent.
    const StringTable table{{0, u"zero"_qs},      {15, u"end of block"_qs}, {16, u"next block"_qs},
                            {43001, u"100 %"_qs}, {43005, u"a\0b"_qs},      {65535, u"last 😀"_qs},
                            {44000, QString()}};
    StringTable expected = table;
    expected.erase(44000); // an empty text is no text
    EXPECT_EQ(readStringTableRes(writeStringTableRes(table)), expected);
    EXPECT_EQ(readStringTableRes(writeStringTableRes({})), StringTable());
}

TEST(ResFormat, LayoutOfOneBlock)
{
    const QByteArray bytes = writeStringTableRes({{43001, u"A"_qs}});
    // 16 counted strings: nine empty, "A", six empty -> 34 bytes, padded to 36.
    const QByteArray data = QByteArray(18, '\0') + le16(1) + le16('A') + QByteArray(12, '\0');
    // 43001 / 16 + 1 = 2688 is the block id, and 43001 is index 9 in it. The two bytes after the
    // data pad its 34 bytes to 36.
    EXPECT_EQ(bytes, kLeading + header(34, ordinal(6) + ordinal(43001 / 16 + 1)) + data + QByteArray(2, '\0'));
}

TEST(ResFormat, BlocksKeepTheOrderTheyAreGivenIn)
{
    // Identifiers 40 and 41 share block 3, which is written before block 1 because 40 comes first
    // in the list; the reader still returns a table keyed by identifier.
    const QByteArray bytes = writeStringListRes({{40, u"c"_qs}, {1, u"a"_qs}, {41, u"d"_qs}});
    // The block of 40 and 41 (id 3) comes first, with both texts.
    EXPECT_EQ(bytes.mid(32, 16), header(36, ordinal(6) + ordinal(3)).first(16));
    EXPECT_EQ(readStringTableRes(bytes), (StringTable{{1, u"a"_qs}, {40, u"c"_qs}, {41, u"d"_qs}}));
}

TEST(ResFormat, WriterRefusesWhatAModuleCannotHold)
{
    // A text of 0x10000 units does not fit a 16-bit count, and the same identifier given twice is
    // refused as well.
    EXPECT_THROW(writeStringTableRes({{1, QString(0x10000, u'x')}}), ResFormatError);
    EXPECT_THROW(writeStringListRes({{1, u"a"_qs}, {1, u"b"_qs}}), ResFormatError);
}

TEST(ResFormat, OtherResourcesAndNamedBlocksAreSkipped)
{
    const QByteArray text = "hello";
    // Five bytes of data plus three of padding keep the next header aligned; this resource is
    // neither RT_STRING nor ordinal-named.
    QByteArray bytes = kLeading + header(5, named(u"TEXT") + named(u"README")) + text + QByteArray(3, '\0');
    bytes += stringResource(named(u"NAMED"), u"x"_qs);
    bytes += stringResource(ordinal(1), u"first"_qs);
    bytes += stringResource(ordinal(1), u"other language"_qs);
    // The named block and the second copy of block 1 are both passed over, so only the first block
    // 1 gives identifier 0.
    EXPECT_EQ(readStringTableRes(bytes), (StringTable{{0, u"first"_qs}}));
}

TEST(ResFormat, BadInputGivesAClearError)
{
    struct Case {
        const char *name;
        QByteArray bytes;
        std::string error;
    };
    const std::string notRes = "not a 32-bit resource file: expected the empty 32-byte leading entry at offset 0";
    // Offsets in the messages follow the layout. A header starts at 32 after the leading entry,
    // and 10 bytes remain when it is cut after the marker. Its type starts at 40, after the two
    // size fields. Its data starts at 64, where one block holds 34 bytes. 0xFFFFFFF0 prints as
    // 4294967280, and a string's units start at 66, after its count.
    const Case cases[] = {
        {"empty", QByteArray(), notRes},
        {"script instead of module", QByteArray("STRINGTABLE\r\n{\r\n 43001, \"x\"\r\n}"), notRes},
        {"leading entry cut", kLeading.first(31), notRes},
        {"header cut", kLeading + le32(34) + le32(32) + le16(0xFFFF),
         "truncated file: resource header at offset 32 needs 32 bytes, 10 left"},
        {"header size too small", kLeading + le32(0) + le32(8), "resource header at offset 32 has size 8; expected a multiple of 4, at least 32"},
        {"data past the end", kLeading + header(0xFFFFFFF0, ordinal(6) + ordinal(1)) + block(u"x"_qs),
         "truncated file: resource data at offset 64 needs 4294967280 bytes, 34 left"},
        {"string past its block", kLeading + header(4, ordinal(6) + ordinal(1)) + le16(50) + le16('x'),
         "string table block 1: string of 50 units at offset 66 runs past the block's end"},
        {"block id 0", kLeading + header(34, ordinal(6) + ordinal(0)) + block(u"x"_qs),
         "string table block id 0 at offset 64 (block ids start at 1)"},
        {"unterminated name", kLeading + le32(0) + le32(32) + QByteArray(24, 'a'), "unterminated resource type at offset 40"},
        {"fields past the header", kLeading + header(0, named(u"LONGTYPE") + ordinal(1), 32) + QByteArray(16, '\0'),
         "resource header at offset 32 is too short for its fields"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(errorOf(c.bytes), c.error);
    }
}

TEST(ResFormat, EveryTruncationIsAnErrorOrAnEarlierTable)
{
    // Three identifiers in three different blocks, so most cuts fall between or inside whole
    // resources.
    const StringTable table{{1, u"one"_qs}, {17, u"seventeen"_qs}, {40, u"forty"_qs}};
    const QByteArray whole = writeStringTableRes(table);
    for (qsizetype n = 0; n < whole.size(); ++n) {
        SCOPED_TRACE(n);
        try {
            const StringTable got = readStringTableRes(whole.first(n));
            // Whatever a cut file yields must agree with the full table entry by entry.
            for (const auto &[id, text] : got)
                EXPECT_EQ(table.at(id), text);
            // Fewer entries than the full table must come back, except for the last two lengths,
            // where only the final padding is missing and all three may be read.
            EXPECT_LT(got.size(), table.size() + (n >= whole.size() - 2 ? 1 : 0)); // only the final padding may be missing
        } catch (const ResFormatError &) {
        }
    }
}
