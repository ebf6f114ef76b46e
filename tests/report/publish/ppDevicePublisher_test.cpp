// The publisher between devices and the report: merging the waiting devices' requests into one,
// asking the report only for what the cache cannot serve, classifying each delivered page per
// device, and stacks of devices hiding each other from the broadcasts.
#include "support/recordingDevice.h"

#include "report/publish/ppDevicePublisher.h"
#include "report/publish/ppDeviceRegistry.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

// The report side of a publisher: a report of pageCount pages that generates from page 1 on every
// request, stopping once the merged request is granted (as a report's engine does).
class PageSource {
public:
    PageSource(TppPublisher &publisher, int32_t pageCount) : FPublisher(publisher), FPageCount(pageCount)
    {
        publisher.OnPageRequest = [this](TppPublisher *, TppPageRequest &request) {
            ++requests;
            lastRequest = request;
            generate();
        };
    }
    void generate()
    {
        for (int32_t no = 1; no <= FPageCount; ++no) {
            TppPage page;
            page.SetAbsolutePageNo(no);
            page.SetAbsolutePageCount(FPageCount);
            page.SetPageNo(no);
            page.SetPageCount(FPageCount);
            page.SetFinal(true);
            page.SetLastPage(no == FPageCount);
            FPublisher.ReceivePage(page);
            if (FPublisher.GetPageRequestsGranted())
                return;
        }
    }

    int requests = 0;
    TppPageRequest lastRequest;

private:
    TppPublisher &FPublisher;
    int32_t FPageCount;
};

struct DeviceAsks {
    TppPageSettingType setting;
    int32_t page = 1;
    TppPageRangeType range = prAll;
    QStringList list;
    int32_t pagesFrom = 0;
};

struct PublisherCase {
    const char *name;
    int32_t reportPages;
    bool cacheWarm; // an all-pages run has filled the cache and completed the report
    std::vector<DeviceAsks> devices;
    TppPageSettingType mergedSetting;
    QStringList mergedList;
    int reportAsked;
    std::vector<QList<int32_t>> requestedPages; // per device
};

class PublisherCases : public ::testing::TestWithParam<PublisherCase> {};

TEST_P(PublisherCases, MergesServesAndClassifies)
{
    const PublisherCase &c = GetParam();
    TppPublisher publisher;
    PageSource source(publisher, c.reportPages);
    if (c.cacheWarm) {
        publisher.SetCachePages(true);
        RecordingDevice warm;
        warm.SetPublisher(&publisher);
        warm.MakePageRequest();
        warm.SetPublisher(nullptr);
        ASSERT_TRUE(publisher.GetReportCompleted());
        source.requests = 0;
    }
    std::vector<std::unique_ptr<RecordingDevice>> devices;
    for (const DeviceAsks &asks : c.devices) {
        auto device = std::make_unique<RecordingDevice>();
        device->SetPageSetting(asks.setting);
        device->SetPageRequested(asks.page);
        device->PageRequest().SetPageRange(asks.range);
        device->SetPageList(asks.list);
        device->PageRequest().SetPagesFrom(asks.pagesFrom);
        device->SetPublisher(&publisher);
        devices.push_back(std::move(device));
    }

    devices.front()->MakePageRequest();

    EXPECT_EQ(source.requests, c.reportAsked);
    if (c.reportAsked > 0) {
        EXPECT_EQ(source.lastRequest.GetPageSetting(), c.mergedSetting);
        EXPECT_EQ(source.lastRequest.GetPageList(), c.mergedList);
    }
    for (size_t i = 0; i < devices.size(); ++i)
        EXPECT_EQ(devices[i]->requestedPages(), c.requestedPages[i]) << "device " << i;
}

