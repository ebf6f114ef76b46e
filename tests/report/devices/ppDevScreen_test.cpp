#include "report/devices/ppDevScreen.h"

#include "platform/graphics/Screen.h"
#include "support/numberedPage.h"
#include "support/pageCacheTestEnv.h"
#include "report/engine/ppProd.h"
#include "report/engine/ppReport.h"
#include "report/publish/ppDrwCmdPage.h"
#include "report/publish/ppDrwCmdText.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <cmath>
#include <mutex>
#include <thread>

namespace {

// Page n on A4 (or the given paper), one text "page n", with a link on page 1; it carries the
// report's page count.
std::unique_ptr<TppPage> screenPage(int32_t n, int32_t last, int32_t width = 210000, int32_t height = 297000)
{
    auto page = fvtest::numberedPage(n, last, QStringLiteral("https://example.org/"), width, height);
    page->SetAbsolutePageCount(last);
    return page;
}

// A report of `pages` pages made on the worker without an engine; counts its batches and the pages
// it made. A two-pass report's pages carry the page count its first pass found.
struct ScreenProducer {
    int32_t pages = 1000;
    int32_t width = 210000;
    int32_t height = 297000;
    bool twoPass = false;
    bool handsPages = false; // hands each page to the cache, as a report's batch does
    std::atomic<int> batches{0};
    std::atomic<int> made{0};
    TppPageBatchRunner runner()
    {
        return [this](const TppPageBatchRequest &request, const std::atomic<bool> &stop, TppPageBatchSink &sink) {
            ++batches;
            int32_t made = 0;
            for (int32_t n = request.PageRequested; n <= pages && !stop.load(); ++n) {
                auto page = screenPage(n, pages, width, height);
                if (twoPass)
                    page->SetPassSetting(psTwoPass);
                ++this->made;
                sink.PageMade(request, ppCachedPageInfo(*page), page->SaveToBinary(), handsPages ? page.get() : nullptr);
                if (++made == request.PageIncrement)
                    return;
            }
        };
    }
};

using fvtest::pumpUntil;

// A drawer whose drawings are empty: for tests of when the worker draws and hands drawings over.
TppPageDrawer emptyDrawer()
{
    TppPageDrawer drawer;
    drawer.Draw = [](TppPage &) { return std::make_shared<const TppDrawnPage>(); };
    return drawer;
}

class ScreenDeviceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        plat::SetScreenPixelsPerInch(96);
        ppRegisterDrawCommandClasses();
        ASSERT_TRUE(FTemp.isValid());
    }
    void TearDown() override
    {
        plat::SetScreenPixelsPerInch(0);
    }
    // A scrollable device showing the producer's pages, the first batch generated.
    std::unique_ptr<TppScrollableScreenDevice> device(ScreenProducer &producer, TppPageDisplayType display,
                                                      QSize viewer = QSize(800, 600))
    {
        auto result = std::make_unique<TppScrollableScreenDevice>(nullptr, producer.runner());
        result->SetReport(&FReport);
        result->SetViewerSize(viewer);
        result->SetPageDisplay(display);
        result->RequestPages();
        EXPECT_TRUE(pumpUntil([&] { return !result->GetGenerating(); }));
        return result;
    }

    TppProducer FReport; // only carries the publisher; the producer makes the pages
    fvtest::PrivateTempFolder FTemp;
};

} // namespace

// Every zoom setting on every viewer size, for ordinary and absurd paper: a finite zoom above 0,
// and an image of the viewer's size only, whatever the zoom and paper.
TEST_F(ScreenDeviceTest, ZoomIsFiniteAndPositiveAndImagesStayViewerSizedForEveryViewerAndSetting)
{
    const QSize viewers[] = {QSize(0, 0), QSize(1, 1), QSize(800, 600), QSize(7680, 4320)};
    const TppZoomSettingType settings[] = {zsWholePage, zsPageWidth, zs100Percent, zsPercentage};
    const QSize papers[] = {QSize(794, 1123), QSize(0, 0), QSize(1, 200000), QSize(200000, 1)};
    for (QSize viewer : viewers)
        for (TppZoomSettingType setting : settings)
            for (QSize paper : papers)
                for (int32_t percentage : {-5, 0, 10, 100, 400}) {
                    SCOPED_TRACE(QStringLiteral("viewer %1x%2 setting %3 paper %4x%5 percentage %6")
                                     .arg(viewer.width()).arg(viewer.height()).arg(setting)
                                     .arg(paper.width()).arg(paper.height()).arg(percentage).toStdString());
                    const int32_t scrollable = ppScrollableZoom(setting, percentage, paper.width(), paper.height(), 30, viewer);
                    EXPECT_GE(scrollable, ppMinCalculatedZoom);
                    EXPECT_LE(scrollable, ppMaxCalculatedZoom);
                    const TppSinglePageZoom single = ppSinglePageZoom(setting, percentage, paper, viewer, 96);
                    EXPECT_GE(single.Zoom, ppMinCalculatedZoom);
                    EXPECT_LE(single.Zoom, ppMaxCalculatedZoom);
                    EXPECT_GE(single.ImageSize.width(), std::max(viewer.width(), 1));
                    if (setting == zsPercentage) {
                        EXPECT_EQ(scrollable, std::clamp(percentage, 25, 250));
                        EXPECT_EQ(single.Zoom, std::clamp(percentage, 25, 250));
                    }
                }

    // Whole page: the factor is the smaller of width and height fit (A4 at 96 ppi, dead space 30).
    // The largest whole percent that fits: 600 / 1185 is 50.6 %, and 51 % would not fit.
    EXPECT_EQ(ppScrollableZoom(zsWholePage, 100, 796, 1125, 30, QSize(800, 600)), 50);
    EXPECT_EQ(ppScrollableZoom(zsPageWidth, 100, 796, 1125, 30, QSize(800, 600)), 93); // 800 / 856

    // Both devices render a huge paper at the largest zoom into the viewer's image only.
    for (QSize viewer : {QSize(0, 0), QSize(1, 1), QSize(800, 600)}) {
        ScreenProducer producer;
        producer.pages = 2;
        producer.width = 5000000; // five metres
        producer.height = 5000000;
        auto scrollable = device(producer, pdSingle, viewer);
        scrollable->SetZoomPercentage(250);
        scrollable->SetDevicePixelRatio(2.0);
        const QImage image = scrollable->PageImage();
        EXPECT_EQ(image.size(), QSize(std::max(viewer.width(), 1) * 2, std::max(viewer.height(), 1) * 2));
        EXPECT_LE(scrollable->Renderer().ImageCache().GetBytes(), TppPageRenderer::MaxPageBytes);

        TppScreenDevice single;
        single.SetViewerSize(viewer);
        single.SetZoomPercentage(250);
        auto page = screenPage(1, 1, 5000000, 5000000);
        single.SetPageSetting(psAll);
        single.ReceivePage(*page);
        EXPECT_EQ(single.GetCalculatedZoom(), 250);
        EXPECT_EQ(single.PageImage().size(), QSize(std::max(viewer.width(), 1), std::max(viewer.height(), 1)));
    }
}

