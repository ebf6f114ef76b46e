/*
 * Carries a data pipeline through its life: Open and Close wrap the descendant's dataset calls in
 * before and after handlers and numbered events. UpdateState derives the first-record, last-record
 * or no-records state from the BOF and EOF tests. DoOnDataChange announces property and data
 * changes unless loading, teardown or an internal move suppresses them. Setting a master registers
 * this pipeline for the master's events, so the master's RecordPositionChange reaches EventNotify
 * and restarts a linked pipeline with First. Notify with ppopRemove drops pointers to a master,
 * data view or detail pipeline that is going away.
 */
#include "report/data/ppDB.h"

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
    // The master still lists this pipeline for its events; removing it here keeps the master from
    // sending events to a pipeline being torn down.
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
    // The state is read only after OpenDataSet, so BOF and EOF come from the opened dataset; an
    // empty dataset gives both true and so ppdaNoRecords.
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
        // The state is emptied before the data change goes out. When the change is suppressed,
        // DoOnDataChange skips UpdateState, so this reset is what leaves a closed pipeline with no
        // state.
        FState = {};
        DoOnDataChange();
        DoAfterClose();
    } catch (...) {
        // The flag is cleared before rethrowing, so a later Close is not taken for a nested call
        // and skipped.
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
    // The serial grows even when the announcement is suppressed, so a change made during loading
    // or an internal move still counts for readers comparing serials.
    ++FDataChangeSerial;
    if (DataChangeSuppressed())
        return;
    // The state is refreshed first, so listeners and OnDataChange see a state that matches the new
    // data.
    UpdateState();
    SendNotify(this, ppopDataChange);
    SendEventNotify(this, ppev::PipelineDataChange);
    if (OnDataChange)
        OnDataChange(this);
}

void TppDataPipeline::UpdateState()
{
    FState = {};
    // A destroying or inactive pipeline keeps the empty state.
    if (IsDestroying() || !GetActive())
        return;
    const bool b = GetBOF();
    const bool e = GetEOF();
    // Both ends at once means no records: BOF and EOF both true give ppdaNoRecords alone, not
    // first and last together.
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
    // While a linked pipeline has FLinkingEnabled cleared, its moves are not announced to handlers
    // or listeners.
    if (IsLinked() && !FLinkingEnabled)
        return;
    if (OnRecordPositionChange)
        OnRecordPositionChange(this);
    SendEventNotify(this, ppev::RecordPositionChange);
}

void TppDataPipeline::MasterRecordPositionChanged()
{
    if (GetActive()) {
        // A linked pipeline clears its state and the no-linked-data flag, then restarts with First
        // for the master's new record. An unlinked pipeline only re-reads its state.
        if (IsLinked()) {
            FState = {};
            FNoLinkedData = false;
            First();
        } else {
            UpdateState();
        }
    }
    // The handler and the event run even when the pipeline is inactive.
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
    // Traversal runs backward when it ends at the first record, or when it starts at the last and
    // ends anywhere but the last. For example, rbLastRecord with reCount gives -1, rbLastRecord
    // with reLastRecord gives 1, and rbFirstRecord with reFirstRecord gives -1.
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
    // While loading, the other range end may not be read yet; Loaded works out the direction once
    // both are known.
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
    // Once a linked pipeline reaches its last record, its record number stays as it is.
    if (IsLinked() && FState.Contains(ppdaLastRecord))
        return;
    FRecordNo = recordNo;
}

bool TppDataPipeline::MasterChainReaches(const TppDataPipeline *master, const TppDataPipeline *pipeline)
{
    // Walks from `master` up through each master's master; a null master reaches nothing. With A's
    // master set to B, asking whether A's chain reaches B walks A and then B, so it answers true.
    // The loop ends because masters are only set when they close no loop.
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
    // Setting the current master again does nothing, so no listener registration is doubled.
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
    // The link range index belongs to the old master's records, so it is dropped.
    LinksChanged();
    if (master) {
        // AddNotify lets the master's removal reach Notify, which clears the pointer.
        // AddEventNotify brings the master's record-position events to EventNotify.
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
    // The stored name is tested before the base finishes loading and applied after it.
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
        // The cycle is tested here so that a stored name that closes a master loop always throws.
        if (MasterChainReaches(master, this))
            throw OwnMasterError(master);
        SetMasterDataPipeline(master);
    }
    // Both range ends are loaded now, so the direction can be worked out.
    UpdateMoveBy();
}

void TppDataPipeline::Notify(TppCommunicator *sender, TppOperationType operation)
{
    if (operation == ppopRemove) {
        // Erasing a sender that is not listed is a no-op.
        std::erase(FDetailPipelines, sender);
        if (sender == FMasterDataPipeline) {
            FMasterDataPipeline = nullptr;
            // The links pair fields with a master that is gone, so they are freed, and with them
            // the cached range index.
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
    // Only the current master's moves restart this pipeline. The `sender` test keeps a null master
    // from matching a null sender.
    if (eventID == ppev::RecordPositionChange && sender == FMasterDataPipeline && sender)
        MasterRecordPositionChanged();
}

