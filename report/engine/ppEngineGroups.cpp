// The engine's side of groups: choosing the control groups, testing and forcing breaks as the
// data moves, keeping the groups' page ranges, and the services a group's snapshot needs.
#include "report/engine/ppEnginePages.h"

#include "report/base/ppCacheManager.h"
#include "report/engine/ppReport.h"
#include "report/data/ppDB.h"
#include "report/model/ppBands.h"
#include "report/model/ppGroup.h"

// The list is replaced, not extended, with the cache manager's cacheables in its order.
void TppEngine::GetCacheables(std::vector<TppCacheable *> &list)
{
    list.clear();
    for (int i = 0; i < FCacheManager->GetCacheableCount(); ++i)
        list.push_back(FCacheManager->GetCacheable(i));
}

// Saved record positions are put back only once the pipeline states have been read; otherwise the
// pipelines stay where they are.
void TppEngine::RestorePipelineState()
{
    if (!FPipelineStatesRead)
        return;
    if (FMasterDataPipeline)
        restorePipeline(FMasterDataPipeline, FRestoreMasterState);
    if (FDetailDataPipeline)
        restorePipeline(FDetailDataPipeline, FRestoreDetailState);
}

void TppEngine::RewritePageState()
{
    const int32_t pageNo = GetAbsolutePageNo();
    // The state is written again only during the first pass, and only for a page already in the
    // cache.
    if (!hasState(esFirstPass) || pageNo <= 0 || pageNo > GetLastPageCached())
        return;
    // Written while the page ends, the record is still the state the next page starts in: the
    // end of this page is no condition of the next one (its page footers would be skipped).
    const TppPrintConditions condition = FPrintCondition;
    FPrintCondition &= ~TppPrintConditions(pppcEndOfPage);
    FCacheManager->WriteCache(pageNo);
    // The condition is restored because the current page is still ending.
    FPrintCondition = condition;
}

bool TppEngine::GetTwoPass() const
{
    return FReport.GetPassSetting() == psTwoPass;
}

// The first group in list order that starts new pages and resets page numbers becomes the
// page-number control. Scanning from the last group, the first keep-together group and the first
// orphan-preventing group that do not start new pages become the space controls. Example: group 1
// keeps together and group 2 starts new pages; then keepIndex 1 is below innermostNewPage 2, so no
// keep-together control is kept. With no new-page group, innermostNewPage stays -1 and both
// controls stay.
void TppEngine::initGroups()
{
    FControlGroup = FControlKeepTogether = FControlGroupOrphans = nullptr;
    const TppGroupList &groups = *FReport.Groups();
    int innermostNewPage = -1;
    for (int i = 0; i < groups.GetGroupCount(); ++i) {
        TppGroup *group = groups.GetGroup(i);
        group->Init(*this);
        if (!FControlGroup && group->GetNewPage() && group->GetResetPageNo())
            FControlGroup = group;
        if (group->GetNewPage())
            innermostNewPage = i;
    }
    int keepIndex = -1, orphanIndex = -1;
    for (int i = groups.GetGroupCount() - 1; i >= 0; --i) {
        TppGroup *group = groups.GetGroup(i);
        if (!FControlKeepTogether && group->GetKeepTogether() && !group->GetNewPage()) {
            FControlKeepTogether = group;
            keepIndex = i;
        }
        if (!FControlGroupOrphans && group->GetPreventOrphans() && !group->GetNewPage() && !group->GetKeepTogether()) {
            FControlGroupOrphans = group;
            orphanIndex = i;
        }
    }
    // A group outside the innermost group that starts its own pages has nothing left to control.
    if (keepIndex < innermostNewPage)
        FControlKeepTogether = nullptr;
    if (orphanIndex < innermostNewPage)
        FControlGroupOrphans = nullptr;
}

void TppEngine::addGroupCacheables(std::vector<TppCacheable *> &cacheables) const
{
    const TppGroupList &groups = *FReport.Groups();
    for (int i = 0; i < groups.GetGroupCount(); ++i)
        cacheables.push_back(groups.GetGroup(i));
}

