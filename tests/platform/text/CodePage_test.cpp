/*
 * Checks CodePage's conversions between QString and single-byte code pages: how windows-1252
 * decodes bytes 0x80 to 0x9F, that every byte survives a decode and encode, that each code point
 * the page lacks becomes one '?' and is counted, how a page is looked up by name, and the
 * process-wide ANSI code page setting. The tests share no state except that setting, which the
 * last test returns to windows-1252 so that code relying on the default still sees it.
 */
#include "platform/text/CodePage.h"

#include <gtest/gtest.h>

using plat::CodePage;

namespace {

// Each int is truncated to a char, so bytes above 0x7F can be written as plain numbers, e.g.
// bytes({0xE9, 0x80}) gives the two bytes E9 80.
QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out.append(char(v));
    return out;
}

} // namespace

TEST(CodePage, Windows1252DecodesTheHighRangeAsWindowsDoes)
{
    // Qt's Latin-1 would give C1 controls for every one of these; Windows gives the typographic
    // characters and keeps only the five undefined bytes as C1 controls.
    const char16_t expected[32] = {
        u'€', 0x81, u'‚', u'ƒ', u'„', u'…', u'†', u'‡', u'ˆ', u'‰', u'Š', u'‹', u'Œ', 0x8D, u'Ž', 0x8F,
        0x90, u'‘', u'’', u'“', u'”', u'•', u'–', u'—', u'˜', u'™', u'š', u'›', u'œ', 0x9D, u'ž', u'Ÿ'};
    QByteArray high;
    // Bytes 0x80 through 0x9F, 32 in all, so byte 0x80 + i lines up with expected[i].
    for (int b = 0x80; b < 0xA0; ++b)
        high.append(char(b));
    EXPECT_EQ(CodePage::windows1252().decode(high), QString::fromUtf16(expected, 32));
}

TEST(CodePage, Windows1252RoundTripsEveryByte)
{
    QByteArray all;
    // All 256 values, including the five undefined ones, which decode to the matching C1 control
    // and must encode back to the same byte.
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    const CodePage cp = CodePage::windows1252();
    const auto encoded = cp.encode(cp.decode(all));
    EXPECT_EQ(encoded.bytes, all);
    // Zero means no code point fell back to '?', so each byte came back as itself rather than only
    // looking equal.
    EXPECT_EQ(encoded.replaced, 0);
}

TEST(CodePage, UnrepresentableCodePointBecomesOneQuestionMark)
{
    struct Case {
        const char *name;
        QString text;
        QByteArray bytes;
        qsizetype replaced;
    };
    // A surrogate pair counts as one character, giving one '?' and one replacement; each lone
    // surrogate is replaced alone. U+0080 is refused because byte 0x80 decodes to €, while U+008D
    // keeps its byte because 0x8D decodes to itself.
    const Case cases[] = {
        {"plain", u"abc é€"_qs, bytes({'a', 'b', 'c', ' ', 0xE9, 0x80}), 0},
        {"outside the code page", u"Āx"_qs, "?x", 1},
        {"surrogate pair is one character", u"a😀b"_qs, "a?b", 1},
        {"lone high surrogate", QString(QChar(0xD800)) + u"z"_qs, "?z", 1},
        {"lone low surrogate", QString(QChar(0xDC00)), "?", 1},
        {"C1 control Windows leaves undefined", QString(QChar(0x8D)), bytes({0x8D}), 0},
        {"C1 control Windows maps elsewhere", QString(QChar(0x80)), "?", 1},
        {"empty", QString(), QByteArray(), 0},
    };
    for (const Case &c : cases) {
        // The cases have no other label, so a failure would otherwise not say which row broke.
        SCOPED_TRACE(c.name);
        const auto e = CodePage::windows1252().encode(c.text);
        EXPECT_EQ(e.bytes, c.bytes);
        EXPECT_EQ(e.replaced, c.replaced);
    }
}

TEST(CodePage, ConfiguredCodePageSubstitutesQuestionMarkNotSub)
{
    // The system converters write 0x1A for what they cannot encode; we must write "?".
    const CodePage cp = CodePage::byName("windows-1250");
    // In windows-1250 Ł is 0xA3 and ł is 0xB3, while ñ and the emoji are absent, so two '?' are
    // written and counted.
    const auto e = cp.encode(u"Łł ñ 😀"_qs);
    EXPECT_EQ(e.bytes, bytes({0xA3, 0xB3, ' ', '?', ' ', '?'}));
    EXPECT_EQ(e.replaced, 2);
    EXPECT_EQ(cp.decode(bytes({0xA3, 0x8A})), u"ŁŠ"_qs);
}

TEST(CodePage, NamesSelectTheBuiltInTableOrFail)
{
    // A bare number and a name in different case both resolve to the built-in table, which reports
    // itself as windows-1252.
    EXPECT_EQ(CodePage::byName("1252").name(), "windows-1252");
    // Byte 0x81 decoding to U+0081 shows the built-in table was chosen, since that is how it
    // treats undefined bytes.
    EXPECT_EQ(CodePage::byName("Windows-1252").decode(bytes({0x81})), QString(QChar(0x81)));
    // An unknown or empty name throws TextError instead of falling back to a default page.
    EXPECT_THROW(CodePage::byName("no-such-code-page"), plat::TextError);
    EXPECT_THROW(CodePage::byName(""), plat::TextError);
}

TEST(CodePage, AnsiCodePageDefaultsToWindows1252AndCanBeConfigured)
{
    EXPECT_EQ(plat::ansiCodePage().name(), "windows-1252");
    plat::setAnsiCodePage(CodePage::byName("windows-1250"));
    EXPECT_EQ(plat::ansiCodePage().name(), "windows-1250");
    // Without this, later code relying on the windows-1252 default would see windows-1250; a
    // failed EXPECT above does not stop the restore.
    plat::setAnsiCodePage(CodePage::windows1252());
}
