// The keystroke stall of the main window's edit box with spelling on: 200 characters of German
// typed one key at a time into the window's edit box on German (100 into each of two strings,
// the column holding 150), each key timed from its press to the window painted again, beside
// the same typing with spelling off in the same run. The goal: no keystroke waits 16 ms (one
// frame). The German dictionary loads off the window's thread; its load time is printed too.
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

namespace {

using Clock = std::chrono::steady_clock;

// German with a misspelt word now and then, as a translator types it: 100 characters.
const QString typed = QStringLiteral("Die Summenspalten der Kreuztabelle werden neu berechnet, wenn der Berict "
                                     "gedruckt wird; Höhen gleich.")
                          .left(100);

struct Typing {
    double longestMs = 0;
    double totalMs = 0;
    int keys = 0;
};

// Types `typed` into the current string and into the next one, every key timed.
void type(TstStringTranslatorDialog &window, Typing &result)
{
    QLineEdit *edit = window.dbeTranslationString;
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
            window.repaint();
            QCoreApplication::processEvents();
            const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            result.longestMs = std::max(result.longestMs, ms);
            result.totalMs += ms;
            ++result.keys;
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

    Typing on;
    type(window, on);
    window.FSpellEdit->SetChecker(nullptr);
    Typing off;
    type(window, off);
    std::printf("%d characters typed into the window's edit box, longest keystroke / mean keystroke:\n", on.keys);
    std::printf("  spelling on   %6.2f ms / %5.2f ms\n", on.longestMs, on.totalMs / on.keys);
    std::printf("  spelling off  %6.2f ms / %5.2f ms\n", off.longestMs, off.totalMs / off.keys);
    std::printf("  ratio of the longest %5.2f; goal: longest with spelling below 16 ms\n", on.longestMs / off.longestMs);
    std::printf("switching to German until its dictionary arrived (off the window's thread): %.1f ms\n", loadMs);
    return 0;
}