// When one group breaks, every later group in the list is forced to break too. Example: of groups
// 0 to 2, only group 1 breaks; group 2 is then forced and group 0 is left alone.
void TppEngine::checkForGroupBreaks()
{
    if (!FMasterDataPipeline || FMasterDataPipeline->GetEOF())
        return;
    const TppGroupList &groups = *FReport.Groups();
    int firstBroken = -1;
    std::vector<bool> broke(size_t(groups.GetGroupCount()), false);
    for (int i = 0; i < groups.GetGroupCount(); ++i) {
        broke[size_t(i)] = groups.GetGroup(i)->CheckForBreak();
        if (broke[size_t(i)] && firstBroken < 0)
            firstBroken = i;
    }
    if (firstBroken < 0)
        return;
    for (int i = firstBroken + 1; i < groups.GetGroupCount(); ++i)
        if (!broke[size_t(i)])
            groups.GetGroup(i)->ForceBreak();
    FPrintCondition |= pppcStartOfGroup | pppcEndOfGroup;
}

void TppEngine::refreshGroupBreakValues()
{
    const TppGroupList &groups = *FReport.Groups();
    for (int i = 0; i < groups.GetGroupCount(); ++i)
        groups.GetGroup(i)->RefreshBreakValues();
}

void TppEngine::stepBackAfterGroupBreak()
{
    // Steps back one record: the detail pipeline when it can move back, otherwise the master.
    if (FDetailDataPipeline && !FDetailDataPipeline->GetBOF())
        FDetailDataPipeline->Prior();
    else if (FMasterDataPipeline)
        FMasterDataPipeline->Prior();
}

void TppEngine::applyGroupSpaceRules(const TppCustomBand *band)
{
    if (FControlKeepTogether)
        FControlKeepTogether->DetailOutOfSpace(band);
    if (FControlGroupOrphans)
        FControlGroupOrphans->DetailOutOfSpace(band);
}

void TppEngine::updateGroupPageRanges()
{
    // The summary belongs to no group's page range.
    if (FBandListIndex == phSummary)
        return;
    const int32_t page = GetAbsolutePageNo();
    const TppGroupList &groups = *FReport.Groups();
    for (int i = 0; i < groups.GetGroupCount(); ++i) {
        TppGroup *group = groups.GetGroup(i);
        if (!group->GetResetPageNo())
            continue;
        const TppGroupHeaderBand *header = group->GetHeaderBand();
        // A group starts on this page when its header generates here and does not overflow, or
        // when the report starts. A group footer never sets the first page.
        const bool starts = (header && header->GetGeneration() && !header->GetOverFlow())
                            || (FPrintCondition & pppcStartOfReport);
        if (starts && FBandListIndex != phGroupFooter)
            group->SetFirstPageNo(page);
        group->UpdatePageCount(page);
    }
}

int32_t TppEngine::GetPageNo() const
{
    // Outside printing, or with no page-resetting group, the numbers stay absolute.
    if (!FControlGroup || !GetPrinting())
        return GetAbsolutePageNo();
    if (titleOnOwnPage())
        return 1;
    return FControlGroup->GetPageNo(GetAbsolutePageNo());
}

int32_t TppEngine::GetPageCount() const
{
    if (!FControlGroup || !GetPrinting())
        return GetAbsolutePageCount();
    if (titleOnOwnPage())
        return 1;
    return FControlGroup->GetPageCount();
}

bool TppEngine::titleOnOwnPage() const
{
    // The title printed alone on page 1 is a page set of its own.
    if (GetAbsolutePageNo() != 1)
        return false;
    for (const TppCustomBand *band : FBandLists[phTitle])
        if (const auto *title = dynamic_cast<const TppTitleBand *>(band); title && title->GetNewPage())
            return true;
    return false;
}

void TppEngine::reprintHeadersOverOrphanedFooters()
{
    const TppGroupList &groups = *FReport.Groups();
    // The loop stops as soon as the page fills or a stop is requested.
    for (int i = 0; i < groups.GetGroupCount() && !FPageComplete && !GetStopPrinting(); ++i) {
        TppGroup *group = groups.GetGroup(i);
        TppGroupHeaderBand *header = group->GetHeaderBand();
        const TppGroupFooterBand *footer = group->GetFooterBand();
        if (!header || !footer || !footer->GetGeneration() || !group->GetHeaderForOrphanedFooter())
            continue;
        // The group's header printed on an earlier page: here it is a repetition.
        header->SetSaveGeneration(header->GetGeneration());
        header->SetGeneration(false);
        FCurrentBand = header;
        header->Generate(*this);
        header->SetGeneration(header->GetSaveGeneration());
        // The space used grows to at least the repeated header's bottom, so later bands go below
        // it.
        FSpaceUsed = std::max(FSpaceUsed, FPrintPosRect.Bottom);
    }
}
