/*
 * Builds a row filter on a string set's table. It always limits the rows to one language and then
 * adds one SQL condition for the chosen filter. Each condition's values are appended in the order
 * of their "?" marks. For "Has problems" the checks run in memory over the whole language, and the
 * matching IDNo values are passed as parameters.
 */
#include "translator/stStringFilter.h"

#include "platform/db/dbConnection.h"

QString stStringFilterCaption(TstStringFilter filter)
{
    switch (filter) {
    case sfAllStrings: return QStringLiteral("All strings");
    case sfNotMarked: return QStringLiteral("Not marked translated");
    case sfEmpty: return QStringLiteral("Empty translation");
    case sfSameAsEnglish: return QStringLiteral("Same as English");
    case sfHasProblems: return QStringLiteral("Has problems");
    }
    return {};
}

plat::db::Filter stTranslationFilter(plat::db::Connection &connection, TppStringSetType stringSet,
                                     const QString &language, int32_t filter, const TstCheckOptions &checks)
{
    plat::db::Filter rows = plat::db::Filter::equals(QStringLiteral("Language"), language);
    const QString table = plat::db::quoteIdentifier(ppStringSetTable(stringSet));
    switch (filter) {
    case sfNotMarked:
        // A NULL Translated counts as not marked.
        rows.expression += QStringLiteral(" AND (\"Translated\" IS NULL OR NOT \"Translated\")");
        break;
    case sfEmpty:
        rows.expression += QStringLiteral(" AND (\"String\" IS NULL OR \"String\" = '')");
        break;
    case sfSameAsEnglish:
        // The subquery is tied to the outer row by IDNo, and the table name fills both %1 places.
        // A string with no English row gets NULL from the subquery, so that row is left out.
        rows.expression += QStringLiteral(" AND \"String\" = (SELECT e.\"String\" FROM %1 AS e WHERE e.\"Language\" = ? "
                                          "AND e.\"IDNo\" = %1.\"IDNo\")")
                               .arg(table);
        rows.values << QStringLiteral("lgEnglish");
        break;
    case sfHasProblems: {
        QStringList marks;
        for (const TstStoredProblem &problem : CheckLanguage(connection, language, stringSet, checks)) {
            // A string with several problems is listed once.
            if (!rows.values.isEmpty() && rows.values.last() == QVariant(problem.IDNo))
                continue;
            marks << QStringLiteral("?");
            rows.values << QVariant(problem.IDNo);
        }
        // With no problems found, "1 = 0" matches no row instead of writing an empty IN list.
        rows.expression += marks.isEmpty() ? QStringLiteral(" AND 1 = 0")
                                           : QStringLiteral(" AND \"IDNo\" IN (%1)").arg(marks.join(u','));
        break;
    }
    // "All strings" and any unknown number keep only the language condition.
    default:
        break;
    }
    return rows;
}
