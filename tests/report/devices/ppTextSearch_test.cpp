#include "report/devices/ppTextSearch.h"

#include "platform/graphics/Screen.h"
#include "report/devices/ppDevScreen.h"
#include "report/engine/ppProd.h"
#include "report/publish/ppDrwCmdPage.h"
#include "report/publish/ppDrwCmdText.h"
#include "support/pageCacheTestEnv.h"

#include <QFontMetricsF>
#include <gtest/gtest.h>

#include <atomic>
#include <set>

namespace {

struct TextAt {
    QString Text;
    int32_t Left;
    int32_t Top;
    int32_t Width = 30000;
    TppTextAlignment Alignment = taLeftJustified;
};

std::unique_ptr<TppPage> pageOf(int32_t pageNo, int32_t last, const std::vector<TextAt> &texts)
{
    auto page = std::make_unique<TppPage>();
    page->PrinterSetup().SetmmPaperWidth(210000);
    page->PrinterSetup().SetmmPaperHeight(297000);
    page->SetAbsolutePageNo(pageNo);
    page->SetFinal(true);
    page->SetLastPage(pageNo == last);
    for (const TextAt &at : texts) {
        auto text = std::make_unique<TppDrawText>();
        text->SetText(at.Text);
        text->SetLeft(at.Left);
        text->SetTop(at.Top);
        text->SetWidth(at.Width);
        text->SetHeight(4233);
        text->SetTextAlignment(at.Alignment);
        text->Font().SetName(QStringLiteral("Arial"));
        text->Font().SetSize(10);
        page->AddDrawCommand(std::move(text));
    }
    return page;
}

// A String Sets-like page: per line a right-aligned number and a text, with the number's text
// split from its string as the report's two data texts are.
std::unique_ptr<TppPage> listPage(int32_t pageNo, int32_t last)
{
    std::vector<TextAt> texts;
    for (int row = 0; row < 5; ++row) {
        const int32_t top = 10000 + row * 4500;
        texts.push_back({QString::number(pageNo * 100 + row), 1323, top, 15875, taRightJustified});
        QString line = QStringLiteral("Row %1 of page %2").arg(row).arg(pageNo);
        // Hits on pages 1 (twice), 3 and 40, written as a user would not type them.
        if ((pageNo == 1 && row == 2) || (pageNo == 3 && row == 1) || (pageNo == 40 && row == 3))
            line = QStringLiteral("Date d'ÉCHÉANCE du paiement");
        if (pageNo == 1 && row == 4)
            line = QStringLiteral("échéance");
        texts.push_back({line, 34396, top, 167482});
    }
    return pageOf(pageNo, last, texts);
}

TEST(TextSearchPage, FindsAcrossCaseAccentsBlanksAndCommandsOfOneLine)
{
    // "Can" and "cel" touch: one word; "Save" and "As" are apart: two words; a line below is not
    // read on from the one above.
    const auto page = pageOf(1, 1, {{QStringLiteral("Can"), 10000, 10000, 8000},
                                    {QStringLiteral("cel"), 18000, 10000, 8000},
                                    {QStringLiteral("Save"), 40000, 10000, 10000},
                                    {QStringLiteral("As  file"), 60000, 10000, 20000},
                                    {QStringLiteral("Ärger"), 10000, 20000, 20000},
                                    {QStringLiteral("straße"), 40000, 20000, 20000}});
    const struct {
        const char *find;
        int hits;
        int boxes; // of the first hit
    } cases[] = {
        {"cancel", 1, 2},     {"CANCEL SAVE", 1, 3}, {"save as file", 1, 2}, {"save   as", 1, 2},
        {"arger", 1, 1},      {"ÄRGER", 1, 1},       {"Straße", 1, 1},       {"cel ärger", 0, 0},
        {"file arger", 0, 0}, {"", 0, 0},           {"   ", 0, 0},          {"a", 5, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.find);
        const std::vector<TppTextHit> hits = ppFindOnPage(*page, ppFoldForFind(QString::fromUtf8(c.find)));
        ASSERT_EQ(static_cast<int>(hits.size()), c.hits);
        if (c.hits > 0) {
            EXPECT_EQ(static_cast<int>(hits.front().Boxes.size()), c.boxes);
        }
    }
}

TEST(TextSearchPage, HitBoxesLieOverTheTextAsItsAlignmentPlacesIt)
{
    const auto page = pageOf(1, 1, {{QStringLiteral("1234"), 1323, 10000, 15875, taRightJustified},
                                    {QStringLiteral("Hello World"), 34396, 10000, 100000}});
    const std::vector<TppTextHit> number = ppFindOnPage(*page, ppFoldForFind(QStringLiteral("34")));
    ASSERT_EQ(number.size(), 1u);
    // The right-aligned number ends at its box's right edge: "34" too.
    const QRect box = number.front().Boxes.front();
    EXPECT_NEAR(box.right() + 1, 1323 + 15875, 150);
    EXPECT_GT(box.left(), 1323 + 15875 / 2);

    const std::vector<TppTextHit> world = ppFindOnPage(*page, ppFoldForFind(QStringLiteral("world")));
    ASSERT_EQ(world.size(), 1u);
    const QRect w = world.front().Boxes.front();
    // "Hello " lies before it, measured in the text's font (10 point is 3.53 mm high).
    EXPECT_GT(w.left(), 34396 + 7000);
    EXPECT_LT(w.right(), 34396 + 30000);
    EXPECT_EQ(w.top(), 10000);
    EXPECT_GT(w.height(), 3000);
    EXPECT_LE(w.height(), 4233);
}

// A report of `pages` list pages made on the worker; pages after `slowFrom` take a while each, so
// a search meets pages that are not made yet.
struct ListProducer {
    int32_t pages = 50;
    std::atomic<int32_t> made{0};
    std::atomic<int> slowMicroseconds{0};
    bool handsPages = false; // hands each page to the cache, as a report's batch does
    TppPageBatchRunner runner()
    {
        return [this](const TppPageBatchRequest &request, const std::atomic<bool> &stop, TppPageBatchSink &sink) {
            int32_t count = 0;
            for (int32_t n = request.PageRequested; n <= pages && !stop.load(); ++n) {
                if (const int wait = slowMicroseconds.load(); wait > 0)
                    std::this_thread::sleep_for(std::chrono::microseconds(wait));
                auto page = listPage(n, pages);
                page->SetAbsolutePageCount(pages);
                sink.PageMade(request, ppCachedPageInfo(*page), page->SaveToBinary(), handsPages ? page.get() : nullptr);
                made = std::max<int32_t>(made.load(), n);
                if (++count == request.PageIncrement)
                    return;
            }
        };
    }
};

class TextSearchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        plat::SetScreenPixelsPerInch(96);
        ppRegisterDrawCommandClasses();
        ASSERT_TRUE(FTemp.isValid());
    }
    void TearDown() override { plat::SetScreenPixelsPerInch(0); }

    std::unique_ptr<TppScrollableScreenDevice> device(ListProducer &producer, int32_t increment)
    {
        auto result = std::make_unique<TppScrollableScreenDevice>(nullptr, producer.runner());
        result->SetReport(&FReport);
        result->SetViewerSize(QSize(800, 600));
        result->SetPageIncrement(increment);
        result->RequestPages();
        EXPECT_TRUE(fvtest::pumpUntil([&] { return !result->GetGenerating(); }));
        return result;
    }

    TppProducer FReport;
    fvtest::PrivateTempFolder FTemp;
};

