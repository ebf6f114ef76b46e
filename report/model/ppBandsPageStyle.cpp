// The page style band: the pages it prints on, from a setting, a single page, a range or a list
// of pages typed as text.
#include "report/model/ppBands.h"

#include "report/model/ppReportHost.h"

#include <QRegularExpression>
#include <algorithm>

TppPageStyle::TppPageStyle(plat::Component *owner) : TppBasicBand(owner)
{
    InitBand(691, 13229, ptOne);
}

QString TppPageStyle::GetRank() const
{
    const TppReportHost *report = GetReport();
    return RankField(report && report->GetPrinting() ? 0 : 10);
}

bool TppPageStyle::changeAllowed() const
{
    const TppReportHost *report = GetReport();
    return !report || !report->GetPrinting();
}

void TppPageStyle::SetPageSetting(TppPageSettingType value)
{
    if (!changeAllowed())
        return;
    FPageSetting = value;
    Changed();
}

void TppPageStyle::SetPageList(const QStringList &value)
{
    if (!changeAllowed())
        return;
    FPageList = value;
    Changed();
}

void TppPageStyle::SetSinglePage(int32_t value)
{
    if (!changeAllowed())
        return;
    FSinglePage = value;
    Changed();
}

void TppPageStyle::SetStartPage(int32_t value)
{
    if (!changeAllowed())
        return;
    FStartPage = value;
    Changed();
}

void TppPageStyle::SetEndPage(int32_t value)
{
    if (!changeAllowed())
        return;
    FEndPage = value;
    Changed();
}

void TppPageStyle::SetValidPages(const QString &value)
{
    if (!changeAllowed())
        return;
    // Numbers separated by anything but digits; "a-b" adds a..b (a descending pair only its ends).
    // The ranges are merged and counted before any page is listed, so a text naming more pages
    // than a page list may hold is refused at the cost of its length, not of its pages.
    std::vector<std::pair<int64_t, int64_t>> ranges;
    static const QRegularExpression token(QStringLiteral("(\\d+)(?:\\s*-\\s*(\\d+))?"));
    for (auto it = token.globalMatch(value); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        bool ok = false;
        const int64_t first = m.captured(1).toLongLong(&ok);
        if (!ok)
            continue;
        if (!m.hasCaptured(2)) {
            ranges.emplace_back(first, first);
            continue;
        }
        const int64_t last = m.captured(2).toLongLong(&ok);
        if (!ok)
            continue;
        if (last < first) {
            ranges.emplace_back(first, first);
            ranges.emplace_back(last, last);
        } else {
            ranges.emplace_back(first, last);
        }
    }
    std::sort(ranges.begin(), ranges.end());
    std::vector<std::pair<int64_t, int64_t>> merged;
    int64_t count = 0;
    for (const auto &range : ranges) {
        if (!merged.empty() && range.first <= merged.back().second + 1) {
            const int64_t end = std::max(merged.back().second, range.second);
            count += end - merged.back().second;
            merged.back().second = end;
        } else {
            merged.push_back(range);
            count += range.second - range.first + 1;
        }
        if (count > kMaxValidPages)
            throw EFolvaneError(QStringLiteral("The pages \"%1\" are more than the %2 a page style can list")
                                    .arg(value)
                                    .arg(kMaxValidPages));
    }
    FValidPages = value;
    FPageList.clear();
    for (const auto &[first, last] : merged)
        for (int64_t p = first; p <= last; ++p)
            FPageList.append(QString::number(p));
    FPageSetting = psPageList;
    Changed();
}

bool TppPageStyle::PrintsOnPage(int32_t pageNo, bool firstPassComplete, int32_t pageCount) const
{
    switch (FPageSetting) {
    case psAll: return GetVisible();
    case psPageList: return FPageList.contains(QString::number(pageNo));
    case psSinglePage: return pageNo == FSinglePage;
    case psFirstPage: return pageNo == 1;
    case psLastPage: return firstPassComplete && pageNo == pageCount;
    case psPageRange: return FStartPage <= pageNo && pageNo <= FEndPage;
    default: return false;
    }
}
