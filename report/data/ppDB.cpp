#include "report/data/ppDB.h"

#include <cstdlib>

namespace {

// Marks a move as internal for its duration, also when the move fails.
class InternalMove {
public:
    explicit InternalMove(bool &flag) : FFlag(flag), FSaved(flag) { FFlag = true; }
    ~InternalMove() { FFlag = FSaved; }
    InternalMove(const InternalMove &) = delete;
    InternalMove &operator=(const InternalMove &) = delete;

private:
    bool &FFlag;
    bool FSaved;
};

int sign(int value)
{
    return value < 0 ? -1 : (value > 0 ? 1 : 0);
}

} // namespace

TppDataPipeline::TppDataPipeline(plat::Component *owner) : TppRelative(owner)
{
    // A linked pipeline follows its master's record position.
    AddEvent(ppev::RecordPositionChange);
}

TppDataPipeline::~TppDataPipeline()
{
    BeforeDestruction();
}

void TppDataPipeline::Destroying()
{
    FBookmarks.clear();
    FDetailPipelines.clear();
    FLinkRangeIndex.reset();
    if (FMasterDataPipeline)
        FMasterDataPipeline->RemoveEventNotify(this);
    FMasterDataPipeline = nullptr;
    FDataView = nullptr;
    TppRelative::Destroying();
}

// --- opening and closing ------------------------------------------------------------------

void TppDataPipeline::Open()
{
    DoBeforeOpen();
    // A new run starts: the state must not be judged by the counts of the previous traversal
    // (a reCount range walked to its end would otherwise open as having no records).
    FTraversalCount = 0;
    FDataTraversed = false;
    OpenDataSet();
    UpdateState();
    DoAfterOpen();
}

void TppDataPipeline::Close()
{
    // Closing the dataset reports the pipeline's dataset inactive, which closes the pipeline
    // again; the nested call has nothing left to do.
    if (FClosing)
        return;
    FClosing = true;
    try {
        DoBeforeClose();
        CloseDataSet();
        FState = {};
        DoOnDataChange();
        DoAfterClose();
    } catch (...) {
        FClosing = false;
        throw;
    }
    FClosing = false;
}

void TppDataPipeline::DoBeforeOpen()
{
    if (BeforeOpen)
        BeforeOpen(this);
    SendEventNotify(this, ppev::PipelineBeforeOpen);
}

void TppDataPipeline::DoAfterOpen()
{
    if (AfterOpen)
        AfterOpen(this);
    SendEventNotify(this, ppev::PipelineAfterOpen);
}

void TppDataPipeline::DoBeforeClose()
{
    if (BeforeClose)
        BeforeClose(this);
    SendEventNotify(this, ppev::PipelineBeforeClose);
}

void TppDataPipeline::DoAfterClose()
{
    if (AfterClose)
        AfterClose(this);
    SendEventNotify(this, ppev::PipelineAfterClose);
}

bool TppDataPipeline::DataChangeSuppressed() const
{
    return IsLoading() || IsDestroying() || GetFreeingChildren() || GetCreatingDefaultFields() || FInternalTraversing;
}

void TppDataPipeline::DoOnDataChange()
{
    ++FDataChangeSerial;
    if (DataChangeSuppressed())
        return;
    UpdateState();
    SendNotify(this, ppopDataChange);
    SendEventNotify(this, ppev::PipelineDataChange);
    if (OnDataChange)
        OnDataChange(this);
}

void TppDataPipeline::UpdateState()
{
    FState = {};
    if (IsDestroying() || !GetActive())
        return;
    const bool b = GetBOF();
    const bool e = GetEOF();
    if (b && e)
        FState.Include(ppdaNoRecords);
    else if (b)
        FState.Include(ppdaFirstRecord);
    else if (e)
        FState.Include(ppdaLastRecord);
}

void TppDataPipeline::DoOnTraversal()
{
    if (OnTraversal)
        OnTraversal(this);
    SendEventNotify(this, ppev::Traversal);
}

void TppDataPipeline::DoOnGotoBookmark()
{
    if (OnGotoBookmark)
        OnGotoBookmark(this);
    SendEventNotify(this, ppev::GotoBookmark);
}

void TppDataPipeline::RecordPositionChanged()
{
    if (IsLinked() && !FLinkingEnabled)
        return;
    if (OnRecordPositionChange)
        OnRecordPositionChange(this);
    SendEventNotify(this, ppev::RecordPositionChange);
}