// Both ways a page is searched: read back from the cache, or on the worker as it is made.
class TextSearchWays : public TextSearchTest, public ::testing::WithParamInterface<bool> {};
INSTANTIATE_TEST_SUITE_P(ReadBackOrOnTheWorker, TextSearchWays, ::testing::Bool());

TEST_P(TextSearchWays, FindsHitsOnPagesNotMadeYetAsTheyAreMadeAndCountsThemOnceFinal)
{
    ListProducer producer;
    producer.handsPages = GetParam();
    auto screen = device(producer, 5);
    ASSERT_EQ(producer.made.load(), 5); // page 40 is not made yet
    producer.slowMicroseconds = 2000;

    TppTextSearch search(*screen);
    std::vector<int32_t> shown;
    search.OnCurrent = [&](const TppTextHit &hit) { shown.push_back(hit.PageNo); };
    search.Start(QStringLiteral("echeance"), 1);
    // Page 1 is made: its hit is current at once, before any event is served.
    ASSERT_EQ(shown, std::vector<int32_t>{1});
    EXPECT_EQ(search.CurrentNumber(), 1);
    EXPECT_FALSE(search.Final());

    ASSERT_TRUE(fvtest::pumpUntil([&] { return search.HitCount() >= 4; }));
    EXPECT_FALSE(search.Final()); // page 40 is still to come
    ASSERT_TRUE(fvtest::pumpUntil([&] { return search.Final(); }));
    EXPECT_EQ(search.HitCount(), 4);
    EXPECT_EQ(search.HitsOn(1).size(), 2u);
    EXPECT_EQ(search.HitsOn(40).size(), 1u);
    // Made in the background, not all at once before the first hit.
    EXPECT_EQ(producer.made.load(), 50);

    // Next and prior go through the hits in page order and wrap at the ends.
    const std::pair<bool, int32_t> steps[] = {{true, 1}, {true, 3}, {true, 40}, {true, 1}, {false, 40}, {false, 3}};
    std::vector<std::pair<int32_t, int32_t>> seen;
    for (auto [forward, page] : steps) {
        forward ? search.Next() : search.Prior();
        ASSERT_NE(search.Current(), nullptr);
        EXPECT_EQ(search.Current()->PageNo, page);
        seen.push_back({search.Current()->PageNo, search.CurrentNumber()});
    }
    EXPECT_EQ(seen.front(), (std::pair<int32_t, int32_t>{1, 2}));
    EXPECT_EQ(seen[2], (std::pair<int32_t, int32_t>{40, 4}));
    EXPECT_EQ(seen[3], (std::pair<int32_t, int32_t>{1, 1}));
}

