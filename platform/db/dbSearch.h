// Text search in the database: a scalar SQL function that folds a text for matching without
// regard to letter case or accents, registered on every connection beside the case-insensitive
// collation. A search folds the text it looks for with foldForSearch and asks
// `instr(FV_SEARCH_FOLD(column), ?) > 0`, so the engine scans the rows and only the hits come
// back. Folding: canonical decomposition, combining marks dropped, then Unicode case folding,
// the folding UNICODE_NOCASE orders by ("Éte" and "ETE" both fold to "ete"). Characters without
// a decomposition (ß, ø, æ) stay as they are after case folding.
#pragma once

#include <QString>
#include <QStringView>

struct sqlite3;

namespace plat::db {

// Name of the SQL function: FV_SEARCH_FOLD(text) answers the folded text; NULL stays NULL.
inline constexpr const char *searchFoldFunction = "FV_SEARCH_FOLD";

QString foldForSearch(QStringView text);

// Registers the function on an open engine handle; raises DbError when the engine refuses.
void registerSearchFunctions(sqlite3 *handle);

} // namespace plat::db
