// Narrowing the grid to the strings still to be done, and moving between them: the filter
// (kept across changes of language and set), marking under a filter, and the jump to the next
// string that is not marked translated.

#include "translator/stStrDlg.h"
#include "translator/stStringFilter.h"

#include <QStatusBar>

namespace {

const QString idNoField = QStringLiteral("IDNo");

} // namespace

plat::db::Filter TstStringTranslatorDialog::translationFilter(const QString &language)
{
    return stTranslationFilter(*ADOConnection1, FCurrentStringSet, language, FCurrentFilter);
}

void TstStringTranslatorDialog::SetFilter(int32_t value)
{
    // A typed translation is stored first; if that fails the filter stays as it was.
    postPendingEdit();
    const QVariant current = currentIDNo();
    const int32_t previous = FCurrentFilter;
    FCurrentFilter = value;
    try {
        if (tblTranslation->active())
            tblTranslation->setFilter(translationFilter(FCurrentLanguage));
    } catch (...) {
        FCurrentFilter = previous;
        workbenchViewChanged();
        throw;
    }
    // The same string stays current when the new filter lets it through.
    if (!current.isNull())
        tblTranslation->locate(idNoField, current);
    workbenchViewChanged();
}

TstStringTranslatorDialog::TstMarkPlace TstStringTranslatorDialog::rememberMarkPlace() const
{
    TstMarkPlace place;
    const plat::db::Field &idNo = tblTranslation->fieldByName(idNoField);
    const int row = tblTranslation->recNo() - 1;
    place.Current = idNo.value();
    if (row + 1 < tblTranslation->recordCount())
        place.Next = tblTranslation->valueAt(row + 1, idNo.index());
    if (row > 0)
        place.Prior = tblTranslation->valueAt(row - 1, idNo.index());
    return place;
}

void TstStringTranslatorDialog::keepPlaceAfterMark(const TstMarkPlace &place)
{
    // Only the "Not marked translated" filter depends on the mark: there the marked string
    // leaves the view, and the translator goes on with the string that followed it.
    if (FCurrentFilter == sfNotMarked) {
        tblTranslation->setFilter(translationFilter(FCurrentLanguage));
        for (const QVariant &idNo : {place.Current, place.Next, place.Prior}) {
            if (!idNo.isNull() && tblTranslation->locate(idNoField, idNo))
                break;
        }
    }
    RefreshProgress();
}

void TstStringTranslatorDialog::NextUnmarkedClickEvent()
{
    if (!tblTranslation->active() || tblTranslation->isEmpty())
        return;
    postPendingEdit();
    const int translated = tblTranslation->fieldByName(QStringLiteral("Translated")).index();
    const int count = tblTranslation->recordCount();
    const int from = tblTranslation->recNo() - 1;
    // The rows after the current one, then from the top up to it: the snapshot in memory,
    // without moving the cursor until the string is found.
    for (int step = 1; step <= count; ++step) {
        const int row = (from + step) % count;
        if (tblTranslation->valueAt(row, translated).toBool())
            continue;
        if (row == from)
            sbStatus->showMessage(QStringLiteral("This is the only string shown that is not marked translated."), 5000);
        else if (row < from)
            sbStatus->showMessage(QStringLiteral("Wrapped to the top: no string after this one is left to mark."), 5000);
        tblTranslation->setRecNo(row + 1);
        return;
    }
    sbStatus->showMessage(QStringLiteral("Every string shown is marked translated."), 5000);
}