void TppDataPipeline::MasterRecordPositionChanged()
{
    if (GetActive()) {
        if (IsLinked()) {
            FState = {};
            FNoLinkedData = false;
            First();
        } else {
            UpdateState();
        }
    }
    if (OnMasterRecordPositionChange)
        OnMasterRecordPositionChange(this);
    SendEventNotify(this, ppev::MasterRecordPositionChange);
}

void TppDataPipeline::GotoFirstRecord()
{
    RecordPositionChanged();
}

void TppDataPipeline::GotoLastRecord()
{
    RecordPositionChanged();
}

// --- properties ---------------------------------------------------------------------------

void TppDataPipeline::UpdateMoveBy()
{
    const bool backward = FRangeEnd == reFirstRecord || (FRangeBegin == rbLastRecord && FRangeEnd != reLastRecord);
    SetMoveBy(backward ? -1 : 1);
}

void TppDataPipeline::SetMoveBy(int32_t moveBy)
{
    FMoveBy = moveBy;
    DoOnDataChange();
}

void TppDataPipeline::SetRangeBegin(TppRangeBeginType rangeBegin)
{
    FRangeBegin = rangeBegin;
    if (!IsLoading())
        UpdateMoveBy();
}

void TppDataPipeline::SetRangeEnd(TppRangeEndType rangeEnd)
{
    FRangeEnd = rangeEnd;
    if (!IsLoading())
        UpdateMoveBy();
}

void TppDataPipeline::SetRangeEndCount(int32_t count)
{
    FRangeEndCount = count;
    DoOnDataChange();
}

void TppDataPipeline::SetSkipWhenNoRecords(bool skip)
{
    FSkipWhenNoRecords = skip;
    DoOnDataChange();
}

void TppDataPipeline::SetRecordNo(int32_t recordNo)
{
    if (IsLinked() && FState.Contains(ppdaLastRecord))
        return;
    FRecordNo = recordNo;
}

bool TppDataPipeline::MasterChainReaches(const TppDataPipeline *master, const TppDataPipeline *pipeline)
{
    for (const TppDataPipeline *p = master; p; p = p->FMasterDataPipeline)
        if (p == pipeline)
            return true;
    return false;
}

EDataError TppDataPipeline::OwnMasterError(const TppDataPipeline *master) const
{
    return EDataError(QStringLiteral("%1: MasterDataPipeline %2 would make the pipeline its own master")
                          .arg(Name(), master->Name()));
}

void TppDataPipeline::SetMasterDataPipeline(TppDataPipeline *master)
{
    if (master == FMasterDataPipeline)
        return;
    // A master chain that comes back to this pipeline is refused: quietly when set by a
    // program, as an error when a stored definition says so.
    if (MasterChainReaches(master, this)) {
        if (IsLoading())
            throw OwnMasterError(master);
        return;
    }
    if (FMasterDataPipeline)
        FMasterDataPipeline->RemoveEventNotify(this);
    FMasterDataPipeline = master;
    LinksChanged();
    if (master) {
        AddNotify(master);
        master->AddEventNotify(this);
    }
}

void TppDataPipeline::SetDataView(TppCommunicator *dataView)
{
    FDataView = dataView;
    if (dataView)
        AddNotify(dataView);
}

void TppDataPipeline::SetStoredUserName(const QString &name)
{
    if (IsLoading())
        FStreamedUserName = name;
    else
        SetUserName(name);
}

void TppDataPipeline::Loaded()
{
    const bool hadName = !FStreamedUserName.isEmpty();
    TppRelative::Loaded();
    if (hadName) {
        SetUserName(FStreamedUserName);
        FStreamedUserName.clear();
    }
    // Older definitions name the master by its component name; a name that is no pipeline is
    // an error, not a link quietly lost.
    if (!FMasterDataPipeline && !FMasterDataPipelineName.isEmpty() && Owner()) {
        auto *master = dynamic_cast<TppDataPipeline *>(Owner()->FindComponent(FMasterDataPipelineName));
        if (!master)
            throw EDataError(QStringLiteral("%1: MasterDataPipelineName \"%2\" names no data pipeline")
                                 .arg(Name(), FMasterDataPipelineName));
        if (MasterChainReaches(master, this))
            throw OwnMasterError(master);
        SetMasterDataPipeline(master);
    }
    UpdateMoveBy();
}

