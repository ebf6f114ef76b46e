// Moving through the data: the next record of the report's pipeline, the detail pipelines kept
// in step, and the calculations run for each record.
#include "report/engine/ppEnginePages.h"

#include "report/data/ppDB.h"
#include "report/engine/ppReport.h"
#include "report/model/ppBands.h"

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
