// Background page generation for the preview. TppThreadedPageCache has a report generate its pages
// in batches on a worker thread (TppPageRequestThread) and keeps them in a TppPageCacheFile, so the
// preview can page through a long report while generation goes on.
//
// Threads. The worker hands nothing over by a call that waits for the user-interface thread: it
// queues a notice of each finished page (and of the batch's end) under the cache's lock and wakes
// the thread that made the cache through an event descriptor its event loop watches; that thread
// reads the queue and runs the handlers outside the lock. A page's stream is made and stored in
// the file after its notice is queued, so the screen takes the page (and its drawing) meanwhile;
// until it is stored, whatever reads the file (that page, the pages of a request, whether every
// page is there, a new request, Clear) waits for it, never for a page handed over later: no
// longer than the worker takes to stream and write one page. A page that cannot be stored ends the batch with the error;
// its notice has gone out, but it is neither in the file nor in the count. A request is put in a
// one-place slot under a mutex and condition variable, so a request made while a batch runs is
// never lost; it replaces an older request still waiting. Every request carries a sequence number
// and every Clear starts a new epoch: a completion of a batch that has since been superseded, and
// a page notice from before a Clear, are dropped. The stop flag is atomic; the batch tests it
// between bands and at every page, so Cancel takes effect within a band. Destroying the cache sets
// the stop flag, wakes the worker and joins it; it may be destroyed from inside one of its own
// handlers.
//
// Errors. A batch that fails ends with a completion carrying the error (std::exception_ptr); the
// pages stored before it stay. Nothing is retried until the next GeneratePages.
//
// Drawing ahead. A request may carry a drawer (how the screen draws pages) and the pages to draw
// (those the screen shows next): the worker draws them from the page it has just made, so the
// screen needs neither to read them back nor to draw them; the drawing comes with the page's
// notice (OnPageDrawn, just after OnPageReceive, or after OnProvisionalPage for the first pass's
// page 1). Once the screen has shown a drawn page, the drawer readies what its next drawing needs.
//
// The screen first. Once a drawn page is stored, the worker gives way to the screen until the
// user-interface thread has run past the paint that shows the page (the window's repaints queued
// by the page's handlers, then the cache's own low-priority event): painting a window takes more
// than one core (the window system's server, and the threads the raster engine splits large fills
// over), and a worker going on with the batch meanwhile delays the page the user asked for. The
// wait ends at once when the batch is stopped (a new request, Cancel, Clear, the cache's end)
// and after ScreenFirstLimitMs at most, whatever the user-interface thread does; nothing that
// thread waits for comes after it (the page is stored first).
//
// The worker and the file need only QtCore and this header's types (ppPageCacheThread.cpp); the
// batch that drives a report (ppReportBatch) and the page copies are in ppPageCacheReport.cpp.
// It belongs to report/devices: it uses the layers below it only.
#pragma once

#include "report/devices/ppPageCache.h"

#include <QString>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

class TppPage;
class TppProducer;
class TppDrawnPage; // a page drawn ahead for the screen (ppPageRenderer.h)

// How the worker draws pages for the screen. Draw draws a page just made as the screen will show
// it; Ready, when given, is called once the screen has shown that page (or the worker's wait for it
// has ended), to make ready what the next drawing needs. Both are called on the worker.
struct TppPageDrawer {
    std::function<std::shared_ptr<const TppDrawnPage>(TppPage &aPage)> Draw;
    std::function<void()> Ready;
    explicit operator bool() const { return static_cast<bool>(Draw); }
};

// What one batch is asked to generate, and which request and cache epoch it belongs to.
struct TppPageBatchRequest {
    enum TKind { bkIncrement, bkAll };
    uint64_t Sequence = 0;
    uint64_t Epoch = 0;
    TppProducer *Report = nullptr;
    TKind Kind = bkIncrement;
    int32_t PageRequested = 1; // the first page wanted
    int32_t PageIncrement = 0; // pages wanted from it; -1 for every remaining page
    TppPageDrawer Drawer;  // how the screen draws pages, if the worker is to
    int32_t DrawFrom = 0;  // the first page it draws; 0 for the first page asked for
    int32_t DrawCount = 0; // how many pages it draws from there
};

// Where a batch puts what it makes; called on the worker thread.
class TppPageBatchSink {
public:
    virtual ~TppPageBatchSink() = default;
    // A finished page: its directory information, what makes its stream (called at most once,
    // after the page is handed over and before the call returns), and the page itself when the
    // batch has it at hand (it is drawn from when the request asks for drawing). An error of the
    // stream or of storing it is raised out of the call.
    virtual void PageMade(const TppPageBatchRequest &aRequest, const TppCachedPageInfo &aInfo,
                          const std::function<QByteArray()> &aStream, TppPage *aPage) = 0;
    // The same with the stream made already.
    void PageMade(const TppPageBatchRequest &aRequest, const TppCachedPageInfo &aInfo, const QByteArray &aData,
                  TppPage *aPage = nullptr)
    {
        PageMade(aRequest, aInfo, [&aData] { return aData; }, aPage);
    }
    // Page 1 as the first pass of a two-pass report made it: shown until the final one comes. The
    // page is the sink's (drawn from when the request asks for page 1 to be drawn).
    virtual void ProvisionalPageMade(const TppPageBatchRequest &aRequest, std::shared_ptr<TppPage> aPage) = 0;
    // A page the report only counted (its first pass): how far the report has got.
    virtual void PageCalculated(const TppPageBatchRequest &aRequest, int32_t aPageNo, const QString &aDocumentName)
    {
        (void)aRequest;
        (void)aPageNo;
        (void)aDocumentName;
    }
};