// A fitted zoom leaves nothing to scroll, whatever the viewer's size: at Whole Page the page shown
// on its own (one or two up) fits the viewer both ways, at Page Width across.
TEST_F(ScreenDeviceTest, FittedZoomsLeaveNothingToScroll)
{
    QStringList overflows;
    const auto check = [&](const char *what, QSize viewer, QSize content, bool bothWays) {
        if (content.width() > viewer.width() || (bothWays && content.height() > viewer.height()))
            overflows << QStringLiteral("%1 in %2x%3: %4x%5").arg(QLatin1String(what)).arg(viewer.width()).arg(viewer.height())
                             .arg(content.width()).arg(content.height());
    };
    ScreenProducer producer;
    producer.pages = 4;
    for (TppPageDisplayType display : {pdSingle, pdTwoUp}) {
        auto screen = device(producer, display);
        for (int width = 300; width <= 1400; width += 37)
            for (int height = 200; height <= 1100; height += 29) {
                const QSize viewer(width, height);
                screen->SetViewerSize(viewer);
                screen->SetZoomSetting(zsWholePage);
                check(display == pdSingle ? "whole page" : "whole page two up", viewer, screen->ContentSize(), true);
                screen->SetZoomSetting(zsPageWidth);
                check(display == pdSingle ? "page width" : "page width two up", viewer, screen->ContentSize(), false);
            }
    }
    // The single-page device's image is the box itself.
    for (QSize paper : {QSize(794, 1123), QSize(1123, 794)})
        for (int width = 300; width <= 1400; width += 37)
            for (int height = 200; height <= 1100; height += 29) {
                const QSize box(width, height);
                check("single page device, whole page", box, ppSinglePageZoom(zsWholePage, 100, paper, box, 96).ImageSize, true);
                check("single page device, page width", box, ppSinglePageZoom(zsPageWidth, 100, paper, box, 96).ImageSize, false);
            }
    EXPECT_TRUE(overflows.isEmpty()) << overflows.size() << " overflow, first: " << overflows.mid(0, 5).join(QStringLiteral("; ")).toStdString();
}

TEST_F(ScreenDeviceTest, ZoomPercentageIsClampedAndSwitchesTheSetting)
{
    TppScreenDevice single;
    for (auto [given, kept] : {std::pair{10, 25}, {400, 250}, {120, 120}}) {
        single.SetZoomSetting(zsWholePage);
        single.SetZoomPercentage(given);
        EXPECT_EQ(single.GetZoomPercentage(), kept);
        EXPECT_EQ(single.GetZoomSetting(), zsPercentage);
    }
}

// Where pages go in each display: their row and column, and the page of each cell.
TEST_F(ScreenDeviceTest, TheGridPlacesPagesByDisplay)
{
    struct Case {
        TppPageDisplayType display;
        int32_t page;
        int32_t gridRow; // 0: not laid out while page 1 is current
        int32_t column;
    };
    const Case cases[] = {
        {pdSingle, 1, 1, 1},          {pdSingle, 2, 0, 1},
        {pdTwoUp, 1, 1, 1},           {pdTwoUp, 2, 1, 2},          {pdTwoUp, 3, 0, 1},
        {pdContinuous, 5, 5, 1},      {pdContinuousTwoUp, 5, 3, 1}, {pdContinuousTwoUp, 6, 3, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "display " << c.display << " page " << c.page);
        TppPageGrid grid;
        grid.SetPageDisplay(c.display);
        for (int32_t n = 1; n <= 6; ++n)
            grid.AddPage(n, QSize(100 + n, 200));
        EXPECT_EQ(grid.GridRowOf(c.page), c.gridRow);
        EXPECT_EQ(grid.ColumnOf(c.page), c.column);
        if (c.gridRow) {
            EXPECT_EQ(grid.PageAt(c.gridRow, c.column), c.page);
        }
    }
    // Columns take the widest page plus 2 and never shrink; rows likewise.
    TppPageGrid grid;
    grid.SetPageDisplay(pdContinuousTwoUp);
    grid.AddPage(1, QSize(300, 400));
    grid.AddPage(3, QSize(100, 100));
    grid.AddPage(2, QSize(200, 500));
    EXPECT_EQ(grid.Columns()[0].Width, 302);
    EXPECT_EQ(grid.Columns()[1].Left, 302);
    EXPECT_EQ(grid.Rows()[0].Height, 502);
    EXPECT_EQ(grid.Rows()[1].Top, 502);
    EXPECT_EQ(grid.GetHeight(), 502 + 102);
}