INSTANTIATE_TEST_SUITE_P(
    Publisher, PublisherCases,
    ::testing::Values(
        PublisherCase{"SinglePagesMergeIntoOneList", 8, false, {{psSinglePage, 3}, {psSinglePage, 5}}, psPageList,
                      {"3", "5"}, 1, {{3}, {5}}},
        PublisherCase{"AllPagesAbsorbsASinglePage", 4, false, {{psAll}, {psSinglePage, 2}}, psAll, {}, 1,
                      {{1, 2, 3, 4}, {2}}},
        PublisherCase{"PageBeyondTheEndDropsToTheLastPage", 8, false, {{psSinglePage, 9}}, psSinglePage, {}, 1, {{8}}},
        PublisherCase{"EvenPagesOnly", 4, false, {{psAll, 1, prEvenPages}}, psAll, {}, 1, {{2, 4}}},
        PublisherCase{"LastPageComesFromTheCache", 8, true, {{psLastPage}}, psLastPage, {}, 0, {{8}}},
        PublisherCase{"CachedListIsServedWithoutTheReport", 8, true, {{psSinglePage, 2}, {psSinglePage, 7}}, psPageList,
                      {}, 0, {{2}, {7}}},
        // A list that runs to the last page: from the report, or from a cache that holds it whole.
        PublisherCase{"OpenListToTheEnd", 8, false, {{psPageList, 1, prOddPages, {"2"}, 5}}, psPageList, {"2"}, 1,
                      {{5, 7}}},
        PublisherCase{"OpenListFromTheCache", 8, true, {{psPageList, 1, prAll, {"2"}, 6}}, psPageList, {}, 0,
                      {{2, 6, 7, 8}}}),
    [](const ::testing::TestParamInfo<PublisherCase> &info) { return std::string(info.param.name); });

TEST(Publisher, OddAndEvenFilterKeepsDeliveringTheOtherPages)
{
    TppPublisher publisher;
    PageSource source(publisher, 4);
    RecordingDevice device;
    device.PageRequest().SetPageRange(prEvenPages);
    device.SetPublisher(&publisher);
    device.MakePageRequest();
    EXPECT_EQ(device.receivedPages(), (QList<int32_t>{1, 2, 3, 4}));
    EXPECT_EQ(device.jobLog, (QStringList{"start", "end"}));
}

TEST(Publisher, FinalPagesOnlyDeviceSeesFirstPassPagesAsMessages)
{
    TppPublisher publisher;
    RecordingDevice finalOnly, everyPage;
    everyPage.finalPagesOnly = false;
    finalOnly.SetPublisher(&publisher);
    everyPage.SetPublisher(&publisher);
    TppPage firstPass;
    firstPass.SetAbsolutePageNo(1);
    publisher.ReceivePage(firstPass);
    ASSERT_EQ(finalOnly.received.size(), 1u);
    EXPECT_TRUE(finalOnly.received[0].message);
    EXPECT_FALSE(everyPage.received[0].message);
    // Neither stopped waiting on a page that was not final.
    EXPECT_TRUE(finalOnly.GetWaitingForPage());
}

TEST(Publisher, StackedDeviceHidesTheOneBelowUntilDetached)
{
    TppPublisher publisher;
    RecordingDevice first, second, plain;
    for (RecordingDevice *d : {&first, &second}) {
        d->SetStackable(true);
        d->SetStackName(QStringLiteral("printers"));
    }
    plain.SetPublisher(&publisher);
    first.SetPublisher(&publisher);
    second.SetPublisher(&publisher);
    EXPECT_EQ(publisher.GetDeviceCount(), 2);
    publisher.StartJob();
    EXPECT_TRUE(first.jobLog.isEmpty());
    EXPECT_EQ(second.jobLog, QStringList{"start"});
    // Stacking is fixed while attached.
    second.SetStackable(false);
    EXPECT_TRUE(second.GetStackable());

    second.SetPublisher(nullptr);
    publisher.StartJob();
    EXPECT_EQ(first.jobLog, QStringList{"start"});
    EXPECT_EQ(publisher.GetDevice(1), &first);
    // Attaching a device that is already attached changes nothing.
    first.SetPublisher(&publisher);
    EXPECT_EQ(publisher.GetDeviceCount(), 2);
}

TEST(Publisher, DevicesForgetADestroyedPublisherAndAPublisherForgetsDestroyedDevices)
{
    RecordingDevice survivor;
    {
        TppPublisher publisher;
        survivor.SetPublisher(&publisher);
        {
            RecordingDevice gone;
            gone.SetPublisher(&publisher);
        }
        EXPECT_EQ(publisher.GetDeviceCount(), 1);
    }
    EXPECT_EQ(survivor.GetPublisher(), nullptr);
}

