#pragma once
// The English text beside each translation in the grid, when the translator asks for it: the
// English texts of the current set, read in one query and kept while the column is shown.

#include "translator/controllers/stSelectionController.h"
#include "translator/stSession.h"

#include <QHash>
#include <QString>
#include <cstdint>

class TstEnglishColumnController {
public:
    TstEnglishColumnController(TstSession &session, TstSelectionController &selection);

    bool Shown() const { return FShown; }
    // Shows the column (reading the texts) or hides it (forgetting them).
    void SetShown(bool value);
    // The English text of string `idNo` of the current set; empty while hidden or unknown.
    QString Text(int32_t idNo) const { return FTexts.value(idNo); }
    // Reads the texts again while shown: the set changed, or an English text was edited.
    void Refresh();
    // After an edit of `language`: English edited changes the column's texts.
    void TextEdited(const QString &language);

private:
    void load();

    TstSession &FSession;
    TstSelectionController &FSelection;
    bool FShown = false;
    QHash<int32_t, QString> FTexts; // IDNo -> English text of the current set, while shown
};