void TppDataPipeline::Notify(TppCommunicator *sender, TppOperationType operation)
{
    if (operation == ppopRemove) {
        std::erase(FDetailPipelines, sender);
        if (sender == FMasterDataPipeline) {
            FMasterDataPipeline = nullptr;
            FreeLinks();
            LinksChanged();
        }
        if (sender == FDataView)
            FDataView = nullptr;
    }
    TppRelative::Notify(sender, operation);
}

void TppDataPipeline::EventNotify(TppCommunicator *sender, int eventID, TppParameterList *params)
{
    TppRelative::EventNotify(sender, eventID, params);
    if (eventID == ppev::RecordPositionChange && sender == FMasterDataPipeline && sender)
        MasterRecordPositionChanged();
}

// --- moving -------------------------------------------------------------------------------

void TppDataPipeline::InternalMoveBy(int count)
{
    {
        InternalMove internal(FInternalTraversing);
        if (!IsLinked() && count == 0 && FRecordNo == 0)
            GotoFirstRecord();
        const int moved = std::abs(TraverseBy(count));
        if (IsLinked()) {
            // Linked record numbers are dataset positions (the range index stores them).
            FRecordNo += count > 0 ? moved : -moved;
        } else if ((count > 0 && FMoveBy > 0) || (count <= 0 && FMoveBy < 0)) {
            FRecordNo += moved;
        } else {
            FRecordNo -= moved;
        }
    }
    DoOnDataChange();
    RecordPositionChanged();
}

void TppDataPipeline::MoveData(int count)
{
    if (IsLinked())
        TraverseLinkedData(count);
    else
        InternalMoveBy(count);
}

void TppDataPipeline::First()
{
    FDataTraversed = false;
    FTraversalCount = 0;
    const bool linked = IsLinked();
    if (!linked)
        FRecordNo = 0;
    if (FState.Contains(ppdaNoRecords))
        return;
    if (BookmarkMode()) {
        GotoBookmark(FBookmarks.front());
    } else {
        switch (FRangeBegin) {
        case rbFirstRecord:
            if (linked)
                LocateLinkedDataFirst();
            else
                GotoFirstRecord();
            SkipForward();
            break;
        case rbLastRecord:
            if (linked)
                LocateLinkedDataLast();
            else
                GotoLastRecord();
            SkipBackward();
            break;
        case rbCurrentRecord:
            if (FCurrentBookmark != 0)
                GotoBookmark(FCurrentBookmark);
            break;
        }
    }
    if (!linked) {
        if (GetEOF()) {
            FState.Include(ppdaNoRecords);
        } else {
            UpdateState();
            FState.Include(ppdaFirstRecord);
        }
    } else if (!FState.Contains(ppdaNoRecords)) {
        FState.Include(HasDetailData() ? ppdaFirstRecord : ppdaNoRecords);
    }
    if (OnFirst)
        OnFirst(this);
    SendEventNotify(this, ppev::PipelineFirst);
}

void TppDataPipeline::Next()
{
    if (BookmarkMode()) {
        ++FTraversalCount;
        ++FRecordNo;
        if (FTraversalCount < static_cast<int32_t>(FBookmarks.size()))
            GotoBookmark(FBookmarks[static_cast<size_t>(FTraversalCount)]);
    } else {
        if (!GetEOF() && !IsPinned())
            MoveData(FMoveBy);
        FDataTraversed = true;
        ++FTraversalCount;
    }
    SkipForward();
    UpdateState();
    if (OnNext)
        OnNext(this);
    SendEventNotify(this, ppev::PipelineNext);
}

void TppDataPipeline::Prior()
{
    if (BookmarkMode()) {
        if (FTraversalCount > 0) {
            --FRecordNo;
            GotoBookmark(FBookmarks[static_cast<size_t>(FTraversalCount - 1)]);
            --FTraversalCount;
        }
    } else {
        if (!GetBOF() && !IsPinned())
            MoveData(-FMoveBy);
        --FTraversalCount;
    }
    SkipBackward();
    UpdateState();
    if (OnPrior)
        OnPrior(this);
    SendEventNotify(this, ppev::PipelinePrior);
}

