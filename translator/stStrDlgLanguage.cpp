// The language catalogue of the main window: the languages found in the database, their
// display names and extensions, the language submenu and switching the target language.

#include "report/base/ppLanguageTypes.h"
#include "translator/stLanguageStore.h"
#include "translator/stStrDlg.h"

#include "platform/ui/Guard.h"

#include <QAction>
#include <QLabel>
#include <QMenu>

QString TstStringTranslatorDialog::ConvertLanguageName(const QString &name) const
{
    for (int i = lgDefault; i <= lgCustom; ++i) {
        const auto language = static_cast<TppLanguageType>(i);
        if (name == ppLanguageTypeName(language))
            return ppLanguageDisplayName(language);
    }
    return name;
}

QStringList &TstStringTranslatorDialog::GetDefaultLanguageList()
{
    if (!FDefaultLanguageList)
        FDefaultLanguageList = std::make_unique<QStringList>(TstLanguageStore::GetDefaultLanguageList());
    return *FDefaultLanguageList;
}

void TstStringTranslatorDialog::UpdateLanguageList()
{
    TstLanguageStore(*ADOConnection1).UpdateLanguageList(*FLanguageList, *FExtensionList);
}

QString TstStringTranslatorDialog::GetLanguageExtForName(const QString &name)
{
    return TstLanguageStore(*ADOConnection1).GetLanguageExtForName(name);
}

void TstStringTranslatorDialog::CreateCustomLanguageList(QStringList &list)
{
    TstLanguageStore::CreateCustomLanguageList(*FLanguageList, list);
}

void TstStringTranslatorDialog::UpdateLanguageMenu()
{
    FLanguageMenu->clear();
    FCurrentItem = nullptr;
    for (qsizetype i = 0; i < FLanguageList->size(); ++i) {
        QAction *item = FLanguageMenu->addAction(ConvertLanguageName(FLanguageList->at(i)));
        item->setData(static_cast<int>(i));
        item->setCheckable(true);
        connect(item, &QAction::triggered, this, plat::guarded([this, item](bool) { PopupMenuItemClickEvent(item); }));
        if (FLanguageList->at(i) == FCurrentLanguage) {
            FCurrentItem = item;
            item->setChecked(true);
        }
    }
}

void TstStringTranslatorDialog::PopupMenuItemClickEvent(QAction *item)
{
    // A checkable entry toggles itself when triggered; the check mark is ours to set.
    if (item == FCurrentItem) {
        item->setChecked(true);
        return;
    }
    // A typed translation is stored before the view changes language; if that fails, the
    // language and its check mark stay as they were.
    try {
        postPendingEdit();
    } catch (...) {
        item->setChecked(false);
        throw;
    }
    if (FCurrentItem)
        FCurrentItem->setChecked(false);
    FCurrentItem = item;
    item->setChecked(true);
    FCurrentLanguage = FLanguageList->at(item->data().toInt());
    SetTranslationLanguage(FCurrentLanguage);
}

void TstStringTranslatorDialog::SetTranslationLanguage(const QString &name)
{
    // The filter is set first so that a closed view opens once, already on the new language; the
    // view opens only when it has a table (at start-up the string set opens it right after).
    tblTranslation->setFilter(translationFilter(name));
    if (!tblTranslation->active() && !tblTranslation->tableName().isEmpty())
        tblTranslation->open();

    const QString displayName = ConvertLanguageName(name);
    FTranslationName = displayName;
    FTranslationSuffix = QStringLiteral(", [") + GetLanguageExtForName(name) + QStringLiteral("]:");
    layoutTranslationRow();

    QString caption = QStringLiteral("Folvane String Translator [") + displayName + QStringLiteral(", ")
        + GetLanguageExtForName(name) + QStringLiteral("]");
    if (ADOConnection1->isReadOnly())
        caption += QStringLiteral(" - ") + readOnlyNotice();
    setWindowTitle(caption);
    FCurrentLanguage = name;
    workbenchViewChanged();
}
