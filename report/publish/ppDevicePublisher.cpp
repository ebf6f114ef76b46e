/*
 * Stands between the report and its output devices: it keeps the attached devices, merges their
 * page requests, serves what it can from a page cache, and otherwise notifies listeners so that
 * the missing pages get generated. Publish broadcasts to waiting devices, each of which adds its
 * request through RequestPage; serveFromCache then replays cached pages through ReceivePage. Every
 * page arriving in ReceivePage is cached, broadcast to waiting devices, and checked against the
 * merged request and for report completion. The device lists are guarded by FLock, and broadcasts
 * call each device with the lock released while recording the call in FCalls, so RemoveDevice can
 * wait for the call to end. Stacked devices share one slot: only the top of each named stack is in
 * FDevices.
 */
#include "report/publish/ppDevicePublisher.h"

#include "platform/streaming/ClassRegistry.h"
#include "report/publish/ppDevice.h"
#include "report/publish/ppDrwCmdPage.h"

#include <algorithm>

namespace {

// Binary search that relies on FPageCache staying sorted ascending by absolute page number, which
// cachePage maintains; it answers null when the number is absent.
const TppPage *findPage(const std::vector<std::unique_ptr<TppPage>> &cache, int32_t pageNo)
{
    auto it = std::lower_bound(cache.begin(), cache.end(), pageNo,
                               [](const std::unique_ptr<TppPage> &p, int32_t no) { return p->GetAbsolutePageNo() < no; });
    return it != cache.end() && (*it)->GetAbsolutePageNo() == pageNo ? it->get() : nullptr;
}

// The page number a single-page or first-page request stands for when requests are merged.
int32_t requestedPageOf(const TppPageRequest &request)
{
    // Maps first page to 1 so that single-page and first-page requests can be compared and merged
    // into one page list.
    return request.GetPageSetting() == psFirstPage ? 1 : request.GetPageRequested();
}

} // namespace

TppPublisher::TppPublisher(plat::Component *owner) : TppCommunicator(owner) {}

TppPublisher::~TppPublisher()
{
    BeforeDestruction();
}

void TppPublisher::Destroying()
{
    // Gathers the devices in FDevices and those buried lower in stacks, so every one is told; the
    // lists are emptied under the lock, but PublisherDestroyed runs with FLock released.
    std::vector<TppDevice *> attached;
    {
        std::lock_guard<std::mutex> guard(FLock);
        attached = FDevices;
        for (const Stack &stack : FStacks)
            for (TppDevice *device : stack.devices)
                if (std::find(attached.begin(), attached.end(), device) == attached.end())
                    attached.push_back(device);
        FDevices.clear();
        FStacks.clear();
    }
    for (TppDevice *device : attached)
        device->PublisherDestroyed();
    FPageCache.clear();
    TppCommunicator::Destroying();
}

template <class Action>
void TppPublisher::broadcast(bool waitingOnly, Action action)
{
    // Each turn takes, under the lock, the first attached device not yet visited, so a device
    // attached during the walk is reached, one detached is not, and none is skipped when another
    // detaches itself. The device is called with the lock released and marked as in a call, so
    // a detach on another thread waits for that call to end.
    std::vector<TppDevice *> visited;
    // Each call record carries this thread, so waitForCalls ignores calls made on the thread that
    // is itself removing the device; a device detaching inside its own callback would otherwise
    // wait for itself.
    const std::thread::id self = std::this_thread::get_id();
    for (;;) {
        TppDevice *device = nullptr;
        {
            std::lock_guard<std::mutex> guard(FLock);
            for (TppDevice *candidate : FDevices)
                if (std::find(visited.begin(), visited.end(), candidate) == visited.end()) {
                    device = candidate;
                    break;
                }
            if (!device)
                return;
            visited.push_back(device);
            // Inactive devices, and non-waiting devices when waitingOnly is set, are marked
            // visited but get no call record and no call.
            if (!device->GetActive() || (waitingOnly && !device->GetWaitingForPage()))
                continue;
            FCalls.push_back({device, self});
        }
        // The destructor removes the call record and wakes waiters even when the action throws;
        // the exception then leaves broadcast.
        struct EndCall {
            TppPublisher &publisher;
            TppDevice *device;
            std::thread::id thread;
            ~EndCall()
            {
                {
                    std::lock_guard<std::mutex> guard(publisher.FLock);
                    auto call = std::find(publisher.FCalls.begin(), publisher.FCalls.end(), Call{device, thread});
                    publisher.FCalls.erase(call);
                }
                publisher.FCallEnded.notify_all();
            }
        } endCall{*this, device, self};
        action(device);
    }
}

