// Small pictures of a previewed report's pages for the preview's strip of pages. A thumbnail is
// drawn only when asked for (the pages in view of the strip), on a worker thread of its own, from
// the page as the page cache stores it, by the page rendering the screen uses at a small scale;
// drawn thumbnails are kept (a few kilobytes each). A page not stored yet is drawn once it is
// asked for again after it was made.
//
// Threads: Want and Thumbnail are called on the thread that made the maker (it needs a Qt event
// loop); the worker takes the newest pages wanted first, drops what is no longer wanted, and hands
// each drawing back by a queued call, never waiting for that thread. Destroying the maker stops
// and joins the worker.
// It belongs to report/devices: it uses the layers below it only.
#pragma once

#include <QImage>
#include <QObject>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class TppThreadedPageCache;

class TppThumbnailMaker {
public:
    // Thumbnails aWidth pixels wide (physical pixels), of the cache's pages.
    TppThumbnailMaker(const TppThreadedPageCache &aCache, int aWidth);
    ~TppThumbnailMaker();
    TppThumbnailMaker(const TppThumbnailMaker &) = delete;
    TppThumbnailMaker &operator=(const TppThumbnailMaker &) = delete;

    int Width() const { return FWidth; }
    // The page's thumbnail, or a null image while it is not drawn.
    QImage Thumbnail(int32_t aPageNo) const;
    // The pages to draw now, in order, replacing those wanted before; the drawn ones are skipped.
    void Want(const std::vector<int32_t> &aPages);
    // Forgets every thumbnail (the pages were made afresh).
    void Clear();
    // How many thumbnails were drawn so far.
    int64_t DrawnCount() const { return FDrawnCount; }

    // A thumbnail was drawn (on the maker's thread).
    std::function<void(int32_t aPageNo)> OnDrawn;

private:
    void run();
    void delivered(int32_t aPageNo, uint64_t aEpoch, const QImage &aImage);

    const TppThreadedPageCache &FCache;
    const int FWidth;
    std::map<int32_t, QImage> FImages; // maker's thread only
    int64_t FDrawnCount = 0;
    uint64_t FEpoch = 0;               // maker's thread: Clear starts a new one
    std::unique_ptr<QObject> FContext; // queued drawings die with the maker

    std::mutex FLock;
    std::condition_variable FWake;
    std::vector<int32_t> FWanted; // under FLock; the worker takes from the front
    uint64_t FWantedEpoch = 0;    // under FLock
    bool FStop = false;           // under FLock
    std::thread FThread;          // last: started once everything above exists
};
