// The text source of the screenshot places: read back as written, malformed lines named, and
// the test that a control's text shows a library string.
#include "translator/stScreenShotSource.h"

#include "platform/db/dbError.h"

#include <gtest/gtest.h>

TEST(ScreenShotSource, WrittenPlacesReadBackTheSame)
{
    // Each place holds a screenshot name, a string number, four numbers for the rectangle on the
    // picture, the control and the text; the second place uses a one-by-one rectangle at the
    // corner.
    const std::vector<TstScreenShotPlace> places{
        {u"ppPrintDialog"_qs, 3, 24, 180, 60, 20, u"QRadioButton rdbAll"_qs, u"&All"_qs},
        // Texts with tabs, line breaks, backslashes and argument markers of their own.
        {u"ppCancelDialog"_qs, 28, 0, 0, 1, 1, u"QLabel memProgress"_qs, u"100 %1\tC:\\x\nnext\r"_qs},
    };
    const QByteArray text = stFormatScreenShotSource(places);
    // The formatted text opens with a comment line starting "# ".
    EXPECT_TRUE(text.startsWith("# ")) << text.toStdString();
    // Parsing the formatted text gives back the same places, including the tabs, line breaks,
    // backslashes and %1 in the texts.
    EXPECT_EQ(stParseScreenShotSource(text, u"fvScreenShot.tsv"_qs), places);
    // An empty list formats to text that parses back to no places.
    EXPECT_TRUE(stParseScreenShotSource(stFormatScreenShotSource({}), u"x"_qs).empty());
}

TEST(ScreenShotSource, MalformedLinesAreNamedWithTheirLine)
{
    struct Case {
        const char *what;
        const char *content;
        const char *message;
    };
    const Case cases[] = {
        {"too few fields", "# c\nA\t1\t0\t0\t1\t1\tQLabel\n", "f.tsv:2: expected 8 fields"},
        {"no name", "\t1\t0\t0\t1\t1\tQLabel\tx\n", "f.tsv:1: expected a screenshot name of 1 to 100 characters"},
        {"name with a folder", "../A\t1\t0\t0\t1\t1\tQLabel\tx\n", "f.tsv:1: expected a screenshot name without folder"},
        {"name too long", "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"
                          "\t1\t0\t0\t1\t1\tQLabel\tx\n",
         "f.tsv:1: expected a screenshot name of 1 to 100"},
        {"number not a number", "A\tone\t0\t0\t1\t1\tQLabel\tx\n", "f.tsv:1: expected a 32-bit string number, got 'one'"},
        {"number too large", "A\t4294967296\t0\t0\t1\t1\tQLabel\tx\n", "f.tsv:1: expected a 32-bit string number"},
        {"left of the picture", "A\t1\t-1\t0\t1\t1\tQLabel\tx\n", "f.tsv:1: expected a rectangle on the picture"},
        {"no width", "A\t1\t0\t0\t0\t1\tQLabel\tx\n", "f.tsv:1: expected a rectangle on the picture"},
        {"bad escape", "A\t1\t0\t0\t1\t1\tQLabel\tx\\q\n", "f.tsv:1: expected \\\\, \\t, \\n or \\r, got \\q"},
        {"number twice", "A\t1\t0\t0\t1\t1\tQLabel\tx\n\nB\t1\t0\t0\t1\t1\tQLabel\ty\n",
         "f.tsv:3: string number 1 is given twice (first on line 1)"},
        {"not UTF-8", "A\t1\t0\t0\t1\t1\tQLabel\t\xff\n", "f.tsv: the file is not valid UTF-8"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        try {
            stParseScreenShotSource(QByteArray(c.content), u"f.tsv"_qs);
            ADD_FAILURE() << "accepted";
        } catch (const plat::db::DbError &error) {
            // Only the start of the message is compared, so it may go on with details such as the
            // value found.
            EXPECT_TRUE(error.message().startsWith(QString::fromUtf8(c.message))) << error.message().toStdString();
        }
    }
}

TEST(ScreenShotSource, AControlShowsAStringAsWholeWordsWithItsPlaceholdersFilled)
{
    struct Case {
        const char *shown;
        const char *english;
        bool shows;
    };
    // A marker in angle brackets in the English text must stand for at least one shown character.
    // Any other character, % included, matches only itself.
    const Case cases[] = {
        {"Pa&ges", "Pa&ges", true},
        {"Pages", "Pa&ges", true},                // mnemonics ignored on either side
        {"Name:", "Name", true},                  // a label's colon
        {"Print to File", "Print", true},         // words of a longer text
        {"Pages", "Page", false},                 // not a part of a word
        {"Preview", "Print", false},
        {"print", "Print", false},                // letter case counts
        {"Printing page 1 of 3 for report String Sets on the Office", "Printing page <page> of <pagecount> for report "
                                                                     "<documentname> on the <printername>", true},
        {"Printing page  of 3 for report", "Printing page <page> of <pagecount> for report", false}, // nothing filled in
        {"Cost: 5 % more", "5 % more", true},     // characters that mean something to a pattern
        {"anything", "", false},
    };
    // The first argument is the control's shown text and the second is the library's English
    // string.
    for (const Case &c : cases)
        EXPECT_EQ(stShowsString(QString::fromUtf8(c.shown), QString::fromUtf8(c.english)), c.shows)
            << c.shown << " / " << c.english;
}
