// Switching the main window's target language on the benchmark database in its SQLite file
// (the baseline) and on a copy of it on a PostgreSQL server, in the same run: one window on
// each, each in a program folder of its own whose fvLang.ini names the database. The ratio of
// the server's time over the file's is printed at the end.
//
// bench/server_bench.sh prepares both databases and passes them in FV_BENCH_FILE (the file)
// and FV_BENCH_SERVER (the server setting).
#include "benchRatio.h"

#include "translator/window/stStrDlg.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace {

std::unique_ptr<TstStringTranslatorDialog> onFile;
std::unique_ptr<TstStringTranslatorDialog> onServer;

QAction *languageEntry(TstStringTranslatorDialog &window, const QString &caption)
{
    for (QAction *a : window.FLanguageMenu->actions())
        if (a->text() == caption)
            return a;
    return nullptr;
}

// Language switch as the menu does it: re-reads the translation rows of the new language.
void languageSwitch(benchmark::State &state, TstStringTranslatorDialog &window)
{
    QAction *french = languageEntry(window, QStringLiteral("French (France)"));
    QAction *german = languageEntry(window, QStringLiteral("German (Germany)"));
    if (!french || !german) {
        state.SkipWithError("the benchmark database lacks lgFrench or lgGerman");
        return;
    }
    bool toFrench = true;
    for (auto _ : state) {
        (toFrench ? french : german)->trigger();
        toFrench = !toFrench;
    }
    state.counters["rows"] = window.session().tblTranslation->recordCount();
}

void SwitchOnFile(benchmark::State &state)
{
    languageSwitch(state, *onFile);
}

void SwitchOnServer(benchmark::State &state)
{
    languageSwitch(state, *onServer);
}

// A program folder whose settings file names `database`.
bool prepareFolder(const QTemporaryDir &folder, const QString &database)
{
    QFile ini(folder.filePath(QStringLiteral("fvLang.ini")));
    if (!ini.open(QIODevice::WriteOnly))
        return false;
    ini.write(("[Form State]\nLanguage=lgFrench\n[Database]\nConnection=" + database + "\n").toUtf8());
    return true;
}

} // namespace

BENCHMARK(SwitchOnFile)->Unit(benchmark::kMillisecond);
BENCHMARK(SwitchOnServer)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString file = qEnvironmentVariable("FV_BENCH_FILE");
    const QString server = qEnvironmentVariable("FV_BENCH_SERVER");
    if (file.isEmpty() || server.isEmpty()) {
        std::fprintf(stderr, "FV_BENCH_FILE and FV_BENCH_SERVER must name the databases: run bench/server_bench.sh\n");
        return 1;
    }
    QTemporaryDir fileFolder;
    QTemporaryDir serverFolder;
    if (!prepareFolder(fileFolder, file) || !prepareFolder(serverFolder, server)) {
        std::fprintf(stderr, "cannot write the settings files\n");
        return 1;
    }
    onFile = std::make_unique<TstStringTranslatorDialog>(fileFolder.path() + QLatin1Char('/'));
    onServer = std::make_unique<TstStringTranslatorDialog>(serverFolder.path() + QLatin1Char('/'));
    onFile->show();
    onServer->show();
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter("SwitchOnFile", 2.0);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    onServer.reset();
    onFile.reset();
    return 0;
}
