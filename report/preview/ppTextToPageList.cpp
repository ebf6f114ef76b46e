#include "report/preview/ppTextToPageList.h"

#include <algorithm>
#include <set>

bool ppTextToPageList(const QString &aText, QStringList &aPageList, bool aTrim)
{
    aPageList.clear();
    std::set<int32_t> pages;
    int64_t number = -1; // the number being read; -1 while none
    int32_t rangeStart = 0; // the number before an open or possible range; 0 while none
    bool rangeOpen = false;
    bool valid = true;

    auto complete = [&] {
        if (number < 0)
            return;
        if (number < 1 || number > ppMaxSelectablePage) {
            valid = false;
            number = -1;
            return;
        }
        const auto page = static_cast<int32_t>(number);
        number = -1;
        if (rangeOpen) {
            for (int32_t p = std::min(rangeStart, page); p <= std::max(rangeStart, page); ++p)
                pages.insert(p);
            rangeOpen = false;
            rangeStart = 0; // "1-3-5": the range closed at 3, the second "-" opens nothing
            return;
        }
        pages.insert(page);
        rangeStart = page;
    };

    for (const QChar c : aText) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            // Digits beyond the bound need not be counted: the number is refused either way.
            if (number < 0)
                number = 0;
            if (number <= ppMaxSelectablePage)
                number = number * 10 + (c.unicode() - '0');
            continue;
        }
        complete();
        if (c == QLatin1Char('-') && rangeStart > 0)
            rangeOpen = true;
    }
    complete();

    if (!valid || pages.empty())
        return false;
    for (const int32_t page : pages)
        aPageList << (aTrim ? QString::number(page) : QStringLiteral("%1").arg(page, 8));
    return true;
}
