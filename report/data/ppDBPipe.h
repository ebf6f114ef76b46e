// TppDBPipeline: the data pipeline over a platform dataset, reached through a data source. It
// opens the dataset when a report starts (OpenDataSource), closes it afterwards only when asked
// (CloseDataSource), maps traversal onto the dataset's cursor, hands out bookmarks, converts the
// dataset's field kinds to TppDataType and answers field values by name. A field that does not
// exist, a null value or a pipeline without records give empty values, never an error.
//
// Bookmarks are handles into the pipeline's bookmark cache, which holds a copy of the dataset's
// bookmark bytes for every handle given out and not yet freed. Handles are never reused, so a
// handle that is 0, freed or unknown is simply invalid: GotoBookmark takes its fallback (counting
// FTraversalCount records from the start) and FreeBookmark ignores it.
//
// An open dataset holds its rows in memory, so a pipeline whose dataset is open may be walked on
// another thread than the one that opened it (one thread at a time).
#pragma once

#include "report/data/ppDBCustom.h"

#include "platform/db/dbDataSource.h"

#include <array>
#include <unordered_map>

class TppDBPipeline;

// The platform field kinds as the report library's data types.
TppDataType ppConvertFieldType(plat::db::FieldKind kind);

// Called with the pipeline, its dataset and the registered user data after every Post and Delete.
using TppDataSetUpdateHook = std::function<void(TppDBPipeline *pipeline, plat::db::Dataset *dataSet, int64_t userData)>;

class TppDBPipeline : public TppCustomDataPipeline {
public:
    explicit TppDBPipeline(plat::Component *owner = nullptr);
    ~TppDBPipeline() override;

    plat::db::DataSource *GetDataSource() const;
    void SetDataSource(plat::db::DataSource *source);
    plat::db::Dataset *GetDataSet() const;
    // The master source of the dataset (a table view's master link), none for other datasets.
    plat::db::DataSource *GetMasterDataSource() const;
    // Links the dataset (a table view) to another master source over the same link fields.
    void SetMasterDataSource(plat::db::DataSource *source);

    bool GetCloseDataSource() const { return FCloseDataSource; }
    void SetCloseDataSource(bool value) { FCloseDataSource = value; }
    bool GetOpenDataSource() const { return FOpenDataSource; }
    void SetOpenDataSource(bool value) { FOpenDataSource = value; }
    bool GetRefreshAfterPost() const { return FRefreshAfterPost; }
    void SetRefreshAfterPost(bool value) { FRefreshAfterPost = value; }

    bool GetActive() const override;
    QString GetDataSetName() const override;

    TppBookmark GetBookmark() override;
    void FreeBookmark(TppBookmark bookmark) override;
    void GotoBookmark(TppBookmark bookmark) override;
    int CompareBookmarks(TppBookmark a, TppBookmark b) override;
    virtual bool IsValidBookmark(TppBookmark bookmark) const;
    // Bookmarks given out and not yet freed.
    int GetBookmarkCacheCount() const { return static_cast<int>(FBookmarkCache.size()); }

    QVariant GetFieldValue(const QString &fieldName) override;
    QString GetFieldAsString(const QString &fieldName) override;
    double GetFieldAsDouble(const QString &fieldName) override;
    QUuid GetFieldAsGuid(const QString &fieldName) override;
    const plat::db::Field *GetFieldAsPicture(const QString &fieldName) override;
    bool GetFieldIsNull(const QString &fieldName) override;
    bool GetFieldIsCalculated(const QString &fieldName) override;
    TppTextAlignment GetFieldAlignment(const QString &fieldName) override;
    TppDataType GetFieldDataType(const QString &fieldName) override;
    int32_t GetFieldSize(const QString &fieldName) override;
    int32_t GetFieldDisplayWidth(const QString &fieldName) override;
    bool GetFieldNames(TppFieldList &list) override;

    void Edit() override;
    void Insert() override;
    void Delete() override;
    void Post() override;
    // Moves the dataset to the first record whose field holds the value; the key is compared
    // whole (a longer key never matches a record holding only its start).
    bool Locate(const QString &fieldName, const QVariant &value, TppLocateOptions options) override;
    void SetFieldValue(const QString &fieldName, const QVariant &value) override;
    // Text (UTF-8) for every field but BLOB fields, whose bytes go as they are.
    void GetFieldAsStream(const QString &fieldName, QIODevice &stream) override;
    void SetFieldFromStream(const QString &fieldName, QIODevice &stream) override;

    // Class-wide settings (none and off by default).
    static void RegisterDataSetUpdateHook(TppDataSetUpdateHook hook, int64_t userData);
    static void SetStringTrim(bool trim);
    static bool GetStringTrim();

    // Follows the dataset's change serial and this pipeline's data changes.
    uint64_t GetRecordSerial() override;

protected:
    bool CheckBOF() override;
    bool CheckEOF() override;
    void OpenDataSet() override;
    void CloseDataSet() override;
    int TraverseBy(int count) override;
    void GotoFirstRecord() override;
    void GotoLastRecord() override;
    void BuildDetailPipelineList(const std::vector<TppDataPipeline *> &pipelines) override;
    void Destroying() override;

private:
    class DataLink;
    friend class DataLink;

    // The dataset field of that name for the by-name accessors, or none.
    plat::db::Field *CurrentField(const QString &fieldName);
    // The field when there is one and the pipeline has records.
    plat::db::Field *FieldWithRecords(const QString &fieldName);
    void DataSourceActiveChanged();
    void DataSetChanged();
    void ForgetField();
    void RunUpdateHook();

    // The field data link: the field name it resolves and the field it found in which dataset.
    struct FieldLink {
        QString FieldName;
        plat::db::Dataset *DataSet = nullptr;
        plat::db::Field *Field = nullptr;
    };

    std::unique_ptr<DataLink> FDataLink;
    // A report reads a few fields by name for every record, turn about: each keeps its link.
    static constexpr size_t kFieldLinks = 8;
    std::array<FieldLink, kFieldLinks> FFieldDataLinks;
    size_t FNextFieldLink = 0; // the link a field not linked yet replaces
    bool FOpenDataSource = true;
    std::unordered_map<TppBookmark, plat::db::Bookmark> FBookmarkCache;
    TppBookmark FLastBookmark = 0;
    bool FCloseDataSource = false;
    bool FRefreshAfterPost = false;
    // What GetRecordSerial last saw, and the serial it answered for it.
    const plat::db::Dataset *FSerialDataSet = nullptr;
    uint64_t FSerialDataSetChange = 0;
    uint64_t FSerialDataChange = 0;
    bool FSerialNoRecords = false;
    uint64_t FRecordSerial = 0;
};

// A dataset pipeline that lives inside another component: it owns the fields it creates.
class TppChildDBPipeline : public TppDBPipeline {
public:
    explicit TppChildDBPipeline(plat::Component *owner = nullptr) : TppDBPipeline(owner) {}
    ~TppChildDBPipeline() override { BeforeDestruction(); }

protected:
    plat::Component *FieldOwner() override { return this; }
};

// The data source matching TppChildDBPipeline: a data source with a parent component.
class TppChildDataSource : public plat::db::DataSource {
public:
    explicit TppChildDataSource(plat::db::Dataset *dataset = nullptr) : plat::db::DataSource(dataset) {}
    plat::Component *GetParent() const { return FParent; }
    void SetParent(plat::Component *parent) { FParent = parent; }

private:
    plat::Component *FParent = nullptr;
};

// Registers the pipeline and field classes with the class registry (once; later calls do nothing).
void ppRegisterDataClasses();
