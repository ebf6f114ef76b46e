#include "report/devices/ppDevScreen.h"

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

namespace {

// Library strings: "Accessing data...", "Calculating page <page> for report <documentname>" and
// "Drawing page <page> of <pagecount> for report <documentname>".
constexpr int32_t AccessingDataText = 2;
constexpr int32_t CalculatingPageText = 4;
constexpr int32_t DrawingPageText = 10;
// The most pages one batch asks for.
constexpr int32_t MaxPageIncrement = 10000;

int32_t micronsToPixels(int32_t microns)
{
    return static_cast<int32_t>(std::lround(double(microns) * plat::ScreenPixelsPerInch() / 25400.0));
}

int32_t pixelsToMicrons(double pixels)
{
    return static_cast<int32_t>(std::lround(pixels * 25400.0 / std::max(plat::ScreenPixelsPerInch(), 1)));
}

QSize paperPixels(const TppPage &page)
{
    const TppPageDef def = page.GetPageDef();
    return QSize(micronsToPixels(def.mmWidth), micronsToPixels(def.mmHeight));
}

int32_t roundScaled(int32_t value, double scale)
{
    return static_cast<int32_t>(std::clamp(std::nearbyint(value * scale), double(INT32_MIN), double(INT32_MAX)));
}

} // namespace

void ppRegisterScreenDevice()
{
    static const TppDeviceClass screen{QStringLiteral("Screen"), QStringLiteral("TppScreenDevice"), false,
                                       [](plat::Component *owner) { return std::make_unique<TppScreenDevice>(owner); }};
    static std::once_flag once;
    std::call_once(once, [] { ppRegisterDevice(&screen); });
}

TppDrawCommand *ppClickableAt(const TppPage &aPage, QPoint aMicrons)
{
    for (int i = aPage.GetDrawCommandCount() - 1; i >= 0; --i) {
        TppDrawCommand *command = aPage.GetDrawCommandForIndex(i);
        auto *text = dynamic_cast<TppDrawText *>(command);
        if (!command->GetClickable() && !(text && !text->GetHyperlink().isEmpty()))
            continue;
        const QRect box(command->GetLeft(), command->GetTop(), command->GetWidth(), command->GetHeight());
        if (box.contains(aMicrons))
            return command;
    }
    return nullptr;
}

bool ppMarkedForExpansion(const TppDrawCommand &aCommand)
{
    return aCommand.GetRedrawPage() || !aCommand.GetExpansionKey().trimmed().isEmpty();
}

// --- the common part ----------------------------------------------------------------------------

TppCustomScreenDevice::TppCustomScreenDevice(plat::Component *owner) : TppGraphicsDevice(owner) {}

TppCustomScreenDevice::~TppCustomScreenDevice()
{
    BeforeDestruction();
}

void TppCustomScreenDevice::SetReport(TppProducer *aReport)
{
    FReport = aReport;
    SetPublisher(aReport ? &aReport->Publisher() : nullptr);
}

void TppCustomScreenDevice::SetViewerSize(QSize aSize)
{
    aSize = QSize(std::max(aSize.width(), 0), std::max(aSize.height(), 0));
    if (aSize == FViewerSize)
        return;
    FViewerSize = aSize;
    CalculateZoom();
    changed();
}

void TppCustomScreenDevice::SetDevicePixelRatio(double ratio)
{
    if (!std::isfinite(ratio) || ratio <= 0)
        ratio = 1.0;
    if (ratio == FPixelRatio)
        return;
    FPixelRatio = ratio;
    CalculateZoom();
    changed();
}

void TppCustomScreenDevice::SetZoomSetting(TppZoomSettingType setting)
{
    FZoomSetting = setting;
    CalculateZoom();
    changed();
}

void TppCustomScreenDevice::SetZoomPercentage(int32_t percentage)
{
    FZoomPercentage = std::clamp(percentage, ppMinZoomPercentage, ppMaxZoomPercentage);
    FZoomSetting = zsPercentage;
    CalculateZoom();
    changed();
}

