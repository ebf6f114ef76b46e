#include "report/preview/ppViewer.h"

#include "platform/graphics/Screen.h"
#include "support/numberedPage.h"
#include "support/pageCacheTestEnv.h"
#include "report/engine/ppProd.h"
#include "report/engine/ppReport.h"
#include "report/publish/ppDeviceRegistry.h"
#include "report/publish/ppDrwCmdPage.h"
#include "report/publish/ppDrwCmdText.h"
#include "support/ui_recording_dialogs.h"

#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <stdexcept>

namespace {

struct PageFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A report of `pages` A4 pages made on the worker; page 1 carries a link 20 mm from its corner.
struct ViewerProducer {
    int32_t pages = 300;
    int32_t failAt = 0;
    QString expansionKey; // when given, every page's text is clickable and carries it
    std::atomic<int> pageMicroseconds{0}; // changed while the worker runs

    std::atomic<int> batches{0};
    std::atomic<int> running{0}; // batches on the worker now
    TppPageBatchRunner runner()
    {
        return [this](const TppPageBatchRequest &request, const std::atomic<bool> &stop, TppPageBatchSink &sink) {
            ++batches;
            ++running;
            struct Leave {
                std::atomic<int> &running;
                ~Leave() { --running; }
            } leave{running};
            int32_t made = 0;
            for (int32_t n = request.PageRequested; n <= pages && !stop.load(); ++n) {
                if (const int wait = pageMicroseconds.load(); wait > 0)
                    std::this_thread::sleep_for(std::chrono::microseconds(wait));
                if (n == failAt)
                    throw PageFailure("page " + std::to_string(n) + " has no data");
                const auto page = fvtest::numberedPage(n, pages, QStringLiteral("https://example.org/strings"));
                if (!expansionKey.isEmpty()) {
                    page->GetDrawCommandForIndex(0)->SetClickable(true);
                    page->GetDrawCommandForIndex(0)->SetExpansionKey(expansionKey);
                }
                sink.PageMade(request, ppCachedPageInfo(*page), page->SaveToBinary());
                if (++made == request.PageIncrement)
                    return;
            }
        };
    }
};

using fvtest::pumpUntil;

class ViewerTest : public ::testing::Test {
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
    // A shown viewer of 800 x 600 with the first batch of the producer's pages.
    std::unique_ptr<TppViewer> viewer(ViewerProducer &producer)
    {
        auto result = std::make_unique<TppViewer>(nullptr, producer.runner());
        result->resize(800, 600);
        result->SetReport(&FReport);
        result->show();
        static_cast<TppScrollableScreenDevice *>(result->ScreenDevice())->RequestPages();
        EXPECT_TRUE(pumpUntil([&] { return !result->GetBusy(); }));
        return result;
    }

    // Counts its resets: the report's pages are made afresh after one.
    struct ResetCountingProducer : TppProducer {
        int Resets = 0;
        void Reset() override
        {
            ++Resets;
            TppProducer::Reset();
        }
    };
    ResetCountingProducer FReport;
    fvtest::PrivateTempFolder FTemp;
};

} // namespace

TEST(HyperlinkTest, OnlyWebAndMailAddressesOpen)
{
    const std::pair<const char *, const char *> cases[] = {
        {"https://example.org/a?b=1", "https://example.org/a?b=1"},
        {"http://example.org", "http://example.org"},
        {"mailto:team@example.org", "mailto:team@example.org"},
        {"www.example.org/page", "http://www.example.org/page"},
        {"  WWW.Example.org ", "http://www.example.org"},
        {"file:///etc/passwd", ""},
        {"javascript:alert(1)", ""},
        {"ftp://example.org/file", ""},
        {"C:\\Windows\\notepad.exe", ""},
        {"http://", ""},
        {"", ""},
    };
    for (const auto &[address, opened] : cases) {
        SCOPED_TRACE(address);
        EXPECT_EQ(ppHyperlinkUrl(QString::fromUtf8(address)).toString(), QString::fromUtf8(opened));
    }
}

