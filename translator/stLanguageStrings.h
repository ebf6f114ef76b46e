#pragma once
// The strings of one language beside their English texts, set by set: what the checks of a
// whole language (wording, spelling) walk.

#include "translator/stStringSet.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

namespace plat::db {
class Connection;
}

struct TstLanguageString {
    TppStringSetType StringSet;
    int32_t IDNo;
    QString English; // empty for a string without an English row
    QString Translation;
};

// Hands each string of `language` in one set (or in all four, in set order) to `visit`, in IDNo
// order; each set is read with one query that pairs the translations with their English texts.
void stForEachLanguageString(plat::db::Connection &connection, const QString &language,
                             std::optional<TppStringSetType> stringSet,
                             const std::function<void(const TstLanguageString &)> &visit);
