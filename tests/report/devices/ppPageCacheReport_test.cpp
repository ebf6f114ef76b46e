// The threaded page cache driving a report: a producer of the test's own generates pages through
// the report's publisher on the worker thread, band by band, testing its stop flag between bands.
#include "report/devices/ppPageCacheThread.h"
#include "report/devices/ppPageRenderer.h"
#include "support/pageCacheTestEnv.h"

#include "report/engine/ppProd.h"
#include "report/publish/ppDevice.h"
#include "report/publish/ppDrwCmdPage.h"
#include "report/publish/ppDrwCmdText.h"

#include <QCoreApplication>
#include <QImage>
#include <QStringList>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <numeric>
#include <stdexcept>
#include <thread>

namespace {

struct BandFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A report of `Pages` pages; page n holds the text "page n". Each page takes `Bands` bands, and
// between bands it asks ProcessMessages, as the engine does. With `TwoPass` a first pass makes
// non-final pages before the final ones.
class TestProducer : public TppProducer {
public:
    int32_t Pages = 300;
    int Bands = 2;
    int32_t FailAt = 0;
    bool TwoPass = false;
    std::chrono::microseconds BandTime{0};
    // Read by the test after the worker went idle.
    int Requests = 0;
    bool ProcessMessagesDuringRun = true;
    bool StoppedInBand = false;

protected:
    void RequestPage(TppPublisher *, TppPageRequest &request) override
    {
        ++Requests;
        FStopped = false;
        ProcessMessagesDuringRun = GetEnableProcessMessages();
        if (TwoPass && !FCounted) {
            for (int32_t n = 1; n <= Pages; ++n)
                if (!makePage(n, false, request))
                    return;
            FCounted = true;
        }
        for (int32_t n = std::max(1, request.GetPageRequested()); n <= Pages; ++n)
            if (!makePage(n, true, request))
                return;
    }
    void StopGenerating() override { FStopped = true; }

private:
    // False when generation is to stop.
    bool makePage(int32_t n, bool final, const TppPageRequest &request)
    {
        for (int b = 0; b < Bands; ++b) {
            if (BandTime.count() > 0)
                std::this_thread::sleep_for(BandTime);
            ProcessMessages();
            if (FStopped) {
                StoppedInBand = true;
                return false;
            }
        }
        if (final && n == FailAt)
            throw BandFailure("band of page " + std::to_string(n) + " failed");
        ppRegisterDrawCommandClasses();
        TppPage page;
        page.PrinterSetup().SetmmPaperWidth(210000);
        page.PrinterSetup().SetmmPaperHeight(297000);
        page.SetAbsolutePageNo(n);
        page.SetAbsolutePageCount(final ? Pages : n);
        page.SetFinal(final);
        page.SetFirstPage(n == 1);
        page.SetLastPage(final && n == Pages);
        auto text = std::make_unique<TppDrawText>();
        text->SetText(QStringLiteral("page %1").arg(n));
        text->SetWidth(50000);
        text->SetHeight(5000);
        page.AddDrawCommand(std::move(text));
        Publisher().ReceivePage(page);
        return !FStopped && !(final && (page.GetLastPage() || ppAllPagesReceived(request, page)));
    }

    bool FStopped = false;
    bool FCounted = false;
};

using fvtest::pumpUntil;

QString textOf(const TppPage &page)
{
    auto *text = page.GetDrawCommandFor<TppDrawText>();
    return text ? text->GetText() : QString();
}

class PageCacheReportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FTemp.isValid());
    }
    fvtest::PrivateTempFolder FTemp;
};

} // namespace

// Batches through the report's publisher: the pages arrive in order, are read back as pages, the
// report's message processing is off during the batch and back on after it, and the batch's
// device is gone from the publisher again.
TEST_F(PageCacheReportTest, BatchesGenerateThroughThePublisherOnTheWorker)
{
    TestProducer report;
    report.Pages = 120;
    TppThreadedPageCache cache;
    std::vector<int32_t> received;
    cache.OnPageReceive = [&](TppThreadedPageCache *, const TppCachedPageInfo &page) {
        received.push_back(page.PageNo);
        EXPECT_EQ(page.PaperWidth, 210000);
    };
    cache.GeneratePages(&report, 100);
    ASSERT_TRUE(pumpUntil([&] { return !cache.Busy(); }));
    EXPECT_EQ(cache.PageCount(), 100);
    EXPECT_FALSE(report.ProcessMessagesDuringRun);
    EXPECT_TRUE(report.GetEnableProcessMessages());
    EXPECT_EQ(report.Publisher().GetDeviceCount(), 0);

    cache.GeneratePages(&report, 100);
    ASSERT_TRUE(pumpUntil([&] { return !cache.Busy(); }));
    EXPECT_EQ(cache.PageCount(), 120);
    EXPECT_TRUE(cache.LastPageReceived());
    ASSERT_EQ(received.size(), 120u);
    EXPECT_EQ(received.front(), 1);
    EXPECT_EQ(received.back(), 120);
    for (int32_t n : {1, 101, 120}) {
        auto page = cache.GetPage(n);
        ASSERT_TRUE(page);
        EXPECT_EQ(textOf(*page), QStringLiteral("page %1").arg(n));
    }
    EXPECT_FALSE(cache.GetPage(121));
    EXPECT_EQ(report.Requests, 2);
}

