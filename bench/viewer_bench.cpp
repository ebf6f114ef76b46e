// The preview of the String Sets report over 100,000 strings (its stored definition, two passes),
// timed as a user meets it in the viewer, beside the same pages generated headless in the same
// run:
//   first page  page 1 shows (provisionally) while the first pass still counts the pages; the
//               first pass's end and the first batch's end follow
//   cancel      Cancel during the first pass: how long the call takes, and until the worker is idle
//   navigate    after the first pass, GotoPage 2, 900 and 1,800 (--rounds rounds, 3 by default:
//               pages 2/3/4, ...):
//               from the call until the page is on screen, painted; the viewer makes one page per
//               batch here, so every page is generated, none read back from the cache. The time
//               is split into its parts: the worker waking, the engine making the page, the
//               worker drawing it, the hand-over until this thread has it, and the paint. What the
//               worker does after the hand-over is shown apart: streaming the page and storing it
//               in the cache file, then readying its next bitmap. Page 900 as the worker drew it is
//               compared with the same page drawn on this thread
//   headless    the same pages asked for one by one by a device on a second copy of the report,
//               after its first pass: the engine alone, the baseline; and each page also drawn
//               as the viewer draws it, at the viewer's zoom
//
//   viewer_bench [--rows N] [--rounds N] [--navigation-only] [--screenshots DIR]
// With --screenshots the viewer is also photographed at whole page, page width and 100 %, single
// and continuous two-up, into DIR (run it under a display: xvfb-run or scripts/test-env.sh).
#include "report/engine/ppReport.h"
#include "report/preview/ppViewer.h"
#include "report/publish/ppDevice.h"
#include "report/publish/ppDrwCmdPage.h"
#include "stringSetsBench.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

const QString kSql = QStringLiteral("select string, idno, screenshot\nfrom fvPrint\nwhere language = 'lgCustom'\norder by string");
int kRounds = 3; // --rounds
const int32_t kPages[] = {2, 900, 1800};

double ms(qint64 nanoseconds)
{
    return double(nanoseconds) / 1e6;
}

