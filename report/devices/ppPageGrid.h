// The page layout of the scrollable preview: pages on an endless sheet, one or two per row, one
// row at a time or all rows at once. Sizes are kept unscaled in screen pixels (a page's paper
// plus 2 pixels); the scaled positions are the unscaled ones times the scale, rounded, plus the
// screen margin. Also the zoom arithmetic of both screen devices, which never divides by a zero
// size and always gives a finite zoom above 0.
// It belongs to report/devices: it uses the layers below it only.
#pragma once

#include "report/base/ppTypes.h"

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <cstdint>
#include <vector>

inline bool ppContinuousDisplay(TppPageDisplayType display) { return display == pdContinuous || display == pdContinuousTwoUp; }
inline bool ppTwoUpDisplay(TppPageDisplayType display) { return display == pdTwoUp || display == pdContinuousTwoUp; }

// Zoom limits in percent: the percentage setting's range, and what a computed zoom is kept in.
inline constexpr int32_t ppMinZoomPercentage = 25;
inline constexpr int32_t ppMaxZoomPercentage = 250;
inline constexpr int32_t ppMinCalculatedZoom = 1;
inline constexpr int32_t ppMaxCalculatedZoom = 1000;

// Where a page lies: its number, its row among all rows, its row in the grid and its column.
struct TppPageInfo {
    int32_t PageNo = 1;
    int32_t AbsoluteRowNo = 1;
    int32_t RowNo = 1;
    int32_t ColumnNo = 1;
};

struct TppPageRow {
    int32_t Height = 0;
    int32_t Top = 0;
    int32_t RowNo = 1;
};

struct TppPageColumn {
    int32_t Left = 0;
    int32_t Width = 0;
    int32_t ColumnNo = 1;
};

// What is on screen.
struct TppScreenInfo {
    int32_t PosX = 0;
    int32_t PosY = 0;
    int32_t Width = 0;
    int32_t Height = 0;
    QString PagesViewed;       // "3,4,5,6"
    std::vector<int32_t> Pages; // the same, as numbers
    int32_t RowsViewed = 0;
    int32_t ColumnsViewed = 0;
    int32_t BottomRow = 0;
    int32_t RightColumn = 0;
};

class TppPageGrid {
public:
    TppPageDisplayType GetPageDisplay() const { return FPageDisplay; }
    // Changing the display forgets the layout; the caller lays the pages out again.
    void SetPageDisplay(TppPageDisplayType display);
    int32_t GetPageView() const { return ppTwoUpDisplay(FPageDisplay) ? 2 : 1; }

    // Forgets every row and column.
    void Clear();
    // Lays out page n with its paper size in screen pixels. In a single-row display only pages
    // of the current page's row are laid out; answers whether the page was.
    bool AddPage(int32_t aPageNo, QSize aPaper);

    // The absolute row and column of page n, and the page of a grid cell (row counted in the
    // grid: in a single-row display row 1 is the current page's row).
    int32_t AbsoluteRowOf(int32_t aPageNo) const;
    int32_t ColumnOf(int32_t aPageNo) const;
    int32_t PageAt(int32_t aRowNo, int32_t aColumnNo) const;
    TppPageInfo InfoFor(int32_t aPageNo) const;

    // The page whose row a single-row display shows; setting it forgets the layout when the row
    // changes.
    int32_t GetCurrentPageNo() const { return FCurrentPageNo; }
    void SetCurrentPageNo(int32_t aPageNo);

    const std::vector<TppPageRow> &Rows() const { return FRows; }
    const std::vector<TppPageColumn> &Columns() const { return FColumns; }
    int32_t GetWidth() const;
    int32_t GetHeight() const;
    // The highest page laid out.
    int32_t GetPageCount() const { return FPageCount; }

    double GetScale() const { return FScale; }
    void SetScale(double scale) { FScale = scale; }
    QMargins GetScreenMargin() const { return FScreenMargin; }
    void SetScreenMargin(QMargins margin) { FScreenMargin = margin; }

    // Scaled geometry, margins included.
    int32_t ScaledLeft(int32_t aColumnNo) const;
    int32_t ScaledTop(int32_t aRowNo) const;
    int32_t ScaledWidth(int32_t aColumnNo) const;
    int32_t ScaledHeight(int32_t aRowNo) const;
    int32_t ScaledGridWidth() const;
    int32_t ScaledGridHeight() const;
    // The grid row of a page (1 in a single-row display for the current row), 0 when not laid out.
    int32_t GridRowOf(int32_t aPageNo) const;

private:
    int32_t scaled(int32_t value) const;

    TppPageDisplayType FPageDisplay = pdSingle;
    std::vector<TppPageRow> FRows;
    std::vector<TppPageColumn> FColumns;
    int32_t FCurrentPageNo = 1;
    int32_t FPageCount = 0;
    double FScale = 1.0;
    QMargins FScreenMargin;
};

// The scrollable device's zoom in percent (whole percent, ppMinCalculatedZoom..ppMaxCalculatedZoom;
// whole page and page width take the largest whole percent that fits, so they leave nothing to scroll):
// for a grid `gridWidth` wide whose current row is `rowHeight` high (unscaled), with `deadSpace`
// around it, in a viewer of `viewer` pixels. A viewer or grid of no size counts as one pixel.
int32_t ppScrollableZoom(TppZoomSettingType aSetting, int32_t aPercentage, int32_t aGridWidth, int32_t aRowHeight,
                         int32_t aDeadSpace, QSize aViewer);

// The single-page device's zoom in percent and where the paper lies in its page image: the
// page's paper in screen pixels, the scroll box's size and the screen's pixels per inch.
struct TppSinglePageZoom {
    int32_t Zoom = 100;
    QSize ImageSize;   // at least the box, at least the scaled paper plus the border
    QSize ScaledPaper;
};
TppSinglePageZoom ppSinglePageZoom(TppZoomSettingType aSetting, int32_t aPercentage, QSize aPaper, QSize aBox,
                                   int32_t aPixelsPerInch);

// The margins around the scaled grid in a viewer: the scaled dead space where the grid is larger
// than the viewer in that direction, the grid centred otherwise (the extent is then the viewer's).
QMargins ppScreenMargins(QSize aScaledGrid, int32_t aScaledDeadSpace, QSize aViewer);
