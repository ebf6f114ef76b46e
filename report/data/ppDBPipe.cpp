/*
 * Connects a report data pipeline to a database dataset reached through a data source. A DataLink
 * object forwards the source's signals to the pipeline, which then forgets cached field lookups
 * and marks its field descriptions out of sync so the next data change rebuilds them. Navigation,
 * bookmarks, field reads and edits are handed to the dataset, with database failures rethrown as
 * EDataError by dataCall. Dataset bookmarks are kept in a cache under integer handles and field
 * lookups in a small ring of recent links. An update hook and a string-trim flag are shared by
 * every instance.
 */
#include "report/data/ppDBPipe.h"

#include "platform/db/dbTableView.h"

#include <QIODevice>

#include <algorithm>
#include <atomic>
#include <mutex>

namespace {

using plat::db::DbError;

// Runs a dataset operation; a failure of the database arrives as EDataError with its message.
template <class Fn>
auto dataCall(Fn fn) -> decltype(fn())
{
    // Only DbError is translated; any other exception passes through unchanged.
    try {
        return fn();
    } catch (const DbError &error) {
        throw EDataError(error.message());
    }
}

// A single hook for the process, run after Delete and Post; one mutex guards Hook and UserData
// together, so a reader gets a matching pair.
struct UpdateHook {
    std::mutex Lock;
    TppDataSetUpdateHook Hook;
    int64_t UserData = 0;
};

UpdateHook &updateHook()
{
    static UpdateHook hook;
    return hook;
}

// Read by every pipeline; atomic so it can be set and read without a lock.
std::atomic<bool> &stringTrim()
{
    static std::atomic<bool> trim{false};
    return trim;
}

// Removes trailing spaces only, leaving tabs and leading spaces. For "ab  " end goes from 4 down
// to 2, giving "ab"; a string of spaces becomes empty.
QString trimTrailingBlanks(QString text)
{
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1) == QLatin1Char(' '))
        --end;
    text.truncate(end);
    return text;
}

// Left, and any alignment the switch does not list, gives left-justified.
TppTextAlignment toTextAlignment(plat::db::FieldAlignment alignment)
{
    switch (alignment) {
    case plat::db::FieldAlignment::Right:
        return taRightJustified;
    case plat::db::FieldAlignment::Center:
        return taCentered;
    case plat::db::FieldAlignment::Left:
        break;
    }
    return taLeftJustified;
}

} // namespace

// String, Unknown and any kind not listed become dtString; Float becomes dtDouble.
TppDataType ppConvertFieldType(plat::db::FieldKind kind)
{
    using plat::db::FieldKind;
    switch (kind) {
    case FieldKind::Integer:
        return dtInteger;
    case FieldKind::LargeInt:
        return dtLargeInt;
    case FieldKind::Boolean:
        return dtBoolean;
    case FieldKind::Float:
        return dtDouble;
    case FieldKind::Currency:
        return dtCurrency;
    case FieldKind::DateTime:
        return dtDateTime;
    case FieldKind::Blob:
        return dtBLOB;
    case FieldKind::Memo:
        return dtMemo;
    case FieldKind::String:
    case FieldKind::Unknown:
        break;
    }
    return dtString;
}

// Forwards the data source's signals to the pipeline.
class TppDBPipeline::DataLink : public plat::db::DataLink {
public:
    // Holds a reference to the pipeline, which owns this link through FDataLink, so the link never
    // outlives it.
    explicit DataLink(TppDBPipeline &pipeline) : FPipeline(pipeline) {}

protected:
    void activeChanged() override { FPipeline.DataSourceActiveChanged(); }
    void dataSetChanged() override { FPipeline.DataSetChanged(); }
    // Scrolling counts as a data change, so moving the dataset's cursor updates the pipeline the
    // same way a data change does.
    void dataSetScrolled(int) override { FPipeline.DataSetChanged(); }
    // A layout change can remove or rename fields, so cached field pointers are dropped;
    // auto-created fields are marked out of sync, and DataSetChanged rebuilds them on the next
    // data change.
    void layoutChanged() override
    {
        FPipeline.ForgetField();
        if (FPipeline.GetAutoCreateFields())
            FPipeline.SetFieldsOutOfSync(true);
    }

private:
    TppDBPipeline &FPipeline;
};

