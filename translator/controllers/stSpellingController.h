#pragma once
// Spelling of the translation being typed: the checker of the current language (its dictionary
// as the database names it, with the language's word list), loaded off the window's thread and
// kept for the rest of the session; the English text of the current string, whose names are not
// checked; words added to the language's word list; and the list itself for editing. A language
// without a usable dictionary is named once in the status bar and is simply not checked.

#include "translator/controllers/stSelectionController.h"
#include "translator/stSession.h"
#include "translator/stSpellCheckerLoader.h"
#include "translator/stWordList.h"

#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

class TstSpellingController {
public:
    TstSpellingController(TstSession &session, TstSelectionController &selection);

    // Follows the current language: its checker is handed on at once when loaded before,
    // otherwise null now and the checker once its load ends (unless another language is current
    // by then).
    void Refresh();
    // Follows the current string: its English text.
    void RowChanged();

    // Stores `word` in the current language's word list (the edit box's checker accepted it).
    void AddWord(const QString &word);

    // The current language's settings, for the Word List dialog.
    struct TstWordListContent {
        QString Language;
        QString Dictionary; // empty: none
        std::vector<TstListedWord> Words;
    };
    TstWordListContent WordList() const;
    // Stores what the dialog left (the words in one transaction, then the dictionary) and loads
    // the language's checker again, so words taken off the list are unknown again.
    void SetWordList(const QString &dictionary, const std::vector<TstListedWord> &words);

    // The checker of the current language; null while none is loaded.
    const std::shared_ptr<TstSpellChecker> &Checker() const { return FChecker; }

    std::function<void(const std::shared_ptr<TstSpellChecker> &checker)> OnCheckerChanged;
    std::function<void(const QString &english)> OnEnglishChanged;
    // Why a language is not checked ("no spelling dictionary is named for it"), once per language
    // and session.
    std::function<void(const QString &language, const QString &why)> OnNotChecked;

private:
    // The key of a language in the caches: names compare without letter case, as the database does.
    static QString key(const QString &language);
    void load(const QString &language);
    void loaded(const QString &language, int generation, std::shared_ptr<TstSpellChecker> checker, const QString &error);
    void setChecker(std::shared_ptr<TstSpellChecker> checker);
    void notChecked(const QString &language, const QString &why);

    TstSession &FSession;
    TstSelectionController &FSelection;
    QString FLanguage; // the language the checker belongs to
    std::shared_ptr<TstSpellChecker> FChecker;
    std::map<QString, std::shared_ptr<TstSpellChecker>> FCheckers; // by key; null: not checked
    std::map<QString, int> FLoads; // by key: the number of the latest load; only its result counts
    std::set<QString> FReported;                                    // keys named in the status bar
    // Declared last: it is destroyed first, waiting for its loads, while the maps above still live.
    TstSpellCheckerLoader FLoader;
};
