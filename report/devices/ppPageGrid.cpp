/*
 * Lays out preview pages on a sheet of rows and columns and works out zoom and margins for the
 * screen devices. AddPage grows the row and column lists in unscaled pixels; the Scaled getters
 * multiply those positions by the scale and add the screen margin. In a single-row display only
 * the current page's row is kept, so changing the display or moving to another row clears the
 * layout and the caller adds the pages again. The free functions turn a zoom setting, sizes and
 * pixels per inch into a whole-percent zoom and margins.
 */
#include "report/devices/ppPageGrid.h"

#include <algorithm>
#include <cmath>

namespace {

// Rounds to the nearest whole percent and keeps it in ppMinCalculatedZoom..ppMaxCalculatedZoom; a
// NaN or infinite factor gives 100.
int32_t clampZoom(double percent)
{
    if (!std::isfinite(percent))
        return 100;
    return static_cast<int32_t>(std::clamp(std::nearbyint(percent), double(ppMinCalculatedZoom), double(ppMaxCalculatedZoom)));
}

// A zoom that fits the page to the viewer: the largest whole percent at which it still fits,
// never rounded up past the fit (which would leave a few pixels to scroll).
int32_t fittingZoom(double percent)
{
    // The small epsilon makes 99.9999999999 floor to 100, not 99; without it a fit exactly at a
    // whole percent would lose one.
    if (!std::isfinite(percent))
        return 100;
    // A factor that is a whole percent already may come out a hair below it.
    return clampZoom(std::floor(percent + 1e-9));
}

// Clamping before the cast keeps an out-of-range product (a huge scale) from overflowing the
// conversion to int32_t.
int32_t roundToInt(double value)
{
    return static_cast<int32_t>(std::clamp(std::nearbyint(value), double(INT32_MIN), double(INT32_MAX)));
}

} // namespace

void TppPageGrid::SetPageDisplay(TppPageDisplayType display)
{
    // An unchanged display keeps the layout; any other clears it.
    if (display == FPageDisplay)
        return;
    FPageDisplay = display;
    Clear();
}

void TppPageGrid::Clear()
{
    FRows.clear();
    FColumns.clear();
    FPageCount = 0;
}

void TppPageGrid::SetCurrentPageNo(int32_t aPageNo)
{
    aPageNo = std::max(aPageNo, 1);
    // Compares rows before the page is stored. In two-up, moving from page 3 to 4 stays in row 2,
    // so the layout is kept.
    const bool rowChanged = AbsoluteRowOf(aPageNo) != AbsoluteRowOf(FCurrentPageNo);
    FCurrentPageNo = aPageNo;
    if (rowChanged && !ppContinuousDisplay(FPageDisplay))
        Clear();
}

int32_t TppPageGrid::AbsoluteRowOf(int32_t aPageNo) const
{
    const int32_t view = GetPageView();
    // Pages below 1 count as page 1; in two-up, page 5 gives (4)/2+1 = row 3.
    return (std::max(aPageNo, 1) - 1) / view + 1;
}

int32_t TppPageGrid::ColumnOf(int32_t aPageNo) const
{
    // In two-up even pages sit in column 2 and odd ones in column 1; with one page per row every
    // page is in column 1.
    return GetPageView() == 2 && aPageNo % 2 == 0 ? 2 : 1;
}

int32_t TppPageGrid::GridRowOf(int32_t aPageNo) const
{
    // Pages above FPageCount have not been laid out, so they have no grid row.
    if (aPageNo < 1 || aPageNo > FPageCount)
        return 0;
    if (ppContinuousDisplay(FPageDisplay))
        return AbsoluteRowOf(aPageNo);
    // A single-row display holds only the current page's row, as grid row 1.
    return AbsoluteRowOf(aPageNo) == AbsoluteRowOf(FCurrentPageNo) ? 1 : 0;
}

int32_t TppPageGrid::PageAt(int32_t aRowNo, int32_t aColumnNo) const
{
    const int32_t view = GetPageView();
    // In a single-row display grid row 1 is the current page's absolute row.
    const int32_t absoluteRow = ppContinuousDisplay(FPageDisplay) ? aRowNo : AbsoluteRowOf(FCurrentPageNo) + aRowNo - 1;
    // Two-up row 3, column 2 gives 3*2+2-2 = page 6. The 64-bit product avoids overflow for huge
    // rows and is capped at INT32_MAX.
    return static_cast<int32_t>(std::min<int64_t>(int64_t(absoluteRow) * view + aColumnNo - view, INT32_MAX));
}

