// Walking a pipeline: the moves of the traversal protocol within its ranges, bookmark-list
// traversal, detail skipping, the first and last record tests, and the bookmarks it gives out.
#include "report/data/ppDB.h"

#include <cstdlib>

namespace {

// Marks a move as internal for its duration, also when the move fails.
class InternalMove {
public:
    // Saves the flag's previous value rather than assuming false. A move nested inside another
    // internal move therefore restores true, and the outer move stays marked as internal.
    explicit InternalMove(bool &flag) : FFlag(flag), FSaved(flag) { FFlag = true; }
    ~InternalMove() { FFlag = FSaved; }
    // Copying is deleted because a copy would hold the same reference and restore the flag a
    // second time when it is destroyed.
    InternalMove(const InternalMove &) = delete;
    InternalMove &operator=(const InternalMove &) = delete;

private:
    bool &FFlag;
    bool FSaved;
};

} // namespace

void TppDataPipeline::InternalMoveBy(int count)
{
    {
        InternalMove internal(FInternalTraversing);
        // An unlinked pipeline that is asked for a zero move while its record number is 0 is first
        // placed on the first record, so that TraverseBy(0) starts from a defined position.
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
    // A linked detail moves within its master's block through TraverseLinkedData. Every other
    // pipeline moves through InternalMoveBy.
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
    // Only unlinked pipelines reset the record number, because linked record numbers are dataset
    // positions.
    if (!linked)
        FRecordNo = 0;
    // A pipeline already marked as having no records returns here, before OnFirst and
    // PipelineFirst, so neither of them fires for it.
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
        // With no current bookmark (0), the pipeline stays wherever the dataset currently is.
        case rbCurrentRecord:
            if (FCurrentBookmark != 0)
                GotoBookmark(FCurrentBookmark);
            break;
        }
    }
    if (!linked) {
        // For an unlinked pipeline, being at the end right after positioning means the range is
        // empty. That is recorded as ppdaNoRecords, which makes later calls to First and Last
        // return early.
        if (GetEOF()) {
            FState.Include(ppdaNoRecords);
        } else {
            UpdateState();
            FState.Include(ppdaFirstRecord);
        }
    } else if (!FState.Contains(ppdaNoRecords)) {
        // For a linked pipeline, HasDetailData decides the state. A master with detail skipping
        // whose details all lack data is recorded as having no records.
        FState.Include(HasDetailData() ? ppdaFirstRecord : ppdaNoRecords);
    }
    if (OnFirst)
        OnFirst(this);
    SendEventNotify(this, ppev::PipelineFirst);
}

void TppDataPipeline::Next()
{
    if (BookmarkMode()) {
        // The record number and traversal count advance even once the list is exhausted. A count
        // equal to the list size is the end state that GetEOF reports, and in that state no
        // bookmark is visited.
        ++FTraversalCount;
        ++FRecordNo;
        if (FTraversalCount < static_cast<int32_t>(FBookmarks.size()))
            GotoBookmark(FBookmarks[static_cast<size_t>(FTraversalCount)]);
    } else {
        // The traversal is counted and FDataTraversed is set even when nothing moves, for example
        // when the pipeline is at the end or pinned. The rbCurrentRecord and reCurrentRecord range
        // tests rely on FDataTraversed.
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
            // The pipeline goes to the entry before the count, then lowers the count. From the
            // past-the-end state (count equal to the list size), one Prior therefore lands on the
            // last listed bookmark.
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
    // An FRecordCount of -1 means the count is not yet known, and GetEOF fills it in. Only a known
    // positive count sets the record number to the last record.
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
            // reCount restarts from the range's beginning and steps forward. With FRangeEndCount
            // 3, it ends after three Next calls, unless the data ends first.
            First();
            // Stops at the end of the data as well: counting on past it moves nothing and would
            // only spin for a large count.
            while (FTraversalCount < FRangeEndCount && !CheckEOF())
                Next();
            break;
        }
    }
    UpdateState();
    // ppdaLastRecord is added after UpdateState, so the flag holds even if UpdateState did not set
    // it.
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
        // The count may go one past the last entry, to the end state that GetEOF sees, but never
        // further.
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
    // The pipeline skips only when it is not already at the end. A pipeline that is already at the
    // end is reported as the last record without being moved.
    if (!GetEOF())
        Skip();
    const bool atEnd = GetEOF();
    // A skip that reached the end by moving (a linked pipeline stepping past its block, a
    // bookmark list stepping past its last entry) is undone too, so the pipeline stays on the
    // record it was asked about.
    const bool moved = FRecordNo != recordNo || FTraversalCount != traversalCount;
    // Worked case: a bookmark list of 3 with the count at 2. Skip raises the count to 3, GetEOF is
    // true and the pipeline has moved. SkipBack then restores count 2 and revisits entry 2, and
    // the call returns true.
    if (!atEnd || moved)
        SkipBack();
    return atEnd;
}

