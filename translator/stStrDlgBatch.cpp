// Putting the main window back after a batch command (adding a language, loading scripts):
// the string set, the order and the string it showed.

#include "translator/stStrDlg.h"

TstStringTranslatorDialog::TstWindowPlace TstStringTranslatorDialog::rememberPlace() const
{
    TstWindowPlace place{FCurrentStringSet, FCurrentOrder, {}};
    if (tblTranslation->active() && !tblTranslation->isEmpty())
        place.IDNo = tblTranslation->fieldByName(QStringLiteral("IDNo")).value();
    return place;
}

void TstStringTranslatorDialog::resumeAt(const TstWindowPlace &place)
{
    SetStringSet(place.StringSet);
    SetOrder(place.Order);
    EnableTables();
    if (!place.IDNo.isNull())
        tblTranslation->locate(QStringLiteral("Language;IDNo"), {FCurrentLanguage, place.IDNo});
}

void TstStringTranslatorDialog::resumeAfterFailure(const TstWindowPlace &place) noexcept
{
    try {
        resumeAt(place);
    } catch (...) {
        // The views stay as the failed putting back left them; the command's error follows.
        if (tblEnglish->controlsDisabled() || tblTranslation->controlsDisabled()) {
            try {
                EnableTables();
            } catch (...) {
                // Nothing more can be done for the controls here; the command's error follows.
            }
        }
    }
}
