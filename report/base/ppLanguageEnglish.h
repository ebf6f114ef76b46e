#pragma once
// The library's own English strings, generated at build time from data/fvPrint.tsv
// (ppLanguageEnglish.cmake). Identifiers are string numbers + 43000; the table may come in any
// order, ppEnglishText sorts it once.
// It belongs to report/base, the library's lowest layer: it uses platform/ and its own folder only.

#include <QString>
#include <cstddef>
#include <cstdint>

struct TppEnglishString {
    int32_t identifier;
    const char16_t *text;
};

extern const TppEnglishString ppEnglishStrings[];
extern const std::size_t ppEnglishStringCount;

// The English text of a resource identifier, or the empty string.
QString ppEnglishText(int32_t identifier);
