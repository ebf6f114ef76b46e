/*
 * Turns the session's current translation into two outputs, each passed to a callback: a one-line
 * count of marked and empty strings of the current language and set, read through the open
 * connection, and the check reasons found by comparing the current English row's text with the
 * translation row's.
 */
#include "translator/controllers/stChecksController.h"

#include "translator/stStringChecks.h"

TstChecksController::TstChecksController(TstSession &session, TstSelectionController &selection)
    : FSession(session), FSelection(selection)
{
}

void TstChecksController::RefreshProgress()
{
    QString progress;
    // Without an open connection or an active view the empty line is still sent, so a listener
    // clears its display.
    if (FSession.ADOConnection1->isOpen() && FSession.tblTranslation->active()) {
        const TppStringSetType stringSet = FSelection.StringSet();
        const TstProgressCounts counts = stLanguageProgress(*FSession.ADOConnection1, stringSet, FSelection.Language());
        progress = QStringLiteral("%1: %2/%3 marked translated, %4 empty")
                       .arg(ppStringSetName(stringSet))
                       .arg(counts.Marked)
                       .arg(counts.Total)
                       .arg(counts.Empty);
    }
    if (OnProgressChanged)
        OnProgressChanged(progress);
}

std::vector<TstLanguageProgress> TstChecksController::AllLanguagesProgress()
{
    // Posting first lets a typed but unstored translation count in the figures.
    FSession.PostPendingEdit();
    return stAllLanguagesProgress(*FSession.ADOConnection1);
}

void TstChecksController::RefreshChecks()
{
    const plat::db::TableView &translation = *FSession.tblTranslation;
    const plat::db::TableView &english = *FSession.tblEnglish;
    QList<TstStringProblem> problems;
    // With no current translation row no problems are reported, and an empty list is still sent.
    if (translation.active() && !translation.isEmpty()) {
        // Without an English row the English text is unknown (the entry line shows none).
        if (FSession.dsEnglish->enabled() && english.active() && !english.isEmpty())
            problems = CheckTranslation(english.fieldByName(QStringLiteral("String")).asString(),
                                        translation.fieldByName(QStringLiteral("String")).asString());
    }
    QStringList reasons;
    for (const TstStringProblem &problem : problems)
        reasons << stCheckName(problem.Check) + QStringLiteral(": ") + problem.Reason;
    if (OnProblemsChanged)
        OnProblemsChanged(reasons);
}
