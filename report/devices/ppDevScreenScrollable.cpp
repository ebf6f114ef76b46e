// The scrollable screen device's page flow: the report's job, the batches of the threaded page cache,
// the pages it announces and the status they give.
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

TppScrollableScreenDevice::TppScrollableScreenDevice(plat::Component *owner, TppPageBatchRunner runner)
    : TppCustomScreenDevice(owner), FCache(std::move(runner)), FTimerContext(std::make_unique<QObject>()),
      FOwnerThread(QThread::currentThread())
{
    SetPageSetting(psNone);
    FCache.OnPageReceive = [this](TppThreadedPageCache *, const TppCachedPageInfo &info) { pageReceived(info); };
    FCache.OnPageDrawn = [this](TppThreadedPageCache *, int32_t pageNo, const std::shared_ptr<const TppDrawnPage> &drawn) {
        pageDrawn(pageNo, *drawn);
    };
    FCache.OnProvisionalPage = [this](TppThreadedPageCache *, const TppPage &page) { provisionalPage(page); };
    // Until the first final page comes (and gives the placeholder its paper) the status tells how
    // far the report's first pass has counted.
    FCache.OnPageCalculated = [this](TppThreadedPageCache *, int32_t pageNo, const QString &documentName) {
        if (FPlaceholder.isEmpty())
            SetStatus(ppLoadStrWithParms(CalculatingPageText, {QString::number(pageNo), documentName}));
    };
    FCache.OnComplete = [this](TppThreadedPageCache *, std::exception_ptr error) { batchComplete(error); };
}

TppScrollableScreenDevice::~TppScrollableScreenDevice()
{
    FCache.CancelAndWait();
    BeforeDestruction();
}

void TppScrollableScreenDevice::SetReport(TppProducer *aReport)
{
    if (aReport == FReport)
        return;
    StopGenerating();
    clearPages();
    TppCustomScreenDevice::SetReport(aReport);
    changed();
}

void TppScrollableScreenDevice::StartJob()
{
    if (QThread::currentThread() != FOwnerThread)
        return;
    TppCustomScreenDevice::StartJob();
    if (!FCache.Busy())
        clearPages();
    expectFirstPage();
    SetStatus(ppLoadStr(AccessingDataText));
    changed();
}

void TppScrollableScreenDevice::EndJob()
{
    if (QThread::currentThread() != FOwnerThread)
        return;
    const bool wasBusy = GetBusy();
    TppCustomScreenDevice::EndJob();
    if (!wasBusy)
        return;
    // The report's own job is over, but still on the stack: the pages are asked for once it has
    // returned, which its caller may say (JobReturned), else once control is back in the loop.
    FRequestAfterJob = true;
    QMetaObject::invokeMethod(FTimerContext.get(), [this] { JobReturned(); }, Qt::QueuedConnection);
}

void TppScrollableScreenDevice::JobReturned()
{
    if (std::exchange(FRequestAfterJob, false))
        RequestPages();
}

void TppScrollableScreenDevice::CancelJob()
{
    if (QThread::currentThread() == FOwnerThread)
        TppCustomScreenDevice::CancelJob();
}

void TppScrollableScreenDevice::ReceivePage(TppPage &aPage)
{
    // Its own request is for no page: the pages arrive through the cache.
    (void)aPage;
}

void TppScrollableScreenDevice::Reset()
{
    if (QThread::currentThread() != FOwnerThread)
        return;
    StopGenerating();
    TppCustomScreenDevice::Reset();
    SetPageSetting(psNone);
    clearPages();
    changed();
}

void TppScrollableScreenDevice::StopGenerating()
{
    FCache.CancelAndWait();
}

void TppScrollableScreenDevice::ResumeGenerating()
{
    if (!FReport || FFailed)
        return;
    if (FPendingPageNo)
        askForPagesUpTo(FPendingPageNo);
    else
        FCache.GeneratePages(FReport, FPageIncrement);
}

