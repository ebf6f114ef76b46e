#pragma once
// The translation memory, with no window: the best earlier translations of English texts alike
// the one being translated. It lives in the string database, so a team on a server shares one.
//
// Units are English text, language, translation and origin. Every translated string of every
// set is a unit (origin: set and IDNo) as long as the database holds it: triggers on the four
// string-set tables keep the units current as strings are posted, added and deleted, whichever
// program changes them. A string counts as translated when it is marked so, or when its text
// is neither empty nor still the English one (a language starts as a copy of the English).
// Units imported from files (TMX, PO, MO; origin: the file's name) sit beside them.
//
// The English texts are kept once each, indexed by their trigrams: SQLite's FTS5 trigram
// tokenizer on the file (by length too, so a lookup reads only texts of lengths that can match),
// pg_trgm on a server. A lookup takes candidates from that index (never from a scan of every
// unit) and scores them exactly (stMemoryScore.h).
//
// The memory's tables are made on first use (TstTranslationMemory's constructor), filled from
// the strings the database holds at that moment; a database that was never asked for
// suggestions keeps the layout the database builder gives it.

#include "translator/stMemoryScore.h"
#include "translator/stStringSet.h"

#include "report/base/ppTypes.h"

#include <QHash>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <unordered_map>
#include <vector>

namespace plat::db {
class Connection;
}

// The memory cannot be used as asked (a server without the pg_trgm extension, a database that
// cannot be changed on first use); the message says what and why.
class EMemoryError : public EFolvaneError {
public:
    using EFolvaneError::EFolvaneError;
};

struct TstMemoryUnit {
    QString Source;   // the English text
    QString Language; // the database's language name ("lgGerman")
    QString Target;   // the translation
    QString Origin;   // where it came from: a file's name for imported units
    // For a unit of the database's own strings: its set and IDNo (Origin is then empty).
    std::optional<TppStringSetType> StringSet;
    int32_t IDNo = 0;
};

// Where a unit came from, for people: "IDE 12" for a string of the database, else the file.
QString stMemoryOrigin(const TstMemoryUnit &unit);

struct TstMemoryMatch {
    TstMatchScore Score;
    TstMemoryUnit Unit;
};

struct TstMemoryImport {
    int64_t Added = 0;   // units new to the memory
    int64_t Known = 0;   // the same English and translation of the language were there already
    int64_t Skipped = 0; // an empty text, or one longer than TstTranslationMemory::MaxTextLength
};

class TstTranslationMemory {
public:
    // Texts longer than this are not kept: they could never score TstMemoryMinScore against a
    // string the String column holds, and a server's index entry must stay within its page.
    static constexpr int MaxTextLength = 500;

    // The connection must be open and outlive the memory. Makes the memory's tables on first
    // use (EMemoryError when the database is read-only then, or the server lacks pg_trgm).
    explicit TstTranslationMemory(plat::db::Connection &connection);

    // Whether the database holds a memory already (no tables are made).
    static bool Exists(plat::db::Connection &connection);

    // Up to `count` matches of `english` in `language` scoring at least `minScore`, best first
    // (then by English text and origin); one per distinct translation, from its best unit. The
    // unit of the string `except` names (its own translation, for the string being translated)
    // is left out.
    struct StringRef {
        TppStringSetType StringSet;
        int32_t IDNo;
    };
    std::vector<TstMemoryMatch> Suggest(const QString &english, const QString &language, int count = 5,
                                        int minScore = TstMemoryMinScore, std::optional<StringRef> except = {}) const;

    // Adds the units `read` hands to its sink, in one transaction: all of them, or none when
    // `read` or the database raises. They are written in batches as they come, so a file of any
    // size is read in bounded memory. A unit whose English and translation the language has
    // already is counted as known and not added again.
    using UnitSink = std::function<void(TstMemoryUnit)>;
    TstMemoryImport Import(const std::function<void(const UnitSink &)> &read);

    // Every unit of `language`: the database's strings in set and IDNo order, then the imported
    // units in the order they came.
    void ForEachUnit(const QString &language, const std::function<void(const TstMemoryUnit &)> &visit) const;

private:
    struct Scored {
        TstMatchScore Score;
        QString Source;
    };
    using ScoredTexts = std::unordered_map<int64_t, Scored>; // by TextID
    void addSameTexts(const QString &english, int minScore, ScoredTexts &found) const;
    void addNearTexts(const QString &english, int minScore, ScoredTexts &found) const;
    void addServerNearTexts(const QString &english, int minScore, ScoredTexts &found) const;
    void makeLookupIndexes();
    void countGrams(int64_t afterTextID);
    void create();

    plat::db::Connection &FConnection;
    QString FTrigramSchema; // the server schema holding pg_trgm's operators
    // How many texts hold each trigram, as last read: the index reads a term's whole list to
    // count it, so each count is read once per memory object. A count that has grown since only
    // changes which trigrams are read first, never which texts can match. Trigrams no text held
    // are not kept.
    mutable QHash<QString, int64_t> FTextsWithTrigram;
};

// A string filled from the memory by Pretranslate.
struct TstPretranslated {
    TppStringSetType StringSet;
    int32_t IDNo;
    QString English;
    TstMemoryMatch Match;
};

// Fills the strings of `language` still to do (not marked translated, their text empty or
// still the English one) in one set or all four from their best match scoring at least
// `minScore`; they stay unmarked, for a person to review. `dryRun` changes nothing. One
// transaction; answers what was (or would be) filled, in set and IDNo order.
std::vector<TstPretranslated> Pretranslate(plat::db::Connection &connection, const QString &language,
                                           std::optional<TppStringSetType> stringSet, int minScore, bool dryRun);