// A 1,000-page report in continuous two-up: scrolling to the end of what is there asks for the
// next batch once; GotoPage 0, -5 and 2^31-1 each land on a valid page with nothing pending.
TEST_F(ScreenDeviceTest, ContinuousTwoUpScrollsBatchByBatchAndGotoPageLandsOnValidPages)
{
    ScreenProducer producer;
    auto screen = device(producer, pdContinuousTwoUp);
    screen->SetZoomSetting(zsPageWidth);
    ASSERT_EQ(screen->Cache().PageCount(), 100);
    EXPECT_EQ(producer.batches.load(), 1);

    // To the bottom of what is there: one request, however often the screen is painted meanwhile.
    screen->SetScrollPos(QPoint(0, INT_MAX));
    screen->PageImage();
    screen->PageImage();
    EXPECT_TRUE(screen->GetGenerating());
    ASSERT_TRUE(pumpUntil([&] { return !screen->GetGenerating(); }));
    EXPECT_EQ(producer.batches.load(), 2);
    EXPECT_EQ(screen->Cache().PageCount(), 200);

    // Keep scrolling to the end until the report is complete.
    while (!screen->Cache().LastPageReceived()) {
        screen->SetScrollPos(QPoint(0, INT_MAX));
        screen->PageImage();
        ASSERT_TRUE(pumpUntil([&] { return !screen->GetGenerating(); }));
    }
    EXPECT_EQ(screen->Cache().PageCount(), 1000);

    for (auto [asked, landed] : {std::pair{0, 1}, {-5, 1}, {INT32_MAX, 1000}, {501, 501}}) {
        SCOPED_TRACE(asked);
        screen->GotoPage(asked);
        ASSERT_TRUE(pumpUntil([&] { return screen->GetPendingPageNo() == 0 && !screen->GetGenerating(); }));
        EXPECT_EQ(screen->AbsolutePageNo(), landed);
        screen->PageImage();
        ASSERT_FALSE(screen->ScreenInfo().Pages.empty());
        EXPECT_NE(std::find(screen->ScreenInfo().Pages.begin(), screen->ScreenInfo().Pages.end(), landed),
                  screen->ScreenInfo().Pages.end());
    }
}

// Navigating beyond what is generated waits for the page; LastPage generates the rest first.
TEST_F(ScreenDeviceTest, NavigationBeyondTheCacheWaitsForThePage)
{
    ScreenProducer producer;
    auto screen = device(producer, pdTwoUp);
    screen->PageImage();
    screen->NextPage();
    EXPECT_EQ(screen->AbsolutePageNo(), 3); // two-up steps by two

    screen->GotoPage(2147483647);
    EXPECT_EQ(screen->GetPendingPageNo(), 2147483647);
    screen->GotoPage(5); // ignored while a navigation waits
    ASSERT_TRUE(pumpUntil([&] { return screen->GetPendingPageNo() == 0; }));
    EXPECT_EQ(screen->AbsolutePageNo(), 1000);
    EXPECT_TRUE(screen->Cache().LastPageReceived());

    ScreenProducer second;
    auto other = device(second, pdSingle);
    other->LastPage();
    EXPECT_NE(other->GetPendingPageNo(), 0);
    ASSERT_TRUE(pumpUntil([&] { return other->GetPendingPageNo() == 0; }));
    EXPECT_EQ(other->AbsolutePageNo(), 1000);
    other->PriorPage();
    EXPECT_EQ(other->AbsolutePageNo(), 999);
    other->FirstPage();
    other->PriorPage();
    EXPECT_EQ(other->AbsolutePageNo(), 1);

    other->SetPageIncrement(0);
    EXPECT_EQ(other->GetPageIncrement(), 1);
    other->SetPageIncrement(1 << 30);
    EXPECT_EQ(other->GetPageIncrement(), 10000);
}

