#pragma once
// The language catalogue as the window shows it (the languages of the database with their
// extensions, refreshed whenever the language menu opens) and the commands that change it:
// adding a language and deleting one. The database work is the language store's, one
// transaction each; this controller suspends the bound controls, shows the hourglass, and puts
// the views back where they were when the work fails.

#include "translator/controllers/stSelectionController.h"
#include "translator/stSession.h"

#include <QString>
#include <QStringList>
#include <functional>

class TstLanguagesController {
public:
    TstLanguagesController(TstSession &session, TstSelectionController &selection);

    // The catalogue as last read: names and their extensions, index by index.
    const QStringList &LanguageList() const { return FLanguageList; }
    const QStringList &ExtensionList() const { return FExtensionList; }
    // Reads the catalogue again (another program may have added or deleted languages).
    void UpdateLanguageList();
    QString ConvertLanguageName(const QString &name) const;
    const QStringList &GetDefaultLanguageList() const;
    QString GetLanguageExtForName(const QString &name) const;
    // Appends the languages a user may delete (not built in) to `list`.
    void CreateCustomLanguageList(QStringList &list) const;

    // Copies the English rows of every string set under the new name and extension; the new
    // language becomes the target language. A refused name or extension (empty, or already in
    // the catalogue) is shown in an error box; a database failure leaves no row of the language
    // and the window as it was, then is raised.
    void AddNewLanguage(const QString &name, const QString &extension);
    // Deletes the language's rows from every string set; the first language left in the
    // catalogue becomes the target language.
    void DeleteLanguage(const QString &name);

    // The catalogue was read again after a change: the language menu is built anew.
    std::function<void()> OnCatalogueChanged;

private:
    void catalogueChanged();

    TstSession &FSession;
    TstSelectionController &FSelection;
    QStringList FLanguageList;
    QStringList FExtensionList;
};
