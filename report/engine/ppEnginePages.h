// TppEngine: the page generator of a report. Given a page request it runs one or two passes over
// the data, generates the bands of each page in a fixed order (page style, title, page headers,
// group headers, details, group footers, summary; page footers when a page ends), decides which
// pages are drawn and which are only counted, stamps every page and sends it to the report, and
// keeps the state of the report at the end of every page of the first pass in the state cache, so
// that any page already passed can be generated again on its own.
//
// Ownership: the engine belongs to its report and owns its working page and its state cache; the
// report's bands get their detail band engines from it when a run starts. Pages leave through
// OnPageSent; nothing is kept after a page is sent.
#pragma once

#include "report/engine/ppEngine.h"
#include "report/model/ppCtrlsText.h"
#include "report/model/ppEngineHost.h"
#include "report/publish/ppDevicePageRequest.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <array>
#include <memory>
#include <vector>

namespace ppev {
inline constexpr int EngineMainReportStarting = 134; // engine: a run starts, before its pipelines open
inline constexpr int EngineMainReportStarted = 135;  // engine: the pipelines are open, the run started
} // namespace ppev

class TppBand;
class TppDrawText;
class TppCacheManager;
class TppCustomBand;
class TppCustomReport;
class TppDataPipeline;
class TppGroup;

// A pipeline's position as the state cache keeps it.
struct TppDataPipelineSaveRec {
    bool FNoRecords = false;
    bool FLastRecord = false;
    bool FFirstRecord = false;
    bool FBookmarked = false;
    int64_t FBookmark = 0;
    int32_t FTraversalCount = 0;
    int32_t FRecordNo = 0;
};

class TppEngine : public TppCustomEngine, public TppEngineHost, private TppGenerationInfo {
public:
    // The phases of a page: the value of BandListIndex.
    enum Phase { phPageStyle = 0, phPageHeader = 1, phTitle = 2, phColumnHeader = 3, phGroupHeader = 4,
                 phDetail = 5, phGroupFooter = 6, phSummary = 8 };
    // The band lists; the summary list sits at 7, column and page footers after it.
    enum { lsSummary = 7, lsColumnFooter = 8, lsPageFooter = 9, lsCount = 10 };

    explicit TppEngine(TppCustomReport &report);
    ~TppEngine() override;

    void RequestPage(const TppPageRequest &aPageRequest) override;
    void Reset() override;
    void PageLimitReached() override;
    TppPage *GetPage() const override { return FPage.get(); }
    // Generation restarts at the page: the pages from it on are dropped from the state cache.
    void ResetFromPageNo(int32_t aAbsolutePageNo);
    void DataTraversalCompleted() override;
    // Closes every pipeline the run opens: the report's, the detail band's and those only
    // components read.
    void CloseDataPipelines();

    TppCustomReport &Report() const { return FReport; }
    TppCacheManager &CacheManager() const { return *FCacheManager; }
    bool GetFirstPassCompleted() const { return FFirstPassCompleted; }
    int32_t GetLastPageCached() const;
    const TppPageRequest &GetPageRequest() const { return FPageRequest; }
    int32_t GetReportBandCount() const override { return FReportBandCount; }
    int32_t GetPageBandCount() const { return FPageBandCount; }
    int32_t GetBandListIndex() const { return FBandListIndex; }
    const std::vector<TppCustomBand *> &BandList(int index) const { return FBandLists.at(size_t(index)); }
    // Page number and count within the page set (the absolute ones without a controlling group).
    int32_t GetPageNo() const override;
    int32_t GetPageCount() const override;

    // What texts read of the run while this engine generates.
    const TppGenerationInfo *GenerationInfo() const { return this; }