// Once the report has counted its pages (a two-pass report after its first pass), its engine
// starts at any page: End and GotoPage make the screenful they show, not every page before it;
// the whole report is laid out, and pages scrolled onto the screen are made when they show, a
// batch from the first of them.
TEST_F(ScreenDeviceTest, OnceThePagesAreCountedNavigationMakesOnlyTheScreenfulItShows)
{
    ScreenProducer producer;
    producer.twoPass = true;
    auto screen = device(producer, pdSingle);
    ASSERT_EQ(producer.made.load(), 100);
    screen->PageImage();

    screen->LastPage();
    ASSERT_TRUE(pumpUntil([&] { return screen->GetPendingPageNo() == 0 && !screen->GetGenerating(); }));
    EXPECT_EQ(screen->AbsolutePageNo(), 1000);
    EXPECT_EQ(producer.made.load(), 101);
    EXPECT_FALSE(screen->Cache().GetPage(999));

    screen->GotoPage(500);
    ASSERT_TRUE(pumpUntil([&] { return screen->GetPendingPageNo() == 0 && !screen->GetGenerating(); }));
    EXPECT_EQ(screen->AbsolutePageNo(), 500);
    EXPECT_EQ(producer.made.load(), 102);

    // Continuous: every page has its place; the pages coming onto the screen are made then.
    screen->SetPageDisplay(pdContinuous);
    EXPECT_EQ(screen->Grid().GetPageCount(), 1000);
    EXPECT_EQ(screen->Grid().Rows().size(), 1000u);
    screen->SetZoomSetting(zsPageWidth);
    screen->SetScrollPos(QPoint(0, screen->Grid().ScaledTop(700) - 300));
    screen->PageImage();
    ASSERT_TRUE(pumpUntil([&] { return !screen->GetGenerating(); }));
    screen->PageImage();
    const std::vector<int32_t> shown = screen->ScreenInfo().Pages;
    EXPECT_EQ(shown, (std::vector<int32_t>{699, 700}));
    EXPECT_EQ(producer.made.load(), 202);
    EXPECT_FALSE(screen->Cache().GetPage(698));
    EXPECT_TRUE(screen->Cache().GetPage(798));
    EXPECT_FALSE(screen->Cache().GetPage(799));
}

// Painting again at the same zoom renders nothing anew: the pages on screen stay in the image
// cache (25 % two-up shows many pages at once).
TEST_F(ScreenDeviceTest, RepaintsReuseTheRenderedPagesOnScreen)
{
    ScreenProducer producer;
    producer.pages = 40;
    auto screen = device(producer, pdContinuousTwoUp, QSize(1200, 900));
    screen->SetZoomPercentage(25);
    screen->PageImage();
    const int64_t rendered = screen->Renderer().GetRenderCount();
    const size_t visible = screen->ScreenInfo().Pages.size();
    EXPECT_GE(visible, 6u);
    EXPECT_EQ(rendered, static_cast<int64_t>(visible));
    screen->PageImage();
    EXPECT_EQ(screen->Renderer().GetRenderCount(), rendered);

    // A small budget still keeps every page on screen.
    TppPageImageCache cache(1000);
    cache.Add(1, QImage(20, 20, QImage::Format_ARGB32), {1, 2});
    cache.Add(2, QImage(20, 20, QImage::Format_ARGB32), {1, 2});
    cache.Add(3, QImage(20, 20, QImage::Format_ARGB32), {2, 3});
    EXPECT_FALSE(cache.Find(1));
    EXPECT_TRUE(cache.Find(2));
    EXPECT_TRUE(cache.Find(3));
}

// The worker draws the first screenful of a batch as the screen draws it: such a page shows without
// being drawn here, pixel for pixel as drawn here; after a zoom change it is drawn here again.
TEST_F(ScreenDeviceTest, TheWorkerDrawsTheNextScreenfulAsTheScreenDraws)
{
    ScreenProducer producer;
    producer.pages = 50;
    producer.handsPages = true;
    TppScrollableScreenDevice screen(nullptr, producer.runner());
    screen.SetReport(&FReport);
    screen.SetViewerSize(QSize(800, 600));
    screen.SetPageIncrement(5);
    screen.RequestPages();
    ASSERT_TRUE(pumpUntil([&] { return !screen.GetGenerating(); }));
    screen.SetZoomSetting(zs100Percent);
    screen.PageImage(); // page 1: its batch was asked for before the zoom was known
    const int64_t rendered = screen.Renderer().GetRenderCount();

    screen.GotoPage(30);
    ASSERT_TRUE(pumpUntil([&] { return !screen.GetGenerating() && screen.GetPendingPageNo() == 0; }));
    ASSERT_EQ(screen.AbsolutePageNo(), 30);
    screen.PageImage();
    EXPECT_EQ(screen.Renderer().GetRenderCount(), rendered);
    const QImage *drawn = screen.Renderer().ImageCache().Find(30);
    ASSERT_TRUE(drawn);
    const std::unique_ptr<TppPage> copy = screen.Cache().GetPage(30);
    ASSERT_TRUE(copy);
    EXPECT_TRUE(*drawn == screen.Renderer().RenderPage(*copy));

    screen.SetZoomPercentage(50);
    screen.PageImage();
    EXPECT_EQ(screen.Renderer().GetRenderCount(), rendered + 2); // the comparison's and page 30's
}

// The worker draws each page into a bitmap made ready while the last one was shown: what it draws
// there is what a fresh bitmap shows, also when the paper changes size from page to page.
TEST_F(ScreenDeviceTest, PagesDrawnIntoTheReadiedBitmapMatchFreshOnesAsThePaperChanges)
{
    const QSize papers[] = {{210000, 297000}, {210000, 297000}, {148000, 105000}, {148000, 105000}, {210000, 297000}};
    TppPageRenderer renderer;
    renderer.SetScale(0.75, 1.0);
    const TppPageDrawing drawing = renderer.GetDrawing();
    TppSpareBitmap spare;
    spare.Ready(); // nothing drawn yet: no size to make ready
    int32_t n = 0;
    for (const QSize paper : papers) {
        SCOPED_TRACE(++n);
        auto page = screenPage(n, 5, paper.width(), paper.height());
        const QImage fresh = drawing.Draw(*page);
        const QImage reused = drawing.Draw(*page, &spare);
        EXPECT_EQ(reused.size(), fresh.size());
        EXPECT_TRUE(reused == fresh);
        spare.Ready();
    }
}