// The report's error at page 150 ends the batch with that error, type and message intact; pages
// 1-149 stay viewable and no batch follows on its own.
TEST_F(PageCacheReportTest, AReportErrorCompletesTheBatchWithItAndKeepsThePagesBefore)
{
    TestProducer report;
    report.FailAt = 150;
    TppThreadedPageCache cache;
    std::vector<std::exception_ptr> completions;
    cache.OnComplete = [&](TppThreadedPageCache *, std::exception_ptr e) { completions.push_back(e); };
    cache.GeneratePages(&report, 200);
    ASSERT_TRUE(pumpUntil([&] { return !cache.Busy(); }));
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 50)
        QCoreApplication::processEvents();

    ASSERT_EQ(completions.size(), 1u);
    ASSERT_TRUE(completions[0]);
    EXPECT_THROW(std::rethrow_exception(completions[0]), BandFailure);
    EXPECT_EQ(cache.PageCount(), 149);
    ASSERT_TRUE(cache.GetPage(149));
    EXPECT_EQ(textOf(*cache.GetPage(149)), QStringLiteral("page 149"));
    EXPECT_FALSE(cache.GetPage(150));
    EXPECT_EQ(report.Requests, 1);
}

// Cancel reaches the report between bands through its stop flag, not at the next page: a page of
// a thousand slow bands is abandoned within a band or two.
TEST_F(PageCacheReportTest, CancelReachesTheReportBetweenBands)
{
    TestProducer report;
    report.Bands = 1000;
    report.BandTime = std::chrono::microseconds(5000); // a page takes 5 s
    TppThreadedPageCache cache;
    cache.GeneratePages(&report, 10);
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 30)
        QCoreApplication::processEvents();
    timer.restart();
    cache.CancelAndWait();
    EXPECT_LT(timer.elapsed(), 1000);
    EXPECT_TRUE(report.StoppedInBand);
    EXPECT_EQ(cache.PageCount(), 0);

    // The next batch is not stopped by the earlier cancel.
    report.Bands = 1;
    report.BandTime = std::chrono::microseconds(0);
    cache.GeneratePages(&report, 5);
    ASSERT_TRUE(pumpUntil([&] { return !cache.Busy(); }));
    EXPECT_EQ(cache.PageCount(), 5);
}

// Page 1 of a two-pass report is shown from the first pass, before that pass ends, and the pages
// that pass counts after it are told as it goes; a batch asked to draw page 1 draws that
// provisional page too, and its drawing follows its notice.
TEST_F(PageCacheReportTest, TheFirstPassShowsPageOneProvisionally)
{
    TestProducer report;
    report.TwoPass = true;
    report.Pages = 50;
    report.BandTime = std::chrono::microseconds(1000);
    TppThreadedPageCache cache;
    std::vector<int32_t> counted;
    QStringList events;
    cache.OnPageCalculated = [&](TppThreadedPageCache *, int32_t pageNo, const QString &) {
        EXPECT_FALSE(events.contains(QStringLiteral("page 1")));
        counted.push_back(pageNo);
    };
    int provisional = 0;
    int pagesBeforeProvisional = -1;
    cache.OnProvisionalPage = [&](TppThreadedPageCache *c, const TppPage &page) {
        ++provisional;
        pagesBeforeProvisional = c->PageCount();
        EXPECT_EQ(page.GetAbsolutePageNo(), 1);
        EXPECT_FALSE(page.GetFinal());
        EXPECT_EQ(textOf(page), QStringLiteral("page 1"));
        events << QStringLiteral("provisional");
    };
    cache.OnPageReceive = [&](TppThreadedPageCache *, const TppCachedPageInfo &info) {
        if (info.PageNo == 1)
            events << QStringLiteral("page 1");
    };
    // The drawing says which page it was drawn from: its width is 1 for a final page, 2 else.
    TppPageDrawer drawer;
    drawer.Draw = [](TppPage &page) {
        return std::make_shared<const TppDrawnPage>(TppDrawnPage{{}, QImage(page.GetFinal() ? 1 : 2, 1, QImage::Format_RGB32)});
    };
    cache.SetPageDrawer(drawer, 1);
    cache.OnPageDrawn = [&](TppThreadedPageCache *, int32_t pageNo, const std::shared_ptr<const TppDrawnPage> &drawn) {
        events << QStringLiteral("drawn %1 %2").arg(pageNo).arg(drawn->Image.width() == 1 ? "final" : "provisional");
    };
    cache.GeneratePages(&report, 10);
    ASSERT_TRUE(pumpUntil([&] { return !cache.Busy(); }));
    EXPECT_EQ(provisional, 1);
    EXPECT_EQ(pagesBeforeProvisional, 0);
    EXPECT_EQ(cache.PageCount(), 10);
    EXPECT_TRUE(cache.GetPage(1)->GetFinal());
    EXPECT_EQ(events, (QStringList{QStringLiteral("provisional"), QStringLiteral("drawn 1 provisional"), QStringLiteral("page 1"),
                                   QStringLiteral("drawn 1 final")}));
    std::vector<int32_t> firstPass(49);
    std::iota(firstPass.begin(), firstPass.end(), 2);
    EXPECT_EQ(counted, firstPass);
}
