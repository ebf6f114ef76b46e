/*
 * Finds the built-in English text for a resource identifier: on first call the generated table is
 * copied and sorted by identifier, and each lookup is a binary search that yields the empty string
 * unless an entry matches exactly.
 */
#include "report/base/ppLanguageEnglish.h"

#include <algorithm>
#include <vector>

QString ppEnglishText(int32_t identifier)
{
    static const std::vector<TppEnglishString> sorted = [] {
        std::vector<TppEnglishString> v(ppEnglishStrings, ppEnglishStrings + ppEnglishStringCount);
        std::sort(v.begin(), v.end(), [](const auto &a, const auto &b) { return a.identifier < b.identifier; });
        return v;
    }();
    const auto it = std::lower_bound(sorted.begin(), sorted.end(), identifier,
                                     [](const TppEnglishString &s, int32_t id) { return s.identifier < id; });
    return it != sorted.end() && it->identifier == identifier ? QString::fromUtf16(it->text) : QString();
}