// Focus coming and going repaints the viewer's frame only: neither its bars (tall and dear to
// paint) nor the page area, which show no focus.
TEST_F(ViewerTest, FocusRepaintsTheFrameOnly)
{
    ViewerProducer producer;
    producer.pages = 3;
    const auto shown = viewer(producer);
    shown->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(shown.get()));
    struct PaintCount : QObject {
        int paints = 0;
        bool eventFilter(QObject *, QEvent *event) override
        {
            paints += event->type() == QEvent::Paint;
            return false;
        }
    } bar, page, frame;
    shown->verticalScrollBar()->installEventFilter(&bar);
    shown->viewport()->installEventFilter(&page);
    shown->installEventFilter(&frame);
    shown->clearFocus();
    QTest::qWait(20);
    bar.paints = page.paints = frame.paints = 0;
    shown->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return frame.paints > 0; }, 2000));
    EXPECT_TRUE(shown->hasFocus());
    shown->clearFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return frame.paints > 1; }, 2000));
    EXPECT_EQ(bar.paints, 0);
    EXPECT_EQ(page.paints, 0);
}

// A click on the link opens it through the injected opener; OnHyperlinkClick may handle it or
// change the address, and a refused scheme never reaches the opener.
TEST_F(ViewerTest, ClickingALinkOpensItThroughTheOpenerUnlessHandled)
{
    ViewerProducer producer;
    auto shown = viewer(producer);
    shown->SetZoomSetting(zs100Percent);
    QApplication::processEvents();
    std::vector<QUrl> opened;
    shown->SetOpener([&](const QUrl &url) {
        opened.push_back(url);
        return true;
    });
    auto *device = static_cast<TppScrollableScreenDevice *>(shown->ScreenDevice());
    shown->viewport()->repaint();
    // The link's text starts 20 mm (76 px) into the paper, which starts one pixel into its cell.
    const QPoint link(device->Grid().ScaledLeft(1) + 1 + 90 - device->GetScrollPos().x(),
                      device->Grid().ScaledTop(1) + 1 + 85 - device->GetScrollPos().y());
    QTest::mouseClick(shown->viewport(), Qt::LeftButton, Qt::NoModifier, link);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].toString(), QStringLiteral("https://example.org/strings"));

    // A press, a drag and a release scroll; they click nothing.
    QTest::mousePress(shown->viewport(), Qt::LeftButton, Qt::NoModifier, link);
    QTest::mouseMove(shown->viewport(), link + QPoint(0, -40));
    QTest::mouseRelease(shown->viewport(), Qt::LeftButton, Qt::NoModifier, link + QPoint(0, -40));
    EXPECT_EQ(opened.size(), 1u);

    int asked = 0;
    shown->OnHyperlinkClick = [&](TppViewer *, QString &url, bool &handled) {
        ++asked;
        handled = url.contains(QLatin1String("handled"));
        if (url == QLatin1String("www.example.org/rewrite"))
            url = QStringLiteral("file:///etc/passwd");
    };
    EXPECT_FALSE(shown->FollowHyperlink(QStringLiteral("https://example.org/handled")));
    EXPECT_FALSE(shown->FollowHyperlink(QStringLiteral("www.example.org/rewrite")));
    EXPECT_FALSE(shown->FollowHyperlink(QStringLiteral("file:///etc/passwd")));
    EXPECT_TRUE(shown->FollowHyperlink(QStringLiteral("mailto:team@example.org")));
    EXPECT_EQ(asked, 4);
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[1].toString(), QStringLiteral("mailto:team@example.org"));
}