void TppCustomScreenDevice::SetScrollPos(QPoint aPos)
{
    const QPoint old = FScrollPos;
    FScrollPos = aPos;
    clampScrollPos();
    if (FScrollPos != old)
        changed();
}

void TppCustomScreenDevice::clampScrollPos()
{
    const QSize content = ContentSize();
    const int maxX = std::max(0, content.width() - FViewerSize.width());
    const int maxY = std::max(0, content.height() - FViewerSize.height());
    FScrollPos = QPoint(std::clamp(FScrollPos.x(), 0, maxX), std::clamp(FScrollPos.y(), 0, maxY));
}

void TppCustomScreenDevice::SetStatus(const QString &value)
{
    if (value == GetStatus())
        return;
    TppGraphicsDevice::SetStatus(value);
    if (FShowStatus && OnStatusChange)
        OnStatusChange(this);
}

void TppCustomScreenDevice::changed()
{
    if (OnUpdate)
        OnUpdate(this);
}

void TppCustomScreenDevice::pageChanged()
{
    if (OnPageChange)
        OnPageChange(this);
}

// --- the scrollable device ----------------------------------------------------------------------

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

void TppScrollableScreenDevice::CalculateZoom()
{
    if (FGrid.GetPageCount() == 0 || FGrid.Rows().empty())
        return;
    int32_t row = FGrid.GridRowOf(FCurrentPageNo);
    if (row < 1 || row > static_cast<int32_t>(FGrid.Rows().size()))
        row = 1;
    const int32_t rowHeight = FGrid.Rows()[static_cast<size_t>(row - 1)].Height;
    const int32_t zoom = ppScrollableZoom(FZoomSetting, FZoomPercentage, FGrid.GetWidth(), rowHeight, FDeadSpace, FViewerSize);
    if (zoom == FCalculatedZoom) {
        layout();
        return;
    }
    // The same place of the current page's row stays at the top of the screen: the sheet grows
    // or shrinks around it, and the screen does not wander to another page.
    const int32_t top = FGrid.ScaledTop(row);
    const int32_t height = std::max(FGrid.ScaledHeight(row), 1);
    const double into = std::clamp(double(FScrollPos.y() - top) / height, -1.0, 1.0);
    FCalculatedZoom = zoom;
    layout();
    FScrollPos.setY(FGrid.ScaledTop(row) + static_cast<int>(std::lround(into * FGrid.ScaledHeight(row))));
    clampScrollPos();
}

void TppScrollableScreenDevice::layout()
{
    const double scale = FCalculatedZoom > 0 ? FCalculatedZoom / 100.0 : 1.0;
    FGrid.SetScale(scale);
    FRenderer.SetScale(scale, FPixelRatio);
    FRenderer.SetPageColor(GetPageColor());
    FRenderer.SetBackground(FBackground);
    drawAhead(0);
    FGrid.SetScreenMargin(ppScreenMargins(QSize(FGrid.ScaledGridWidth(), FGrid.ScaledGridHeight()),
                                          roundScaled(FDeadSpace, scale), FViewerSize));
    clampScrollPos();
}

void TppScrollableScreenDevice::expectFirstPage()
{
    const auto *host = dynamic_cast<const TppReportHost *>(FReport);
    if (!host || FGrid.GetPageCount() > 0)
        return;
    const TppPageDef def = host->PrinterSetup().GetPageDef();
    FExpectedPaper = QSize(micronsToPixels(def.mmWidth), micronsToPixels(def.mmHeight));
}

std::optional<TppScrollableScreenDevice::ExpectedLayout> TppScrollableScreenDevice::expectedLayout() const
{
    if (FExpectedPaper.isEmpty())
        return std::nullopt;
    // Laid out as the first page made will be (CalculateZoom, layout), on a grid of its own.
    ExpectedLayout expected;
    expected.Grid.SetPageDisplay(FGrid.GetPageDisplay());
    expected.Grid.AddPage(1, FExpectedPaper);
    if (expected.Grid.Rows().empty())
        return std::nullopt;
    expected.Zoom = ppScrollableZoom(FZoomSetting, FZoomPercentage, expected.Grid.GetWidth(),
                                     expected.Grid.Rows().front().Height, FDeadSpace, FViewerSize);
    const double scale = expected.Zoom > 0 ? expected.Zoom / 100.0 : 1.0;
    expected.Grid.SetScale(scale);
    expected.Grid.SetScreenMargin(ppScreenMargins(QSize(expected.Grid.ScaledGridWidth(), expected.Grid.ScaledGridHeight()),
                                                  roundScaled(FDeadSpace, scale), FViewerSize));
    return expected;
}