void TppScrollableScreenDevice::CancelGenerating()
{
    // A navigation waiting for its page gives up with the batch, and the screen reaching the end
    // of what is made asks for nothing more until the user goes to a page. A batch the report's
    // job left to be asked for is not asked for either.
    FPendingPageNo = 0;
    FHalted = true;
    FRequestAfterJob = false;
    FCache.CancelAndWait();
    // The pages the batch handed over before it stopped are laid out now, so each can be gone to
    // at once rather than asked for again.
    FCache.DeliverNow();
    // Nothing is calculated any more: a first pass stopped with its page 1 on screen leaves the
    // status naming that page (its count was never learned) instead of the page it counted last.
    if (FPlaceholder.isEmpty() && FGrid.GetPageCount() > 0)
        SetStatus(ppPageNoDescText(FCurrentPageNo));
}

void TppScrollableScreenDevice::clearPages()
{
    FCache.Clear();
    FGrid.Clear();
    FPaperSizes.clear();
    FPages.clear();
    FProvisionalPage.reset();
    FRenderer.ImageCache().Clear();
    FCurrentPageNo = FRelativePageNo = 1;
    FGrid.SetCurrentPageNo(1);
    FPendingPageNo = 0;
    FScrollPos = QPoint();
    FCalculatedZoom = -1;
    FScreenInfo = TppScreenInfo();
    FFailed = false;
    FHalted = false;
    FLastPageNo = 0;
    FFirstMissing = 0;
    FStoredAtRequest = 0;
    FPlaceholder = QSize();
    FExpectedPaper = QSize();
}

void TppScrollableScreenDevice::RequestPages()
{
    FFailed = false;
    FHalted = false;
    if (!FReport)
        return;
    drawFirstPageAhead();
    FCache.GeneratePages(FReport, FPageIncrement);
}

void TppScrollableScreenDevice::SetPageIncrement(int32_t increment)
{
    FPageIncrement = std::clamp(increment, 1, MaxPageIncrement);
}

void TppScrollableScreenDevice::SetDeadSpace(int32_t deadSpace)
{
    FDeadSpace = std::clamp(deadSpace, 0, 10000);
    CalculateZoom();
    changed();
}

void TppScrollableScreenDevice::SetPageDisplay(TppPageDisplayType display)
{
    if (display == FGrid.GetPageDisplay())
        return;
    FGrid.SetPageDisplay(display);
    FGrid.SetCurrentPageNo(FCurrentPageNo);
    rebuildGrid();
    CalculateZoom();
    if (FGrid.GetPageCount() > 0)
        scrollToPage(FCurrentPageNo);
    changed();
}

QSize TppScrollableScreenDevice::paperSize(int32_t aPageNo) const
{
    if (aPageNo >= 1 && aPageNo <= static_cast<int32_t>(FPaperSizes.size()))
        return FPaperSizes[static_cast<size_t>(aPageNo - 1)];
    return QSize();
}

QSize TppScrollableScreenDevice::layoutSize(int32_t aPageNo) const
{
    const QSize paper = paperSize(aPageNo);
    return paper.isEmpty() ? FPlaceholder : paper;
}

void TppScrollableScreenDevice::layOutUpTo(int32_t aPageCount)
{
    const int32_t from = knownCount() + 1;
    if (aPageCount < from)
        return;
    FPaperSizes.resize(static_cast<size_t>(aPageCount));
    for (int32_t n = from; n <= aPageCount; ++n)
        FGrid.AddPage(n, layoutSize(n));
}

void TppScrollableScreenDevice::rebuildGrid()
{
    FGrid.Clear();
    const int32_t count = static_cast<int32_t>(FPaperSizes.size());
    if (ppContinuousDisplay(FGrid.GetPageDisplay())) {
        for (int32_t n = 1; n <= count; ++n)
            FGrid.AddPage(n, layoutSize(n));
        return;
    }
    const int32_t view = FGrid.GetPageView();
    const int32_t first = (FGrid.AbsoluteRowOf(FGrid.GetCurrentPageNo()) - 1) * view + 1;
    for (int32_t n = first; n < first + view && n <= count; ++n)
        FGrid.AddPage(n, layoutSize(n));
}

