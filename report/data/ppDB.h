// The data pipeline: the report library's only way to reach data. The engine opens a pipeline,
// walks it with First/Next/Prior/Last and the GetBOF/GetEOF tests, reads its State (first record, last
// record, no records), takes bookmarks to come back to a record in a later pass, and closes it.
// Data-aware components read field values from the pipeline by field name.
//
// TppDataPipeline holds everything that does not depend on where the data comes from: the state
// set, the traversal protocol with its ranges (where First starts, where traversal ends, in which
// direction it moves), bookmark-list traversal, events, detail skipping (a master skips records
// whose detail pipelines have no data) and linked traversal (a detail pipeline whose dataset
// holds the details of every master record, sorted by the link fields, walks only the block that
// matches the master's current record). A descendant supplies the dataset operations (open,
// close, BOF/EOF, move by n, bookmarks) and the field values.
//
// Record numbers count from 0 along the traversal direction; FRecordCount is -1 until the end
// has been seen and then holds the record number of the last record. Bookmarks are handles
// (0 = none) that the pipeline gives out and takes back; a descendant decides what they name.
//
// Pipelines are used by one thread at a time (the one printing the report).
#pragma once

#include "report/base/ppRelatv.h"

#include <QUuid>
#include <QVariant>

#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

class QIODevice;
class TppField;
class TppMasterFieldLink;

namespace plat::db {
class Field;
}

// Numbers of the events a pipeline sends to its listeners (the component tree's channel).
namespace ppev {
inline constexpr int PipelineActiveChange = 36;
inline constexpr int RecordPositionChange = 37;
inline constexpr int MasterRecordPositionChange = 38;
inline constexpr int Traversal = 39;
inline constexpr int GotoBookmark = 40;
inline constexpr int PipelineDataChange = 41;
inline constexpr int PipelineFirst = 42;
inline constexpr int PipelineNext = 43;
inline constexpr int PipelinePrior = 44;
inline constexpr int PipelineLast = 45;
inline constexpr int PipelineBeforeOpen = 130;
inline constexpr int PipelineAfterOpen = 131;
inline constexpr int PipelineBeforeClose = 132;
inline constexpr int PipelineAfterClose = 133;
} // namespace ppev

enum TppDataPipelineStateType : int32_t { ppdaFirstRecord = 0, ppdaLastRecord = 1, ppdaNoRecords = 2 };

// A set of TppDataPipelineStateType.
class TppDataPipelineState {
public:
    TppDataPipelineState() = default;
    TppDataPipelineState(std::initializer_list<TppDataPipelineStateType> states)
    {
        for (TppDataPipelineStateType s : states)
            Include(s);
    }
    bool Contains(TppDataPipelineStateType s) const { return (FBits & bit(s)) != 0; }
    void Include(TppDataPipelineStateType s) { FBits |= bit(s); }
    void Exclude(TppDataPipelineStateType s) { FBits &= static_cast<uint8_t>(~bit(s)); }
    bool IsEmpty() const { return FBits == 0; }
    uint8_t Bits() const { return FBits; }
    bool operator==(const TppDataPipelineState &) const = default;

private:

    static uint8_t bit(TppDataPipelineStateType s) { return static_cast<uint8_t>(1u << static_cast<unsigned>(s)); }
    uint8_t FBits = 0;
};

enum TppDataType : int32_t {
    dtBoolean = 0, dtDate, dtTime, dtDateTime, dtInteger, dtSingle, dtDouble, dtExtended, dtCurrency,
    dtChar, dtString, dtLargeInt, dtVariant, dtLongint, dtBLOB, dtMemo, dtGraphic, dtNotKnown, dtGUID
};

// Where First starts.
enum TppRangeBeginType : int32_t { rbFirstRecord = 0, rbLastRecord = 1, rbCurrentRecord = 2 };
// Where traversal ends.
enum TppRangeEndType : int32_t { reFirstRecord = 0, reLastRecord = 1, reCurrentRecord = 2, reCount = 3 };

// Master field links: how the detail's sort order and the comparison of link values are read.
enum TppSortOrderType : int32_t { soAscending = 0, soDescending = 1 };
enum TppCollationType : int32_t { ctANSI = 0, ctASCII = 1, ctBinary = 2, ctVariant = 3 };
enum TppGuidCollationType : int32_t { gcString = 0, gcMSSQLServer = 1, gcGuid = 2 };
enum TppNullCollationType : int32_t { ncNullsFirst = 0, ncNullsLast = 1 };