void TppScrollableScreenDevice::drawFirstPageAhead()
{
    expectFirstPage();
    const std::optional<ExpectedLayout> expected = expectedLayout();
    if (!expected || FGrid.GetPageCount() > 0)
        return;
    FRenderer.SetScale(expected->Zoom / 100.0, FPixelRatio);
    FRenderer.SetPageColor(GetPageColor());
    FCache.SetPageDrawer(FRenderer.Drawer(), pagesOnScreen(), 0);
}

void TppScrollableScreenDevice::drawAhead(int32_t aFirstPage)
{
    // Once the zoom is known the worker draws as the screen would.
    FCache.SetPageDrawer(FCalculatedZoom > 0 ? FRenderer.Drawer() : TppPageDrawer(), pagesOnScreen(), aFirstPage);
}

QSize TppScrollableScreenDevice::ContentSize() const
{
    const auto sizeOf = [](const TppPageGrid &grid) {
        const QMargins m = grid.GetScreenMargin();
        return QSize(grid.ScaledGridWidth() + m.left() + m.right(), grid.ScaledGridHeight() + m.top() + m.bottom());
    };
    if (FGrid.GetPageCount() > 0)
        return sizeOf(FGrid);
    // Before the first page, the extent it will have: the bars are set once, not again (and
    // repainted with the page) when it comes.
    const std::optional<ExpectedLayout> expected = expectedLayout();
    return expected ? sizeOf(expected->Grid) : FViewerSize;
}

QRect TppScrollableScreenDevice::paperRect(int32_t aPageNo) const
{
    const int32_t row = FGrid.GridRowOf(aPageNo);
    const int32_t column = FGrid.ColumnOf(aPageNo);
    const double scale = FGrid.GetScale();
    const QSize paper = paperSize(aPageNo);
    return QRect(FGrid.ScaledLeft(column) + roundScaled(1, scale), FGrid.ScaledTop(row) + roundScaled(1, scale),
                 std::max(1, roundScaled(paper.width(), scale)), std::max(1, roundScaled(paper.height(), scale)));
}

std::vector<TppVisiblePage> TppScrollableScreenDevice::visiblePages()
{
    std::vector<TppVisiblePage> result;
    const int32_t rows = static_cast<int32_t>(FGrid.Rows().size());
    const int32_t columns = static_cast<int32_t>(FGrid.Columns().size());
    const int x = FScrollPos.x(), y = FScrollPos.y();
    const int W = std::max(FViewerSize.width(), 1), H = std::max(FViewerSize.height(), 1);
    // The first row whose bottom lies below the top of the screen (rows are sorted).
    int32_t lo = 1, hi = rows + 1;
    while (lo < hi) {
        const int32_t mid = lo + (hi - lo) / 2;
        if (FGrid.ScaledTop(mid) + FGrid.ScaledHeight(mid) > y)
            hi = mid;
        else
            lo = mid + 1;
    }
    FScreenInfo = TppScreenInfo();
    FFirstMissing = 0;
    FScreenInfo.PosX = x;
    FScreenInfo.PosY = y;
    FScreenInfo.Width = FViewerSize.width();
    FScreenInfo.Height = FViewerSize.height();
    QStringList viewed;
    for (int32_t r = lo; r <= rows && FGrid.ScaledTop(r) < y + H; ++r) {
        ++FScreenInfo.RowsViewed;
        FScreenInfo.BottomRow = r;
        int32_t columnsHere = 0;
        for (int32_t c = 1; c <= columns; ++c) {
            const int32_t left = FGrid.ScaledLeft(c);
            if (left + FGrid.ScaledWidth(c) <= x || left >= x + W)
                continue;
            ++columnsHere;
            FScreenInfo.RightColumn = std::max(FScreenInfo.RightColumn, c);
            const int32_t n = FGrid.PageAt(r, c);
            if (n < 1 || n > FGrid.GetPageCount())
                continue;
            if (paperSize(n).isEmpty()) {
                if (!FFirstMissing)
                    FFirstMissing = n;
                continue; // not made yet: not drawn
            }
            // A page whose bitmap is held needs no copy to be shown.
            const bool held = FRenderer.ImageCache().Contains(n);
            const TppPage *page = held ? nullptr : pageCopy(n);
            if (!held && !page)
                continue; // not in the cache yet: not drawn
            result.push_back(TppVisiblePage{n, page, paperRect(n)});
            viewed << QString::number(n);
            FScreenInfo.Pages.push_back(n);
        }
        FScreenInfo.ColumnsViewed = std::max(FScreenInfo.ColumnsViewed, columnsHere);
    }
    // Copies of pages no longer visible are freed.
    for (auto it = FPages.begin(); it != FPages.end();)
        it = std::count(FScreenInfo.Pages.begin(), FScreenInfo.Pages.end(), it->first) ? std::next(it) : FPages.erase(it);
    FScreenInfo.PagesViewed = viewed.join(QLatin1Char(','));
    if (!result.empty() && !FNavigating) {
        const int32_t current = pageInView(result);
        if (current != FCurrentPageNo) {
            FCurrentPageNo = current;
            FRelativePageNo = current;
            pageChanged();
        }
    }
    return result;
}