void TppScrollableScreenDevice::pageReceived(const TppCachedPageInfo &aInfo)
{
    const int32_t n = aInfo.PageNo;
    if (n < 1)
        return;
    const int32_t laidOut = knownCount();
    if (laidOut < n)
        FPaperSizes.resize(static_cast<size_t>(n));
    FPaperSizes[static_cast<size_t>(n - 1)] = QSize(micronsToPixels(aInfo.PaperWidth), micronsToPixels(aInfo.PaperHeight));
    if (FPlaceholder.isEmpty())
        FPlaceholder = FPaperSizes[static_cast<size_t>(n - 1)];
    const bool countLearned = FLastPageNo == 0 && (aInfo.LastPage || aInfo.PageCount > 0);
    if (aInfo.LastPage)
        FLastPageNo = n;
    else if (aInfo.PageCount > 0)
        FLastPageNo = aInfo.PageCount;
    if (FProvisionalPage && n == 1) {
        // The final page 1 replaces the one of the first pass.
        FProvisionalPage.reset();
        FPages.erase(1);
        FRenderer.ImageCache().Clear();
    } else {
        // A page generated again replaces its earlier copy.
        FPages.erase(n);
    }
    const bool first = FGrid.GetPageCount() == 0;
    for (int32_t hole = laidOut + 1; hole < n; ++hole)
        FGrid.AddPage(hole, layoutSize(hole));
    FGrid.AddPage(n, FPaperSizes[static_cast<size_t>(n - 1)]);
    // Once the report has counted its pages the whole report is laid out, so the bars span it
    // and any page can be gone to.
    layOutUpTo(FLastPageNo);
    CalculateZoom();
    // The status names the page on screen, not the one just made; the count once it is known.
    SetStatus(pageStatus());
    if (first)
        pageChanged();
    resolvePending();
    // A navigation that waits for a page far ahead need not wait for every page before it now.
    if (countLearned && FPendingPageNo && paperSize(FPendingPageNo).isEmpty())
        askAround(FPendingPageNo);
    changed();
}

QString TppScrollableScreenDevice::pageStatus() const
{
    // Before the first final page (none, or the first pass's page 1 on screen) the status says how
    // far the report got.
    if (FPlaceholder.isEmpty())
        return GetStatus();
    return FLastPageNo > 0 ? ppPageSetDescText(FCurrentPageNo, FLastPageNo) : ppPageNoDescText(FCurrentPageNo);
}

void TppScrollableScreenDevice::pageChanged()
{
    SetStatus(pageStatus());
    TppCustomScreenDevice::pageChanged();
}

void TppScrollableScreenDevice::pageDrawn(int32_t aPageNo, const TppDrawnPage &aDrawn)
{
    // Drawn before the zoom or the paper's colour changed: drawn again when shown.
    if (aDrawn.Image.isNull() || !(aDrawn.Drawing == FRenderer.GetDrawing()))
        return;
    const std::set<int32_t> onScreen(FScreenInfo.Pages.begin(), FScreenInfo.Pages.end());
    FRenderer.ImageCache().Add(aPageNo, aDrawn.Image, onScreen);
}

void TppScrollableScreenDevice::provisionalPage(const TppPage &aPage)
{
    if (FCache.PageCount() > 0)
        return;
    FProvisionalPage = std::make_unique<TppPage>();
    FProvisionalPage->Assign(aPage);
    FPaperSizes.resize(std::max<size_t>(FPaperSizes.size(), 1));
    FPaperSizes[0] = paperPixels(aPage);
    FGrid.AddPage(1, FPaperSizes[0]);
    CalculateZoom();
    SetStatus(ppLoadStrWithParms(CalculatingPageText, {QStringLiteral("1"), aPage.GetDocumentName()}));
    pageChanged();
    changed();
}

void TppScrollableScreenDevice::batchComplete(std::exception_ptr aError)
{
    FReaderBatch = false;
    if (aError) {
        // Nothing is retried until the pages are asked for afresh: the pages made so far stay, a
        // waiting navigation is given up.
        FPendingPageNo = 0;
        FFailed = true;
        if (OnError)
            OnError(this, aError);
        changed();
        return;
    }
    resolvePending();
    // A batch that made no page more (cancelled) ends the wait instead of asking again for ever.
    if (FPendingPageNo && !FCache.Busy()) {
        if (FCache.PageCount() > FStoredAtRequest)
            askForPagesUpTo(FPendingPageNo);
        else
            FPendingPageNo = 0;
    }
    changed();
}