// FDataLink is made here with a reference to this object, so it exists for the whole life of the
// pipeline.
TppDBPipeline::TppDBPipeline(plat::Component *owner)
    : TppCustomDataPipeline(owner), FDataLink(std::make_unique<DataLink>(*this))
{
}

TppDBPipeline::~TppDBPipeline()
{
    BeforeDestruction();
}

void TppDBPipeline::Destroying()
{
    // A destructor cannot raise: a dataset that fails to close here keeps its pending edit,
    // which its own close or its connection reports.
    try {
        Close();
    } catch (const EFolvaneError &) {
    }
    // After Close, the source is detached, and cached field pointers and bookmark bytes for that
    // dataset are dropped before the base class tears down.
    FDataLink->setDataSource(nullptr);
    ForgetField();
    FBookmarkCache.clear();
    TppCustomDataPipeline::Destroying();
}

plat::db::DataSource *TppDBPipeline::GetDataSource() const
{
    return FDataLink->dataSource();
}

plat::db::Dataset *TppDBPipeline::GetDataSet() const
{
    return FDataLink->dataSet();
}

// Setting the same source again does nothing, so fields are not marked out of sync without need.
void TppDBPipeline::SetDataSource(plat::db::DataSource *source)
{
    if (source == GetDataSource())
        return;
    FDataLink->setDataSource(source);
    ForgetField();
    SetFieldsOutOfSync(true);
}

// Only a TableView dataset carries a master link; any other dataset reports no master source.
plat::db::DataSource *TppDBPipeline::GetMasterDataSource() const
{
    const auto *view = dynamic_cast<const plat::db::TableView *>(GetDataSet());
    return view ? view->masterSource() : nullptr;
}

void TppDBPipeline::SetMasterDataSource(plat::db::DataSource *source)
{
    // Keeps the view's current master and detail field lists and changes only the source; other
    // datasets ignore the call.
    if (auto *view = dynamic_cast<plat::db::TableView *>(GetDataSet()))
        dataCall([&] { view->setMasterLink(source, view->masterFields(), view->detailFields()); });
}

bool TppDBPipeline::GetActive() const
{
    return FDataLink->active();
}

QString TppDBPipeline::GetDataSetName() const
{
    const plat::db::Dataset *dataSet = GetDataSet();
    return dataSet ? dataSet->name() : QString();
}

// --- signals of the data source ----------------------------------------------------------------

void TppDBPipeline::DataSourceActiveChanged()
{
    // Read once so the close-or-notify choice and the field handling below act on the same state.
    const bool active = FDataLink->active();
    // An inactive source closes the pipeline unless it is being destroyed; in every other case
    // listeners are told of a data change.
    if (!IsDestroying() && !active)
        Close();
    else
        DoOnDataChange();
    // During destruction nothing below runs, so no fields are freed and no notifications go out.
    if (IsDestroying())
        return;
    ForgetField();
    if (GetAutoCreateFields()) {
        // Auto-created fields are freed when the source goes inactive, and in both cases marked
        // out of sync so they are rebuilt once data arrives again.
        if (!active)
            FreeFields();
        SetFieldsOutOfSync(true);
    }
    SendNotify(this, ppopActiveChange);
    SendEventNotify(this, ppev::PipelineActiveChange);
}

void TppDBPipeline::DataSetChanged()
{
    DoOnDataChange();
    // The data change brings out-of-sync field descriptions up to date.
    if (!DataChangeSuppressed() && GetFieldsOutOfSync() && GetActive())
        CreateDefaultFields();
}

// Empties every cached link and restarts the ring at slot 0, so the next lookup asks the dataset
// again.
void TppDBPipeline::ForgetField()
{
    FFieldDataLinks.fill(FieldLink{});
    FNextFieldLink = 0;
}

// --- dataset operations ------------------------------------------------------------------------

bool TppDBPipeline::CheckBOF()
{
    // With no dataset both ends count as reached, so traversal stops at once.
    const plat::db::Dataset *dataSet = GetDataSet();
    return !dataSet || dataSet->bof();
}

bool TppDBPipeline::CheckEOF()
{
    const plat::db::Dataset *dataSet = GetDataSet();
    return !dataSet || dataSet->eof();
}

void TppDBPipeline::OpenDataSet()
{
    plat::db::Dataset *dataSet = GetDataSet();
    // FOpenDataSource lets a pipeline leave opening to others; a dataset that is already open is
    // not reopened.
    if (FOpenDataSource && dataSet && !dataSet->active())
        dataCall([&] { dataSet->open(); });
}