TppPageInfo TppPageGrid::InfoFor(int32_t aPageNo) const
{
    TppPageInfo info;
    info.PageNo = aPageNo;
    info.AbsoluteRowNo = AbsoluteRowOf(aPageNo);
    info.RowNo = ppContinuousDisplay(FPageDisplay) ? info.AbsoluteRowNo : 1;
    info.ColumnNo = ColumnOf(aPageNo);
    return info;
}

bool TppPageGrid::AddPage(int32_t aPageNo, QSize aPaper)
{
    if (aPageNo < 1)
        return false;
    const bool continuous = ppContinuousDisplay(FPageDisplay);
    // A page outside the current row has no place in a single-row display and is refused.
    if (!continuous && AbsoluteRowOf(aPageNo) != AbsoluteRowOf(FCurrentPageNo))
        return false;
    const size_t row = static_cast<size_t>(continuous ? AbsoluteRowOf(aPageNo) : 1);
    const size_t column = static_cast<size_t>(ColumnOf(aPageNo));
    // Only the rows and columns from the first one that changed are placed again, so laying out
    // page after page costs the same for page 20,000 as for page 1.
    size_t rowFrom = FRows.size();
    if (FRows.size() < row) {
        FRows.resize(row);
        for (size_t i = rowFrom; i < row; ++i)
            FRows[i].RowNo = static_cast<int32_t>(i + 1);
    }
    size_t columnFrom = FColumns.size();
    if (FColumns.size() < column) {
        FColumns.resize(column);
        for (size_t i = columnFrom; i < column; ++i)
            FColumns[i].ColumnNo = static_cast<int32_t>(i + 1);
    }
    // Rows and columns grow to the largest page in them, never shrink.
    const int32_t height = std::max(FRows[row - 1].Height, std::max(aPaper.height(), 0) + 2);
    if (height != FRows[row - 1].Height) {
        FRows[row - 1].Height = height;
        rowFrom = std::min(rowFrom, row - 1);
    }
    const int32_t width = std::max(FColumns[column - 1].Width, std::max(aPaper.width(), 0) + 2);
    if (width != FColumns[column - 1].Width) {
        FColumns[column - 1].Width = width;
        columnFrom = std::min(columnFrom, column - 1);
    }
    // Top is the previous row's Top plus its Height: rows 1058 high give Tops 0, 1058, 2116.
    for (size_t i = rowFrom; i < FRows.size(); ++i)
        FRows[i].Top = i == 0 ? 0 : FRows[i - 1].Top + FRows[i - 1].Height;
    for (size_t i = columnFrom; i < FColumns.size(); ++i)
        FColumns[i].Left = i == 0 ? 0 : FColumns[i - 1].Left + FColumns[i - 1].Width;
    FPageCount = std::max(FPageCount, aPageNo);
    return true;
}

int32_t TppPageGrid::GetWidth() const
{
    // An empty grid has no width; otherwise the last column ends the grid.
    return FColumns.empty() ? 0 : FColumns.back().Left + FColumns.back().Width;
}

int32_t TppPageGrid::GetHeight() const
{
    return FRows.empty() ? 0 : FRows.back().Top + FRows.back().Height;
}

int32_t TppPageGrid::scaled(int32_t value) const
{
    return roundToInt(value * FScale);
}

int32_t TppPageGrid::ScaledLeft(int32_t aColumnNo) const
{
    // A column not laid out answers only the margin, so callers get a position and not an error.
    if (aColumnNo < 1 || aColumnNo > static_cast<int32_t>(FColumns.size()))
        return FScreenMargin.left();
    return scaled(FColumns[static_cast<size_t>(aColumnNo - 1)].Left) + FScreenMargin.left();
}

int32_t TppPageGrid::ScaledTop(int32_t aRowNo) const
{
    if (aRowNo < 1 || aRowNo > static_cast<int32_t>(FRows.size()))
        return FScreenMargin.top();
    return scaled(FRows[static_cast<size_t>(aRowNo - 1)].Top) + FScreenMargin.top();
}

int32_t TppPageGrid::ScaledWidth(int32_t aColumnNo) const
{
    if (aColumnNo < 1 || aColumnNo > static_cast<int32_t>(FColumns.size()))
        return 0;
    return scaled(FColumns[static_cast<size_t>(aColumnNo - 1)].Width);
}

int32_t TppPageGrid::ScaledHeight(int32_t aRowNo) const
{
    if (aRowNo < 1 || aRowNo > static_cast<int32_t>(FRows.size()))
        return 0;
    return scaled(FRows[static_cast<size_t>(aRowNo - 1)].Height);
}

int32_t TppPageGrid::ScaledGridWidth() const
{
    return scaled(GetWidth());
}

int32_t TppPageGrid::ScaledGridHeight() const
{
    return scaled(GetHeight());
}

