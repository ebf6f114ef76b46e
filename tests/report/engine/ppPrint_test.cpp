// The report's print flow: which path Print takes for a device name, the devices it makes and
// feeds, cancelling a run, errors inside generation reaching the caller, the no-data rule and the
// page limit. A small page producer stands in for the engine behind the report's engine interface.
#include "support/recordingDevice.h"
#include "support/windowlessPreviewer.h"

#include "report/base/ppLanguage.h"
#include "report/engine/ppReport.h"
#include "report/publish/ppDeviceRegistry.h"
#include "report/publish/ppForms.h"

#include <gtest/gtest.h>
#include <stdexcept>

namespace {

// Generates pageCount one-pass pages from page 1 whatever the request, checking the stop flag
// before each page; failAt makes generation of that page fail, the way a band's error reaches
// the report.
class PageProducer : public TppCustomEngine {
public:
    explicit PageProducer(TppCustomReport &report) : FReport(report) {}
    ~PageProducer() override { BeforeDestruction(); }

    void RequestPage(const TppPageRequest &) override
    {
        if (GetPrinting())
            return;
        SetPrinting(true);
        SetStopPrinting(false);
        SetGenerateCompleted(false);
        SetEngineState(ppEngineState(esInitialized));
        FLimitReached = false;
        for (int32_t no = 1; no <= pageCount && !GetStopPrinting(); ++no) {
            if (no == failAt) {
                try {
                    throw std::runtime_error("Disk full");
                } catch (const std::exception &e) {
                    FReport.RaiseException(e);
                }
            }
            SetAbsolutePageNo(no);
            SetAbsolutePageCount(no);
            FPage.SetAbsolutePageNo(no);
            FPage.SetAbsolutePageCount(pageCount);
            FPage.SetFinal(true);
            FPage.SetLastPage(no == pageCount);
            if (OnPageEnd)
                OnPageEnd(this);
            FPage.SetLastPage(FPage.GetLastPage() || FLimitReached);
            if (OnPageSent)
                OnPageSent(this);
            if (FLimitReached)
                break;
        }
        SetGenerateCompleted(!GetStopPrinting());
        SetPrinting(false);
    }
    void Reset() override
    {
        if (GetPrinting())
            return;
        ++resets;
        SetAbsolutePageNo(0);
        SetAbsolutePageCount(0);
        SetEngineState(0);
    }
    void PageLimitReached() override { FLimitReached = true; }
    TppPage *GetPage() const override { return const_cast<TppPage *>(&FPage); }

    int32_t pageCount = 3;
    int32_t failAt = 0;
    int resets = 0;

private:
    TppCustomReport &FReport;
    TppPage FPage;
    bool FLimitReached = false;
};

// A preview window without a window: it counts how often it was made, activates when shown
// modally and ends with the result it was given when closed.
class CountingPreviewer : public fvtest::WindowlessPreviewer {
public:
    static inline int created = 0;
    CountingPreviewer() : fvtest::WindowlessPreviewer(mrNone) { ++created; }
    void Close() override
    {
        if (OnClose)
            OnClose(this);
    }
};

// A preview window without a window that closes itself once shown; it logs when it is made and
// freed, and may have the report prepare the next window while its modal loop still runs (as a
// timer firing then would).
class ClosingPreviewer : public fvtest::WindowlessPreviewer {
public:
    static inline QStringList events;
    static inline int made = 0;
    static inline TppProducer *prepareWhileShown = nullptr;
    ClosingPreviewer() : FNo(++made) { events << QStringLiteral("made %1").arg(FNo); }
    ~ClosingPreviewer() override { events << QStringLiteral("freed %1").arg(FNo); }
    TppModalResult ShowModal() override
    {
        const TppModalResult result = fvtest::WindowlessPreviewer::ShowModal();
        if (OnClose)
            OnClose(this);
        if (prepareWhileShown)
            prepareWhileShown->PreparePreviewForm();
        events << QStringLiteral("loop of %1 ends").arg(FNo);
        return result;
    }

private:
    const int FNo;
};

class PrintFlow : public ::testing::Test {
protected:
    void SetUp() override
    {
        ppRegisterDevice(&FScreen);
        ppRegisterDevice(&FPrinter);
        ppRegisterForm(QStringLiteral("TppCustomPreviewer"), [] { return std::make_unique<CountingPreviewer>(); });
        CountingPreviewer::created = 0;
        report = std::make_unique<TppReport>();
        auto producer = std::make_unique<PageProducer>(*report);
        engine = producer.get();
        report->SetEngine(std::move(producer));
        report->AfterPrint = [this](TppProducer *) { log << QStringLiteral("AfterPrint"); };
        report->OnCancel = [this](TppProducer *) { log << QStringLiteral("OnCancel"); };
    }
    void TearDown() override
    {
        report.reset();
        ppUnRegisterForm(QStringLiteral("TppCustomPreviewer"));
        ppUnRegisterDevice(&FPrinter);
        ppUnRegisterDevice(&FScreen);
    }