void TppDBPipeline::CloseDataSet()
{
    plat::db::Dataset *dataSet = GetDataSet();
    // Closes only when FCloseDataSource allows it, whether or not the dataset is open.
    if (FCloseDataSource && dataSet)
        dataCall([&] { dataSet->close(); });
}

int TppDBPipeline::TraverseBy(int count)
{
    plat::db::Dataset *dataSet = GetDataSet();
    // A missing or closed dataset moves no records and returns 0.
    if (!dataSet || !dataSet->active())
        return 0;
    return dataCall([&] { return dataSet->moveBy(count); });
}

void TppDBPipeline::GotoFirstRecord()
{
    plat::db::Dataset *dataSet = GetDataSet();
    // first is skipped when already at the beginning; the base class call runs in every case, even
    // without a dataset.
    if (dataSet && dataSet->active() && !dataSet->bof())
        dataCall([&] { dataSet->first(); });
    TppCustomDataPipeline::GotoFirstRecord();
}

void TppDBPipeline::GotoLastRecord()
{
    plat::db::Dataset *dataSet = GetDataSet();
    if (dataSet && dataSet->active() && !dataSet->eof())
        dataCall([&] { dataSet->last(); });
    TppCustomDataPipeline::GotoLastRecord();
}

void TppDBPipeline::BuildDetailPipelineList(const std::vector<TppDataPipeline *> &pipelines)
{
    TppCustomDataPipeline::BuildDetailPipelineList(pipelines);
    // Only a pipeline with a source can be the master of pipelines over that source: without
    // one, pipelines without a master source would all become its details.
    plat::db::DataSource *source = GetDataSource();
    if (!source)
        return;
    for (TppDataPipeline *pipeline : pipelines) {
        auto *detail = dynamic_cast<TppDBPipeline *>(pipeline);
        // Only other TppDBPipelines whose master source is this pipeline's source become its
        // details.
        if (!detail || detail == this || detail->GetMasterDataSource() != source)
            continue;
        detail->SetMasterDataPipeline(this);
        // Re-reading the master checks that SetMasterDataPipeline took effect before the detail is
        // added.
        if (detail->GetMasterDataPipeline() == this)
            AddDetailPipeline(detail);
    }
}

// --- bookmarks -----------------------------------------------------------------------------------

TppBookmark TppDBPipeline::GetBookmark()
{
    const plat::db::Dataset *dataSet = GetDataSet();
    if (!dataSet)
        return 0;
    plat::db::Bookmark bytes = dataSet->bookmark();
    if (bytes.isEmpty())
        return 0;
    // Each call takes the next handle from FLastBookmark, so the first two calls give 1 and 2,
    // each owning its own bytes until FreeBookmark. 0 is left to mean no bookmark, from a missing
    // dataset or an empty dataset bookmark.
    const TppBookmark handle = ++FLastBookmark;
    FBookmarkCache.emplace(handle, std::move(bytes));
    return handle;
}

void TppDBPipeline::FreeBookmark(TppBookmark bookmark)
{
    // Unknown handles, including 0, are ignored.
    FBookmarkCache.erase(bookmark);
}

bool TppDBPipeline::IsValidBookmark(TppBookmark bookmark) const
{
    const plat::db::Dataset *dataSet = GetDataSet();
    const auto found = FBookmarkCache.find(bookmark);
    // A handle counts only if it is cached and the dataset still accepts its bytes.
    return dataSet && found != FBookmarkCache.end() && dataSet->bookmarkValid(found->second);
}

void TppDBPipeline::GotoBookmark(TppBookmark bookmark)
{
    plat::db::Dataset *dataSet = GetDataSet();
    if (dataSet && dataSet->active()) {
        if (IsValidBookmark(bookmark)) {
            const plat::db::Bookmark &bytes = FBookmarkCache.at(bookmark);
            dataCall([&] { dataSet->gotoBookmark(bytes); });
        } else if (GetTraversalCount() > 0) {
            dataCall([&] {
                dataSet->first();
                dataSet->moveBy(GetTraversalCount());
            });
        }
    }
    TppCustomDataPipeline::GotoBookmark(bookmark);
}

