// Moving through 1,000 strings of the main window on the benchmark database (5,000 strings per
// set, 14 languages), with the suggestions pane shown (each move asks the translation memory,
// off the window's thread, and shows the answers as they come) and hidden, in alternating
// rounds in one run. Prints both times and their ratio (goal: shown at most 1.1 times hidden).
//
// Needs the benchmark database beside this program: bench/make_bench_db.sh <build dir>.
#include "translator/window/stStrDlg.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Milliseconds for `moves` steps down the grid (and back up to where it began, uncounted).
double walk(TstStringTranslatorDialog &window, int moves)
{
    plat::db::TableView &view = *window.session().tblTranslation;
    view.first();
    QApplication::processEvents();
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < moves; ++i) {
        view.next();
        QApplication::processEvents();
    }
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/");
    if (!QFile::exists(folder + QStringLiteral("Databases/fvLang.mdb"))) {
        std::fprintf(stderr, "suggestions_bench: no benchmark database; run bench/make_bench_db.sh <build dir>\n");
        return 1;
    }
    TstStringTranslatorDialog window(folder);
    window.show();
    window.selection().ChooseLanguage(QStringLiteral("lgGerman"));
    // The memory is made on first use: before any round is timed.
    window.SetShowSuggestions(true);
    walk(window, 10);
    constexpr int moves = 1000;
    std::vector<double> shown;
    std::vector<double> hidden;
    for (int round = 0; round < 5; ++round) {
        window.SetShowSuggestions(false);
        hidden.push_back(walk(window, moves));
        window.SetShowSuggestions(true);
        shown.push_back(walk(window, moves));
    }
    const double withPane = median(shown);
    const double withoutPane = median(hidden);
    std::printf("moving through %d strings: %.0f ms with the suggestions pane, %.0f ms without (median of 5 rounds)\n", moves,
                withPane, withoutPane);
    std::printf("with / without: %.3f (goal: at most 1.1)\n", withPane / withoutPane);
    return 0;
}