void TppDataPipeline::SkipForward()
{
    if (!FDetailSkip)
        return;
    // Master records whose details have no data are passed over until one has data or the range
    // ends. FDataTraversed is set because these skips count as traversal for the current-record
    // range tests.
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
        // A detail already marked as having no records is ignored, so it neither counts as data
        // nor blocks the master.
        if (detail->FState.Contains(ppdaNoRecords))
            continue;
        // An unlinked detail always counts as having data, and a linked one counts when
        // CheckLinkedData returns 0. The master is skipped only when no detail passes either test.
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
        // A range that begins at the last record runs backwards over the data, so its beginning is
        // the dataset's end.
        return CheckEOF();
    case rbCurrentRecord:
        break;
    }
    // The bookmark comparison is needed only before any traversal, when the range ends somewhere
    // other than the current record and the dataset is not at its beginning. Once traversal has
    // happened, the pipeline is never at BOF here.
    if (FDataTraversed || FRangeEnd == reCurrentRecord || CheckBOF())
        return !FDataTraversed;
    // A temporary bookmark is taken for the comparison and freed at once, so that it does not stay
    // in the pipeline's bookmark cache.
    const TppBookmark here = GetBookmark();
    const int order = CompareBookmarks(here, FCurrentBookmark);
    FreeBookmark(here);
    // With a forward step (FMoveBy >= 1), any position at or before the current bookmark counts as
    // the beginning of the range. With a backward step, any position at or after it does.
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
            // The range counts as ended at once if the dataset is empty, which is the only case
            // where it is at BOF and EOF together, or after any traversal. It is refined below
            // unless the range also begins at the current record.
            atEnd = (dataEnd && CheckBOF()) || FDataTraversed;
            if (FDataTraversed && FRangeBegin != rbCurrentRecord && !dataEnd) {
                const TppBookmark here = GetBookmark();
                const int order = CompareBookmarks(here, FCurrentBookmark);
                FreeBookmark(here);
                // The end of the range is reached once the position has passed the current
                // bookmark in the direction of the step. Reaching the bookmark itself is not yet
                // the end.
                atEnd = FMoveBy >= 1 ? order > 0 : order < 0;
            }
            break;
        }
        case reCount:
            // The range also ends at the data's edge in the direction of the step, so a count
            // larger than the data still stops.
            atEnd = FTraversalCount >= FRangeEndCount || (FMoveBy > 0 ? CheckEOF() : CheckBOF());
            break;
        }
    }
    // The first time the end is seen while the count is still unknown, the record number reached
    // becomes the record count. For example, FRecordNo 5 at that moment sets FRecordCount to 5,
    // which Last then uses.
    if (atEnd && FRecordCount == -1)
        FRecordCount = FRecordNo;
    return atEnd;
}

// --- bookmarks ------------------------------------------------------------------------------

void TppDataPipeline::GotoBookmark(TppBookmark)
{
    // The base class does not move anything. Overrides position the data and call this version so
    // that the events still fire.
    DoOnGotoBookmark();
    RecordPositionChanged();
}

int TppDataPipeline::CompareBookmarks(TppBookmark a, TppBookmark b)
{
    // The base order is the numeric order of the handles.
    return a < b ? -1 : (a > b ? 1 : 0);
}

void TppDataPipeline::SetBookmark()
{
    // Appends the current position to the list that First, Next and Prior walk in bookmark mode.
    FBookmarks.push_back(GetBookmark());
}

void TppDataPipeline::RemoveBookmark(TppBookmark bookmark)
{
    // Removes only the first matching entry and does not free the bookmark itself.
    const auto found = std::find(FBookmarks.begin(), FBookmarks.end(), bookmark);
    if (found != FBookmarks.end())
        FBookmarks.erase(found);
}

void TppDataPipeline::FreeBookmarks()
{
    // The list is moved out before any FreeBookmark runs, so an override that inspects FBookmarks
    // already sees it empty. clear() then makes the moved-from vector empty for certain.
    const std::vector<TppBookmark> bookmarks = std::move(FBookmarks);
    FBookmarks.clear();
    for (TppBookmark bookmark : bookmarks)
        FreeBookmark(bookmark);
}
