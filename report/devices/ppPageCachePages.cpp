#include "report/devices/ppPageCache.h"

#include "report/publish/ppDevicePageRequest.h"
#include "report/publish/ppDrwCmdPage.h"

#include <climits>

TppCachedPageInfo ppCachedPageInfo(const TppPage &aPage)
{
    TppCachedPageInfo info;
    info.PageNo = aPage.GetAbsolutePageNo();
    info.LastPage = aPage.GetLastPage();
    const TppPageDef def = aPage.GetPageDef();
    info.PaperWidth = def.mmWidth;
    info.PaperHeight = def.mmHeight;
    if (aPage.GetFinal() && (aPage.GetPassSetting() == psTwoPass || aPage.GetLastPage()))
        info.PageCount = aPage.GetAbsolutePageCount();
    return info;
}

bool TppPageCacheFile::AddPage(const TppPage &aPage)
{
    if (!aPage.GetFinal() || aPage.GetCalculation())
        return false;
    AddPageData(ppCachedPageInfo(aPage), aPage.SaveToBinary());
    return true;
}

std::unique_ptr<TppPage> TppPageCacheFile::GetPageForPageNo(int32_t aPageNo) const
{
    std::optional<QByteArray> data = GetPageData(aPageNo);
    return data ? TppPage::LoadFromBinary(*data) : nullptr;
}

bool TppPageCacheFile::GetPagesForRequest(TppPageRequest &aPageRequest, std::vector<std::unique_ptr<TppPage>> &aPages) const
{
    switch (aPageRequest.GetPageSetting()) {
    case psAll: {
        // Only a complete report answers "every page", and only once no page of it is missing:
        // the preview stores a screenful far ahead before the pages in between. The pages come in
        // page order, each once (the newest copy), not in the order they were stored, which
        // holds those jumps and pages made again.
        if (FLastPageNo == 0 || FContiguousCount < FLastPageNo)
            return false;
        for (int32_t n = 1; n <= FLastPageNo; ++n)
            aPages.push_back(GetPageForPageNo(n));
        return true;
    }
    case psPageList: {
        QStringList &list = aPageRequest.PageList();
        while (!list.isEmpty()) {
            auto page = GetPageForPageNo(list.first().toInt());
            if (!page)
                return false;
            aPages.push_back(std::move(page));
            list.removeFirst();
        }
        return true;
    }
    case psSinglePage:
    case psFirstPage: {
        auto page = GetPageForPageNo(aPageRequest.GetPageSetting() == psFirstPage ? 1 : aPageRequest.GetPageRequested());
        if (!page)
            return false;
        aPages.push_back(std::move(page));
        return true;
    }
    case psLastPage: {
        // Only the end of the report: a highest page that did not end it is not the last page.
        if (FLastPageNo == 0 || FLastPageNo != FHighestPageNo)
            return false;
        auto page = GetPageForPageNo(FLastPageNo);
        if (!page)
            return false;
        aPages.push_back(std::move(page));
        return true;
    }
    case psIncremental: {
        const int32_t increment = aPageRequest.GetPageIncrement();
        int32_t taken = 0;
        int32_t n = aPageRequest.GetPageRequested();
        while (taken < increment) {
            auto page = GetPageForPageNo(n);
            if (!page) {
                aPageRequest.SetPageRequested(n);
                return false;
            }
            const bool last = page->GetLastPage();
            aPages.push_back(std::move(page));
            ++taken;
            if (last || n == INT32_MAX)
                return true;
            ++n;
        }
        return true;
    }
    default:
        return false;
    }
}
