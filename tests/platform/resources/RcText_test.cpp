#include "platform/resources/RcText.h"

#include <gtest/gtest.h>

using namespace plat;

TEST(RcText, EscapesWhatCompilersWouldReadDifferently)
{
    EXPECT_EQ(escapeRcText(u"a\\b\"c\r\nd\te, f"), u"a\\\\b\"\"c\\r\\nd\\te, f"_qs);
    EXPECT_EQ(escapeRcText(u""), QString());
}

TEST(RcText, UnescapesAsLlvmRcDoes)
{
    // Each row was checked against llvm-rc-14 /C 1252; the compiler-backed test covers the rows
    // our writer produces.
    struct Case {
        const char16_t *quoted;
        QString text;
    };
    const Case cases[] = {
        {u"plain, with comma", u"plain, with comma"_qs},
        {u"a\"\"b", u"a\"b"_qs},
        {u"\\\\", u"\\"_qs},
        {u"\\\"\"x", u"\"x"_qs},
        {u"\\r\\n\\t\\T", u"\r\n\t\t"_qs},
        {u"\\N\\R\\q\\'", u"\\N\\R\\q\\'"_qs}, // unknown escapes stay as written
        {u"\\a\\A", QString(2, QChar(0x08))},
        {u"\\101\\1234", u"AS4"_qs},           // at most three octal digits
        {u"\\x41\\X414\\xZ", u"AA4"_qs + QChar(0) + u"Z"_qs},
        {u"\\x80\\200\\xff", u"€€ÿ"_qs},       // bytes go through the code page
        {u"tail\\", u"tail\\"_qs},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.quoted).toStdString());
        EXPECT_EQ(unescapeRcText(QString::fromUtf16(c.quoted), CodePage::windows1252()), c.text);
    }
    EXPECT_THROW(unescapeRcText(u"\\400"), RcFormatError);
}

TEST(RcText, EscapeThenUnescapeIsIdentity)
{
    const QString texts[] = {u"\"\"\\\\\"\\"_qs, u"\\x41\\101\\n"_qs, u"line\r\nbreak\ttab \"q\""_qs, QString()};
    for (const QString &t : texts)
        EXPECT_EQ(unescapeRcText(escapeRcText(t)), t);
}

TEST(RcText, ClosingQuoteSkipsDoubledQuotes)
{
    EXPECT_EQ(findClosingQuote(u"\"ab\"", 0), 3);
    EXPECT_EQ(findClosingQuote(u"\"a\"\"b\" x", 0), 5);
    EXPECT_EQ(findClosingQuote(u"\"\"", 0), 1);
    EXPECT_EQ(findClosingQuote(u"\"a\"\"", 0), -1); // the last quote pair is inside the text
    EXPECT_EQ(findClosingQuote(u"\"open", 0), -1);
}
