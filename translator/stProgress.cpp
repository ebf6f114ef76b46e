/*
 * Counts strings per language and string set with aggregate SQL. countColumns yields the total,
 * the marked count and the empty count, and countsAt reads those three from a row starting at a
 * given column. stAllLanguagesProgress groups each set's table by Language and merges the rows
 * into one entry per language name, letter case ignored.
 */
#include "translator/stProgress.h"

#include "platform/db/dbConnection.h"

#include <unordered_map>

namespace {

// coalesce turns the sums into 0 when no row matches. Without GROUP BY, count(*) always returns
// one row, so stLanguageProgress can take rows.at(0) even for an unknown language.
const QString countColumns = QStringLiteral(
    "count(*), coalesce(sum(CASE WHEN \"Translated\" THEN 1 ELSE 0 END), 0), "
    "coalesce(sum(CASE WHEN \"String\" IS NULL OR \"String\" = '' THEN 1 ELSE 0 END), 0)");

// `first` is 0 for the single-language query and 1 for the grouped one, whose column 0 holds the
// language.
TstProgressCounts countsAt(const plat::db::ResultRow &row, size_t first)
{
    return {row.at(first).toInt(), row.at(first + 1).toInt(), row.at(first + 2).toInt()};
}

} // namespace

TstProgressCounts stLanguageProgress(plat::db::Connection &connection, TppStringSetType stringSet,
                                     const QString &language)
{
    const plat::db::StatementResult result = connection.select(
        QStringLiteral("SELECT %1 FROM %2 WHERE \"Language\" = ?")
            .arg(countColumns, plat::db::quoteIdentifier(ppStringSetTable(stringSet))),
        {language});
    return countsAt(result.rows.at(0), 0);
}

std::vector<TstLanguageProgress> stAllLanguagesProgress(plat::db::Connection &connection)
{
    std::vector<TstLanguageProgress> languages;
    std::unordered_map<QString, size_t> indexOf; // case-folded name -> position in `languages`
    for (int i = 0; i < ppStringSetCount; ++i) {
        const plat::db::StatementResult result = connection.select(
            QStringLiteral("SELECT \"Language\", %1 FROM %2 GROUP BY \"Language\" ORDER BY \"Language\"")
                .arg(countColumns, plat::db::quoteIdentifier(ppStringSetTable(static_cast<TppStringSetType>(i)))));
        for (const plat::db::ResultRow &row : result.rows) {
            const QString language = row.at(0).toString();
            // The first spelling seen keeps the entry: "german" in a later set lands on the entry
            // already made for "German".
            const auto [at, added] = indexOf.try_emplace(language.toCaseFolded(), languages.size());
            if (added)
                languages.push_back({language, {}});
            // Sets that lack the language keep the zero counts from the entry's initialiser.
            languages[at->second].Sets[static_cast<size_t>(i)] = countsAt(row, 1);
        }
    }
    return languages;
}
