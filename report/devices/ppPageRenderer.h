// TppPageRenderer: paints what the scrollable preview shows. The visible pages are drawn through
// the shared page rendering at the zoom and the screen's device pixel ratio, each into a 32-bit
// bitmap that TppPageImageCache keeps for the next paint, and copied to the viewer's image at
// their place in the page grid. The page cache's worker draws the pages shown next the same way
// (TppPageDrawing), so most pages arrive with their bitmap. Of a page whose bitmap would be
// larger than a page may take (a huge paper at a high zoom) only the visible part is drawn, at
// each paint, so no bitmap is ever larger than the viewer.
// It belongs to report/devices: it uses the layers below it only.
#pragma once

#include "platform/graphics/Font.h"
#include "report/devices/ppPageCacheThread.h"
#include "report/devices/ppPageGrid.h"

#include <QImage>
#include <QPainter>

#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

class TppPage;

// A bitmap made ready ahead for the next page the page cache's worker draws. Fresh memory costs a
// page fault for every 4 KB on its first touch, a good part of drawing a page; made ready while
// the screen shows the last page, that cost is not paid while the user waits for the next one.
// Safe on any thread.
class TppSpareBitmap {
public:
    // The spare when it has this size (it is then taken), else a new bitmap.
    QImage Take(QSize aSize);
    // Makes a spare of the size last taken, its memory touched, unless one is there.
    void Ready();

private:
    std::mutex FLock;
    QImage FSpare;
    QSize FLastSize;
};

// How the screen draws a page: the zoom times the pixel ratio, the ratio, the paper's colour. The
// page cache's worker draws pages ahead with a copy of it; an image drawn with other settings
// than the screen's now is not shown.
struct TppPageDrawing {
    double Scale = 1.0;
    double PixelRatio = 1.0;
    plat::Color PageColor = plat::clWhite;
    bool operator==(const TppPageDrawing &) const = default;
    // The page's bitmap (physical pixels); on any thread. Drawing fills in the commands' device
    // rectangles. The bitmap is the spare's when it has the page's size. A page whose bitmap would
    // take more than aMaxBytes is not drawn: the bitmap is null.
    QImage Draw(TppPage &aPage, TppSpareBitmap *aSpare = nullptr, int64_t aMaxBytes = INT64_MAX) const;
};

// A page drawn ahead on the page cache's worker, with the settings it was drawn with.
class TppDrawnPage {
public:
    TppPageDrawing Drawing;
    QImage Image;
};

// Rendered pages, least recently used dropped first once the bytes exceed the budget; the pages
// on screen are never dropped, so one paint never renders a page twice.
class TppPageImageCache {
public:
    explicit TppPageImageCache(int64_t aBudgetBytes = 96ll << 20) : FBudget(aBudgetBytes) {}

    // The page's bitmap, marked as just used; none when not held.
    const QImage *Find(int32_t aPageNo);
    bool Contains(int32_t aPageNo) const { return FImages.count(aPageNo) > 0; }
    // Keeps the bitmap, then drops the least recently used pages outside `aPinned` while over the
    // budget.
    void Add(int32_t aPageNo, QImage aImage, const std::set<int32_t> &aPinned);
    void Clear();
    int64_t GetBytes() const { return FBytes; }
    int GetCount() const { return static_cast<int>(FImages.size()); }
    int64_t GetBudget() const { return FBudget; }

private:
    struct Item {
        QImage image;
        std::list<int32_t>::iterator use;
    };
    int64_t FBudget;
    int64_t FBytes = 0;
    std::map<int32_t, Item> FImages;
    std::list<int32_t> FUse; // most recently used first
};

// A visible page: its number, the page itself (none when its bitmap is held) and where its paper
// lies (logical pixels on the sheet, scroll position not applied).
struct TppVisiblePage {
    int32_t PageNo = 0;
    const TppPage *Page = nullptr;
    QRect Paper;
};

class TppPageRenderer {
public:
    double GetScale() const { return FScale; }
    // A new scale or pixel ratio empties the image cache.
    void SetScale(double scale, double devicePixelRatio);
    plat::Color GetPageColor() const { return FPageColor; }
    // A new colour empties the image cache.
    void SetPageColor(plat::Color color);
    TppPageDrawing GetDrawing() const { return {FScale * FPixelRatio, FPixelRatio, FPageColor}; }
    // Draws pages on the page cache's worker as this renderer draws them now, each into a bitmap
    // made ready while the last one was shown; a page larger than a page's bitmap may be is left
    // to the screen, which draws its visible part only.
    TppPageDrawer Drawer() const;
    plat::Color GetBackground() const { return FBackground; }
    void SetBackground(plat::Color color) { FBackground = color; }

    // Paints the viewer's image (`aViewer` logical pixels, at the pixel ratio): the background,
    // then each visible page at its place minus the scroll position, from its held bitmap or
    // drawn now (a page without either is left out). The image shares its pixels with the
    // renderer until the next Compose.
    QImage Compose(QSize aViewer, QPoint aScrollPos, const std::vector<TppVisiblePage> &aPages);
    // The same, painted onto a painter of the viewer (its logical pixels).
    void Paint(QPainter &aPainter, QSize aViewer, QPoint aScrollPos, const std::vector<TppVisiblePage> &aPages);

    // A page's bitmap at the current scale and pixel ratio (physical pixels), rendered anew.
    QImage RenderPage(const TppPage &aPage) const;
    // The largest bitmap one page may take; larger pages are drawn clipped instead.
    static constexpr int64_t MaxPageBytes = 32ll << 20;

    TppPageImageCache &ImageCache() { return FImageCache; }
    // How many pages were rendered since the renderer was made (bitmaps and clipped draws).
    int64_t GetRenderCount() const { return FRenderCount; }

private:
    // The viewer in physical pixels.
    QRect physicalViewer(QSize aViewer) const;
    // The visible pages onto a painter in physical pixels, within the target, and the background
    // on the rest of the target.
    void drawPages(QPainter &aPainter, const QRect &aTarget, QPoint aScrollPos, const std::vector<TppVisiblePage> &aPages);

    double FScale = 1.0;
    double FPixelRatio = 1.0;
    plat::Color FPageColor = plat::clWhite;
    plat::Color FBackground = 0x808080;
    TppPageImageCache FImageCache;
    QImage FComposed; // the last viewer's image, reused while its size holds
    std::shared_ptr<TppSpareBitmap> FSpare = std::make_shared<TppSpareBitmap>(); // shared with the drawers
    mutable int64_t FRenderCount = 0;
};
