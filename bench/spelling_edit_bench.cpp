// The keystroke stall of the main window's edit box with spelling on: 200 characters of German
// typed one key at a time into the window's edit box on German (100 into each of two strings,
// the column holding 150), each key timed from its press to the box painted again, beside the
// same typing with spelling off in the same run, and the checker's own share of a keystroke (the
// text checked again and underlined). The goal: no keystroke waits 16 ms (one frame). The
// German dictionary loads off the window's thread; its load time is printed too. The typing runs
// five times each way, alternating; a keystroke's time is its shortest of the five, so that a
// stall of the machine (other programs on its cores) is not taken for one of the window's.
//
//   build-bench/bench/spelling_edit_bench   (under a display, or QT_QPA_PLATFORM=offscreen)
//
// It works on a copy of the bundled database beside the programs (build-bench/bin/Databases).
#include "translator/window/stSpellEdit.h"
#include "translator/window/stStrDlg.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <numeric>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// German with a misspelt word now and then, as a translator types it: 100 characters.
const QString typed = QStringLiteral("Die Summenspalten der Kreuztabelle werden neu berechnet, wenn der Berict "
                                     "gedruckt wird; Höhen gleich.")
                          .left(100);

constexpr int rounds = 5;

// Per keystroke, the shortest time of the rounds so far.
struct Typing {
    std::vector<double> keyMs;
    std::vector<double> checkMs; // the checker's share: checking the text again and underlining

    void keep(std::vector<double> &times, size_t key, double ms)
    {
        if (times.size() <= key)
            times.resize(key + 1, ms);
        times[key] = std::min(times[key], ms);
    }
    static double longest(const std::vector<double> &times) { return *std::max_element(times.begin(), times.end()); }
    double mean() const { return std::accumulate(keyMs.begin(), keyMs.end(), 0.0) / static_cast<double>(keyMs.size()); }
};

// Types `typed` into the current string and into the next one, every key timed.
void type(TstStringTranslatorDialog &window, Typing &result)
{
    QLineEdit *edit = window.dbeTranslationString;
    size_t key = 0;
    for (int string = 0; string < 2; ++string) {
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(edit, Qt::Key_Delete);
        for (const QChar c : typed) {
            const auto start = Clock::now();
            if (c.unicode() < 128) {
                QTest::keyClick(edit, c.toLatin1());
            } else {
                QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
                QApplication::sendEvent(edit, &press);
            }
            edit->repaint();
            QCoreApplication::processEvents();
            result.keep(result.keyMs, key, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
            const auto checkStart = Clock::now();
            window.FSpellEdit->Recheck();
            result.keep(result.checkMs, key, std::chrono::duration<double, std::milli>(Clock::now() - checkStart).count());
            ++key;
        }
        // Not timed: Escape takes the typing back, Down goes on to the next string.
        QTest::keyClick(edit, Qt::Key_Escape);
        QTest::keyClick(edit, Qt::Key_Down);
        QCoreApplication::processEvents();
    }
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QString bundled = QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/Databases/fvLang.mdb");
    QTemporaryDir program;
    if (!QFile::exists(bundled) || !QDir(program.path()).mkpath(QStringLiteral("Databases"))
        || !QFile::copy(bundled, program.filePath(QStringLiteral("Databases/fvLang.mdb")))) {
        std::fprintf(stderr, "cannot copy the bundled database %s: build the fv_database target first\n", qPrintable(bundled));
        return 1;
    }
    TstStringTranslatorDialog window(program.path());
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) {
        std::fprintf(stderr, "the window was never shown\n");
        return 1;
    }
    QAction *german = nullptr;
    for (QAction *entry : window.FLanguageMenu->actions())
        if (entry->text() == window.languages().ConvertLanguageName(QStringLiteral("lgGerman")))
            german = entry;
    if (!german) {
        std::fprintf(stderr, "the database holds no German\n");
        return 1;
    }
    const auto loadStart = Clock::now();
    german->trigger();
    if (!QTest::qWaitFor([&] { return window.spelling().Checker() != nullptr; }, 30000)) {
        std::fprintf(stderr, "the German dictionary never arrived\n");
        return 1;
    }
    const double loadMs = std::chrono::duration<double, std::milli>(Clock::now() - loadStart).count();

    const std::shared_ptr<TstSpellChecker> checker = window.spelling().Checker();
    Typing on;
    Typing off;
    for (int round = 0; round < rounds; ++round) {
        window.FSpellEdit->SetChecker(checker);
        type(window, on);
        window.FSpellEdit->SetChecker(nullptr);
        type(window, off);
    }
    std::printf("%zu characters typed into the window's edit box, longest keystroke / mean keystroke (each key's best of %d):\n",
                on.keyMs.size(), rounds);
    std::printf("  spelling on   %6.2f ms / %5.2f ms\n", Typing::longest(on.keyMs), on.mean());
    std::printf("  spelling off  %6.2f ms / %5.2f ms\n", Typing::longest(off.keyMs), off.mean());
    std::printf("  ratio of the longest %5.2f; goal: longest with spelling below 16 ms\n",
                Typing::longest(on.keyMs) / Typing::longest(off.keyMs));
    std::printf("  the checker's share of a keystroke: longest %.3f ms\n", Typing::longest(on.checkMs));
    std::printf("switching to German until its dictionary arrived (off the window's thread): %.1f ms\n", loadMs);
    return 0;
}