void TppDataPipeline::Last()
{
    const bool linked = IsLinked();
    if (!linked && FRecordCount > 0)
        FRecordNo = FRecordCount;
    if (FState.Contains(ppdaNoRecords))
        return;
    if (BookmarkMode()) {
        GotoBookmark(FBookmarks.back());
    } else {
        switch (FRangeEnd) {
        case reFirstRecord:
            if (linked)
                LocateLinkedDataFirst();
            else
                GotoFirstRecord();
            SkipForward();
            break;
        case reLastRecord:
            if (linked)
                LocateLinkedDataLast();
            else
                GotoLastRecord();
            SkipBackward();
            break;
        case reCurrentRecord:
            if (FCurrentBookmark != 0)
                GotoBookmark(FCurrentBookmark);
            break;
        case reCount:
            First();
            // Stops at the end of the data as well: counting on past it moves nothing and would
            // only spin for a large count.
            while (FTraversalCount < FRangeEndCount && !CheckEOF())
                Next();
            break;
        }
    }
    UpdateState();
    FState.Include(ppdaLastRecord);
    if (OnLast)
        OnLast(this);
    SendEventNotify(this, ppev::PipelineLast);
}

// In bookmark-list mode a skip moves along the list (and a skip back returns), so that
// IsLastRecord and detail skipping see the neighbouring listed record.
void TppDataPipeline::Skip()
{
    if (BookmarkMode()) {
        if (FTraversalCount < static_cast<int32_t>(FBookmarks.size())) {
            ++FTraversalCount;
            if (FTraversalCount < static_cast<int32_t>(FBookmarks.size()))
                GotoBookmark(FBookmarks[static_cast<size_t>(FTraversalCount)]);
        }
    } else if (!IsPinned()) {
        MoveData(FMoveBy);
    }
    UpdateState();
}

void TppDataPipeline::SkipBack()
{
    if (BookmarkMode()) {
        if (FTraversalCount > 0) {
            --FTraversalCount;
            GotoBookmark(FBookmarks[static_cast<size_t>(FTraversalCount)]);
        }
    } else if (!IsPinned()) {
        MoveData(-FMoveBy);
    }
    UpdateState();
}

bool TppDataPipeline::IsLastRecord()
{
    const int32_t recordNo = FRecordNo;
    const int32_t traversalCount = FTraversalCount;
    if (!GetEOF())
        Skip();
    const bool atEnd = GetEOF();
    // A skip that reached the end by moving (a linked pipeline stepping past its block, a
    // bookmark list stepping past its last entry) is undone too, so the pipeline stays on the
    // record it was asked about.
    const bool moved = FRecordNo != recordNo || FTraversalCount != traversalCount;
    if (!atEnd || moved)
        SkipBack();
    return atEnd;
}

void TppDataPipeline::SkipForward()
{
    if (!FDetailSkip)
        return;
    while (!HasDetailData() && !GetEOF()) {
        Skip();
        FDataTraversed = true;
    }
}

void TppDataPipeline::SkipBackward()
{
    if (!FDetailSkip)
        return;
    while (!HasDetailData() && !GetBOF()) {
        SkipBack();
        FDataTraversed = true;
    }
}

bool TppDataPipeline::HasDetailData()
{
    if (!FDetailSkip || FDetailPipelines.empty())
        return true;
    for (TppDataPipeline *detail : FDetailPipelines) {
        if (detail->FState.Contains(ppdaNoRecords))
            continue;
        if (!detail->IsLinked() || detail->CheckLinkedData() == 0)
            return true;
    }
    return false;
}

// --- range tests ----------------------------------------------------------------------------

bool TppDataPipeline::GetBOF()
{
    if (IsLinked())
        return LinkedBOF();
    if (BookmarkMode())
        return FTraversalCount == 0;
    switch (FRangeBegin) {
    case rbFirstRecord:
        return CheckBOF();
    case rbLastRecord:
        return CheckEOF();
    case rbCurrentRecord:
        break;
    }
    if (FDataTraversed || FRangeEnd == reCurrentRecord || CheckBOF())
        return !FDataTraversed;
    const TppBookmark here = GetBookmark();
    const int order = CompareBookmarks(here, FCurrentBookmark);
    FreeBookmark(here);
    return FMoveBy < 1 ? order >= 0 : order <= 0;
}