int32_t ppScrollableZoom(TppZoomSettingType aSetting, int32_t aPercentage, int32_t aGridWidth, int32_t aRowHeight,
                         int32_t aDeadSpace, QSize aViewer)
{
    const double deadSpace = std::max(aDeadSpace, 0);
    // Dead space lies on both sides, and each size is at least 1, so no division is by zero.
    const double b = std::max(1.0, std::max(aGridWidth, 0) + 2 * deadSpace);
    const double h = std::max(1.0, std::max(aRowHeight, 0) + 2 * deadSpace);
    const double W = std::max(aViewer.width(), 1);
    const double H = std::max(aViewer.height(), 1);
    double factor = 1.0;
    switch (aSetting) {
    case zsWholePage:
        // Grid 818 wide with dead space 10 gives b = 838; in a viewer 600 wide page width is
        // 600/838*100 = 71.6, which floors to 71. Whole page takes the smaller of the width and
        // height fits.
        return fittingZoom(std::min(W / b, H / h) * 100);
    case zsPageWidth:
        return fittingZoom(W / b * 100);
    case zs100Percent:
        factor = 1.0;
        break;
    case zsPercentage:
        factor = std::clamp(aPercentage, ppMinZoomPercentage, ppMaxZoomPercentage) / 100.0;
        break;
    }
    return clampZoom(factor * 100);
}

TppSinglePageZoom ppSinglePageZoom(TppZoomSettingType aSetting, int32_t aPercentage, QSize aPaper, QSize aBox,
                                   int32_t aPixelsPerInch)
{
    const int32_t ppi = std::max(aPixelsPerInch, 1);
    // At 96 ppi the border a is 12 pixels and the step q is 24.
    const int32_t a = roundToInt(ppi * 0.125);
    const int32_t q = std::max(roundToInt(ppi * 0.25), 1);
    const double paperWidth = std::max(aPaper.width(), 1);
    const double paperHeight = std::max(aPaper.height(), 1);
    const double ratio = paperWidth / paperHeight;
    const QSize box(std::max(aBox.width(), 1), std::max(aBox.height(), 1));
    TppSinglePageZoom result;
    switch (aSetting) {
    case zs100Percent:
        result.Zoom = 100;
        break;
    case zsPercentage:
        result.Zoom = std::clamp(aPercentage, ppMinZoomPercentage, ppMaxZoomPercentage);
        break;
    case zsPageWidth: {
        // Room for the border on both sides and for the vertical scroll bar.
        const double width = std::max(1, box.width() - 2 * a - roundToInt(ppi * 0.1458));
        result.Zoom = fittingZoom(width / ratio / paperHeight * 100);
        break;
    }
    case zsWholePage: {
        double height = std::max(1, box.height() - 2 * q);
        // Lowered by whole steps of q until the paper with its border is narrower than the box.
        const double room = std::max(1, box.width() - 2 * a);
        if (ratio * height >= room) {
            // Box 400x700 at 96 ppi, paper 816x1056: height 652 and room 376; 652*0.773 ≥ 376, so
            // steps = floor((652-486.6)/24)+1 = 7 and height falls to 484, giving zoom 45.
            const double steps = std::floor((height - room / ratio) / q) + 1;
            height = std::max(1.0, height - steps * q);
        }
        result.Zoom = fittingZoom(height / paperHeight * 100);
        break;
    }
    }
    const double scale = result.Zoom / 100.0;
    result.ScaledPaper = QSize(std::max(1, roundToInt(paperWidth * scale)), std::max(1, roundToInt(paperHeight * scale)));
    // Each side is the box or the scaled paper with a border of a on both sides, whichever is
    // larger.
    result.ImageSize = QSize(std::max(box.width(), result.ScaledPaper.width() + 2 * a),
                             std::max(box.height(), result.ScaledPaper.height() + 2 * a));
    return result;
}

QMargins ppScreenMargins(QSize aScaledGrid, int32_t aScaledDeadSpace, QSize aViewer)
{
    auto axis = [&](int32_t grid, int32_t viewer, int32_t &before, int32_t &after) {
        // A grid that fits the viewer is centred in it, also where the whole dead space would not
        // fit around it (a fitted page, its sizes rounded one by one): nothing to scroll then.
        if (grid > viewer) {
            before = after = aScaledDeadSpace;
        } else {
            // An odd remainder goes after: a grid 600 wide in a viewer 801 wide gets 100 before
            // and 101 after.
            before = (viewer - grid) / 2;
            after = viewer - grid - before;
        }
    };
    int32_t left = 0, right = 0, top = 0, bottom = 0;
    axis(aScaledGrid.width(), aViewer.width(), left, right);
    axis(aScaledGrid.height(), aViewer.height(), top, bottom);
    return QMargins(left, top, right, bottom);
}
