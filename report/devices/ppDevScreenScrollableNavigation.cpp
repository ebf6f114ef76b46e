// The scrollable screen device's navigation: going to a page and asking the cache for the pages the
// screen needs.
#include "report/devices/ppDevScreen.h"
#include "report/devices/ppDevScreenUnits.h"

#include "platform/graphics/Screen.h"
#include "report/base/ppLanguage.h"
#include "report/engine/ppProd.h"
#include "report/model/ppReportHost.h"
#include "report/publish/ppDevicePublisher.h"
#include "report/publish/ppDeviceRegistry.h"
#include "report/publish/ppDrwCmdPage.h"
#include "report/publish/ppDrwCmdText.h"

#include <QPainter>
#include <QThread>
#include <QMetaObject>

#include <algorithm>
#include <climits>
#include <cmath>
#include <mutex>
#include <set>
#include <utility>

using namespace ppDevScreenUnits;

void TppScrollableScreenDevice::scrollToPage(int32_t aPageNo)
{
    const int32_t count = static_cast<int32_t>(FPaperSizes.size());
    if (count == 0)
        return;
    aPageNo = std::clamp(aPageNo, 1, count);
    FNavigating = true;
    if (!ppContinuousDisplay(FGrid.GetPageDisplay())) {
        FGrid.SetCurrentPageNo(aPageNo);
        rebuildGrid();
    }
    FCurrentPageNo = aPageNo;
    FRelativePageNo = aPageNo;
    CalculateZoom();
    const QMargins m = FGrid.GetScreenMargin();
    const int32_t row = std::max(FGrid.GridRowOf(aPageNo), 1);
    const int32_t column = FGrid.ColumnOf(aPageNo);
    int y = FGrid.ScaledTop(row) - m.top();
    if (y > 0)
        y += 2;
    FScrollPos = QPoint(FGrid.ScaledLeft(column) - m.left(), y);
    clampScrollPos();
    FNavigating = false;
    pageChanged();
    changed();
}

void TppScrollableScreenDevice::askForVisiblePages()
{
    const int32_t count = knownCount();
    // A batch a search asked for gives way to pages on screen that are not made yet.
    if (!FReport || FFailed || FHalted || count == 0 || (FCache.Busy() && !(FReaderBatch && FFirstMissing)))
        return;
    FReaderBatch = false;
    if (FFirstMissing) {
        // Pages on screen not made yet: from the first of them up to the next page made.
        int32_t pages = 1;
        while (pages < FPageIncrement && FFirstMissing + pages <= count && paperSize(FFirstMissing + pages).isEmpty())
            ++pages;
        FStoredAtRequest = FCache.PageCount();
        FCache.GeneratePages(FReport, FFirstMissing, pages);
        return;
    }
    // Near the end of what is generated while the report's length is unknown: the next batch,
    // once (not while one runs).
    if (FLastPageNo != 0 || FScreenInfo.Pages.empty())
        return;
    const int32_t view = FGrid.GetPageView();
    const int32_t bottom = FScreenInfo.Pages.back();
    const bool nearEnd = ppContinuousDisplay(FGrid.GetPageDisplay()) ? bottom > count - 2 * view
                                                                      : bottom + view - 1 >= count - 1;
    if (nearEnd) {
        FStoredAtRequest = FCache.PageCount();
        FCache.GeneratePages(FReport, FPageIncrement);
    }
}

int32_t TppScrollableScreenDevice::pagesOnScreen() const
{
    const int32_t cells = FScreenInfo.RowsViewed * std::max(FScreenInfo.ColumnsViewed, 1);
    return std::max({cells, static_cast<int32_t>(FScreenInfo.Pages.size()), FGrid.GetPageView(), 1});
}