bool TppScrollableScreenDevice::wellInView(int32_t aPageNo) const
{
    const int32_t row = FGrid.GridRowOf(aPageNo);
    if (row < 1)
        return false;
    const int64_t top = FGrid.ScaledTop(row);
    const int64_t height = FGrid.ScaledHeight(row);
    const int64_t screenTop = FScrollPos.y();
    const int64_t screenHeight = std::max(FViewerSize.height(), 1);
    const int64_t shown = std::min(top + height, screenTop + screenHeight) - std::max(top, screenTop);
    return 2 * shown >= std::min(height, screenHeight);
}

int32_t TppScrollableScreenDevice::pageInView(const std::vector<TppVisiblePage> &aVisible) const
{
    // The page gone to stays current while it is well in view: going to a page leaves the foot of
    // the page above it at the top of the screen, and the last page of a report sits at the bottom
    // of a screen that also shows the pages before it.
    const auto visible = [&](int32_t n) {
        return std::any_of(aVisible.begin(), aVisible.end(), [n](const TppVisiblePage &page) { return page.PageNo == n; });
    };
    if (visible(FCurrentPageNo) && wellInView(FCurrentPageNo))
        return FCurrentPageNo;
    // Scrolled away from it: the first page whose row is well in view.
    for (const TppVisiblePage &page : aVisible)
        if (wellInView(page.PageNo))
            return page.PageNo;
    return aVisible.front().PageNo;
}

const TppPage *TppScrollableScreenDevice::pageCopy(int32_t aPageNo)
{
    if (const auto found = FPages.find(aPageNo); found != FPages.end())
        return found->second.get();
    std::unique_ptr<TppPage> page;
    if (aPageNo == 1 && FProvisionalPage) {
        page = std::make_unique<TppPage>();
        page->Assign(*FProvisionalPage);
    } else {
        page = FCache.GetPage(aPageNo);
    }
    if (!page)
        return nullptr;
    return (FPages[aPageNo] = std::move(page)).get();
}

std::vector<TppVisiblePage> TppScrollableScreenDevice::preparePaint()
{
    layout();
    std::vector<TppVisiblePage> pages = visiblePages();
    askForVisiblePages();
    return pages;
}

QImage TppScrollableScreenDevice::PageImage()
{
    const std::vector<TppVisiblePage> pages = preparePaint();
    return FRenderer.Compose(FViewerSize, FScrollPos, pages);
}

