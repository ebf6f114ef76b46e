// The page selection a user types ("1,3,5-12"): page numbers and ranges separated by anything
// that is not a digit or "-". A range may be written backwards ("12-5" is 5 to 12); "1-3-5" is
// 1 to 3 and 5 (a range closes at its second number). Numbers are absolute page numbers.
// It belongs to report/preview: it uses the layers below it only.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>

// The highest page number a typed selection may name. It bounds the list a range expands to, so
// "1-2000000000" or "99999999999" is refused instead of filling memory or overflowing.
inline constexpr int32_t ppMaxSelectablePage = 99999;

// Fills `aPageList` with the selected pages in ascending order, each once, as decimal numbers
// right-aligned in 8 characters ("%8d"), or without the leading blanks when `aTrim`. Answers
// false, with the list empty, when the text selects no page or names a page number above
// ppMaxSelectablePage (or 0).
bool ppTextToPageList(const QString &aText, QStringList &aPageList, bool aTrim);
