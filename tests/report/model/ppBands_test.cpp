// Bands: what each kind gives the engine, the height change and its refusal, the print-height,
// print-count and page-band rules, the fixed print position, backgrounds, width and the list of
// draw commands a band made on the current page.
#include "support/reportContainerFixture.h"

#include "report/model/ppGroup.h"
#include "report/data/ppDBPipe.h"
#include "report/base/ppLanguage.h"

namespace {

struct KindCase {
    TppBandType type;
    const char *rank;
    TppPrintConditions condition;
    TppPrintTimesType printTimes;
    bool columnar;
    int32_t height;
    const char *userName; // empty for group bands
};

class Bands : public ReportContainerFixture {};

// Each band kind comes from ppCreateBand with this row's rank, print condition, print times,
// columnar flag and default height. Every new band also starts with a static print height. Ranks
// are compared as exact strings, so their padding must match.
TEST_F(Bands, EachKindAnswersItsRankConditionTimesAndDefaults)
{
    const KindCase cases[] = {
        {btTitle, "       1", pppcStartOfReport, ptOne, false, 13229, "Title"},
        {btHeader, "       2", pppcStartOfPage, ptOne, false, 13229, "Header"},
        {btColumnHeader, "       3", pppcStartOfColumn, ptOne, true, 0, "ColumnHeader"},
        {btGroupHeader, "       4      -1", pppcStartOfGroup, ptOne, true, 0, ""},
        {btDetail, "       5", pppcOnTraversal, ptRepeat, true, 13229, "Detail"},
        {btGroupFooter, "       699999999", pppcEndOfGroup, ptOne, true, 0, ""},
        {btColumnFooter, "       7", pppcEndOfColumn, ptOne, true, 0, "ColumnFooter"},
        {btFooter, "       8", pppcEndOfPage, ptOne, false, 13229, "Footer"},
        {btSummary, "       9", pppcEndOfReport, ptOne, false, 13229, "Summary"},
        {btPageStyle, "      10", pppcStartOfPage, ptOne, false, 13229, "PageStyle"},
    };
    // Each kind gets a band of its own, and SCOPED_TRACE tags any failure with that kind.
    for (const KindCase &c : cases) {
        SCOPED_TRACE(c.type);
        std::unique_ptr<TppBand> band = ppCreateBand(c.type, &form);
        ASSERT_NE(band, nullptr);
        EXPECT_EQ(band->GetBandType(), c.type);
        EXPECT_EQ(band->GetRank(), QString::fromLatin1(c.rank));
        EXPECT_EQ(band->GetPrintCondition(), c.condition);
        EXPECT_EQ(band->GetPrintTimes(), c.printTimes);
        EXPECT_EQ(band->IsColumnar(), c.columnar);
        EXPECT_EQ(band->GetmmHeight(), c.height);
        EXPECT_EQ(band->GetPrintHeight(), phStatic);
        // Only the kinds with a fixed user name are checked. For them, SetUserName("Something") is
        // ignored and the name stays the kind's own. The two group bands are skipped because their
        // row holds an empty name.
        if (*c.userName) {
            band->SetUserName(QStringLiteral("Something"));
            EXPECT_EQ(band->GetUserName(), QString::fromLatin1(c.userName));
        }
    }
    // The unknown kind yields no band at all rather than a default one.
    EXPECT_EQ(ppCreateBand(btNotKnown, &form), nullptr);
}

// A band's kind is tied to its exact class. A subclass of the header band therefore reports
// btNotKnown instead of btHeader.
TEST_F(Bands, AClassDerivedFromABandClassIsOfNoKnownKind)
{
    class MyHeader : public TppHeaderBand {
    public:
        using TppHeaderBand::TppHeaderBand;
    };
    MyHeader band(&form);
    EXPECT_EQ(band.GetBandType(), btNotKnown);
}

TEST_F(Bands, GroupBandsSortByGroupNumberAroundTheDetail)
{
    // The group is only an identity here; its number is what orders the bands.
    alignas(8) static char groups[2];
    auto *g0 = reinterpret_cast<TppGroup *>(&groups[0]);
    auto *g1 = reinterpret_cast<TppGroup *>(&groups[1]);
    // The bands are added out of order on purpose, so the check below shows that the report
    // re-sorts them and does not keep insertion order.
    auto *footer0 = addBand<TppGroupFooterBand>();
    auto *header1 = addBand<TppGroupHeaderBand>();
    auto *detail = addBand<TppDetailBand>();
    auto *footer1 = addBand<TppGroupFooterBand>();
    auto *header0 = addBand<TppGroupHeaderBand>();
    footer0->SetGroup(g0, 0);
    header0->SetGroup(g0, 0);
    footer1->SetGroup(g1, 1);
    header1->SetGroup(g1, 1);
    // Re-sorted on the next change of the band list.
    auto *title = addBand<TppTitleBand>();
    // Sorted order: title first, then group headers by rising group number, then the detail, then
    // group footers by falling group number. This way group 0's header and footer wrap group 1's.
    const std::vector<TppBand *> expected{title, header0, header1, detail, footer1, footer0};
    ASSERT_EQ(report->GetBandCount(), 6);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(report->GetBands(i), expected[size_t(i)]) << i;
    // GetBand looks a group band up by kind and group number. There is no group 2, so that lookup
    // gives nullptr.
    EXPECT_EQ(report->GetBand(btGroupHeader, 1), header1);
    EXPECT_EQ(report->GetBand(btGroupFooter, 0), footer0);
    EXPECT_EQ(report->GetBand(btGroupFooter, 2), nullptr);
}

// A listener can veto a height change through the IsValid parameter of BandHeightChanging. The
// height then keeps its 13229 default and BandHeightChanged never fires. BandResized still fires
// once and the report is still reset.
TEST_F(Bands, ARefusedHeightChangeKeepsTheHeightButStillResizesAndResets)
{
    auto *header = addBand<TppHeaderBand>();
    EventRecorder listener{ppev::BandHeightChanging, ppev::BandHeightChanged, ppev::BandResized};
    header->AddEventNotify(&listener);
    listener.hook = [](int eventID, TppParameterList *params) {
        if (eventID == ppev::BandHeightChanging)
            *params->Boolean(QStringLiteral("IsValid")) = false;
    };
    // Snapshot of the reset counter, so the check below only counts resets caused by the refused
    // change.
    const int resets = report->resets;
    header->SetmmHeight(20000);
    EXPECT_EQ(header->GetmmHeight(), 13229);
    EXPECT_EQ(listener.count(ppev::BandHeightChanged), 0);
    EXPECT_EQ(listener.count(ppev::BandResized), 1);
    EXPECT_GT(report->resets, resets);
}

TEST_F(Bands, AHeightChangeGoesThroughItsListenersAndNeverBelowZero)
{
    auto *header = addBand<TppHeaderBand>();
    EventRecorder listener{ppev::BandHeightChanging, ppev::BandHeightChanged};
    header->AddEventNotify(&listener);
    int32_t oldHeightSeen = -1;
    // The hook rewrites a request for 7000 to 7500 during BandHeightChanging. It also records the
    // OldHeight that BandHeightChanged reports afterwards.
    listener.hook = [&](int eventID, TppParameterList *params) {
        if (eventID == ppev::BandHeightChanging && *params->Integer(QStringLiteral("NewHeight")) == 7000)
            *params->Integer(QStringLiteral("NewHeight")) = 7500; // a listener may adjust the request
        if (eventID == ppev::BandHeightChanged)
            oldHeightSeen = *params->Integer(QStringLiteral("OldHeight"));
    };
    header->SetmmHeight(7000);
    // The listener's adjusted value wins over the caller's. The changed event then reports the
    // previous default, 13229, as the old height.
    EXPECT_EQ(header->GetmmHeight(), 7500);
    EXPECT_EQ(oldHeightSeen, 13229);
    // A negative request is clamped to 0 rather than refused.
    header->SetmmHeight(-10);
    EXPECT_EQ(header->GetmmHeight(), 0);
    // Heights are kept in thousandths of a millimetre: 0.5 inch × 25400 = 12700.
    header->SetHeight(0.5f); // inches
    EXPECT_EQ(header->GetmmHeight(), 12700);
}

// Footers and column footers always refuse a dynamic print height. A detail band may only be
// dynamic while it traverses its columns top to bottom without column balancing. Breaking either
// condition later also drops an already dynamic detail back to static.
TEST_F(Bands, PrintHeightRules)
{
    auto *footer = addBand<TppFooterBand>();
    footer->SetPrintHeight(phDynamic);
    EXPECT_EQ(footer->GetPrintHeight(), phStatic);
    auto *columnFooter = addBand<TppColumnFooterBand>();
    columnFooter->SetPrintHeight(phDynamic);
    EXPECT_EQ(columnFooter->GetPrintHeight(), phStatic);

    auto *detail = addBand<TppDetailBand>();
    detail->SetColumnTraversal(ctLeftToRight);
    detail->SetPrintHeight(phDynamic);
    EXPECT_EQ(detail->GetPrintHeight(), phStatic);

    detail->SetColumnTraversal(ctTopToBottom);
    detail->SetPrintHeight(phDynamic);
    EXPECT_EQ(detail->GetPrintHeight(), phDynamic);
    detail->SetColumnTraversal(ctLeftToRight);
    EXPECT_EQ(detail->GetPrintHeight(), phStatic);

    detail->SetColumnTraversal(ctTopToBottom);
    detail->SetPrintHeight(phDynamic);
    detail->SetColumnBalancing(true);
    EXPECT_EQ(detail->GetPrintHeight(), phStatic);
}

// A positive print count switches print times to ptCount. A count of 0 restores the kind's
// default: ptRepeat for the detail band, ptOne for the header. Bands per record has a floor of 1,
// so 0 becomes 1.
TEST_F(Bands, PrintCountAndBandsPerRecord)
{
    auto *detail = addBand<TppDetailBand>();
    detail->SetPrintCount(3);
    EXPECT_EQ(detail->GetPrintTimes(), ptCount);
    detail->SetPrintCount(0);
    EXPECT_EQ(detail->GetPrintTimes(), ptRepeat);
    auto *header = addBand<TppHeaderBand>();
    header->SetPrintCount(2);
    header->SetPrintCount(0);
    EXPECT_EQ(header->GetPrintTimes(), ptOne);

    detail->SetBandsPerRecord(0);
    EXPECT_EQ(detail->GetBandsPerRecord(), 1);
    detail->SetBandsPerRecord(3);
    EXPECT_EQ(detail->GetBandsPerRecord(), 3);
}

// As the case names read them, the five PageState values are: page number, page count (0 on a
// first pass), second pass, data ended, and summary printing.
struct PageCase {
    const char *what;
    bool onFirst, onLast;
    TppPageBand::PageState state;
    bool prints;
};

TEST_F(Bands, PageBandsAreLeftOffTheFirstOrLastPageAsAsked)
{
    // Case walk-through. "Not on first page" only skips page 1 while more pages follow; a one-page
    // report that is done still prints the band. "Not on last page" on a first pass skips the page
    // once data has run out or the summary is printing. On a second pass it skips only the page
    // whose number equals the page count.
    const PageCase cases[] = {
        {"defaults, page 1", true, true, {1, 0, false, false, false}, true},
        {"not on first, page 1", false, true, {1, 0, false, false, false}, false},
        {"not on first, one-page report done", false, true, {1, 0, false, true, false}, true},
        {"not on first, page 2", false, true, {2, 0, false, false, false}, true},
        {"not on last, first pass, data ran out", true, false, {4, 0, false, true, false}, false},
        {"not on last, first pass, summary printing", true, false, {4, 0, false, false, true}, false},
        {"not on last, first pass, more to come", true, false, {4, 0, false, false, false}, true},
        {"not on last, second pass, last page", true, false, {3, 3, true, true, false}, false},
        {"not on last, second pass, page 2 of 3", true, false, {2, 3, true, false, false}, true},
    };
    auto *header = addBand<TppHeaderBand>();
    for (const PageCase &c : cases) {
        SCOPED_TRACE(c.what);
        header->SetPrintOnFirstPage(c.onFirst);
        header->SetPrintOnLastPage(c.onLast);
        EXPECT_EQ(header->PrintsOnPage(c.state), c.prints);
    }
    // A band that belongs to no report prints on no page, whatever the page state.
    TppFooterBand loose(&form);
    EXPECT_FALSE(loose.PrintsOnPage({2, 3, true, false, false}));
}

// The first-page and last-page flags set before AddBand survive it. Joining a report does not
// reset them to their defaults.
TEST_F(Bands, PrintOnFirstAndLastPageSetBeforeTheBandJoinsAReportAreKept)
{
    auto header = std::make_unique<TppHeaderBand>(&form);
    header->SetPrintOnFirstPage(false);
    header->SetPrintOnLastPage(false);
    TppHeaderBand *added = report->AddBand(std::move(header));
    EXPECT_FALSE(added->GetPrintOnFirstPage());
    EXPECT_FALSE(added->GetPrintOnLastPage());
}

// One AdjustStartingPosition scenario, all in thousandths of a millimetre. A position of 0 means
// no fixed print position.
struct PositionCase {
    const char *what;
    int32_t position, starting, pageBottom;
    TppPrintHeightType printHeight;
    int32_t startsAt;
    bool outOfSpace;
};

TEST_F(Bands, AFixedPrintPositionMovesTheBandOrSendsItToTheNextPage)
{
    // Worked case: a fixed position of 90000 plus the static height of 13229 ends past the page
    // bottom of 100000. The band therefore stays at 20000 and is marked out of space. A dynamic
    // band has no fixed extent to check, so it starts at 90000. A position above the current start
    // also sends the band to the next page.
    const PositionCase cases[] = {
        {"no fixed position", 0, 20000, 100000, phStatic, 20000, false},
        {"below the start and fits", 50000, 20000, 100000, phStatic, 50000, false},
        {"at the start", 20000, 20000, 100000, phStatic, 20000, false},
        {"above the start", 10000, 20000, 100000, phStatic, 20000, true},
        {"static band does not fit there", 90000, 20000, 100000, phStatic, 20000, true},
        {"dynamic band starts there anyway", 90000, 20000, 100000, phDynamic, 90000, false},
    };
    auto *header = addBand<TppHeaderBand>();
    for (const PositionCase &c : cases) {
        SCOPED_TRACE(c.what);
        header->SetmmPrintPosition(c.position);
        header->SetPrintHeight(c.printHeight);
        header->SetStartingPosition(c.starting);
        header->SetPageBottom(c.pageBottom);
        // Out-of-space and the position break are cleared for every case, because the previous
        // case may have left them set.
        header->SetOutOfSpace(false);
        header->SetPrintPositionBreak(false);
        header->AdjustStartingPosition();
        EXPECT_EQ(header->GetStartingPosition(), c.startsAt);
        EXPECT_EQ(header->GetOutOfSpace(), c.outOfSpace);
        if (c.outOfSpace) {
            // On the next page the band starts where it would without the position.
            header->SetOutOfSpace(false);
            header->SetStartingPosition(6350);
            header->AdjustStartingPosition();
            EXPECT_EQ(header->GetStartingPosition(), 6350);
            EXPECT_FALSE(header->GetOutOfSpace());
            EXPECT_FALSE(header->GetPrintPositionBreak());
        }
    }
}

// A fixed position that is not above the page bottom cannot be met on any page. It raises
// EPrintError with message 415 and a trailing full stop instead of marking the band out of space.
TEST_F(Bands, AFixedPrintPositionAtOrBelowThePageBottomIsAPrintError)
{
    auto *header = addBand<TppHeaderBand>();
    header->SetmmPrintPosition(100000);
    header->SetPageBottom(100000);
    try {
        header->AdjustStartingPosition();
        // Reached only if no exception was thrown.
        FAIL() << "no error";
    } catch (const EPrintError &e) {
        EXPECT_EQ(e.Message(), ppLoadStr(415) + QLatin1Char('.'));
    }
}

// A header's page bottom is the given bottom less its own offset: 200000 − 2000 = 198000. The
// footer's result ignores the argument and depends on the fixture's paper, less 6350. A column
// footer starts at the second position unless aligned to bottom, in which case it takes the first.
TEST_F(Bands, TheFooterSitsOnThePaperBottomWhateverTheOffset)
{
    auto *footer = addBand<TppFooterBand>();
    auto *header = addBand<TppHeaderBand>();
    header->SetmmBottomOffset(2000);
    EXPECT_EQ(header->CalcPageBottom(200000), 198000);
    EXPECT_EQ(footer->CalcPageBottom(200000), 279401 - 6350);
    auto *columnFooter = addBand<TppColumnFooterBand>();
    EXPECT_EQ(columnFooter->StartingPositionFor(250000, 120000), 120000);
    columnFooter->SetAlignToBottom(true);
    EXPECT_EQ(columnFooter->StartingPositionFor(250000, 120000), 250000);
}

// With no brush and no gradient a band has no background geometry. A solid brush yields a
// rectangle that starts at the print position rectangle's top-left and is as wide as the band,
// 203200.
TEST_F(Bands, ABackgroundIsPaintedOnlyWithASolidBrushOrAGradient)
{
    auto *header = addBand<TppHeaderBand>();
    header->SetPrintPosRect({6350, 10000, 209550, 30000});
    header->SetSpaceUsed(4000);
    EXPECT_FALSE(header->BackgroundGeometry(1).has_value());

    plat::Brush solid;
    solid.style = plat::Brush::bsSolid;
    solid.color = 0x00FFFF;
    header->Background().SetBrush(solid);
    std::optional<TppBackgroundGeometry> g = header->BackgroundGeometry(1);
    ASSERT_TRUE(g.has_value());
    EXPECT_EQ(g->Rect.Left, 6350);
    EXPECT_EQ(g->Rect.Top, 10000);
    EXPECT_EQ(g->Rect.Right, 6350 + 203200);
    // Static height example: 10000 + 13229 = 23229.
    EXPECT_EQ(g->Rect.Bottom, 10000 + 13229); // static: the band's height
    EXPECT_EQ(g->Brush.color, 0x00FFFFu);
    header->SetPrintHeight(phDynamic);
    // Once dynamic, the bottom follows the space used instead: 10000 + 4000 = 14000.
    EXPECT_EQ(header->BackgroundGeometry(1)->Rect.Bottom, 10000 + 4000); // dynamic: the space used

    // A clear brush alone would give no background, but a gradient still produces one.
    header->Background().SetBrush(plat::Brush{plat::clWhite, plat::Brush::bsClear});
    header->Background().Gradient().SetStyle(gsVertical);
    EXPECT_TRUE(header->BackgroundGeometry(1).has_value());
}

// The argument selects the detail instance. Odd instances 1 and 3 use Background1. Instance 2 uses
// the second background, which is left unset, so it paints nothing.
TEST_F(Bands, DetailInstancesAlternateBetweenTheirTwoBackgrounds)
{
    auto *detail = addBand<TppDetailBand>();
    detail->Background1().SetBrush(plat::Brush{0x0000FF, plat::Brush::bsSolid});
    ASSERT_TRUE(detail->BackgroundGeometry(1).has_value());
    EXPECT_EQ(detail->BackgroundGeometry(1)->Brush.color, 0x0000FFu);
    EXPECT_FALSE(detail->BackgroundGeometry(2).has_value());
    EXPECT_TRUE(detail->BackgroundGeometry(3).has_value());
}

// A band outside a report has width 0. Inside one it takes the page's printable width, 203200.
// With several columns the columnar detail narrows to the column width, 90000, while the header
// keeps the page width. A column width wider than the page (300000) falls back to the page width.
TEST_F(Bands, TheBandWidthFollowsThePageAndTheColumns)
{
    TppDetailBand loose(&form);
    EXPECT_EQ(loose.GetmmWidth(), 0);
    auto *detail = addBand<TppDetailBand>();
    auto *header = addBand<TppHeaderBand>();
    EXPECT_EQ(detail->GetmmWidth(), 203200);
    report->SetColumns(2);
    report->SetmmColumnWidth(90000);
    EXPECT_EQ(detail->GetmmWidth(), 90000);
    EXPECT_EQ(header->GetmmWidth(), 203200);
    report->SetmmColumnWidth(300000);
    EXPECT_EQ(detail->GetmmWidth(), 203200);
}

// DrawCommandCreate events sent by a component on the band are collected in arrival order.
// PageStart empties the list so that it only covers the page being built.
TEST_F(Bands, TheDrawCommandListHoldsOnlyTheCurrentPagesCommands)
{
    auto *detail = addBand<TppDetailBand>();
    auto *line = detail->AddObject(std::make_unique<TppLine>(&form));
    TppCommunicator first, second;
    auto created = [&](TppCommunicator *command) {
        TppParameterList params;
        params.Add(QStringLiteral("DrawCommand"), command);
        line->SendEventNotify(line, ppev::DrawCommandCreate, &params);
    };
    created(&first);
    created(&second);
    ASSERT_EQ(detail->GetDrawCommands().size(), 2u);
    EXPECT_EQ(detail->GetDrawCommands()[0], &first);
    detail->PageStart();
    EXPECT_TRUE(detail->GetDrawCommands().empty());
}

// Bands and their components belong to the report's owner, where the form finds them by name.
TEST_F(Bands, AddingMovesBandsAndComponentsToTheReportsOwner)
{
    plat::Component elsewhere;
    // The band is created under a different owner and moved to the report's form by AddBand.
    // AddObject moves the line in the same way.
    auto *header = report->AddBand(std::make_unique<TppHeaderBand>(&elsewhere));
    header->SetName(QStringLiteral("HeaderBand"));
    auto *line = header->AddObject(std::make_unique<TppLine>(&elsewhere));
    line->SetName(QStringLiteral("RuleLine"));
    EXPECT_EQ(header->Owner(), &form);
    EXPECT_EQ(line->Owner(), &form);
    EXPECT_EQ(form.FindComponent(QStringLiteral("HeaderBand")), header);
    // Lookup by name ignores case: "ruleline" finds RuleLine.
    EXPECT_EQ(form.FindComponent(QStringLiteral("ruleline")), line);
    // The old owner keeps no component once the move is done.
    EXPECT_EQ(elsewhere.ComponentCount(), 0);
}

// Group bands describe themselves with their group's number and what names its break: the
// field's alias, or the text for a break without a name.
TEST_F(Bands, AGroupBandsDescriptionNamesItsGroup)
{
    // The first group only exists so that the second has group number 1, the number shown in
    // brackets.
    report->AddGroup(std::make_unique<TppGroup>(&form));
    TppGroup *group = report->AddGroup(std::make_unique<TppGroup>(&form));
    // With no break name, the header text is string 192 and the footer text string 191, each
    // followed by "[1]: " and string 301.
    EXPECT_EQ(group->GetHeaderBand()->GetDescription(), ppLoadStr(192) + QStringLiteral("[1]: ") + ppLoadStr(301));
    EXPECT_EQ(group->GetFooterBand()->GetDescription(), ppLoadStr(191) + QStringLiteral("[1]: ") + ppLoadStr(301));
    group->SetBreakName(QStringLiteral("customer"));
    EXPECT_EQ(group->GetHeaderBand()->GetDescription(), ppLoadStr(192) + QStringLiteral("[1]: customer"));
}

// A detail band stores its own pipeline only when it differs from the report's. GetADataPipeline
// falls back to the report's pipeline when the band has none, as the header always does.
// Destroying the band's own pipeline clears the band's reference and resets the report.
TEST_F(Bands, ADetailBandMayReadItsOwnPipeline)
{
    auto *detail = addBand<TppDetailBand>();
    auto *header = addBand<TppHeaderBand>();
    TppDBPipeline reportPipeline(&form);
    auto own = std::make_unique<TppDBPipeline>(&form);
    report->SetDataPipeline(&reportPipeline);
    detail->SetDataPipeline(&reportPipeline); // the report's: nothing changes
    EXPECT_EQ(detail->GetDataPipeline(), nullptr);
    EXPECT_EQ(detail->GetADataPipeline(), &reportPipeline);
    EXPECT_EQ(header->GetADataPipeline(), &reportPipeline);
    detail->SetDataPipeline(own.get());
    EXPECT_EQ(detail->GetADataPipeline(), own.get());
    const int resets = report->resets;
    own.reset();
    EXPECT_EQ(detail->GetDataPipeline(), nullptr);
    EXPECT_EQ(detail->GetADataPipeline(), &reportPipeline);
    EXPECT_GT(report->resets, resets);
    // Detaches the report from the local pipeline before that pipeline goes out of scope.
    report->SetDataPipeline(nullptr);
}

// An assigned BeforePrint handler runs before any listener is told: it records "handler 0". Each
// Do* call sends exactly one event of its own, so the other three still notify listeners without
// any handler.
TEST_F(Bands, EventsFollowTheirHandlers)
{
    auto *header = addBand<TppHeaderBand>();
    EventRecorder listener{ppev::BandBeforePrint, ppev::BandAfterPrint, ppev::BandBeforeGenerate, ppev::BandAfterGenerate};
    header->AddEventNotify(&listener);
    std::vector<QString> order;
    header->BeforePrint = [&](TppBand *) { order.push_back(QStringLiteral("handler %1").arg(listener.received.size())); };
    header->DoBeforePrint();
    header->DoAfterPrint();
    header->DoBeforeGenerate();
    header->DoAfterGenerate();
    EXPECT_EQ(order, std::vector<QString>{QStringLiteral("handler 0")});
    ASSERT_EQ(listener.received.size(), 4u);
    EXPECT_EQ(listener.received[0].first, ppev::BandBeforePrint);
    EXPECT_EQ(listener.received[1].first, ppev::BandAfterPrint);
    EXPECT_EQ(listener.received[2].first, ppev::BandBeforeGenerate);
    EXPECT_EQ(listener.received[3].first, ppev::BandAfterGenerate);
}

TEST_F(Bands, ThePageStyleSelectsItsPages)
{
    auto *style = addBand<TppPageStyle>();
    // Setting valid pages switches the style to a page list. The list comes out sorted with no
    // duplicates: 1, 2, 3, 5, 7, 9. Page 8 is not among them.
    style->SetValidPages(QStringLiteral("5, 1-3; 9-7 x2"));
    EXPECT_EQ(style->GetPageSetting(), psPageList);
    EXPECT_EQ(style->GetPageList(), (QStringList{"1", "2", "3", "5", "7", "9"}));
    EXPECT_TRUE(style->PrintsOnPage(7, false, 0));
    EXPECT_FALSE(style->PrintsOnPage(8, false, 0));

    // The last-page setting uses only the second PrintsOnPage argument, so page 4 of 4 prints only
    // when that flag is true.
    style->SetPageSetting(psLastPage);
    EXPECT_FALSE(style->PrintsOnPage(4, false, 4));
    EXPECT_TRUE(style->PrintsOnPage(4, true, 4));
    style->SetPageSetting(psPageRange);
    style->SetStartPage(2);
    style->SetEndPage(3);
    EXPECT_TRUE(style->PrintsOnPage(3, false, 0));
    EXPECT_FALSE(style->PrintsOnPage(4, false, 0));
    style->SetPageSetting(psIncremental);
    EXPECT_FALSE(style->PrintsOnPage(1, false, 0));

    // Not while printing; then it also sorts before the other bands.
    auto *header = addBand<TppHeaderBand>();
    // While the report is not printing, the header sorts ahead of the page style.
    EXPECT_EQ(report->GetBands(0), header);
    // While printing, a new page setting is ignored and the style sorts before every other band.
    // Once printing ends the earlier order returns.
    report->SetPrinting(true);
    style->SetPageSetting(psFirstPage);
    EXPECT_EQ(style->GetPageSetting(), psIncremental);
    EXPECT_EQ(report->GetBands(0), style);
    report->SetPrinting(false);
    EXPECT_EQ(report->GetBands(0), header);
}

// Ranges are counted before they are listed: far too many pages is an error that leaves the
// selection as it was, at once; overlapping ranges count their pages once.
TEST_F(Bands, APageListNamingTooManyPagesIsRefusedBeforeItIsListed)
{
    // Limit worked through: "1, 2-100001" and "1-50001, 50001-100001" both name 100001 distinct
    // pages and are refused. The shared page 50001 is counted only once in the second. Refusing
    // leaves the text and the list exactly as they were. 100000 pages are accepted even when
    // ranges overlap.
    auto *style = addBand<TppPageStyle>();
    style->SetValidPages(QStringLiteral("2-4"));
    for (const char *pages : {"1-2000000000", "1, 2-100001", "1-50001, 50001-100001"})
        EXPECT_THROW(style->SetValidPages(QLatin1String(pages)), EFolvaneError) << pages;
    EXPECT_EQ(style->GetValidPages(), QStringLiteral("2-4"));
    EXPECT_EQ(style->GetPageList(), (QStringList{"2", "3", "4"}));
    style->SetValidPages(QStringLiteral("1-100000, 50-60, 100000"));
    EXPECT_EQ(style->GetPageList().size(), 100000);
}

} // namespace
