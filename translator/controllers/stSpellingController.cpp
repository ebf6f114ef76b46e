/*
 * Keeps one spell checker per language, keyed by the case-folded name, and hands the current
 * language's checker to OnCheckerChanged. Refresh reads the selection's language and either reuses
 * a cached checker or starts a load through FLoader. loaded accepts only the result of the latest
 * load of that language, caches it (a null result marks the language as not checked) and passes it
 * on only while that language is still current. notChecked reports a language at most once, until
 * SetWordList clears its report. Word list edits go straight to TstWordList on the session's
 * connection.
 */
#include "translator/controllers/stSpellingController.h"

TstSpellingController::TstSpellingController(TstSession &session, TstSelectionController &selection)
    : FSession(session), FSelection(selection)
{
}

QString TstSpellingController::key(const QString &language)
{
    return language.toCaseFolded();
}

void TstSpellingController::Refresh()
{
    const QString language = FSelection.Language();
    // Nothing to do when the same language already has its checker or a load of it is pending;
    // "lgFrench" and "LGFRENCH" give the same key.
    if (key(language) == key(FLanguage) && (FChecker || FLoads.count(key(language)) > 0))
        return;
    FLanguage = language;
    const auto cached = FCheckers.find(key(language));
    if (cached != FCheckers.end()) {
        setChecker(cached->second);
        return;
    }
    // The previous language's checker is withdrawn at once, so nothing is checked against the
    // wrong dictionary while the new one loads.
    setChecker(nullptr);
    // With the connection closed nothing is loaded and FChecker stays null, so a later Refresh
    // passes the early return and tries again.
    if (FLoads.count(key(language)) == 0 && FSession.ADOConnection1->isOpen())
        load(language);
}

void TstSpellingController::load(const QString &language)
{
    const TstWordList list(*FSession.ADOConnection1);
    const std::optional<QString> dictionary = list.Dictionary(language);
    if (!dictionary) {
        // A null entry caches "not checked", so later Refresh calls hand on null without asking
        // the database again.
        FCheckers[key(language)] = nullptr;
        notChecked(language, QStringLiteral("no spelling dictionary is named for it (Languages > Word List...)"));
        return;
    }
    QStringList words;
    for (const TstListedWord &entry : list.Words(language))
        words << entry.Word;
    // Each load raises the language's number: with loads 1 and 2 outstanding, only the answer
    // carrying 2 passes the test in loaded.
    const int generation = ++FLoads[key(language)];
    FLoader.Load(*dictionary, words, [this, language, generation](std::shared_ptr<TstSpellChecker> checker, const QString &error) {
        loaded(language, generation, std::move(checker), error);
    });
}

void TstSpellingController::loaded(const QString &language, int generation, std::shared_ptr<TstSpellChecker> checker,
                                   const QString &error)
{
    const auto load = FLoads.find(key(language));
    if (load == FLoads.end() || load->second != generation)
        return; // a later load of the language replaces this one
    // Erasing the entry marks that no load of the language is pending.
    FLoads.erase(load);
    FCheckers[key(language)] = checker;
    if (!checker)
        notChecked(language, error);
    // The result is cached in any case but handed on only when the user is still on this language.
    if (key(language) == key(FLanguage))
        setChecker(std::move(checker));
}

void TstSpellingController::setChecker(std::shared_ptr<TstSpellChecker> checker)
{
    FChecker = std::move(checker);
    if (OnCheckerChanged)
        OnCheckerChanged(FChecker);
}

void TstSpellingController::notChecked(const QString &language, const QString &why)
{
    // insert's second is false when the key is already present, so each language is reported once.
    if (!FReported.insert(key(language)).second)
        return;
    if (OnNotChecked)
        OnNotChecked(language, why);
}

void TstSpellingController::RowChanged()
{
    const plat::db::TableView &english = *FSession.tblEnglish;
    QString text;
    // The English texts are lgEnglish's own: checked whole, none passes for standing in the English.
    const bool ownText = FSelection.Language().compare(QStringLiteral("lgEnglish"), Qt::CaseInsensitive) == 0;
    // Other languages get the English text only when the English view is enabled, open and has a
    // row; otherwise they get an empty text.
    if (!ownText && FSession.dsEnglish->enabled() && english.active() && !english.isEmpty())
        text = english.fieldByName(QStringLiteral("String")).asString();
    if (OnEnglishChanged)
        OnEnglishChanged(text);
}

void TstSpellingController::AddWord(const QString &word)
{
    TstWordList(*FSession.ADOConnection1).AddWord(FSelection.Language(), word);
}

TstSpellingController::TstWordListContent TstSpellingController::WordList() const
{
    const TstWordList list(*FSession.ADOConnection1);
    const QString language = FSelection.Language();
    return {language, list.Dictionary(language).value_or(QString()), list.Words(language)};
}

void TstSpellingController::SetWordList(const QString &dictionary, const std::vector<TstListedWord> &words)
{
    const QString language = FSelection.Language();
    TstWordList list(*FSession.ADOConnection1);
    list.SetWords(language, words);
    if (list.Dictionary(language).value_or(QString()) != dictionary)
        list.SetDictionary(language, dictionary);
    // A newly named dictionary may be missing too: that is said again.
    FCheckers.erase(key(language));
    FReported.erase(key(language));
    FLanguage = language;
    // FLanguage is now this language, so the checker from the new load reaches OnCheckerChanged
    // through loaded.
    setChecker(nullptr);
    load(language);
}
