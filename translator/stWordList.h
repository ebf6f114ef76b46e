#pragma once
// A language's spelling settings in the string database, with no window: the Hunspell
// dictionary it is checked with (fvDictionary) and the words accepted beyond it (fvWordList),
// so everyone working on one database, a team's server included, checks with the same words.
// A database made before these tables reads as naming no dictionary and listing no word; the
// tables are created by the first change. Names compare as the database compares languages
// (letter case ignored); words are kept as typed.

#include <QString>

#include <optional>
#include <vector>

namespace plat::db {
class Connection;
}

struct TstListedWord {
    QString Word;
    QString Comment; // why the word is right; may be empty for a word added from the window

    bool operator==(const TstListedWord &) const = default;
};

class TstWordList {
public:
    // The connection must be open and outlive the list.
    explicit TstWordList(plat::db::Connection &connection);

    // The dictionary the database names for `language`; none when it names none.
    std::optional<QString> Dictionary(const QString &language) const;
    // Names `dictionary` for `language` (replacing an earlier one); an empty name removes it.
    void SetDictionary(const QString &language, const QString &dictionary);

    // The words of `language`, by word (code point order).
    std::vector<TstListedWord> Words(const QString &language) const;
    // Adds `word`; a word listed already keeps its entry. Raises EFolvaneError for an empty word
    // or one holding a blank, and plat::db::DbError for a database failure.
    void AddWord(const QString &language, const QString &word, const QString &comment = {});
    // Replaces the whole list of `language` in one transaction: either the new list is stored
    // or the old one stays. Refused (EFolvaneError, nothing changed) when a word is empty,
    // holds a blank or is given twice.
    void SetWords(const QString &language, const std::vector<TstListedWord> &words);

    // Why `word` cannot be listed; none when it can.
    static std::optional<QString> WordProblem(const QString &word);

private:
    plat::db::Connection &FConnection;
};
