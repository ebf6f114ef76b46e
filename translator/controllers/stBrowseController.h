#pragma once
// Browsing and marking: the navigation keys over the translation view, marking a string as
// translated (and unmarking it), the jump to the next string not marked, and the question asked
// when another translator changed a string while this one typed or marked it.
//
// Under the "Not marked translated" filter a marked string leaves the view; the translator goes
// on with the string that followed it (or preceded it, at the end).

#include "translator/controllers/stSelectionController.h"
#include "translator/stSession.h"

#include "platform/db/dbError.h"

#include <QString>
#include <functional>

class TstBrowseController {
public:
    // Answers the session's post conflicts until it goes.
    TstBrowseController(TstSession &session, TstSelectionController &selection);
    ~TstBrowseController();
    TstBrowseController(const TstBrowseController &) = delete;
    TstBrowseController &operator=(const TstBrowseController &) = delete;

    // The navigation keys: Page Up/Down, Up/Down and Enter (next) move one string, Ctrl+Home
    // and Ctrl+End to the first and last. Answers whether the key was one of them and acted.
    bool KeyDown(int key, Qt::KeyboardModifiers modifiers);

    // Whether the current string can be marked now (a current row on a writable database), and
    // the caption of the command: "Mark String" or "UnMark String".
    bool CanMark() const;
    QString MarkCaption() const;
    // Marks the current string translated, or unmarks a marked one. A mark claims the text
    // shown: when another translator changed it meanwhile the question of PostError is asked.
    void MarkString();
    // Moves to the next string not marked translated, wrapping to the top; OnStatusMessage
    // says when it wrapped or found none.
    void NextUnmarked();

    // A post refused because another translator changed the string meanwhile: the user keeps
    // theirs or the typed text, knowingly. Other failures are raised (the edit stays).
    plat::db::PostErrorAction PostError(const plat::db::DbError &error);

    // ---- events (each may be empty)
    std::function<void()> OnMarked;
    std::function<void(const QString &message)> OnStatusMessage;

private:
    struct TstMarkPlace {
        QVariant Current, Next, Prior; // IDNo values; null when there is none
    };
    TstMarkPlace rememberMarkPlace() const;
    void keepPlaceAfterMark(const TstMarkPlace &place);
    void statusMessage(const QString &message);

    TstSession &FSession;
    TstSelectionController &FSelection;
    bool FMarking = false; // a mark is being posted (the conflict question speaks of marking)
};