void TppScrollableScreenDevice::Paint(QPainter &aPainter)
{
    const std::vector<TppVisiblePage> pages = preparePaint();
    FRenderer.Paint(aPainter, FViewerSize, FScrollPos, pages);
}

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
    if (!FReport || FFailed || FHalted || count == 0 || FCache.Busy())
        return;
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
    // The screenful that shows the page: from it on, or ending with the last page.
    const int32_t onScreen = pagesOnScreen();
    const int32_t first = std::max(1, std::min(aPageNo, FLastPageNo - onScreen + 1));
    drawAhead(first);
    FStoredAtRequest = FCache.PageCount();
    FCache.GeneratePages(FReport, first, std::max(1, std::min(onScreen, FLastPageNo - first + 1)));
}

void TppScrollableScreenDevice::askForPagesUpTo(int32_t aPageNo)
{
    if (!FReport || FFailed || FCache.Busy())
        return;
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

TppDrawCommand *TppScrollableScreenDevice::FindClickableDrawCommand(QPoint aViewerPos)
{
    const QPoint sheet = aViewerPos + FScrollPos;
    const double scale = FGrid.GetScale();
    for (const int32_t n : FScreenInfo.Pages) {
        const QRect paper = paperRect(n);
        if (!paper.contains(sheet))
            continue;
        // The page's copy is read when first pointed at: a page shown from its bitmap has none.
        const TppPage *page = pageCopy(n);
        if (!page)
            return nullptr;
        const QPoint offset = sheet - paper.topLeft();
        return ppClickableAt(*page, QPoint(pixelsToMicrons(offset.x() / scale), pixelsToMicrons(offset.y() / scale)));
    }
    return nullptr;
}

void TppScrollableScreenDevice::Expand(TppDrawCommand &)
{
    // What the click opens or closes the report's own click handling has already marked.
    if (!FReport)
        return;
    const int32_t pageNo = FCurrentPageNo;
    // Never two threads on one engine: the worker is idle before the report is reset here.
    Reset();
    FReport->Reset();
    GotoPage(pageNo);
}

// --- the single-page device ---------------------------------------------------------------------

TppScreenDevice::TppScreenDevice(plat::Component *owner) : TppCustomScreenDevice(owner) {}

TppScreenDevice::~TppScreenDevice()
{
    BeforeDestruction();
}

void TppScreenDevice::StartJob()
{
    TppCustomScreenDevice::StartJob();
    SetStatus(ppLoadStr(AccessingDataText));
}

void TppScreenDevice::EndJob()
{
    TppCustomScreenDevice::EndJob();
    if (!FShown)
        return;
    const bool complete = GetPublisher() && GetPublisher()->GetReportCompleted();
    SetStatus(complete ? ppPageSetDescText(FShown->GetAbsolutePageNo(), FPageCount)
                       : ppPageNoDescText(FShown->GetAbsolutePageNo()));
}

void TppScreenDevice::ReceivePage(TppPage &aPage)
{
    // The page is drawn when the viewer asks for its image, not into a bitmap of its own size.
    TppDevice::ReceivePage(aPage);
    if (!GetIsRequestedPage() || GetIsMessagePage()) {
        // Once the report is complete its pages are counted: a page passed on the way to the one
        // asked for is drawn, not calculated, and the count is known.
        const TppPublisher *publisher = GetPublisher();
        const QString pageNo = QString::number(aPage.GetAbsolutePageNo());
        if (GetIsMessagePage() && publisher && publisher->GetReportCompleted())
            SetStatus(ppLoadStrWithParms(DrawingPageText, {pageNo, QString::number(publisher->GetAbsolutePageCount()),
                                                           aPage.GetDocumentName()}));
        else if (GetIsMessagePage() || aPage.GetCalculation())
            SetStatus(ppLoadStrWithParms(CalculatingPageText, {pageNo, aPage.GetDocumentName()}));
        return;
    }
    FShown = std::make_unique<TppPage>();
    FShown->Assign(aPage);
    FPageCount = aPage.GetAbsolutePageCount();
    FRenderer.ImageCache().Clear();
    CalculateZoom();
    FScrollPos = QPoint();
    pageChanged();
    changed();
}

void TppScreenDevice::CalculateZoom()
{
    if (!FShown)
        return;
    FZoom = ppSinglePageZoom(FZoomSetting, FZoomPercentage, paperPixels(*FShown), FViewerSize, plat::ScreenPixelsPerInch());
    FCalculatedZoom = FZoom.Zoom;
    FRenderer.SetScale(FZoom.Zoom / 100.0, FPixelRatio);
    clampScrollPos();
}

QSize TppScreenDevice::ContentSize() const
{
    return FShown ? FZoom.ImageSize : FViewerSize;
}

QRect TppScreenDevice::paperRect() const
{
    const QSize image = FZoom.ImageSize;
    const QSize paper = FZoom.ScaledPaper;
    return QRect(QPoint((image.width() - paper.width()) / 2, (image.height() - paper.height()) / 2), paper);
}

std::vector<TppVisiblePage> TppScreenDevice::preparePaint()
{
    std::vector<TppVisiblePage> pages;
    if (FShown)
        pages.push_back(TppVisiblePage{FShown->GetAbsolutePageNo(), FShown.get(), paperRect()});
    FRenderer.SetBackground(FBackground);
    FRenderer.SetPageColor(GetPageColor());
    return pages;
}

QImage TppScreenDevice::PageImage()
{
    const std::vector<TppVisiblePage> pages = preparePaint();
    return FRenderer.Compose(FViewerSize, FScrollPos, pages);
}

void TppScreenDevice::Paint(QPainter &aPainter)
{
    const std::vector<TppVisiblePage> pages = preparePaint();
    FRenderer.Paint(aPainter, FViewerSize, FScrollPos, pages);
}

TppDrawCommand *TppScreenDevice::FindClickableDrawCommand(QPoint aViewerPos)
{
    if (!FShown)
        return nullptr;
    const QPoint sheet = aViewerPos + FScrollPos;
    const QRect paper = paperRect();
    if (!paper.contains(sheet))
        return nullptr;
    const double scale = FZoom.Zoom / 100.0;
    const QPoint offset = sheet - paper.topLeft();
    return ppClickableAt(*FShown, QPoint(pixelsToMicrons(offset.x() / scale), pixelsToMicrons(offset.y() / scale)));
}

int32_t TppScreenDevice::AbsolutePageNo() const
{
    return FShown ? FShown->GetAbsolutePageNo() : 0;
}

void TppScreenDevice::request(TppPageSettingType aSetting, int32_t aPageNo)
{
    if (GetBusy() || GetCancelled() || !GetPublisher())
        return;
    SetPageSetting(aSetting);
    SetPageRequested(aPageNo);
    MakePageRequest();
}

void TppScreenDevice::FirstPage()
{
    if (AbsolutePageNo() != 1)
        request(psFirstPage, 1);
}

void TppScreenDevice::PriorPage()
{
    if (AbsolutePageNo() > 1)
        request(psSinglePage, AbsolutePageNo() - 1);
}

void TppScreenDevice::NextPage()
{
    if (FShown && !FShown->GetLastPage())
        request(psSinglePage, AbsolutePageNo() + 1);
}

void TppScreenDevice::LastPage()
{
    if (!FShown || !FShown->GetLastPage())
        request(psLastPage, 0);
}

void TppScreenDevice::GotoPage(int32_t aPageNo)
{
    aPageNo = std::max(aPageNo, 1);
    if (aPageNo != AbsolutePageNo())
        request(psSinglePage, aPageNo);
}

void TppScreenDevice::Expand(TppDrawCommand &aCommand)
{
    if (!FShown || aCommand.GetPage() != FShown.get() || GetBusy() || GetCancelled() || !GetPublisher())
        return;
    int32_t index = 0;
    while (index < FShown->GetDrawCommandCount() && FShown->GetDrawCommandForIndex(index) != &aCommand)
        ++index;
    PageRequest().SetExpansionKey(aCommand.GetExpansionKey());
    PageRequest().SetDrawCommandClickIndex(index);
    // The request names the command only this once, also when making the page fails.
    struct Forget {
        TppPageRequest &request;
        ~Forget()
        {
            request.SetExpansionKey(QString());
            request.SetDrawCommandClickIndex(-1);
        }
    } forget{PageRequest()};
    request(psSinglePage, AbsolutePageNo());
}
