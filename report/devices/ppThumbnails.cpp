/*
 * Draws page thumbnails on a worker thread. The maker's thread keeps the drawn images and an epoch
 * counter. Want hands the worker a list of page numbers under FLock, and the worker takes one page
 * at a time, draws it from the cache's stored page and posts the image back through FContext.
 * There delivered keeps the image only if no Clear happened since the worker took that page.
 */
#include "report/devices/ppThumbnails.h"

#include "platform/graphics/Screen.h"
#include "report/devices/ppDevScreenUnits.h"
#include "report/devices/ppPageCacheThread.h"
#include "report/devices/ppPageRenderer.h"
#include "report/publish/ppDrwCmdPage.h"

#include <QMetaObject>

#include <algorithm>

// The width is held to at least 8 pixels, so the scale worked out in run is never zero. FThread is
// declared last, so it starts only after every other member, FContext included, exists.
TppThumbnailMaker::TppThumbnailMaker(const TppThreadedPageCache &aCache, int aWidth)
    : FCache(aCache), FWidth(std::max(aWidth, 8)), FContext(std::make_unique<QObject>()), FThread([this] { run(); })
{
}

// FStop is set under the lock before the notify, so the worker cannot miss the wake between its
// test and its wait. Join waits for a drawing in progress to end; a delivery still queued is
// dropped when FContext goes with the maker.
TppThumbnailMaker::~TppThumbnailMaker()
{
    {
        const std::lock_guard<std::mutex> lock(FLock);
        FStop = true;
    }
    FWake.notify_all();
    FThread.join();
}

QImage TppThumbnailMaker::Thumbnail(int32_t aPageNo) const
{
    const auto found = FImages.find(aPageNo);
    return found == FImages.end() ? QImage() : found->second;
}

// Pages already drawn and numbers below 1 are dropped before the lock is taken. The new list
// replaces the worker's queue instead of extending it, so pages scrolled out of view are not
// drawn.
void TppThumbnailMaker::Want(const std::vector<int32_t> &aPages)
{
    std::vector<int32_t> wanted;
    for (const int32_t n : aPages)
        if (n > 0 && !FImages.count(n))
            wanted.push_back(n);
    {
        const std::lock_guard<std::mutex> lock(FLock);
        FWanted = std::move(wanted);
        FWantedEpoch = FEpoch;
    }
    FWake.notify_all();
}

// FImages and FEpoch change without the lock because only the maker's thread uses them. The
// queue's epoch is renewed too, so a page the worker took before the Clear arrives with the old
// epoch and delivered ignores it.
void TppThumbnailMaker::Clear()
{
    FImages.clear();
    ++FEpoch;
    const std::lock_guard<std::mutex> lock(FLock);
    FWanted.clear();
    FWantedEpoch = FEpoch;
}

void TppThumbnailMaker::delivered(int32_t aPageNo, uint64_t aEpoch, const QImage &aImage)
{
    // A drawing of pages since made afresh is not theirs.
    if (aEpoch != FEpoch)
        return;
    // Only drawings that are kept are counted, so DrawnCount leaves out the stale ones.
    FImages[aPageNo] = aImage;
    ++FDrawnCount;
    if (OnDrawn)
        OnDrawn(aPageNo);
}

void TppThumbnailMaker::run()
{
    for (;;) {
        int32_t pageNo = 0;
        uint64_t epoch = 0;
        {
            std::unique_lock<std::mutex> lock(FLock);
            // The predicate guards against spurious wakes, and a stop wins over a non-empty queue.
            FWake.wait(lock, [this] { return FStop || !FWanted.empty(); });
            if (FStop)
                return;
            // Pages are taken in the order Want gave them. Erasing the page at once means a later
            // Want cannot put back a page already taken.
            pageNo = FWanted.front();
            FWanted.erase(FWanted.begin());
            epoch = FWantedEpoch;
        }
        // A page not stored yet is left out: asked for again once the strip shows it made.
        std::unique_ptr<TppPage> page;
        try {
            page = FCache.GetPage(pageNo);
        } catch (...) {
            // An unreadable page gets no thumbnail; the page itself tells its error when shown.
            continue;
        }
        if (!page)
            continue;
        // The scale fits the paper to the thumbnail width: a paper 800 pixels wide with FWidth 160
        // gives Scale 0.2. The floor of 1 keeps a zero width from dividing by zero.
        const int paperWidth = std::max(ppDevScreenUnits::micronsToPixels(page->GetPageDef().mmWidth), 1);
        TppPageDrawing drawing;
        drawing.Scale = double(FWidth) / paperWidth;
        const QImage image = drawing.Draw(*page);
        // The image is captured by value into a queued call, so the worker goes on without
        // waiting. delivered then runs on the thread that made FContext, which is the maker's
        // thread.
        QMetaObject::invokeMethod(FContext.get(), [this, pageNo, epoch, image] { delivered(pageNo, epoch, image); },
                                  Qt::QueuedConnection);
    }
}