// The worker draws ahead only pages whose bitmap a page may take: of a larger paper the screen
// draws the visible part, so no bitmap of the whole huge page is ever made.
TEST_F(ScreenDeviceTest, TheWorkerLeavesPagesTooLargeForABitmapToTheScreen)
{
    struct Case {
        const char *name;
        int32_t width, height;
        bool drawn;
    };
    // At 100 % and 96 ppi: A4 is 794 x 1123 pixels; 793,750 microns square are 3,000 pixels, 36 MB;
    // five metres square would be 35 GB.
    const Case cases[] = {{"A4", 210000, 297000, true}, {"too large for a bitmap", 793750, 793750, false},
                          {"huge paper", 5000000, 5000000, false}};
    TppPageRenderer renderer;
    renderer.SetScale(1.0, 1.0);
    const TppPageDrawer drawer = renderer.Drawer();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto page = screenPage(1, 1, c.width, c.height);
        const std::shared_ptr<const TppDrawnPage> drawn = drawer.Draw(*page);
        EXPECT_EQ(drawn != nullptr, c.drawn);
        if (drawn) {
            EXPECT_TRUE(drawn->Image == renderer.RenderPage(*page));
        }
    }
}

// The drawer's preparation for the next page comes once per page drawn, after that page is
// stored and handed over, never on its way to the screen.
TEST_F(ScreenDeviceTest, TheDrawerIsReadiedAfterEachDrawnPageIsStored)
{
    ScreenProducer producer;
    producer.pages = 10;
    producer.handsPages = true;
    TppThreadedPageCache cache(producer.runner());
    std::vector<int32_t> storedWhenReadied; // on the worker, read once it is idle
    TppPageDrawer drawer = emptyDrawer();
    drawer.Ready = [&] { storedWhenReadied.push_back(cache.PageCount()); };
    cache.SetPageDrawer(drawer, 3, 4); // pages 4 to 6 are drawn
    cache.GeneratePages(&FReport, 8);
    ASSERT_TRUE(pumpUntil([&] { return !cache.Busy(); }));
    cache.CancelAndWait();
    EXPECT_EQ(storedWhenReadied, (std::vector<int32_t>{4, 5, 6}));
}

// After a page drawn for the screen, the worker goes on only once this thread has run past the
// repaint the page's handler asked for (queued at low priority, as a widget's repaint is): the
// screen paints with every core before the batch takes one again. This thread leaves its events
// alone for a while after each page, time enough for a worker that does not wait to go on.
TEST_F(ScreenDeviceTest, TheWorkerGoesOnOnlyOnceTheScreenIsPastADrawnPagesPaint)
{
    std::mutex lock;
    QStringList events;
    auto record = [&](const QString &event) {
        std::lock_guard<std::mutex> guard(lock);
        events << event;
    };
    std::atomic<int> handedOver{0};
    TppThreadedPageCache cache([&](const TppPageBatchRequest &request, const std::atomic<bool> &, TppPageBatchSink &sink) {
        for (int32_t n = 1; n <= 2; ++n) {
            auto page = screenPage(n, 2, 210000, 297000);
            sink.PageMade(request, ppCachedPageInfo(*page), page->SaveToBinary(), page.get());
            record(QStringLiteral("worker goes on after %1").arg(n));
            ++handedOver;
        }
    });
    cache.SetPageDrawer(emptyDrawer(), 2);
    struct Repaint : QObject {
        std::function<void()> paint;
        bool event(QEvent *) override
        {
            paint();
            return true;
        }
    };
    std::vector<std::unique_ptr<Repaint>> repaints;
    std::atomic<int> painted{0};
    cache.OnPageDrawn = [&](TppThreadedPageCache *, int32_t pageNo, const std::shared_ptr<const TppDrawnPage> &) {
        repaints.push_back(std::make_unique<Repaint>());
        repaints.back()->paint = [&record, &painted, pageNo] {
            record(QStringLiteral("paint %1").arg(pageNo));
            ++painted;
        };
        QCoreApplication::postEvent(repaints.back().get(), new QEvent(QEvent::User), Qt::LowEventPriority);
    };
    cache.GeneratePages(&FReport, 2);
    for (int n = 1; n <= 2; ++n) {
        QElapsedTimer alone;
        alone.start();
        while (handedOver < n && alone.elapsed() < 50)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_TRUE(pumpUntil([&] { return painted >= n; }));
    }
    ASSERT_TRUE(pumpUntil([&] { return !cache.Busy(); }));
    EXPECT_EQ(events.join(QStringLiteral(", ")).toStdString(),
              "paint 1, worker goes on after 1, paint 2, worker goes on after 2");
}

