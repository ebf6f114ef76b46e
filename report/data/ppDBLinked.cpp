// A master and its details: the detail pipelines a report's run collects, and linked traversal,
// where a detail pipeline walks only the block of its dataset that matches the master's record.
#include "report/data/ppDB.h"

#include <cstdlib>

namespace {

// Gives the direction that TraverseLinkedData applies to its count of steps taken.
int sign(int value)
{
    return value < 0 ? -1 : (value > 0 ? 1 : 0);
}

} // namespace

void TppDataPipeline::StartOfMainReport(const std::vector<TppDataPipeline *> &pipelines)
{
    if (IsLinked() && GetActive()) {
        // Linking is off while the pipeline rewinds, and LocateLinkedDataFirst and Last return at
        // once while it is off.
        FLinkingEnabled = false;
        GotoFirstRecord();
        FRecordNo = 0;
        FNoLinkedData = false;
        const size_t links = static_cast<size_t>(GetLinkCount());
        FLinkedDataInfo = LinkedDataInfo{};
        // One master slot and one detail slot per link, null until CheckLinkedData reads them.
        // Created is what lets CheckLinkedData compare at all.
        FLinkedDataInfo.MasterValues.assign(links, QVariant());
        FLinkedDataInfo.DetailValues.assign(links, QVariant());
        FLinkedDataInfo.Created = true;
        // The range index is kept across runs but emptied, since record numbers may mean other
        // records now.
        if (FLinkRangeIndex)
            FLinkRangeIndex->Clear();
        else
            FLinkRangeIndex = std::make_unique<TppLinkRangeIndex>();
        FLinkingEnabled = true;
    }
    FDataTraversed = false;
    FRecordCount = -1;
    FDetailSkip = false;
    FDetailPipelines.clear();
    BuildDetailPipelineList(pipelines);
    // The detail list survives only when it is non-empty and every detail skips when it has no
    // records. Otherwise it is cleared and FDetailSkip stays false.
    bool allSkip = !FDetailPipelines.empty();
    for (const TppDataPipeline *detail : FDetailPipelines)
        allSkip = allSkip && detail->FSkipWhenNoRecords;
    if (allSkip)
        FDetailSkip = true;
    else
        FDetailPipelines.clear();
}

void TppDataPipeline::BuildDetailPipelineList(const std::vector<TppDataPipeline *> &pipelines)
{
    for (TppDataPipeline *pipeline : pipelines)
        if (pipeline && pipeline != this && pipeline->FMasterDataPipeline == this)
            AddDetailPipeline(pipeline);
}

void TppDataPipeline::AddDetailPipeline(TppDataPipeline *detail)
{
    // Duplicates are ignored, so AddNotify runs once per detail.
    if (std::find(FDetailPipelines.begin(), FDetailPipelines.end(), detail) != FDetailPipelines.end())
        return;
    FDetailPipelines.push_back(detail);
    AddNotify(detail);
}

TppMasterFieldLink *TppDataPipeline::AddLink(const QString &, const QString &)
{
    throw EDataError(QStringLiteral("%1.AddLink: this pipeline keeps no field links").arg(ClassName()));
}

void TppDataPipeline::LinksChanged()
{
    // After this, CheckLinkedData returns 0 until StartOfMainReport sets up linked info again,
    // because Created is false.
    FLinkRangeIndex.reset();
    FLinkedDataInfo = LinkedDataInfo{};
}

QVariant TppDataPipeline::GetFieldValue(const QString &)
{
    return {};
}

// --- linked traversal -----------------------------------------------------------------------

int TppDataPipeline::CheckLinkedData()
{
    TppDataPipeline *master = FMasterDataPipeline;
    // Without a usable master, active data or linked info, the result is 0, which counts as a
    // match.
    if (!master || !GetActive() || !master->GetActive() || !FLinkedDataInfo.Created || master->FRecordNo == -1)
        return 0;
    LinkedDataInfo &info = FLinkedDataInfo;
    bool reread = false;
    // Record 0 is always reread, so values cached under the same number from an earlier run are
    // never used.
    if (FRecordNo != info.DetailRecordNo || FRecordNo == 0) {
        info.DetailRecordNo = FRecordNo;
        FState = {};
        for (size_t i = 0; i < info.DetailValues.size(); ++i)
            if (const TppMasterFieldLink *link = GetLinkForIndex(static_cast<int>(i)))
                info.DetailValues[i] = GetFieldValue(link->GetDetailFieldName());
        reread = true;
    }
    if (master->FRecordNo != info.MasterRecordNo || master->FRecordNo == 0) {
        info.MasterRecordNo = master->FRecordNo;
        // The master's state is cleared only while its values are read and is then restored. The
        // detail's state stays cleared.
        const TppDataPipelineState saved = master->FState;
        master->FState = {};
        for (size_t i = 0; i < info.MasterValues.size(); ++i)
            if (const TppMasterFieldLink *link = GetLinkForIndex(static_cast<int>(i)))
                info.MasterValues[i] = master->GetFieldValue(link->GetMasterFieldName());
        master->FState = saved;
        reread = true;
    }
    if (reread)
        info.Comparison = CompareLinkedData();
    return info.Comparison;
}