    // TppEngineHost
    int32_t GetPageBottom() const override;
    const TppRect &GetPrintPosRect() const override { return FPrintPosRect; }
    void SetPrintPosition(int32_t left, int32_t top, int32_t right, int32_t bottom) override;
    int32_t GetSpaceUsed() const override { return FSpaceUsed; }
    void SetSpaceUsed(int32_t value) override { FSpaceUsed = value; }
    TppPrintConditions GetPrintCondition() const override { return FPrintCondition; }
    bool GetDrawPage() const override { return FDrawPage; }
    bool GetStopPrinting() const override { return TppCustomEngine::GetStopPrinting(); }
    int32_t GetAbsolutePageNo() const override { return TppCustomEngine::GetAbsolutePageNo(); }
    int32_t GetAbsolutePageCount() const override { return TppCustomEngine::GetAbsolutePageCount(); }
    bool GetSecondPass() const override { return (GetEngineState() & ppEngineState(esSecondPass)) != 0; }
    bool GetLastBandGenerated() const override { return FLastBandGenerated; }
    bool GetSummaryPrinting() const override { return (GetEngineState() & ppEngineState(esPrintingSummary)) != 0; }
    bool GetPageStarted() const override { return FPageStarted; }
    bool GetAllDataTraversed() const override { return FAllDataTraversed; }
    void SyncData() override;
    void TraverseData() override;
    void BandInstanceGenerated(bool countForReport) override;
    void SetFirstDetailBandPrinted() override { FFirstDetailBandPrinted = true; }
    void SetPageStarted() override { FPageStarted = true; }
    void AnnounceEvent(int eventID) override;
    void ProcessMessages() override;

    // Groups (ppEngineGroups.cpp).
    bool GetTitlePrinting() const override { return hasState(esPrintingTitle); }
    bool GetTwoPass() const override;
    TppCommunicator *AsCommunicator() override { return this; }
    void SetAdvanceRecord() override { FAdvanceRecord = true; }
    TppGroup *GetControlGroup() const { return FControlGroup; }
    TppGroup *GetControlKeepTogether() const override { return FControlKeepTogether; }
    TppGroup *GetControlGroupOrphans() const override { return FControlGroupOrphans; }
    void GetCacheables(std::vector<TppCacheable *> &list) override;
    void RestorePipelineState() override;
    void RewritePageState() override;

    // The state cache record of the engine.
    void SaveToCache(int32_t aPageNo) override;
    void RestoreFromCache(int32_t aPageNo) override;
    void FreeCache(int32_t aPageNo) override;

private:
    // TppGenerationInfo: what texts print while the engine generates.
    int32_t GetCurrentColumn() const override { return FCurrentColumn + 1; }
    QDateTime GetPrintDateTime() const override { return FPrintDateTime; }
    QString GetSearchDescription() const override { return {}; }
    TppEngineHost *GetEngineHost() const override { return const_cast<TppEngine *>(this); }

    void generate();
    void processMessagesNow();
    void init();
    void openDataPipelines();
    // Pipelines that data-aware components read beside the report's and the detail band's.
    std::vector<TppDataPipeline *> lookupDataPipelines() const;
    void sortBands();
    bool checkNoData();
    bool noData() const;
    int32_t getFirstPage();
    int32_t getNextPage();
    int32_t nextListPage();
    // The page at `index` of a page-list request: its listed pages, then, when it runs to the
    // last page, every page from where that range starts; -1 past the end of the request.
    int32_t listPage(int32_t index) const;
    bool listEntryValid(int32_t page) const;
    int32_t correctedRequest();
    int32_t capToCache(int32_t page) const;
    void updateGenerateCompleted();
    void beforePass();
    void afterPass();
    void generatePage(int32_t pageNo);
    void startPage();
    void initDrawPage();
    bool generateBands(int listIndex, int fromIndex);
    void finishPage();
    void removeLastPageBands();
    void finishColumn();
    static bool hasNewPageBand(const std::vector<TppCustomBand *> &list);
    void reportEvent(const std::function<void(TppCustomReport *)> &handler, int eventID);
    // The page's no-data message (with ndMessageOnPage), announced as the report found no data.
    void addNoDataMessage();
    // OnNoData and the no-data dialog; answers the message text when it is to be added.
    std::unique_ptr<TppDrawText> announceNoData(std::unique_ptr<TppDrawText> text);
    void sendPage();
    void stampPage();
    void nextRecord();
    void runCalculations();
    void setState(TppEngineStateType state, bool on);
    bool hasState(TppEngineStateType state) const { return (GetEngineState() & ppEngineState(state)) != 0; }
    bool isLastPage() const { return FLastBandGenerated && GetAbsolutePageNo() == GetAbsolutePageCount(); }
    // Where generation stands: data positions, phase, and every band's resume point. A page that
    // ends where it began placed nothing the report still had to print.
    std::vector<int32_t> progressMark() const;
    void checkProgress();
    static TppDataPipelineSaveRec savePipeline(TppDataPipeline *pipeline);
    static void restorePipeline(TppDataPipeline *pipeline, const TppDataPipelineSaveRec &rec);

