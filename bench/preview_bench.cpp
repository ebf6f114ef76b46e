// The String Sets preview as the translator opens it: from the dialog's Preview click to the
// first page painted in the preview window, over 1,000 and 100,000 strings, beside a headless
// generation of page 1 of the same list in the same run (the baseline: the rows fetched and page 1
// made, no window). Goals: the two sizes within 20% of each other, each at most 2x the baseline.
//
// The stall probe: while the worker makes the 100,000-row list, a 5 ms timer on the window's
// thread records the longest gap between its ticks (goal: at most 50 ms).
#include "stringSetsBench.h"
#include "benchRatio.h"

#include "report/preview/ppPreview.h"
#include "report/preview/ppPrvDlg.h"
#include "report/preview/ppViewer.h"
#include "report/publish/ppDevice.h"
#include "translator/stReport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>

namespace {

QTemporaryDir &folder()
{
    static QTemporaryDir dir;
    return dir;
}

QString database(int rows)
{
    const QString path = folder().filePath(QStringLiteral("strings%1.mdb").arg(rows));
    if (!QFile::exists(path))
        makeStringSetsDatabase(path, rows);
    return path;
}

const QString definitionFile = QStringLiteral(FV_SOURCE_DIR "/translator/stReport.fvr");

// Calls back on the first paint of a widget once `armed` says the page is there.
class PaintWatch : public QObject {
public:
    PaintWatch(std::function<bool()> armed, std::function<void()> painted) : FArmed(std::move(armed)), FPainted(std::move(painted)) {}
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && FArmed() && FPainted) {
            // After the paint itself.
            QTimer::singleShot(0, this, std::exchange(FPainted, nullptr));
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<bool()> FArmed;
    std::function<void()> FPainted;
};

// Best times of the run, for the summary: rows -> ms.
std::map<int, double> &bestPreview()
{
    static std::map<int, double> best;
    return best;
}
double &bestHeadless()
{
    static double best = 0;
    return best;
}

struct PreviewRun {
    double firstPaintMs = -1;
    double longestGapMs = 0;
};

// Clicks Preview and waits for the first page to be painted; then, for `probeMs`, measures the
// longest gap between ticks of a 5 ms timer while the worker goes on; then closes the window.
PreviewRun previewOnce(int rows, int probeMs)
{
    PreviewRun run;
    plat::db::Connection connection;
    connection.open(database(rows));
    TstReportDialog dialog(connection, definitionFile);
    dialog.Report().Report().SetPassSetting(psTwoPass);
    QElapsedTimer clock;
    bool pageShown = false;
    std::unique_ptr<PaintWatch> watch;
    QTimer finder;
    finder.setInterval(1);
    QObject::connect(&finder, &QTimer::timeout, [&] {
        auto *form = dynamic_cast<TppPrintPreview *>(QApplication::activeModalWidget());
        if (!form || watch)
            return;
        finder.stop();
        form->Preview()->OnPageChange = [&](TppCustomPreview *) { pageShown = true; };
        watch = std::make_unique<PaintWatch>([&] { return pageShown; }, [&, form] {
            run.firstPaintMs = clock.nsecsElapsed() / 1e6;
            QElapsedTimer probeClock;
            probeClock.start();
            QElapsedTimer gap;
            gap.start();
            auto *tick = new QTimer(form);
            tick->setInterval(5);
            QObject::connect(tick, &QTimer::timeout, [&run, tick, form, gap, probeClock, probeMs]() mutable {
                run.longestGapMs = std::max(run.longestGapMs, gap.nsecsElapsed() / 1e6);
                gap.restart();
                if (probeClock.elapsed() >= probeMs) {
                    tick->stop();
                    form->close();
                }
            });
            tick->start();
        });
        form->Viewer()->viewport()->installEventFilter(watch.get());
    });
    finder.start();
    clock.start();
    dialog.btnPreviewClick();
    return run;
}

// A device that takes page 1 only.
class FirstPageDevice : public TppDevice {
public:
    FirstPageDevice()
    {
        SetPageSetting(psSinglePage);
        SetPageRequested(1);
    }
    ~FirstPageDevice() override { BeforeDestruction(); }
    bool FinalPagesOnly() const override { return false; }
};

double headlessPage1Ms(int rows)
{
    plat::db::Connection connection;
    connection.open(database(rows));
    TstStringSetsReport report(connection, definitionFile);
    QElapsedTimer clock;
    clock.start();
    FirstPageDevice device;
    device.SetPublisher(&report.Report().Publisher());
    report.Report().SetPassSetting(psOnePass);
    report.Report().PrintToDevices();
    device.SetPublisher(nullptr);
    return clock.nsecsElapsed() / 1e6;
}

void BM_HeadlessPage1(benchmark::State &state)
{
    for (auto _ : state) {
        const double ms = headlessPage1Ms(static_cast<int>(state.range(0)));
        bestHeadless() = bestHeadless() > 0 ? std::min(bestHeadless(), ms) : ms;
        state.SetIterationTime(ms / 1000.0);
    }
}

void BM_PreviewFirstPage(benchmark::State &state)
{
    double gap = 0;
    for (auto _ : state) {
        const PreviewRun run = previewOnce(static_cast<int>(state.range(0)), state.range(0) >= 100000 ? 3000 : 0);
        if (run.firstPaintMs < 0) {
            state.SkipWithError("the first page was never painted");
            return;
        }
        state.SetIterationTime(run.firstPaintMs / 1000.0);
        double &best = bestPreview()[static_cast<int>(state.range(0))];
        best = best > 0 ? std::min(best, run.firstPaintMs) : run.firstPaintMs;
        gap = std::max(gap, run.longestGapMs);
    }
    state.counters["longest_gap_ms"] = gap;
}

} // namespace

BENCHMARK(BM_HeadlessPage1)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PreviewFirstPage)->Arg(1000)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (readStringSetsDefinition().isEmpty())
        return 1;
    ppRegisterPrintPreview();
    // The databases are made before anything is timed.
    database(1000);
    database(100000);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter("BM_HeadlessPage1", 2.0);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double small = bestPreview()[1000], large = bestPreview()[100000], base = bestHeadless();
    if (small > 0 && large > 0 && base > 0)
        std::printf("first page painted (best): 1,000 rows %.1f ms, 100,000 rows %.1f ms; 100,000 / 1,000: %.2f (goal within 1.20); "
                    "100,000 / headless page 1 (%.1f ms): %.2f (goal at most 2.00)\n",
                    small, large, large / small, base, large / base);
    return 0;
}
