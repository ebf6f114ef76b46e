/*
 * Checks the RC script reader. readRcEntries scans decoded text for identifier, comma and
 * quoted-text entries, readRcEntry advances a position one entry at a time, and decodeRcScript
 * turns bytes into text after choosing an encoding from the byte order mark. The helpers reduce
 * each entry to an identifier and text pair, so that whole lists can be compared against inline
 * tables. Damaged input must raise RcFormatError naming the line, and the column where one is
 * given, rather than return part of the entries. The last test cuts a script from writeRcScript at
 * every byte length.
 */
#include "platform/resources/RcReader.h"
#include "platform/resources/RcWriter.h"

#include <gtest/gtest.h>

using namespace plat;

namespace {

using Entries = QList<std::pair<int32_t, QString>>;

// Reads with the Windows-1252 code page and keeps only the identifier and text of each entry, so
// expected lists can be written inline.
Entries entriesOf(QStringView text)
{
    Entries out;
    for (const RcEntry &e : readRcEntries(text, CodePage::windows1252()))
        out.append({e.identifier, e.text});
    return out;
}

// Goes through decodeRcScript first, so the byte order mark, or its absence, picks the encoding
// before scanning; with no mark the bytes go through Windows-1252.
Entries entriesOfBytes(const QByteArray &bytes)
{
    return entriesOf(decodeRcScript(bytes, CodePage::windows1252()).text);
}

} // namespace

// Each row names the rule it shows: a comma inside quotes does not split an entry, a comma at the
// start or with fewer than five characters before it is skipped, doubled quotes and backslash
// escapes are undone, and text around the entries (headers, braces, a trailing comment, a leading
// U+FEFF) is ignored.
TEST(RcReader, ScanRules)
{
    struct Case {
        const char *name;
        QString text;
        Entries expected;
    };
    const Case cases[] = {
        {"script", u"STRINGTABLE\r\n{\r\n 43001, \"a\"\r\n 43002, \"b\"\r\n}"_qs, {{43001, u"a"_qs}, {43002, u"b"_qs}}},
        {"comma inside the text", u" 43005, \"Cancel, now\"\r\n"_qs, {{43005, u"Cancel, now"_qs}}},
        {"four digits after a blank", u"{  4301, \"a\" }"_qs, {{4301, u"a"_qs}}},
        {"comma at the very start", u",\"skipped\" 43001, \"b\"\n"_qs, {{43001, u"b"_qs}}},
        {"comma fewer than five characters in", u"12, \"skipped, too\"\r\n 43002, \"b\"\r\n"_qs, {{43002, u"b"_qs}}},
        {"doubled quote and escapes", u" 43001, \"a\"\"b\\r\\n\\\\\" // note\r\n"_qs, {{43001, u"a\"b\r\n\\"_qs}}},
        {"empty text", u"BEGIN\r\n 43001, \"\" END"_qs, {{43001, QString()}}},
        {"mark character before the first entry", QChar(0xFEFF) + u"STRINGTABLE { 43001, \"a\" }"_qs, {{43001, u"a"_qs}}},
        {"no comma at all", u"STRINGTABLE\r\n{\r\n}"_qs, {}},
        {"empty", QString(), {}},
    };
    for (const Case &c : cases) {
        // Labels any failure with the row's name, so a mismatch points at its case.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(entriesOf(c.text), c.expected);
    }
}

TEST(RcReader, IdentifierThatIsNoNumberIsReportedWithItsLine)
{
    try {
        entriesOf(u"STRINGTABLE\r\n{\r\n 43001, \"a\"\r\n 4x002, \"b\"\r\n}"_qs);
        FAIL() << "no error";
    } catch (const RcFormatError &e) {
        EXPECT_STREQ(e.what(), "line 4: expected an identifier in the five characters before the comma, found \"4x002\"");
    }
    // "43001 " is five characters ending in a blank, so it fails the same check as a letter would.
    EXPECT_THROW(entriesOf(u"43001 , \"a\""_qs), RcFormatError); // trailing blank is not a number
}

// The position is taken by reference. After an entry it rests on the closing quote, one before the
// CRLF, so the comma inside "a, b" is not scanned again. A second call finds no further comma,
// returns nothing and leaves the position at the end.
TEST(RcReader, PositionStopsAtTheClosingQuote)
{
    const QString text = u" 43001, \"a, b\"\r\n rest"_qs;
    qsizetype position = 0;
    const auto entry = readRcEntry(text, position);
    ASSERT_TRUE(entry);
    EXPECT_EQ(position, text.indexOf(u"\r\n") - 1);
    EXPECT_FALSE(readRcEntry(text, position));
    EXPECT_EQ(position, text.size());
}

