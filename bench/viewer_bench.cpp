// The preview of the String Sets report over 100,000 strings (its stored definition, two passes),
// timed as a user meets it in the viewer, beside the same pages generated headless in the same
// run:
//   first page  page 1 shows (provisionally) while the first pass still counts the pages; the
//               first pass's end and the first batch's end follow
//   cancel      Cancel during the first pass: how long the call takes, and until the worker is idle
//   navigate    after the first pass, GotoPage 2, 900 and 1,800 (three rounds, pages 2/3/4, ...):
//               from the call until the page is on screen, painted; the viewer makes one page per
//               batch here, so every page is generated, none read back from the cache
//   headless    the same pages asked for one by one by a device on a second copy of the report,
//               after its first pass: the engine alone, the baseline; and each page also drawn
//               as the viewer draws it, at the viewer's zoom
//
//   viewer_bench [--rows N] [--screenshots DIR]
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

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

const QString kSql = QStringLiteral("select string, idno, screenshot\nfrom fvPrint\nwhere language = 'lgCustom'\norder by string");
constexpr int kRounds = 3;
const int32_t kPages[] = {2, 900, 1800};

double ms(qint64 nanoseconds)
{
    return double(nanoseconds) / 1e6;
}

// Runs the event loop until the condition holds (false after the limit).
bool pumpUntil(const std::function<bool()> &done, int limitMs = 600000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > limitMs)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// The report opened over the database and shown in a viewer of 1000 x 800 pixels.
struct Session {
    StringSetsReport opened;
    TppViewer viewer;
    QElapsedTimer clock;
    std::atomic<qint64> firstPassEnd{-1};

    Session(const QString &database, const QByteArray &definition, int32_t increment)
        : opened(database, kSql, definition)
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

void navigation(const QString &database, const QByteArray &definition)
{
    // The viewer: one page per batch, so each page is generated when gone to.
    std::vector<int32_t> pages(std::begin(kPages), std::end(kPages));
    std::vector<std::vector<double>> viewerMs(pages.size()), arrivedMs(pages.size()), headlessMs(pages.size()),
        drawnMs(pages.size());
    double scale = 1.0;
    {
        Session session(database, definition, 1);
        session.start();
        pumpUntil([&] { return !session.viewer.GetBusy() && session.device().Cache().PageCount() >= 1; });
        const int32_t count = session.opened.report->GetEngine()->GetAbsolutePageCount();
        std::printf("the report: %d pages (first pass and page 1 in %.0f ms)\n", count, ms(session.clock.nsecsElapsed()));
        // The last pages of a shorter report stand in for pages beyond its end.
        for (int32_t &page : pages)
            page = std::min(page, count - kRounds + 1);
        for (int round = 0; round < kRounds; ++round)
            for (size_t i = 0; i < pages.size(); ++i) {
                const int32_t page = pages[i] + round;
                QElapsedTimer timer;
                timer.start();
                session.viewer.GotoPage(page);
                if (!pumpUntil([&] {
                        return session.device().GetPendingPageNo() == 0 && session.viewer.AbsolutePageNo() == page;
                    }, 60000))
                    std::printf("page %d never showed (at page %d, %d pages stored, waiting for %d)\n", page,
                                session.viewer.AbsolutePageNo(), session.device().Cache().PageCount(),
                                session.device().GetPendingPageNo());
                arrivedMs[i].push_back(ms(timer.nsecsElapsed()));
                session.viewer.viewport()->repaint();
                viewerMs[i].push_back(ms(timer.nsecsElapsed()));
                pumpUntil([&] { return !session.viewer.GetBusy(); });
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
        std::printf("page %4d: viewer %.1f ms (shown %.1f ms, repainted after), headless %.2f ms made, %.1f ms made and "
                    "drawn at the viewer's zoom; viewer / made %.1f (limit 2.00), viewer / made and drawn %.2f\n",
                    pages[i], shown, median(arrivedMs[i]), headless, drawn, headless > 0 ? shown / headless : 0.0,
                    drawn > 0 ? shown / drawn : 0.0);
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
    pumpUntil([&] { return !session.viewer.GetBusy() && session.device().Cache().PageCount() >= 100; });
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
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == QLatin1String("--rows"))
            rows = args[i + 1].toInt();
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
    firstPageAndCancel(database, definition);
    navigation(database, definition);
    return 0;
}
