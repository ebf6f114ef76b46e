// The page selection a user types ("1,3,5-12"): page numbers and ranges. A range closes at its
// second number and holds both ends: "5-8" is 5 to 8, "1-3-5" is 1 to 3 and 5. Written backwards
// a range selects only its two ends ("12-5" is 5 and 12). A range without its first number starts
// at the first page ("-3" is 1 to 3); one without its second number runs to the report's last
// page ("7-"), which the text alone cannot know, so it is answered as the page it starts from.
// Items are separated by anything but digits, "-" and blanks; blanks may stand around the "-"
// ("5 - 8"). Numbers are absolute page numbers.
// It belongs to report/preview: it uses the layers below it only.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>

// The highest page number a typed selection may name. It bounds the list a range expands to, so
// "1-2000000000" or "99999999999" is refused instead of filling memory or overflowing.
inline constexpr int32_t ppMaxSelectablePage = 99999;

// Fills `aPageList` with the selected pages in ascending order, each once, as decimal numbers
// right-aligned in 8 characters ("%8d"), or without the leading blanks when `aTrim`, and sets
// `aPagesFrom` to the first page of a range left open at its end (every page from it on is
// selected; the list then holds only pages below it), 0 when there is none. Answers false, with
// the list empty and `aPagesFrom` 0, when the text selects no page or names a page number above
// ppMaxSelectablePage (or 0).
bool ppTextToPageList(const QString &aText, QStringList &aPageList, bool aTrim, int32_t &aPagesFrom);
