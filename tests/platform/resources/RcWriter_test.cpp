/*
 * Pins the exact bytes writeRcScript produces: a STRINGTABLE header, then a brace block with one
 * line per string, its identifier offset into the 43001 range. Lines end in CRLF, and nothing
 * follows the closing brace. The Ansi flavour encodes through a code page and reports in
 * lossyIDNos the strings that lost characters. The Unicode flavour starts with the FF FE mark and
 * writes two bytes per character.
 */
#include "platform/resources/RcWriter.h"

#include <gtest/gtest.h>

using namespace plat;

TEST(RcWriter, AnsiLayoutIsByteExact)
{
    const RcScript s = writeRcScript({{1, u"100 %"_qs}, {2, u"Accessing data..."_qs}, {7, QString()}},
                                     RcFlavour::Ansi, CodePage::windows1252());
    EXPECT_EQ(s.bytes, QByteArray("STRINGTABLE\r\n{\r\n 43001, \"100 %\"\r\n 43002, \"Accessing data...\"\r\n"
                                  " 43007, \"\"\r\n}"));
    EXPECT_TRUE(s.lossyIDNos.isEmpty());
}

TEST(RcWriter, EmptyListGivesHeaderAndBraceOnly)
{
    EXPECT_EQ(writeRcScript({}, RcFlavour::Ansi).bytes, QByteArray("STRINGTABLE\r\n{\r\n}"));
    // 36 bytes: the two-byte mark plus 17 characters at two bytes each.
    EXPECT_EQ(writeRcScript({}, RcFlavour::Unicode).bytes,
              QByteArray("\xFF\xFES\0T\0R\0I\0N\0G\0T\0A\0B\0L\0E\0\r\0\n\0{\0\r\0\n\0}\0", 36));
}

TEST(RcWriter, FlavoursStartAsExpected)
{
    const QList<RcString> strings{{5, u"Cancel, €"_qs}};
    EXPECT_TRUE(writeRcScript(strings, RcFlavour::Unicode).bytes.startsWith(QByteArray("\xFF\xFE\x53\x00", 4)));
    const QByteArray ansi = writeRcScript(strings, RcFlavour::Ansi, CodePage::windows1252()).bytes;
    EXPECT_EQ(ansi.front(), 0x53);
    EXPECT_TRUE(ansi.contains(QByteArray(" 43005, \"Cancel, \x80\"\r\n")));
}

TEST(RcWriter, EscapesQuotesBackslashesAndLineBreaks)
{
    const QByteArray bytes = writeRcScript({{3, u"say \"hi\"\\\r\n\t"_qs}}, RcFlavour::Ansi).bytes;
    EXPECT_TRUE(bytes.contains(QByteArray(" 43003, \"say \"\"hi\"\"\\\\\\r\\n\\t\"\r\n")));
}

TEST(RcWriter, AnsiReportsStringsThatLostCharacters)
{
    const QList<RcString> strings{{1, u"fine é"_qs}, {2, u"Łódź"_qs}, {3, u"😀"_qs}, {4, u"ok"_qs}};
    const RcScript ansi = writeRcScript(strings, RcFlavour::Ansi, CodePage::windows1252());
    // lossyIDNos holds the caller's identifiers 2 and 3, not the offset ones written in the
    // script.
    EXPECT_EQ(ansi.lossyIDNos, (QList<int32_t>{2, 3}));
    EXPECT_TRUE(ansi.bytes.contains(QByteArray(" 43002, \"?\xF3" "d?\"\r\n"))); // Ł and ź replaced; ó stays
    EXPECT_TRUE(ansi.bytes.contains(QByteArray(" 43003, \"?\"\r\n")));             // one ? per character
    EXPECT_TRUE(writeRcScript(strings, RcFlavour::Unicode).lossyIDNos.isEmpty());
}