void TppPublisher::waitForCalls(std::unique_lock<std::mutex> &aLock, const TppDevice *aDevice)
{
    const std::thread::id self = std::this_thread::get_id();
    // The wait releases FLock while blocked and returns with it held once no other thread is
    // inside a call to this device.
    FCallEnded.wait(aLock, [&] {
        return std::none_of(FCalls.begin(), FCalls.end(),
                            [&](const Call &call) { return call.device == aDevice && call.thread != self; });
    });
}

void TppPublisher::StartJob()
{
    broadcast(false, [](TppDevice *d) { d->StartJob(); });
}

void TppPublisher::EndJob()
{
    // Cleared before the broadcast so that a RequestPage arriving now, outside Publish, starts a
    // fresh merge instead of extending the old one.
    FGeneratingPages = false;
    try {
        broadcast(false, [](TppDevice *d) { d->EndJob(); });
    } catch (...) {
        resetRequest();
        throw;
    }
    resetRequest();
}

void TppPublisher::CancelJob()
{
    broadcast(true, [](TppDevice *d) { d->CancelJob(); });
}

void TppPublisher::ResetDevices()
{
    broadcast(false, [](TppDevice *d) { d->Reset(); });
}

void TppPublisher::resetRequest()
{
    FFirstPageRequest = true;
    FPageRequest.Reset();
}

void TppPublisher::Publish()
{
    // While FRequestingPages is set, RequestPage merges into the current request;
    // FFirstPageRequest makes the first device's request replace whatever was left over.
    FRequestingPages = true;
    FFirstPageRequest = true;
    try {
        broadcast(true, [this](TppDevice *d) {
            d->DoOnPageRequest();
            RequestPage(d->PageRequest());
        });
    } catch (...) {
        FRequestingPages = false;
        throw;
    }
    FRequestingPages = false;
    FGeneratingPages = true;

    // Nothing more is asked for when ReceivePage has found the merged request complete since the
    // last RequestPage.
    if (FRequestingPages || FPageRequestsGranted)
        return;
    // psNone asks for nothing. Otherwise the cache is tried first, and only when it cannot serve
    // every page do OnPageRequest and event 100 go out for generation.
    const bool granted = FPageRequest.GetPageSetting() == psNone || serveFromCache();
    if (granted)
        return;
    if (OnPageRequest)
        OnPageRequest(this, FPageRequest);
    SendEventNotify(this, ppev::PublisherPageRequest);
}

void TppPublisher::RequestPage(const TppPageRequest &aPageRequest)
{
    // A request made outside a Publish broadcast and outside generation starts a new merge.
    if (!FFirstPageRequest && !FRequestingPages && !FGeneratingPages)
        FFirstPageRequest = true;
    // Any new request withdraws the granted state until ReceivePage completes it again.
    FPageRequestsGranted = false;
    if (FFirstPageRequest) {
        FFirstPageRequest = false;
        FPageRequest.Assign(aPageRequest);
        return;
    }
    const TppPageSettingType merged = FPageRequest.GetPageSetting();
    // psAll already covers every page, so nothing can widen it.
    if (merged == psAll)
        return;
    if (merged == psNone) {
        FPageRequest.Assign(aPageRequest);
        return;
    }
    // Worked cases: merged single page 3 plus single page 5 gives the list {"3","5"} with
    // psPageList; merged list {"3","5"} plus single page 7 appends "7"; the same single page again
    // changes nothing. Any list, range, last, incremental or all request widens the merge to
    // psAll.
    switch (aPageRequest.GetPageSetting()) {
    case psSinglePage:
    case psFirstPage: {
        const int32_t given = requestedPageOf(aPageRequest);
        const bool otherSingle = merged == psSinglePage && FPageRequest.GetPageRequested() != given;
        const bool otherThanFirst = merged == psFirstPage && given != 1;
        if (otherSingle || otherThanFirst) {
            const int32_t mergedPage = requestedPageOf(FPageRequest);
            FPageRequest.SetPageList({QString::number(mergedPage), QString::number(given)});
            FPageRequest.SetPageSetting(psPageList);
        } else if (merged == psPageList && !FPageRequest.GetPageList().contains(QString::number(given))) {
            FPageRequest.PageList().append(QString::number(given));
        }
        break;
    }
    case psNone:
        break;
    default:
        FPageRequest.SetPageSetting(psAll);
        break;
    }
}

