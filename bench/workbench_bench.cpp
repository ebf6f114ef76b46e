// The translator's workbench on the benchmark database (5,000 strings per set, 14 languages):
// finding a text in the main window's view, and the figures of the Progress window, each beside
// the bare SQL it runs, sent through the window's own connection in the same iteration. Each
// figure is printed with its baseline ("sql_ms") and the ratio of the two ("ratio", kept under 3).
//
// Needs the benchmark database: bench/make_bench_db.sh <build dir> (it lands beside this program
// in Databases/fvLang.mdb, which is where the window looks for it).
#include "translator/stProgress.h"
#include "translator/stProgressDlg.h"
#include "translator/window/stStrDlg.h"

#include "platform/db/dbConnection.h"
#include "platform/db/dbSearch.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QMenu>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>

namespace {

using Clock = std::chrono::steady_clock;

TstStringTranslatorDialog *window = nullptr;

// Runs `work` and, in the same iteration, `baseline`; the iteration time is the work's.
template <typename Work, typename Baseline>
void measure(benchmark::State &state, Work work, Baseline baseline)
{
    double workSeconds = 0;
    double baselineSeconds = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        work();
        const auto t1 = Clock::now();
        baseline();
        const auto t2 = Clock::now();
        const double w = std::chrono::duration<double>(t1 - t0).count();
        workSeconds += w;
        baselineSeconds += std::chrono::duration<double>(t2 - t1).count();
        state.SetIterationTime(w);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["sql_ms"] = baselineSeconds / n * 1000;
    state.counters["ratio"] = baselineSeconds > 0 ? workSeconds / baselineSeconds : 0;
}

// The statement a piece of work sends that starts with `prefix`, caught on the connection.
template <typename Work>
QString statementOf(Work work, const QString &prefix)
{
    QString caught;
    window->session().ADOConnection1->OnStatement = [&](const QString &sql) {
        if (caught.isEmpty() && sql.startsWith(prefix))
            caught = sql;
    };
    work();
    window->session().ADOConnection1->OnStatement = nullptr;
    return caught;
}

// Find as the find bar does it: the hits of the typed text in the 5,000 strings of the view,
// the cursor on the first, the count shown. Baseline: the find's own SELECT.
void Find(benchmark::State &state, const char *typed)
{
    const QString text = QString::fromUtf8(typed);
    window->edtFind->setText(text);
    const QString sql = statementOf([&] { window->finding().FindText(text); }, QStringLiteral("SELECT \"IDNo\" FROM"));
    if (sql.isEmpty()) {
        state.SkipWithError("the find sent no SELECT");
        return;
    }
    const QString needle = plat::db::foldForSearch(text);
    const QVariantList params = window->session().tblTranslation->filter().values
                                + QVariantList{needle, QStringLiteral("lgEnglish"), needle, QVariant()};
    measure(
        state, [&] { window->finding().FindText(text); },
        [&] { benchmark::DoNotOptimize(window->session().ADOConnection1->select(sql, params).rows.data()); });
    state.counters["rows"] = window->session().tblTranslation->recordCount();
    state.counters["hits"] = static_cast<double>(window->finding().Hits().size());
}

// The Progress window: its figures for every language and set, and its table built from them.
// Baseline: the four grouped SELECTs it sends.
void ProgressWindow(benchmark::State &state)
{
    QStringList statements;
    window->session().ADOConnection1->OnStatement = [&](const QString &sql) { statements << sql; };
    const std::vector<TstLanguageProgress> once = stAllLanguagesProgress(*window->session().ADOConnection1);
    window->session().ADOConnection1->OnStatement = nullptr;
    measure(
        state,
        [&] {
            TstProgressDialog dialog(
                stAllLanguagesProgress(*window->session().ADOConnection1), window->selection().Language(),
                [](const QString &name) { return window->languages().ConvertLanguageName(name); }, window);
            benchmark::DoNotOptimize(&dialog);
        },
        [&] {
            for (const QString &sql : statements)
                benchmark::DoNotOptimize(window->session().ADOConnection1->select(sql).rows.data());
        });
    state.counters["languages"] = static_cast<double>(once.size());
    state.counters["statements"] = static_cast<double>(statements.size());
}

} // namespace

BENCHMARK_CAPTURE(Find, accented, "uber")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Find, number, "4999")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(ProgressWindow)->UseManualTime()->Unit(benchmark::kMillisecond);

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
    // A translated language of the database, in the first set.
    for (QAction *a : dialog.FLanguageMenu->actions())
        if (a->text() == QStringLiteral("French (France)"))
            a->trigger();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    window = nullptr;
    return 0;
}