int TppDBPipeline::CompareBookmarks(TppBookmark a, TppBookmark b)
{
    const plat::db::Dataset *dataSet = GetDataSet();
    if (!dataSet)
        return TppCustomDataPipeline::CompareBookmarks(a, b);
    const auto x = FBookmarkCache.find(a);
    const auto y = FBookmarkCache.find(b);
    // Handles missing from the cache compare as empty bookmarks, leaving their order to the
    // dataset.
    return dataSet->compareBookmarks(x == FBookmarkCache.end() ? plat::db::Bookmark() : x->second,
                                     y == FBookmarkCache.end() ? plat::db::Bookmark() : y->second);
}

// --- fields ----------------------------------------------------------------------------------------

uint64_t TppDBPipeline::GetRecordSerial()
{
    const plat::db::Dataset *dataSet = GetDataSet();
    if (!dataSet || !dataSet->active())
        return 0;
    const bool noRecords = GetState().Contains(ppdaNoRecords);
    // The serial changes only when the dataset, its change counter, this pipeline's data-change
    // serial or the no-records state differs from the last snapshot, so callers can reuse what
    // they cached. FRecordSerial of 0 forces the first snapshot, which makes it 1.
    if (FRecordSerial == 0 || dataSet != FSerialDataSet || dataSet->changeSerial() != FSerialDataSetChange
        || FDataChangeSerial != FSerialDataChange || noRecords != FSerialNoRecords) {
        FSerialDataSet = dataSet;
        FSerialDataSetChange = dataSet->changeSerial();
        FSerialDataChange = FDataChangeSerial;
        FSerialNoRecords = noRecords;
        ++FRecordSerial;
    }
    return FRecordSerial;
}

plat::db::Field *TppDBPipeline::CurrentField(const QString &fieldName)
{
    plat::db::Dataset *dataSet = GetDataSet();
    // Without a dataset the cache is emptied and no field is returned.
    if (!dataSet) {
        ForgetField();
        return nullptr;
    }
    // Each spelling of a name gets a link of its own, so a name is matched as asked for before
    // letter case is folded.
    for (const FieldLink &link : FFieldDataLinks)
        if (link.DataSet == dataSet && link.FieldName == fieldName)
            return link.Field;
    // A cached name spelled with different letter case reuses its field without asking the
    // dataset.
    const auto spelledOtherwise = std::find_if(FFieldDataLinks.begin(), FFieldDataLinks.end(), [&](const FieldLink &link) {
        return link.DataSet == dataSet && link.FieldName.compare(fieldName, Qt::CaseInsensitive) == 0;
    });
    plat::db::Field *field = spelledOtherwise != FFieldDataLinks.end() ? spelledOtherwise->Field : dataSet->findField(fieldName);
    // The new link overwrites the oldest slot in the ring, and the index wraps to 0 after the last
    // slot. A null field is cached too, so a missing name is not searched again until its slot is
    // reused.
    FFieldDataLinks[FNextFieldLink] = FieldLink{fieldName, dataSet, field};
    FNextFieldLink = (FNextFieldLink + 1) % kFieldLinks;
    return field;
}

plat::db::Field *TppDBPipeline::FieldWithRecords(const QString &fieldName)
{
    plat::db::Field *field = CurrentField(fieldName);
    // No field is returned while the pipeline reports no records, so the value getters treat the
    // field as missing.
    return field && !GetState().Contains(ppdaNoRecords) ? field : nullptr;
}

QVariant TppDBPipeline::GetFieldValue(const QString &fieldName)
{
    const plat::db::Field *field = FieldWithRecords(fieldName);
    if (!field || field->isNull())
        return {};
    // The type comes from the pipeline's field description when it has one, not directly from the
    // dataset field.
    switch (GetFieldDataType(fieldName)) {
    case dtBoolean:
        // A boolean field with display values returns its display text instead of true or false.
        return field->hasDisplayValues() ? QVariant(field->asString()) : QVariant(field->asBoolean());
    case dtDate:
    case dtTime:
    case dtDateTime:
        return field->asDateTime();
    case dtInteger:
    case dtLongint:
        return QVariant(field->asInteger());
    case dtSingle:
    case dtDouble:
    case dtExtended:
        return field->asFloat();
    case dtCurrency:
        return field->asCurrency();
    case dtChar:
    case dtString:
    case dtMemo:
        // Trailing blanks are trimmed only while the shared string-trim setting is on.
        return GetStringTrim() ? trimTrailingBlanks(field->asString()) : field->asString();
    case dtLargeInt:
        return QVariant(static_cast<qlonglong>(field->asLargeInt()));
    case dtGUID:
        return field->asString();
    default:
        // Types without a case, such as dtBLOB, give an empty value; the stream and picture
        // getters read those.
        return {};
    }
}