// Options of Locate; a dataset pipeline passes on what its dataset knows.
enum TppLocateOption : uint32_t {
    ploCaseInsensitive = 1u << 0, // compare text without regard to letter case
    ploPartialKey = 1u << 1,      // a text key matches a leading part of the value
};
using TppLocateOptions = uint32_t;

// A bookmark handle given out by a pipeline; 0 is none.
using TppBookmark = int64_t;

// One entry of a name list: the name and, for lists of field descriptions, its field.
struct TppFieldEntry {
    QString Name;
    TppField *Field = nullptr;
};
using TppFieldList = std::vector<TppFieldEntry>;

// The comparison routines of linked traversal (each -1, 0 or 1).
// GUIDs in the order SQL Server sorts uniqueidentifier values (the last six bytes first).
int ppCompareGuidsMSSQL(const QUuid &a, const QUuid &b);
// GUIDs in plain field order (Data1, Data2, Data3, then the eight bytes).
int ppCompareGuids(const QUuid &a, const QUuid &b);
// UTF-16 code units compared as bytes, most significant first.
int ppCompareBinary(const QString &a, const QString &b);
// Variants: equal 0, a greater 1, otherwise -1 (values that do not order give -1).
int ppCompareVariants(const QVariant &a, const QVariant &b);

// Per master record: the first and last detail record numbers of its block (-1 unknown,
// NoDetails when the master record has no details).
class TppLinkRangeIndex {
public:
    static constexpr int32_t NoDetails = -99;
    struct Range {
        int32_t Begin = -1;
        int32_t End = -1;
    };
    // The entry of a master record number, created (unknown) when missing.
    Range &ForMaster(int32_t masterRecordNo) { return FRanges[masterRecordNo]; }
    const Range *Find(int32_t masterRecordNo) const
    {
        const auto found = FRanges.find(masterRecordNo);
        return found == FRanges.end() ? nullptr : &found->second;
    }
    void Clear() { FRanges.clear(); }
    int Count() const { return static_cast<int>(FRanges.size()); }

private:
    std::unordered_map<int32_t, Range> FRanges;
};

// One pair of link fields of a linked (master-detail) pipeline and how their values compare.
// A pipeline keeps its links in a list of its own, not among its children.
class TppMasterFieldLink : public TppRelative {
public:
    explicit TppMasterFieldLink(plat::Component *owner = nullptr) : TppRelative(owner) {}
    ~TppMasterFieldLink() override { BeforeDestruction(); }

    const QString &GetMasterFieldName() const { return FMasterFieldName; }
    void SetMasterFieldName(const QString &name) { FMasterFieldName = name; }
    const QString &GetDetailFieldName() const { return FDetailFieldName; }
    void SetDetailFieldName(const QString &name) { FDetailFieldName = name; }
    // The order in which the detail dataset is sorted by this field.
    TppSortOrderType GetDetailSortOrder() const { return FDetailSortOrder; }
    void SetDetailSortOrder(TppSortOrderType order) { FDetailSortOrder = order; }
    bool GetIsCaseSensitive() const { return FIsCaseSensitive; }
    void SetIsCaseSensitive(bool value) { FIsCaseSensitive = value; }
    TppCollationType GetCollationType() const { return FCollationType; }
    void SetCollationType(TppCollationType value) { FCollationType = value; }
    TppGuidCollationType GetGuidCollationType() const { return FGuidCollationType; }
    void SetGuidCollationType(TppGuidCollationType value) { FGuidCollationType = value; }
    TppNullCollationType GetNullCollationType() const { return FNullCollationType; }
    void SetNullCollationType(TppNullCollationType value) { FNullCollationType = value; }

    // -1 when the detail value d lies before the master value m in the detail's order, 1 after
    // it, 0 when they match. `detailType` is the detail field's data type.
    int Compare(const QVariant &d, const QVariant &m, TppDataType detailType) const;

private:
    QString FMasterFieldName;
    QString FDetailFieldName;
    TppSortOrderType FDetailSortOrder = soAscending;
    bool FIsCaseSensitive = true;
    TppCollationType FCollationType = ctANSI;
    TppGuidCollationType FGuidCollationType = gcString;
    TppNullCollationType FNullCollationType = ncNullsFirst;
};

class TppDataPipeline : public TppRelative {
public:
    using TNotifyEvent = std::function<void(TppDataPipeline *sender)>;

    explicit TppDataPipeline(plat::Component *owner = nullptr);
    ~TppDataPipeline() override;