// Runs one batch on the worker thread: generates what the request asks for, hands each page to
// the sink, tests the stop flag between bands and returns early when it is set. An error is
// raised out of it.
using TppPageBatchRunner = std::function<void(const TppPageBatchRequest &aRequest, const std::atomic<bool> &aStop,
                                               TppPageBatchSink &aSink)>;

// The batch that drives a report: a plain device on the report's publisher asking for the
// request's pages (ppPageCacheReport.cpp).
TppPageBatchRunner ppReportBatchRunner();

class TppKeptThread;

// The worker thread: sleeps until a request is put in its slot, then runs one batch. The thread
// itself is kept for the next worker once this one is gone (TppKeptThread, in the .cpp): text is
// measured and drawn through caches of each thread (fonts matched and loaded, glyphs rasterised),
// and a thread that drew the last preview's pages draws the next one's first page without
// making them again.
class TppPageRequestThread {
public:
    // The batch's end on the worker thread, with the error that ended it, if any.
    using TCompleteEvent = std::function<void(const TppPageBatchRequest &, std::exception_ptr)>;

    // onStop, when given, is called on the caller's thread each time the running batch is told to
    // stop (after the flag is set, outside the thread's lock).
    TppPageRequestThread(TppPageBatchRunner runner, TppPageBatchSink &sink, TCompleteEvent onComplete,
                         std::function<void()> onStop = {});
    // Stops the running batch, wakes the thread and waits for it to end.
    ~TppPageRequestThread();
    TppPageRequestThread(const TppPageRequestThread &) = delete;
    TppPageRequestThread &operator=(const TppPageRequestThread &) = delete;

    // Puts the request in the slot (replacing one still waiting) and stops the running batch.
    void Request(const TppPageBatchRequest &aRequest);
    // Stops the running batch and empties the slot; answers the request taken out of the slot,
    // which will then never run.
    std::optional<TppPageBatchRequest> Cancel();
    // Cancel, then wait until no batch runs.
    void CancelAndWait();
    // The running batch is to stop.
    bool Stopping() const { return FStop.load(); }

private:
    void run();

    TppPageBatchRunner FRunner;
    TppPageBatchSink &FSink;
    TCompleteEvent FOnComplete;
    std::function<void()> FOnStop;
    std::mutex FMutex;
    std::condition_variable FWake;
    std::condition_variable FIdle;
    std::optional<TppPageBatchRequest> FPending;
    bool FRunning = false;
    bool FTerminated = false;
    std::atomic<bool> FStop{false};
    std::unique_ptr<TppKeptThread> FThread; // last: started once everything above exists
};

class TppThreadedPageCache {
public:
    // The longest the worker gives way to the screen after a drawn page.
    static constexpr int ScreenFirstLimitMs = 100;

    using TPageReceiveEvent = std::function<void(TppThreadedPageCache *sender, const TppCachedPageInfo &aPage)>;
    using TProvisionalPageEvent = std::function<void(TppThreadedPageCache *sender, const TppPage &aPage)>;
    using TCompleteEvent = std::function<void(TppThreadedPageCache *sender, std::exception_ptr aError)>;
    using TPageDrawnEvent = std::function<void(TppThreadedPageCache *sender, int32_t aPageNo,
                                               const std::shared_ptr<const TppDrawnPage> &aDrawn)>;
    using TPageCalculatedEvent = std::function<void(TppThreadedPageCache *sender, int32_t aPageNo,
                                                    const QString &aDocumentName)>;

    // Notices are delivered on the thread that makes the cache (it needs a Qt event loop).
    explicit TppThreadedPageCache(TppPageBatchRunner runner = ppReportBatchRunner());
    ~TppThreadedPageCache();
    TppThreadedPageCache(const TppThreadedPageCache &) = delete;
    TppThreadedPageCache &operator=(const TppThreadedPageCache &) = delete;