// A click on a command marked for expansion resets the report, makes its pages again and comes
// back to the page shown; a clickable command with a blank key is no such mark.
TEST_F(ViewerTest, ClickingACommandMarkedForExpansionMakesThePagesAgain)
{
    struct Case {
        const char *name;
        const char *key;
        bool remade;
    };
    const Case cases[] = {{"expansion key", " region 3 ", true}, {"blank key", "  ", false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ViewerProducer producer;
        producer.pages = 20;
        producer.expansionKey = QString::fromLatin1(c.key);
        auto shown = viewer(producer);
        shown->SetZoomSetting(zs100Percent);
        shown->GotoPage(3);
        auto *device = static_cast<TppScrollableScreenDevice *>(shown->ScreenDevice());
        shown->viewport()->repaint();
        ASSERT_EQ(shown->AbsolutePageNo(), 3);
        const int batches = producer.batches;
        const int resets = FReport.Resets;
        // The text starts 20 mm (76 px) into the paper, which starts one pixel into its cell.
        const QPoint text(device->Grid().ScaledLeft(1) + 1 + 90 - device->GetScrollPos().x(),
                          device->Grid().ScaledTop(1) + 1 + 85 - device->GetScrollPos().y());
        // The mouse rests on the text: the cursor follows the page made again without a move.
        QCursor::setPos(shown->viewport()->mapToGlobal(text));
        shown->viewport()->setCursor(Qt::ArrowCursor);
        QTest::mouseClick(shown->viewport(), Qt::LeftButton, Qt::NoModifier, text);
        EXPECT_TRUE(pumpUntil([&] { return !shown->GetBusy() && device->GetPendingPageNo() == 0; }));
        EXPECT_EQ(producer.batches > batches, c.remade);
        EXPECT_EQ(FReport.Resets > resets, c.remade);
        EXPECT_EQ(shown->AbsolutePageNo(), 3);
        EXPECT_GE(device->Cache().PageCount(), 3);
        shown->viewport()->repaint();
        EXPECT_EQ(shown->viewport()->cursor().shape(), c.remade ? Qt::PointingHandCursor : Qt::ArrowCursor);
    }
}

// Ctrl+wheel zooms by ten percent a step; a touchpad's pixel deltas scroll by exactly those pixels.
TEST_F(ViewerTest, WheelZoomsWithCtrlAndTouchpadsScrollByPixels)
{
    ViewerProducer producer;
    auto shown = viewer(producer);
    shown->SetPageDisplay(pdContinuous);
    shown->SetZoomPercentage(100);
    QApplication::processEvents();
    const QPointF at(100, 100);
    QWheelEvent zoomIn(at, shown->viewport()->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton,
                       Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(shown->viewport(), &zoomIn);
    EXPECT_EQ(shown->GetCalculatedZoom(), 110);
    EXPECT_EQ(shown->GetZoomSetting(), zsPercentage);

    QScrollBar *bar = shown->verticalScrollBar();
    const int before = bar->value();
    QWheelEvent touchpad(at, shown->viewport()->mapToGlobal(at), QPoint(0, -7), QPoint(0, -7), Qt::NoButton,
                         Qt::NoModifier, Qt::ScrollUpdate, false);
    QApplication::sendEvent(shown->viewport(), &touchpad);
    EXPECT_EQ(bar->value(), before + 7);
    EXPECT_EQ(shown->ScreenDevice()->GetScrollPos().y(), before + 7);
}

// An error while generating shows once, its message alone (the program's class names mean
// nothing to the user); the pages before it stay viewable and nothing is generated again on its
// own.
TEST_F(ViewerTest, AGenerationErrorShowsOnceAndKeepsTheEarlierPages)
{
    fvtest::RecordingDialogs dialogs;
    ViewerProducer producer;
    producer.failAt = 150;
    auto shown = viewer(producer);
    shown->SetPageDisplay(pdContinuous);
    shown->GotoPage(200);
    ASSERT_TRUE(pumpUntil([&] { return !shown->GetBusy() && dialogs.shown().size() == 1; }));
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 50)
        QApplication::processEvents();

    const QStringList errors = dialogs.texts(fvtest::RecordingDialogs::Kind::Error);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors[0], QStringLiteral("page 150 has no data"));
    EXPECT_EQ(producer.batches.load(), 2);

    auto *device = static_cast<TppScrollableScreenDevice *>(shown->ScreenDevice());
    EXPECT_EQ(device->GetPendingPageNo(), 0);
    EXPECT_EQ(device->Cache().PageCount(), 149);
    shown->GotoPage(149);
    EXPECT_EQ(shown->AbsolutePageNo(), 149);
    shown->viewport()->repaint();
    EXPECT_EQ(producer.batches.load(), 2);
}

// PgDn scrolls a page shown on its own and, at its bottom, goes to the next page.
TEST_F(ViewerTest, PageDownAtThePageBottomGoesToTheNextPage)
{
    ViewerProducer producer;
    auto shown = viewer(producer);
    shown->SetZoomSetting(zs100Percent);
    QApplication::processEvents();
    QScrollBar *bar = shown->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    int presses = 0;
    while (bar->value() < bar->maximum() && presses++ < 20) {
        QTest::keyClick(shown.get(), Qt::Key_PageDown);
        EXPECT_EQ(shown->AbsolutePageNo(), 1);
    }
    EXPECT_EQ(bar->value(), bar->maximum());
    QTest::keyClick(shown.get(), Qt::Key_PageDown);
    EXPECT_EQ(shown->AbsolutePageNo(), 2);
    EXPECT_EQ(bar->value(), 0);
    QTest::keyClick(shown.get(), Qt::Key_PageUp);
    EXPECT_EQ(shown->AbsolutePageNo(), 1);
}

