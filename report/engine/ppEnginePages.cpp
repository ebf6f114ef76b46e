#include "report/engine/ppEnginePages.h"

#include "report/base/ppCacheManager.h"
#include "report/base/ppLanguage.h"
#include "report/data/ppDB.h"
#include "report/engine/ppDetailBandEngine.h"
#include "report/engine/ppReport.h"
#include "report/model/ppBands.h"
#include "report/model/ppGroup.h"
#include "report/model/ppStrtch.h"
#include "report/publish/ppDrwCmdPage.h"
#include "report/publish/ppForms.h"

#include <algorithm>
#include <map>
#include <mutex>

namespace {

// The engine generating each report, for the page numbers its texts print.
std::map<const TppReportHost *, const TppEngine *> &runningEngines()
{
    static std::map<const TppReportHost *, const TppEngine *> engines;
    return engines;
}

void installGenerationInfoProvider()
{
    static std::once_flag once;
    std::call_once(once, [] {
        ppSetGenerationInfoProvider([](const TppReportHost *report) -> const TppGenerationInfo * {
            const auto found = runningEngines().find(report);
            if (found == runningEngines().end())
                return nullptr;
            return found->second->GenerationInfo();
        });
    });
}

bool isPageStartBand(const TppBand *band)
{
    switch (band->GetBandType()) {
    case btHeader:
    case btTitle:
    case btColumnHeader:
    case btPageStyle:
        return true;
    default:
        return false;
    }
}

} // namespace

namespace {

constexpr uint32_t efAdvanceRecord = 1u << 0;
constexpr uint32_t efAllDataTraversed = 1u << 2;
constexpr uint32_t efCalcsOutOfSync = 1u << 3;
constexpr uint32_t efTraversedMaster = 1u << 4;
constexpr uint32_t efTraversedDetail = 1u << 5;

// The states a page start restores (the pass states belong to the request, not to the page).
constexpr TppEngineStates cachedStates = ppEngineState(esInitialized) | ppEngineState(esNoData)
    | ppEngineState(esPrintingTitle) | ppEngineState(esPrintingSummary) | ppEngineState(esStartSection)
    | ppEngineState(esGenerateSection);

struct EngineRecord {
    uint32_t Flags;
    int32_t BandIndex;
    int32_t BandListIndex;
    int32_t ReportBandCount;
    uint32_t EngineState;
    uint32_t PrintCondition;
    TppDataPipelineSaveRec Master;
    TppDataPipelineSaveRec Detail;
};

} // namespace

TppEngine::TppEngine(TppCustomReport &report)
    : FReport(report), FPage(std::make_unique<TppPage>()), FCacheManager(std::make_unique<TppCacheManager>())
{
    SetCacheRecordSize(int32_t(sizeof(EngineRecord)));
    installGenerationInfoProvider();
}

TppEngine::~TppEngine()
{
    const auto found = runningEngines().find(&FReport);
    if (found != runningEngines().end() && found->second == this)
        runningEngines().erase(found);
    // The bands keep no engine of this run once it is gone.
    for (int i = 0; i < FReport.GetBandCount(); ++i)
        if (auto *detail = dynamic_cast<TppDetailBand *>(FReport.GetBands(i)))
            detail->SetBandEngine(nullptr);
    BeforeDestruction();
}

// --- requests -------------------------------------------------------------------------------------

void TppEngine::RequestPage(const TppPageRequest &aPageRequest)
{
    if (GetPrinting())
        return;
    SetPrinting(true);
    FReport.SetPrinting(true);
    // The texts of the report read their page numbers from the engine generating it.
    runningEngines()[&FReport] = this;
    FPageRequest = aPageRequest;
    // The caller's view of the data (the report's and the detail band's pipelines) comes back when
    // the request is served.
    std::vector<std::pair<TppDataPipeline *, TppDataPipelineSaveRec>> callerPositions;
    TppDataPipeline *detailPipeline = nullptr;
    if (auto *detail = dynamic_cast<TppDetailBand *>(FReport.GetBand(btDetail)))
        detailPipeline = detail->GetDataPipeline();
    for (TppDataPipeline *pipeline : {FReport.GetDataPipeline(), detailPipeline})
        if (pipeline && pipeline->GetActive()
            && std::none_of(callerPositions.begin(), callerPositions.end(), [pipeline](const auto &p) { return p.first == pipeline; }))
            callerPositions.emplace_back(pipeline, savePipeline(pipeline));
    struct Finish {
        TppEngine *engine;
        ~Finish()
        {
            engine->SetPrinting(false);
            engine->FReport.SetPrinting(false);
        }
    } finish{this};

    try {
        if (FReport.GetPassSetting() == psTwoPass && !(IsInitialized() && FFirstPassCompleted)) {
            const TppPageSettingType setting = FPageRequest.GetPageSetting();
            FPageRequest.SetPageSetting(psAll);
            generate();
            FPageRequest.SetPageSetting(setting);
            if (!GetStopPrinting())
                generate();
        } else {
            generate();
        }
    } catch (const std::exception &error) {
        // The report cancels the devices' job and raises "Cannot generate report." with the cause
        // (or, with silent errors, only stops the run).
        FReport.RaiseException(error);
        return;
    }
    for (const auto &[pipeline, position] : callerPositions) {
        if (!pipeline->GetActive())
            continue;
        restorePipeline(pipeline, position);
        if (position.FBookmarked)
            pipeline->FreeBookmark(position.FBookmark);
    }
}