    TppCustomReport &FReport;
    std::unique_ptr<TppPage> FPage;
    std::unique_ptr<TppCacheManager> FCacheManager;
    TppPageRequest FPageRequest;

    bool FAdvanceRecord = false;
    bool FAllDataTraversed = false;
    bool FCalcsOutOfSync = false;
    bool FDrawPage = false;
    bool FFirstDetailBandPrinted = false;
    bool FFirstPassCompleted = false;
    bool FFirstPassCompleted2 = false;
    bool FSecondPassStarted = false;
    bool FSecondPassCompleted = false;
    bool FFirstPassStarted = false;
    bool FGenerateStarted = false;
    bool FLastBandGenerated = false;
    bool FMainReportStarted = false;
    bool FPageComplete = false;
    bool FPageStarted = false;
    bool FTraversedMaster = false;
    bool FTraversedDetail = false;
    bool FPipelineStatesRead = false;
    bool FNoDataDialogShown = false;
    int32_t FBandIndex = 0;
    int32_t FBandListIndex = phTitle;
    int32_t FCurrentColumn = 0;
    int32_t FLastPageGenerated = 0;
    int32_t FPageBandCount = 0;
    int32_t FPageListIndex = 0;
    int32_t FReportBandCount = 0;
    int32_t FSpaceUsed = 0;
    TppPrintConditions FPrintCondition = 0;
    TppRect FPrintPosRect;
    QDateTime FPrintDateTime;
    TppCustomBand *FCurrentBand = nullptr;
    TppBand *FLastBand = nullptr;
    TppDataPipeline *FMasterDataPipeline = nullptr;
    TppDataPipeline *FDetailDataPipeline = nullptr;
    TppDataPipelineSaveRec FRestoreMasterState;
    TppDataPipelineSaveRec FRestoreDetailState;
    std::array<std::vector<TppCustomBand *>, lsCount> FBandLists;
    std::vector<int32_t> FPageStartMark;
    QElapsedTimer FMessagesTimer;
    static constexpr qint64 kMessageInterval = 10; // milliseconds
    int32_t FPagesWithoutProgress = 0;

public:
    // Consecutive pages that place nothing still to print (a band that can never fit) stop
    // generation with "Band height cannot exceed page height." once this many are reached.
    static constexpr int32_t MaxEmptyPages = 3;

private:
    // Groups (ppEngineGroups.cpp).
    void initGroups();
    void addGroupCacheables(std::vector<TppCacheable *> &cacheables) const;
    // After a record move: value breaks, and every inner group of a broken group breaks too.
    void checkForGroupBreaks();
    void refreshGroupBreakValues();
    void stepBackAfterGroupBreak();
    // A band ran out of space: keep-together and orphan control may move their group.
    void applyGroupSpaceRules(const TppCustomBand *band);
    // The first pass opened a new page: groups that number their pages learn their range.
    void updateGroupPageRanges();
    // A page that starts with group footers shows their groups' headers above them.
    void reprintHeadersOverOrphanedFooters();
    bool titleOnOwnPage() const;
    TppGroup *FControlGroup = nullptr;
    TppGroup *FControlKeepTogether = nullptr;
    TppGroup *FControlGroupOrphans = nullptr;
};