qint64 now()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Runs the event loop until the condition holds (false after the limit). The loop sleeps while
// nothing happens, as the application's does: a spinning loop would take the processor from the
// worker.
bool pumpUntil(const std::function<bool()> &done, int limitMs = 600000)
{
    QElapsedTimer timer;
    timer.start();
    QTimer tick;
    tick.start(20);
    while (!done()) {
        if (timer.elapsed() > limitMs)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// When the parts of one page's way to the screen happened (steady clock, nanoseconds); the
// worker's stamps are written on its thread and read once the page is on screen.
struct Stamps {
    std::atomic<qint64> batchStart{0}, pageMade{0}, drawn{0}, pageStored{0}, readied{0};
};

// Passes pages on to the cache, noting when each came and when it was stored.
class TimingSink : public TppPageBatchSink {
public:
    TimingSink(TppPageBatchSink &inner, Stamps &stamps) : FInner(inner), FStamps(stamps) {}
    void PageMade(const TppPageBatchRequest &aRequest, const TppCachedPageInfo &aInfo,
                  const std::function<QByteArray()> &aStream, TppPage *aPage) override
    {
        FStamps.pageMade = now();
        FStamps.pageStored = 0;
        FInner.PageMade(aRequest, aInfo, aStream, aPage);
        // Without a drawer readied after the hand-over, the page was stored when the call returned.
        if (!FStamps.pageStored)
            FStamps.pageStored = now();
        FStamps.readied = now();
    }
    void ProvisionalPageMade(const TppPageBatchRequest &aRequest, std::shared_ptr<TppPage> aPage) override
    {
        FInner.ProvisionalPageMade(aRequest, std::move(aPage));
    }

private:
    TppPageBatchSink &FInner;
    Stamps &FStamps;
};

// The report's own batches, stamped.
TppPageBatchRunner timedRunner(Stamps &stamps)
{
    return [&stamps, inner = ppReportBatchRunner()](const TppPageBatchRequest &aRequest, const std::atomic<bool> &aStop,
                                                    TppPageBatchSink &aSink) {
        stamps.batchStart = now();
        TimingSink sink(aSink, stamps);
        // The drawer is readied for the next page once this one is stored and handed over.
        TppPageBatchRequest request = aRequest;
        if (request.Drawer.Draw)
            request.Drawer.Draw = [&stamps, draw = request.Drawer.Draw](TppPage &aPage) {
                std::shared_ptr<const TppDrawnPage> result = draw(aPage);
                stamps.drawn = now();
                return result;
            };
        if (request.Drawer.Ready)
            request.Drawer.Ready = [&stamps, ready = request.Drawer.Ready] {
                stamps.pageStored = now();
                ready();
            };
        inner(request, aStop, sink);
    };
}

// The report opened over the database and shown in a viewer of 1000 x 800 pixels.
struct Session {
    StringSetsReport opened;
    TppViewer viewer;
    QElapsedTimer clock;
    std::atomic<qint64> firstPassEnd{-1};

    Session(const QString &database, const QByteArray &definition, int32_t increment,
            TppPageBatchRunner runner = ppReportBatchRunner())
        : opened(database, kSql, definition), viewer(nullptr, std::move(runner))
    {
        // The rows are read on this thread, as the translator's dialog opens its query; the
        // worker walks the snapshot.
        opened.query.open();
        opened.query.last();
        opened.query.first();
        opened.report->OnEndFirstPass = [this](TppProducer *) { firstPassEnd = clock.nsecsElapsed(); };
        viewer.resize(1000, 800);
        viewer.SetPageIncrement(increment);
        viewer.SetReport(opened.report.get());
        viewer.show();
    }
    ~Session() { viewer.SetReport(nullptr); }
    TppScrollableScreenDevice &device() { return *static_cast<TppScrollableScreenDevice *>(viewer.ScreenDevice()); }
    // The report's run as the preview starts it; the pages come through the worker.
    void start()
    {
        clock.start();
        opened.report->PrintToDevices();
    }
    bool pageOneShown() { return device().Grid().GetPageCount() >= 1 && device().AbsolutePageNo() == 1; }
};

// A device asking the report for one page at a time on this thread.
class HeadlessDevice : public TppDevice {
public:
    ~HeadlessDevice() override { BeforeDestruction(); }
    void ReceivePage(TppPage &aPage) override
    {
        TppDevice::ReceivePage(aPage);
        if (GetIsRequestedPage() && !GetIsMessagePage()) {
            received = aPage.GetAbsolutePageNo();
            copy.Assign(aPage);
        }
    }
    qint64 page(int32_t aPageNo)
    {
        QElapsedTimer timer;
        timer.start();
        SetPageSetting(psSinglePage);
        SetPageRequested(aPageNo);
        MakePageRequest();
        if (received != aPageNo)
            std::fprintf(stderr, "headless: asked for page %d, got %d\n", aPageNo, received);
        return timer.nsecsElapsed();
    }
    // The page as the viewer paints it, at its zoom.
    qint64 draw(TppPageRenderer &renderer) const
    {
        QElapsedTimer timer;
        timer.start();
        const QImage image = renderer.RenderPage(copy);
        return image.isNull() ? 0 : timer.nsecsElapsed();
    }
    int32_t received = 0;
    TppPage copy;
};

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

void firstPageAndCancel(const QString &database, const QByteArray &definition)
{
    {
        Session session(database, definition, 100);
        session.start();
        if (!pumpUntil([&] { return session.pageOneShown(); }))
            return void(std::printf("page 1 never showed\n"));
        const qint64 shown = session.clock.nsecsElapsed();
        const qint64 passEndAtShow = session.firstPassEnd.load();
        pumpUntil([&] { return !session.viewer.GetBusy(); });
        std::printf("first page: shown after %.0f ms (%s), first pass ended after %.0f ms, first batch of 100 after %.0f ms\n",
                    ms(shown), passEndAtShow < 0 ? "before the first pass ended" : "AFTER the first pass ended",
                    ms(session.firstPassEnd.load()), ms(session.clock.nsecsElapsed()));
    }
    {
        Session session(database, definition, 100);
        session.start();
        pumpUntil([&] { return session.pageOneShown(); });
        QElapsedTimer timer;
        timer.start();
        session.viewer.Cancel();
        const qint64 call = timer.nsecsElapsed();
        pumpUntil([&] { return !session.viewer.GetBusy(); });
        std::printf("cancel during the first pass: the call %.2f ms, the worker idle and the batch ended after %.1f ms (limit 100)%s\n",
                    ms(call), ms(timer.nsecsElapsed()),
                    session.firstPassEnd.load() < 0 ? "" : "; the first pass still ran to its end");
    }
}

// The parts of one page's way to the screen, milliseconds.
struct Parts {
    double wake = 0, make = 0, draw = 0, handOver = 0, paint = 0, store = 0, ready = 0;
};

void navigation(const QString &database, const QByteArray &definition)
{
    // The viewer: one page per batch, so each page is generated when gone to.
    std::vector<int32_t> pages(std::begin(kPages), std::end(kPages));
    std::vector<std::vector<double>> viewerMs(pages.size()), arrivedMs(pages.size()), headlessMs(pages.size()),
        drawnMs(pages.size());
    std::vector<std::vector<Parts>> parts(pages.size());
    double scale = 1.0;
    {
        Stamps stamps;
        Session session(database, definition, 1, timedRunner(stamps));
        session.start();
        pumpUntil([&] { return !session.viewer.GetBusy() && session.device().Cache().PageCount() >= 1; });
        const int32_t count = session.opened.report->GetEngine()->GetAbsolutePageCount();
        std::printf("the report: %d pages (first pass and page 1 in %.0f ms)\n", count, ms(session.clock.nsecsElapsed()));
        // The last pages of a shorter report stand in for pages beyond its end.
        for (int32_t &page : pages)
            page = std::min(page, count - kRounds + 1);
        qint64 received = 0;
        int32_t awaited = 0;
        session.viewer.OnPageChange = [&](TppViewer *viewer) {
            if (!received && awaited && viewer->AbsolutePageNo() == awaited)
                received = now();
        };
        for (int round = 0; round < kRounds; ++round)
            for (size_t i = 0; i < pages.size(); ++i) {
                const int32_t page = pages[i] + round;
                received = 0;
                awaited = page;
                stamps.batchStart = stamps.pageMade = stamps.drawn = stamps.pageStored = stamps.readied = 0;
                const qint64 start = now();
                session.viewer.GotoPage(page);
                if (!pumpUntil([&] {
                        return session.device().GetPendingPageNo() == 0 && session.viewer.AbsolutePageNo() == page;
                    }, 60000))
                    std::printf("page %d never showed (at page %d, %d pages stored, waiting for %d)\n", page,
                                session.viewer.AbsolutePageNo(), session.device().Cache().PageCount(),
                                session.device().GetPendingPageNo());
                arrivedMs[i].push_back(ms(now() - start));
                const qint64 paintStart = now();
                session.viewer.viewport()->repaint();
                const qint64 painted = now();
                viewerMs[i].push_back(ms(painted - start));
                // The worker's last stamp may follow the page's arrival: read once the batch ended.
                pumpUntil([&] { return !session.viewer.GetBusy(); });
                if (round == 0 && i == 1) {
                    // The page as the worker drew it, then as this thread draws it.
                    const QImage ahead = session.viewer.grab().toImage();
                    session.device().Renderer().ImageCache().Clear();
                    const QImage here = session.viewer.grab().toImage();
                    std::printf("page %d drawn by the worker %s the page drawn on screen\n", page,
                                ahead == here ? "is identical to" : "DIFFERS from");
                }
                Parts p;
                p.wake = ms(stamps.batchStart - start);
                p.make = ms(stamps.pageMade - stamps.batchStart);
                // A page not drawn by the worker is stored and handed over from when it was made.
                const qint64 drawn = stamps.drawn ? stamps.drawn.load() : stamps.pageMade.load();
                p.draw = ms(drawn - stamps.pageMade);
                p.handOver = ms((received ? received : paintStart) - drawn);
                p.paint = ms(painted - paintStart);
                p.store = ms(stamps.pageStored - drawn);
                p.ready = ms(stamps.readied - stamps.pageStored);
                parts[i].push_back(p);
            }
        scale = session.viewer.GetCalculatedZoom() / 100.0;
    }
    {
        StringSetsReport opened(database, kSql, definition);
        opened.query.open();
        opened.query.last();
        opened.query.first();
        HeadlessDevice device;
        device.SetPublisher(&opened.report->Publisher());
        std::printf("headless: first pass and page 1 in %.0f ms\n", ms(device.page(1)));
        TppPageRenderer renderer;
        renderer.SetScale(scale, 1.0);
        for (int round = 0; round < kRounds; ++round)
            for (size_t i = 0; i < pages.size(); ++i) {
                const double made = ms(device.page(pages[i] + round));
                headlessMs[i].push_back(made);
                drawnMs[i].push_back(made + ms(device.draw(renderer)));
            }
        device.SetPublisher(nullptr);
    }
    for (size_t i = 0; i < pages.size(); ++i) {
        const double shown = median(viewerMs[i]), headless = median(headlessMs[i]), drawn = median(drawnMs[i]);
        std::printf("page %4d: viewer %.2f ms (shown %.2f ms, repainted after), headless %.2f ms made, %.2f ms made and "
                    "drawn at the viewer's zoom; viewer / made %.2f (limit 2.00), viewer / made and drawn %.2f\n",
                    pages[i], shown, median(arrivedMs[i]), headless, drawn, headless > 0 ? shown / headless : 0.0,
                    drawn > 0 ? shown / drawn : 0.0);
        auto part = [&](double Parts::*field) {
            std::vector<double> values;
            for (const Parts &p : parts[i])
                values.push_back(p.*field);
            return median(values);
        };
        std::printf("           parts: worker wakes %.2f, makes the page %.2f, draws it %.2f, hand-over to the screen "
                    "%.2f, paint %.2f; from the drawing the worker streams and stores the page %.2f, then readies the "
                    "next bitmap %.2f\n",
                    part(&Parts::wake), part(&Parts::make), part(&Parts::draw), part(&Parts::handOver),
                    part(&Parts::paint), part(&Parts::store), part(&Parts::ready));
    }
    const auto [low, high] = std::minmax_element(viewerMs.begin(), viewerMs.end(), [](const auto &a, const auto &b) {
        return median(a) < median(b);
    });
    std::printf("viewer pages: slowest / fastest %.2f (limit 1.20)\n", median(*high) / std::max(median(*low), 1e-9));
}

void screenshots(const QString &database, const QByteArray &definition, const QString &folder)
{
    QDir().mkpath(folder);
    Session session(database, definition, 100);
    session.start();
    pumpUntil([&] {
        const auto &cache = session.device().Cache();
        return !session.viewer.GetBusy() && (cache.PageCount() >= 100 || cache.LastPageReceived());
    });
    const std::pair<TppPageDisplayType, const char *> displays[] = {{pdSingle, "single"}, {pdContinuousTwoUp, "continuous-two-up"}};
    const std::pair<TppZoomSettingType, const char *> zooms[] = {{zsWholePage, "whole-page"}, {zsPageWidth, "page-width"}, {zs100Percent, "100-percent"}};
    for (const auto &[display, displayName] : displays)
        for (const auto &[zoom, zoomName] : zooms) {
            session.viewer.SetPageDisplay(display);
            session.viewer.SetZoomSetting(zoom);
            session.viewer.GotoPage(1);
            pumpUntil([&] { return !session.viewer.GetBusy(); });
            QElapsedTimer settle;
            settle.start();
            while (settle.elapsed() < 200)
                QApplication::processEvents();
            const QString file = QStringLiteral("%1/viewer-%2-%3.png").arg(folder, QLatin1String(displayName), QLatin1String(zoomName));
            session.viewer.grab().save(file);
            std::printf("screenshot %s (zoom %d %%)\n", qPrintable(file), session.viewer.GetCalculatedZoom());
        }
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    int rows = 100000;
    QString shots;
    const QStringList args = QApplication::arguments();
    const bool navigationOnly = args.contains(QLatin1String("--navigation-only"));
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == QLatin1String("--rows"))
            rows = args[i + 1].toInt();
        else if (args[i] == QLatin1String("--rounds"))
            kRounds = std::clamp(args[i + 1].toInt(), 1, 300);
        else if (args[i] == QLatin1String("--screenshots"))
            shots = args[i + 1];
    }
    const QByteArray definition = readStringSetsDefinition();
    if (definition.isEmpty())
        return 1;
    QTemporaryDir dir;
    const QString database = dir.filePath(QStringLiteral("strings.db"));
    makeStringSetsDatabase(database, rows);
    std::printf("String Sets report over %d strings\n", rows);
    if (!shots.isEmpty()) {
        screenshots(database, definition, shots);
        return 0;
    }
    if (!navigationOnly)
        firstPageAndCancel(database, definition);
    navigation(database, definition);
    return 0;
}
