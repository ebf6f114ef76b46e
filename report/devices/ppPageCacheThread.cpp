#include "report/devices/ppPageCacheThread.h"

#include <QCoreApplication>
#include <QEvent>
#include <QSocketNotifier>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <sys/eventfd.h>
#include <system_error>
#include <utility>
#include <unistd.h>

// --- the kept thread ----------------------------------------------------------------------------

// A thread that runs one piece of work at a time. Once its work has returned it is parked for the
// next one instead of ending, when no other thread is parked and an application exists: the
// application's end ends the parked thread (before its own teardown, while the text caches the
// thread holds can still be let go), and without an application there is no end to wait for.
class TppKeptThread {
public:
    // Runs `work` on the parked thread, or on a new one.
    explicit TppKeptThread(std::function<void()> work);
    // Waits for the work to return, then parks the thread or ends it.
    ~TppKeptThread();
    TppKeptThread(const TppKeptThread &) = delete;
    TppKeptThread &operator=(const TppKeptThread &) = delete;

private:
    // What the thread and its current owner share.
    struct Slot {
        std::mutex Mutex;
        std::condition_variable Changed;
        std::function<void()> Work; // Mutex: the work to run; empty once it has returned
        bool Quit = false;          // Mutex: the thread ends once idle
    };
    struct Parked {
        std::shared_ptr<Slot> Shared;
        std::thread Thread;
    };
    static void loop(const std::shared_ptr<Slot> &aSlot);
    // The one parked thread, and whether the application's end is to end it, under one lock.
    static std::mutex &parkingLock();
    static std::optional<Parked> &parked();
    static bool &endRegistered();
    static void endParked();

    std::shared_ptr<Slot> FSlot = std::make_shared<Slot>();
    std::thread FThread;
};

TppKeptThread::TppKeptThread(std::function<void()> work)
{
    {
        std::lock_guard<std::mutex> lock(parkingLock());
        if (std::optional<Parked> &waiting = parked()) {
            FSlot = std::move(waiting->Shared);
            FThread = std::move(waiting->Thread);
            waiting.reset();
        }
    }
    {
        std::lock_guard<std::mutex> lock(FSlot->Mutex);
        FSlot->Work = std::move(work);
    }
    if (FThread.joinable())
        FSlot->Changed.notify_all();
    else
        FThread = std::thread([slot = FSlot] { loop(slot); });
}

TppKeptThread::~TppKeptThread()
{
    {
        std::unique_lock<std::mutex> lock(FSlot->Mutex);
        FSlot->Changed.wait(lock, [this] { return !FSlot->Work; });
    }
    if (QCoreApplication::instance()) {
        std::lock_guard<std::mutex> lock(parkingLock());
        if (!parked()) {
            if (!std::exchange(endRegistered(), true))
                qAddPostRoutine(endParked);
            parked() = Parked{std::move(FSlot), std::move(FThread)};
            return;
        }
    }
    {
        std::lock_guard<std::mutex> lock(FSlot->Mutex);
        FSlot->Quit = true;
    }
    FSlot->Changed.notify_all();
    FThread.join();
}

void TppKeptThread::loop(const std::shared_ptr<Slot> &aSlot)
{
    std::unique_lock<std::mutex> lock(aSlot->Mutex);
    for (;;) {
        aSlot->Changed.wait(lock, [&] { return aSlot->Work || aSlot->Quit; });
        if (!aSlot->Work)
            return;
        std::function<void()> work = aSlot->Work;
        lock.unlock();
        work();
        work = nullptr;
        lock.lock();
        aSlot->Work = nullptr;
        aSlot->Changed.notify_all();
    }
}

std::mutex &TppKeptThread::parkingLock()
{
    static std::mutex lock;
    return lock;
}

std::optional<TppKeptThread::Parked> &TppKeptThread::parked()
{
    // Never destroyed: a process ending without the application's teardown (exit() once the
    // display has gone) would otherwise destroy a parked, joinable thread and abort. The idle
    // thread ends with the process.
    static auto *thread = new std::optional<Parked>;
    return *thread;
}