void TppDataPipeline::LocateLinkedDataFirst()
{
    if (!FLinkingEnabled)
        return;
    FLinkingEnabled = false;
    const bool masterEmpty = FMasterDataPipeline->FState.Contains(ppdaNoRecords);
    int comparison = 0;
    try {
        if (!masterEmpty) {
            const int32_t masterNo = FMasterDataPipeline->FRecordNo;
            // The index holds, per master record number, the detail block's first and last record
            // numbers. A number of 0 or more allows a direct jump, and NoDetails means the block
            // is known to be empty.
            const TppLinkRangeIndex::Range *known = FLinkRangeIndex ? FLinkRangeIndex->Find(masterNo) : nullptr;
            if (known && known->Begin >= 0) {
                InternalMoveBy(known->Begin - FRecordNo);
                comparison = CheckLinkedData();
            } else if (known && known->Begin == TppLinkRangeIndex::NoDetails) {
                comparison = CheckLinkedData();
            } else {
                // No known start, so search. A negative comparison walks forward. Otherwise the
                // walk goes back past the block's start and then steps one forward onto it. For
                // example, with detail keys 1, 2, 2, 3 at records 0 to 3, master key 2, and the
                // current record at 3: the walk stops at record 0, steps to record 1, and Begin
                // becomes 1.
                comparison = CheckLinkedData();
                if (comparison < 0) {
                    while (!CheckEOF() && comparison < 0) {
                        InternalMoveBy(1);
                        comparison = CheckLinkedData();
                    }
                } else {
                    while (!CheckBOF() && comparison >= 0) {
                        InternalMoveBy(-1);
                        comparison = CheckLinkedData();
                    }
                    if (comparison < 0)
                        InternalMoveBy(1);
                    else if (comparison > 0)
                        InternalMoveBy(-1);
                    comparison = CheckLinkedData();
                }
                // The result is stored for this master record: no match marks both ends NoDetails.
                if (FLinkRangeIndex) {
                    TppLinkRangeIndex::Range &range = FLinkRangeIndex->ForMaster(masterNo);
                    if (comparison != 0)
                        range.Begin = range.End = TppLinkRangeIndex::NoDetails;
                    else
                        range.Begin = FRecordNo;
                }
            }
        }
    } catch (...) {
        // Linking is turned back on before rethrowing, so a failed search does not block later
        // calls.
        FLinkingEnabled = true;
        throw;
    }
    // No linked data when no detail matched or the master has no records; UpdateState then
    // reflects it.
    FNoLinkedData = comparison != 0 || masterEmpty;
    if (FNoLinkedData)
        UpdateState();
    FLinkingEnabled = true;
    RecordPositionChanged();
}

void TppDataPipeline::LocateLinkedDataLast()
{
    if (!FLinkingEnabled)
        return;
    FLinkingEnabled = false;
    const bool masterEmpty = FMasterDataPipeline->FState.Contains(ppdaNoRecords);
    int comparison = 0;
    try {
        if (!masterEmpty) {
            const int32_t masterNo = FMasterDataPipeline->FRecordNo;
            const TppLinkRangeIndex::Range *known = FLinkRangeIndex ? FLinkRangeIndex->Find(masterNo) : nullptr;
            if (known && known->End >= 0) {
                InternalMoveBy(known->End - FRecordNo);
                comparison = CheckLinkedData();
            } else if (known && known->End == TppLinkRangeIndex::NoDetails) {
                comparison = CheckLinkedData();
            } else {
                comparison = CheckLinkedData();
                if (comparison > 0) {
                    while (!CheckBOF() && comparison > 0) {
                        InternalMoveBy(-1);
                        comparison = CheckLinkedData();
                    }
                } else {
                    // Walks forward past the block's end, then steps back one onto its last
                    // record.
                    while (!CheckEOF() && comparison <= 0) {
                        InternalMoveBy(1);
                        comparison = CheckLinkedData();
                    }
                    if (comparison > 0)
                        InternalMoveBy(-1);
                    else if (comparison < 0)
                        InternalMoveBy(1);
                    comparison = CheckLinkedData();
                }
                if (FLinkRangeIndex) {
                    TppLinkRangeIndex::Range &range = FLinkRangeIndex->ForMaster(masterNo);
                    if (comparison != 0)
                        range.Begin = range.End = TppLinkRangeIndex::NoDetails;
                    else
                        range.End = FRecordNo;
                }
            }
        }
    } catch (...) {
        FLinkingEnabled = true;
        throw;
    }
    FNoLinkedData = comparison != 0 || masterEmpty;
    if (FNoLinkedData)
        UpdateState();
    FLinkingEnabled = true;
    // Unlike LocateLinkedDataFirst, a position change is reported only when the block was found.
    if (!FNoLinkedData)
        RecordPositionChanged();
}

