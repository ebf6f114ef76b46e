// Components on bands: attaching and moving, drawing order, user names, the box rules, anchors
// and ParentWidth/ParentHeight following a band resize, and the print position.
#include "support/reportContainerFixture.h"

#include <array>

namespace {

// Every test starts with one header band and one detail band, both in the fixture's report.
class Components : public ReportContainerFixture {
protected:
    void SetUp() override
    {
        ReportContainerFixture::SetUp();
        header = addBand<TppHeaderBand>();
        detail = addBand<TppDetailBand>();
    }
    // Adds a TppShape to the band and sets its bounds as left, top, width, height in thousandths
    // of a millimetre.
    TppShape *shape(TppBand *band, int32_t left, int32_t top, int32_t width, int32_t height)
    {
        auto *s = band->AddObject(std::make_unique<TppShape>(&form));
        s->mmSetBounds(left, top, width, height);
        return s;
    }
    TppHeaderBand *header = nullptr;
    TppDetailBand *detail = nullptr;
};

// Attaching gives each component a user name numbered per kind and fires ObjectAdded on the band.
// After Shape1 is removed, the next shape, even on another band, reuses Shape1. Moving a component
// with SetBand changes its band kind, empties the old band and resets the report.
TEST_F(Components, AttachingNamesTheComponentAndTellsTheBandsListeners)
{
    EventRecorder listener{ppev::ObjectAdded, ppev::ObjectRemoved};
    header->AddEventNotify(&listener);
    TppShape *first = shape(header, 0, 0, 1000, 1000);
    TppShape *second = shape(header, 0, 0, 1000, 1000);
    EXPECT_EQ(first->GetUserName(), QStringLiteral("Shape1"));
    EXPECT_EQ(second->GetUserName(), QStringLiteral("Shape2"));
    EXPECT_EQ(first->GetBandType(), btHeader);
    EXPECT_EQ(first->GetReport(), report.get());
    EXPECT_EQ(listener.count(ppev::ObjectAdded), 2);

    header->RemoveObject(first).reset();
    EXPECT_EQ(listener.count(ppev::ObjectRemoved), 1);
    EXPECT_EQ(shape(detail, 0, 0, 1000, 1000)->GetUserName(), QStringLiteral("Shape1"));

    const int resets = report->resets;
    second->SetBand(detail);
    EXPECT_EQ(second->GetBand(), detail);
    EXPECT_EQ(second->GetBandType(), btDetail);
    EXPECT_EQ(header->GetObjectCount(), 0);
    EXPECT_GT(report->resets, resets);
}

// Drawing order is the band's object list order. BringForward swaps a component with the one after
// it. SendBackward on the first component changes nothing. GetNextSibling and FindObject follow
// the same order.
TEST_F(Components, DrawingOrderMoves)
{
    TppShape *a = shape(header, 0, 0, 10, 10);
    TppShape *b = shape(header, 0, 0, 10, 10);
    TppShape *c = shape(header, 0, 0, 10, 10);
    auto order = [&] {
        std::vector<TppComponent *> objects;
        for (int i = 0; i < header->GetObjectCount(); ++i)
            objects.push_back(header->GetObject(i));
        return objects;
    };
    a->BringToFront();
    EXPECT_EQ(order(), (std::vector<TppComponent *>{b, c, a}));
    a->SendToBack();
    EXPECT_EQ(order(), (std::vector<TppComponent *>{a, b, c}));
    a->BringForward();
    EXPECT_EQ(order(), (std::vector<TppComponent *>{b, a, c}));
    a->SendBackward();
    a->SendBackward(); // already first: nothing
    EXPECT_EQ(order(), (std::vector<TppComponent *>{a, b, c}));
    EXPECT_EQ(a->GetNextSibling(), b);
    EXPECT_EQ(c->GetNextSibling(), nullptr);
    EXPECT_EQ(header->FindObject(c), 2);
}

// Left and top are clamped at 0, and left at most to the band width of 203200. With ParentWidth
// the left stays 0 and the width stays the band width whatever is set. ParentHeight pins top and
// height to the band in the same way.
TEST_F(Components, TheBoxStaysOnTheBand)
{
    TppShape *s = shape(header, 1000, 1000, 1000, 1000);
    s->SetmmLeft(-5);
    EXPECT_EQ(s->GetmmLeft(), 0);
    s->SetmmTop(-5);
    EXPECT_EQ(s->GetmmTop(), 0);
    s->SetmmLeft(500000);
    EXPECT_EQ(s->GetmmLeft(), 203200);
    s->SetParentWidth(true);
    s->SetmmLeft(100);
    s->SetmmWidth(100);
    EXPECT_EQ(s->GetmmLeft(), 0);
    EXPECT_EQ(s->GetmmWidth(), 203200);
    s->SetParentHeight(true);
    s->SetmmTop(100);
    EXPECT_EQ(s->GetmmHeight(), header->GetmmHeight());
    EXPECT_EQ(s->GetmmTop(), 0);
}

// A ParentWidth flag set before the line has a band is applied by AddObject: the left of 5000
// becomes 0 and the width becomes 203200.
TEST_F(Components, ALineWithParentWidthTakesTheBandWidthWhenAttached)
{
    auto line = std::make_unique<TppLine>(&form);
    line->mmSetBounds(5000, 0, 1000, 3704);
    line->SetParentWidth(true);
    TppLine *attached = detail->AddObject(std::move(line));
    EXPECT_EQ(attached->GetmmLeft(), 0);
    EXPECT_EQ(attached->GetmmWidth(), 203200);
}

struct AnchorCase {
    const char *what;
    TppAnchors anchors;
    bool parentWidth;
    TppSizeRect after; // left, top, width, height
};

// Worked numbers: the width drops from 203200 to 190500 and the height grows from 13229 to 18229.
// A right anchor moves the left from 150000 to 137300. Left with right shrinks the width from
// 20000 to 7300. A bottom anchor moves the top from 5000 to 10000. Top with bottom grows the
// height from 4000 to 9000.
TEST_F(Components, AnchorsFollowABandResize)
{
    // The page loses 12700 microns of printable width and the band grows by 5000 microns.
    const AnchorCase cases[] = {
        {"left and top", ppDefaultAnchors, false, {150000, 5000, 20000, 4000}},
        {"right", ppAnchor(atRight), false, {137300, 5000, 20000, 4000}},
        {"left and right", ppAnchor(atLeft) | ppAnchor(atRight), false, {150000, 5000, 7300, 4000}},
        {"bottom", ppAnchor(atLeft) | ppAnchor(atBottom), false, {150000, 10000, 20000, 4000}},
        {"top and bottom", ppAnchor(atLeft) | ppAnchor(atTop) | ppAnchor(atBottom), false, {150000, 5000, 20000, 9000}},
        {"none", 0, false, {150000, 5000, 20000, 4000}},
        {"parent width", ppDefaultAnchors, true, {0, 5000, 190500, 4000}},
    };
    for (const AnchorCase &c : cases) {
        SCOPED_TRACE(c.what);
        // The letter page and the band height are restored for every case, because the previous
        // case changed both.
        ppSetLetterPage(*report);
        header->SetmmHeight(13229);
        TppShape *s = shape(header, 150000, 5000, 20000, 4000);
        s->SetAnchors(c.anchors);
        if (c.parentWidth)
            s->SetParentWidth(true);
        ppSetLetterPage(*report, 12700);
        header->SetmmHeight(18229);
        EXPECT_EQ((TppSizeRect{s->GetmmLeft(), s->GetmmTop(), s->GetmmWidth(), s->GetmmHeight()}), c.after);
        // The shape is removed so the next case starts on an empty header.
        header->RemoveObject(s).reset();
    }
}

// ShiftWithParent is kept as anchors, left plus bottom. Clearing it puts back the default anchors.
TEST_F(Components, ShiftWithParentIsBottomWithoutTopAnchoring)
{
    TppShape *s = shape(header, 0, 0, 10, 10);
    s->SetShiftWithParent(true);
    EXPECT_EQ(s->GetAnchors(), ppAnchor(atLeft) | ppAnchor(atBottom));
    EXPECT_TRUE(s->GetShiftWithParent());
    s->SetShiftWithParent(false);
    EXPECT_EQ(s->GetAnchors(), ppDefaultAnchors);
}

struct PositionCase {
    const char *what;
    bool partial;
    TppPrintHeightType printHeight;
    int32_t pageBottom;
    bool stretchWithParent;
    int32_t currentPosition;
    bool outOfSpace;
    TppRect rect;
};

// Worked example: the band rectangle starts at 6350, 100000 and the shape sits at 1000, 2000,
// sized 3000 by 4000. That gives 7350, 102000, 10350, 106000. Partial generation subtracts the
// 1500 adjustment, so the top is 100500. A dynamic band runs out of space only when the bottom of
// 106000 is more than one unit past the page bottom.
TEST_F(Components, ThePrintPositionComesFromTheBandsGenerationState)
{
    const PositionCase cases[] = {
        {"plain", false, phStatic, 200000, false, 0, false, {7350, 102000, 10350, 106000}},
        {"partial generation moves up", true, phStatic, 200000, false, 0, false, {7350, 100500, 10350, 104500}},
        {"dynamic band, one micron over is tolerated", false, phDynamic, 105999, false, 0, false, {7350, 102000, 10350, 106000}},
        {"dynamic band, out of space", false, phDynamic, 105998, false, 0, true, {}},
        {"static band never runs out", false, phStatic, 105000, false, 0, false, {7350, 102000, 10350, 106000}},
        {"stretch to the band's position", false, phStatic, 200000, true, 110000, false, {7350, 102000, 10350, 110000}},
        {"stretch cut at the page bottom", false, phStatic, 107000, true, 110000, false, {7350, 102000, 10350, 107000}},
    };
    TppShape *s = shape(detail, 1000, 2000, 3000, 4000);
    for (const PositionCase &c : cases) {
        SCOPED_TRACE(c.what);
        detail->SetPrintPosRect({6350, 100000, 209550, 120000});
        detail->SetPartialGeneration(c.partial);
        detail->SetPartialAdjustment(1500);
        detail->SetPrintHeight(c.printHeight);
        detail->SetPageBottom(c.pageBottom);
        detail->SetCurrentPosition(c.currentPosition);
        s->SetStretchWithParent(c.stretchWithParent);
        s->BeforePrint();
        s->CalcPrintPosition();
        EXPECT_EQ(s->GetOutOfSpace(), c.outOfSpace);
        if (!c.outOfSpace) {
            const TppRect &r = s->GetPrintPosRect();
            EXPECT_EQ((std::array{r.Left, r.Top, r.Right, r.Bottom}), (std::array{c.rect.Left, c.rect.Top, c.rect.Right, c.rect.Bottom}));
            EXPECT_EQ(s->GetSpaceUsed(), c.rect.Bottom - c.rect.Top);
        }
    }
}

// A shift-with-parent component moves down with the band's largest stretchable component. Its
// stored top of 2000 is 1000 below the stretchable's stored bottom. The shifted top is the
// stretchable's print top plus the band's space used plus that gap: 100000 + 9000 + 1000.
TEST_F(Components, AShiftingComponentFollowsTheLargestStretchable)
{
    TppShape *stretchable = shape(detail, 0, 0, 1000, 1000);
    TppShape *shifter = shape(detail, 0, 2000, 1000, 500);
    shifter->SetShiftWithParent(true);
    detail->SetPrintPosRect({6350, 100000, 209550, 120000});
    detail->SetPageBottom(200000);
    stretchable->SetPrintPosRect({6350, 100000, 7350, 109000});
    stretchable->SetSpaceUsed(9000);
    detail->SetMaxStretchable(stretchable);

    detail->SetSpaceUsed(0); // nothing printed on the band yet: the stored place
    shifter->CalcPrintPosition();
    EXPECT_EQ(shifter->GetPrintPosRect().Top, 102000);
    detail->SetSpaceUsed(9000);
    shifter->CalcPrintPosition();
    EXPECT_EQ(shifter->GetPrintPosRect().Top, 100000 + 9000 + 1000); // keeps its gap of 1000 below it
}

} // namespace