bool &TppKeptThread::endRegistered()
{
    static bool registered = false;
    return registered;
}

void TppKeptThread::endParked()
{
    std::optional<Parked> ending;
    {
        std::lock_guard<std::mutex> lock(parkingLock());
        ending.swap(parked());
        endRegistered() = false;
    }
    if (!ending)
        return;
    {
        std::lock_guard<std::mutex> lock(ending->Shared->Mutex);
        ending->Shared->Quit = true;
    }
    ending->Shared->Changed.notify_all();
    ending->Thread.join();
}

// --- the worker ---------------------------------------------------------------------------------

TppPageRequestThread::TppPageRequestThread(TppPageBatchRunner runner, TppPageBatchSink &sink, TCompleteEvent onComplete,
                                           std::function<void()> onStop)
    : FRunner(std::move(runner)), FSink(sink), FOnComplete(std::move(onComplete)), FOnStop(std::move(onStop)),
      FThread(std::make_unique<TppKeptThread>([this] { run(); }))
{
}

TppPageRequestThread::~TppPageRequestThread()
{
    {
        std::lock_guard<std::mutex> lock(FMutex);
        FTerminated = true;
        FPending.reset();
        FStop.store(true);
    }
    FWake.notify_all();
    if (FOnStop)
        FOnStop();
    FThread.reset();
}

void TppPageRequestThread::Request(const TppPageBatchRequest &aRequest)
{
    {
        std::lock_guard<std::mutex> lock(FMutex);
        FPending = aRequest;
        FStop.store(true); // the running batch, if any, gives way
    }
    FWake.notify_all();
    if (FOnStop)
        FOnStop();
}

std::optional<TppPageBatchRequest> TppPageRequestThread::Cancel()
{
    std::optional<TppPageBatchRequest> dropped;
    {
        std::lock_guard<std::mutex> lock(FMutex);
        dropped.swap(FPending);
        FStop.store(true);
    }
    if (FOnStop)
        FOnStop();
    return dropped;
}

void TppPageRequestThread::CancelAndWait()
{
    std::unique_lock<std::mutex> lock(FMutex);
    FPending.reset();
    FStop.store(true);
    if (FOnStop) {
        lock.unlock();
        FOnStop();
        lock.lock();
    }
    FIdle.wait(lock, [this] { return !FRunning; });
}

void TppPageRequestThread::run()
{
    for (;;) {
        TppPageBatchRequest request;
        {
            std::unique_lock<std::mutex> lock(FMutex);
            FWake.wait(lock, [this] { return FTerminated || FPending.has_value(); });
            if (FTerminated)
                return;
            request = *FPending;
            FPending.reset();
            // Cleared under the lock a Cancel sets it under: a Cancel after this point stops this
            // batch; one before it emptied the slot.
            FStop.store(false);
            FRunning = true;
        }
        std::exception_ptr error;
        try {
            FRunner(request, FStop, FSink);
        } catch (...) {
            error = std::current_exception();
        }
        FOnComplete(request, error);
        {
            std::lock_guard<std::mutex> lock(FMutex);
            FRunning = false;
        }
        FIdle.notify_all();
    }
}

// --- the cache ----------------------------------------------------------------------------------

