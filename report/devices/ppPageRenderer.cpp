#include "report/devices/ppPageRenderer.h"

#include "platform/graphics/Canvas.h"
#include "platform/graphics/Screen.h"
#include "report/devices/ppPageRender.h"
#include "report/publish/ppDrwCmdPage.h"

#include <QPainter>
#include <QRegion>

#include <cmath>

namespace {

QColor toQColor(plat::Color color)
{
    // Colours are stored as 0x00BBGGRR.
    return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}

QRect physical(const QRect &rect, double ratio)
{
    const int left = static_cast<int>(std::lround(rect.left() * ratio));
    const int top = static_cast<int>(std::lround(rect.top() * ratio));
    const int right = static_cast<int>(std::lround((rect.left() + rect.width()) * ratio));
    const int bottom = static_cast<int>(std::lround((rect.top() + rect.height()) * ratio));
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

} // namespace

const QImage *TppPageImageCache::Find(int32_t aPageNo)
{
    const auto found = FImages.find(aPageNo);
    if (found == FImages.end())
        return nullptr;
    FUse.splice(FUse.begin(), FUse, found->second.use);
    return &found->second.image;
}

void TppPageImageCache::Add(int32_t aPageNo, QImage aImage, const std::set<int32_t> &aPinned)
{
    if (const auto old = FImages.find(aPageNo); old != FImages.end()) {
        FBytes -= old->second.image.sizeInBytes();
        FUse.erase(old->second.use);
        FImages.erase(old);
    }
    FBytes += aImage.sizeInBytes();
    FUse.push_front(aPageNo);
    FImages.emplace(aPageNo, Item{std::move(aImage), FUse.begin()});
    auto it = FUse.end();
    while (FBytes > FBudget && it != FUse.begin()) {
        --it;
        if (aPinned.count(*it))
            continue;
        const auto item = FImages.find(*it);
        FBytes -= item->second.image.sizeInBytes();
        FImages.erase(item);
        it = FUse.erase(it);
    }
}

void TppPageImageCache::Clear()
{
    FImages.clear();
    FUse.clear();
    FBytes = 0;
}

void TppPageRenderer::SetScale(double scale, double devicePixelRatio)
{
    if (!std::isfinite(scale) || scale <= 0)
        scale = 1.0;
    if (!std::isfinite(devicePixelRatio) || devicePixelRatio <= 0)
        devicePixelRatio = 1.0;
    if (scale == FScale && devicePixelRatio == FPixelRatio)
        return;
    FScale = scale;
    FPixelRatio = devicePixelRatio;
    FImageCache.Clear();
}

QImage TppSpareBitmap::Take(QSize aSize)
{
    std::lock_guard<std::mutex> lock(FLock);
    FLastSize = aSize;
    QImage spare;
    spare.swap(FSpare);
    if (spare.size() == aSize)
        return spare;
    return QImage(aSize, QImage::Format_ARGB32_Premultiplied);
}

void TppSpareBitmap::Ready()
{
    QSize size;
    {
        std::lock_guard<std::mutex> lock(FLock);
        if (!FSpare.isNull() || FLastSize.isEmpty())
            return;
        size = FLastSize;
    }
    QImage spare(size, QImage::Format_ARGB32_Premultiplied);
    if (spare.isNull())
        return;
    // One write per memory page brings it in; the drawing fills the whole bitmap anyway.
    uchar *const bits = spare.bits();
    for (qsizetype at = 0; at < spare.sizeInBytes(); at += 4096)
        bits[at] = 0;
    std::lock_guard<std::mutex> lock(FLock);
    if (FSpare.isNull())
        FSpare.swap(spare);
}

QImage TppPageDrawing::Draw(TppPage &aPage, TppSpareBitmap *aSpare, int64_t aMaxBytes) const
{
    const int ppi = plat::ScreenPixelsPerInch();
    // The render measures at the canvas's resolution; a scratch canvas gives the paper's size.
    QImage probe(1, 1, QImage::Format_ARGB32_Premultiplied);
    QSize size;
    {
        plat::Canvas canvas(&probe, ppi, ppi);
        TppPageRender render(canvas, TppPageRender::frScreenHeight);
        render.SetScale(Scale);
        size = render.ScaledPageSize(aPage);
    }
    if (size.isEmpty() || int64_t(size.width()) * size.height() * 4 > aMaxBytes)
        return QImage();
    // Not filled here: the render fills the paper, which is the whole bitmap.
    QImage image = aSpare ? aSpare->Take(size) : QImage(size, QImage::Format_ARGB32_Premultiplied);
    {
        plat::Canvas canvas(&image, ppi, ppi);
        TppPageRender render(canvas, TppPageRender::frScreenHeight);
        render.SetScale(Scale);
        render.SetPageColor(PageColor);
        render.RenderPage(aPage);
    }
    return image;
}

TppPageDrawer TppPageRenderer::Drawer() const
{
    TppPageDrawer drawer;
    drawer.Draw = [drawing = GetDrawing(), spare = FSpare](TppPage &aPage) -> std::shared_ptr<const TppDrawnPage> {
        // A page too large for a bitmap of its own is drawn by the screen, only its visible part.
        QImage image = drawing.Draw(aPage, spare.get(), MaxPageBytes);
        if (image.isNull())
            return nullptr;
        return std::make_shared<const TppDrawnPage>(TppDrawnPage{drawing, std::move(image)});
    };
    drawer.Ready = [spare = FSpare] { spare->Ready(); };
    return drawer;
}

void TppPageRenderer::SetPageColor(plat::Color color)
{
    if (color == FPageColor)
        return;
    FPageColor = color;
    FImageCache.Clear();
}

QImage TppPageRenderer::RenderPage(const TppPage &aPage) const
{
    ++FRenderCount;
    return GetDrawing().Draw(const_cast<TppPage &>(aPage));
}

QRect TppPageRenderer::physicalViewer(QSize aViewer) const
{
    const QSize viewer(std::max(aViewer.width(), 1), std::max(aViewer.height(), 1));
    return QRect(QPoint(0, 0), QSize(static_cast<int>(std::ceil(viewer.width() * FPixelRatio)),
                                     static_cast<int>(std::ceil(viewer.height() * FPixelRatio))));
}

QImage TppPageRenderer::Compose(QSize aViewer, QPoint aScrollPos, const std::vector<TppVisiblePage> &aPages)
{
    const QRect target = physicalViewer(aViewer);
    // The viewer's image is kept from paint to paint: a fresh one of the viewer's size costs its
    // memory's first touch every time.
    if (FComposed.size() != target.size())
        FComposed = QImage(target.size(), QImage::Format_ARGB32_Premultiplied);
    FComposed.setDevicePixelRatio(1.0);
    {
        QPainter painter(&FComposed);
        drawPages(painter, target, aScrollPos, aPages);
    }
    FComposed.setDevicePixelRatio(FPixelRatio);
    return FComposed;
}

void TppPageRenderer::Paint(QPainter &aPainter, QSize aViewer, QPoint aScrollPos, const std::vector<TppVisiblePage> &aPages)
{
    if (FPixelRatio != 1.0) {
        // A painter at another ratio places in logical pixels: the image made in physical ones
        // goes on whole.
        aPainter.drawImage(QPoint(0, 0), Compose(aViewer, aScrollPos, aPages));
        return;
    }
    // Straight onto the viewer: no image of the viewer's size is filled and copied again.
    drawPages(aPainter, physicalViewer(aViewer), aScrollPos, aPages);
}

void TppPageRenderer::drawPages(QPainter &aPainter, const QRect &aTarget, QPoint aScrollPos,
                                const std::vector<TppVisiblePage> &aPages)
{
    std::set<int32_t> pinned;
    for (const TppVisiblePage &visible : aPages)
        pinned.insert(visible.PageNo);
    const int ppi = plat::ScreenPixelsPerInch();
    // The background goes only where no page is drawn: filling the whole viewer first would write
    // most of its pixels twice on every paint.
    QRegion background(aTarget);
    aPainter.save();
    // Page bitmaps are opaque: copied, not blended.
    aPainter.setCompositionMode(QPainter::CompositionMode_Source);
    for (const TppVisiblePage &visible : aPages) {
        const QRect paper = physical(visible.Paper.translated(-aScrollPos), FPixelRatio);
        if (!paper.intersects(aTarget))
            continue;
        const int64_t bytes = int64_t(paper.width()) * paper.height() * 4;
        if (bytes <= MaxPageBytes) {
            const QImage *bitmap = FImageCache.Find(visible.PageNo);
            if (!bitmap) {
                if (!visible.Page)
                    continue;
                FImageCache.Add(visible.PageNo, RenderPage(*visible.Page), pinned);
                bitmap = FImageCache.Find(visible.PageNo);
            }
            aPainter.drawImage(paper.topLeft(), *bitmap);
            background -= QRect(paper.topLeft(), bitmap->size());
            continue;
        }
        // Too large for a bitmap of its own: only the visible part is drawn, into a bitmap of
        // that part's size.
        if (!visible.Page)
            continue;
        const QRect shown = paper.intersected(aTarget);
        QImage part(shown.size(), QImage::Format_ARGB32_Premultiplied);
        part.fill(toQColor(FBackground));
        {
            plat::Canvas canvas(&part, ppi, ppi);
            TppPageRender render(canvas, TppPageRender::frScreenHeight);
            render.SetScale(FScale * FPixelRatio);
            render.SetOffset(paper.topLeft() - shown.topLeft());
            render.SetPageColor(FPageColor);
            render.RenderPage(const_cast<TppPage &>(*visible.Page));
        }
        ++FRenderCount;
        aPainter.drawImage(shown.topLeft(), part);
        background -= shown;
    }
    const QColor fill = toQColor(FBackground);
    for (const QRect &rect : background)
        aPainter.fillRect(rect, fill);
    aPainter.restore();
}
