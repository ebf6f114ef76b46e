// Starting a run: the report's pipelines opened, the bands sorted into the lists the engine
// generates from, and whether there is any data to print.
#include "report/engine/ppEnginePages.h"

#include "report/base/ppCacheManager.h"
#include "report/base/ppLanguage.h"
#include "report/data/ppDB.h"
#include "report/engine/ppDetailBandEngine.h"
#include "report/engine/ppReport.h"
#include "report/model/ppBands.h"
#include "report/publish/ppDrwCmdPage.h"

#include <algorithm>

// Prepares a run. An engine already initialized only checks again for data. Otherwise the
// pipelines are opened the first time only, because FMainReportStarted is not cleared here. Then
// the pass and page state is cleared, groups, band lists and the state cache are rebuilt, the
// cache record of page 0 is written, and beforePass runs.
void TppEngine::init()
{
    if (IsInitialized()) {
        checkNoData();
        return;
    }
    // Starting is announced before any pipeline opens and Started after all of them are open, so a
    // listener on either event sees the pipelines in a known state.
    if (!FMainReportStarted) {
        AnnounceEvent(ppev::EngineMainReportStarting);
        FReport.NotifyModulesPrintBegin();
        openDataPipelines();
        FMainReportStarted = true;
        AnnounceEvent(ppev::EngineMainReportStarted);
    }
    FPrintCondition = 0;
    SetEngineState(0);
    FFirstPassCompleted = false;
    FFirstPassCompleted2 = false;
    FSecondPassStarted = false;
    FSecondPassCompleted = false;
    FFirstPassStarted = false;
    FSpaceUsed = 0;
    FAllDataTraversed = false;
    FGenerateStarted = false;
    FAdvanceRecord = false;
    FPipelineStatesRead = false;
    FNoDataDialogShown = false;
    FPage->SetPrinterSetup(&FReport.PrinterSetup());

    initGroups();
    sortBands();
    // Every band takes part in the state cache after the engine and the groups, each followed by
    // its components.
    std::vector<TppCacheable *> cacheables{this};
    // Groups come right after the engine and before the bands, so the cache list runs in the order
    // engine, groups, then each band followed by its components.
    addGroupCacheables(cacheables);
    for (int i = 0; i < FReport.GetBandCount(); ++i) {
        TppBand *band = FReport.GetBands(i);
        cacheables.push_back(band);
        for (int j = 0; j < band->GetObjectCount(); ++j) {
            TppComponent *component = band->GetObject(j);
            cacheables.push_back(component);
            // Data-aware components compute their value when the engine moves to a record.
            if (component->IsDataAware()) {
                component->AddEvent(ppev::EngineCompute);
                AddEventNotify(component);
            }
        }
    }
    FCacheManager->ResetCacheWithObjectList(cacheables);
    // A component removed from its band after the run leaves the cache with it.
    for (TppCacheable *cacheable : cacheables)
        if (cacheable != this)
            FCacheManager->AddNotify(cacheable);

    // Runs after the cache is reset, so the no-data path (DataTraversalCompleted or a completed
    // generation) acts on a cache that already lists every object.
    checkNoData();
    FCalcsOutOfSync = true;
    // A pipeline counts as traversed only if it exists, so a report without data has neither flag
    // set.
    FTraversedMaster = FMasterDataPipeline != nullptr;
    FTraversedDetail = FDetailDataPipeline != nullptr;
    FPageStarted = false;

    // The first page is treated both as the start of a group and as the start of the report, so
    // group headers and titles can print on it.
    FPrintCondition |= pppcStartOfGroup;
    FPrintDateTime = ppNow();
    setState(esInitialized, true);
    setState(esFirstPass, true);
    FReportBandCount = 0;
    FPageBandCount = 0;
    SetAbsolutePageNo(0);
    SetAbsolutePageCount(0);
    FPrintCondition |= pppcStartOfReport;
    // Generation begins at the title list (index 2) with its first band. Page style and page
    // header bands come in through startPage.
    FBandListIndex = phTitle;
    FBandIndex = 0;
    // The record for page 0 holds the state before any page was made, so the first page can be
    // generated again from it.
    FCacheManager->WriteCache(0);
    FLastPageGenerated = 0;
    FPagesWithoutProgress = 0;
    beforePass();
}

// The master is the report's own pipeline. A detail pipeline is set only when the detail band
// reads a pipeline that differs from the master, so the same pipeline is never opened or moved
// twice.
void TppEngine::openDataPipelines()
{
    FMasterDataPipeline = FReport.GetDataPipeline();
    FDetailDataPipeline = nullptr;
    if (TppBand *band = FReport.GetBand(btDetail))
        if (auto *detail = dynamic_cast<TppDetailBand *>(band))
            if (detail->GetDataPipeline() && detail->GetDataPipeline() != FMasterDataPipeline)
                FDetailDataPipeline = detail->GetDataPipeline();
    // Exceptions from Open are caught and kept. The pipeline's active state, not the exception,
    // decides failure. With an error text the message is message 40, a blank line, then that text.
    // Without one it is the pipeline's user name, ": ", then message 40.
    auto open = [](TppDataPipeline *pipeline) {
        QString dataError;
        try {
            pipeline->Open();
        } catch (const std::exception &error) {
            dataError = QString::fromUtf8(error.what());
        }
        if (!pipeline->GetActive()) {
            // The database's reason names what is missing (the table, the database) in the user's
            // terms; only without one is the pipeline named, for whoever designed the report.
            if (!dataError.isEmpty())
                throw EPrintError(ppLoadStr(40) + QStringLiteral("\n\n") + dataError);
            throw EPrintError(pipeline->GetUserName() + QStringLiteral(": ") + ppLoadStr(40));
        }
    };
    // Only the master and the detail pipeline are moved to their first record. Lookup pipelines
    // are opened but keep their position.
    for (TppDataPipeline *pipeline : {FMasterDataPipeline, FDetailDataPipeline}) {
        if (!pipeline)
            continue;
        open(pipeline);
        pipeline->First();
    }
    // A text reading another pipeline (a heading, a lookup) finds it open; the engine does not
    // move it.
    for (TppDataPipeline *pipeline : lookupDataPipelines())
        open(pipeline);
}