    std::unique_ptr<TppReport> report;
    PageProducer *engine = nullptr;
    QStringList log;
    // What the printer device made for the run saw; the report frees the device after the run.
    QList<int32_t> printed;
    QStringList printerJobs;
    std::function<void(TppPage &)> onPrinterPage;

private:
    std::unique_ptr<TppDevice> makePrinter(plat::Component *owner)
    {
        auto device = std::make_unique<RecordingDevice>(owner);
        RecordingDevice *d = device.get();
        d->afterPage = [this](TppPage &page) {
            printed << page.GetAbsolutePageNo();
            if (onPrinterPage)
                onPrinterPage(page);
        };
        d->OnStartJob = [this](TppDevice *) { printerJobs << QStringLiteral("start"); };
        d->OnEndJob = [this](TppDevice *) { printerJobs << QStringLiteral("end"); };
        d->OnCancelJob = [this](TppDevice *) { printerJobs << QStringLiteral("cancel"); };
        return device;
    }
    TppDeviceClass FScreen{QStringLiteral("Screen"), QStringLiteral("RecordingDevice"), false,
                           [](plat::Component *owner) { return std::make_unique<RecordingDevice>(owner); }};
    TppDeviceClass FPrinter{QStringLiteral("Printer"), QStringLiteral("RecordingDevice"), false,
                            [this](plat::Component *owner) { return makePrinter(owner); }};
};

TEST_F(PrintFlow, DeviceTypeTakesOnlyRegisteredNames)
{
    struct Case {
        const char *set;
        const char *expected;
    };
    for (const Case &c : {Case{"Printer", "Printer"}, Case{"screen", "screen"}, Case{"Fax", "screen"}}) {
        report->SetDeviceType(QString::fromLatin1(c.set));
        EXPECT_EQ(report->GetDeviceType(), QString::fromLatin1(c.expected)) << c.set;
    }
}

TEST_F(PrintFlow, LowerCaseScreenTakesThePrinterPath)
{
    report->SetDeviceType(QStringLiteral("screen"));
    report->Print();
    EXPECT_EQ(CountingPreviewer::created, 0);
    EXPECT_EQ(printed, (QList<int32_t>{1, 2, 3}));
    EXPECT_EQ(printerJobs, (QStringList{"start", "end"}));
    EXPECT_EQ(log, QStringList{"AfterPrint"});
    // The run is over and its devices are gone from the publisher.
    EXPECT_FALSE(report->GetProducing());
    EXPECT_EQ(report->Publisher().GetDeviceCount(), 0);
}

TEST_F(PrintFlow, ExactScreenOpensThePreviewOnce)
{
    report->SetModalPreview(false);
    report->Print();
    report->Print();
    EXPECT_EQ(CountingPreviewer::created, 1);
    EXPECT_TRUE(report->GetProducing());
    EXPECT_TRUE(printed.isEmpty());
    // AfterPrint waits for the window to close.
    EXPECT_TRUE(log.isEmpty());
}

// The window built ahead for the next run takes the place of the closed one: that one is freed
// first (what it leaves, its worker, is there for the new one), but never while its modal loop
// is still on the stack.
TEST_F(PrintFlow, TheNextWindowBuiltAheadReplacesTheClosedOne)
{
    ppRegisterForm(QStringLiteral("TppCustomPreviewer"), [] { return std::make_unique<ClosingPreviewer>(); });
    ClosingPreviewer::events.clear();
    ClosingPreviewer::made = 0;
    ClosingPreviewer::prepareWhileShown = report.get();
    report->Print();
    EXPECT_EQ(ClosingPreviewer::events, (QStringList{"made 1", "made 2", "loop of 1 ends"}));

    ClosingPreviewer::events.clear();
    ClosingPreviewer::prepareWhileShown = nullptr;
    report->Print(); // in window 2
    report->PreparePreviewForm();
    EXPECT_EQ(ClosingPreviewer::events, (QStringList{"freed 1", "loop of 2 ends", "freed 2", "made 3"}));
}

TEST_F(PrintFlow, ErrorInModalPreviewIsRaisedAfterTheWindowClosed)
{
    engine->failAt = 1;
    EXPECT_THROW(report->Print(), EPrintError);
    EXPECT_EQ(CountingPreviewer::created, 1);
    EXPECT_EQ(log, (QStringList{"OnCancel", "AfterPrint"}));
    EXPECT_FALSE(report->GetProducing());
    EXPECT_EQ(report->GetPreviewForm(), nullptr);
}

TEST_F(PrintFlow, CancelMidRunStopsGenerationAndCancelsTheJob)
{
    engine->pageCount = 5;
    report->SetDeviceType(QStringLiteral("Printer"));
    onPrinterPage = [this](TppPage &page) {
        if (page.GetAbsolutePageNo() == 2)
            report->Cancel();
    };
    report->Print();
    EXPECT_EQ(printed, (QList<int32_t>{1, 2}));
    EXPECT_EQ(printerJobs, (QStringList{"start", "cancel"}));
    EXPECT_TRUE(log.contains(QStringLiteral("OnCancel")));
    EXPECT_FALSE(report->GetProducing());
}

TEST_F(PrintFlow, ErrorInsideGenerationReachesTheCallerWithItsCause)
{
    engine->failAt = 2;
    report->SetDeviceType(QStringLiteral("Printer"));
    try {
        report->Print();
        FAIL() << "no error";
    } catch (const EPrintError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Cannot generate report.\n\nDisk full"));
        EXPECT_EQ(e.Message(), ppLoadStr(1023) + QStringLiteral("\n\nDisk full"));
    }
    EXPECT_EQ(printed, QList<int32_t>{1});
    // The job is cancelled (by the error, and by the run stopping on it), never ended.
    EXPECT_EQ(printerJobs.first(), QStringLiteral("start"));
    EXPECT_TRUE(printerJobs.contains(QStringLiteral("cancel")));
    EXPECT_FALSE(printerJobs.contains(QStringLiteral("end")));
    EXPECT_FALSE(report->GetProducing());
    EXPECT_EQ(report->Publisher().GetDeviceCount(), 0);
    EXPECT_FALSE(engine->GetPrinting());
}

TEST_F(PrintFlow, EmptyReportIsCancelledOnlyWithBlankPage)
{
    struct Case {
        TppNoDataBehaviorType behavior;
        QStringList jobs;
        bool cancelled;
    };
    for (const Case &c : {Case{ndBlankPage, {"start", "cancel"}, true}, Case{ndBlankReport, {"start", "end"}, false}}) {
        printerJobs.clear();
        log.clear();
        engine->pageCount = 0;
        report->SetNoDataBehaviors(ppNoData(c.behavior));
        report->SetDeviceType(QStringLiteral("Printer"));
        report->Print();
        EXPECT_TRUE(printed.isEmpty());
        EXPECT_EQ(printerJobs, c.jobs) << c.behavior;
        EXPECT_EQ(log.contains(QStringLiteral("OnCancel")), c.cancelled) << c.behavior;
    }
}

TEST_F(PrintFlow, PageLimitMakesItsPageTheLast)
{
    engine->pageCount = 10;
    report->SetPageLimit(3);
    report->SetDeviceType(QStringLiteral("Printer"));
    report->Print();
    EXPECT_EQ(printed, (QList<int32_t>{1, 2, 3}));
    EXPECT_EQ(printerJobs, (QStringList{"start", "end"}));
}

} // namespace