void TppScrollableScreenDevice::askAround(int32_t aPageNo)
{
    FReaderBatch = false;
    // The screenful that shows the page: from it on, or ending with the last page.
    const int32_t onScreen = pagesOnScreen();
    const int32_t first = std::max(1, std::min(aPageNo, FLastPageNo - onScreen + 1));
    drawAhead(first);
    FStoredAtRequest = FCache.PageCount();
    FCache.GeneratePages(FReport, first, std::max(1, std::min(onScreen, FLastPageNo - first + 1)));
}

void TppScrollableScreenDevice::askForPagesUpTo(int32_t aPageNo)
{
    // A batch a search asked for gives way to the page gone to.
    if (!FReport || FFailed || (FCache.Busy() && !FReaderBatch))
        return;
    FReaderBatch = false;
    // The report has counted its pages: its engine starts at any page, so only the page's
    // screenful is made, not every page before it.
    if (FLastPageNo > 0) {
        askAround(aPageNo);
        return;
    }
    if (FCache.Complete())
        return;
    // The pages before the one gone to are made too, but only its screenful is shown.
    drawAhead(aPageNo);
    FStoredAtRequest = FCache.PageCount();
    const int64_t onScreen = pagesOnScreen();
    const int64_t needed = int64_t(aPageNo) - FCache.PageCount() + onScreen;
    if (needed > MaxPageIncrement)
        FCache.GeneratePages(FReport);
    else
        FCache.GeneratePages(FReport, static_cast<int32_t>(std::max<int64_t>(needed, 1)));
}

void TppScrollableScreenDevice::MakePagesFrom(int32_t aPageNo)
{
    if (!FReport || FFailed || FCache.Busy() || !paperSize(aPageNo).isEmpty())
        return;
    FStoredAtRequest = FCache.PageCount();
    FReaderBatch = true;
    // Once counted, the engine starts at the page asked for; before that, pages come in order.
    if (FLastPageNo > 0) {
        if (aPageNo <= FLastPageNo)
            FCache.GeneratePages(FReport, aPageNo, std::min(FLastPageNo - aPageNo + 1, MaxPageIncrement));
    } else if (!FCache.Complete()) {
        FCache.GeneratePages(FReport, MaxPageIncrement);
    }
}

void TppScrollableScreenDevice::resolvePending()
{
    if (!FPendingPageNo)
        return;
    if (FLastPageNo > 0 && FPendingPageNo > FLastPageNo)
        FPendingPageNo = FLastPageNo;
    if (!paperSize(FPendingPageNo).isEmpty()) {
        const int32_t n = FPendingPageNo;
        FPendingPageNo = 0;
        scrollToPage(n);
    }
}

void TppScrollableScreenDevice::GotoPage(int32_t aPageNo)
{
    if (FPendingPageNo)
        return;
    aPageNo = std::max(aPageNo, 1);
    if (FLastPageNo > 0 && aPageNo > FLastPageNo)
        aPageNo = FLastPageNo;
    if (paperSize(aPageNo).isEmpty()) {
        FHalted = false;
        FPendingPageNo = aPageNo;
        askForPagesUpTo(aPageNo);
        return;
    }
    scrollToPage(aPageNo);
}

void TppScrollableScreenDevice::FirstPage()
{
    GotoPage(1);
}

void TppScrollableScreenDevice::PriorPage()
{
    GotoPage(std::max(1, FRelativePageNo - FGrid.GetPageView()));
}

void TppScrollableScreenDevice::NextPage()
{
    GotoPage(static_cast<int32_t>(std::min<int64_t>(int64_t(FRelativePageNo) + FGrid.GetPageView(), INT32_MAX)));
}

void TppScrollableScreenDevice::LastPage()
{
    if (FLastPageNo > 0) {
        GotoPage(FLastPageNo);
        return;
    }
    if (FPendingPageNo || !FReport || FFailed)
        return;
    FHalted = false;
    // A batch that runs goes on: the report's length comes with it (a two-pass report's first
    // pass counts the pages), and the last page's screenful is asked for then.
    FPendingPageNo = INT32_MAX;
    if (FCache.Busy())
        return;
    FStoredAtRequest = FCache.PageCount();
    FCache.GeneratePages(FReport);
}
