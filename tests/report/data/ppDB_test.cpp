// The traversal protocol over a five-record query: ranges and direction, record counters,
// bookmark-list traversal, IsLastRecord and the events a pipeline sends.
#include "PipelineFixture.h"
#include "support/fvdb_fixture.h"

#include <gtest/gtest.h>

namespace {

// A fixture with five records numbered 1 to 5, read through a pipeline that the constructor opens,
// and tests of which records a traversal visits and in what order. Range begin and end settings
// choose the start, the end and the direction that GetMoveBy reports. Bookmarks set with
// SetBookmark replace the data as what First and Next walk until they are freed. walk stops after
// ten records, so a traversal that never reaches EOF fails instead of looping.
class FiveRecords : public ::testing::Test {
protected:
    FiveRecords()
    {
        db.addLanguage(QStringLiteral("lgEnglish"), QStringLiteral("eng"),
                       {{1, QStringLiteral("a")}, {2, QStringLiteral("b")}, {3, QStringLiteral("c")},
                        {4, QStringLiteral("d")}, {5, QStringLiteral("e")}},
                       {QStringLiteral("fvPrint")});
        // The query orders by idno, so the data order is the record-number order.
        q = std::make_unique<QueryPipe>(db.databasePath(), QStringLiteral("select idno from fvPrint order by idno"));
        p().Open();
    }
    TppDBPipeline &p() { return q->pipeline(); }
    int id() { return p().GetFieldValue(QStringLiteral("idno")).toInt(); }
    // Positions the dataset on the record with that number and makes it the current bookmark.
    void setCurrent(int idno)
    {
        ASSERT_TRUE(p().Locate(QStringLiteral("idno"), idno, 0));
        // The handle made current must be freed by the caller; the range test frees it after each
        // case.
        p().SetCurrentBookmark(p().GetBookmark());
    }
    // The records First and Next visit until the end of the range.
    std::vector<int> walk()
    {
        std::vector<int> ids;
        p().First();
        while (!p().GetEOF() && ids.size() < 10) {
            ids.push_back(id());
            p().Next();
        }
        return ids;
    }

    FvDbFixture db;
    // Declared before q, so members are destroyed in reverse order: the pipeline goes first while
    // seen still exists for its handlers.
    std::vector<QString> seen; // outlives the pipeline, whose destruction still runs its handlers
    std::unique_ptr<QueryPipe> q;
};

} // namespace