void TppEngine::generate()
{
    SetGenerateCompleted(false);
    SetStopPrinting(false);
    FLastBandGenerated = false;
    init();
    int32_t pageNo = GetGenerateCompleted() ? 0 : getFirstPage();
    while (!GetGenerateCompleted() && !GetStopPrinting()) {
        FSpaceUsed = 0;
        beforePass();
        generatePage(pageNo);
        afterPass();
        pageNo = getNextPage();
        processMessagesNow();
    }
}

void TppEngine::Reset()
{
    if (GetPrinting())
        return;
    FPage->FreeDrawCommands();
    SetAbsolutePageNo(0);
    SetAbsolutePageCount(0);
    SetEngineState(0);
    FPrintCondition = 0;
    FMainReportStarted = false;
    FFirstPassCompleted = false;
    FFirstPassCompleted2 = false;
    FSecondPassStarted = false;
    FSecondPassCompleted = false;
    FFirstPassStarted = false;
    FCacheManager->DumpCache(0);
}

void TppEngine::ResetFromPageNo(int32_t aAbsolutePageNo)
{
    FCacheManager->DumpCache(aAbsolutePageNo);
    if (aAbsolutePageNo == 0) {
        SetAbsolutePageNo(0);
        SetAbsolutePageCount(0);
        SetEngineState(0);
        FPrintCondition = 0;
        FMainReportStarted = false;
    } else {
        SetAbsolutePageCount(aAbsolutePageNo);
    }
    FPage->FreeDrawCommands();
    FFirstPassCompleted = false;
    FFirstPassCompleted2 = false;
    FSecondPassStarted = false;
}

void TppEngine::DataTraversalCompleted()
{
    FAllDataTraversed = true;
    FPrintCondition |= pppcEndOfReport | pppcEndOfGroup;
}

void TppEngine::PageLimitReached()
{
    DataTraversalCompleted();
    FLastBandGenerated = true;
}

int32_t TppEngine::GetLastPageCached() const
{
    return FCacheManager->GetCachePageCount();
}

// --- initialisation -------------------------------------------------------------------------------

void TppEngine::init()
{
    if (IsInitialized()) {
        checkNoData();
        return;
    }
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

    checkNoData();
    FCalcsOutOfSync = true;
    FTraversedMaster = FMasterDataPipeline != nullptr;
    FTraversedDetail = FDetailDataPipeline != nullptr;
    FPageStarted = false;

    FPrintCondition |= pppcStartOfGroup;
    FPrintDateTime = ppNow();
    setState(esInitialized, true);
    setState(esFirstPass, true);
    FReportBandCount = 0;
    FPageBandCount = 0;
    SetAbsolutePageNo(0);
    SetAbsolutePageCount(0);
    FPrintCondition |= pppcStartOfReport;
    FBandListIndex = phTitle;
    FBandIndex = 0;
    FCacheManager->WriteCache(0);
    FLastPageGenerated = 0;
    FPagesWithoutProgress = 0;
    beforePass();
}

void TppEngine::openDataPipelines()
{
    FMasterDataPipeline = FReport.GetDataPipeline();
    FDetailDataPipeline = nullptr;
    if (TppBand *band = FReport.GetBand(btDetail))
        if (auto *detail = dynamic_cast<TppDetailBand *>(band))
            if (detail->GetDataPipeline() && detail->GetDataPipeline() != FMasterDataPipeline)
                FDetailDataPipeline = detail->GetDataPipeline();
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
    FLastBand = lastSummary ? lastSummary : (lastGroupFooter ? lastGroupFooter : lastDetail);
}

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
        if (FReport.GetPassSetting() == psTwoPass)
            FSecondPassStarted = true;
        return true;
    }
    // A blank report: headers, footers and summary print without details.
    DataTraversalCompleted();
    return true;
}

// --- choosing pages ----------------------------------------------------------------------------

bool TppEngine::listEntryValid(int32_t page) const
{
    return page >= 1 && (!FFirstPassCompleted || page <= GetAbsolutePageCount());
}

int32_t TppEngine::listPage(int32_t index) const
{
    const QStringList &list = FPageRequest.GetPageList();
    if (index < list.size())
        return list.at(index).trimmed().toInt();
    const int32_t from = FPageRequest.GetPagesFrom();
    return from > 0 ? from + (index - int32_t(list.size())) : -1;
}

int32_t TppEngine::nextListPage()
{
    const auto listed = int32_t(FPageRequest.GetPageList().size());
    while (FPageListIndex < listed || FPageRequest.GetPagesFrom() > 0) {
        const int32_t page = listPage(FPageListIndex);
        if (!listEntryValid(page)) {
            // Past the last page the open end of the request is met.
            if (FPageListIndex >= listed)
                return 0;
            ++FPageListIndex;
            continue;
        }
        // A page further on is asked for again while the engine generates towards it.
        if (page <= GetAbsolutePageCount() + 1)
            ++FPageListIndex;
        return page;
    }
    return 0;
}

int32_t TppEngine::correctedRequest()
{
    int32_t requested = FPageRequest.GetPageRequested();
    if (FFirstPassCompleted && requested > GetAbsolutePageCount())
        requested = GetAbsolutePageCount();
    requested = std::max(requested, 1);
    // The corrected number is the request from now on, so the page it names can satisfy it.
    FPageRequest.SetPageRequested(requested);
    return requested;
}

