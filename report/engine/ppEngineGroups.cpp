// The engine's side of groups: choosing the control groups, testing and forcing breaks as the
// data moves, keeping the groups' page ranges, and the services a group's snapshot needs.
#include "report/engine/ppEnginePages.h"

#include "report/base/ppCacheManager.h"
#include "report/engine/ppReport.h"
#include "report/model/ppGroup.h"

void TppEngine::GetCacheables(std::vector<TppCacheable *> &list)
{
    list.clear();
    for (int i = 0; i < FCacheManager->GetCacheableCount(); ++i)
        list.push_back(FCacheManager->GetCacheable(i));
}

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
    if (hasState(esFirstPass) && pageNo > 0 && pageNo <= GetLastPageCached())
        FCacheManager->WriteCache(pageNo);
}

bool TppEngine::GetTwoPass() const
{
    return FReport.GetPassSetting() == psTwoPass;
}