TEST_F(FiveRecords, RangesChooseStartEndAndDirection)
{
    struct Case {
        const char *name;
        TppRangeBeginType begin;
        TppRangeEndType end;
        int32_t count;
        int current; // the current record when printing starts
        int32_t moveBy;
        std::vector<int> visited;
    } cases[] = {
        {"whole data", rbFirstRecord, reLastRecord, 0, 0, 1, {1, 2, 3, 4, 5}},
        {"backward", rbLastRecord, reFirstRecord, 0, 0, -1, {5, 4, 3, 2, 1}},
        {"three records", rbFirstRecord, reCount, 3, 0, 1, {1, 2, 3}},
        {"count past the data", rbFirstRecord, reCount, 9, 0, 1, {1, 2, 3, 4, 5}},
        {"three records backward", rbLastRecord, reCount, 3, 0, -1, {5, 4, 3}},
        {"up to the current record", rbFirstRecord, reCurrentRecord, 0, 3, 1, {1, 2, 3}},
        {"from the current record", rbCurrentRecord, reLastRecord, 0, 3, 1, {3, 4, 5}},
        {"current record only", rbCurrentRecord, reCurrentRecord, 0, 3, 1, {3}},
        {"from the current record back", rbCurrentRecord, reFirstRecord, 0, 3, -1, {3, 2, 1}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case closes and reopens the pipeline so that its range applies from a fresh open.
        // For example, a count of 9 from the first record stops at EOF after all 5.
        p().Close();
        p().SetRangeBegin(c.begin);
        p().SetRangeEnd(c.end);
        p().SetRangeEndCount(c.count);
        p().Open();
        EXPECT_EQ(p().GetMoveBy(), c.moveBy);
        // Only the cases with a current-record bound set a position first; 0 means none.
        if (c.current)
            setCurrent(c.current);
        EXPECT_EQ(walk(), c.visited);
        // The current bookmark is freed and cleared so that the next case starts without one.
        p().FreeBookmark(p().GetCurrentBookmark());
        p().SetCurrentBookmark(0);
    }
}

TEST_F(FiveRecords, RecordNumbersCountFromZeroAlongTheTraversal)
{
    p().StartOfMainReport({&p()});
    // Before any move the count is -1.
    EXPECT_EQ(p().GetRecordCount(), -1);
    EXPECT_EQ(walk().size(), 5u);
    // The failed move at the end keeps the last record; its number is the count.
    EXPECT_EQ(p().GetRecordNo(), 4);
    EXPECT_EQ(p().GetRecordCount(), 4);
    // The traversal count equals the five Next calls made since First, including the one that
    // failed.
    EXPECT_EQ(p().GetTraversalCount(), 5);

    p().First();
    EXPECT_EQ(p().GetRecordNo(), 0);
    p().Last();
    EXPECT_EQ(p().GetRecordNo(), 4);
    EXPECT_EQ(id(), 5);
    EXPECT_TRUE(p().GetState().Contains(ppdaLastRecord));
    p().Prior();
    EXPECT_EQ(p().GetRecordNo(), 3);
    EXPECT_EQ(id(), 4);

    // Walking backward, numbers still grow along the traversal.
    p().SetRangeBegin(rbLastRecord);
    p().SetRangeEnd(reFirstRecord);
    // With the reversed range, First goes to idno 5, record number 0, and Next reaches idno 4 as
    // number 1.
    p().First();
    p().Next();
    EXPECT_EQ(id(), 4);
    EXPECT_EQ(p().GetRecordNo(), 1);
}

TEST_F(FiveRecords, IsLastRecordLooksAheadWithoutMoving)
{
    // IsLastRecord is true only on the fifth record, and the id check after each call shows that
    // looking ahead leaves the position where it was.
    p().First();
    std::vector<bool> last;
    while (!p().GetEOF()) {
        const int before = id();
        last.push_back(p().IsLastRecord());
        EXPECT_EQ(id(), before);
        p().Next();
    }
    EXPECT_EQ(last, (std::vector<bool>{false, false, false, false, true}));
}

TEST_F(FiveRecords, BookmarkListIsWalkedInsteadOfTheData)
{
    for (int idno : {4, 2, 5}) {
        // Bookmarks set on 4, 2 and 5 are walked in that order, not sorted by position.
        ASSERT_TRUE(p().Locate(QStringLiteral("idno"), idno, 0));
        p().SetBookmark();
    }
    ASSERT_EQ(p().GetBookmarks().size(), 3u);
    EXPECT_EQ(walk(), (std::vector<int>{4, 2, 5}));
    EXPECT_EQ(id(), 5);

    // After the walk ends past the list, the first Prior goes back to the last entry, 5, and the
    // second steps back to 2.
    p().Prior();
    EXPECT_EQ(id(), 5);
    p().Prior();
    EXPECT_EQ(id(), 2);
    p().First();
    p().Next();
    EXPECT_FALSE(p().IsLastRecord());
    EXPECT_EQ(id(), 2);
    p().Next();
    EXPECT_TRUE(p().IsLastRecord());
    EXPECT_EQ(id(), 5);
    // The traversal count is the number of Next calls since First, two here.
    EXPECT_EQ(p().GetTraversalCount(), 2);
    p().Next();
    EXPECT_TRUE(p().GetEOF());
    p().Last();
    EXPECT_EQ(id(), 5);

    const TppBookmark second = p().GetBookmarks()[1];
    // The handle is removed from the list and then freed from the cache, in two separate steps.
    p().RemoveBookmark(second);
    p().FreeBookmark(second);
    EXPECT_EQ(walk(), (std::vector<int>{4, 5}));

    // With the list emptied, walking falls back to the data.
    p().FreeBookmarks();
    EXPECT_TRUE(p().GetBookmarks().empty());
    EXPECT_EQ(p().GetBookmarkCacheCount(), 0);
    EXPECT_EQ(walk(), (std::vector<int>{1, 2, 3, 4, 5}));
}

TEST_F(FiveRecords, EventsGoToHandlersThenListeners)
{
    auto handler = [this](const char *name) {
        return [this, name](TppDataPipeline *) { seen.push_back(QString::fromLatin1(name)); };
    };
    p().BeforeOpen = handler("BeforeOpen");
    p().AfterOpen = handler("AfterOpen");
    p().BeforeClose = handler("BeforeClose");
    p().AfterClose = handler("AfterClose");
    p().OnFirst = handler("OnFirst");
    p().OnNext = handler("OnNext");
    p().OnPrior = handler("OnPrior");
    p().OnLast = handler("OnLast");
    p().OnGotoBookmark = handler("OnGotoBookmark");
    p().OnTraversal = handler("OnTraversal");

    TppCommunicator listener;
    for (int event : {ppev::PipelineBeforeOpen, ppev::PipelineAfterOpen, ppev::PipelineBeforeClose,
                      ppev::PipelineAfterClose, ppev::PipelineFirst, ppev::PipelineNext, ppev::PipelinePrior,
                      ppev::PipelineLast, ppev::GotoBookmark, ppev::Traversal})
        listener.AddEvent(event);
    listener.SetOnEventNotify([this](TppCommunicator *, TppCommunicator *, int id, TppParameterList *) {
        seen.push_back(QString::number(id));
    });
    p().AddEventNotify(&listener);

    p().Close();
    p().Open();
    p().First();
    p().Next();
    p().Prior();
    p().Last();
    const TppBookmark mark = p().GetBookmark();
    p().GotoBookmark(mark);
    p().FreeBookmark(mark);
    // DoOnTraversal fires the traversal event directly, without a move.
    p().DoOnTraversal();
    p().Close();
    const std::vector<QString> expected = {
        "BeforeClose", "132", "AfterClose", "133", "BeforeOpen", "130", "AfterOpen", "131", "OnFirst", "42",
        "OnNext", "43", "OnPrior", "44", "OnLast", "45", "OnGotoBookmark", "40", "OnTraversal", "39",
        "BeforeClose", "132", "AfterClose", "133"};
    // Each event reaches the pipeline's handler before the listener, which records the event
    // number; the Close before Open shows the same order for closing.
    EXPECT_EQ(seen, expected);
}

TEST_F(FiveRecords, MoveByFollowsTheRanges)
{
    struct Case {
        TppRangeBeginType begin;
        TppRangeEndType end;
        int32_t moveBy;
    } cases[] = {
        {rbLastRecord, reFirstRecord, -1}, {rbLastRecord, reLastRecord, 1}, {rbLastRecord, reCount, -1},
        {rbFirstRecord, reFirstRecord, -1}, {rbCurrentRecord, reLastRecord, 1}, {rbFirstRecord, reCount, 1},
    };
    // GetMoveBy follows the range settings at once, without a reopen: it is -1 when the range ends
    // at the first record, or when it starts at the last record and ends by count.
    for (const Case &c : cases) {
        p().SetRangeBegin(c.begin);
        p().SetRangeEnd(c.end);
        EXPECT_EQ(p().GetMoveBy(), c.moveBy) << c.begin << ',' << c.end;
    }
}