int32_t TppEngine::capToCache(int32_t page) const
{
    const int32_t cached = GetLastPageCached();
    const int32_t limit = FFirstPassCompleted ? std::max(cached, 1) : cached + 1;
    return std::min(page, limit);
}

int32_t TppEngine::getFirstPage()
{
    int32_t page = GetAbsolutePageNo();
    switch (FPageRequest.GetPageSetting()) {
    case psAll:
        page = FPageRequest.GetPageIncrement() == -1 ? FPageRequest.GetPageRequested() : 1;
        break;
    case psFirstPage:
        page = 1;
        break;
    case psPageList:
        FPageListIndex = 0;
        page = nextListPage();
        if (page == 0) {
            SetGenerateCompleted(true);
            return 0;
        }
        break;
    case psSinglePage:
    case psIncremental:
        page = correctedRequest();
        break;
    case psLastPage:
        page = FFirstPassCompleted ? GetAbsolutePageCount() : GetLastPageCached() + 1;
        break;
    default:
        break;
    }
    page = std::min(std::max(page, 1), GetLastPageCached() + 1);
    if (page < GetAbsolutePageNo())
        AnnounceEvent(ppev::EngineMoveBack);
    return page;
}

int32_t TppEngine::getNextPage()
{
    if (GetGenerateCompleted())
        return 0;
    const int32_t current = GetAbsolutePageNo();
    int32_t next = current + 1;
    switch (FPageRequest.GetPageSetting()) {
    case psAll:
        if (FLastBandGenerated)
            SetGenerateCompleted(true);
        break;
    case psPageList:
        next = nextListPage();
        if (next == 0)
            SetGenerateCompleted(true);
        break;
    case psSinglePage:
        if (current >= FPageRequest.GetPageRequested() && FDrawPage)
            SetGenerateCompleted(true);
        else
            next = correctedRequest();
        if (next < current)
            AnnounceEvent(ppev::EngineMoveBack);
        break;
    case psFirstPage:
        SetGenerateCompleted(true);
        break;
    case psLastPage:
        if (FLastBandGenerated && FDrawPage)
            SetGenerateCompleted(true);
        break;
    case psIncremental:
        if (FLastBandGenerated || current >= FPageRequest.GetPageRequested() + FPageRequest.GetPageIncrement() - 1)
            SetGenerateCompleted(true);
        break;
    default:
        SetGenerateCompleted(true);
        break;
    }
    return GetGenerateCompleted() ? 0 : capToCache(next);
}

void TppEngine::updateGenerateCompleted()
{
    const int32_t page = GetAbsolutePageNo();
    bool done = false;
    switch (FPageRequest.GetPageSetting()) {
    case psAll:
    case psLastPage:
        done = FLastBandGenerated && FDrawPage && isLastPage();
        break;
    case psPageList: {
        const int32_t next = listPage(FPageListIndex);
        done = next < 0 || !listEntryValid(next);
        break;
    }
    case psSinglePage:
        done = page >= FPageRequest.GetPageRequested() && FDrawPage;
        break;
    case psFirstPage:
        done = page >= 1 && FDrawPage;
        break;
    case psIncremental:
        done = FDrawPage && page + 1 == FPageRequest.GetPageRequested() + FPageRequest.GetPageIncrement();
        break;
    default:
        break;
    }
    if (done)
        SetGenerateCompleted(true);
}

// --- passes ------------------------------------------------------------------------------------------

void TppEngine::beforePass()
{
    if (FReport.GetPassSetting() == psTwoPass && FFirstPassCompleted) {
        setState(esFirstPass, false);
        setState(esSecondPass, true);
        if (!FSecondPassStarted) {
            FSecondPassStarted = true;
            reportEvent(FReport.OnStartSecondPass, ppev::StartSecondPass);
        }
    } else {
        setState(esSecondPass, false);
        setState(esFirstPass, true);
        if (!FFirstPassStarted) {
            FFirstPassStarted = true;
            reportEvent(FReport.OnStartFirstPass, ppev::StartFirstPass);
        }
    }
}

void TppEngine::afterPass()
{
    if (!FFirstPassCompleted || !isLastPage())
        return;
    if (hasState(esFirstPass) && !FFirstPassCompleted2) {
        FFirstPassCompleted2 = true;
        reportEvent(FReport.OnEndFirstPass, ppev::EndFirstPass);
    } else if (hasState(esSecondPass) && !FSecondPassCompleted) {
        FSecondPassCompleted = true;
        reportEvent(FReport.OnEndSecondPass, ppev::EndSecondPass);
    }
}

void TppEngine::setState(TppEngineStateType state, bool on)
{
    SetEngineState(on ? TppEngineStates(GetEngineState() | ppEngineState(state))
                      : TppEngineStates(GetEngineState() & ~ppEngineState(state)));
}

// --- one page ----------------------------------------------------------------------------------------

