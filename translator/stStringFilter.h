#pragma once
// Which strings of a language the grid shows: all of them, or only those still to be done.
// A filter is a condition on the rows of the language in one string set, evaluated by the
// database (the "Has problems" filter runs the string checks over the set first and narrows
// to the strings they found), so the view fetches only the rows it shows.

#include "translator/stStringChecks.h"
#include "translator/stStringSet.h"

#include "platform/db/dbTableView.h"

#include <QString>
#include <cstdint>

enum TstStringFilter : int32_t {
    sfAllStrings,    // every string of the language
    sfNotMarked,     // Translated false or empty
    sfEmpty,         // String empty or null
    sfSameAsEnglish, // String equal to the English text (letter case counts)
    sfHasProblems    // the string checks find a problem
};
constexpr int stStringFilterCount = sfHasProblems + 1;

// "All strings", "Not marked translated", "Empty translation", "Same as English", "Has problems".
QString stStringFilterCaption(TstStringFilter filter);

// The view filter for the rows of `language` in `stringSet`'s table that `filter` lets through.
// Values other than the five above let every string through.
plat::db::Filter stTranslationFilter(plat::db::Connection &connection, TppStringSetType stringSet,
                                     const QString &language, int32_t filter, const TstCheckOptions &checks = {});
