#pragma once
// The translation memory's suggestions for the current string: up to five earlier translations
// of English texts alike the current one, each with its score, where it came from and the words
// of its English that differ from the current string's. They are looked up off the window's
// thread (TstMemoryLookup), once the window has stayed on a string a moment: moving and typing
// never wait, and an answer for a string already left is dropped. A hidden pane looks nothing up.

#include "translator/controllers/stSelectionController.h"
#include "translator/stMemoryLookup.h"
#include "translator/stSession.h"

#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>
#include <vector>

class TstSuggestionsController {
public:
    TstSuggestionsController(TstSession &session, TstSelectionController &selection);
    ~TstSuggestionsController();

    struct TstSuggestion {
        int Score = 0;
        QString Differences; // "letter case, accelerator"; empty for the same text
        QString Translation;
        QString Origin;      // "IDE 12", or the file it was imported from
        QString English;     // the match's English text
        QList<QPair<qsizetype, qsizetype>> Differing; // words of English the current string lacks
    };

    // Shows or hides the pane; showing looks the current string up.
    void SetShown(bool shown);
    bool Shown() const { return FShown; }
    // The current string changed: its suggestions go at once (OnChanged with none), and the
    // new ones follow when the lookup answers.
    void Refresh();
    // Suggestion `number` (1 to 5) as shown now; none when there is no such suggestion.
    const TstSuggestion *Suggestion(int number) const;

    // What the pane shows: the suggestions, best first, or why there are none (a memory the
    // database cannot hold, a lookup that failed); `looking` while an answer is awaited.
    std::function<void(const std::vector<TstSuggestion> &suggestions, const QString &problem, bool looking)> OnChanged;

private:
    void show(const QString &problem, bool looking);
    void answered(const TstMemoryAnswer &answer);

    TstSession &FSession;
    TstSelectionController &FSelection;
    bool FShown = true;
    QString FEnglish; // the English text of the string to look up, and the string:
    TstTranslationMemory::StringRef FAsked{ssPrint, 0};
    std::vector<TstSuggestion> FSuggestions;
    QObject FContext; // answers are delivered on the thread this lives on: the window's
    // A string is looked up once the window has stayed on it a moment: walking through the
    // grid asks for nothing, so the lookups never compete with the moves for the processor.
    QTimer FDelay;
    std::unique_ptr<TstMemoryLookup> FLookup;
};
