#include "translator/controllers/stSelectionController.h"

#include "translator/stLanguageStore.h"
#include "translator/stStringFilter.h"

#include "platform/ui/Dialogs.h"
#include "platform/ui/Guard.h"

TstSelectionController::TstSelectionController(TstSession &session)
    : FSession(session)
{
    FSession.dsTranslation->OnDataChange = [this](plat::db::Field *) {
        plat::guardUi([this] { TranslationRowChanged(); });
    };
    FSession.dsTranslation->OnStateChange = [this] { stateChanged(); };
}

TstSelectionController::~TstSelectionController()
{
    FSession.dsTranslation->OnDataChange = nullptr;
    FSession.dsTranslation->OnStateChange = nullptr;
}

void TstSelectionController::Restore(const QString &language, int32_t order, TppStringSetType stringSet,
                                     int32_t stringIDNo, int32_t filter)
{
    FLanguage = language;
    FOrder = order;
    FStringSet = stringSet;
    FStringIDNo = stringIDNo;
    FFilter = filter;
}

plat::db::Filter TstSelectionController::TranslationFilter(const QString &language) const
{
    return stTranslationFilter(*FSession.ADOConnection1, FStringSet, language, FFilter);
}

void TstSelectionController::viewChanged()
{
    if (OnViewChanged)
        OnViewChanged();
}

void TstSelectionController::SetStringSet(TppStringSetType value)
{
    plat::db::TableView &english = *FSession.tblEnglish;
    plat::db::TableView &translation = *FSession.tblTranslation;
    // A typed translation is posted before its view closes; a failing post stops the switch.
    FSession.PostPendingEdit();
    FStringSet = value;
    english.close();
    translation.close();
    english.setTableName(ppStringSetTable(value));
    translation.setTableName(ppStringSetTable(value));
    translation.setFilter(TranslationFilter(FLanguage)); // a filter may name the set's table
    try {
        english.open();
        translation.open();
    } catch (...) {
        // The set's figures are unknown: those of the set before must not stand for them, nor
        // the screenshot of the string shown before for a string of this set.
        if (OnViewLost)
            OnViewLost();
        throw;
    }
    viewChanged();
    // An empty grid for a language that another program deleted would look like a language
    // without strings: say what happened.
    if (translation.isEmpty() && !TstLanguageStore::GetDefaultLanguageList().contains(FLanguage, Qt::CaseInsensitive)
        && !TstLanguageStore(*FSession.ADOConnection1).FindLanguage(FLanguage))
        plat::dialogs().warn(QStringLiteral("Language ") + FLanguage
                             + QStringLiteral(" is no longer in the string database: another program has deleted "
                                              "it. Choose another language from the Language menu."));
}

void TstSelectionController::SetTranslationLanguage(const QString &name)
{
    plat::db::TableView &translation = *FSession.tblTranslation;
    // The filter is set first so that a closed view opens once, already on the new language; the
    // view opens only when it has a table (at start-up the string set opens it right after).
    translation.setFilter(TranslationFilter(name));
    if (!translation.active() && !translation.tableName().isEmpty())
        translation.open();
    if (OnLanguageChanged)
        OnLanguageChanged(name);
    FLanguage = name;
    viewChanged();
}

void TstSelectionController::ChooseLanguage(const QString &name)
{
    FLanguage = name;
    SetTranslationLanguage(name);
}

void TstSelectionController::SetOrder(int32_t value)
{
    // A typed translation is stored first; if that fails, the order stays as it was.
    FSession.PostPendingEdit();
    FOrder = value;
    if (OnOrderChanged)
        OnOrderChanged(value);
    FSession.tblTranslation->setIndexFieldNames(TstSession::OrderColumn(value));
    FSession.tblEnglish->setIndexFieldNames(TstSession::OrderColumn(value));
}

void TstSelectionController::SetFilter(int32_t value)
{
    // A typed translation is stored first; if that fails the filter stays as it was.
    FSession.PostPendingEdit();
    const QVariant current = FSession.CurrentIDNo();
    const int32_t previous = FFilter;
    FFilter = value;
    try {
        if (FSession.tblTranslation->active())
            FSession.tblTranslation->setFilter(TranslationFilter(FLanguage));
    } catch (...) {
        FFilter = previous;
        viewChanged();
        throw;
    }
    if (!current.isNull())
        FSession.tblTranslation->locate(QStringLiteral("IDNo"), current);
    viewChanged();
}

void TstSelectionController::SetStringIDNo(int32_t id)
{
    if (id == -1)
        return;
    FStringIDNo = id;
    FSession.tblTranslation->locate(QStringLiteral("Language;IDNo"), {FLanguage, id});
}

void TstSelectionController::TranslationRowChanged()
{
    if (FSettingSelection)
        return;
    plat::db::TableView &english = *FSession.tblEnglish;
    plat::db::TableView &translation = *FSession.tblTranslation;
    FSettingSelection = true;
    try {
        if (!english.active())
            english.open();
        english.first();
        const bool hasRow = translation.active() && !translation.isEmpty();
        bool found = false;
        if (hasRow) {
            const QVariant idNo = translation.fieldByName(QStringLiteral("IDNo")).value();
            found = english.locate(QStringLiteral("Language;IDNo"), {QStringLiteral("lgEnglish"), idNo});
        }
        // A translation row without an English row shows no English text (not the text of the
        // first English row, which would be taken for this string's source). Without any
        // translation row the first English string stays visible, unless a filter emptied the
        // grid: then there is no string to translate, and no text or number to show for one.
        FSession.dsEnglish->setEnabled(hasRow ? found : FFilter == sfAllStrings);
    } catch (...) {
        FSettingSelection = false;
        throw;
    }
    FSettingSelection = false;
    if (OnRowChanged)
        OnRowChanged();
}

void TstSelectionController::stateChanged()
{
    const plat::db::DatasetState state = FSession.tblTranslation->state();
    const bool editing = state == plat::db::DatasetState::Edit || state == plat::db::DatasetState::Insert;
    if (FEditing && !editing && OnEditEnded)
        plat::guardUi([this] { OnEditEnded(); });
    FEditing = editing;
}

TstSelectionController::TstPlace TstSelectionController::RememberPlace() const
{
    return {FStringSet, FOrder, FSession.CurrentIDNo()};
}

void TstSelectionController::ResumeAt(const TstPlace &place)
{
    SetStringSet(place.StringSet);
    SetOrder(place.Order);
    FSession.EnableTables();
    if (!place.IDNo.isNull())
        FSession.tblTranslation->locate(QStringLiteral("Language;IDNo"), {FLanguage, place.IDNo});
}

void TstSelectionController::ResumeAfterFailure(const TstPlace &place) noexcept
{
    try {
        ResumeAt(place);
    } catch (...) {
        // The views stay as the failed putting back left them; the command's error follows.
        if (FSession.tblEnglish->controlsDisabled() || FSession.tblTranslation->controlsDisabled()) {
            try {
                FSession.EnableTables();
            } catch (...) {
                // Nothing more can be done for the controls here; the command's error follows.
            }
        }
    }
}
