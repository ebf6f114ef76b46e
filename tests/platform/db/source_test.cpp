// The text sources of the bundled database.
#include "qstring_printer.h"
#include "platform/db/dbError.h"
#include "platform/db/fvLangSource.h"

#include <gtest/gtest.h>

using namespace plat::db;
using namespace plat::db::fvlang;

// The parser skips lines that start with '#' and empty lines, and takes both CRLF and LF endings:
// seven physical lines give five records, in file order. It splits at the first tab only, and it
// accepts a negative number such as -5 and an empty text after the tab.
TEST(StringSource, ReadsNumbersTextsAndEscapes)
{
    const QByteArray text = "\xEF\xBB\xBF# comment\r\n\r\n1\t100 %\r\n"
                            "2\tTab\\there, line\\nbreak, CR\\r, back\\\\slash\n"
                            "-5\t\n"
                            "3\t# not a comment\tand a tab\n"
                            "4\tÄpfel\n";
    // The name given here is the prefix of the error messages, as the malformed-line cases below
    // show.
    const std::vector<SourceString> strings = parseStringSource(text, QStringLiteral("t.tsv"));
    ASSERT_EQ(strings.size(), 5u);
    EXPECT_EQ(strings[0].idNo, 1);
    EXPECT_EQ(strings[0].text, QStringLiteral("100 %"));
    EXPECT_EQ(strings[1].text, QStringLiteral("Tab\there, line\nbreak, CR\r, back\\slash"));
    EXPECT_EQ(strings[2].idNo, -5);
    EXPECT_EQ(strings[2].text, QString());
    EXPECT_EQ(strings[3].text, QStringLiteral("# not a comment\tand a tab"));
    EXPECT_EQ(strings[4].text, QStringLiteral("Äpfel"));
}

TEST(StringSource, EscapingRoundTrips)
{
    const QString text = QStringLiteral("a\\b\tc\nd\re\\n");
    // Backslashes are doubled as well as control characters escaped, so the two characters
    // backslash and n at the end of the text come out as three and unescape back to those two
    // characters, not to a newline.
    EXPECT_EQ(escapeSourceText(text), QStringLiteral("a\\\\b\\tc\\nd\\re\\\\n"));
    EXPECT_EQ(unescapeSourceText(escapeSourceText(text)), text);
}

TEST(StringSource, MalformedLinesNameFileLineAndExpectation)
{
    struct Case { const char *input; const char *message; };
    const Case cases[] = {
        {"1\tok\nno tab here\n", "t.tsv:2: expected IDNo<TAB>text, got no tab"},
        {"x1\ttext\n", "t.tsv:1: expected a 32-bit string number, got 'x1'"},
        {"99999999999\ttext\n", "t.tsv:1: expected a 32-bit string number, got '99999999999'"},
        {"1\tbad \\q escape\n", "t.tsv:1: expected \\\\, \\t, \\n or \\r, got \\q"},
        {"1\ttrailing \\\n", "t.tsv:1: expected an escape after the backslash at the end of the text"},
        {"1\t\xFF\n", "t.tsv: the file is not valid UTF-8"},
        {"# c\n7\ta\n\n7\tb\n", "t.tsv:4: string number 7 is given twice (first on line 2)"},
    };
    for (const Case &c : cases) {
        try {
            // Only DbError is caught. Any other exception escapes the loop and fails the test
            // through gtest.
            parseStringSource(QByteArray(c.input), QStringLiteral("t.tsv"));
            ADD_FAILURE() << "accepted: " << c.input;
        } catch (const DbError &error) {
            EXPECT_EQ(error.message(), QString::fromUtf8(c.message));
        }
    }
}

TEST(LanguageSource, ReadsNamesExtensionsAndDictionaries)
{
    // A language line needs at least one tab: name, extension and an optional dictionary. Empty
    // trailing fields read as empty strings. A name without a tab and a line with four fields both
    // throw.
    const auto languages =
        parseLanguageSource("# x\nlgEnglish\teng\ten_US\nO'Brien\t\nlgKlingon\tkli\t\n", QStringLiteral("l.tsv"));
    ASSERT_EQ(languages.size(), 3u);
    EXPECT_EQ(languages[0].dictionary, QStringLiteral("en_US"));
    EXPECT_EQ(languages[1].name, QStringLiteral("O'Brien"));
    EXPECT_EQ(languages[1].extension, QString());
    EXPECT_EQ(languages[1].dictionary, QString());
    EXPECT_EQ(languages[2].dictionary, QString());
    EXPECT_THROW(parseLanguageSource("lgEnglish\n", QStringLiteral("l.tsv")), DbError);
    EXPECT_THROW(parseLanguageSource("a\tb\tc\td\n", QStringLiteral("l.tsv")), DbError);
}

TEST(WordListSource, EveryWordComesWithItsReason)
{
    const auto words = parseWordListSource("# list\nSummenspalten\tcompound: sum columns\nl'aperçu\tan elision\n",
                                           QStringLiteral("w.tsv"));
    ASSERT_EQ(words.size(), 2u);
    EXPECT_EQ(words[0].word, QStringLiteral("Summenspalten"));
    EXPECT_EQ(words[0].comment, QStringLiteral("compound: sum columns"));
    EXPECT_EQ(words[1].word, QStringLiteral("l'aperçu"));
    EXPECT_EQ(words[1].line, 3);

    struct Case { const char *input; const char *message; };
    // A word must be non-empty, hold no space and carry a reason that is not just blanks. A
    // repeated word is reported together with the line of its first listing.
    const Case cases[] = {
        {"Wort\n", "w.tsv:1: expected word<TAB>why the word is right"},
        {"zwei Worte\tboth\n", "w.tsv:1: expected word<TAB>why the word is right"},
        {"\treason\n", "w.tsv:1: expected word<TAB>why the word is right"},
        {"Wort\t  \n", "w.tsv:1: Wort needs a reason after the tab (a product name, a term of the trade)"},
        {"Wort\tone\nWort\ttwo\n", "w.tsv:2: Wort is listed already on line 1"},
    };
    for (const Case &c : cases) {
        try {
            parseWordListSource(QByteArray(c.input), QStringLiteral("w.tsv"));
            ADD_FAILURE() << "accepted: " << c.input;
        } catch (const DbError &error) {
            EXPECT_EQ(error.message(), QString::fromUtf8(c.message));
        }
    }
}