TEST_F(TextSearchTest, StartsFromTheGivenPageWrapsToPageOneAndGoesToAHitStillToBeFound)
{
    ListProducer producer;
    auto screen = device(producer, 5);
    TppTextSearch search(*screen);
    std::vector<int32_t> shown;
    search.OnCurrent = [&](const TppTextHit &hit) { shown.push_back(hit.PageNo); };
    // From page 4: the next hit is on page 40, which is not made yet; Next waits for it.
    search.Start(QStringLiteral("ÉCHÉANCE DU"), 4);
    search.Next();
    ASSERT_TRUE(fvtest::pumpUntil([&] { return search.Final(); }));
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.front(), 40);
    EXPECT_EQ(search.HitCount(), 3); // page 1 once: "échéance" alone has no "du"
    EXPECT_EQ(search.CurrentNumber(), 3);
    // Searched from page 4 on and then from page 1: pages 1 to 3 were searched too.
    EXPECT_EQ(search.HitsOn(3).size(), 1u);

    // A text that is nowhere: final with no hit, and nothing is current.
    search.Start(QStringLiteral("zebra"), 1);
    ASSERT_TRUE(fvtest::pumpUntil([&] { return search.Final(); }));
    EXPECT_EQ(search.HitCount(), 0);
    EXPECT_EQ(search.Current(), nullptr);
    EXPECT_FALSE(search.Next());
}

TEST_F(TextSearchTest, StopsAtThePagesMadeWhenGenerationIsOffAndGoesOnWhenItIsOnAgain)
{
    ListProducer producer;
    auto screen = device(producer, 5);
    TppTextSearch search(*screen);
    search.SetGenerate(false);
    search.Start(QStringLiteral("echeance"), 1);
    fvtest::pumpUntil([] { return false; }, 200);
    EXPECT_EQ(producer.made.load(), 5);
    EXPECT_EQ(search.HitCount(), 3);
    EXPECT_FALSE(search.Final());
    search.SetGenerate(true);
    ASSERT_TRUE(fvtest::pumpUntil([&] { return search.Final(); }));
    EXPECT_EQ(search.HitCount(), 4);
}

} // namespace