void TppEngine::generatePage(int32_t pageNo)
{
    // The state at the end of the previous page is the state this page starts in.
    FPipelineStatesRead = false;
    FCacheManager->ReadCache(pageNo - 1);
    if (FPipelineStatesRead) {
        if (FMasterDataPipeline)
            restorePipeline(FMasterDataPipeline, FRestoreMasterState);
        if (FDetailDataPipeline)
            restorePipeline(FDetailDataPipeline, FRestoreDetailState);
    }
    // Pages without progress count only while they follow one another.
    if (pageNo != FLastPageGenerated + 1)
        FPagesWithoutProgress = 0;
    FPageStartMark = progressMark();
    SetAbsolutePageNo(pageNo);
    startPage();

    if (FBandListIndex != phGroupFooter) {
        SyncData();
        refreshGroupBreakValues();
    } else {
        reprintHeadersOverOrphanedFooters();
    }
    // A page that resumed anywhere before the group footers continues at the group headers.
    if (FBandListIndex <= phDetail) {
        FBandListIndex = phGroupHeader;
        FBandIndex = 0;
    }

    while (FBandListIndex <= phGroupFooter && !FPageComplete && !GetStopPrinting()) {
        // A blank report without data prints its headers, footers and summary, no details.
        const bool skipDetails = FBandListIndex == phDetail && hasState(esNoData);
        const bool outOfSpace = !skipDetails && generateBands(FBandListIndex, FBandIndex);
        if (skipDetails && FLastBand && (FLastBand->GetPrintCondition() & pppcOnTraversal))
            FLastBandGenerated = true;
        if (GetStopPrinting())
            return;
        if (!outOfSpace) {
            if (FBandListIndex == phGroupFooter)
                FBandListIndex = FAllDataTraversed ? int32_t(lsSummary) : int32_t(phGroupHeader);
            else
                ++FBandListIndex;
            FBandIndex = 0;
        }
        ProcessMessages();
    }
    if (!FPageComplete && FAllDataTraversed && !GetStopPrinting()) {
        if (FBandListIndex != phSummary) {
            FBandListIndex = phSummary;
            FBandIndex = 0;
        }
        // A summary on a page of its own breaks the page once when something else printed on it.
        if (FBandIndex == 0 && FPageStarted && hasNewPageBand(FBandLists[lsSummary])) {
            finishPage();
        } else {
            setState(esPrintingSummary, true);
            generateBands(lsSummary, FBandIndex);
            setState(esPrintingSummary, false);
        }
    }
    if (!FPageComplete && !GetStopPrinting())
        finishPage();
}

void TppEngine::startPage()
{
    const int32_t pageNo = GetAbsolutePageNo();
    FPageStarted = false;
    if (pageNo == 1)
        AnnounceEvent(ppev::EngineFirstPage);
    reportEvent(FReport.OnStartPage, ppev::StartPage);
    if (pageNo == 1)
        FPrintCondition |= pppcOnTraversal;

    const TppPageDef pageDef = FReport.PrinterSetup().GetPageDef();
    FPrintPosRect = TppRect{pageDef.mmMarginLeft, pageDef.mmMarginTop, pageDef.mmPrintableWidth(), pageDef.mmMarginTop};
    FFirstDetailBandPrinted = false;
    FPageComplete = false;
    FCurrentColumn = 0;
    FPageBandCount = 1;
    if (hasState(esFirstPass) && GetAbsolutePageCount() < pageNo) {
        SetAbsolutePageCount(pageNo);
        updateGroupPageRanges();
    }

    FPage->FreeDrawCommands();
    FPage->SetNewJob(false);
    FDrawPage = false;
    sendPage();

    initDrawPage();
    for (int i = 0; i < FReport.GetBandCount(); ++i) {
        TppBand *band = FReport.GetBands(i);
        band->SetDrawPage(FDrawPage);
        band->PageStart();
    }
    // A one-column report starts its only column with the page.
    reportEvent(FReport.OnStartColumn, ppev::StartColumn);

    const int32_t phase = FBandListIndex;
    const int32_t index = FBandIndex;
    FPrintCondition |= pppcStartOfPage;
    generateBands(phPageStyle, 0);
    // The page style takes no room from the bands that follow.
    FPrintPosRect.Top = FPrintPosRect.Bottom = pageDef.mmMarginTop;
    if (FPrintCondition & pppcStartOfReport) {
        setState(esPrintingTitle, true);
        const bool titleOutOfSpace = generateBands(phTitle, 0);
        setState(esPrintingTitle, false);
        if (!titleOutOfSpace) {
            FPrintCondition &= ~TppPrintConditions(pppcStartOfReport);
            // A title on a page of its own ends the page it printed on.
            if (!FPageComplete && hasNewPageBand(FBandLists[phTitle]))
                finishPage();
        }
    }
    if (!FPageComplete)
        generateBands(phPageHeader, 0);
    FBandListIndex = phase;
    FBandIndex = index;
}

void TppEngine::initDrawPage()
{
    const int32_t pageNo = GetAbsolutePageNo();
    const bool twoPass = FReport.GetPassSetting() == psTwoPass;
    bool draw = (!twoPass && hasState(esFirstPass)) || (twoPass && hasState(esSecondPass))
                || (twoPass && hasState(esFirstPass) && pageNo == FPageRequest.GetPageRequested());
    switch (FPageRequest.GetPageSetting()) {
    case psSinglePage:
        draw = draw && pageNo == FPageRequest.GetPageRequested();
        break;
    case psPageList: {
        // The list entry being served is the page asked for.
        const QStringList &list = FPageRequest.GetPageList();
        const int32_t from = FPageRequest.GetPagesFrom();
        bool listed = from > 0 && pageNo >= from;
        for (const QString &entry : list)
            listed = listed || entry.trimmed().toInt() == pageNo;
        draw = draw && listed;
        break;
    }
    case psFirstPage:
        draw = draw && pageNo == 1;
        break;
    case psLastPage:
        draw = draw && FFirstPassCompleted && pageNo == GetAbsolutePageCount();
        break;
    case psIncremental:
        draw = draw && pageNo <= FPageRequest.GetPageRequested() + FPageRequest.GetPageIncrement() - 1;
        break;
    default:
        break;
    }
    FDrawPage = draw;
}