    // Events (published handlers run before the numbered event goes out).
    TNotifyEvent AfterClose, AfterOpen, BeforeClose, BeforeOpen, OnDataChange, OnFirst, OnGotoBookmark, OnLast,
        OnMasterRecordPositionChange, OnNext, OnPrior, OnRecordPositionChange, OnTraversal;

    // Opening and closing.
    void Open();
    void Close();
    virtual bool GetActive() const = 0;
    virtual QString GetSQL() const { return {}; }

    // Traversal. As with the dataset, the end (beginning) is seen after a move that fails, so a
    // walk reads `First(); while (!GetEOF()) { use the record; Next(); }`. Skip and SkipBack move
    // one step without counting traversal and without events (in bookmark-list mode they step
    // along the list); IsLastRecord looks one step ahead and comes back.
    void First();
    void Next();
    void Prior();
    void Last();
    void Skip();
    void SkipBack();
    // Beginning and end of the traversal range (named so because EOF is a C library macro).
    bool GetBOF();
    bool GetEOF();
    bool IsLastRecord();
    // Runs OnTraversal and the traversal event; the engine calls it for every record it uses.
    void DoOnTraversal();

    const TppDataPipelineState &GetState() const { return FState; }
    void IncludeState(TppDataPipelineStateType state) { FState.Include(state); }
    void ExcludeState(TppDataPipelineStateType state) { FState.Exclude(state); }
    void UpdateState();

    int32_t GetRecordNo() const { return FRecordNo; }
    // Ignored for a linked pipeline that is on its last record.
    void SetRecordNo(int32_t recordNo);
    int32_t GetRecordCount() const { return FRecordCount; }
    int32_t GetTraversalCount() const { return FTraversalCount; }
    // The engine puts the count back before it returns to a bookmark, so that a dataset that no
    // longer accepts the bookmark can be repositioned by counting.
    void SetTraversalCount(int32_t count) { FTraversalCount = count; }
    bool GetDataTraversed() const { return FDataTraversed; }

    // Bookmarks. A bookmark is owned by the pipeline until FreeBookmark takes it back.
    virtual TppBookmark GetBookmark() { return 0; }
    virtual void FreeBookmark(TppBookmark) {}
    // Positions on the bookmark, then runs the goto-bookmark event and the position change.
    virtual void GotoBookmark(TppBookmark bookmark);
    virtual int CompareBookmarks(TppBookmark a, TppBookmark b);
    TppBookmark GetCurrentBookmark() const { return FCurrentBookmark; }
    void SetCurrentBookmark(TppBookmark bookmark) { FCurrentBookmark = bookmark; }

    // Bookmark-list mode: while the list is non-empty, traversal walks these bookmarks.
    void SetBookmark(); // appends a bookmark of the current record
    void AddBookmark(TppBookmark bookmark) { FBookmarks.push_back(bookmark); }
    void RemoveBookmark(TppBookmark bookmark);
    void FreeBookmarks();      // frees every listed bookmark, then drops the list
    void ClearBookmarkList() { FBookmarks.clear(); } // drops the list, freeing nothing
    const std::vector<TppBookmark> &GetBookmarks() const { return FBookmarks; }

    // Report start: resets the linked-data cache and collects the detail pipelines.
    virtual void StartOfMainReport(const std::vector<TppDataPipeline *> &pipelines);
    virtual void EndOfMainReport() {}
    const std::vector<TppDataPipeline *> &GetDetailPipelines() const { return FDetailPipelines; }
    bool GetDetailSkip() const { return FDetailSkip; }
    // Whether the current record has detail data (always true without detail skipping).
    bool HasDetailData();

    // Stays the same, and is not 0, while the field values of the current record (their data
    // types, and whether there are records) cannot have changed; 0 where the pipeline cannot
    // tell (the base). Readers use it to read a record's fields once.
    virtual uint64_t GetRecordSerial() { return 0; }

    // Field access by name; the base has no data and answers empty values.
    virtual QVariant GetFieldValue(const QString &fieldName);
    virtual QString GetFieldAsString(const QString &) { return {}; }
    virtual double GetFieldAsDouble(const QString &) { return 0.0; }
    virtual QUuid GetFieldAsGuid(const QString &) { return {}; }
    virtual const plat::db::Field *GetFieldAsPicture(const QString &) { return nullptr; }
    virtual bool GetFieldIsNull(const QString &) { return true; }
    virtual bool GetFieldIsCalculated(const QString &) { return false; }
    virtual TppDataType GetFieldDataType(const QString &) { return dtNotKnown; }
    virtual int32_t GetFieldSize(const QString &) { return 0; }
    virtual int32_t GetFieldDisplayWidth(const QString &) { return 0; }
    virtual TppTextAlignment GetFieldAlignment(const QString &) { return taLeftJustified; }
    virtual QString GetDataSetName() const { return {}; }
    // Field names of the data; answers whether the list is non-empty.
    virtual bool GetFieldNames(TppFieldList &list) { list.clear(); return false; }
    virtual bool GetVisibleFieldNames(TppFieldList &list) { return GetFieldNames(list); }
    virtual bool GetFieldAliases(TppFieldList &list) { list.clear(); return false; }
    virtual bool GetVisibleFieldAliases(TppFieldList &list) { return GetFieldAliases(list); }

