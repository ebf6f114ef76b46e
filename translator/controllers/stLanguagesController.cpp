/*
 * Wraps the language store for the window. UpdateLanguageList fills the two catalogue lists that
 * the accessors read. The add and delete commands post a typed translation and run the store's
 * work under the hourglass. They then read the catalogue again, make a language the target and
 * fire OnCatalogueChanged. Adding also disables the bound tables around the store call and returns
 * to the remembered set, order and row after a refusal or failure.
 */
#include "translator/controllers/stLanguagesController.h"

#include "translator/stLanguageStore.h"

#include "platform/ui/Application.h"
#include "platform/ui/Dialogs.h"

#include <optional>

TstLanguagesController::TstLanguagesController(TstSession &session, TstSelectionController &selection)
    : FSession(session), FSelection(selection)
{
}

void TstLanguagesController::UpdateLanguageList()
{
    TstLanguageStore(*FSession.ADOConnection1).UpdateLanguageList(FLanguageList, FExtensionList);
}

QString TstLanguagesController::ConvertLanguageName(const QString &name) const
{
    return TstLanguageStore::DisplayName(name);
}

const QStringList &TstLanguagesController::GetDefaultLanguageList() const
{
    return TstLanguageStore::GetDefaultLanguageList();
}

QString TstLanguagesController::GetLanguageExtForName(const QString &name) const
{
    return TstLanguageStore(*FSession.ADOConnection1).GetLanguageExtForName(name);
}

void TstLanguagesController::CreateCustomLanguageList(QStringList &list) const
{
    TstLanguageStore::CreateCustomLanguageList(FLanguageList, list);
}

void TstLanguagesController::catalogueChanged()
{
    UpdateLanguageList();
    if (OnCatalogueChanged)
        OnCatalogueChanged();
}

void TstLanguagesController::AddNewLanguage(const QString &name, const QString &extension)
{
    // A typed translation is stored first; if that fails nothing else happens.
    FSession.PostPendingEdit();
    const TstSelectionController::TstPlace place = FSelection.RememberPlace();
    // Holds a refusal's message so the error box opens only after the hourglass scope has closed.
    std::optional<QString> refused;
    {
        const plat::WaitCursor hourglass;
        // The bound controls stay disabled through the store's work; ResumeAt, ResumeAfterFailure
        // or EnableTables turn them back on.
        FSession.DisableTables();
        try {
            TstLanguageStore(*FSession.ADOConnection1).AddNewLanguage(name, extension);
        } catch (const ELanguageError &error) {
            refused = error.Message();
        } catch (...) {
            // The store rolled the copy back; the window shows what it showed before.
            FSelection.ResumeAfterFailure(place);
            throw;
        }
        if (refused) {
            // A refused language changed no rows, so the remembered set and order are reopened and
            // the current string is found again.
            FSelection.ResumeAt(place);
        } else {
            // The views keep the order the order menu shows.
            try {
                FSelection.SetTranslationLanguage(name);
                catalogueChanged();
            } catch (...) {
                FSelection.ResumeAfterFailure(place);
                throw;
            }
            FSession.EnableTables();
        }
    }
    if (refused)
        plat::dialogs().showError(*refused);
}

void TstLanguagesController::DeleteLanguage(const QString &name)
{
    FSession.PostPendingEdit();
    // The current set is kept and reopened last, after the language menu was rebuilt.
    const TppStringSetType stringSet = FSelection.StringSet();
    const plat::WaitCursor hourglass;
    // On failure the store rolls every delete back and the views, untouched, stay as they are.
    TstLanguageStore(*FSession.ADOConnection1).DeleteLanguage(name);
    UpdateLanguageList();
    // An empty catalogue leaves the target language as it was.
    if (!FLanguageList.isEmpty())
        FSelection.SetTranslationLanguage(FLanguageList.first());
    if (OnCatalogueChanged)
        OnCatalogueChanged();
    FSelection.SetStringSet(stringSet);
}