bool TppEngine::generateBands(int listIndex, int fromIndex)
{
    const auto &list = FBandLists[size_t(listIndex)];
    bool outOfSpace = false;
    size_t index = size_t(std::max(fromIndex, 0));
    while (index < list.size() && !outOfSpace && !GetStopPrinting()) {
        TppCustomBand *band = list[index];
        FCurrentBand = band;
        band->Generate(*this);
        if (GetStopPrinting())
            return false;
        if (!isPageStartBand(band) && band->GetSpaceUsed() > 0)
            FPageStarted = true;
        FSpaceUsed = std::max(FSpaceUsed, FPrintPosRect.Bottom);
        if (band->GetOutOfSpace()) {
            outOfSpace = true;
            applyGroupSpaceRules(band);
        } else {
            if (FAllDataTraversed && band == FLastBand)
                FLastBandGenerated = true;
            ++index;
        }
    }
    if (listIndex == phGroupHeader && !outOfSpace)
        FPrintCondition &= ~TppPrintConditions(pppcStartOfReport | pppcStartOfPage | pppcStartOfColumn);
    if (listIndex != lsPageFooter && listIndex != phPageStyle && listIndex != phPageHeader && listIndex != phTitle)
        FBandIndex = int32_t(std::min(index, list.empty() ? size_t(0) : list.size() - 1));
    if (outOfSpace && !FPageComplete)
        finishPage();
    return outOfSpace;
}

void TppEngine::finishPage()
{
    const int32_t pageNo = GetAbsolutePageNo();
    checkProgress();
    FPageComplete = true;
    if (hasState(esFirstPass) && pageNo > GetLastPageCached())
        FCacheManager->WriteCache(pageNo);
    FLastPageGenerated = pageNo;

    for (int i = 0; i < FReport.GetBandCount(); ++i)
        if (auto *band = dynamic_cast<TppCustomBand *>(FReport.GetBands(i)))
            band->BandEngine().FinishPage();
    finishColumn();
    if (!(FPrintCondition & pppcEndOfPage)) {
        FPrintCondition |= pppcEndOfPage;
        generateBands(lsPageFooter, 0);
    }
    if (OnPageEnd)
        OnPageEnd(this);

    if (hasState(esFirstPass) && FAllDataTraversed && FLastBandGenerated && !FFirstPassCompleted) {
        FFirstPassCompleted = true;
        AnnounceEvent(ppev::EngineFirstPassCompleted);
    }
    if (FFirstPassCompleted && isLastPage() && FDrawPage)
        removeLastPageBands();
    if (hasState(esNoData) && FSpaceUsed > 0)
        addNoDataMessage();

    if (BeforeSendPage)
        BeforeSendPage(this);
    sendPage();
    updateGenerateCompleted();
    if (AfterSendPage)
        AfterSendPage(this);
    AnnounceEvent(ppev::EnginePageSent);
    FPrintCondition &= ~TppPrintConditions(pppcEndOfPage);
}

bool TppEngine::hasNewPageBand(const std::vector<TppCustomBand *> &list)
{
    return std::any_of(list.begin(), list.end(), [](const TppCustomBand *band) {
        const auto *reportBand = dynamic_cast<const TppReportBand *>(band);
        return reportBand && reportBand->GetVisible() && reportBand->GetNewPage();
    });
}

void TppEngine::finishColumn()
{
    // The one column of the page ends: its footers take the room reserved for them above the
    // page footers, directly below the last band or, aligned to the bottom, at the bottom.
    const auto &footers = FBandLists[lsColumnFooter];
    if (!footers.empty()) {
        int32_t reserved = 0;
        bool alignToBottom = false;
        for (const TppCustomBand *band : footers)
            if (band->GetVisible()) {
                reserved += band->GetmmHeight();
                if (const auto *footer = dynamic_cast<const TppColumnFooterBand *>(band))
                    alignToBottom = alignToBottom || footer->GetAlignToBottom();
            }
        if (alignToBottom) {
            const int32_t top = GetPageBottom() - reserved;
            SetPrintPosition(FPrintPosRect.Left, top, FPrintPosRect.Right, top);
        }
        FPrintCondition |= pppcEndOfColumn;
        generateBands(lsColumnFooter, 0);
        FPrintCondition &= ~TppPrintConditions(pppcEndOfColumn);
    }
    reportEvent(FReport.OnEndColumn, ppev::EndColumn);
}

void TppEngine::reportEvent(const TppCustomReport::TNotifyEvent &handler, int eventID)
{
    // The report's handler first, then the same moment to the report's listeners.
    if (handler)
        handler(&FReport);
    FReport.SendEventNotify(&FReport, eventID);
}

