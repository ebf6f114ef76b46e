// Finding without a window: the hits of the current view, stepping between them with wrapping,
// the count the find bar shows, and the hits following the view when its filter changes.

#include "controller_fixture.h"

#include "translator/controllers/stFindController.h"
#include "translator/stStringFilter.h"

class FindControllerTest : public ControllerTest {
protected:
    void SetUp() override
    {
        ControllerTest::SetUp();
        find = std::make_unique<TstFindController>(*session, *selection);
        find->OnCountChanged = [this](const QString &text) { count = text; };
        find->OnHitReached = [this] { ++hitsReached; };
        find->OnTextWanted = [this] { ++textWanted; };
        // As the window does: the hits follow the view.
        selection->OnViewChanged = [this] { find->Refresh(); };
    }
    void TearDown() override
    {
        selection->OnViewChanged = nullptr;
        find.reset();
        ControllerTest::TearDown();
    }

    std::unique_ptr<TstFindController> find;
    QString count;
    int hitsReached = 0;
    int textWanted = 0;
};

TEST_F(FindControllerTest, StepsThroughTheHitsAndWraps)
{
    // "impr" is in French 2 and 4 (and English "Print", "Printer" of the same strings).
    find->FindText("impr");
    EXPECT_EQ(find->Hits(), (QList<int32_t>{2, 4}));
    EXPECT_EQ(currentIDNo(), 2);
    EXPECT_EQ(count, "1 of 2");
    find->FindNext();
    EXPECT_EQ(currentIDNo(), 4);
    EXPECT_EQ(count, "2 of 2");
    find->FindNext();
    EXPECT_EQ(currentIDNo(), 2); // past the last: the first again
    find->FindPrevious();
    EXPECT_EQ(currentIDNo(), 4); // before the first: the last
    EXPECT_EQ(hitsReached, 4);
}

TEST_F(FindControllerTest, StepsFromWhereTheTranslatorMoved)
{
    find->FindText("impr");
    selection->SetStringIDNo(3);
    EXPECT_EQ(find->CountText(), "2 matches"); // not on a hit
    find->FindNext();
    EXPECT_EQ(currentIDNo(), 4);
    selection->SetStringIDNo(4);
    find->FindPrevious();
    EXPECT_EQ(currentIDNo(), 2);
}

TEST_F(FindControllerTest, NothingToFind)
{
    find->FindText("zebra");
    EXPECT_TRUE(find->Hits().isEmpty());
    EXPECT_EQ(count, "No matches");
    EXPECT_EQ(currentIDNo(), 1);
    find->FindNext();
    EXPECT_EQ(currentIDNo(), 1);
    EXPECT_EQ(hitsReached, 0);

    // Without a text a step asks for one and moves nothing.
    find->SetText({});
    find->FindNext();
    EXPECT_EQ(textWanted, 1);
    EXPECT_EQ(find->CountText(), "");
}

// A hit the filter hides is no hit any more; one it lets through again is.
TEST_F(FindControllerTest, HitsFollowTheFilter)
{
    find->FindText("er");
    EXPECT_EQ(find->Hits(), (QList<int32_t>{1, 2, 3, 4}));
    selection->SetFilter(sfNotMarked);
    EXPECT_EQ(find->Hits(), (QList<int32_t>{2, 4}));
    selection->SetFilter(sfAllStrings);
    EXPECT_EQ(find->Hits().size(), 4);
}
