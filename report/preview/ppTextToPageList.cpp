#include "report/preview/ppTextToPageList.h"

#include <set>

bool ppTextToPageList(const QString &aText, QStringList &aPageList, bool aTrim, int32_t &aPagesFrom)
{
    aPageList.clear();
    aPagesFrom = 0;
    std::set<int32_t> pages;
    int32_t pagesFrom = 0;
    int64_t number = -1; // the number being read; -1 while none
    int32_t rangeStart = 0; // the number before an open or possible range; 0 while none
    bool rangeOpen = false;
    bool itemStarted = false; // a digit or "-" was read since the last separator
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
            // Backwards ("12-5") nothing lies between: only the two ends are selected.
            for (int32_t p = rangeStart; p <= page; ++p)
                pages.insert(p);
            pages.insert(page);
            rangeOpen = false;
            rangeStart = 0; // "1-3-5": the range closed at 3, the second "-" opens nothing
            return;
        }
        pages.insert(page);
        rangeStart = page;
    };
    // A range still open when its item ends runs to the last page.
    auto endItem = [&] {
        complete();
        if (rangeOpen && (pagesFrom == 0 || rangeStart < pagesFrom))
            pagesFrom = rangeStart;
        rangeOpen = false;
        rangeStart = 0;
        itemStarted = false;
    };

    for (const QChar c : aText) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            // Digits beyond the bound need not be counted: the number is refused either way.
            if (number < 0)
                number = 0;
            if (number <= ppMaxSelectablePage)
                number = number * 10 + (c.unicode() - '0');
            itemStarted = true;
            continue;
        }
        if (c.isSpace()) {
            complete();
            continue;
        }
        if (c != QLatin1Char('-')) {
            endItem();
            continue;
        }
        complete();
        if (rangeStart > 0) {
            rangeOpen = true;
        } else if (!itemStarted) {
            rangeStart = 1; // "-3": from the first page
            rangeOpen = true;
        }
        itemStarted = true;
    }
    endItem();

    if (!valid || (pages.empty() && pagesFrom == 0))
        return false;
    for (const int32_t page : pages) {
        if (pagesFrom > 0 && page >= pagesFrom)
            break;
        aPageList << (aTrim ? QString::number(page) : QStringLiteral("%1").arg(page, 8));
    }
    aPagesFrom = pagesFrom;
    return true;
}