bool TppPublisher::deliverCached(int32_t aAbsolutePageNo)
{
    // Read through GetPageFromCache, so the page carries settled counts before devices see it.
    TppPage *page = GetPageFromCache(aAbsolutePageNo);
    if (!page)
        return false;
    // The cached page is handed out as it is: devices that keep a page copy it themselves.
    ReceivePage(*page);
    return true;
}

bool TppPublisher::serveFromCache()
{
    if (!FCachePages)
        return false;
    // FReadingCache keeps ReceivePage from caching the pages being replayed; Replaying clears the
    // flag on every return path.
    FReadingCache = true;
    struct Replaying {
        bool &flag;
        ~Replaying() { flag = false; }
    } replaying{FReadingCache};

    switch (FPageRequest.GetPageSetting()) {
    case psAll: {
        if (!FReportCompleted || FPageCache.empty())
            return false;
        // A one-pass run sent its first pages before their count was known; read through
        // GetPage, the first page carries the report's final count.
        const int32_t count = GetPage(0)->GetAbsolutePageCount();
        // Serves only when the number of cached pages matches the report's count. For example, 12
        // counted but 10 cached falls back to generation.
        if (GetPageCount() != count)
            return false;
        for (int32_t no = 1; no <= count; ++no)
            deliverCached(no);
        return true;
    }
    case psPageList: {
        // A list that runs to the last page is served only by a cache that holds the report whole.
        const int32_t from = FPageRequest.GetPagesFrom();
        // Example: the list {"2","4"} with PagesFrom 7 in a completed 10-page report delivers 2
        // and 4, then 7 through 10.
        if (from > 0 && (!FReportCompleted || GetPageCount() != FAbsolutePageCount))
            return false;
        const QStringList pages = FPageRequest.GetPageList();
        bool all = true;
        for (const QString &entry : pages)
            all = deliverCached(entry.toInt()) && all;
        // The from > 0 test keeps the loop from running when the list has no open end.
        for (int32_t no = from; from > 0 && no <= FAbsolutePageCount; ++no)
            all = deliverCached(no) && all;
        return all;
    }
    case psSinglePage:
        return deliverCached(FPageRequest.GetPageRequested());
    case psFirstPage:
        return deliverCached(1);
    case psLastPage:
        // The last page's number is known only once the report has completed.
        return FReportCompleted && deliverCached(FAbsolutePageCount);
    case psIncremental: {
        const int32_t first = FPageRequest.GetPageRequested();
        const int32_t increment = FPageRequest.GetPageIncrement();
        int32_t no = first;
        bool sawLast = false;
        // Example: a request for page 5 with increment 3 and pages 5 and 6 cached delivers both,
        // stops at 7, sets PageRequested to 7 and answers false. If page 6 was the last page, it
        // answers true. An increment of 0 or less runs no turn and answers true.
        while (no - first < increment) {
            const TppPage *page = findPage(FPageCache, no);
            if (!page)
                break;
            sawLast = sawLast || page->GetLastPage();
            deliverCached(no);
            ++no;
        }
        if (sawLast || no - first >= increment)
            return true;
        // Generation continues from the first page the cache does not hold.
        FPageRequest.SetPageRequested(no);
        return false;
    }
    default:
        return false;
    }
}

void TppPublisher::ReceivePage(TppPage &aPage)
{
    // Only final pages that are not calculation passes are cached, and replayed pages are not
    // cached again.
    if (FCachePages && !FReadingCache && aPage.GetFinal() && !aPage.GetCalculation())
        cachePage(aPage);
    broadcast(true, [&aPage](TppDevice *d) { d->ReceivePage(aPage); });
    // Recomputed on every page against the merged request, so a later page can also clear it.
    FPageRequestsGranted = ppAllPagesReceived(FPageRequest, aPage);
    // The first page flagged last fixes the report's absolute page count.
    if (!FReportCompleted && aPage.GetLastPage()) {
        FReportCompleted = true;
        FAbsolutePageCount = aPage.GetAbsolutePageNo();
    }
    // Event 99 carries the page as "Page" and is sent after the devices have received it.
    TppParameterList params;
    params.Add(QStringLiteral("Page"), &aPage);
    SendEventNotify(this, ppev::PublisherReceivePage, &params);
}