// Regenerating while a batch runs stops the batch, waits for the worker and starts again from
// page 1; switching to the single-page device keeps the report and the zoom.
TEST_F(ViewerTest, RegenerateStopsTheRunningBatchAndSinglePageOnlySwitchesTheDevice)
{
    ViewerProducer producer;
    auto shown = viewer(producer);
    producer.pageMicroseconds = 2000;
    shown->GotoPage(250);
    ASSERT_TRUE(shown->GetBusy());
    int resets = 0;
    shown->OnReset = [&](TppViewer *) { ++resets; };
    shown->RegenerateReport();
    EXPECT_EQ(resets, 1);
    auto *device = static_cast<TppScrollableScreenDevice *>(shown->ScreenDevice());
    EXPECT_EQ(device->GetPendingPageNo(), 0);
    producer.pageMicroseconds = 0;
    ASSERT_TRUE(pumpUntil([&] { return !shown->GetBusy(); }));
    // One batch of 100 from page 1 again; nothing of the stopped batch is left.
    EXPECT_EQ(device->Cache().PageCount(), 100);
    EXPECT_FALSE(device->Cache().GetPage(101));
    EXPECT_EQ(shown->AbsolutePageNo(), 1);

    shown->SetZoomPercentage(80);
    shown->SetSinglePageOnly(true);
    auto *single = dynamic_cast<TppScreenDevice *>(shown->ScreenDevice());
    ASSERT_TRUE(single);
    EXPECT_EQ(single->GetPublisher(), &FReport.Publisher());
    EXPECT_EQ(single->GetZoomPercentage(), 80);
    EXPECT_EQ(FReport.Publisher().GetDeviceCount(), 1);
}

// Cancel stops the batch, and painting the screen at the end of what was made starts nothing
// again (it would run the report anew); going to a page not made yet does.
TEST_F(ViewerTest, CancelHoldsUntilTheUserGoesToAPage)
{
    ViewerProducer producer;
    producer.pageMicroseconds = 3000;
    TppViewer shown(nullptr, producer.runner());
    shown.resize(800, 600);
    shown.SetReport(&FReport);
    shown.show();
    auto *device = static_cast<TppScrollableScreenDevice *>(shown.ScreenDevice());
    device->RequestPages();
    ASSERT_TRUE(pumpUntil([&] { return device->Cache().PageCount() >= 2; }));
    shown.Cancel();
    ASSERT_TRUE(pumpUntil([&] { return !shown.GetBusy(); }));
    const int32_t made = device->Cache().PageCount();
    EXPECT_LT(made, 100);
    shown.GotoPage(made);
    for (int i = 0; i < 5; ++i) {
        shown.viewport()->repaint();
        QApplication::processEvents();
    }
    EXPECT_FALSE(shown.GetBusy());
    EXPECT_EQ(producer.batches.load(), 1);

    producer.pageMicroseconds = 0;
    shown.GotoPage(made + 1);
    ASSERT_TRUE(pumpUntil([&] { return shown.AbsolutePageNo() == made + 1; }));
    EXPECT_GE(producer.batches.load(), 2); // and the screen at the end asks for more again
}

// The report's own job frames the run: the print state changes at its start and end, the status
// says the data is being read, then names the page on screen as the worker's pages arrive (not
// each page made), with the count once the last page has come.
TEST_F(ViewerTest, TheReportsJobAndThePagesDriveTheStatusAndPrintState)
{
    ViewerProducer producer;
    producer.pages = 3;
    TppViewer shown(nullptr, producer.runner());
    shown.resize(600, 400);
    shown.SetReport(&FReport);
    shown.show();
    int printStates = 0;
    QStringList statuses;
    shown.OnPrintStateChange = [&](TppViewer *) { ++printStates; };
    shown.OnStatusChange = [&](TppViewer *viewer) { statuses << viewer->GetStatus(); };
    FReport.PrintToDevices();
    EXPECT_EQ(printStates, 2);
    ASSERT_TRUE(pumpUntil([&] { return shown.AbsolutePageNo() == 1 && !shown.GetBusy() && producer.batches.load() == 1; }));
    EXPECT_EQ(statuses, (QStringList{"Accessing data...", "Page 1", "Page 1 of 3"}));
    EXPECT_EQ(static_cast<TppScrollableScreenDevice *>(shown.ScreenDevice())->Cache().PageCount(), 3);
}