int TppDataPipeline::TraverseLinkedData(int count)
{
    const int steps = std::abs(count);
    const int32_t masterNo = FMasterDataPipeline ? FMasterDataPipeline->FRecordNo : -1;
    int moved = 0;
    for (int i = 0; i < steps; ++i) {
        if (count > 0) {
            if (CheckLinkedEOF())
                break;
            InternalMoveBy(1);
            ++moved;
            // A forward step that reaches the linked end records where the block ends: the current
            // record at dataset EOF, else the record before, which the step has just left. For
            // example, with block 1..2, stepping from 2 onto a non-matching record 3 gives End =
            // 2.
            if (CheckLinkedEOF() && FLinkRangeIndex) {
                TppLinkRangeIndex::Range &range = FLinkRangeIndex->ForMaster(masterNo);
                if (range.End != TppLinkRangeIndex::NoDetails)
                    range.End = CheckEOF() ? FRecordNo : FRecordNo - 1;
            }
        } else {
            if (CheckLinkedBOF())
                break;
            InternalMoveBy(-1);
            ++moved;
            // The mirror case: a backward step that reaches the linked start records the block's
            // first record.
            if (CheckLinkedBOF() && FLinkRangeIndex) {
                TppLinkRangeIndex::Range &range = FLinkRangeIndex->ForMaster(masterNo);
                if (range.Begin != TppLinkRangeIndex::NoDetails)
                    range.Begin = CheckBOF() ? FRecordNo : FRecordNo + 1;
            }
        }
    }
    // The signed count of steps actually taken; for example, count -3 stopping after two steps
    // gives -2.
    return moved * sign(count);
}

bool TppDataPipeline::CheckLinkedBOF()
{
    if (!FMasterDataPipeline || FMasterDataPipeline->FState.Contains(ppdaNoRecords))
        return true;
    const TppLinkRangeIndex::Range *known =
        FLinkRangeIndex ? FLinkRangeIndex->Find(FMasterDataPipeline->FRecordNo) : nullptr;
    // A known start avoids comparing values: any record before Begin is past the linked start.
    if (known && known->Begin >= 0)
        return CheckBOF() || FNoLinkedData || FRecordNo < known->Begin;
    return CheckBOF() || FNoLinkedData || CheckLinkedData() < 0;
}

bool TppDataPipeline::CheckLinkedEOF()
{
    if (!FMasterDataPipeline || FMasterDataPipeline->FState.Contains(ppdaNoRecords))
        return true;
    const TppLinkRangeIndex::Range *known =
        FLinkRangeIndex ? FLinkRangeIndex->Find(FMasterDataPipeline->FRecordNo) : nullptr;
    if (known && known->End >= 0)
        return CheckEOF() || FNoLinkedData || FRecordNo > known->End;
    return CheckEOF() || FNoLinkedData || CheckLinkedData() > 0;
}

bool TppDataPipeline::LinkedBOF()
{
    if (FNoLinkedData)
        return true;
    // A range that begins at the last record starts its walk at the linked end, so its start test
    // is the linked EOF. A range that begins at the current record counts as at its start until
    // data has been traversed.
    switch (FRangeBegin) {
    case rbFirstRecord:
        return CheckLinkedBOF();
    case rbLastRecord:
        return CheckLinkedEOF();
    case rbCurrentRecord:
        break;
    }
    return !FDataTraversed;
}

bool TppDataPipeline::LinkedEOF()
{
    if (FNoLinkedData)
        return true;
    switch (FRangeEnd) {
    case reFirstRecord:
        return CheckLinkedBOF();
    case reLastRecord:
        return CheckLinkedEOF();
    case reCurrentRecord:
        // A current-record range ends after a single traversal.
        return FTraversalCount == 1;
    case reCount:
        break;
    }
    // A count range ends after FRangeEndCount traversals, or at the linked edge in the direction
    // of FMoveBy. With FMoveBy 0 it ends only by count.
    return FTraversalCount >= FRangeEndCount || (FMoveBy > 0 && CheckLinkedEOF()) || (FMoveBy < 0 && CheckLinkedBOF());
}
