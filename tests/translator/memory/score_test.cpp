// The memory's score: what a translator reads beside a suggestion, and what orders them.
#include "translator/stMemoryScore.h"

#include "platform/db/qstring_printer.h"

#include <gtest/gtest.h>

namespace {

// One query/candidate pair with the score expected and the difference flags expected, combined
// with | when several details occur together.
struct ScoreCase {
    const char *name;
    const char *query;
    const char *candidate;
    int score;
    uint8_t differences;
};

} // namespace

TEST(MemoryScore, DetailsCostALittleAndRealDifferencesCostTheirShare)
{
    // Each detail takes its own fixed cost off 100, and the costs add: "case and accelerator" is
    // 100 - 1 - 2 = 97. In "one letter", 2 edits of 12 characters take a 2/12 share, about 17,
    // leaving 83.
    const ScoreCase cases[] = {
        {"same text", "Page Width", "Page Width", 100, 0},
        {"accelerator moved", "&Page Width", "Page &Width", 99, mdAccelerator},
        {"accelerator missing", "&Cancel", "Cancel", 99, mdAccelerator},
        {"letter case", "Page width", "Page Width", 98, mdLetterCase},
        {"trailing punctuation", "Could not open DataSet.", "Could not open DataSet", 97, mdPunctuation},
        {"ellipsis", "Print...", "Print", 97, mdPunctuation},
        {"placeholder names", "Page <page> of <pagecount>", "Page <n> of <count>", 96, mdPlaceholders},
        {"case and accelerator", "&page width", "Page Width", 97, mdAccelerator | mdLetterCase},
        // 2 edits in 12 characters; letter case costs nothing inside a real difference.
        {"one letter", "Page Width", "PAGE WIDTH!x", 83, mdWording},
        {"one word of four", "Print the whole report", "Print the entire report", 78, mdWording},
        {"unrelated", "Cancel", "Printer setup", 15, mdWording},
    };
    for (const ScoreCase &c : cases) {
        // Names the failing case in gtest's output, since every case shares the same two
        // expectations.
        SCOPED_TRACE(c.name);
        const TstMatchScore score = stScoreMatch(QString::fromUtf8(c.query), QString::fromUtf8(c.candidate));
        EXPECT_EQ(score.Score, c.score);
        EXPECT_EQ(score.Differences, c.differences);
    }
}

TEST(MemoryScore, ARealDifferenceNeverOutranksADetail)
{
    // 1 edit in 150 characters would be 99 by its share; it stays below every detail.
    const QString longText(150, u'a');
    QString edited = longText;
    edited[75] = u'b';
    EXPECT_EQ(stScoreMatch(longText, edited).Score, 89);
    // Four details at once (placeholders, accelerator, letter case, trailing punctuation) cost 4 +
    // 1 + 2 + 3, leaving 90, which is still above the 89 that the edited long text gets.
    EXPECT_GT(stScoreMatch(QStringLiteral("<a> &x y z."), QStringLiteral("<b> X Y Z")).Score, 89);
}

// A minimum score lets scoring give up early. Scores at or above it must equal the unbounded ones;
// scores below it only need to stay below.
TEST(MemoryScore, TheBoundCutsTheWorkButNeverTheAnswer)
{
    const QString query = QStringLiteral("Calculating page <page> for report <documentname>");
    for (const QString &candidate : {QStringLiteral("Calculating pages <page> for the report <documentname>"),
                                    QStringLiteral("Calculating page"), QStringLiteral("Report <documentname> printed")}) {
        SCOPED_TRACE(candidate.toStdString());
        const int exact = stScoreMatch(query, candidate).Score;
        const int bounded = stScoreMatch(query, candidate, TstMemoryMinScore).Score;
        if (exact >= TstMemoryMinScore)
            EXPECT_EQ(bounded, exact);
        else
            EXPECT_LT(bounded, TstMemoryMinScore);
    }
    // The bound limits the distance that is counted. Under it, the exact distance (3 here) comes
    // back; over it, only some value above the bound.
    EXPECT_EQ(stEditDistance(u"kitten", u"sitting", 10), 3);
    EXPECT_GT(stEditDistance(u"kitten", u"sitting", 2), 2);
}

TEST(MemoryScore, MarksTheWordsOfAMatchThatTheStringLacks)
{
    const struct {
        const char *text;
        const char *other;
        QStringList marked;
    } cases[] = {
        {"Print the whole report", "Print the entire report", {u"entire"_qs}},
        {"&Page Width", "Page &Width", {}},
        {"Page width", "Page Width:", {u"Width"_qs, u":"_qs}},
        {"Close", "Close the window now", {u"the"_qs, u"window"_qs, u"now"_qs}},
        {"Open the file", "file", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.other);
        const QString other = QString::fromUtf8(c.other);
        QStringList marked;
        // Each span is a start and length in the second string, covering a word it has that the
        // first string lacks. A moved accelerator marks nothing, and ":" counts as a word of its
        // own.
        for (const auto &[start, length] : stDifferingWords(QString::fromUtf8(c.text), other))
            marked << other.mid(start, length);
        EXPECT_EQ(marked, c.marked);
    }
}