    // Editing; the base does nothing (Locate answers false).
    virtual void Edit() {}
    virtual void Insert() {}
    virtual void Delete() {}
    virtual void Post() {}
    virtual bool Locate(const QString &, const QVariant &, TppLocateOptions) { return false; }
    virtual void SetFieldValue(const QString &, const QVariant &) {}
    virtual void GetFieldAsStream(const QString &, QIODevice &) {}
    virtual void SetFieldFromStream(const QString &, QIODevice &) {}

    // Field descriptions and links (kept by TppCustomDataPipeline; none here).
    virtual bool GetAutoCreateFields() const { return false; }
    virtual void SetAutoCreateFields(bool) {}
    virtual TppField *GetCurrentField() const { return nullptr; }
    virtual bool GetCreatingDefaultFields() const { return false; }
    virtual int GetFieldCount() { return 0; }
    virtual TppField *GetFieldForIndex(int) { return nullptr; }
    virtual TppField *GetFieldForName(const QString &) { return nullptr; }
    virtual TppField *GetFieldForAlias(const QString &) { return nullptr; }
    virtual int FindField(const QString &fieldName) { return IndexOfFieldName(fieldName); }
    virtual int IndexOfFieldName(const QString &) { return -1; }
    virtual int IndexOfField(const TppField *) { return -1; }
    virtual QString FieldAliasForFieldName(const QString &fieldName) { return fieldName; }
    virtual QString FieldNameForFieldAlias(const QString &) { return {}; }
    virtual bool IsValidDataType(TppDataType) const { return true; }
    virtual int GetLinkCount() const { return 0; }
    virtual TppMasterFieldLink *GetLinkForIndex(int) const { return nullptr; }
    virtual TppMasterFieldLink *AddLink(const QString &masterFieldName, const QString &detailFieldName);
    virtual void FreeLinks() {}
    bool IsLinked() const { return FMasterDataPipeline && GetLinkCount() > 0; }

    // Linked traversal (public for the master's detail test and for descendants).
    virtual int CheckLinkedData();
    virtual void LocateLinkedDataFirst();
    virtual void LocateLinkedDataLast();
    virtual int TraverseLinkedData(int count);
    bool GetNoLinkedData() const { return FNoLinkedData; }
    bool GetLinkingEnabled() const { return FLinkingEnabled; }
    TppLinkRangeIndex *GetLinkRangeIndex() const { return FLinkRangeIndex.get(); }

    // Properties.
    TppDataPipeline *GetMasterDataPipeline() const { return FMasterDataPipeline; }
    // A master that is this pipeline or has it among its masters is ignored, or, while a stored
    // definition is read, an EDataError naming both.
    // Ignored when it is this pipeline or has this pipeline in its master chain.
    void SetMasterDataPipeline(TppDataPipeline *master);
    const QString &GetMasterDataPipelineName() const { return FMasterDataPipelineName; }
    void SetMasterDataPipelineName(const QString &name) { FMasterDataPipelineName = name; }
    int32_t GetMoveBy() const { return FMoveBy; }
    void SetMoveBy(int32_t moveBy);
    TppRangeBeginType GetRangeBegin() const { return FRangeBegin; }
    void SetRangeBegin(TppRangeBeginType rangeBegin);
    TppRangeEndType GetRangeEnd() const { return FRangeEnd; }
    void SetRangeEnd(TppRangeEndType rangeEnd);
    int32_t GetRangeEndCount() const { return FRangeEndCount; }
    void SetRangeEndCount(int32_t count);
    bool GetSkipWhenNoRecords() const { return FSkipWhenNoRecords; }
    void SetSkipWhenNoRecords(bool skip);
    bool GetVisible() const { return FVisible; }
    void SetVisible(bool visible) { FVisible = visible; }
    const QString &GetMasterFieldLinks() const { return FMasterFieldLinksPlaceHolder; }
    void SetMasterFieldLinks(const QString &links) { FMasterFieldLinksPlaceHolder = links; }
    TppCommunicator *GetDataView() const { return FDataView; }
    void SetDataView(TppCommunicator *dataView);
    // The user name as stored; applied when loading ends.
    QString GetStoredUserName() const { return GetUserName(); }
    void SetStoredUserName(const QString &name);