// A damaged script is refused where it is damaged; no part of it is read.
TEST(RcReader, DamagedScriptsAreRefusedWithLineAndColumn)
{
    struct Case {
        const char *name;
        QString text;
        const char *message;
    };
    const Case cases[] = {
        {"quote inside the text", u"STRINGTABLE\r\n{\r\n 43001, \"He said \"hi\" there\"\r\n}"_qs,
         "line 3, column 19: expected the end of the entry after its closing quote, found \"hi\" there\"\""},
        {"cut inside the text", u"{\r\n 43001, \"a\"\r\n 43002, \"Print"_qs,
         "line 3, column 9: the quoted text is not closed on its line; the entry is cut off"},
        {"raw line break in the text", u"{\r\n 43001, \"a\r\nb\"\r\n}"_qs,
         "line 2, column 9: the quoted text is not closed on its line; the entry is cut off"},
        {"cut after the comma", u"{\r\n 43001, \"a\"\r\n 43002,"_qs,
         "line 3, column 7: expected a quoted text after the comma; the entry is cut off"},
        {"cut right after a quote", u"{\r\n 43001, \"a\"\"b\""_qs,
         "line 2, column 15: the script ends before the end of its block; it is cut off"},
        {"cut between entries", u"STRINGTABLE\r\nBEGIN\r\n 43001, \"a\"\r\n 430"_qs,
         "line 4, column 5: the script ends before the end of its block; it is cut off"},
        {"raw NUL", u"{ 43001, \"a"_qs + QChar(0) + u"b\" }"_qs,
         "line 1, column 10: the text holds a NUL character, which a string resource cannot carry"},
        {"escaped NUL", u"{\n 43001, \"a\\0b\" }"_qs,
         "line 2, column 9: the text holds a NUL character, which a string resource cannot carry"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        try {
            const Entries got = entriesOf(c.text);
            // Getting here means the damaged script gave back a list; its size shows how much was
            // read.
            ADD_FAILURE() << "read " << got.size() << " entries";
        } catch (const RcFormatError &e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

// The chosen encoding is checked as well as the entries. EF BB BF gives UTF-8 and FF FE gives
// little-endian UTF-16. No mark gives ANSI through the code page, so UTF-8 bytes without a mark
// become two Windows-1252 characters. A mark alone, or no bytes at all, holds no entries.
TEST(RcReader, EncodingComesFromTheByteOrderMark)
{
    struct Case {
        const char *name;
        QByteArray bytes;
        Encoding encoding;
        Entries expected;
    };
    const Case cases[] = {
        {"UTF-8 with mark", QByteArray("\xEF\xBB\xBF 43001, \"\xC3\xA9\""), Encoding::Utf8, {{43001, u"é"_qs}}},
        {"UTF-8 without mark is ANSI", QByteArray(" 43001, \"\xC3\xA9\""), Encoding::Ansi, {{43001, u"Ã©"_qs}}},
        {"ANSI", QByteArray(" 43001, \"\x80\x81\""), Encoding::Ansi, {{43001, u"€\u0081"_qs}}},
        {"UTF-16 BE", byteOrderMark(Encoding::Utf16BE) + encode(u" 43001, \"x\"", Encoding::Utf16BE).bytes, Encoding::Utf16BE,
         {{43001, u"x"_qs}}},
        {"lone mark", QByteArray("\xFF\xFE"), Encoding::Utf16LE, {}},
        {"empty file", QByteArray(), Encoding::Ansi, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(decodeRcScript(c.bytes, CodePage::windows1252()).encoding, c.encoding);
        EXPECT_EQ(entriesOfBytes(c.bytes), c.expected);
    }
}

TEST(RcReader, EveryCutOfAScriptIsRefused)
{
    // The Unicode flavour writes two bytes per character, and identifiers 1 and 2 appear in the
    // script as 43001 and 43002.
    const QByteArray whole = writeRcScript({{1, u"first, entry"_qs}, {2, u"second \"q\""_qs}}, RcFlavour::Unicode).bytes;
    const Entries all{{43001, u"first, entry"_qs}, {43002, u"second \"q\""_qs}};
    // Every cut, odd lengths included: never a crash, never a part of the entries. Cuts
    // before the first comma hold no entry to lose.
    const qsizetype firstComma = whole.indexOf(QByteArray(",\0", 2));
    // firstComma is the offset of the UTF-16 LE comma, a ',' byte followed by a zero byte. A cut
    // of up to firstComma + 1 bytes keeps at most half of it, which decodes to no comma and so to
    // no entry. Any longer cut holds a comma whose entry is incomplete, and reading it must raise.
    for (qsizetype n = 0; n < whole.size(); ++n) {
        SCOPED_TRACE(n);
        try {
            EXPECT_EQ(entriesOfBytes(whole.first(n)), Entries{});
            EXPECT_LE(n, firstComma + 1); // half a comma decodes to no comma
        } catch (const RcFormatError &) {
            EXPECT_GT(n, firstComma);
        }
    }
    // Uncut, the same bytes give back both entries.
    EXPECT_EQ(entriesOfBytes(whole), all);
}
