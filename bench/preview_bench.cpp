// The String Sets preview as the translator opens it: from the dialog's Preview click (the dialog
// shown first, for a quick user's pause before the click) to the first page painted in the
// preview window, over 1,000 and 100,000 strings in both orders, beside
// a headless generation of page 1 of the same list in the same run (the baseline: the report made
// up to page 1 on a device, no window, after the same pause as the click). Goals: the two sizes within 20% of each other, each at
// most 2x its baseline.
//
// The stall probe: a 5 ms timer on the window's thread records the longest gap between its ticks,
// from the click to the first page, and then for three seconds while the worker goes on making the
// 100,000-row list (goal: at most 50 ms).
//
// The order by string is also measured over a copy of the database holding an index that serves
// it (Language, String in the grid's collation, IDNo): the figure the list gets once the schema
// has one.
#include "idleLoopStall.h"
#include "observedPreview.h"
#include "stringSetsBench.h"

#include "report/preview/ppPreview.h"
#include "report/preview/ppPrvDlg.h"
#include "report/preview/ppViewer.h"
#include "report/publish/ppDevice.h"
#include "report/publish/ppForms.h"
#include "translator/stReport.h"

#include <benchmark/benchmark.h>

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <tuple>
#include <utility>

namespace {

QTemporaryDir &folder()
{
    static QTemporaryDir dir;
    return dir;
}

QString database(int rows, bool indexed = false)
{
    const QString path = folder().filePath(QStringLiteral("strings%1%2.mdb").arg(rows).arg(indexed ? "-indexed" : ""));
    if (QFile::exists(path))
        return path;
    if (!indexed) {
        makeStringSetsDatabase(path, rows);
        return path;
    }
    makeStringSetsDatabase(path, rows);
    plat::db::Connection connection;
    connection.open(path);
    connection.exec(QStringLiteral("CREATE INDEX \"fvPrint_Language_String\" ON \"fvPrint\" (\"Language\" COLLATE NOCASE, "
                                   "\"String\" COLLATE %1, \"IDNo\")")
                        .arg(QLatin1String(plat::db::Connection::caseInsensitiveCollation)));
    return path;
}

// The cases: rows, order (0 by string, 1 by ID), and whether the database has the string index.
struct Case {
    int rows;
    int order;
    bool indexed;
};
Case caseOf(const benchmark::State &state)
{
    return {static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), state.range(2) != 0};
}
QString caseName(int order, bool indexed)
{
    return order == 0 ? (indexed ? QStringLiteral("by string, indexed") : QStringLiteral("by string"))
                      : QStringLiteral("by ID");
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

// Best times of the run, for the summary: (rows, order, indexed) -> ms.
using Key = std::tuple<int, int, bool>;
std::map<Key, double> &bestPreview()
{
    static std::map<Key, double> best;
    return best;
}
std::map<Key, double> &bestHeadless()
{
    static std::map<Key, double> best;
    return best;
}
// Longest gaps of the window's thread: (rows, order, indexed) -> {until the first page, after it}.
std::map<Key, std::pair<double, double>> &longestGaps()
{
    static std::map<Key, std::pair<double, double>> gaps;
    return gaps;
}
void keepBest(std::map<Key, double> &best, const Key &key, double ms)
{
    const auto it = best.find(key);
    best[key] = it == best.end() ? ms : std::min(it->second, ms);
}

struct PreviewRun {
    double firstPaintMs = -1;
    double gapBeforeMs = 0; // longest gap from the click to the first page painted
    double gapAfterMs = 0;  // longest gap while the worker goes on
};

// The dialog as the translator shows it, with the order chosen through its radio buttons.
void chooseOrder(TstReportDialog &dialog, int order)
{
    dialog.FOrders->button(order)->setChecked(true);
    dialog.rdgOrderClick();
}

// How long the dialog is on screen before Preview is clicked: a quick user.
constexpr int UserWaitMs = 250;

// The user's pause before the click, the event loop running.
void pauseAsTheUserDoes()
{
    QElapsedTimer waiting;
    waiting.start();
    while (waiting.elapsed() < UserWaitMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// Shows the dialog, clicks Preview after a user's pause and waits for the first page to be painted, while a 5 ms timer measures the
// longest gap between its ticks; after the first page it goes on for `probeMs` while the worker
// makes the rest, then closes the window.
PreviewRun previewOnce(const Case &c, int probeMs)
{
    PreviewRun run;
    QElapsedTimer clock;
    QElapsedTimer probeClock;
    bool pageShown = false;
    bool painted = false;
    TppPrintPreview *form = nullptr;
    std::unique_ptr<PaintWatch> watch;
    onPreviewMade() = [&](TppPrintPreview *made) {
        form = made;
        form->Preview()->OnPageChange = [&](TppCustomPreview *) { pageShown = true; };
        watch = std::make_unique<PaintWatch>([&] { return pageShown; }, [&] {
            run.firstPaintMs = clock.nsecsElapsed() / 1e6;
            painted = true;
            probeClock.start();
        });
        form->Viewer()->viewport()->installEventFilter(watch.get());
    };
    plat::db::Connection connection;
    connection.open(database(c.rows, c.indexed));
    TstReportDialog dialog(connection, definitionFile);
    chooseOrder(dialog, c.order);
    dialog.Report().Report().SetPassSetting(psTwoPass);
    // The dialog on screen as the user sees it before clicking: it does what it does while it
    // waits (well within a user's time to choose and click).
    dialog.show();
    pauseAsTheUserDoes();
    QElapsedTimer gap;
    QTimer tick;
    tick.setInterval(5);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        double &longest = painted ? run.gapAfterMs : run.gapBeforeMs;
        longest = std::max(longest, gap.nsecsElapsed() / 1e6);
        gap.restart();
        if (painted && probeClock.elapsed() >= probeMs) {
            tick.stop();
            form->close();
        }
    });
    tick.start();
    gap.start();
    clock.start();
    dialog.btnPreviewClick();
    onPreviewMade() = nullptr;
    dialog.hide();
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

// The report over the same database and order, made up to page 1 on this thread: opening the
// query, its first rows and the first page.
double headlessPage1Ms(const Case &c)
{
    plat::db::Connection connection;
    connection.open(database(c.rows, c.indexed));
    TstStringSetsReport report(connection, definitionFile);
    report.SetOrder(c.order == 0 ? soString : soIDNo);
    QElapsedTimer clock;
    clock.start();
    FirstPageDevice device;
    device.SetPublisher(&report.Report().Publisher());
    report.Report().SetPassSetting(psOnePass);
    report.Report().PrintToDevices();
    device.SetPublisher(nullptr);
    return clock.nsecsElapsed() / 1e6;
}

Key keyOf(const Case &c)
{
    return {c.rows, c.order, c.indexed};
}

void BM_HeadlessPage1(benchmark::State &state)
{
    const Case c = caseOf(state);
    for (auto _ : state) {
        // After the same pause as the preview's click. Run back to back after the larger cases,
        // page 1 of 100,000 rows came out up to 5x slower (2.3-3.5 ms against 0.6-0.9 ms after a
        // pause or alone), which made the preview's ratio look far better than it is.
        pauseAsTheUserDoes();
        const double ms = headlessPage1Ms(c);
        keepBest(bestHeadless(), keyOf(c), ms);
        state.SetIterationTime(ms / 1000.0);
    }
}

void BM_PreviewFirstPage(benchmark::State &state)
{
    const Case c = caseOf(state);
    std::pair<double, double> gaps;
    for (auto _ : state) {
        const PreviewRun run = previewOnce(c, c.rows >= 100000 ? 3000 : 0);
        if (run.firstPaintMs < 0) {
            state.SkipWithError("the first page was never painted");
            return;
        }
        state.SetIterationTime(run.firstPaintMs / 1000.0);
        keepBest(bestPreview(), keyOf(c), run.firstPaintMs);
        gaps.first = std::max(gaps.first, run.gapBeforeMs);
        gaps.second = std::max(gaps.second, run.gapAfterMs);
    }
    longestGaps()[keyOf(c)] = gaps;
    state.counters["gap_to_page1_ms"] = gaps.first;
    state.counters["gap_after_ms"] = gaps.second;
}

// The probe's floor: the longest gap of the same timer on an idle event loop for three seconds,
// which is what the machine's other work alone costs the window's thread.
double &idleGap()
{
    static double gap = 0;
    return gap;
}

void BM_IdleLoopStall(benchmark::State &state)
{
    for (auto _ : state) {
        const double longest = longestIdleLoopGapMs();
        idleGap() = std::max(idleGap(), longest);
        state.SetIterationTime(longest / 1000.0);
    }
    state.counters["longest_gap_ms"] = idleGap();
}

// Both sizes, in each order; the indexed copy by string only.
void cases(benchmark::internal::Benchmark *b)
{
    for (const auto &[order, indexed] : {std::pair{0, 0}, std::pair{1, 0}, std::pair{0, 1}})
        for (const int rows : {1000, 100000})
            b->Args({rows, order, indexed});
}

} // namespace

BENCHMARK(BM_IdleLoopStall)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_HeadlessPage1)->Apply(cases)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PreviewFirstPage)->Apply(cases)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (readStringSetsDefinition().isEmpty())
        return 1;
    ppRegisterPrintPreview();
    registerObservedPreview();
    // The databases are made before anything is timed.
    for (const int rows : {1000, 100000})
        for (const bool indexed : {false, true})
            database(rows, indexed);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    for (const auto &[order, indexed] : {std::pair{0, false}, std::pair{1, false}, std::pair{0, true}}) {
        const Key small{1000, order, indexed}, large{100000, order, indexed};
        if (!bestPreview().count(small) || !bestPreview().count(large) || !bestHeadless().count(large))
            continue;
        const double a = bestPreview()[small], b = bestPreview()[large];
        std::printf("%s: first page painted (best) 1,000 rows %.1f ms, 100,000 rows %.1f ms; 100,000 / 1,000: %.2f "
                    "(goal within 1.20); 100,000 / headless page 1 (%.1f ms): %.2f (goal at most 2.00); "
                    "longest stall of the window: %.1f ms to the first page, %.1f ms after it (goal at most 50)\n",
                    qPrintable(caseName(order, indexed)), a, b, b / a, bestHeadless()[large], b / bestHeadless()[large],
                    longestGaps()[large].first, longestGaps()[large].second);
    }
    std::printf("the same probe on an idle event loop (the machine's own stalls): %.1f ms\n", idleGap());
    return 0;
}