namespace {

// Stands in for the printer: what it printed, and how the preview and the worker stood meanwhile.
struct PrinterProbe {
    QList<int32_t> printed;
    int workersRunning = -1;
    bool screenAttached = true;
    int32_t currentPage = 0;
};
PrinterProbe *gProbe = nullptr;
ViewerProducer *gProducer = nullptr;

class ProbePrinter : public TppDevice {
public:
    ~ProbePrinter() override { BeforeDestruction(); }
    void StartJob() override
    {
        TppDevice::StartJob();
        gProbe->workersRunning = gProducer->running.load();
    }
    void ReceivePage(TppPage &aPage) override
    {
        TppDevice::ReceivePage(aPage);
        gProbe->printed << aPage.GetAbsolutePageNo();
    }
};

} // namespace

// Printing from the preview while a batch runs: the batch stops and the worker is idle before the
// report prints on this thread, the screen device is off the publisher meanwhile, the printer
// starts from the page shown (its current page); afterwards the preview is as it was and the navigation that waited
// goes on. A print run that changed the paper makes the preview's pages again.
TEST_F(ViewerTest, PrintingStopsTheWorkerFirstAndPutsThePreviewBack)
{
    const TppDeviceClass *realPrinter = ppDeviceClassForName(QStringLiteral("Printer"));
    if (realPrinter)
        ppUnRegisterDevice(realPrinter);
    static const TppDeviceClass probeClass{QStringLiteral("Printer"), QStringLiteral("ProbePrinter"), false,
                                           [](plat::Component *) { return std::make_unique<ProbePrinter>(); }};
    ppRegisterDevice(&probeClass);
    PrinterProbe probe;
    ViewerProducer producer;
    gProbe = &probe;
    gProducer = &producer;

    TppReport report;
    report.SetShowPrintDialog(false);
    report.SetShowCancelDialog(false);
    // The report's pages for the printer, made here: three pages.
    report.Publisher().OnPageRequest = [&](TppPublisher *publisher, TppPageRequest &) {
        probe.currentPage = report.GetCurrentPage();
        probe.screenAttached = publisher->GetDeviceCount() != 1;
        for (int32_t n = 1; n <= 3; ++n) {
            TppPage page;
            page.SetAbsolutePageNo(n);
            page.SetAbsolutePageCount(3);
            page.SetFinal(true);
            page.SetLastPage(n == 3);
            publisher->ReceivePage(page);
        }
    };
    TppViewer shown(nullptr, producer.runner());
    shown.resize(800, 600);
    shown.SetReport(&report);
    shown.show();
    auto *device = static_cast<TppScrollableScreenDevice *>(shown.ScreenDevice());
    device->RequestPages();
    ASSERT_TRUE(pumpUntil([&] { return !shown.GetBusy(); }));
    // On one sheet, page 40 gone to shows the foot of page 39 above it: the print starts at 40.
    shown.SetPageDisplay(pdContinuous);
    shown.GotoPage(40);
    shown.viewport()->repaint();
    producer.pageMicroseconds = 2000;
    shown.GotoPage(250);
    ASSERT_TRUE(shown.GetBusy());

    shown.Print();
    EXPECT_EQ(probe.printed, (QList<int32_t>{1, 2, 3}));
    EXPECT_EQ(probe.workersRunning, 0);
    EXPECT_FALSE(probe.screenAttached);
    EXPECT_EQ(probe.currentPage, 40);
    EXPECT_EQ(report.GetDeviceType(), QStringLiteral("Screen"));
    EXPECT_EQ(device->GetPublisher(), &report.Publisher());
    EXPECT_EQ(report.Publisher().GetDeviceCount(), 1);
    producer.pageMicroseconds = 0;
    ASSERT_TRUE(pumpUntil([&] { return shown.AbsolutePageNo() == 250; }));

    // The run changed the paper (as the print dialog may): the preview makes its pages again,
    // from page 1.
    ASSERT_TRUE(pumpUntil([&] { return !shown.GetBusy(); }));
    ASSERT_GE(device->Cache().PageCount(), 250);
    report.SetSavePrinterSetup(true);
    report.OnPrinterDeviceCreate = [&](TppProducer *) { report.PrinterSetup().SetmmPaperWidth(148000); };
    shown.Print();
    EXPECT_EQ(report.GetDeviceType(), QStringLiteral("Screen"));
    ASSERT_TRUE(pumpUntil([&] { return !shown.GetBusy(); }));
    EXPECT_EQ(shown.AbsolutePageNo(), 1);
    EXPECT_EQ(device->Cache().PageCount(), 100);

    ppUnRegisterDevice(&probeClass);
    if (realPrinter)
        ppRegisterDevice(realPrinter);
    gProbe = nullptr;
    gProducer = nullptr;
}