std::vector<int32_t> TppEngine::progressMark() const
{
    std::vector<int32_t> mark{FBandListIndex,
                              FBandIndex,
                              int32_t(FAllDataTraversed),
                              int32_t(FLastBandGenerated),
                              int32_t(FPrintCondition & pppcStartOfReport)};
    for (const TppDataPipeline *pipeline : {FMasterDataPipeline, FDetailDataPipeline})
        if (pipeline) {
            mark.push_back(pipeline->GetRecordNo());
            mark.push_back(pipeline->GetTraversalCount());
        }
    for (int i = 0; i < FReport.GetBandCount(); ++i)
        if (const TppCustomBand *band = FReport.GetBands(i)->AsCustomBand()) {
            mark.push_back(band->GetObjectListIndex());
            mark.push_back(band->GetObjectIndex());
            mark.push_back(int32_t(band->GetOverFlow()) | int32_t(band->GetPartialGeneration()) << 1
                           | int32_t(band->GetPrintPositionBreak()) << 2);
            mark.push_back(band->BandEngine().GetCachedCount());
            // A stretching component continuing over pages moves on through its content.
            for (int j = 0; j < band->GetObjectCount(); ++j)
                if (const auto *stretchable = dynamic_cast<const TppStretchable *>(band->GetObject(j)))
                    mark.push_back(stretchable->GetContentPosition());
        }
    return mark;
}

void TppEngine::checkProgress()
{
    // A band that can never fit (taller than the page body, a component taller than the body, a
    // footer taller than the page) leaves every following page where the previous one ended; the
    // run stops instead of sending empty pages for ever.
    if (progressMark() != FPageStartMark) {
        FPagesWithoutProgress = 0;
        return;
    }
    if (++FPagesWithoutProgress >= MaxEmptyPages)
        throw EPrintError(ppLoadStr(44));
}

void TppEngine::addNoDataMessage()
{
    std::unique_ptr<TppDrawText> text;
    if (FReport.GetNoDataBehaviors() & ppNoData(ndMessageOnPage)) {
        text = std::make_unique<TppDrawText>();
        plat::Font font;
        font.SetName(QStringLiteral("Arial"));
        font.SetSize(12);
        font.SetColor(plat::clBlack);
        text->SetFont(font);
        text->SetAutoSize(true);
        text->SetTransparent(true);
        text->SetText(ppLoadStr(1034));
        const int32_t width = ppToMMThousandths(110, utScreenPixels, pprtHorizontal, nullptr);
        const int32_t height = ppToMMThousandths(18, utScreenPixels, pprtVertical, nullptr);
        const TppPageDef pageDef = FReport.PrinterSetup().GetPageDef();
        text->SetWidth(width);
        text->SetHeight(height);
        text->SetLeft((pageDef.mmPrintableWidth() - width) / 2);
        text->SetTop((FSpaceUsed - height) / 2);
    }
    if (auto kept = announceNoData(std::move(text)))
        FPage->AddDrawCommand(std::move(kept));
}

std::unique_ptr<TppDrawText> TppEngine::announceNoData(std::unique_ptr<TppDrawText> text)
{
    // The user is told once per run: a page made again, or a later request of the preview, does
    // not raise the dialog a second time.
    std::unique_ptr<TppCustomNoDataDialog> dialog;
    if ((FReport.GetNoDataBehaviors() & ppNoData(ndMessageDialog)) && !FNoDataDialogShown)
        dialog = ppCreateForm<TppCustomNoDataDialog>(QStringLiteral("TppCustomNoDataDialog"));
    if (dialog) {
        dialog->SetReport(&FReport);
        dialog->SetLanguageIndex(FReport.GetLanguageIndex());
        dialog->Message = ppLoadStr(1035);
    }
    // The second pass repeats what the first pass already told.
    bool showDialog = dialog && !FSecondPassStarted;
    bool addText = text != nullptr;
    if (FReport.OnNoData)
        FReport.OnNoData(&FReport, dialog.get(), showDialog, text.get(), addText);
    FReport.SendEventNotify(&FReport, ppev::NoData);
    if (dialog && showDialog) {
        FNoDataDialogShown = true;
        dialog->ShowModal();
    }
    if (!addText)
        text.reset();
    return text;
}

void TppEngine::removeLastPageBands()
{
    int32_t headerHeight = 0;
    std::vector<const TppCustomBand *> removedHeaders;
    for (const TppCustomBand *band : FBandLists[phPageHeader]) {
        const auto *header = dynamic_cast<const TppPageBand *>(band);
        if (header && !header->GetPrintOnLastPage()) {
            removedHeaders.push_back(band);
            // Only a header that printed here left its room above the bands below it; the
            // second pass never prints it on the last page, and nothing is to move up.
            if (band->GetSpaceUsed() > 0)
                headerHeight = std::max(headerHeight, band->GetmmHeight());
        }
    }
    auto commandsOf = [this](const TppCustomBand *band) {
        std::vector<TppDrawCommand *> commands;
        for (int i = 0; i < FPage->GetDrawCommandCount(); ++i)
            if (FPage->GetDrawCommandForIndex(i)->GetBand() == band)
                commands.push_back(FPage->GetDrawCommandForIndex(i));
        return commands;
    };
    for (const TppCustomBand *band : removedHeaders)
        for (TppDrawCommand *command : commandsOf(band))
            (void)FPage->RemoveDrawCommand(command);
    if (headerHeight > 0) {
        for (int i = 0; i < FPage->GetDrawCommandCount(); ++i) {
            TppDrawCommand *command = FPage->GetDrawCommandForIndex(i);
            const auto *band = dynamic_cast<const TppBand *>(command->GetBand());
            const TppBandType type = band ? band->GetBandType() : btNotKnown;
            if (type != btTitle && type != btFooter && type != btColumnFooter)
                command->SetTop(command->GetTop() - headerHeight);
        }
    }
    for (const TppCustomBand *band : FBandLists[lsPageFooter]) {
        const auto *footer = dynamic_cast<const TppPageBand *>(band);
        if (!footer || footer->GetPrintOnLastPage())
            continue;
        for (TppDrawCommand *command : commandsOf(band))
            (void)FPage->RemoveDrawCommand(command);
        for (int i = 0; i < FPage->GetDrawCommandCount(); ++i) {
            TppDrawCommand *command = FPage->GetDrawCommandForIndex(i);
            const auto *owner = dynamic_cast<const TppBand *>(command->GetBand());
            if (owner && owner->GetBandType() == btColumnFooter)
                command->SetTop(command->GetTop() + band->GetmmHeight());
        }
    }
}