    // Every remaining page, or the next aIncrement pages (at least 1), from the first page not
    // stored. Both do nothing once every page up to the last is stored; both supersede a running
    // batch.
    void GeneratePages(TppProducer *aReport);
    void GeneratePages(TppProducer *aReport, int32_t aIncrement);
    // aCount pages (at least 1) from aFirstPage, stored or not: once the report has counted its
    // pages its engine starts at any page, so a page far ahead costs one page, not all before it.
    void GeneratePages(TppProducer *aReport, int32_t aFirstPage, int32_t aCount);
    // The batches asked for from now on draw aCount pages with the drawer on the worker, from
    // aFirstPage or (0) from the first page each batch is asked for; none without a drawer.
    void SetPageDrawer(TppPageDrawer aDrawer, int32_t aCount, int32_t aFirstPage = 0);
    // Reads each page the worker makes from now on, on the worker, as the page is handed over and
    // before its notice goes out (a search reads the pages as they are made, without reading them
    // back from the file); none stops it. The reader must be safe to call on the worker.
    using TPageReader = std::function<void(int32_t aPageNo, const TppPage &aPage)>;
    void SetPageReader(TPageReader aReader);
    // Stops the running batch; its completion still comes.
    void Cancel();
    // Stops the running batch and returns once the worker is idle, so the caller may drive the
    // report itself. The stopped batch's completion is dropped; Busy is false afterwards.
    void CancelAndWait();
    // Stops the running batch and forgets every stored page.
    void Clear();

    // A fresh copy of a stored page (the caller owns it), or none.
    std::unique_ptr<TppPage> GetPage(int32_t aPageNo) const;
    std::optional<QByteArray> GetPageData(int32_t aPageNo) const;
    bool GetPagesForRequest(TppPageRequest &aPageRequest, std::vector<std::unique_ptr<TppPage>> &aPages) const;
    int32_t PageCount() const;
    bool LastPageReceived() const;
    // Every page up to the last is stored.
    bool Complete() const;
    // A batch was asked for and its completion has not arrived.
    bool Busy() const { return FBusy; }
    // On the thread that made the cache: runs the notices queued so far now, rather than once its
    // event loop comes to them (a window about to be painted first shows the pages already made).
    void DeliverNow() { deliver(); }

    TPageReceiveEvent OnPageReceive;
    TPageDrawnEvent OnPageDrawn;
    TProvisionalPageEvent OnProvisionalPage;
    // A page the report only counted (its first pass), told in order before the pages after it.
    TPageCalculatedEvent OnPageCalculated;
    TCompleteEvent OnComplete;

private:
    class Receiver;
    class Sink;
    struct Notice {
        enum TKind { nkPage, nkProvisional, nkCalculated, nkComplete };
        TKind Kind;
        uint64_t Epoch = 0;
        uint64_t Sequence = 0;
        TppCachedPageInfo Info;
        std::shared_ptr<const TppDrawnPage> Drawn;
        uint64_t ScreenTicket = 0; // a drawn page's place among those handed over, from 1
        std::shared_ptr<const TppPage> Page;
        QString DocumentName; // of a calculated page
        std::exception_ptr Error;
    };

    // aFirstPage 0: from the first page not stored, unless every page is.
    void generate(TppProducer *aReport, TppPageBatchRequest::TKind aKind, int32_t aFirstPage, int32_t aIncrement);
    bool complete() const; // FLock held
    // FLock, taken once every page handed over so far is stored (or failed); a page handed over
    // later is not waited for.
    std::unique_lock<std::mutex> settled() const;
    // FLock, taken once the page is not between its notice and the file.
    std::unique_lock<std::mutex> settled(int32_t aPageNo) const;
    // Queues a notice (FLock held); the first one queued wakes the receiver.
    void queue(Notice aNotice);
    // The same for a page's notice; answers the page's screen ticket when it is drawn, else 0.
    uint64_t queueDrawn(Notice aNotice);
    // User-interface side: runs the queued notices.
    void deliver();
    // Worker: waits until the screen is past the drawn page of the ticket, the batch stops, or the
    // limit passes.
    void giveWayToScreen(uint64_t aTicket);
    // User-interface side: the screen is past every drawn page up to the ticket.
    void screenShown(uint64_t aTicket);
    // Any thread: a worker giving way checks again whether its batch is to stop.
    void wakeGivingWay();

    mutable std::mutex FLock; // the file, the counts, the last-page flag, the epoch, the queue, the screen tickets, the reader
    std::shared_ptr<const TPageReader> FReader;
    mutable std::condition_variable FSettled; // a page handed over is stored (or failed)
    TppPageCacheFile FFile;
    int32_t FPageCount = 0;     // the pages handed over, stored or about to be
    uint64_t FHandedOver = 0;   // pages handed over so far
    uint64_t FSettledCount = 0; // of those, the ones stored or failed
    int32_t FStoring = 0;       // the page handed over and being stored, or 0
    bool FLastPageReceived = false;
    uint64_t FEpoch = 0;
    std::vector<Notice> FNotices;
    uint64_t FScreenTickets = 0; // drawn pages handed over
    uint64_t FScreenShown = 0;   // the last of them the screen is past
    std::condition_variable FScreenCaughtUp;
    // User-interface thread only.
    uint64_t FSequence = 0;
    TppPageDrawer FDrawer;
    int32_t FDrawFrom = 0;
    int32_t FDrawCount = 0;
    bool FBusy = false;
    std::shared_ptr<bool> FAlive = std::make_shared<bool>(true); // expires when the cache is destroyed
    std::unique_ptr<Receiver> FReceiver;
    std::unique_ptr<Sink> FSink;
    std::unique_ptr<TppPageRequestThread> FThread;
    TppPageRequestThread *FWorker = nullptr; // FThread's, kept while it is destroyed (the worker reads it)
};