TEST(Publisher, CacheHoldsOneCopyOfEachFinalPageWithTheCountRaised)
{
    TppPublisher publisher;
    publisher.SetCachePages(true);
    for (int32_t no = 1; no <= 3; ++no) {
        TppPage page;
        page.SetAbsolutePageNo(no);
        page.SetAbsolutePageCount(no); // a one-pass report learns the count as it goes
        page.SetFinal(true);
        page.SetLastPage(no == 3);
        publisher.ReceivePage(page);
    }
    TppPage calculation;
    calculation.SetAbsolutePageNo(4);
    calculation.SetCalculation(true);
    calculation.SetFinal(true);
    publisher.ReceivePage(calculation);

    ASSERT_EQ(publisher.GetPageCount(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(publisher.GetPage(i)->GetAbsolutePageCount(), 3) << "page " << i + 1;
    EXPECT_EQ(publisher.GetPageFromCache(4), nullptr);
    EXPECT_EQ(publisher.GetAbsolutePageCount(), 3);
    publisher.Reset();
    EXPECT_EQ(publisher.GetPageCount(), 0);
    EXPECT_FALSE(publisher.GetReportCompleted());
}

TEST(Publisher, BroadcastReleasesItsLockWhenADeviceFails)
{
    TppPublisher publisher;
    RecordingDevice device;
    device.OnStartJob = [](TppDevice *) { throw EPrintError(QStringLiteral("printer jammed")); };
    device.SetPublisher(&publisher);
    EXPECT_THROW(publisher.StartJob(), EPrintError);
    // Another thread could not take the lock if the failure had kept it.
    std::thread other([&] { publisher.ResetDevices(); });
    other.join();
    EXPECT_TRUE(device.GetWaitingForPage());
}

// The report generates on a worker while the user-interface thread attaches and detaches devices.
// A device is called with the lock released: from inside its call it attaches another device (the
// new one is reached by the same broadcast) and the other thread reads the device list meanwhile.
// A detach from the other thread during the call waits for the call to end (a device that is
// freed once detached is never called afterwards).
TEST(Publisher, DevicesRunWithoutTheLockAndADetachWaitsForTheCallIntoTheDevice)
{
    TppPublisher publisher;
    PageSource source(publisher, 1);
    RecordingDevice late;
    RecordingDevice slow;
    std::atomic<bool> inCall{false}, release{false}, detached{false};
    slow.afterPage = [&](TppPage &) {
        late.SetPublisher(&publisher);
        inCall = true;
        while (!release.load())
            std::this_thread::yield();
        EXPECT_FALSE(detached.load()) << "the device was detached while it was being called";
    };
    slow.SetPublisher(&publisher);
    std::thread worker([&] { slow.MakePageRequest(); });
    while (!inCall.load())
        std::this_thread::yield();
    EXPECT_EQ(publisher.GetDeviceCount(), 2);
    std::thread detach([&] {
        slow.SetPublisher(nullptr);
        detached = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(detached.load());
    release = true;
    detach.join();
    worker.join();
    EXPECT_EQ(late.receivedPages(), QList<int32_t>{1});
    EXPECT_EQ(publisher.GetDeviceCount(), 1);
}

class DrawingDevice : public RecordingDevice {
public:
    bool Draw(TppDrawCommand *aDrawCommand) override
    {
        drawn << aDrawCommand->GetLeft();
        return true;
    }
    QList<int32_t> drawn;
};

TEST(Device, DrawPageSkipsCommandsStartingBeyondThePaper)
{
    TppPage page;
    const int32_t width = page.GetPageDef().mmWidth;
    for (int32_t left : {0, width, width + 1}) {
        auto command = std::make_unique<TppDrawCommand>();
        command->SetLeft(left);
        page.AddDrawCommand(std::move(command));
    }
    DrawingDevice device;
    device.DrawPage(page);
    EXPECT_EQ(device.drawn, (QList<int32_t>{0, width}));
}

TEST(DeviceRegistry, FindsClassesWhateverTheLetterCase)
{
    TppDeviceClass screen{QStringLiteral("Screen"), QStringLiteral("RecordingDevice"), false,
                          [](plat::Component *owner) { return std::make_unique<RecordingDevice>(owner); }};
    ppRegisterDevice(&screen);
    ppRegisterDevice(&screen);
    QStringList names;
    ppGetDeviceClasses(names);
    EXPECT_EQ(names.count(QStringLiteral("Screen")), 1);
    EXPECT_EQ(ppDeviceClassForName(QStringLiteral("screen")), &screen);
    EXPECT_EQ(ppDeviceClassForName(QStringLiteral("Fax")), nullptr);
    ppUnRegisterDevice(&screen);
    EXPECT_EQ(ppDeviceClassForName(QStringLiteral("Screen")), nullptr);
}

} // namespace
