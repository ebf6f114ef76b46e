// Find in the String Sets preview, as the translator uses it: the dialog's Preview over 100,000
// generated strings (by ID), the window showing page 1 with its first batch made, then a text
// typed into the find bar and Enter.
//
// - The floor: in a fresh window, the background generation asked for the pages after the first
//   batch (as the search asks for them), timed until page 900 is stored.
// - Page 900: the time from Enter to the window showing the hit on page 900, painted (goal: at
//   most 2x the floor).
// - Page 1: the time from Enter to the hit on page 1 painted (goal: at most 50 ms).
// - The stall: a 5 ms timer on the window's thread records the longest gap between its ticks
//   from Enter to the hit on page 900 (goal: at most 50 ms), beside the same probe on an idle
//   event loop (what the machine's other work alone costs).
#include "idleLoopStall.h"
#include "observedPreview.h"
#include "stringSetsBench.h"

#include "report/devices/ppTextSearch.h"
#include "report/preview/ppPreview.h"
#include "report/preview/ppPreviewFind.h"
#include "report/preview/ppPrvDlg.h"
#include "report/preview/ppViewer.h"
#include "report/publish/ppDrwCmdPage.h"
#include "report/publish/ppDrwCmdText.h"
#include "report/publish/ppForms.h"
#include "translator/stReport.h"

#include <benchmark/benchmark.h>

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QKeyEvent>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

constexpr int Rows = 100000;
constexpr int32_t FarPage = 900;
// From Ctrl+F to Enter: a quick user types the text.
constexpr int UserTypingMs = 300;

QTemporaryDir &folder()
{
    static QTemporaryDir dir;
    return dir;
}

QString database()
{
    const QString path = folder().filePath(QStringLiteral("strings.mdb"));
    if (!QFile::exists(path))
        makeStringSetsDatabase(path, Rows);
    return path;
}

const QString definitionFile = QStringLiteral(FV_SOURCE_DIR "/translator/stReport.fvr");

TppScrollableScreenDevice *scrollable(TppPrintPreview *form)
{
    return dynamic_cast<TppScrollableScreenDevice *>(form->Viewer()->ScreenDevice());
}

// A text on the stored page that names its row: unique in the report.
QString rowTextOn(TppScrollableScreenDevice *device, int32_t pageNo)
{
    const std::unique_ptr<TppPage> page = device->Cache().GetPage(pageNo);
    if (!page)
        return {};
    QStringList rows;
    for (int i = 0; i < page->GetDrawCommandCount(); ++i)
        if (const auto *text = dynamic_cast<const TppDrawText *>(page->GetDrawCommandForIndex(i)))
            if (text->GetText().contains(QStringLiteral("row number")))
                rows << text->GetText();
    return rows.isEmpty() ? QString() : rows.at(rows.size() / 2);
}

// Calls back once after the next paint of a widget.
class NextPaint : public QObject {
public:
    void Arm(std::function<void()> painted) { FPainted = std::move(painted); }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && FPainted)
            QTimer::singleShot(0, this, std::exchange(FPainted, nullptr));
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> FPainted;
};

// What one window measured.
struct Run {
    double ms = -1;       // the figure asked for
    double longestGap = 0; // the window's longest stall meanwhile
    QString farText;      // a row text on page 900 (the floor run finds it)
    QString nearText;     // a row text on page 1
};

// Opens the preview through the dialog, waits until page 1 is shown and the first batch is made,
// then runs `measure` (which closes the window when done) with a 5 ms stall probe started.
Run inPreview(const std::function<void(TppPrintPreview *, Run &, QElapsedTimer &, bool &)> &measure)
{
    Run run;
    TppPrintPreview *form = nullptr;
    onPreviewMade() = [&](TppPrintPreview *made) { form = made; };
    plat::db::Connection connection;
    connection.open(database());
    TstReportDialog dialog(connection, definitionFile);
    dialog.FOrders->button(1)->setChecked(true);
    dialog.rdgOrderClick();
    QElapsedTimer gap, clock;
    bool probing = false;
    QTimer tick;
    tick.setInterval(5);
    bool started = false;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        if (probing)
            run.longestGap = std::max(run.longestGap, gap.nsecsElapsed() / 1e6);
        gap.restart();
        if (started || !form)
            return;
        TppScrollableScreenDevice *device = scrollable(form);
        if (form->Viewer()->AbsolutePageNo() != 1 || !device || device->GetGenerating() || device->GetPageCount() == 0)
            return;
        started = true;
        run.nearText = rowTextOn(device, 1);
        measure(form, run, clock, probing);
    });
    tick.start();
    gap.start();
    dialog.btnPreviewClick();
    onPreviewMade() = nullptr;
    return run;
}

QString &farText()
{
    static QString text;
    return text;
}
double &bestFloor()
{
    static double ms = -1;
    return ms;
}
double &bestFar()
{
    static double ms = -1;
    return ms;
}
double &bestNear()
{
    static double ms = -1;
    return ms;
}
double &worstStall()
{
    static double ms = 0;
    return ms;
}
double &idleGap()
{
    static double ms = 0;
    return ms;
}
void keepBest(double &best, double ms)
{
    best = best < 0 ? ms : std::min(best, ms);
}

