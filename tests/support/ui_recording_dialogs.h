#pragma once
// Dialogs for tests: every box is recorded (kind and text) and answered from a queue that the
// test fills beforehand; an unexpected question fails the test instead of blocking it.

#include "platform/ui/Dialogs.h"

#include <QStringList>
#include <deque>

namespace fvtest {

class RecordingDialogs : public plat::Dialogs {
public:
    enum class Kind { YesNo, Question, Info, Error, OkCancel, Warning, OpenFile, SaveFile, Folder };
    struct Shown {
        Kind kind;
        QString text;  // message text, or the caption of a file dialog
        QString title; // a question box's title
    };

    // Installs itself for its lifetime.
    RecordingDialogs();

    // Answers for the next Yes/No (information or question box) and OK/Cancel questions, in
    // order (true: Yes or OK).
    void answerYesNo(bool yes) { FYesNo.push_back(yes); }
    // Answers for the next file and folder dialogs, in order ("" = cancel).
    void answerPath(const QString &path) { FPaths.push_back(path); }

    const std::vector<Shown> &shown() const { return FShown; }
    // Texts of the boxes of one kind, in order.
    QStringList texts(Kind kind) const;
    void clear() { FShown.clear(); }

    bool askYesNo(const QString &text) override;
    bool askQuestion(const QString &title, const QString &text) override;
    void inform(const QString &text) override;
    void showError(const QString &text) override;
    bool askOkCancel(const QString &text) override;
    void warn(const QString &text) override;
    QString openFileName(const QString &caption, const QString &folder, const QString &filter) override;
    QString saveFileName(const QString &caption, const QString &folder, const QString &filter) override;
    QString selectFolder(const QString &caption, const QString &folder) override;

private:
    bool nextAnswer(Kind kind, const QString &text, const QString &title = {});
    QString nextPath(Kind kind, const QString &caption);

    plat::ScopedDialogs FScope;
    std::vector<Shown> FShown;
    std::deque<bool> FYesNo;
    std::deque<QString> FPaths;
};

} // namespace fvtest
