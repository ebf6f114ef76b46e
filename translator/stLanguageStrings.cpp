/*
 * Walks a language's strings in each string set, or only the one asked for, with one joined query
 * per set; each row becomes a TstLanguageString passed to the caller's visitor.
 */
#include "translator/stLanguageStrings.h"

#include "platform/db/dbConnection.h"

void stForEachLanguageString(plat::db::Connection &connection, const QString &language,
                             std::optional<TppStringSetType> stringSet,
                             const std::function<void(const TstLanguageString &)> &visit)
{
    for (int i = 0; i < ppStringSetCount; ++i) {
        const auto set = static_cast<TppStringSetType>(i);
        if (stringSet && *stringSet != set)
            continue;
        const QString table = plat::db::quoteIdentifier(ppStringSetTable(set));
        // The LEFT JOIN keeps a translation that has no English row of the same IDNo; its null
        // English text becomes an empty string.
        const plat::db::StatementResult rows = connection.select(
            QStringLiteral("SELECT t.\"IDNo\", e.\"String\", t.\"String\" FROM %1 AS t LEFT JOIN %1 AS e "
                           "ON e.\"Language\" = 'lgEnglish' AND e.\"IDNo\" = t.\"IDNo\" WHERE t.\"Language\" = ? ORDER BY t.\"IDNo\"")
                .arg(table),
            {language});
        for (const plat::db::ResultRow &row : rows.rows)
            visit({set, static_cast<int32_t>(row.at(0).toInt()), row.at(1).toString(), row.at(2).toString()});
    }
}
