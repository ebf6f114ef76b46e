/*
 * Serves a page request by generating pages one at a time until the request is met, and saves and
 * restores the engine's state per page so that any page can be generated again from the cache.
 * RequestPage saves the caller's pipeline positions, runs one or two passes through generate, and
 * puts the positions back afterwards. generate asks getFirstPage for a start, then loops over
 * beforePass, generatePage, afterPass and getNextPage; the page choice depends on the request's
 * page setting, the page count known after the first pass, and how many pages are cached.
 * SaveToCache writes an EngineRecord for each page, and RestoreFromCache reads the previous page's
 * record back before a page starts.
 */
#include "report/engine/ppEnginePages.h"

#include "report/base/ppCacheManager.h"
#include "report/data/ppDB.h"
#include "report/engine/ppDetailBandEngine.h"
#include "report/engine/ppReport.h"
#include "report/model/ppBands.h"
#include "report/publish/ppDrwCmdPage.h"

#include <algorithm>
#include <map>
#include <mutex>

namespace {

// The engine generating each report, for the page numbers its texts print.
std::map<const TppReportHost *, const TppEngine *> &runningEngines()
{
    // Keyed by report, so a report has at most one registered engine; RequestPage registers an
    // engine and the destructor unregisters it.
    static std::map<const TppReportHost *, const TppEngine *> engines;
    return engines;
}

// Registers the global provider only once per process, however many engines are built; it reports
// the registered engine's generation info for a report, or nullptr when no engine is registered.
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

} // namespace

