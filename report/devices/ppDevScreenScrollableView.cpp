// The scrollable screen device's view: zoom, the page grid's layout, the pages in view, painting and
// what a click hits.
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
    QImage image = FRenderer.Compose(FViewerSize, FScrollPos, pages);
    if (OnMarks) {
        QPainter painter(&image);
        paintMarks(painter, pages, FGrid.GetScale());
    }
    return image;
}

void TppScrollableScreenDevice::Paint(QPainter &aPainter)
{
    const std::vector<TppVisiblePage> pages = preparePaint();
    FRenderer.Paint(aPainter, FViewerSize, FScrollPos, pages);
    paintMarks(aPainter, pages, FGrid.GetScale());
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