QString TppDBPipeline::GetFieldAsString(const QString &fieldName)
{
    const plat::db::Field *field = FieldWithRecords(fieldName);
    return field ? field->asString() : QString();
}

double TppDBPipeline::GetFieldAsDouble(const QString &fieldName)
{
    const plat::db::Field *field = FieldWithRecords(fieldName);
    return field ? field->asFloat() : 0.0;
}

QUuid TppDBPipeline::GetFieldAsGuid(const QString &fieldName)
{
    const plat::db::Field *field = FieldWithRecords(fieldName);
    // Surrounding whitespace is trimmed before parsing; text that is not a GUID gives a null
    // QUuid.
    return field ? QUuid::fromString(field->asString().trimmed()) : QUuid();
}

const plat::db::Field *TppDBPipeline::GetFieldAsPicture(const QString &fieldName)
{
    // Unlike the value getters, this does not check for records, so a BLOB field is returned even
    // when the pipeline has none.
    const plat::db::Field *field = CurrentField(fieldName);
    return field && field->dataType() == plat::db::FieldKind::Blob ? field : nullptr;
}

bool TppDBPipeline::GetFieldIsNull(const QString &fieldName)
{
    const plat::db::Field *field = FieldWithRecords(fieldName);
    // A missing field, or no records, counts as null.
    return !field || field->isNull();
}

bool TppDBPipeline::GetFieldIsCalculated(const QString &fieldName)
{
    const plat::db::Field *field = CurrentField(fieldName);
    return field && field->isCalculated();
}

TppTextAlignment TppDBPipeline::GetFieldAlignment(const QString &fieldName)
{
    if (const plat::db::Field *field = CurrentField(fieldName))
        return toTextAlignment(field->alignment());
    return TppCustomDataPipeline::GetFieldAlignment(fieldName);
}

TppDataType TppDBPipeline::GetFieldDataType(const QString &fieldName)
{
    // The order is the pipeline's own field description, then the base class for fields not
    // auto-created, then the dataset field itself, opening the pipeline first if it is closed.
    if (const TppField *field = GetFieldForName(fieldName); field && field->GetDataType() != dtNotKnown)
        return field->GetDataType();
    TppDataType type = dtNotKnown;
    if (!GetAutoCreateFields())
        type = TppCustomDataPipeline::GetFieldDataType(fieldName);
    if (type != dtNotKnown)
        return type;
    if (!GetActive()) {
        // Metadata is asked for outside printing too (designers, default fields); a dataset that
        // cannot open just has no type to tell.
        try {
            Open();
        } catch (const EFolvaneError &) {
        }
    }
    if (const plat::db::Field *field = CurrentField(fieldName))
        type = ppConvertFieldType(field->dataType());
    return type;
}

int32_t TppDBPipeline::GetFieldSize(const QString &fieldName)
{
    if (!GetAutoCreateFields()) {
        // A size of 0 from the base class means unknown and falls through to the dataset field.
        if (const int32_t size = TppCustomDataPipeline::GetFieldSize(fieldName))
            return size;
    }
    const plat::db::Field *field = CurrentField(fieldName);
    return field ? field->size() : 0;
}

int32_t TppDBPipeline::GetFieldDisplayWidth(const QString &fieldName)
{
    if (!GetAutoCreateFields()) {
        if (const int32_t width = TppCustomDataPipeline::GetFieldDisplayWidth(fieldName))
            return width;
    }
    const plat::db::Field *field = CurrentField(fieldName);
    return field ? field->displayWidth() : 0;
}

bool TppDBPipeline::GetFieldNames(TppFieldList &list)
{
    // Names come from the dataset only while default fields are being created; at other times the
    // pipeline's own field list answers.
    if (!GetCreatingDefaultFields())
        return TppCustomDataPipeline::GetFieldNames(list);
    list.clear();
    const plat::db::Dataset *dataSet = GetDataSet();
    if (!dataSet)
        return false;
    for (const QString &name : dataSet->fieldNames())
        list.push_back({name, nullptr});
    // A dataset with no fields gives false, as a missing dataset does.
    return !list.empty();
}

