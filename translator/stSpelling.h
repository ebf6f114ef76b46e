#pragma once
// Spelling of translations, with no window: the words a reader sees in a stored text, the
// checker of one language (its Hunspell dictionary with the language's word list), and the
// check of a whole stored language for fvlang. The window's edit box underlines what the same
// checker reports, so the window and the command never disagree about a word.
//
// A word is checked as the reader sees it: the & of an accelerator is not part of it ("&Datei"
// is "Datei"), and what the program fills in or what only names a thing is not checked at all
// (<placeholders>, numbers, file names, words the English text has too, such as DataSet).
// A language without a dictionary is not checked: the checker says why, and nothing fails.

#include "translator/stStringSet.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

class Hunspell;

namespace plat::db {
class Connection;
}

// One word of a stored text.
struct TstSpellingWord {
    int32_t Position = 0; // first UTF-16 unit of the word in the stored text
    int32_t Length = 0;   // UTF-16 units it spans there (an accelerator's & inside counts)
    QString Word;         // as the reader sees it, without the accelerator's &

    bool operator==(const TstSpellingWord &) const = default;
};

// Every word of `text` as a reader sees it, in text order: the accelerator's & taken out ("&&"
// stays one literal "&", which is no letter), the boundaries those of Unicode's word rules
// (QTextBoundaryFinder), so accented and non-Latin words and elisions such as "l'aperçu" are
// whole. Only runs holding a letter are words.
std::vector<TstSpellingWord> stReaderWords(const QString &text);

// The words of `translation` to be checked: every reader word except one inside a
// <placeholder>, one holding a digit, one of a file name, path or identifier (holding "." or
// "_", or in a blank-delimited run holding "/" or "\"), and one that stands in `english` too
// (letter case as written). An empty `english` skips none on that last ground.
std::vector<TstSpellingWord> stWordsToCheck(const QString &english, const QString &translation);

// The spelling checker of one language: a Hunspell dictionary and the words accepted beyond it.
// Every call may come from any thread; they run one at a time.
class TstSpellChecker {
public:
    ~TstSpellChecker();
    TstSpellChecker(const TstSpellChecker &) = delete;
    TstSpellChecker &operator=(const TstSpellChecker &) = delete;

    // The folders searched for <dictionary>.aff and .dic, in order: those of the environment
    // variable FV_DICTIONARY_PATH (separated by ":") when it is set, else the folders Debian's
    // hunspell-* packages install into.
    static QStringList DictionaryFolders();
    // The names of the dictionaries those folders hold (both files present), sorted, once each.
    static QStringList InstalledDictionaries();

    // Loads `dictionary` (de_DE) and accepts `words` beyond it. Loading reads the whole
    // dictionary (tens of milliseconds to a second): call it off the window's thread. Raises
    // EFolvaneError naming the dictionary and the folders looked in when none holds it, or
    // when its files cannot be read.
    static std::unique_ptr<TstSpellChecker> Load(const QString &dictionary, const QStringList &words = {});

    QString DictionaryName() const { return FName; }

    // Whether the dictionary or the accepted words know `word` (as a reader sees it). A
    // typographic apostrophe (’) is also tried as "'"; a word the dictionary's encoding cannot
    // hold is unknown.
    bool IsKnown(const QString &word) const;
    // Up to `count` corrections of `word`, the dictionary's best first.
    QStringList Suggest(const QString &word, int count) const;
    // From now on `word` is known as written, and in the forms the dictionary's rules for letter
    // case allow ("Gerät" also as "GERÄT"); a word the dictionary forbids is known all the same.
    // Nothing is stored: the word list is kept by TstWordList.
    void Accept(const QString &word);

    // The words of `translation` that need checking (stWordsToCheck) and are unknown.
    std::vector<TstSpellingWord> UnknownWords(const QString &english, const QString &translation) const;

private:
    TstSpellChecker(QString name, std::unique_ptr<Hunspell> hunspell, QByteArray encoding);
    bool knownLocked(const QString &word) const;
    std::optional<std::string> encode(const QString &word) const;

    QString FName;
    QByteArray FEncoding; // the dictionary's, as Hunspell names it
    bool FUtf8 = true;
    mutable std::mutex FMutex;
    std::unique_ptr<Hunspell> FHunspell;
    std::set<QString> FAccepted;
};

// One unknown word of a stored string.
struct TstUnknownWord {
    TppStringSetType StringSet;
    int32_t IDNo;
    QString Word;
    QStringList Suggestions;
};

struct TstSpellingResult {
    // Why the language was not checked (no dictionary named, or it is not installed); empty
    // when it was.
    QString NotChecked;
    std::vector<TstUnknownWord> Unknown;
};

// Checks the spelling of every string of `language` in one set (or in all four, in set
// order), strings in IDNo order and words in text order, each unknown word with up to
// `suggestions` corrections. The language's dictionary is the one the database names for it,
// with its word list accepted; the English texts are its own for lgEnglish, whose words are
// therefore all checked. A language without a usable dictionary answers NotChecked and no
// words; a database failure is raised.
TstSpellingResult CheckSpelling(plat::db::Connection &connection, const QString &language,
                                std::optional<TppStringSetType> stringSet, int suggestions = 3);