// A screen that never gets to paint (its thread busy elsewhere) holds the worker no longer than
// the limit per drawn page; stopping the batch ends the wait at once.
TEST_F(ScreenDeviceTest, AWorkerGivingWayToAScreenThatNeverPaintsStopsAtOnceOrGoesOnAfterTheLimit)
{
    enum Action { acNone, acCancelAndWait, acDestroy };
    const struct {
        const char *name;
        Action action;
    } cases[] = {{"left alone", acNone}, {"cancelled", acCancelAndWait}, {"destroyed", acDestroy}};
    const int limit = TppThreadedPageCache::ScreenFirstLimitMs;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ScreenProducer producer;
        producer.pages = 3;
        producer.handsPages = true;
        auto cache = std::make_unique<TppThreadedPageCache>(producer.runner());
        cache->SetPageDrawer(emptyDrawer(), 3);
        cache->GeneratePages(&FReport, 3);
        // This thread runs no events from here on: the first page is stored, and the worker waits.
        QElapsedTimer clock;
        clock.start();
        while (cache->PageCount() < 1 && clock.elapsed() < 5000)
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        ASSERT_EQ(cache->PageCount(), 1);
        clock.restart();
        switch (c.action) {
        case acNone:
            while (cache->PageCount() < 3 && clock.elapsed() < 10 * limit)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            EXPECT_EQ(cache->PageCount(), 3);
            EXPECT_GE(clock.elapsed(), limit);
            break;
        case acCancelAndWait:
            cache->CancelAndWait();
            EXPECT_LT(clock.elapsed(), limit / 2);
            break;
        case acDestroy:
            cache.reset();
            EXPECT_LT(clock.elapsed(), limit / 2);
            break;
        }
    }
}

// A handler of a drawn page's notice may destroy the cache: its drawing is then handed to no one.
TEST_F(ScreenDeviceTest, ACacheDestroyedByAPageHandlerHandsOnNoDrawing)
{
    ScreenProducer producer;
    producer.pages = 10;
    producer.handsPages = true;
    auto cache = std::make_unique<TppThreadedPageCache>(producer.runner());
    cache->SetPageDrawer(emptyDrawer(), 5);
    int drawings = 0;
    cache->OnPageReceive = [&](TppThreadedPageCache *, const TppCachedPageInfo &) { cache.reset(); };
    cache->OnPageDrawn = [&](TppThreadedPageCache *, int32_t, const std::shared_ptr<const TppDrawnPage> &) { ++drawings; };
    cache->GeneratePages(&FReport, 5);
    ASSERT_TRUE(pumpUntil([&] { return !cache; }));
    EXPECT_EQ(drawings, 0);
}

