#pragma once
// How far the translation of a language has come: per string set, how many strings it has,
// how many the translator marked translated and how many have an empty text. Each figure set
// comes from one grouped query over the set's table, never from walking rows.

#include "translator/stStringSet.h"

#include <QString>

#include <array>
#include <cstdint>
#include <vector>

namespace plat::db {
class Connection;
}

struct TstProgressCounts {
    int32_t Total = 0;
    int32_t Marked = 0; // Translated true
    int32_t Empty = 0;  // String empty or null
    bool operator==(const TstProgressCounts &) const = default;
};

struct TstLanguageProgress {
    QString Language; // as stored
    std::array<TstProgressCounts, ppStringSetCount> Sets{};
};

// The counts of one language in one set (language names compare without letter case, as stored).
TstProgressCounts stLanguageProgress(plat::db::Connection &connection, TppStringSetType stringSet,
                                     const QString &language);

// The counts of every language in every set: one grouped query per set. Languages in the order
// of the first set that holds them (each set's languages sorted by name, letter case ignored).
std::vector<TstLanguageProgress> stAllLanguagesProgress(plat::db::Connection &connection);
