#include "platform/resources/RcReader.h"
#include "platform/resources/RcWriter.h"

#include <gtest/gtest.h>

using namespace plat;

namespace {

using Entries = QList<std::pair<int32_t, QString>>;

Entries entriesOf(QStringView text)
{
    Entries out;
    for (const RcEntry &e : readRcEntries(text, CodePage::windows1252()))
        out.append({e.identifier, e.text});
    return out;
}

Entries entriesOfBytes(const QByteArray &bytes)
{
    return entriesOf(decodeRcScript(bytes, CodePage::windows1252()).text);
}

} // namespace

TEST(RcReader, ScanRules)
{
    struct Case {
        const char *name;
        QString text;
        Entries expected;
    };
    const Case cases[] = {
        {"script", u"STRINGTABLE\r\n{\r\n 43001, \"a\"\r\n 43002, \"b\"\r\n}"_qs, {{43001, u"a"_qs}, {43002, u"b"_qs}}},
        {"comma inside the text", u" 43005, \"Cancel, now\""_qs, {{43005, u"Cancel, now"_qs}}},
        {"four digits after a blank", u"{  4301, \"a\""_qs, {{4301, u"a"_qs}}},
        {"comma at the very start", u",\"skipped\" 43001, \"b\""_qs, {{43001, u"b"_qs}}},
        {"comma fewer than five characters in", u"12, \"skipped, too\"\r\n 43002, \"b\""_qs, {{43002, u"b"_qs}}},
        {"comma without a quoted text", u" 43001, \"a\"\r\n}, trailing"_qs, {{43001, u"a"_qs}}},
        {"comma with one quote only", u" 43001, \"a\"\r\n 43002, \"open"_qs, {{43001, u"a"_qs}}},
        {"doubled quote and escapes", u" 43001, \"a\"\"b\\r\\n\\\\\""_qs, {{43001, u"a\"b\r\n\\"_qs}}},
        {"empty text", u" 43001, \"\""_qs, {{43001, QString()}}},
        {"unescaped quote from another tool ends the text", u" 43001, \"say \"hi\" now\""_qs, {{43001, u"say "_qs}}},
        {"mark character before the first entry", QChar(0xFEFF) + u"STRINGTABLE { 43001, \"a\" }"_qs, {{43001, u"a"_qs}}},
        {"no comma at all", u"STRINGTABLE\r\n{\r\n}"_qs, {}},
        {"empty", QString(), {}},
    };
    for (const Case &c : cases) {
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
    EXPECT_THROW(entriesOf(u"43001 , \"a\""_qs), RcFormatError); // trailing blank is not a number
}

TEST(RcReader, PositionStopsAtTheClosingQuote)
{
    const QString text = u" 43001, \"a, b\" rest"_qs;
    qsizetype position = 0;
    const auto entry = readRcEntry(text, position);
    ASSERT_TRUE(entry);
    EXPECT_EQ(position, text.indexOf(u" rest") - 1);
    EXPECT_FALSE(readRcEntry(text, position));
    EXPECT_EQ(position, text.size());
}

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

TEST(RcReader, TruncatedFilesGiveTheCompleteEntriesBeforeTheCut)
{
    const QByteArray whole = writeRcScript({{1, u"first, entry"_qs}, {2, u"second \"q\""_qs}}, RcFlavour::Unicode).bytes;
    const Entries all{{43001, u"first, entry"_qs}, {43002, u"second \"q\""_qs}};
    // Every cut, odd lengths included: never a crash, never an entry with a made-up text.
    for (qsizetype n = 0; n <= whole.size(); ++n) {
        SCOPED_TRACE(n);
        const Entries got = entriesOfBytes(whole.first(n));
        ASSERT_LE(got.size(), all.size());
        for (qsizetype i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].first, all[i].first);
            // A cut inside a doubled quote can end the text early, never add to it.
            EXPECT_TRUE(all[i].second.startsWith(got[i].second));
        }
    }
    EXPECT_EQ(entriesOfBytes(whole), all);
}