// Wakes the user-interface thread: the worker writes to an event descriptor that a socket notifier
// of that thread's event loop watches. The hand-over needs no allocation on one thread freed on
// the other and orders the queue through the cache's own lock only.
class TppThreadedPageCache::Receiver {
public:
    explicit Receiver(TppThreadedPageCache &cache)
        : FDescriptor(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)), FAfterPaint(cache)
    {
        if (FDescriptor < 0)
            throw std::system_error(errno, std::generic_category(), "page cache notifier");
        FNotifier = std::make_unique<QSocketNotifier>(FDescriptor, QSocketNotifier::Read);
        QObject::connect(FNotifier.get(), &QSocketNotifier::activated, [this, &cache] {
            uint64_t count = 0;
            (void)!::read(FDescriptor, &count, sizeof count);
            cache.deliver(); // may destroy the cache and this receiver: nothing follows
        });
    }
    ~Receiver()
    {
        FNotifier.reset();
        ::close(FDescriptor);
    }
    // Any thread.
    void Wake()
    {
        const uint64_t one = 1;
        (void)!::write(FDescriptor, &one, sizeof one);
    }
    // User-interface thread: tells the cache the screen is past the drawn pages up to the ticket
    // once the events queued so far have run, the window's repaints among them (queued at low
    // priority too, so they run first).
    void AfterPaint(uint64_t aTicket) { FAfterPaint.Post(aTicket); }

private:
    class AfterPaintEvent : public QObject {
    public:
        explicit AfterPaintEvent(TppThreadedPageCache &cache) : FCache(cache) {}
        void Post(uint64_t aTicket)
        {
            if (std::exchange(FTicket, std::max(FTicket, aTicket)) == 0)
                QCoreApplication::postEvent(this, new QEvent(QEvent::User), Qt::LowEventPriority);
        }
        bool event(QEvent *event) override
        {
            if (event->type() != QEvent::User)
                return QObject::event(event);
            FCache.screenShown(std::exchange(FTicket, 0));
            return true;
        }

    private:
        TppThreadedPageCache &FCache;
        uint64_t FTicket = 0; // the last ticket of the event posted, 0 when none is
    };

    int FDescriptor;
    std::unique_ptr<QSocketNotifier> FNotifier;
    AfterPaintEvent FAfterPaint;
};

// The worker's side: draws the pages the request asks it to, stores pages under the lock and
// queues their notices.
class TppThreadedPageCache::Sink : public TppPageBatchSink {
public:
    explicit Sink(TppThreadedPageCache &cache) : FCache(cache) {}
    void PageMade(const TppPageBatchRequest &aRequest, const TppCachedPageInfo &aInfo,
                  const std::function<QByteArray()> &aStream, TppPage *aPage) override
    {
        Notice notice{Notice::nkPage};
        notice.Epoch = aRequest.Epoch;
        notice.Info = aInfo;
        // Drawn and read before the lock is taken: the screen reads the cache meanwhile.
        if (aPage) {
            notice.Drawn = drawn(aRequest, aInfo.PageNo, *aPage);
            std::shared_ptr<const TppThreadedPageCache::TPageReader> reader;
            {
                std::lock_guard<std::mutex> lock(FCache.FLock);
                reader = FCache.FReader;
            }
            if (reader)
                (*reader)(aInfo.PageNo, *aPage);
        }
        uint64_t ticket = 0;
        {
            std::lock_guard<std::mutex> lock(FCache.FLock);
            if (aRequest.Epoch != FCache.FEpoch)
                return; // the cache was cleared since the batch began
            // Handed over first; readers of the file wait until it is stored (store).
            ++FCache.FHandedOver;
            FCache.FStoring = aInfo.PageNo;
            if (!FCache.FFile.Contains(aInfo.PageNo))
                ++FCache.FPageCount;
            ticket = FCache.queueDrawn(std::move(notice));
        }
        store(aInfo, aStream);
        // After the hand-over, so the screen shows the page meanwhile.
        if (ticket)
            screenFirst(aRequest, ticket);
    }
    void ProvisionalPageMade(const TppPageBatchRequest &aRequest, std::shared_ptr<TppPage> aPage) override
    {
        Notice notice{Notice::nkProvisional};
        notice.Epoch = aRequest.Epoch;
        notice.Drawn = drawn(aRequest, 1, *aPage);
        notice.Page = std::move(aPage);
        uint64_t ticket = 0;
        {
            std::lock_guard<std::mutex> lock(FCache.FLock);
            ticket = FCache.queueDrawn(std::move(notice));
        }
        if (ticket)
            screenFirst(aRequest, ticket);
    }

