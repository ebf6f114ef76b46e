#include "report/devices/ppPageCacheThread.h"

#include "report/engine/ppProd.h"
#include "report/engine/ppStopFlag.h"
#include "report/publish/ppDevice.h"
#include "report/publish/ppDrwCmdPage.h"

namespace {

// The plain device a batch attaches to the report's publisher. It sees first-pass pages too, so
// page 1 of a two-pass report can be shown while the report is still counting.
class TppBatchDevice : public TppDevice {
public:
    TppBatchDevice(const TppPageBatchRequest &request, const std::atomic<bool> &stop, TppPageBatchSink &sink)
        : FRequest(request), FStop(stop), FSink(sink)
    {
    }
    ~TppBatchDevice() override { BeforeDestruction(); }

    bool FinalPagesOnly() const override { return false; }

    void ReceivePage(TppPage &aPage) override
    {
        TppDevice::ReceivePage(aPage);
        if (FStop.load()) {
            if (!FCancelSent) {
                FCancelSent = true;
                FRequest.Report->Cancel();
            }
            return;
        }
        const bool requested = GetIsRequestedPage();
        if (aPage.GetFinal() && !aPage.GetCalculation()) {
            // Streamed once the screen has the page, while it shows it.
            if (requested)
                FSink.PageMade(FRequest, ppCachedPageInfo(aPage), [&aPage] { return aPage.SaveToBinary(); }, &aPage);
        } else if (requested && !FProvisionalSent && aPage.GetAbsolutePageNo() == 1 && aPage.GetDrawCommandCount() > 0) {
            FProvisionalSent = true;
            auto copy = std::make_shared<TppPage>();
            copy->Assign(aPage);
            FSink.ProvisionalPageMade(FRequest, std::move(copy));
        } else if (!aPage.GetFinal()) {
            // The first pass counts every page, asked for or not: how far it got.
            FSink.PageCalculated(FRequest, aPage.GetAbsolutePageNo(), aPage.GetDocumentName());
        }
    }

private:
    const TppPageBatchRequest &FRequest;
    const std::atomic<bool> &FStop;
    TppPageBatchSink &FSink;
    bool FProvisionalSent = false;
    bool FCancelSent = false;
};

void runReportBatch(const TppPageBatchRequest &aRequest, const std::atomic<bool> &aStop, TppPageBatchSink &aSink)
{
    TppProducer &report = *aRequest.Report;
    TppBatchDevice device(aRequest, aStop, aSink);
    if (aRequest.Kind == TppPageBatchRequest::bkAll) {
        device.SetPageSetting(psAll);
        device.PageRequest().SetPageIncrement(-1);
    } else {
        device.SetPageSetting(psIncremental);
        device.PageRequest().SetPageIncrement(aRequest.PageIncrement);
    }
    device.SetPageRequested(aRequest.PageRequested);
    // Window messages belong to the user-interface thread: never served from here.
    const bool processMessages = report.GetEnableProcessMessages();
    report.SetEnableProcessMessages(false);
    TppStopFlagScope stopFlag(aStop);
    struct Restore {
        TppProducer &report;
        TppBatchDevice &device;
        bool processMessages;
        ~Restore()
        {
            report.SetEnableProcessMessages(processMessages);
            device.SetPublisher(nullptr);
        }
    } restore{report, device, processMessages};
    try {
        device.SetPublisher(&report.Publisher());
        if (!aStop.load())
            device.MakePageRequest();
    } catch (...) {
        try {
            report.Cancel();
        } catch (...) {
            // The batch's own error is the one reported.
        }
        // A batch told to stop ends as a cancelled one, also when the stop reached it as an
        // error (its data gave up waiting for rows).
        if (aStop.load())
            return;
        throw;
    }
}

} // namespace

TppPageBatchRunner ppReportBatchRunner()
{
    return runReportBatch;
}

std::unique_ptr<TppPage> TppThreadedPageCache::GetPage(int32_t aPageNo) const
{
    std::optional<QByteArray> data = GetPageData(aPageNo);
    return data ? TppPage::LoadFromBinary(*data) : nullptr;
}

bool TppThreadedPageCache::GetPagesForRequest(TppPageRequest &aPageRequest, std::vector<std::unique_ptr<TppPage>> &aPages) const
{
    const std::unique_lock<std::mutex> lock = settled();
    return FFile.GetPagesForRequest(aPageRequest, aPages);
}
