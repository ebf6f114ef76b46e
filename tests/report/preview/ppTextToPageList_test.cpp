#include "report/preview/ppTextToPageList.h"

#include <gtest/gtest.h>

namespace {

// What typed selections select; "from N" is a range left open at its end (N to the last page).
// Bounds: a number above the highest selectable page refuses the whole text at once (no list of
// two billion entries, no overflow), as does a text without pages.
TEST(ppTextToPageList, TypedSelections)
{
    struct Case { const char *text; const char *pages; int32_t from; };
    const Case cases[] = {
        {"1,3,5-12", "1 3 5 6 7 8 9 10 11 12", 0},
        {"5 - 8", "5 6 7 8", 0},
        {"12-5", "5 12", 0},
        {"5-2", "2 5", 0},
        {"1-3-5", "1 2 3 5", 0},
        {"1-3 -5", "1 2 3 5", 0},
        {"3,3", "3", 0},
        {"2-4,9", "2 3 4 9", 0},
        {"2-", "", 2},
        {"-3", "1 2 3", 0},
        {" -3", "1 2 3", 0},
        {"1,-2", "1 2", 0},
        {"1,3,7-", "1 3", 7},
        {"9-, 4-, 2", "2", 4},
        {"2-,5", "", 2},
        {"-", "", 1},
        {"", "", 0},
        {"abc", "", 0},
        {"0", "", 0},
        {"0-", "", 0},
        {"1-2000000000", "", 0},
        {"99999999999", "", 0},
        {"99999", "99999", 0},
        {"99998-100000", "", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        QStringList list{QStringLiteral("stale")};
        int32_t from = -1;
        const bool selected = ppTextToPageList(QString::fromLatin1(c.text), list, true, from);
        EXPECT_EQ(list.join(QLatin1Char(' ')), QString::fromLatin1(c.pages));
        EXPECT_EQ(from, c.from);
        EXPECT_EQ(selected, !list.isEmpty() || from > 0);
    }
}

// Untrimmed entries are right-aligned in eight characters, so text order is page order.
TEST(ppTextToPageList, UntrimmedEntriesSortAsNumbers)
{
    QStringList list;
    int32_t from = 0;
    ASSERT_TRUE(ppTextToPageList(QStringLiteral("10,9,100"), list, false, from));
    EXPECT_EQ(list, (QStringList{QStringLiteral("       9"), QStringLiteral("      10"), QStringLiteral("     100")}));
}

} // namespace
