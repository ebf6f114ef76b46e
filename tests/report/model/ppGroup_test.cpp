// The group object on its own: option rules, the report's group list and its bands.
#include "ppCtrlsTextFixture.h"

#include "report/model/ppGroup.h"

namespace {

using Groups = TextFixture;

// Switching one layout option on takes away the ones it excludes.
TEST_F(Groups, LayoutOptionsExcludeEachOther)
{
    struct Case {
        const char *name;
        std::function<void(TppGroup &)> steps;
        bool keepTogether, newPage, newColumn, preventOrphans;
    };
    const Case cases[] = {
        {"odd page implies new page", [](TppGroup &g) { g.SetStartOnOddPage(true); }, false, true, false, false},
        {"keep together after odd page", [](TppGroup &g) { g.SetStartOnOddPage(true); g.SetKeepTogether(true); }, true, false, false, false},
        {"new page after keep together", [](TppGroup &g) { g.SetKeepTogether(true); g.SetNewPage(true); }, false, true, false, false},
        {"new column after orphans", [](TppGroup &g) { g.SetPreventOrphans(true); g.SetNewColumn(true); }, false, false, true, false},
        {"orphans after new page and column", [](TppGroup &g) { g.SetNewPage(true); g.SetNewColumn(true); g.SetPreventOrphans(true); }, false, false, false, true},
    };
    for (const Case &c : cases) {
        auto group = std::make_unique<TppGroup>(&form);
        c.steps(*group);
        EXPECT_EQ(group->GetKeepTogether(), c.keepTogether) << c.name;
        EXPECT_EQ(group->GetNewPage(), c.newPage) << c.name;
        EXPECT_EQ(group->GetNewColumn(), c.newColumn) << c.name;
        EXPECT_EQ(group->GetPreventOrphans(), c.preventOrphans) << c.name;
    }
}

// Groups are numbered outermost first; their bands sort by that number and leave with the group.
TEST_F(Groups, TheGroupListNumbersGroupsAndTheirBandsFollow)
{
    const int bandsBefore = report->GetBandCount();
    TppGroup *outer = report->AddGroup(std::make_unique<TppGroup>(&form));
    TppGroup *inner = report->AddGroup(std::make_unique<TppGroup>(&form));
    ASSERT_EQ(report->GetGroupCount(), 2);
    EXPECT_EQ(report->GetBandCount(), bandsBefore + 4);
    EXPECT_EQ(outer->GetGroupNo(), 0);
    EXPECT_EQ(inner->GetGroupNo(), 1);
    EXPECT_EQ(report->GetBand(btGroupHeader, 1), inner->GetHeaderBand());
    // Headers outermost first, footers innermost first.
    EXPECT_LT(report->FindBand(outer->GetHeaderBand()), report->FindBand(inner->GetHeaderBand()));
    EXPECT_LT(report->FindBand(inner->GetFooterBand()), report->FindBand(outer->GetFooterBand()));

    std::unique_ptr<TppGroup> taken = report->Groups()->Remove(outer);
    EXPECT_EQ(taken->GetGroupNo(), -1);
    EXPECT_EQ(taken->GetHeaderBand()->GetReport(), nullptr);
    EXPECT_EQ(inner->GetGroupNo(), 0);
    EXPECT_EQ(report->GetBand(btGroupFooter, 0), inner->GetFooterBand());
    EXPECT_EQ(report->GetBandCount(), bandsBefore + 2);
    // A group leaves with its bands; the report that goes first takes its groups along.
    taken.reset();
    report.reset();
}

// A custom break names a text component by its platform name; any other name is cleared.
TEST_F(Groups, ACustomBreakFindsItsTextComponent)
{
    auto *label = add<TppLabel>();
    label->SetName(QStringLiteral("CustomerLabel"));
    label->SetCaption(QStringLiteral("Alpha"));
    TppGroup *group = report->AddGroup(std::make_unique<TppGroup>(&form));
    group->SetBreakType(btCustomField);
    group->SetBreakName(QStringLiteral("customerlabel"));
    EXPECT_EQ(group->GetBreakComponent(), nullptr);
    EXPECT_EQ(group->GetBreakName(), QString());
    group->SetBreakName(QStringLiteral("CustomerLabel"));
    EXPECT_EQ(group->GetBreakComponent(), label);
    EXPECT_EQ(group->GetCurrentValue(), QStringLiteral("Alpha"));
    // Letter case counts: "ALPHA" is another group.
    group->RefreshBreakValues();
    label->SetCaption(QStringLiteral("ALPHA"));
    EXPECT_TRUE(group->CheckForBreak());
    EXPECT_TRUE(group->GetBreaking());
    EXPECT_TRUE(group->GetHeaderBand()->GetGeneration());
    EXPECT_FALSE(group->CheckForBreak());
    // Renaming the component renames the break.
    label->SetName(QStringLiteral("Customer"));
    EXPECT_EQ(group->GetBreakName(), QStringLiteral("Customer"));
}

} // namespace