namespace {

// Bits of EngineRecord::Flags, one for each boolean engine field that a page start restores.
constexpr uint32_t efAdvanceRecord = 1u << 0;
constexpr uint32_t efAllDataTraversed = 1u << 2;
constexpr uint32_t efCalcsOutOfSync = 1u << 3;
constexpr uint32_t efTraversedMaster = 1u << 4;
constexpr uint32_t efTraversedDetail = 1u << 5;

// The states a page start restores (the pass states belong to the request, not to the page).
constexpr TppEngineStates cachedStates = ppEngineState(esInitialized) | ppEngineState(esNoData)
    | ppEngineState(esPrintingTitle) | ppEngineState(esPrintingSummary) | ppEngineState(esStartSection)
    | ppEngineState(esGenerateSection);

// A fixed-size record per cached page; the constructor gives the cache its size, so adding a field
// changes every record's layout.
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

// The record size must be set before any page is written to or read from the cache.
TppEngine::TppEngine(TppCustomReport &report)
    : FReport(report), FPage(std::make_unique<TppPage>()), FCacheManager(std::make_unique<TppCacheManager>())
{
    SetCacheRecordSize(int32_t(sizeof(EngineRecord)));
    installGenerationInfoProvider();
}

TppEngine::~TppEngine()
{
    // Another engine may have taken over the report's entry since; only this engine's own entry is
    // removed.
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
    // A request made while a run is in progress is ignored rather than nested.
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
    // The detail band's pipeline can be the report's own pipeline; the none_of check saves each
    // pipeline only once, so it is restored only once.
    if (auto *detail = dynamic_cast<TppDetailBand *>(FReport.GetBand(btDetail)))
        detailPipeline = detail->GetDataPipeline();
    for (TppDataPipeline *pipeline : {FReport.GetDataPipeline(), detailPipeline})
        if (pipeline && pipeline->GetActive()
            && std::none_of(callerPositions.begin(), callerPositions.end(), [pipeline](const auto &p) { return p.first == pipeline; }))
            callerPositions.emplace_back(pipeline, savePipeline(pipeline));
    // Clears both printing flags on every way out of the function, including the error return and
    // an exception thrown past the catch.
    struct Finish {
        TppEngine *engine;
        ~Finish()
        {
            engine->SetPrinting(false);
            engine->FReport.SetPrinting(false);
        }
    } finish{this};

    try {
        // A first pass always generates every page (psAll), so the page count is known before the
        // second pass serves the real setting. A completed first pass of an initialized engine is
        // not repeated.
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
        // On an error the caller's pipeline positions are not put back.
        return;
    }
    for (const auto &[pipeline, position] : callerPositions) {
        if (!pipeline->GetActive())
            continue;
        restorePipeline(pipeline, position);
        // The bookmark taken by savePipeline is released once the pipeline is back at that
        // position.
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
    // init may already mark the run complete, and then no page is generated.
    int32_t pageNo = GetGenerateCompleted() ? 0 : getFirstPage();
    while (!GetGenerateCompleted() && !GetStopPrinting()) {
        // The space used is measured per page; finishPage uses it to place the no-data message.
        FSpaceUsed = 0;
        beforePass();
        generatePage(pageNo);
        afterPass();
        pageNo = getNextPage();
        // Each finished page serves the event loop without the throttle that ProcessMessages
        // applies.
        processMessagesNow();
    }
}

void TppEngine::Reset()
{
    // Ignored while a request is being served.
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
    // Page 0 resets everything; otherwise the engine keeps its state and the page count falls back
    // to the given page, which the next first pass can raise again.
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
    // The end-of-report and end-of-group conditions let the footers and the summary print on the
    // pages that follow.
    FAllDataTraversed = true;
    FPrintCondition |= pppcEndOfReport | pppcEndOfGroup;
}

void TppEngine::PageLimitReached()
{
    DataTraversalCompleted();
    // Also marks the last band as generated, so psAll and psIncremental stop at this page.
    FLastBandGenerated = true;
}

int32_t TppEngine::GetLastPageCached() const
{
    return FCacheManager->GetCachePageCount();
}

// --- choosing pages ----------------------------------------------------------------------------

bool TppEngine::listEntryValid(int32_t page) const
{
    // Before the first pass completes the page count is still growing, so only the lower bound
    // applies.
    return page >= 1 && (!FFirstPassCompleted || page <= GetAbsolutePageCount());
}

int32_t TppEngine::listPage(int32_t index) const
{
    const QStringList &list = FPageRequest.GetPageList();
    // Entries are parsed from the string list; an entry that is not a number gives 0, which
    // listEntryValid rejects.
    if (index < list.size())
        return list.at(index).trimmed().toInt();
    const int32_t from = FPageRequest.GetPagesFrom();
    // Past the list entries the open end continues from GetPagesFrom; for example, with list
    // {"2","5"} and from 8, indexes 2 and 3 give pages 8 and 9. Without an open end the result is
    // -1.
    return from > 0 ? from + (index - int32_t(list.size())) : -1;
}

int32_t TppEngine::nextListPage()
{
    const auto listed = int32_t(FPageRequest.GetPageList().size());
    // The loop runs while list entries remain, or without end when an open end exists; in that
    // case an invalid page returns 0.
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
    // Once the page count is known, a request past the end is served by the last page.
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
    // Pages are generated in order from the previous page's cache. Before the first pass completes
    // the limit is one page past the cache: with 3 pages cached, page 7 becomes 4. After it
    // completes, the limit is the last cached page, and at least 1.
    const int32_t limit = FFirstPassCompleted ? std::max(cached, 1) : cached + 1;
    return std::min(page, limit);
}

int32_t TppEngine::getFirstPage()
{
    int32_t page = GetAbsolutePageNo();
    switch (FPageRequest.GetPageSetting()) {
    case psAll:
        // An increment of -1 marks a request to start at the requested page instead of page 1.
        page = FPageRequest.GetPageIncrement() == -1 ? FPageRequest.GetPageRequested() : 1;
        break;
    case psFirstPage:
        page = 1;
        break;
    case psPageList:
        // A new request walks its page list from the first entry.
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
    // A page can start only from a cached predecessor, so the start never exceeds one past the
    // last cached page.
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
        // Done once the requested page has been reached and drawn; otherwise generation heads for
        // the corrected request, which may lie before the current page.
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
    // Every next page passes through capToCache, so a far request is reached one page at a time.
    return GetGenerateCompleted() ? 0 : capToCache(next);
}

void TppEngine::updateGenerateCompleted()
{
    const int32_t page = GetAbsolutePageNo();
    bool done = false;
    switch (FPageRequest.GetPageSetting()) {
    case psAll:
    case psLastPage:
        // Called by finishPage after each page is sent. The run ends only when the drawn page is
        // also the last page and its last band is generated.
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
        // For example, with requested 5 and increment 3, pages 5 to 7 are served and the run ends
        // after page 7, since 7 + 1 == 8.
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
    // The second pass starts only when the first pass has completed on a two-pass report; every
    // other case counts as the first pass.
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
    // The end events of a pass fire only on the last page, and only after the first pass has found
    // where that page is.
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

// --- state cache --------------------------------------------------------------------------------------

TppDataPipelineSaveRec TppEngine::savePipeline(TppDataPipeline *pipeline)
{
    TppDataPipelineSaveRec rec;
    if (!pipeline)
        return rec;
    const TppDataPipelineState &state = pipeline->GetState();
    // A null pipeline gives a default record, which restorePipeline ignores anyway.
    rec.FNoRecords = state.Contains(ppdaNoRecords);
    rec.FLastRecord = state.Contains(ppdaLastRecord);
    rec.FFirstRecord = state.Contains(ppdaFirstRecord);
    rec.FTraversalCount = pipeline->GetTraversalCount();
    rec.FRecordNo = pipeline->GetRecordNo();
    if (pipeline->GetActive()) {
        rec.FBookmark = pipeline->GetBookmark();
        // A bookmark value of 0 counts as none, and GotoBookmark is then skipped on restore.
        rec.FBookmarked = rec.FBookmark != 0;
    }
    return rec;
}

void TppEngine::restorePipeline(TppDataPipeline *pipeline, const TppDataPipelineSaveRec &rec)
{
    // An inactive pipeline keeps its position.
    if (!pipeline || !pipeline->GetActive())
        return;
    pipeline->SetTraversalCount(rec.FTraversalCount);
    if (rec.FBookmarked)
        pipeline->GotoBookmark(rec.FBookmark);
    // The record number and the three states are written after the bookmark move, so the saved
    // values are what the pipeline shows afterwards.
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
    // Only the page-level states are stored, so restoring a page never changes which pass is
    // running.
    record.EngineState = GetEngineState() & cachedStates;
    record.PrintCondition = FPrintCondition;
    record.Master = savePipeline(FMasterDataPipeline);
    record.Detail = savePipeline(FDetailDataPipeline);
    WriteRecordToCache(aPageNo, &record);
}

void TppEngine::RestoreFromCache(int32_t aPageNo)
{
    EngineRecord record{};
    // -1 is a value no real record holds; if it survives the read, the page was never cached.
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
    // Keeps the current pass states and takes every cached page-level state from the record.
    SetEngineState(TppEngineStates((GetEngineState() & ~cachedStates) | (record.EngineState & cachedStates)));
    FPrintCondition = record.PrintCondition;
    FRestoreMasterState = record.Master;
    FRestoreDetailState = record.Detail;
    // generatePage clears this flag before reading the previous page, so the pipelines are
    // restored only when a record was actually found.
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
