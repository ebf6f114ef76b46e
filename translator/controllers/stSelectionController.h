#pragma once
// Which strings the grid shows: the target language, the string set, the order and the filter
// (a TstStringFilter value), and the string the translator stands on. Every change posts a typed
// translation first and stops, unchanged, when that post is refused. The English view follows
// the translation view row by row, so the entry line shows the source text of the string being
// translated.
//
// The controller tells whoever shows the strings what changed through its events; it never
// reaches for a control. Batch commands (adding a language, loading scripts) remember the place
// here and put the views back to it afterwards.

#include "translator/stSession.h"
#include "translator/stStringSet.h"

#include <QString>
#include <QVariant>
#include <cstdint>
#include <functional>

class TstSelectionController {
public:
    // Follows the session's translation view until it goes.
    explicit TstSelectionController(TstSession &session);
    ~TstSelectionController();
    TstSelectionController(const TstSelectionController &) = delete;
    TstSelectionController &operator=(const TstSelectionController &) = delete;

    QString Language() const { return FLanguage; }
    TppStringSetType StringSet() const { return FStringSet; }
    int32_t Order() const { return FOrder; }
    int32_t Filter() const { return FFilter; }
    // The string the window was left on; -1 for none.
    int32_t StringIDNo() const { return FStringIDNo; }

    // The saved working state, taken as it is before the views open (nothing is applied).
    void Restore(const QString &language, int32_t order, TppStringSetType stringSet, int32_t stringIDNo,
                 int32_t filter);

    // Reopens both views on `value`'s table. When the set's table cannot be opened OnViewLost
    // runs and the error is raised. Warns when the language no longer exists in the database.
    void SetStringSet(TppStringSetType value);
    // The translation view shows `name`; it opens when it has a table.
    void SetTranslationLanguage(const QString &name);
    // The language chosen by the user: it is the current one from here on, also when its view
    // then fails to open.
    void ChooseLanguage(const QString &name);
    void SetOrder(int32_t value);
    // The same string stays current when the new filter lets it through; a refused filter
    // leaves the one before.
    void SetFilter(int32_t value);
    // Moves to the string with this IDNo in the current language; -1 does nothing.
    void SetStringIDNo(int32_t id);
    // The view filter of the current set for `language` under the current filter.
    plat::db::Filter TranslationFilter(const QString &language) const;
    // The translation view's row changed: the English view goes to the same string.
    void TranslationRowChanged();

    // Where a batch command found the window, so that it can put it back.
    struct TstPlace {
        TppStringSetType StringSet;
        int32_t Order;
        QVariant IDNo; // of the current translation row; null when there was none
    };
    TstPlace RememberPlace() const;
    // With the controls suspended: reopens the views of the remembered set (so they show what
    // the database now holds), applies the remembered order, resumes the controls and moves to
    // the remembered string.
    void ResumeAt(const TstPlace &place);
    // ResumeAt after a failed command: a failure of the putting back gives way to the command's
    // own error, which is the one the user must see.
    void ResumeAfterFailure(const TstPlace &place) noexcept;

    // ---- events (each may be empty)
    // The language is about to be shown (caption, labels).
    std::function<void(const QString &name)> OnLanguageChanged;
    std::function<void(int32_t order)> OnOrderChanged;
    // The rows of the grid changed (set, language or filter): what depends on them is read again.
    std::function<void()> OnViewChanged;
    // The set could not be opened: what was shown for the set before no longer holds.
    std::function<void()> OnViewLost;
    // The current string changed (after the English view followed it).
    std::function<void()> OnRowChanged;
    // A post or a cancel ended an edit of the translation view.
    std::function<void()> OnEditEnded;

private:
    void viewChanged();
    void stateChanged();

    TstSession &FSession;
    QString FLanguage = QStringLiteral("lgCustom");
    TppStringSetType FStringSet = ssPrint;
    int32_t FOrder = 0;
    int32_t FFilter = 0;
    int32_t FStringIDNo = -1;
    bool FSettingSelection = false;
    bool FEditing = false; // the translation view was in edit or insert state
};