void BM_GenerationToPage900(benchmark::State &state)
{
    for (auto _ : state) {
        const Run run = inPreview([](TppPrintPreview *form, Run &run, QElapsedTimer &clock, bool &) {
            TppScrollableScreenDevice *device = scrollable(form);
            clock.start();
            device->MakePagesFrom(device->Cache().PageCount() + 1);
            auto *poll = new QTimer(form);
            QObject::connect(poll, &QTimer::timeout, form, [form, device, &run, &clock, poll] {
                if (device->Cache().PageCount() < FarPage)
                    return;
                run.ms = clock.nsecsElapsed() / 1e6;
                run.farText = rowTextOn(device, FarPage);
                poll->stop();
                form->close();
            });
            poll->start(1);
        });
        if (run.ms < 0 || run.farText.isEmpty()) {
            state.SkipWithError("page 900 was never made");
            return;
        }
        farText() = run.farText;
        keepBest(bestFloor(), run.ms);
        state.SetIterationTime(run.ms / 1000.0);
    }
}

// Types the text into the find bar and presses Enter; `done` says when the hit is shown.
void find(TppPrintPreview *form, const QString &text, Run &run, QElapsedTimer &clock, bool &probing,
          const std::function<bool()> &done)
{
    auto &preview = dynamic_cast<TppPreview &>(*form->Preview());
    preview.PerformPreviewAction(paTextSearch);
    preview.Find().Edit()->setText(text);
    auto *watch = new NextPaint;
    watch->setParent(form);
    auto *poll = new QTimer(form);
    QObject::connect(poll, &QTimer::timeout, form, [form, watch, poll, done, &run, &clock, &probing] {
        if (!done())
            return;
        poll->stop();
        // The hit counts as shown once the window has painted it.
        watch->Arm([form, &run, &clock, &probing] {
            run.ms = clock.nsecsElapsed() / 1e6;
            probing = false;
            form->close();
        });
        form->Viewer()->viewport()->installEventFilter(watch);
        form->Viewer()->viewport()->update();
    });
    // Enter once the bar is laid out and painted, as after the user typed the text.
    QTimer::singleShot(UserTypingMs, form, [form, poll, &clock, &probing] {
        auto &shown = dynamic_cast<TppPreview &>(*form->Preview());
        probing = true;
        clock.start();
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        QCoreApplication::sendEvent(shown.Find().Edit(), &enter);
        poll->start(1);
    });
}

void BM_FindOnPage900(benchmark::State &state)
{
    for (auto _ : state) {
        const Run run = inPreview([](TppPrintPreview *form, Run &run, QElapsedTimer &clock, bool &probing) {
            find(form, farText(), run, clock, probing, [form] { return form->Viewer()->AbsolutePageNo() == FarPage; });
        });
        if (run.ms < 0) {
            state.SkipWithError("the hit on page 900 was never shown");
            return;
        }
        keepBest(bestFar(), run.ms);
        worstStall() = std::max(worstStall(), run.longestGap);
        state.SetIterationTime(run.ms / 1000.0);
        state.counters["longest_stall_ms"] = run.longestGap;
    }
}

void BM_FindOnPage1(benchmark::State &state)
{
    for (auto _ : state) {
        const Run run = inPreview([](TppPrintPreview *form, Run &run, QElapsedTimer &clock, bool &probing) {
            auto &preview = dynamic_cast<TppPreview &>(*form->Preview());
            find(form, run.nearText, run, clock, probing, [&preview] { return preview.Find().Search()->CurrentNumber() == 1; });
        });
        if (run.ms < 0) {
            state.SkipWithError("the hit on page 1 was never shown");
            return;
        }
        keepBest(bestNear(), run.ms);
        state.SetIterationTime(run.ms / 1000.0);
    }
}

void BM_IdleLoopStall(benchmark::State &state)
{
    for (auto _ : state) {
        const double longest = longestIdleLoopGapMs();
        idleGap() = std::max(idleGap(), longest);
        state.SetIterationTime(longest / 1000.0);
    }
}

} // namespace

BENCHMARK(BM_IdleLoopStall)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_GenerationToPage900)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_FindOnPage900)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_FindOnPage1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (readStringSetsDefinition().isEmpty())
        return 1;
    ppRegisterPrintPreview();
    registerObservedPreview();
    database(); // made before anything is timed
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    if (bestFloor() > 0 && bestFar() > 0 && bestNear() > 0)
        std::printf("find over %d strings: hit on page %d shown %.0f ms after Enter; background generation to page %d "
                    "(floor) %.0f ms; ratio %.2f (goal at most 2.00); hit on page 1 shown %.1f ms after Enter (goal at "
                    "most 50); longest stall of the window while searching %.1f ms (goal at most 50; idle loop: %.1f ms)\n",
                    Rows, FarPage, bestFar(), FarPage, bestFloor(), bestFar() / bestFloor(), bestNear(), worstStall(),
                    idleGap());
    return 0;
}
