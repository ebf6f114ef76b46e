// TppPublisher: the switchboard between a report's page generation and its output devices. Devices
// attach themselves (AddDevice, through TppDevice::SetPublisher) and ask for pages; the publisher
// merges the requests of the waiting devices into one, serves what it can from its page cache and
// asks the report for the rest through OnPageRequest. The report hands every finished page to
// ReceivePage, which caches it and delivers it to every waiting device.
//
// The report is reached only through OnPageRequest (the report sets it to its own RequestPage):
// the publisher knows nothing else of the report it publishes for.
//
// Pages: ReceivePage gets the engine's working page by reference; the cache keeps one copy of each
// final page (the engine refills its working page for the next one) and delivers cached pages by
// reference when it replays them, so a device sees each page once and copies it only if it keeps
// it.
//
// Threads: the report may generate on a worker thread while the user-interface thread attaches,
// detaches or queries devices. The device list changes, and is read, only under the publisher's
// lock; devices are never called with it held, so a device may cancel the run, attach or detach
// from inside a call. A device detached on one thread while another thread is inside a call to
// it is detached at once, and RemoveDevice returns when that call has ended, so the device may be
// freed then. Reading the page cache takes no lock; only one publication runs at a time.
#pragma once

#include "report/base/ppRelatv.h"
#include "report/publish/ppDevicePageRequest.h"

#include <QHash>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class TppDevice;
class TppPage;

class TppPublisher : public TppCommunicator {
public:
    using TPageRequestEvent = std::function<void(TppPublisher *sender, TppPageRequest &aPageRequest)>;

    explicit TppPublisher(plat::Component *owner = nullptr);
    ~TppPublisher() override;

    // Broadcasts of the job hooks. CancelJob reaches only devices still waiting for a page;
    // EndJob ends the publication and prepares a fresh merged request for the next one.
    void StartJob();
    void EndJob();
    void CancelJob();
    void ResetDevices();

    // One publication: collects the waiting devices' requests, serves what the cache holds and
    // otherwise fires OnPageRequest with the merged request (generation runs inside it).
    void Publish();
    // Merges one device's request into the publication's request.
    void RequestPage(const TppPageRequest &aPageRequest);
    // A finished page from the report: cached (final pages, when caching), delivered to every
    // waiting device, and the report counted complete after its last page.
    void ReceivePage(TppPage &aPage);

    // Forgets the pages and the report's completion; Reset also restarts the merged request and
    // announces it (event 109).
    void Reset();
    void Clear();

    bool GetCachePages() const { return FCachePages; }
    void SetCachePages(bool value) { FCachePages = value; }
    // The cached pages in page-number order. A page cached before the report's page count grew
    // shows the grown count (and its group's grown page count) when it is read.
    int GetPageCount() const { return static_cast<int>(FPageCache.size()); }
    TppPage *GetPage(int aIndex) const;
    TppPage *GetPageFromCache(int32_t aAbsolutePageNo) const;
    // Compares the cached pages of two publishers (regression checks); both must cache pages.
    bool PagesEqual(const TppPublisher &aPublisher) const;

    // The first non-empty device status, and setting every device's status.
    QString GetPrintMessage() const;
    void SetPrintMessage(const QString &aMessage);
    // True when every attached device is a screen preview device (also for none).
    bool OnlyScreenDevicesConnected() const;

    // Attaching: a stackable device hides the device under it in its stack from the broadcasts
    // until it is detached again. A device already attached or stacked is not attached twice.
    void AddDevice(TppDevice *aDevice);
    void RemoveDevice(TppDevice *aDevice);
    int GetDeviceCount() const;
    TppDevice *GetDevice(int aIndex) const;

    int32_t GetAbsolutePageCount() const { return FAbsolutePageCount; }
    bool GetReportCompleted() const { return FReportCompleted; }
    bool GetPageRequestsGranted() const { return FPageRequestsGranted; }
    bool GetGeneratingPages() const { return FGeneratingPages; }
    bool GetRequestingPages() const { return FRequestingPages; }
    bool GetReadingCache() const { return FReadingCache; }
    bool GetFirstPageRequest() const { return FFirstPageRequest; }
    // The merged request of the current publication.
    const TppPageRequest &PageRequest() const { return FPageRequest; }

    TPageRequestEvent OnPageRequest;

protected:
    void Destroying() override;

private:
    struct Stack {
        QString name;
        std::vector<TppDevice *> devices; // bottom first; the last is on top
    };

    // A call into a device by a broadcast, and the thread making it.
    struct Call {
        const TppDevice *device;
        std::thread::id thread;
        bool operator==(const Call &) const = default;
    };
    // Runs the action on every active device (and only waiting ones when asked), in list order.
    template <class Action>
    void broadcast(bool waitingOnly, Action action);
    // Waits (FLock held through aLock) until no other thread is inside a call to the device.
    void waitForCalls(std::unique_lock<std::mutex> &aLock, const TppDevice *aDevice);
    // A copy of the attached devices.
    std::vector<TppDevice *> devices() const;
    // Serves the merged request from the cache; true when it is granted.
    bool serveFromCache();
    bool deliverCached(int32_t aAbsolutePageNo);
    void cachePage(const TppPage &aPage);
    // Brings a cached page's counts up to the highest counts received since it was cached.
    TppPage *settled(TppPage *aPage) const;
    Stack *findStack(const QString &name);
    bool isStacked(const TppDevice *aDevice) const;
    void resetRequest();

    int32_t FAbsolutePageCount = 0;
    bool FCachePages = false;
    std::vector<TppDevice *> FDevices; // not owned
    bool FFirstPageRequest = false;
    std::vector<Stack> FStacks;
    std::vector<std::unique_ptr<TppPage>> FPageCache; // sorted by absolute page number
    // The highest AbsolutePageCount cached, and the highest PageCount per controlling group break:
    // pages cached earlier are raised to them when read, so a report whose count grows with every
    // page does not rewrite every earlier page on each new one.
    int32_t FCountFloor = 0;
    QHash<int32_t, int32_t> FGroupPageCounts;
    TppPageRequest FPageRequest;
    bool FPageRequestsGranted = false;
    bool FReadingCache = false;
    bool FReportCompleted = false;
    bool FRequestingPages = false;
    bool FGeneratingPages = false;
    // Guards FDevices, FStacks and FCalls; never held while a device runs.
    mutable std::mutex FLock;
    std::condition_variable FCallEnded;
    std::vector<Call> FCalls;
};

// Registers TppPublisher with the class registry, once.
void ppRegisterPublisherClass();
