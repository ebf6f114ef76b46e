/*
 * Runs the detail band's per-record loop through the band engine's hooks. BeforeObjectGenerate
 * brings the data to the current record. AfterPrint counts the prints of a record up to
 * BandsPerRecord, then traverses to the next record. It also marks the band complete, or out of
 * space, when the data or group ends, AutoStop applies or PrintCount is reached.
 */
#include "report/engine/ppDetailBandEngine.h"

#include "report/model/ppBands.h"
#include "report/model/ppEngineHost.h"
#include "report/model/ppReportHost.h"

TppDetailBandEngine::TppDetailBandEngine(TppDetailBand &band) : TppBandEngine(band), FDetailBand(band) {}

void TppDetailBandEngine::Init()
{
    TppBandEngine::Init();
    // Each run starts at the first print of a record.
    FBandsPerRecordCount = 1;
}

void TppDetailBandEngine::BeforePrint()
{
    // The band's event comes first: a handler may hide the band for this record.
    FDetailBand.DoBeforePrint();
    for (int i = 0; i < FDetailBand.GetObjectCount(); ++i)
        FDetailBand.GetObject(i)->BeforePrint();
    if (!FDetailBand.GetVisible())
        Engine().SyncData();
}

void TppDetailBandEngine::AdjustStartingPosition()
{
    // Only the first instance on a page goes to the fixed position; the others follow it.
    if (FDetailBand.GetCount() == 0)
        TppBandEngine::AdjustStartingPosition();
}

void TppDetailBandEngine::BeforeObjectGenerate()
{
    Engine().SyncData();
}

void TppDetailBandEngine::AfterObjectGenerate()
{
    // This is the band's last instance: the data is exhausted and nothing of this record overflows
    // onto the next page.
    if (Engine().GetAllDataTraversed() && !FDetailBand.GetOverFlow())
        FDetailBand.SetGenerationComplete(true);
    Engine().SetFirstDetailBandPrinted();
    Engine().SetPageStarted();
}

bool TppDetailBandEngine::CountsForReport() const
{
    // An overflowing instance that was generated only in part does not count for the report.
    return !(FDetailBand.GetOverFlow() && FDetailBand.GetPartialGeneration());
}

void TppDetailBandEngine::AfterPrint()
{
    TppBandEngine::AfterPrint();
    // An instance that overflowed or ran out of space is not done, so its record stays for the
    // next page. With BandsPerRecord 3, a record prints at counts 1, 2 and 3; the third print
    // traverses and resets the count to 1.
    if (!FDetailBand.GetOverFlow() && !FDetailBand.GetOutOfSpace()) {
        if (FBandsPerRecordCount < FDetailBand.GetBandsPerRecord()) {
            ++FBandsPerRecordCount;
        } else {
            Engine().TraverseData();
            FBandsPerRecordCount = 1;
        }
        // A group break found by the traversal ends the band here.
        if (Engine().GetAllDataTraversed() || (Engine().GetPrintCondition() & pppcEndOfGroup))
            FDetailBand.SetGenerationComplete(true);
    }
    if (FDetailBand.GetGenerationComplete())
        return;
    const TppReportHost *report = FDetailBand.GetReport();
    // With AutoStop, the first instance on the band ends the data traversal, so no further record
    // is read.
    if (!FDetailBand.GetOverFlow() && report && report->GetAutoStop() && FDetailBand.GetCount() == 1) {
        FDetailBand.SetGenerationComplete(true);
        Engine().DataTraversalCompleted();
        return;
    }
    // With ptCount, reaching PrintCount instances ends the page as if space had run out;
    // PrintCount 10 stops after the tenth.
    if (FDetailBand.GetPrintTimes() == ptCount && FDetailBand.GetCount() >= FDetailBand.GetPrintCount())
        FDetailBand.SetOutOfSpace(true);
}