// Duplicates are dropped by a linear search, so each pipeline is listed once, in the order of its
// first appearance across bands and components.
std::vector<TppDataPipeline *> TppEngine::lookupDataPipelines() const
{
    std::vector<TppDataPipeline *> lookups;
    for (int i = 0; i < FReport.GetBandCount(); ++i) {
        const TppBand *band = FReport.GetBands(i);
        for (int j = 0; j < band->GetObjectCount(); ++j) {
            const TppComponent *component = band->GetObject(j);
            TppDataPipeline *pipeline = component->IsDataAware() ? component->GetDataPipeline() : nullptr;
            if (pipeline && pipeline != FMasterDataPipeline && pipeline != FDetailDataPipeline
                && std::find(lookups.begin(), lookups.end(), pipeline) == lookups.end())
                lookups.push_back(pipeline);
        }
    }
    return lookups;
}

// Each band goes into exactly one list: the first matching condition in this chain wins. A band
// with both pppcStartOfReport and pppcStartOfGroup lands only in the title list. A band that
// matches none is still initialised but generated from no list.
void TppEngine::sortBands()
{
    if (auto *banded = dynamic_cast<TppBandedReport *>(&FReport))
        banded->ValidateBands();
    else if (FReport.GetBandCount() == 0)
        FReport.CreateDefaultBands();
    for (auto &list : FBandLists)
        list.clear();
    FLastBand = nullptr;
    TppBand *lastSummary = nullptr, *lastGroupFooter = nullptr, *lastDetail = nullptr;
    for (int i = 0; i < FReport.GetBandCount(); ++i) {
        auto *band = dynamic_cast<TppCustomBand *>(FReport.GetBands(i));
        if (!band)
            continue;
        if (auto *detail = dynamic_cast<TppDetailBand *>(band)) {
            // Each run gives each detail band a new vertical band engine, which replaces any
            // engine left from an earlier run.
            detail->SetBandEngine(std::make_unique<TppVerticalBandEngine>(*detail));
            lastDetail = band;
        }
        const TppPrintConditions condition = band->GetPrintCondition();
        if (condition & pppcStartOfReport)
            FBandLists[phTitle].push_back(band);
        else if (condition & pppcStartOfGroup)
            FBandLists[phGroupHeader].push_back(band);
        else if ((condition & pppcStartOfPage) && band->GetBandType() == btPageStyle)
            FBandLists[phPageStyle].push_back(band);
        else if (condition & pppcStartOfPage)
            FBandLists[phPageHeader].push_back(band);
        else if (condition & pppcStartOfColumn)
            FBandLists[phColumnHeader].push_back(band);
        else if (condition & pppcOnTraversal)
            FBandLists[phDetail].push_back(band);
        else if (condition & pppcEndOfGroup) {
            FBandLists[phGroupFooter].push_back(band);
            lastGroupFooter = band;
        } else if (condition & pppcEndOfColumn)
            FBandLists[lsColumnFooter].push_back(band);
        else if (condition & pppcEndOfPage)
            FBandLists[lsPageFooter].insert(FBandLists[lsPageFooter].begin(), band);
        else if (condition & pppcEndOfReport) {
            FBandLists[lsSummary].push_back(band);
            lastSummary = band;
        }
        band->Init();
    }
    // The last band is the last summary band, else the last group footer, else the last detail
    // band, or null when none of these exist.
    FLastBand = lastSummary ? lastSummary : (lastGroupFooter ? lastGroupFooter : lastDetail);
}

// A stopped run counts as having no data. A report without a master pipeline always counts as
// having data. With a pipeline, either the no-records state or BOF and EOF together mean it is
// empty.
bool TppEngine::noData() const
{
    if (GetStopPrinting())
        return true;
    if (!FMasterDataPipeline)
        return false;
    if (FMasterDataPipeline->GetState().Contains(ppdaNoRecords))
        return true;
    return FMasterDataPipeline->GetBOF() && FMasterDataPipeline->GetEOF();
}

// Returns true whenever there is no data. With ndBlankPage the generation is marked complete
// without a page. Otherwise the report prints its non-detail bands as if traversal had ended.
bool TppEngine::checkNoData()
{
    if (!noData())
        return false;
    setState(esNoData, true);
    const TppNoDataBehaviors behaviors = FReport.GetNoDataBehaviors();
    if (behaviors & ppNoData(ndBlankPage)) {
        // Nothing to print: no page is made.
        SetGenerateCompleted(true);
        FLastBandGenerated = true;
        (void)announceNoData(nullptr);
        // In a two-pass report the second pass is marked as started, just as the generation is
        // marked complete.
        if (FReport.GetPassSetting() == psTwoPass)
            FSecondPassStarted = true;
        return true;
    }
    // A blank report: headers, footers and summary print without details.
    DataTraversalCompleted();
    return true;
}