void TppEngine::stampPage()
{
    const int32_t pageNo = GetAbsolutePageNo();
    const bool twoPass = FReport.GetPassSetting() == psTwoPass;
    FPage->SetAbsolutePageNo(pageNo);
    FPage->SetAbsolutePageCount(GetAbsolutePageCount());
    FPage->SetDocumentName(FReport.PrinterSetup().GetDocumentName());
    FPage->SetFirstPage(pageNo == 1);
    FPage->SetLanguageIndex(int32_t(FReport.GetLanguage()));
    FPage->SetLastPage(isLastPage());
    FPage->SetPassSetting(FReport.GetPassSetting());
    if (FControlGroup)
        FPage->SetControlGroupBreakNo(FControlGroup->GetBreakNo());
    FPage->SetPageNo(GetPageNo());
    FPage->SetPageCount(GetPageCount());
    FPage->SetPrintDateTime(ppDateTimeToDouble(FPrintDateTime));
    FPage->SetFinal((!twoPass && hasState(esFirstPass)) || (twoPass && hasState(esSecondPass) && FDrawPage));
    FPage->SetCalculation(!FDrawPage);
    FPage->SetProducer(&FReport);
}

void TppEngine::sendPage()
{
    stampPage();
    if (OnPageSent)
        OnPageSent(this);
}

int32_t TppEngine::GetPageBottom() const
{
    const TppPageDef pageDef = FReport.PrinterSetup().GetPageDef();
    int32_t bottom = pageDef.mmHeight - pageDef.mmMarginBottom;
    if (FBandListIndex <= lsSummary && !FPageComplete)
        for (const TppCustomBand *band : FBandLists[lsColumnFooter])
            if (band->GetVisible())
                bottom -= band->GetmmHeight();
    // Asked for every band printed: the footer's kind is looked at only while the summary prints.
    for (const TppCustomBand *band : FBandLists[lsPageFooter]) {
        if (!band->GetVisible())
            continue;
        if (GetSummaryPrinting()) {
            const auto *footer = dynamic_cast<const TppPageBand *>(band);
            if (footer && !footer->GetPrintOnLastPage())
                continue;
        }
        bottom -= band->GetmmHeight();
    }
    return bottom;
}

void TppEngine::SetPrintPosition(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    FPrintPosRect = TppRect{left, top, right, bottom};
}

void TppEngine::BandInstanceGenerated(bool countForReport)
{
    if (countForReport)
        ++FReportBandCount;
    ++FPageBandCount;
}

void TppEngine::AnnounceEvent(int eventID)
{
    SendEventNotify(this, eventID);
}

void TppEngine::ProcessMessages()
{
    // After each band the windows are served at most every few milliseconds (a round of the
    // event loop costs more than placing a band); every page serves them.
    if (FMessagesTimer.isValid() && FMessagesTimer.elapsed() < kMessageInterval)
        return;
    processMessagesNow();
}

void TppEngine::processMessagesNow()
{
    FReport.ProcessMessages();
    FMessagesTimer.start();
}

// --- data ---------------------------------------------------------------------------------------------

void TppEngine::TraverseData()
{
    FGenerateStarted = true;
    FPrintCondition &= ~TppPrintConditions(pppcStartOfPage | pppcStartOfColumn | pppcStartOfGroup);
    FPrintCondition |= pppcOnTraversal;
    if (!FAllDataTraversed)
        nextRecord();
    if (!FMasterDataPipeline || FMasterDataPipeline->GetEOF()) {
        DataTraversalCompleted();
        // Footers and summaries show the last record.
        if (FMasterDataPipeline)
            FMasterDataPipeline->Prior();
    } else if (FPrintCondition & pppcEndOfGroup) {
        // The group footers show the group's last record.
        stepBackAfterGroupBreak();
    } else {
        FCalcsOutOfSync = true;
    }
}

void TppEngine::nextRecord()
{
    if (FMasterDataPipeline && FDetailDataPipeline) {
        if (!FDetailDataPipeline->GetEOF())
            FDetailDataPipeline->Next();
        if (FDetailDataPipeline->GetEOF()) {
            FMasterDataPipeline->Next();
            FDetailDataPipeline->First();
        }
    } else if (FMasterDataPipeline) {
        FMasterDataPipeline->Next();
    }
    checkForGroupBreaks();
}

