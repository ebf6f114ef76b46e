#pragma once
// The suggestions pane under the edit box: one line per suggestion of the translation memory,
// "Ctrl+n" (the key that takes it), its score, the translation and, in grey, where it came from
// and its English with the words the current string lacks marked. A line says so while the
// lookup runs, or why there are no suggestions.

#include "translator/controllers/stSuggestionsController.h"

#include <QWidget>

#include <vector>

class QLabel;

class TstSuggestionsPane : public QWidget {
public:
    static constexpr int Lines = 5;

    explicit TstSuggestionsPane(QWidget *parent);

    void Show(const std::vector<TstSuggestionsController::TstSuggestion> &suggestions, const QString &problem,
              bool looking);

    QLabel *lblTitle = nullptr;
    QLabel *lines[Lines] = {};
};
