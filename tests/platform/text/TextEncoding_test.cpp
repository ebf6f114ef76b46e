/*
 * Checks the Encoding helpers: byte-order-mark detection, and encode and decode for UTF-8,
 * UTF-16LE, UTF-16BE and Ansi. encode returns the bytes together with a count of characters
 * replaced by '?'. Decoding never fails: it puts U+FFFD where input is malformed.
 */
#include "platform/text/TextEncoding.h"

#include <gtest/gtest.h>

using plat::Encoding;

TEST(TextEncoding, DetectsByteOrderMarks)
{
    struct Case {
        QByteArray bytes;
        Encoding encoding;
        qsizetype length;
    };
    // The length is the mark's size in bytes. Input without a complete mark, including a cut-off
    // UTF-8 mark, a single 0xFF and empty input, gives Ansi with length 0. Rows holding NUL bytes
    // pass an explicit size because the literal would otherwise end at the first NUL.
    const Case cases[] = {
        {QByteArray("\xEF\xBB\xBFx"), Encoding::Utf8, 3},
        {QByteArray("\xFF\xFEx\0", 4), Encoding::Utf16LE, 2},
        {QByteArray("\xFE\xFF\0x", 4), Encoding::Utf16BE, 2},
        {QByteArray("\xFF\xFE", 2), Encoding::Utf16LE, 2}, // a lone mark
        {QByteArray("\xEF\xBB"), Encoding::Ansi, 0},       // truncated mark
        {QByteArray("\xFF"), Encoding::Ansi, 0},
        {QByteArray("STRINGTABLE"), Encoding::Ansi, 0},
        {QByteArray(), Encoding::Ansi, 0},
    };
    for (const Case &c : cases) {
        // The rows have no names, so the input's hex is the label for a failure.
        SCOPED_TRACE(c.bytes.toHex().toStdString());
        const auto m = plat::detectByteOrderMark(c.bytes);
        EXPECT_EQ(m.encoding, c.encoding);
        EXPECT_EQ(m.length, c.length);
    }
}

TEST(TextEncoding, UnicodeEncodingsRoundTripIncludingMarksAndSurrogates)
{
    // Starting with U+FEFF and including a character outside the BMP makes the round trip cover
    // both a leading mark and a surrogate pair.
    const QString text = QString(QChar(0xFEFF)) + u"Aé€😀\r\n"_qs;
    for (const Encoding e : {Encoding::Utf8, Encoding::Utf16LE, Encoding::Utf16BE}) {
        SCOPED_TRACE(int(e));
        const auto encoded = plat::encode(text, e);
        EXPECT_EQ(encoded.replaced, 0);
        EXPECT_TRUE(encoded.bytes.startsWith(plat::byteOrderMark(e)));
        EXPECT_EQ(plat::decode(encoded.bytes, e), text); // the mark decodes to U+FEFF
    }
    // A text without U+FEFF gets no mark: "S" is just its two code-unit bytes, in either byte
    // order.
    EXPECT_EQ(plat::encode(u"S"_qs, Encoding::Utf16LE).bytes, QByteArray("S\0", 2));
    EXPECT_EQ(plat::encode(u"S"_qs, Encoding::Utf16BE).bytes, QByteArray("\0S", 2));
}

TEST(TextEncoding, OddLengthUtf16EndsInOneReplacement)
{
    // Complete code units decode normally, and the single leftover byte becomes one U+FFFD, e.g.
    // "A\0B" in LE gives 'A' followed by U+FFFD.
    EXPECT_EQ(plat::decode(QByteArray("A\0B", 3), Encoding::Utf16LE), u"A\uFFFD"_qs);
    EXPECT_EQ(plat::decode(QByteArray("\0A\0", 3), Encoding::Utf16BE), u"A\uFFFD"_qs);
    EXPECT_EQ(plat::decode(QByteArray("\xFF", 1), Encoding::Utf16LE), u"\uFFFD"_qs);
}

TEST(TextEncoding, LoneSurrogateSurvivesUtf16ButNotUtf8)
{
    // A lone low surrogate: UTF-16 carries the code unit through unchanged, but UTF-8 cannot
    // encode it, so it becomes one counted '?'.
    const QString lone = QString(QChar(0xDC01)) + u"x"_qs;
    const auto utf16 = plat::encode(lone, Encoding::Utf16LE);
    EXPECT_EQ(plat::decode(utf16.bytes, Encoding::Utf16LE), lone);
    const auto utf8 = plat::encode(lone, Encoding::Utf8);
    EXPECT_EQ(utf8.bytes, QByteArray("?x"));
    EXPECT_EQ(utf8.replaced, 1);
}

TEST(TextEncoding, MalformedUtf8DecodesWithReplacements)
{
    // The checks stay loose because the count of replacements is not pinned down: 0xC3 followed by
    // '(' is a cut-off sequence, and 0xFF is never valid UTF-8.
    const QString s = plat::decode(QByteArray("a\xC3(b\xFF"), Encoding::Utf8);
    EXPECT_TRUE(s.startsWith(u'a'));
    EXPECT_TRUE(s.contains(QChar(QChar::ReplacementCharacter)));
    EXPECT_TRUE(s.contains(u"(b"_qs));
}

TEST(TextEncoding, AnsiUsesTheGivenCodePage)
{
    // € has byte 0x80 in windows-1252 but Ł has none, so one '?' is written.
    const auto e = plat::encode(u"€Ł"_qs, Encoding::Ansi, plat::CodePage::windows1252());
    EXPECT_EQ(e.bytes, QByteArray("\x80?"));
    EXPECT_EQ(e.replaced, 1);
    // Called without a code page, Ansi decoding gives € for 0x80, as windows-1252 does.
    EXPECT_EQ(plat::decode(QByteArray("\x80"), Encoding::Ansi), u"€"_qs);
}
