/*
 * Looks up translation-memory suggestions for the current string after a short pause. Refresh
 * clears the list, checks the connection and both views, makes sure the memory's tables exist and
 * the TstMemoryLookup is created, records the string to leave out, and starts FDelay. When the
 * timer fires the lookup is requested, and answered rebuilds FSuggestions from the matches and
 * passes them, with any error, to OnChanged through show. SetShown(false) stops the timer, cancels
 * the lookup and empties the pane.
 */
#include "translator/controllers/stSuggestionsController.h"

#include "translator/stMemory.h"


namespace {

constexpr int lookupDelayMs = 120;

} // namespace

TstSuggestionsController::TstSuggestionsController(TstSession &session, TstSelectionController &selection)
    : FSession(session), FSelection(selection)
{
    FDelay.setSingleShot(true);
    FDelay.setInterval(lookupDelayMs);
    // The slot is tied to FContext, so it runs on FContext's thread; it reads FEnglish and FAsked
    // as the latest Refresh left them.
    QObject::connect(&FDelay, &QTimer::timeout, &FContext, [this] {
        if (FLookup)
            FLookup->Request(FEnglish, FSelection.Language(), FAsked);
    });
}

TstSuggestionsController::~TstSuggestionsController() = default;

void TstSuggestionsController::SetShown(bool shown)
{
    FShown = shown;
    if (FShown) {
        Refresh();
        return;
    }
    FDelay.stop();
    if (FLookup)
        FLookup->Cancel();
    FSuggestions.clear();
    show({}, false);
}

const TstSuggestionsController::TstSuggestion *TstSuggestionsController::Suggestion(int number) const
{
    // Numbers start at 1: number 1 is FSuggestions[0]; 0 or a number above the count gives null.
    if (number < 1 || number > static_cast<int>(FSuggestions.size()))
        return nullptr;
    return &FSuggestions[static_cast<size_t>(number - 1)];
}

void TstSuggestionsController::show(const QString &problem, bool looking)
{
    if (OnChanged)
        OnChanged(FSuggestions, problem, looking);
}

void TstSuggestionsController::Refresh()
{
    // Cleared before any check, so a hidden pane or a string without English keeps no stale
    // suggestions.
    FSuggestions.clear();
    FDelay.stop();
    if (!FShown)
        return;
    // The pending lookup of the previous string is cancelled before the new string is considered.
    if (FLookup)
        FLookup->Cancel();
    const plat::db::TableView &english = *FSession.tblEnglish;
    const plat::db::TableView &translation = *FSession.tblTranslation;
    if (!FSession.ADOConnection1 || !FSession.ADOConnection1->isOpen() || !translation.active() || translation.isEmpty()
        || !FSession.dsEnglish->enabled() || !english.active() || english.isEmpty()) {
        show({}, false);
        return;
    }
    FEnglish = english.fieldByName(QStringLiteral("String")).asString();
    if (FEnglish.isEmpty()) {
        show({}, false);
        return;
    }
    // The lookup is made once and kept; when the memory's tables cannot be made, the message is
    // shown and FLookup stays null, so the next Refresh tries again.
    if (!FLookup) {
        try {
            // The memory's tables are made here, on the window's connection, the first time
            // anyone asks for suggestions; the lookup's own connection then finds them.
            TstTranslationMemory memory(*FSession.ADOConnection1);
        } catch (const EFolvaneError &error) {
            show(error.Message(), false);
            return;
        }
        FLookup = std::make_unique<TstMemoryLookup>(FSession.ADOConnection1->filePath(), &FContext,
                                                    [this](const TstMemoryAnswer &answer) { answered(answer); });
    }
    // The string's own translation is no suggestion for it.
    FAsked = TstTranslationMemory::StringRef{FSelection.StringSet(), FSession.CurrentIDNo().toInt()};
    // Each Refresh stops and restarts the 120 ms timer, so a request goes out only once the rows
    // stop changing for that long.
    FDelay.start();
    show({}, true);
}

void TstSuggestionsController::answered(const TstMemoryAnswer &answer)
{
    FSuggestions.clear();
    for (const TstMemoryMatch &match : answer.Matches) {
        // The wording flag is masked out of the differences text; the differing words compare the
        // match's English with FEnglish.
        FSuggestions.push_back({match.Score.Score, stMatchDifferenceText(match.Score.Differences & ~mdWording),
                                match.Unit.Target, stMemoryOrigin(match.Unit), match.Unit.Source,
                                stDifferingWords(FEnglish, match.Unit.Source)});
    }
    // looking becomes false; an empty Error shows the suggestions without a problem.
    show(answer.Error, false);
}