    void Notify(TppCommunicator *sender, TppOperationType operation) override;
    void EventNotify(TppCommunicator *sender, int eventID, TppParameterList *params) override;
    void Loaded() override;

protected:
    // Dataset operations a descendant supplies.
    virtual bool CheckBOF() = 0;
    virtual bool CheckEOF() = 0;
    virtual void OpenDataSet() = 0;
    virtual void CloseDataSet() = 0;
    // Moves the data by n records; answers how many it moved (signed or not, its size counts).
    virtual int TraverseBy(int count) = 0;
    // The base only announces the record-position change.
    virtual void GotoFirstRecord();
    virtual void GotoLastRecord();

    virtual void DoBeforeOpen();
    virtual void DoAfterOpen();
    virtual void DoBeforeClose();
    virtual void DoAfterClose();
    void DoOnDataChange();
    void DoOnGotoBookmark();
    // Grows with every data change the pipeline announces (or would, when suppressed); part of
    // what GetRecordSerial tells in descendants.
    uint64_t FDataChangeSerial = 1;
    virtual void RecordPositionChanged();
    virtual void MasterRecordPositionChanged();
    // Adds every other pipeline of the list whose master is this one to the detail list.
    virtual void BuildDetailPipelineList(const std::vector<TppDataPipeline *> &pipelines);
    void AddDetailPipeline(TppDataPipeline *detail);
    // Compares the cached detail and master link values (0 here; field-keeping pipelines compare).
    virtual int CompareLinkedData() { return 0; }
    // Drops the link range index (links changed).
    void LinksChanged();
    // The cached link values, one per link, for CompareLinkedData.
    const std::vector<QVariant> &LinkedDetailValues() const { return FLinkedDataInfo.DetailValues; }
    const std::vector<QVariant> &LinkedMasterValues() const { return FLinkedDataInfo.MasterValues; }
    void Destroying() override;
    // Skipped while reading or loading, destroying, freeing children, creating default fields
    // and during an internal move.
    bool DataChangeSuppressed() const;

private:
    // Whether `pipeline` is `master` or one of its masters.
    static bool MasterChainReaches(const TppDataPipeline *master, const TppDataPipeline *pipeline);
    EDataError OwnMasterError(const TppDataPipeline *master) const;
    bool IsPinned() const { return FRangeBegin == rbCurrentRecord && FRangeEnd == reCurrentRecord; }
    void UpdateMoveBy();
    // Moves by n as traversal does (linked pipelines block by block).
    void MoveData(int count);
    void InternalMoveBy(int count);
    void SkipForward();
    void SkipBackward();
    bool LinkedBOF();
    bool LinkedEOF();
    bool CheckLinkedBOF();
    bool CheckLinkedEOF();
    bool BookmarkMode() const { return !FBookmarks.empty(); }

    struct LinkedDataInfo {
        int32_t MasterRecordNo = -1;
        int32_t DetailRecordNo = -1;
        int Comparison = 0;
        bool Created = false;
        std::vector<QVariant> MasterValues;
        std::vector<QVariant> DetailValues;
    };

    std::vector<TppBookmark> FBookmarks;
    TppBookmark FCurrentBookmark = 0;
    bool FDataTraversed = false;
    TppCommunicator *FDataView = nullptr;
    std::vector<TppDataPipeline *> FDetailPipelines;
    bool FDetailSkip = false;
    QString FMasterFieldLinksPlaceHolder;
    TppDataPipeline *FMasterDataPipeline = nullptr;
    QString FMasterDataPipelineName;
    int32_t FMoveBy = 1;
    TppRangeEndType FRangeEnd = reLastRecord;
    int32_t FRangeEndCount = 0;
    TppRangeBeginType FRangeBegin = rbFirstRecord;
    bool FSkipWhenNoRecords = true;
    TppDataPipelineState FState;
    int32_t FTraversalCount = 0;
    bool FVisible = true;
    bool FNoLinkedData = false;
    bool FLinkingEnabled = false;
    int32_t FRecordNo = 0;
    int32_t FRecordCount = -1;
    LinkedDataInfo FLinkedDataInfo;
    std::unique_ptr<TppLinkRangeIndex> FLinkRangeIndex;
    bool FInternalTraversing = false;
    bool FClosing = false;
    QString FStreamedUserName;
};
