/*
 * Records every dialog the code under test opens and answers it from queues the test filled
 * beforehand. Yes/No, question and OK/Cancel boxes all draw on the one boolean queue through
 * nextAnswer. File and folder dialogs draw on the path queue through nextPath. Plain messages are
 * only recorded. Each call appends to FShown before it answers, so shown() and texts() list asked
 * and unanswered boxes alike, in call order.
 */
#include "support/ui_recording_dialogs.h"

#include <gtest/gtest.h>

namespace fvtest {

RecordingDialogs::RecordingDialogs() : FScope(*this) {}

// Keeps the call order within one kind: after askYesNo("A"), inform("B"), askYesNo("C"),
// texts(Kind::YesNo) is {"A", "C"}.
QStringList RecordingDialogs::texts(Kind kind) const
{
    QStringList out;
    for (const Shown &s : FShown)
        if (s.kind == kind)
            out << s.text;
    return out;
}

bool RecordingDialogs::askYesNo(const QString &text)
{
    return nextAnswer(Kind::YesNo, text);
}

bool RecordingDialogs::askQuestion(const QString &title, const QString &text)
{
    return nextAnswer(Kind::Question, text, title);
}

bool RecordingDialogs::askOkCancel(const QString &text)
{
    return nextAnswer(Kind::OkCancel, text);
}

void RecordingDialogs::warn(const QString &text)
{
    FShown.push_back({Kind::Warning, text});
}

bool RecordingDialogs::nextAnswer(Kind kind, const QString &text, const QString &title)
{
    FShown.push_back({kind, text, title});
    // An empty queue adds a non-fatal failure and answers No, so the code goes on as if declined
    // instead of waiting for input.
    if (FYesNo.empty()) {
        ADD_FAILURE() << "unexpected question: " << text.toStdString();
        return false;
    }
    const bool yes = FYesNo.front();
    FYesNo.pop_front();
    return yes;
}

void RecordingDialogs::inform(const QString &text)
{
    FShown.push_back({Kind::Info, text});
}

void RecordingDialogs::showError(const QString &text)
{
    FShown.push_back({Kind::Error, text});
}

QString RecordingDialogs::nextPath(Kind kind, const QString &caption)
{
    FShown.push_back({kind, caption});
    // An empty queue adds a non-fatal failure and returns an empty path, the same answer that
    // answerPath("") gives.
    if (FPaths.empty()) {
        ADD_FAILURE() << "unexpected file dialog: " << caption.toStdString();
        return {};
    }
    const QString path = FPaths.front();
    FPaths.pop_front();
    return path;
}

QString RecordingDialogs::openFileName(const QString &caption, const QString &, const QString &)
{
    return nextPath(Kind::OpenFile, caption);
}

QString RecordingDialogs::saveFileName(const QString &caption, const QString &, const QString &)
{
    return nextPath(Kind::SaveFile, caption);
}

QString RecordingDialogs::selectFolder(const QString &caption, const QString &)
{
    return nextPath(Kind::Folder, caption);
}

} // namespace fvtest