    void PageCalculated(const TppPageBatchRequest &aRequest, int32_t aPageNo, const QString &aDocumentName) override
    {
        Notice notice{Notice::nkCalculated};
        notice.Epoch = aRequest.Epoch;
        notice.Info.PageNo = aPageNo;
        notice.DocumentName = aDocumentName;
        std::lock_guard<std::mutex> lock(FCache.FLock);
        FCache.queue(std::move(notice));
    }

private:
    // Streams the page handed over and stores it, written and checked before the directory
    // entry; an error leaves the file and the count as they were and is raised.
    void store(const TppCachedPageInfo &aInfo, const std::function<QByteArray()> &aStream)
    {
        std::exception_ptr error;
        QByteArray data;
        try {
            data = aStream();
        } catch (...) {
            error = std::current_exception();
        }
        {
            std::lock_guard<std::mutex> lock(FCache.FLock);
            if (!error) {
                try {
                    FCache.FFile.AddPageData(aInfo, data);
                    FCache.FLastPageReceived = FCache.FLastPageReceived || aInfo.LastPage;
                } catch (...) {
                    error = std::current_exception();
                }
            }
            FCache.FPageCount = FCache.FFile.GetStoredCount();
            ++FCache.FSettledCount;
            FCache.FStoring = 0;
        }
        FCache.FSettled.notify_all();
        if (error)
            std::rethrow_exception(error);
    }
    // The page drawn for the screen when the request asks for it, else none.
    static std::shared_ptr<const TppDrawnPage> drawn(const TppPageBatchRequest &aRequest, int32_t aPageNo, TppPage &aPage)
    {
        const int64_t from = aRequest.DrawFrom > 0 ? aRequest.DrawFrom : aRequest.PageRequested;
        if (!aRequest.Drawer || aPageNo < from || aPageNo >= from + aRequest.DrawCount)
            return nullptr;
        try {
            return aRequest.Drawer.Draw(aPage);
        } catch (...) {
            // Drawing ahead only spares the screen work: the page is stored all the same, and
            // the screen draws it when shown (where a lasting fault shows).
            return nullptr;
        }
    }
    // Once a drawn page is handed over (and stored): the worker gives way to the screen showing
    // the page, then the drawer readies its next drawing.
    void screenFirst(const TppPageBatchRequest &aRequest, uint64_t aTicket)
    {
        FCache.giveWayToScreen(aTicket);
        ready(aRequest);
    }
    static void ready(const TppPageBatchRequest &aRequest)
    {
        if (!aRequest.Drawer.Ready)
            return;
        try {
            aRequest.Drawer.Ready();
        } catch (...) {
            // Only work done ahead: the next drawing does it itself.
        }
    }

    TppThreadedPageCache &FCache;
};

TppThreadedPageCache::TppThreadedPageCache(TppPageBatchRunner runner)
    : FReceiver(std::make_unique<Receiver>(*this)), FSink(std::make_unique<Sink>(*this))
{
    FThread = std::make_unique<TppPageRequestThread>(std::move(runner), *FSink,
                                                     [this](const TppPageBatchRequest &r, std::exception_ptr e) {
                                                         Notice notice{Notice::nkComplete};
                                                         notice.Sequence = r.Sequence;
                                                         notice.Error = e;
                                                         std::lock_guard<std::mutex> lock(FLock);
                                                         queue(std::move(notice));
                                                     },
                                                     [this] { wakeGivingWay(); });
    FWorker = FThread.get();
}

TppThreadedPageCache::~TppThreadedPageCache()
{
    // The worker ends before the receiver goes: nothing is posted to a freed object, and what
    // was posted is discarded with the receiver.
    FThread.reset();
    FReceiver.reset();
}

void TppThreadedPageCache::GeneratePages(TppProducer *aReport)
{
    generate(aReport, TppPageBatchRequest::bkAll, 0, -1);
}

void TppThreadedPageCache::GeneratePages(TppProducer *aReport, int32_t aIncrement)
{
    generate(aReport, TppPageBatchRequest::bkIncrement, 0, std::max<int32_t>(aIncrement, 1));
}

