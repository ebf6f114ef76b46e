#include "report/preview/ppTextToPageList.h"

#include <gtest/gtest.h>

namespace {

// What typed selections select. Bounds: a number above the highest selectable page refuses the
// whole text at once (no list of two billion entries, no overflow), as does a text without pages.
TEST(ppTextToPageList, TypedSelections)
{
    struct Case { const char *text; const char *pages; };
    const Case cases[] = {
        {"1,3,5-12", "1 3 5 6 7 8 9 10 11 12"},
        {"5 - 8", "5 6 7 8"},
        {"12-5", "5 6 7 8 9 10 11 12"},
        {"1-3-5", "1 2 3 5"},
        {"3,3", "3"},
        {"2-4,9", "2 3 4 9"},
        {"", ""},
        {"abc", ""},
        {"0", ""},
        {"1-2000000000", ""},
        {"99999999999", ""},
        {"99999", "99999"},
        {"99998-100000", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        QStringList list{QStringLiteral("stale")};
        const bool selected = ppTextToPageList(QString::fromLatin1(c.text), list, true);
        EXPECT_EQ(list.join(QLatin1Char(' ')), QString::fromLatin1(c.pages));
        EXPECT_EQ(selected, !list.isEmpty());
    }
}

// Untrimmed entries are right-aligned in eight characters, so text order is page order.
TEST(ppTextToPageList, UntrimmedEntriesSortAsNumbers)
{
    QStringList list;
    ASSERT_TRUE(ppTextToPageList(QStringLiteral("10,9,100"), list, false));
    EXPECT_EQ(list, (QStringList{QStringLiteral("       9"), QStringLiteral("      10"), QStringLiteral("     100")}));
}

} // namespace
