// A report on a Letter page with quarter-inch margins (printable width 203200 microns) and a
// screen of 96 pixels per inch, for the tests of the report container, bands and components.
// The report counts its resets and lets a test mark it as printing.
#pragma once

#include "platform/graphics/Screen.h"
#include "report/engine/ppReport.h"
#include "report/model/ppBands.h"
#include "report/model/ppCtrls.h"

#include <gtest/gtest.h>

class TestReport : public TppReport {
public:
    using TppReport::TppReport;
    ~TestReport() override { BeforeDestruction(); }
    void Reset() override
    {
        ++resets;
        TppReport::Reset();
    }
    using TppReport::SetPrinting;
    int resets = 0;
};

// Letter paper with the same margin on every side.
inline void ppSetLetterPage(TppCustomReport &report, int32_t margin = 6350)
{
    TppPrinterSetup &setup = report.PrinterSetup();
    setup.SetmmPaperWidth(215900);
    setup.SetmmPaperHeight(279401);
    setup.SetmmMarginLeft(margin);
    setup.SetmmMarginRight(margin);
    setup.SetmmMarginTop(margin);
    setup.SetmmMarginBottom(margin);
}

// Records the numbered events a sender sends, and runs a hook for each.
class EventRecorder : public TppCommunicator {
public:
    explicit EventRecorder(std::initializer_list<int> events)
    {
        for (int e : events)
            AddEvent(e);
    }
    ~EventRecorder() override { BeforeDestruction(); }
    void EventNotify(TppCommunicator *sender, int eventID, TppParameterList *params) override
    {
        received.emplace_back(eventID, sender);
        if (hook)
            hook(eventID, params);
    }
    int count(int eventID) const
    {
        return static_cast<int>(std::count_if(received.begin(), received.end(), [&](auto &r) { return r.first == eventID; }));
    }
    std::vector<std::pair<int, TppCommunicator *>> received;
    std::function<void(int, TppParameterList *)> hook;
};

class ReportContainerFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        plat::SetScreenPixelsPerInch(96);
        ppRegisterReportClasses();
        ppSetLetterPage(*report);
    }
    void TearDown() override { plat::SetScreenPixelsPerInch(0); }

    template <class B>
    B *addBand()
    {
        return report->AddBand(std::make_unique<B>(&form));
    }

    plat::Component form;
    std::unique_ptr<TestReport> report = std::make_unique<TestReport>(&form);
};