bool TppDataPipeline::GetEOF()
{
    if (IsLinked())
        return LinkedEOF();
    bool atEnd = false;
    if (BookmarkMode()) {
        atEnd = FTraversalCount >= static_cast<int32_t>(FBookmarks.size());
    } else {
        switch (FRangeEnd) {
        case reFirstRecord:
            atEnd = CheckBOF();
            break;
        case reLastRecord:
            atEnd = CheckEOF();
            break;
        case reCurrentRecord: {
            const bool dataEnd = CheckEOF();
            atEnd = (dataEnd && CheckBOF()) || FDataTraversed;
            if (FDataTraversed && FRangeBegin != rbCurrentRecord && !dataEnd) {
                const TppBookmark here = GetBookmark();
                const int order = CompareBookmarks(here, FCurrentBookmark);
                FreeBookmark(here);
                atEnd = FMoveBy >= 1 ? order > 0 : order < 0;
            }
            break;
        }
        case reCount:
            atEnd = FTraversalCount >= FRangeEndCount || (FMoveBy > 0 ? CheckEOF() : CheckBOF());
            break;
        }
    }
    if (atEnd && FRecordCount == -1)
        FRecordCount = FRecordNo;
    return atEnd;
}

// --- bookmarks ------------------------------------------------------------------------------

void TppDataPipeline::GotoBookmark(TppBookmark)
{
    DoOnGotoBookmark();
    RecordPositionChanged();
}

int TppDataPipeline::CompareBookmarks(TppBookmark a, TppBookmark b)
{
    return a < b ? -1 : (a > b ? 1 : 0);
}

void TppDataPipeline::SetBookmark()
{
    FBookmarks.push_back(GetBookmark());
}

void TppDataPipeline::RemoveBookmark(TppBookmark bookmark)
{
    const auto found = std::find(FBookmarks.begin(), FBookmarks.end(), bookmark);
    if (found != FBookmarks.end())
        FBookmarks.erase(found);
}

void TppDataPipeline::FreeBookmarks()
{
    const std::vector<TppBookmark> bookmarks = std::move(FBookmarks);
    FBookmarks.clear();
    for (TppBookmark bookmark : bookmarks)
        FreeBookmark(bookmark);
}

// --- detail pipelines -----------------------------------------------------------------------

void TppDataPipeline::StartOfMainReport(const std::vector<TppDataPipeline *> &pipelines)
{
    if (IsLinked() && GetActive()) {
        FLinkingEnabled = false;
        GotoFirstRecord();
        FRecordNo = 0;
        FNoLinkedData = false;
        const size_t links = static_cast<size_t>(GetLinkCount());
        FLinkedDataInfo = LinkedDataInfo{};
        FLinkedDataInfo.MasterValues.assign(links, QVariant());
        FLinkedDataInfo.DetailValues.assign(links, QVariant());
        FLinkedDataInfo.Created = true;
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
    if (!master || !GetActive() || !master->GetActive() || !FLinkedDataInfo.Created || master->FRecordNo == -1)
        return 0;
    LinkedDataInfo &info = FLinkedDataInfo;
    bool reread = false;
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
            const TppLinkRangeIndex::Range *known = FLinkRangeIndex ? FLinkRangeIndex->Find(masterNo) : nullptr;
            if (known && known->Begin >= 0) {
                InternalMoveBy(known->Begin - FRecordNo);
                comparison = CheckLinkedData();
            } else if (known && known->Begin == TppLinkRangeIndex::NoDetails) {
                comparison = CheckLinkedData();
            } else {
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
        FLinkingEnabled = true;
        throw;
    }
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
            if (CheckLinkedBOF() && FLinkRangeIndex) {
                TppLinkRangeIndex::Range &range = FLinkRangeIndex->ForMaster(masterNo);
                if (range.Begin != TppLinkRangeIndex::NoDetails)
                    range.Begin = CheckBOF() ? FRecordNo : FRecordNo + 1;
            }
        }
    }
    return moved * sign(count);
}

bool TppDataPipeline::CheckLinkedBOF()
{
    if (!FMasterDataPipeline || FMasterDataPipeline->FState.Contains(ppdaNoRecords))
        return true;
    const TppLinkRangeIndex::Range *known =
        FLinkRangeIndex ? FLinkRangeIndex->Find(FMasterDataPipeline->FRecordNo) : nullptr;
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
        return FTraversalCount == 1;
    case reCount:
        break;
    }
    return FTraversalCount >= FRangeEndCount || (FMoveBy > 0 && CheckLinkedEOF()) || (FMoveBy < 0 && CheckLinkedBOF());
}
