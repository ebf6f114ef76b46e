#pragma once
// Checks of a language's translations against each other and against the translation memory,
// with no window. They are warnings: two translations of one English text, or a translation
// other than the memory's, may be meant (a button and a title), but are worth a second look.
//
//   inconsistent  the same English text is translated differently in the same language (in
//                 any of the four sets); each string names the others and their translations
//   memory match  the memory holds units imported from files for exactly this English text,
//                 and the translation is none of theirs
//
// Translations that differ only in their accelerator count as the same: texts shown together
// need different accelerator letters. Only translated strings are checked (marked, or their text
// neither empty nor the English one).

#include "translator/stStringSet.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace plat::db {
class Connection;
}

struct TstMemoryFinding {
    TppStringSetType StringSet;
    int32_t IDNo;
    QString English;
    QString Translation;
    QString Check;  // "inconsistent" or "memory match"
    QString Reason; // for the translator
};

// The findings for the strings of `language` in one set (or all four), in set and IDNo order.
// The memory is read only when the database holds one already; none is made.
std::vector<TstMemoryFinding> CheckConsistency(plat::db::Connection &connection, const QString &language,
                                               std::optional<TppStringSetType> stringSet);