// The first page of a run is drawn by the worker as it is made, at the zoom the screen shows it
// at, when it is on the paper the report is set up for: the first paint draws nothing itself and
// shows what it would have drawn. A first page on other paper is drawn when shown.
TEST_F(ScreenDeviceTest, TheWorkerDrawsTheFirstPageOnTheReportsPaper)
{
    struct Case {
        const char *name;
        TppPageDisplayType display;
        TppZoomSettingType zoom;
        int32_t width, height; // the pages' paper; the report is set up for A4
        int64_t drawnHere;
    };
    const Case cases[] = {{"whole page", pdSingle, zsWholePage, 210000, 297000, 0},
                          {"page width, continuous", pdContinuous, zsPageWidth, 210000, 297000, 0},
                          {"100 %", pdSingle, zs100Percent, 210000, 297000, 0},
                          {"other paper", pdSingle, zsWholePage, 297000, 210000, 1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TppReport report;
        report.PrinterSetup().SetmmPaperWidth(210000);
        report.PrinterSetup().SetmmPaperHeight(297000);
        ScreenProducer producer;
        producer.pages = 3;
        producer.width = c.width;
        producer.height = c.height;
        producer.handsPages = true;
        TppScrollableScreenDevice screen(nullptr, producer.runner());
        screen.SetReport(&report);
        screen.SetViewerSize(QSize(800, 600));
        screen.SetPageDisplay(c.display);
        screen.SetZoomSetting(c.zoom);
        screen.RequestPages();
        ASSERT_TRUE(pumpUntil([&] { return !screen.GetGenerating(); }));
        screen.PageImage();
        EXPECT_EQ(screen.Renderer().GetRenderCount(), c.drawnHere);
        const QImage *drawn = screen.Renderer().ImageCache().Find(1);
        ASSERT_TRUE(drawn);
        const std::unique_ptr<TppPage> copy = screen.Cache().GetPage(1);
        ASSERT_TRUE(copy);
        EXPECT_TRUE(*drawn == screen.Renderer().RenderPage(*copy));
        screen.SetReport(nullptr);
    }
}

// Before its first page the device already spans it, laid out on the paper the report is set up
// for: the viewer's bars are set once, not again (with a repaint) when the page comes.
TEST_F(ScreenDeviceTest, BeforeTheFirstPageTheExtentIsThePagesOwn)
{
    const std::pair<TppPageDisplayType, TppZoomSettingType> cases[] = {
        {pdSingle, zsWholePage}, {pdSingle, zsPageWidth}, {pdContinuous, zs100Percent}};
    for (const auto &[display, zoom] : cases) {
        SCOPED_TRACE(static_cast<int>(zoom));
        TppReport report;
        report.PrinterSetup().SetmmPaperWidth(210000);
        report.PrinterSetup().SetmmPaperHeight(297000);
        ScreenProducer producer;
        producer.pages = 1;
        producer.handsPages = true;
        TppScrollableScreenDevice screen(nullptr, producer.runner());
        screen.SetReport(&report);
        screen.SetViewerSize(QSize(800, 600));
        screen.SetPageDisplay(display);
        screen.SetZoomSetting(zoom);
        screen.RequestPages();
        const QSize before = screen.ContentSize();
        ASSERT_TRUE(pumpUntil([&] { return !screen.GetGenerating(); }));
        ASSERT_EQ(screen.Cache().PageCount(), 1);
        EXPECT_EQ(before, screen.ContentSize());
        if (zoom != zsWholePage) {
            EXPECT_GT(before.height(), 600);
        }
        screen.SetReport(nullptr);
    }
}

// The viewer's paint, straight onto the viewer, shows what the device's image holds, also for a
// paper too large for a bitmap of its own; of such a paper the visible part is what the whole
// page's bitmap holds there.
TEST_F(ScreenDeviceTest, PaintingTheViewerShowsTheDevicesImage)
{
    struct Case {
        const char *name;
        int32_t width, height, zoom;
        bool checkPage; // the page's own bitmap shows at its place, the background everywhere else
    };
    // 793,750 microns are 3,000 pixels at 96 ppi: 36 MB of bitmap, above what one page may take.
    const Case cases[] = {{"A4", 210000, 297000, 100, false},
                          {"too large for a bitmap", 793750, 793750, 100, true},
                          {"huge paper", 5000000, 5000000, 250, false},
                          {"small paper amid background", 105000, 148000, 25, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ScreenProducer producer;
        producer.pages = 3;
        producer.width = c.width;
        producer.height = c.height;
        auto screen = device(producer, pdSingle);
        screen->SetZoomPercentage(c.zoom);
        // The viewer's image is kept from paint to paint: a second one at another scroll position
        // shows nothing of the first.
        for (const QPoint scroll : {QPoint(40, 60), QPoint(0, 0)}) {
            screen->SetScrollPos(scroll);
            const QImage composed = screen->PageImage();
            QImage painted(composed.size(), QImage::Format_ARGB32_Premultiplied);
            painted.fill(Qt::red);
            {
                QPainter painter(&painted);
                screen->Paint(painter);
            }
            EXPECT_TRUE(painted == composed);
            if (!c.checkPage)
                continue;
            const std::unique_ptr<TppPage> page = screen->Cache().GetPage(1);
            ASSERT_TRUE(page);
            const QImage whole = screen->Renderer().RenderPage(*page);
            // The paper lies one screen pixel, scaled, inside its cell.
            const int inset = static_cast<int>(std::nearbyint(c.zoom / 100.0));
            const QPoint corner = QPoint(screen->Grid().ScaledLeft(1), screen->Grid().ScaledTop(1)) + QPoint(inset, inset)
                - screen->GetScrollPos();
            const QRect shown = QRect(corner, whole.size()).intersected(composed.rect());
            ASSERT_FALSE(shown.isEmpty());
            EXPECT_TRUE(composed.copy(shown) == whole.copy(shown.translated(-corner)));
            const QRgb background = QColor(0x80, 0x80, 0x80).rgba();
            int stray = 0;
            for (int y = 0; y < composed.height(); ++y)
                for (int x = 0; x < composed.width(); ++x)
                    stray += !shown.contains(x, y) && composed.pixel(x, y) != background;
            EXPECT_EQ(stray, 0);
        }
    }
}

// A click on the link's text finds its command; elsewhere finds none.
TEST_F(ScreenDeviceTest, ClicksFindTheClickableCommandUnderTheMouse)
{
    ScreenProducer producer;
    producer.pages = 3;
    auto screen = device(producer, pdSingle);
    screen->SetZoomSetting(zs100Percent);
    screen->PageImage();
    const QRect paper(screen->Grid().ScaledLeft(1) + 1, screen->Grid().ScaledTop(1) + 1, 0, 0);
    // The text lies 20 mm in: 76 pixels at 96 ppi.
    auto *hit = dynamic_cast<TppDrawText *>(screen->FindClickableDrawCommand(paper.topLeft() + QPoint(90, 85)));
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->GetHyperlink(), QStringLiteral("https://example.org/"));
    EXPECT_FALSE(screen->FindClickableDrawCommand(paper.topLeft() + QPoint(10, 10)));
}

namespace {

// A report of `Pages` pages generated on this thread, as the single-page device has it make them.
class SinglePageProducer : public TppProducer {
public:
    int32_t Pages = 10;
    int Requests = 0;
    QString ExpansionKey; // when given, each page also holds a clickable text over its paper with it
    TppPageRequest LastRequest;

protected:
    void RequestPage(TppPublisher *, TppPageRequest &request) override
    {
        ++Requests;
        LastRequest = request;
        for (int32_t n = 1; n <= Pages; ++n) {
            auto page = screenPage(n, Pages);
            page->SetFirstPage(n == 1);
            page->SetDocumentName(QStringLiteral("ppReport1"));
            // The pages on the way to the one asked for (the last page at most) are only calculated.
            page->SetCalculation(request.GetPageSetting() == psSinglePage && n < std::min(request.GetPageRequested(), Pages));
            if (!ExpansionKey.isEmpty()) {
                auto region = std::make_unique<TppDrawText>();
                region->SetWidth(210000);
                region->SetHeight(297000);
                region->SetClickable(true);
                region->SetExpansionKey(ExpansionKey);
                page->AddDrawCommand(std::move(region));
            }
            Publisher().ReceivePage(*page);
            if (ppAllPagesReceived(request, *page) || page->GetLastPage())
                return;
        }
    }
};

} // namespace

// The single-page device asks the report for each page it goes to; the status names the page and,
// once the report is complete, the page count. A page passed on the way is calculated until the
// report is complete, and drawn afterwards.
TEST_F(ScreenDeviceTest, TheSinglePageDeviceAsksForEachPageItGoesTo)
{
    SinglePageProducer report;
    TppScreenDevice single;
    single.SetViewerSize(QSize(800, 600));
    single.SetReport(&report);
    QStringList statuses;
    single.OnStatusChange = [&](TppCustomScreenDevice *device) { statuses << device->GetStatus(); };
    report.PrintToDevices();
    EXPECT_EQ(single.AbsolutePageNo(), 1);
    EXPECT_EQ(statuses.first(), QStringLiteral("Accessing data..."));
    EXPECT_EQ(single.GetStatus(), QStringLiteral("Page 1"));

    struct Step {
        const char *name;
        std::function<void()> go;
        int32_t page;
        const char *passing = nullptr; // the status while the last page on the way is made
    };
    const Step steps[] = {
        {"next", [&] { single.NextPage(); }, 2, "Calculating page 1 for report ppReport1"},
        {"goto 0", [&] { single.GotoPage(0); }, 1},
        {"prior on page 1", [&] { single.PriorPage(); }, 1},
        {"goto 7", [&] { single.GotoPage(7); }, 7, "Calculating page 6 for report ppReport1"},
        {"prior", [&] { single.PriorPage(); }, 6},
        {"last", [&] { single.LastPage(); }, 10},
        {"next on the last page", [&] { single.NextPage(); }, 10},
        {"goto beyond the end", [&] { single.GotoPage(INT32_MAX); }, 10},
        {"goto 5 once complete", [&] { single.GotoPage(5); }, 5, "Drawing page 4 of 10 for report ppReport1"},
        {"first", [&] { single.FirstPage(); }, 1},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        statuses.clear();
        step.go();
        EXPECT_EQ(single.AbsolutePageNo(), step.page);
        EXPECT_FALSE(single.GetBusy());
        if (step.passing) {
            ASSERT_GE(statuses.size(), 2);
            EXPECT_EQ(statuses[statuses.size() - 2], QString::fromLatin1(step.passing));
        }
    }
    EXPECT_EQ(single.GetStatus(), QStringLiteral("Page 1 of 10"));
    const QImage image = single.PageImage();
    EXPECT_EQ(image.size(), QSize(800, 600));
}

// Expanding a command of the page shown asks the report for that page again, naming the command by
// its key and index once; a command of another page asks for nothing.
TEST_F(ScreenDeviceTest, TheSinglePageDeviceExpandsByAskingForThePageShownAgain)
{
    SinglePageProducer report;
    report.ExpansionKey = QStringLiteral("region 4");
    TppScreenDevice single;
    single.SetViewerSize(QSize(800, 600));
    single.SetReport(&report);
    report.PrintToDevices();
    single.GotoPage(4);
    ASSERT_EQ(single.AbsolutePageNo(), 4);
    single.PageImage();
    TppDrawCommand *region = single.FindClickableDrawCommand(QPoint(400, 300));
    ASSERT_TRUE(region);
    ASSERT_TRUE(ppMarkedForExpansion(*region));

    const int requests = report.Requests;
    single.Expand(*region);
    EXPECT_EQ(report.Requests, requests + 1);
    EXPECT_EQ(report.LastRequest.GetPageSetting(), psSinglePage);
    EXPECT_EQ(report.LastRequest.GetPageRequested(), 4);
    EXPECT_EQ(report.LastRequest.GetExpansionKey(), QStringLiteral("region 4"));
    EXPECT_EQ(report.LastRequest.GetDrawCommandClickIndex(), 1); // after the page's number
    EXPECT_EQ(single.AbsolutePageNo(), 4);

    single.NextPage();
    EXPECT_EQ(report.LastRequest.GetExpansionKey(), QString());
    EXPECT_EQ(report.LastRequest.GetDrawCommandClickIndex(), -1);

    const auto stranger = screenPage(2, 10);
    single.Expand(*stranger->GetDrawCommandForIndex(0));
    EXPECT_EQ(report.Requests, requests + 2);
}

// While a two-pass report's first pass counts its pages, with its page 1 on screen, the status
// tells how far it got; the final pages turn it into the page on screen with the count.
TEST_F(ScreenDeviceTest, TheFirstPassCountsInTheStatusUntilTheFinalPagesCome)
{
    std::atomic<bool> counted{false};
    auto runner = [&](const TppPageBatchRequest &request, const std::atomic<bool> &stop, TppPageBatchSink &sink) {
        std::shared_ptr<TppPage> first = screenPage(1, 3);
        first->SetFinal(false);
        first->SetDocumentName(QStringLiteral("ppReport1"));
        sink.ProvisionalPageMade(request, first);
        for (int32_t n = 2; n <= 3; ++n)
            sink.PageCalculated(request, n, QStringLiteral("ppReport1"));
        while (!counted.load() && !stop.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        for (int32_t n = 1; n <= 3; ++n) {
            auto page = screenPage(n, 3);
            page->SetPassSetting(psTwoPass);
            sink.PageMade(request, ppCachedPageInfo(*page), page->SaveToBinary());
        }
    };
    TppScrollableScreenDevice screen(nullptr, runner);
    screen.SetReport(&FReport);
    screen.SetViewerSize(QSize(800, 600));
    screen.RequestPages();
    ASSERT_TRUE(pumpUntil([&] { return screen.GetStatus() == QStringLiteral("Calculating page 3 for report ppReport1"); }, 5000))
        << screen.GetStatus().toStdString();
    EXPECT_EQ(screen.AbsolutePageNo(), 1);
    counted = true;
    ASSERT_TRUE(pumpUntil([&] { return !screen.GetGenerating(); }));
    EXPECT_EQ(screen.GetStatus().toStdString(), "Page 1 of 3");
}
