// Switching the main window's target language and string set, beside a bare SELECT of the rows
// the switch shows, run through the window's own connection in the same iteration. Each figure
// is printed with its baseline ("select_ms") and the ratio of the two ("ratio").
//
// Needs the benchmark database: bench/make_bench_db.sh <build dir> (it lands beside this program
// in Databases/fvLang.mdb, which is where the window looks for it).
#include "translator/window/stStrDlg.h"

#include "platform/db/dbConnection.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QMenu>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>

namespace {

using Clock = std::chrono::steady_clock;

TstStringTranslatorDialog *window = nullptr;

QAction *languageEntry(const QString &caption)
{
    for (QAction *a : window->FLanguageMenu->actions())
        if (a->text() == caption)
            return a;
    return nullptr;
}

// The rows a view shows, read bare: the view's own statement through the same connection.
void bareSelect(const plat::db::TableView &view)
{
    auto result = window->session().ADOConnection1->select(view.selectText(), view.filter().values);
    benchmark::DoNotOptimize(result.rows.data());
}

// Runs `change` and, in the same iteration, `baseline`; the iteration time is the change's.
template <typename Change, typename Baseline>
void measure(benchmark::State &state, Change change, Baseline baseline)
{
    double changeSeconds = 0;
    double baselineSeconds = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        change();
        const auto t1 = Clock::now();
        baseline();
        const auto t2 = Clock::now();
        const double c = std::chrono::duration<double>(t1 - t0).count();
        changeSeconds += c;
        baselineSeconds += std::chrono::duration<double>(t2 - t1).count();
        state.SetIterationTime(c);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["select_ms"] = baselineSeconds / n * 1000;
    state.counters["ratio"] = baselineSeconds > 0 ? changeSeconds / baselineSeconds : 0;
    state.counters["rows"] = window->session().tblTranslation->recordCount();
}

// Language switch as the menu does it: re-reads the translation rows of the new language.
void LanguageSwitch(benchmark::State &state)
{
    QAction *french = languageEntry(QStringLiteral("French (France)"));
    QAction *german = languageEntry(QStringLiteral("German (Germany)"));
    if (!french || !german) {
        state.SkipWithError("the benchmark database lacks lgFrench or lgGerman");
        return;
    }
    bool toFrench = true;
    measure(
        state,
        [&] {
            (toFrench ? french : german)->trigger();
            toFrench = !toFrench;
        },
        [] { bareSelect(*window->session().tblTranslation); });
}

// String-set switch from the tabs: re-reads the English and the translation rows of the new set.
void StringSetSwitch(benchmark::State &state)
{
    int set = 0;
    measure(
        state,
        [&] {
            set = (set + 1) % ppStringSetCount;
            window->tbcStringSet->setCurrentIndex(set);
        },
        [] {
            bareSelect(*window->session().tblEnglish);
            bareSelect(*window->session().tblTranslation);
        });
}

void ByText(benchmark::State &state, void (*run)(benchmark::State &))
{
    window->selection().SetOrder(1);
    run(state);
    window->selection().SetOrder(0);
}

} // namespace

BENCHMARK(LanguageSwitch)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(StringSetSwitch)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ByText, LanguageSwitch, LanguageSwitch)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ByText, StringSetSwitch, StringSetSwitch)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (!QFile::exists(QCoreApplication::applicationDirPath() + QStringLiteral("/Databases/fvLang.mdb"))) {
        std::fprintf(stderr, "missing %s/Databases/fvLang.mdb: run bench/make_bench_db.sh first\n",
                     qPrintable(QCoreApplication::applicationDirPath()));
        return 1;
    }
    TstStringTranslatorDialog dialog;
    window = &dialog;
    dialog.show();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    window = nullptr;
    return 0;
}