void TppThreadedPageCache::GeneratePages(TppProducer *aReport, int32_t aFirstPage, int32_t aCount)
{
    generate(aReport, TppPageBatchRequest::bkIncrement, std::max<int32_t>(aFirstPage, 1), std::max<int32_t>(aCount, 1));
}

std::unique_lock<std::mutex> TppThreadedPageCache::settled() const
{
    std::unique_lock<std::mutex> lock(FLock);
    const uint64_t handedOver = FHandedOver;
    FSettled.wait(lock, [this, handedOver] { return FSettledCount >= handedOver; });
    return lock;
}

std::unique_lock<std::mutex> TppThreadedPageCache::settled(int32_t aPageNo) const
{
    std::unique_lock<std::mutex> lock(FLock);
    FSettled.wait(lock, [this, aPageNo] { return aPageNo < 1 || FStoring != aPageNo; });
    return lock;
}

void TppThreadedPageCache::generate(TppProducer *aReport, TppPageBatchRequest::TKind aKind, int32_t aFirstPage,
                                    int32_t aIncrement)
{
    TppPageBatchRequest request;
    {
        const std::unique_lock<std::mutex> lock = settled();
        if (!aReport || (aFirstPage == 0 && complete()))
            return;
        request.Epoch = FEpoch;
        request.PageRequested = aFirstPage > 0 ? aFirstPage : FFile.GetContiguousCount() + 1;
    }
    request.Sequence = ++FSequence;
    request.Report = aReport;
    request.Kind = aKind;
    request.PageIncrement = aIncrement;
    request.Drawer = FDrawer;
    request.DrawFrom = FDrawFrom;
    request.DrawCount = FDrawCount;
    FBusy = true;
    FThread->Request(request);
}

void TppThreadedPageCache::SetPageDrawer(TppPageDrawer aDrawer, int32_t aCount, int32_t aFirstPage)
{
    FDrawCount = aDrawer ? std::max<int32_t>(aCount, 0) : 0;
    FDrawFrom = std::max<int32_t>(aFirstPage, 0);
    FDrawer = std::move(aDrawer);
}

void TppThreadedPageCache::SetPageReader(TPageReader aReader)
{
    auto reader = aReader ? std::make_shared<const TPageReader>(std::move(aReader)) : nullptr;
    std::lock_guard<std::mutex> lock(FLock);
    FReader = std::move(reader);
}

void TppThreadedPageCache::Cancel()
{
    // A request that never ran still completes, so Busy ends and OnComplete fires.
    if (std::optional<TppPageBatchRequest> dropped = FThread->Cancel()) {
        Notice notice{Notice::nkComplete};
        notice.Sequence = dropped->Sequence;
        std::lock_guard<std::mutex> lock(FLock);
        queue(std::move(notice));
    }
}

void TppThreadedPageCache::CancelAndWait()
{
    FThread->CancelAndWait();
    ++FSequence; // whatever the stopped batch posted is stale now
    FBusy = false;
}

void TppThreadedPageCache::Clear()
{
    Cancel();
    const std::unique_lock<std::mutex> lock = settled();
    ++FEpoch;
    FFile.Clear();
    FPageCount = 0;
    FLastPageReceived = false;
}

std::optional<QByteArray> TppThreadedPageCache::GetPageData(int32_t aPageNo) const
{
    const std::unique_lock<std::mutex> lock = settled(aPageNo);
    return FFile.GetPageData(aPageNo);
}

int32_t TppThreadedPageCache::PageCount() const
{
    std::lock_guard<std::mutex> lock(FLock);
    return FPageCount;
}

bool TppThreadedPageCache::LastPageReceived() const
{
    std::lock_guard<std::mutex> lock(FLock);
    return FLastPageReceived;
}

bool TppThreadedPageCache::Complete() const
{
    const std::unique_lock<std::mutex> lock = settled();
    return complete();
}