void TppPublisher::cachePage(const TppPage &aPage)
{
    // The cache keeps its own copy; the source page is left as the caller has it.
    auto copy = std::make_unique<TppPage>();
    copy->Assign(aPage);
    copy->SetCalculation(false);
    const int32_t no = copy->GetAbsolutePageNo();
    auto it = std::lower_bound(FPageCache.begin(), FPageCache.end(), no,
                               [](const std::unique_ptr<TppPage> &p, int32_t n) { return p->GetAbsolutePageNo() < n; });
    // A page with the same number replaces the entry, keeping one page per number and the order
    // sorted.
    if (it != FPageCache.end() && (*it)->GetAbsolutePageNo() == no)
        *it = std::move(copy);
    else
        FPageCache.insert(it, std::move(copy));
    // FCountFloor keeps the highest absolute count seen, and each control group break keeps its
    // highest page count. For example, page 1 cached with count 1 and later page 3 with count 3
    // raises the floor to 3.
    FCountFloor = std::max(FCountFloor, aPage.GetAbsolutePageCount());
    int32_t &groupCount = FGroupPageCounts[aPage.GetControlGroupBreakNo()];
    groupCount = std::max(groupCount, aPage.GetPageCount());
}

TppPage *TppPublisher::settled(TppPage *aPage) const
{
    // Pages already at the floor are returned untouched. Others are raised in place to the floor
    // and to their group's count, then their updateable commands are refreshed.
    if (!aPage || aPage->GetAbsolutePageCount() >= FCountFloor)
        return aPage;
    aPage->SetAbsolutePageCount(FCountFloor);
    const int32_t groupCount = FGroupPageCounts.value(aPage->GetControlGroupBreakNo(), 0);
    if (aPage->GetPageCount() < groupCount)
        aPage->SetPageCount(groupCount);
    if (aPage->HasUpdateables())
        aPage->Update(nullptr);
    return aPage;
}

TppPage *TppPublisher::GetPage(int aIndex) const
{
    // at throws std::out_of_range for an index outside the cache.
    return settled(FPageCache.at(static_cast<size_t>(aIndex)).get());
}

void TppPublisher::Reset()
{
    // The cache and merged request are cleared before event 109 goes out.
    Clear();
    resetRequest();
    SendEventNotify(this, ppev::PublisherReset);
}

void TppPublisher::Clear()
{
    FReportCompleted = false;
    FAbsolutePageCount = 0;
    FPageRequestsGranted = false;
    FPageCache.clear();
    FCountFloor = 0;
    FGroupPageCounts.clear();
}

TppPage *TppPublisher::GetPageFromCache(int32_t aAbsolutePageNo) const
{
    return settled(const_cast<TppPage *>(findPage(FPageCache, aAbsolutePageNo)));
}

bool TppPublisher::PagesEqual(const TppPublisher &aPublisher) const
{
    if (!FCachePages || !aPublisher.FCachePages)
        throw EPrintError(QStringLiteral("TppPublisher.PagesEqual: Cache pages must be set to true."));
    // Comparing sizes first keeps GetPage(i) on the other publisher within range.
    if (FPageCache.size() != aPublisher.FPageCache.size())
        return false;
    for (int i = 0; i < GetPageCount(); ++i)
        if (!GetPage(i)->EqualTo(*aPublisher.GetPage(i)))
            return false;
    return true;
}

std::vector<TppDevice *> TppPublisher::devices() const
{
    // Returns a copy, so callers iterate without holding FLock while devices detach.
    std::lock_guard<std::mutex> guard(FLock);
    return FDevices;
}

int TppPublisher::GetDeviceCount() const
{
    std::lock_guard<std::mutex> guard(FLock);
    return static_cast<int>(FDevices.size());
}

TppDevice *TppPublisher::GetDevice(int aIndex) const
{
    std::lock_guard<std::mutex> guard(FLock);
    return FDevices.at(static_cast<size_t>(aIndex));
}

