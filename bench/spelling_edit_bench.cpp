// The keystroke stall of the translation edit box with spelling on: 200 characters of German
// typed one key at a time into an edit box checked with the German dictionary, each key timed
// from its press to the box painted again with its underline, beside the same typing with
// spelling off in the same run. The goal: no keystroke waits 16 ms (one frame), and the
// dictionary itself loads off the window's thread (its load time is printed for comparison).
//
//   build-bench/bench/spelling_edit_bench        (under a display, or QT_QPA_PLATFORM=offscreen)
#include "translator/stSpellEdit.h"

#include "report/base/ppTypes.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace {

using Clock = std::chrono::steady_clock;

// German with a misspelt word now and then, as a translator types it: 200 characters.
QString typedText()
{
    const QString sentence = QStringLiteral("Die Summenspalten der Kreuztabelle werden auf jeder Seite neu berechnet, "
                                            "wenn der Berict gedruckt wird; Beschriftungshöhen bleiben gleich. ");
    QString text;
    while (text.size() < 200)
        text += sentence;
    return text.left(200);
}

struct Typing {
    double longestMs = 0;
    double totalMs = 0;
};

Typing type(QLineEdit &edit, const QString &text)
{
    edit.clear();
    QCoreApplication::processEvents();
    Typing result;
    for (const QChar c : text) {
        const auto start = Clock::now();
        if (c.unicode() < 128)
            QTest::keyClick(&edit, c.toLatin1());
        else
            edit.insert(QString(c)); // letters beyond ASCII keys arrive as a composed text
        edit.repaint();
        QCoreApplication::processEvents();
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        result.longestMs = std::max(result.longestMs, ms);
        result.totalMs += ms;
    }
    return result;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QLineEdit edit;
    edit.resize(900, 28);
    edit.show();
    if (!QTest::qWaitForWindowExposed(&edit)) {
        std::fprintf(stderr, "the edit box was never shown\n");
        return 1;
    }
    auto *spell = new TstSpellEdit(&edit);
    const auto loadStart = Clock::now();
    std::shared_ptr<TstSpellChecker> checker;
    try {
        checker = TstSpellChecker::Load(QStringLiteral("de_DE"));
    } catch (const EFolvaneError &error) {
        std::fprintf(stderr, "%s\n", qPrintable(error.Message()));
        return 1;
    }
    const double loadMs = std::chrono::duration<double, std::milli>(Clock::now() - loadStart).count();
    spell->SetEnglish(QStringLiteral("The sum columns of the cross-tab are computed again on every page when the report prints."));

    const QString text = typedText();
    const Typing off = type(edit, text);
    spell->SetChecker(checker);
    const Typing on = type(edit, text);
    std::printf("200 characters typed, longest keystroke / mean keystroke:\n");
    std::printf("  spelling on   %6.2f ms / %5.2f ms   (%zu words underlined at the end)\n", on.longestMs, on.totalMs / 200,
                spell->UnknownWords().size());
    std::printf("  spelling off  %6.2f ms / %5.2f ms\n", off.longestMs, off.totalMs / 200);
    std::printf("  ratio of the longest %5.2f; goal: longest below 16 ms\n", on.longestMs / off.longestMs);
    std::printf("loading de_DE (off the window's thread in the window): %.1f ms\n", loadMs);
    return 0;
}
