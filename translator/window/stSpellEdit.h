#pragma once
// Spelling in a one-line edit box: the unknown words of its text wavy-underlined as it changes,
// and on a right-click over one, up to five corrections, "Add to Dictionary" and "Ignore"
// above the box's own menu. The box keeps its text, undo and cursor: the underline is drawn as
// a text format of the box (the way an input method marks its text), never as a change of the
// text, and a correction is typed into the box as the user would, so the box's data link
// writes it to the field like any keystroke.
//
// Checking one line takes well under a millisecond, so it runs on the window's thread as the
// text changes; loading a dictionary takes far longer and is TstSpellCheckerLoader's work,
// off that thread.

#include "translator/stSpelling.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QLineEdit;
class QMenu;

class TstSpellEdit : public QObject {
public:
    // `edit` must outlive this object (make it the parent).
    explicit TstSpellEdit(QLineEdit *edit, QObject *parent = nullptr);

    // The checker of the language being edited; null checks nothing (no dictionary, or it is
    // still loading). The underline follows at once.
    void SetChecker(std::shared_ptr<TstSpellChecker> checker);
    const std::shared_ptr<TstSpellChecker> &Checker() const { return FChecker; }
    // The English text of the current string: its names are not checked in the translation.
    void SetEnglish(const QString &english);

    // "Add to Dictionary" was chosen for a word: store it (the word is accepted by the checker
    // already when this runs). An error raised here is shown, and the word stays accepted for
    // this session only.
    std::function<void(const QString &word)> OnAddWord;

    // The words underlined now, in text order.
    const std::vector<TstSpellingWord> &UnknownWords() const { return FUnknown; }
    // Checks the text again (after the checker learnt or forgot words).
    void Recheck();

    // The menu for a right-click at character `position` of the box: the spelling entries
    // first when an unknown word is there, then the box's standard entries. The caller owns it.
    std::unique_ptr<QMenu> CreateContextMenu(int position);

    // Replaces `word` (one of UnknownWords) by `correction` as if typed, keeping an accelerator
    // that was inside the word at the same place when the correction is long enough.
    void Correct(const TstSpellingWord &word, const QString &correction);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void underline();

    QLineEdit *FEdit;
    std::shared_ptr<TstSpellChecker> FChecker;
    QString FEnglish;
    std::vector<TstSpellingWord> FUnknown;
};