// --- editing ---------------------------------------------------------------------------------------

void TppDBPipeline::Edit()
{
    if (plat::db::Dataset *dataSet = GetDataSet())
        dataCall([&] { dataSet->edit(); });
}

void TppDBPipeline::Insert()
{
    if (plat::db::Dataset *dataSet = GetDataSet())
        dataCall([&] { dataSet->insert(); });
}

void TppDBPipeline::Delete()
{
    if (plat::db::Dataset *dataSet = GetDataSet()) {
        dataCall([&] { dataSet->deleteRecord(); });
        // The hook runs only after the delete succeeds, because a failure leaves by exception
        // first.
        RunUpdateHook();
    }
}

void TppDBPipeline::Post()
{
    if (plat::db::Dataset *dataSet = GetDataSet()) {
        dataCall([&] { dataSet->post(); });
        RunUpdateHook();
        // Refresh runs after the hook, so the hook sees the dataset before it is reloaded.
        if (FRefreshAfterPost)
            dataCall([&] { dataSet->refresh(); });
    }
}

bool TppDBPipeline::Locate(const QString &fieldName, const QVariant &value, TppLocateOptions options)
{
    plat::db::Dataset *dataSet = GetDataSet();
    if (!dataSet)
        return false;
    plat::db::LocateOptions known = 0;
    if (options & ploCaseInsensitive)
        known |= plat::db::loCaseInsensitive;
    if (options & ploPartialKey)
        known |= plat::db::loPartialKey;
    // Opens a closed dataset and always searches from the first record, so the result does not
    // depend on the current position.
    return dataCall([&] {
        if (!dataSet->active())
            dataSet->open();
        dataSet->first();
        return dataSet->locate(fieldName, value, known);
    });
}

void TppDBPipeline::SetFieldValue(const QString &fieldName, const QVariant &value)
{
    plat::db::Dataset *dataSet = GetDataSet();
    // Unlike the getters, writing without a dataset raises EDataError.
    if (!dataSet)
        throw EDataError(QStringLiteral("%1 has no dataset").arg(Name()));
    dataCall([&] { dataSet->fieldByName(fieldName).setValue(value); });
}

void TppDBPipeline::GetFieldAsStream(const QString &fieldName, QIODevice &stream)
{
    const plat::db::Field *field = FieldWithRecords(fieldName);
    if (!field)
        return;
    // BLOBs are written as raw bytes and other fields as UTF-8 text; SetFieldFromStream reads them
    // back the same way.
    if (field->dataType() == plat::db::FieldKind::Blob)
        stream.write(field->asBytes());
    else
        stream.write(field->asString().toUtf8());
}

void TppDBPipeline::SetFieldFromStream(const QString &fieldName, QIODevice &stream)
{
    plat::db::Dataset *dataSet = GetDataSet();
    if (!dataSet)
        throw EDataError(QStringLiteral("%1 has no dataset").arg(Name()));
    // The whole stream is read before the field is looked up.
    const QByteArray bytes = stream.readAll();
    dataCall([&] {
        plat::db::Field &field = dataSet->fieldByName(fieldName);
        if (field.dataType() == plat::db::FieldKind::Blob)
            field.setValue(bytes);
        else
            field.setValue(QString::fromUtf8(bytes));
    });
}

// --- class-wide settings ---------------------------------------------------------------------------

void TppDBPipeline::RegisterDataSetUpdateHook(TppDataSetUpdateHook hook, int64_t userData)
{
    UpdateHook &registered = updateHook();
    const std::lock_guard<std::mutex> lock(registered.Lock);
    // A later registration replaces the earlier hook for all pipelines.
    registered.Hook = std::move(hook);
    registered.UserData = userData;
}

void TppDBPipeline::RunUpdateHook()
{
    UpdateHook &registered = updateHook();
    // The hook and its data are copied under the lock and called after it is released, so a hook
    // can register a new hook without blocking on the same mutex.
    TppDataSetUpdateHook hook;
    int64_t userData = 0;
    {
        const std::lock_guard<std::mutex> lock(registered.Lock);
        hook = registered.Hook;
        userData = registered.UserData;
    }
    if (hook)
        hook(this, GetDataSet(), userData);
}

void TppDBPipeline::SetStringTrim(bool trim)
{
    stringTrim().store(trim);
}

bool TppDBPipeline::GetStringTrim()
{
    return stringTrim().load();
}
