// Adding and deleting languages from the main window. The database work is the language
// store's, one transaction each; the window suspends its controls, shows the hourglass,
// refreshes the catalogue and the language submenu, and puts itself back when the work fails.

#include "translator/stAddLangDlg.h"
#include "translator/stDeleteLangDlg.h"
#include "translator/stLanguageStore.h"
#include "translator/stStrDlg.h"

#include "platform/ui/Application.h"
#include "platform/ui/Dialogs.h"

#include <optional>

void TstStringTranslatorDialog::AddLanguageClickEvent()
{
    TstAddLangDialog dialog(this);
    dialog.SetCatalogue(*FLanguageList, *FExtensionList);
    if (dialog.exec() == QDialog::Accepted)
        AddNewLanguage(dialog.LanguageName(), dialog.LanguageExt());
}

void TstStringTranslatorDialog::AddNewLanguage(const QString &name, const QString &extension)
{
    // A typed translation is stored first; if that fails nothing else happens.
    postPendingEdit();
    const TstWindowPlace place = rememberPlace();
    std::optional<QString> refused;
    {
        const plat::WaitCursor hourglass;
        DisableTables();
        try {
            TstLanguageStore(*ADOConnection1).AddNewLanguage(name, extension);
        } catch (const ELanguageError &error) {
            refused = error.Message();
        } catch (...) {
            // The store rolled the copy back; the window shows what it showed before.
            resumeAfterFailure(place);
            throw;
        }
        if (refused) {
            resumeAt(place);
        } else {
            // The views keep the order the order menu shows.
            try {
                SetTranslationLanguage(name);
                UpdateLanguageList();
                UpdateLanguageMenu();
            } catch (...) {
                resumeAfterFailure(place);
                throw;
            }
            EnableTables();
        }
    }
    if (refused)
        plat::dialogs().showError(*refused);
}

void TstStringTranslatorDialog::DeleteLanguageClickEvent()
{
    TstDeleteLangDialog dialog(this);
    QStringList custom;
    CreateCustomLanguageList(custom);
    dialog.SetLanguageList(custom);
    if (dialog.exec() == QDialog::Accepted)
        DeleteLanguage(dialog.DeleteLanguage());
}

void TstStringTranslatorDialog::DeleteLanguage(const QString &name)
{
    postPendingEdit();
    const TppStringSetType stringSet = FCurrentStringSet;
    const plat::WaitCursor hourglass;
    // On failure the store rolls every delete back and the views, untouched, stay as they are.
    TstLanguageStore(*ADOConnection1).DeleteLanguage(name);
    UpdateLanguageList();
    if (!FLanguageList->isEmpty())
        SetTranslationLanguage(FLanguageList->first());
    UpdateLanguageMenu();
    SetStringSet(stringSet);
}
