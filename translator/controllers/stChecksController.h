#pragma once
// Checks and progress: the figures of the current language and set (how many strings are
// marked translated, how many are empty), the figures of every language for the Progress window,
// and the problems the string checks find in the current translation.

#include "translator/controllers/stSelectionController.h"
#include "translator/stProgress.h"
#include "translator/stSession.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class TstChecksController {
public:
    TstChecksController(TstSession &session, TstSelectionController &selection);

    // Reads the figures of the current language and set; OnProgressChanged gets them as one
    // line ("Print: 12/213 marked translated, 3 empty"), empty while no view is open.
    void RefreshProgress();
    // Checks the current translation against its English text; OnProblemsChanged gets one
    // reason per problem ("Check name: reason"), none without an English text.
    void RefreshChecks();
    // The figures of every language and set, a typed translation stored first.
    std::vector<TstLanguageProgress> AllLanguagesProgress();

    std::function<void(const QString &progress)> OnProgressChanged;
    std::function<void(const QStringList &reasons)> OnProblemsChanged;

private:
    TstSession &FSession;
    TstSelectionController &FSelection;
};
