#include "EngineFixture.h"

#include "report/base/ppLanguage.h"
#include "report/model/ppStrtch.h"

#include <functional>

namespace {

using BandEngineTest = EngineFixture;

// Where a detail band lands when it starts a given distance above the page bottom: a title of
// the right height pushes it there on page 1 (no header or footer, so the page bottom is the
// paper's printable bottom).
struct FitCase {
    const char *name;
    TppPrintHeightType printHeight;
    int32_t spaceLeft; // between the band's start and the page bottom
    int32_t pageExpected;
};

class BandFits : public EngineFixture, public ::testing::WithParamInterface<FitCase> {};

TEST_P(BandFits, ToTheMicron)
{
    const FitCase &c = GetParam();
    auto *title = addBand<TppTitleBand>();
    title->SetmmHeight(kPageBottom - kBodyTop - c.spaceLeft);
    auto *detail = addBand<TppDetailBand>();
    detail->SetPrintHeight(c.printHeight);
    detail->SetmmHeight(10000);
    labelOn(detail, QStringLiteral("detail"), 0, 10000);
    report->SetAutoStop(true);

    request(psAll);

    const auto drawn = drawnPages();
    ASSERT_EQ(int(drawn.size()), c.pageExpected);
    const auto commands = commandsOf(*drawn.back(), detail);
    ASSERT_EQ(commands.size(), 1u);
    // A band that does not fit moves whole to the top of the next page.
    EXPECT_EQ(commands[0]->GetTop(), c.pageExpected == 1 ? kPageBottom - c.spaceLeft : kBodyTop);
    if (c.pageExpected == 2) {
        EXPECT_TRUE(commandsOf(*drawn.front(), detail).empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, BandFits,
                         ::testing::Values(FitCase{"StaticAt10mm", phStatic, 10000, 1},
                                           FitCase{"StaticAt9999", phStatic, 9999, 2},
                                           FitCase{"DynamicOneMicronPast", phDynamic, 9999, 1},
                                           FitCase{"DynamicTwoMicronsPast", phDynamic, 9998, 2}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(BandEngineTest, TextsThatDoNotFitMoveToTheNextPageWhileTheLineStays)
{
    // The String Sets detail band: a 3.704 mm line and 4.233 mm texts, 4 mm left on page 1.
    useRecords(2);
    auto *title = addBand<TppTitleBand>();
    title->SetmmHeight(kPageBottom - kBodyTop - 4000);
    auto *detail = addBand<TppDetailBand>();
    detail->SetPrintHeight(phDynamic);
    detail->SetmmHeight(4498);
    auto *line = addTo<TppLine>(detail, 0, 3704);
    line->SetPosition(lpBottom);
    recordNumberOn(detail, 265, 4233);
    labelOn(detail, QStringLiteral("lower"), 500, 4233);

    request(psAll);

    const auto drawn = drawnPages();
    ASSERT_EQ(drawn.size(), 2u);
    const auto first = commandsOf(*drawn[0], detail);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_NE(dynamic_cast<const TppDrawLine *>(first[0]), nullptr);
    EXPECT_EQ(first[0]->GetTop(), kPageBottom - 4000);

    // Page 2: the carried texts of record 1 moved up by the smallest top among them, then
    // record 2 whole: the record advanced only after its texts printed.
    EXPECT_EQ(textsOf(*drawn[1], detail), (QStringList{"1", "lower", "2", "lower"}));
    const auto second = commandsOf(*drawn[1], detail);
    ASSERT_GE(second.size(), 2u);
    EXPECT_EQ(second[0]->GetTop(), kBodyTop);
    EXPECT_EQ(second[1]->GetTop(), kBodyTop + 500 - 265);
    const int32_t continuation = kBodyTop + 500 - 265 + 4233;
    EXPECT_EQ(second[2]->GetTop(), continuation); // record 2's line starts below the continuation
}

TEST_F(BandEngineTest, PageLayoutOnEveryPage)
{
    // 150 records of 4.5 mm, 56 to a page: three pages with a header, a footer and the detail
    // between.
    useRecords(150);
    auto *header = addBand<TppHeaderBand>();
    header->SetPrintHeight(phDynamic);
    header->SetmmHeight(5556);
    labelOn(header, QStringLiteral("header"), 0, 5556);
    auto *detail = addBand<TppDetailBand>();
    detail->SetPrintHeight(phDynamic);
    detail->SetmmHeight(4500);
    detail->Background1().SetBrush(plat::Brush{plat::Color(0x00FFFF), plat::Brush::bsSolid});
    detail->Background2().SetBrush(plat::Brush{plat::Color(0xFFFF00), plat::Brush::bsSolid});
    recordNumberOn(detail, 0, 4500);
    auto *footer = addBand<TppFooterBand>();
    footer->SetmmHeight(5555);
    labelOn(footer, QStringLiteral("footer"), 0, 5555);

    request(psAll);

    const auto drawn = drawnPages();
    ASSERT_EQ(drawn.size(), 3u);
    QStringList numbers;
    for (const TppPage *page : drawn) {
        const auto head = commandsOf(*page, header);
        ASSERT_EQ(head.size(), 1u);
        EXPECT_EQ(head[0]->GetTop(), kBodyTop);
        // The footer's top is the paper height minus the bottom margin minus its height,
        // whatever the details used.
        const auto foot = commandsOf(*page, footer);
        ASSERT_EQ(foot.size(), 1u);
        EXPECT_EQ(foot[0]->GetTop(), kPageBottom - 5555);
        // Each detail instance paints its background before its text.
        const auto details = commandsOf(*page, detail);
        ASSERT_FALSE(details.empty());
        for (size_t i = 0; i + 1 < details.size(); i += 2) {
            EXPECT_NE(dynamic_cast<const TppDrawShape *>(details[i]), nullptr);
            EXPECT_EQ(details[i]->GetTop(), details[i + 1]->GetTop());
            EXPECT_EQ(details[i]->GetHeight(), 4500);
        }
        EXPECT_LE(details.back()->GetTop() + details.back()->GetHeight(), kPageBottom - 5555);
        numbers << textsOf(*page, detail);
    }
    QStringList expected;
    for (int i = 1; i <= 150; ++i)
        expected << QString::number(i);
    EXPECT_EQ(numbers, expected);
}

TEST_F(BandEngineTest, ADynamicBandIsAsHighAsItsLowestComponentPlusItsBottomOffset)
{
    for (const bool visible : {true, false}) {
        SCOPED_TRACE(visible ? "visible component" : "no visible component");
        pages.clear();
        engine = nullptr;
        report = std::make_unique<TestReport>(&form);
        ppSetLetterPage(*report);
        useRecords(2);
        auto *detail = addBand<TppDetailBand>();
        detail->SetPrintHeight(phDynamic);
        detail->SetmmHeight(9000);
        detail->SetmmBottomOffset(1000);
        labelOn(detail, QStringLiteral("detail"), 2000, 3000)->SetVisible(visible);
        auto *summary = addBand<TppSummaryBand>();
        labelOn(summary, QStringLiteral("summary"), 0, 4000);

        request(psAll);

        ASSERT_EQ(drawnPages().size(), 1u);
        const auto after = commandsOf(*drawnPages()[0], summary);
        ASSERT_EQ(after.size(), 1u);
        EXPECT_EQ(after[0]->GetTop(), kBodyTop + 2 * (visible ? 2000 + 3000 + 1000 : 1000));
    }
}

TEST_F(BandEngineTest, BandsPerRecordPrintsEachRecordThatOften)
{
    useRecords(3);
    auto *detail = addBand<TppDetailBand>();
    detail->SetmmHeight(4500);
    detail->SetBandsPerRecord(2);
    recordNumberOn(detail, 0, 4500);

    request(psAll);

    ASSERT_EQ(drawnPages().size(), 1u);
    EXPECT_EQ(textsOf(*drawnPages()[0], detail), (QStringList{"1", "1", "2", "2", "3", "3"}));
}

TEST_F(BandEngineTest, AutoStopPrintsTheDetailBandOnceEvenWithAPipeline)
{
    useRecords(3);
    EXPECT_FALSE(report->GetAutoStop());
    report->SetAutoStop(true);
    auto *detail = numberedDetail();

    request(psAll);

    ASSERT_EQ(drawnPages().size(), 1u);
    EXPECT_EQ(textsOf(*drawnPages()[0], detail), QStringList{"1"});
}

TEST_F(BandEngineTest, AFixedPositionAlreadyPassedPrintsWhereTheBandIsInsteadOfAnEmptyPage)
{
    auto *header = addBand<TppHeaderBand>();
    header->SetmmHeight(50000);
    labelOn(header, QStringLiteral("header"), 0, 10000);
    auto *detail = addBand<TppDetailBand>();
    detail->SetmmHeight(10000);
    detail->SetmmPrintPosition(20000); // inside the header on every page
    labelOn(detail, QStringLiteral("detail"), 0, 10000);
    report->SetAutoStop(true);

    request(psAll);

    ASSERT_EQ(drawnPages().size(), 1u);
    const auto commands = commandsOf(*drawnPages()[0], detail);
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0]->GetTop(), kBodyTop + 50000);
}

// A stretching component of numbered 5 mm lines; each part it prints reads "first-last".
class LineList : public TppStretchable {
public:
    using TppStretchable::TppStretchable;
    ~LineList() override { BeforeDestruction(); }
    int32_t lines = 0;

protected:
    bool LayoutContent(int32_t from, int32_t available, int32_t &to, int32_t &height) override
    {
        to = std::min(lines, from + available / 5000);
        height = (to - from) * 5000;
        return to == lines;
    }
    std::unique_ptr<TppDrawCommand> CreateDrawCommand() override
    {
        auto text = std::make_unique<TppDrawText>();
        text->SetText(QStringLiteral("%1-%2").arg(GetPrintedFrom() + 1).arg(GetPrintedTo()));
        text->SetTop(GetPrintPosRect().Top);
        text->SetHeight(GetSpaceUsed());
        return text;
    }
};

TEST_F(BandEngineTest, AStretchingComponentContinuesOnTheNextPageWithWhatShiftsBelowIt)
{
    // 60 lines per record; 53 fit on an empty page body.
    useRecords(2);
    auto *detail = addBand<TppDetailBand>();
    detail->SetPrintHeight(phDynamic);
    detail->SetmmHeight(9000);
    auto *list = addTo<LineList>(detail, 0, 5000);
    list->lines = 60;
    list->SetStretch(true);
    auto *after = labelOn(detail, QStringLiteral("after"), 5000, 4000);
    after->SetShiftWithParent(true);

    request(psAll);

    QStringList described;
    for (const TppPage *page : drawnPages())
        described << textsOf(*page, detail).join(QLatin1Char(' '));
    EXPECT_EQ(described, (QStringList{"1-53", "54-60 after 1-45", "46-60 after"}));
    // The label keeps its designed distance below the lines that printed.
    const auto second = commandsOf(*drawnPages()[1], detail);
    ASSERT_EQ(second.size(), 3u);
    EXPECT_EQ(second[0]->GetTop(), kBodyTop);
    EXPECT_EQ(second[1]->GetTop(), kBodyTop + 7 * 5000);

    // Made again from the state cache, the middle page continues exactly where it did.
    pages.clear();
    request(psSinglePage, 2);
    ASSERT_EQ(drawnPages().size(), 1u);
    EXPECT_EQ(textsOf(*drawnPages()[0], detail).join(QLatin1Char(' ')), QStringLiteral("54-60 after 1-45"));
}

// The texts of every drawn page, page by page: "title 1 2 3 | summary".
struct OwnPageCase {
    const char *name;
    bool titleNewPage;
    bool summaryNewPage;
    const char *expected;
};

class PagesOfTheirOwn : public EngineFixture, public ::testing::WithParamInterface<OwnPageCase> {};

TEST_P(PagesOfTheirOwn, TitleAndSummary)
{
    const OwnPageCase &c = GetParam();
    useRecords(3);
    auto *title = addBand<TppTitleBand>();
    title->SetNewPage(c.titleNewPage);
    labelOn(title, QStringLiteral("title"), 0, 4000);
    numberedDetail();
    auto *summary = addBand<TppSummaryBand>();
    summary->SetNewPage(c.summaryNewPage);
    labelOn(summary, QStringLiteral("summary"), 0, 4000);
    // The column footer closes every page's column, above the page footer.
    auto *columnFooter = addBand<TppColumnFooterBand>();
    columnFooter->SetmmHeight(3000);
    labelOn(columnFooter, QStringLiteral("end"), 0, 3000);

    request(psAll);

    QStringList described;
    for (const TppPage *page : drawnPages()) {
        described << textsOf(*page).join(QLatin1Char(' '));
        const auto footer = commandsOf(*page, columnFooter);
        ASSERT_EQ(footer.size(), 1u);
    }
    EXPECT_EQ(described.join(QStringLiteral(" | ")), QString::fromLatin1(c.expected));
}

INSTANTIATE_TEST_SUITE_P(Cases, PagesOfTheirOwn,
                         ::testing::Values(OwnPageCase{"Neither", false, false, "title 1 2 3 summary end"},
                                           OwnPageCase{"Title", true, false, "title end | 1 2 3 summary end"},
                                           OwnPageCase{"Summary", false, true, "title 1 2 3 end | summary end"},
                                           OwnPageCase{"Both", true, true, "title end | 1 2 3 end | summary end"}),
                         [](const auto &info) { return std::string(info.param.name); });

// Bands that can never fit stop the run with the library's message after at most three empty
// pages, instead of feeding pages for ever.
struct NeverFits {
    const char *name;
    std::function<void(EngineFixture &, TppDetailBand &, TppFooterBand &)> setUp;
};

class BandThatNeverFits : public EngineFixture, public ::testing::WithParamInterface<NeverFits> {
public:
    using EngineFixture::addBand;
    using EngineFixture::labelOn;
};

TEST_P(BandThatNeverFits, StopsWithAPrintError)
{
    useRecords(5);
    auto *detail = addBand<TppDetailBand>();
    detail->SetmmHeight(4500);
    auto *footer = addBand<TppFooterBand>();
    footer->SetmmHeight(5000);
    GetParam().setUp(*this, *detail, *footer);

    try {
        request(psAll);
        FAIL() << "generation did not stop";
    } catch (const EPrintError &error) {
        EXPECT_EQ(error.Message(), ppLoadStr(1023) + QStringLiteral("\n\n") + ppLoadStr(44));
        EXPECT_EQ(ppLoadStr(44), QStringLiteral("Band height cannot exceed page height."));
    }
    EXPECT_LE(pages.size(), 3u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BandThatNeverFits,
    ::testing::Values(
        NeverFits{"StaticTallerThanTheBody",
                  [](EngineFixture &, TppDetailBand &detail, TppFooterBand &) {
                      detail.SetmmHeight(kPageBottom - kBodyTop - 5000 + 1);
                  }},
        NeverFits{"DynamicWithATallComponent",
                  [](EngineFixture &f, TppDetailBand &detail, TppFooterBand &) {
                      detail.SetPrintHeight(phDynamic);
                      static_cast<BandThatNeverFits &>(f).labelOn(&detail, QStringLiteral("tall"), 0,
                                                                  kPageBottom - kBodyTop);
                  }},
        NeverFits{"FooterTallerThanThePage",
                  [](EngineFixture &, TppDetailBand &, TppFooterBand &footer) { footer.SetmmHeight(279401); }},
        NeverFits{"HeaderTallerThanTheBody",
                  [](EngineFixture &f, TppDetailBand &, TppFooterBand &) {
                      static_cast<BandThatNeverFits &>(f).addBand<TppHeaderBand>()->SetmmHeight(kPageBottom - kBodyTop);
                  }}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