bool TppThreadedPageCache::complete() const
{
    return FLastPageReceived && FFile.GetContiguousCount() >= FFile.GetLastPageNo();
}

// Under FLock, on any thread.
void TppThreadedPageCache::queue(Notice aNotice)
{
    FNotices.push_back(std::move(aNotice));
    if (FNotices.size() == 1)
        FReceiver->Wake();
}

// Under FLock, on the worker.
uint64_t TppThreadedPageCache::queueDrawn(Notice aNotice)
{
    const uint64_t ticket = aNotice.Drawn ? ++FScreenTickets : 0;
    aNotice.ScreenTicket = ticket;
    queue(std::move(aNotice));
    return ticket;
}

void TppThreadedPageCache::giveWayToScreen(uint64_t aTicket)
{
    std::unique_lock<std::mutex> lock(FLock);
    FScreenCaughtUp.wait_for(lock, std::chrono::milliseconds(ScreenFirstLimitMs),
                             [this, aTicket] { return FScreenShown >= aTicket || FWorker->Stopping(); });
}

void TppThreadedPageCache::screenShown(uint64_t aTicket)
{
    {
        std::lock_guard<std::mutex> lock(FLock);
        FScreenShown = std::max(FScreenShown, aTicket);
    }
    FScreenCaughtUp.notify_all();
}

void TppThreadedPageCache::wakeGivingWay()
{
    // Under the lock the worker checks the flag under: it is waiting already, or sees the flag.
    { std::lock_guard<std::mutex> lock(FLock); }
    FScreenCaughtUp.notify_all();
}

void TppThreadedPageCache::deliver()
{
    std::vector<Notice> notices;
    uint64_t epoch = 0;
    {
        std::lock_guard<std::mutex> lock(FLock);
        notices.swap(FNotices);
        epoch = FEpoch;
    }
    const std::weak_ptr<bool> alive = FAlive;
    uint64_t lastTicket = 0;
    for (const Notice &notice : notices)
        lastTicket = std::max(lastTicket, notice.ScreenTicket);
    // A page's bitmap follows its notice unless the handler just called destroyed the cache,
    // cleared it, or (for a provisional first page) the final page came meanwhile.
    auto handOnDrawn = [&](const Notice &notice, int32_t pageNo) {
        if (alive.expired() || !notice.Drawn || !OnPageDrawn)
            return;
        {
            std::lock_guard<std::mutex> lock(FLock);
            if (FEpoch != epoch || (notice.Kind == Notice::nkProvisional && FPageCount != 0))
                return;
        }
        OnPageDrawn(this, pageNo, notice.Drawn);
    };
    for (Notice &notice : notices) {
        // A handler may clear the cache, start a batch or destroy the cache.
        if (alive.expired())
            return;
        switch (notice.Kind) {
        case Notice::nkPage:
            if (notice.Epoch != epoch)
                break;
            if (OnPageReceive)
                OnPageReceive(this, notice.Info);
            handOnDrawn(notice, notice.Info.PageNo);
            break;
        case Notice::nkProvisional:
            if (notice.Epoch != epoch || PageCount() != 0)
                break;
            if (OnProvisionalPage)
                OnProvisionalPage(this, *notice.Page);
            handOnDrawn(notice, 1);
            break;
        case Notice::nkCalculated:
            // Queued before the final pages' notices: told before any of them.
            if (notice.Epoch != epoch)
                break;
            if (OnPageCalculated)
                OnPageCalculated(this, notice.Info.PageNo, notice.DocumentName);
            break;
        case Notice::nkComplete:
            if (notice.Sequence != FSequence)
                break; // superseded by a later request
            FBusy = false;
            if (OnComplete)
                OnComplete(this, notice.Error);
            break;
        }
        if (!alive.expired()) {
            std::lock_guard<std::mutex> lock(FLock);
            epoch = FEpoch;
        }
    }
    // The screen is past these drawn pages once what their handlers queued has run.
    if (lastTicket && !alive.expired())
        FReceiver->AfterPaint(lastTicket);
}
