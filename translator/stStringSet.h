#pragma once
// The four string sets of the string database. Each set lives in its own table, "fv" followed
// by the set name ("fvPrint"); the same name is the base name of the set's resource script.

#include <QString>
#include <cstdint>

enum TppStringSetType : uint8_t { ssPrint, ssIDE, ssQuery, ssScript };

constexpr int ppStringSetCount = ssScript + 1;

// The value's full name, e.g. "ssPrint".
QString GetStringSetString(TppStringSetType stringSet);
// The set name, the value's name without its prefix: "Print", "IDE", "Query", "Script".
QString ppStringSetName(TppStringSetType stringSet);
// The set's table: "fvPrint", "fvIDE", "fvQuery", "fvScript".
QString ppStringSetTable(TppStringSetType stringSet);