void TppEngine::SyncData()
{
    if (FAdvanceRecord) {
        FAdvanceRecord = false;
        FCalcsOutOfSync = false;
        nextRecord();
        runCalculations();
        if (!FAllDataTraversed)
            FPrintCondition &= ~TppPrintConditions(pppcEndOfGroup);
        FPrintCondition |= pppcStartOfGroup | pppcOnTraversal;
        refreshGroupBreakValues();
    } else if (FCalcsOutOfSync) {
        // The record has not moved since its break test read the groups' values.
        FCalcsOutOfSync = false;
        runCalculations();
    }
}

void TppEngine::runCalculations()
{
    for (TppDataPipeline *pipeline : {FMasterDataPipeline, FDetailDataPipeline})
        if (pipeline && pipeline->GetActive() && !pipeline->GetEOF())
            pipeline->DoOnTraversal();
    AnnounceEvent(ppev::EngineCompute);
}

void TppEngine::CloseDataPipelines()
{
    for (TppDataPipeline *pipeline : lookupDataPipelines())
        pipeline->Close();
    for (TppDataPipeline *pipeline : {FMasterDataPipeline, FDetailDataPipeline})
        if (pipeline)
            pipeline->Close();
}

// --- state cache --------------------------------------------------------------------------------------


TppDataPipelineSaveRec TppEngine::savePipeline(TppDataPipeline *pipeline)
{
    TppDataPipelineSaveRec rec;
    if (!pipeline)
        return rec;
    const TppDataPipelineState &state = pipeline->GetState();
    rec.FNoRecords = state.Contains(ppdaNoRecords);
    rec.FLastRecord = state.Contains(ppdaLastRecord);
    rec.FFirstRecord = state.Contains(ppdaFirstRecord);
    rec.FTraversalCount = pipeline->GetTraversalCount();
    rec.FRecordNo = pipeline->GetRecordNo();
    if (pipeline->GetActive()) {
        rec.FBookmark = pipeline->GetBookmark();
        rec.FBookmarked = rec.FBookmark != 0;
    }
    return rec;
}

void TppEngine::restorePipeline(TppDataPipeline *pipeline, const TppDataPipelineSaveRec &rec)
{
    if (!pipeline || !pipeline->GetActive())
        return;
    pipeline->SetTraversalCount(rec.FTraversalCount);
    if (rec.FBookmarked)
        pipeline->GotoBookmark(rec.FBookmark);
    pipeline->SetRecordNo(rec.FRecordNo);
    const std::pair<bool, TppDataPipelineStateType> states[] = {
        {rec.FNoRecords, ppdaNoRecords}, {rec.FLastRecord, ppdaLastRecord}, {rec.FFirstRecord, ppdaFirstRecord}};
    for (const auto &[on, state] : states)
        on ? pipeline->IncludeState(state) : pipeline->ExcludeState(state);
}

void TppEngine::SaveToCache(int32_t aPageNo)
{
    EngineRecord record{};
    record.Flags = (FAdvanceRecord ? efAdvanceRecord : 0u) | (FAllDataTraversed ? efAllDataTraversed : 0u)
                   | (FCalcsOutOfSync ? efCalcsOutOfSync : 0u) | (FTraversedMaster ? efTraversedMaster : 0u)
                   | (FTraversedDetail ? efTraversedDetail : 0u);
    record.BandIndex = FBandIndex;
    record.BandListIndex = FBandListIndex;
    record.ReportBandCount = FReportBandCount;
    record.EngineState = GetEngineState() & cachedStates;
    record.PrintCondition = FPrintCondition;
    record.Master = savePipeline(FMasterDataPipeline);
    record.Detail = savePipeline(FDetailDataPipeline);
    WriteRecordToCache(aPageNo, &record);
}

void TppEngine::RestoreFromCache(int32_t aPageNo)
{
    EngineRecord record{};
    record.BandListIndex = -1;
    ReadRecordFromCache(aPageNo, &record);
    if (record.BandListIndex < 0)
        return; // the page was never cached
    FAdvanceRecord = record.Flags & efAdvanceRecord;
    FAllDataTraversed = record.Flags & efAllDataTraversed;
    FCalcsOutOfSync = record.Flags & efCalcsOutOfSync;
    FTraversedMaster = record.Flags & efTraversedMaster;
    FTraversedDetail = record.Flags & efTraversedDetail;
    FBandIndex = record.BandIndex;
    FBandListIndex = record.BandListIndex;
    FReportBandCount = record.ReportBandCount;
    SetEngineState(TppEngineStates((GetEngineState() & ~cachedStates) | (record.EngineState & cachedStates)));
    FPrintCondition = record.PrintCondition;
    FRestoreMasterState = record.Master;
    FRestoreDetailState = record.Detail;
    FPipelineStatesRead = true;
}

void TppEngine::FreeCache(int32_t aPageNo)
{
    // Bookmarks of dropped pages go back to their pipelines.
    for (int32_t page = std::max(aPageNo, 0); page <= GetLastPageCached(); ++page) {
        EngineRecord record{};
        ReadRecordFromCache(page, &record);
        if (record.Master.FBookmarked && FMasterDataPipeline)
            FMasterDataPipeline->FreeBookmark(record.Master.FBookmark);
        if (record.Detail.FBookmarked && FDetailDataPipeline)
            FDetailDataPipeline->FreeBookmark(record.Detail.FBookmark);
    }
}