QString TppPublisher::GetPrintMessage() const
{
    // The first non-empty status, in attach order; devices lower in a stack are not consulted.
    for (const TppDevice *device : devices())
        if (!device->GetStatus().isEmpty())
            return device->GetStatus();
    return {};
}

void TppPublisher::SetPrintMessage(const QString &aMessage)
{
    for (TppDevice *device : devices())
        device->SetStatus(aMessage);
}

bool TppPublisher::OnlyScreenDevicesConnected() const
{
    const std::vector<TppDevice *> attached = devices();
    return std::all_of(attached.begin(), attached.end(), [](const TppDevice *d) {
        // Matched by class name, case-insensitively; with no devices attached the answer is true.
        const QString name = d->ClassName();
        return name.compare(QLatin1String("TppScreenDevice"), Qt::CaseInsensitive) == 0 ||
               name.compare(QLatin1String("TppScrollableScreenDevice"), Qt::CaseInsensitive) == 0;
    });
}

TppPublisher::Stack *TppPublisher::findStack(const QString &name)
{
    for (Stack &stack : FStacks)
        if (stack.name == name)
            return &stack;
    return nullptr;
}

bool TppPublisher::isStacked(const TppDevice *aDevice) const
{
    for (const Stack &stack : FStacks)
        if (std::find(stack.devices.begin(), stack.devices.end(), aDevice) != stack.devices.end())
            return true;
    return false;
}

void TppPublisher::AddDevice(TppDevice *aDevice)
{
    std::lock_guard<std::mutex> guard(FLock);
    // A null device, one already attached, or one held anywhere in a stack is ignored.
    if (!aDevice || std::find(FDevices.begin(), FDevices.end(), aDevice) != FDevices.end() || isStacked(aDevice))
        return;
    // Example: stackable A and B named "S". A is attached; adding B takes A out of FDevices,
    // pushes B and leaves the stack {A,B}, so only B receives broadcasts.
    if (aDevice->GetStackable()) {
        Stack *stack = findStack(aDevice->GetStackName());
        if (!stack)
            stack = &FStacks.emplace_back(Stack{aDevice->GetStackName(), {}});
        if (!stack->devices.empty())
            std::erase(FDevices, stack->devices.back());
        stack->devices.push_back(aDevice);
    }
    FDevices.push_back(aDevice);
    aDevice->FPublisher = this;
}

void TppPublisher::RemoveDevice(TppDevice *aDevice)
{
    if (!aDevice)
        return;
    std::unique_lock<std::mutex> guard(FLock);
    // Once detached the device may be freed: a call into it on another thread ends first.
    struct Wait {
        TppPublisher &publisher;
        std::unique_lock<std::mutex> &lock;
        const TppDevice *device;
        ~Wait() { publisher.waitForCalls(lock, device); }
    } wait{*this, guard, aDevice};
    for (auto stack = FStacks.begin(); stack != FStacks.end(); ++stack) {
        auto it = std::find(stack->devices.begin(), stack->devices.end(), aDevice);
        if (it == stack->devices.end())
            continue;
        // Removing the top device reattaches the one below it: stack {A,B} without B puts A back
        // in FDevices. Removing A leaves FDevices unchanged.
        const bool onTop = std::next(it) == stack->devices.end();
        stack->devices.erase(it);
        if (onTop) {
            std::erase(FDevices, aDevice);
            if (!stack->devices.empty())
                FDevices.push_back(stack->devices.back());
        }
        // An empty stack is dropped; the iterator is not used afterwards because the function
        // returns.
        if (stack->devices.empty())
            FStacks.erase(stack);
        aDevice->FPublisher = nullptr;
        return;
    }
    std::erase(FDevices, aDevice);
    aDevice->FPublisher = nullptr;
}

void ppRegisterPublisherClass()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // The relative classes are registered first, since TppPublisher is registered with
        // TppCommunicator as its parent.
        ppRegisterRelativeClasses();
        plat::ClassBuilder<TppPublisher>(QStringLiteral("TppPublisher"), QStringLiteral("TppCommunicator"))
            .Boolean(QStringLiteral("CachePages"), &TppPublisher::GetCachePages, &TppPublisher::SetCachePages)
            .Register();
    });
}
