// Field descriptions of a pipeline: TppField (name, alias, type, length, display width,
// alignment and the designer's query settings) and the collection through which a pipeline
// finds its fields by name or by alias without regard to letter case.
#pragma once

#include "platform/text/StringHash.h"
#include "report/data/ppDB.h"

#include <QHash>
#include <unordered_map>

class TppField : public TppRelative {
public:
    explicit TppField(plat::Component *owner = nullptr) : TppRelative(owner) {}
    ~TppField() override;

    // The pipeline this field describes: its parent when that is a pipeline.
    TppDataPipeline *GetDataPipeline() const { return dynamic_cast<TppDataPipeline *>(GetParent()); }

    // Values of the current record, asked of the pipeline by FieldName; without a pipeline the
    // empty string, 0, the empty GUID, none, true and null.
    QString AsString() const;
    double AsDouble() const;
    QUuid AsGuid() const;
    const plat::db::Field *AsPicture() const;
    bool IsNull() const;
    QVariant Value() const;

    TppTextAlignment GetAlignment() const { return FAlignment; }
    void SetAlignment(TppTextAlignment value) { FAlignment = value; }
    // Reading an empty alias first sets it to the field name.
    const QString &GetFieldAlias();
    QString GetStoredFieldAlias() const { return FFieldAlias; }
    void SetFieldAlias(const QString &alias);
    const QString &GetFieldName() const { return FFieldName; }
    // An alias equal to the old name follows the new name.
    void SetFieldName(const QString &name);
    int32_t GetFieldLength() const { return FFieldLength; }
    void SetFieldLength(int32_t value) { FFieldLength = value; }
    bool GetIsDetail() const { return FIsDetail; }
    void SetIsDetail(bool value) { FIsDetail = value; }
    bool GetLinkable() const { return FLinkable; }
    void SetLinkable(bool value) { FLinkable = value; }
    int32_t GetGroupOrder() const { return FGroupOrder; }
    void SetGroupOrder(int32_t value) { FGroupOrder = value; }
    TppDataType GetDataType() const { return FDataType; }
    // EDataError "DataType not supported by <class>" when the pipeline rejects the type.
    void SetDataType(TppDataType value);
    const QString &GetDisplayFormat() const { return FDisplayFormat; }
    void SetDisplayFormat(const QString &value) { FDisplayFormat = value; }
    int32_t GetDisplayWidth() const { return FDisplayWidth; }
    void SetDisplayWidth(int32_t value) { FDisplayWidth = value; }
    // Mandatory and ShowAllValues exclude each other.
    bool GetMandatory() const { return FMandatory; }
    void SetMandatory(bool value);
    bool GetShowAllValues() const { return FShowAllValues; }
    void SetShowAllValues(bool value);
    bool GetSelectable() const { return FSelectable; }
    void SetSelectable(bool value) { FSelectable = value; }
    int32_t GetSelectOrder() const { return FSelectOrder; }
    void SetSelectOrder(int32_t value) { FSelectOrder = value; }
    bool GetSearchable() const { return FSearchable; }
    void SetSearchable(bool value) { FSearchable = value; }
    bool GetSearch() const { return FSearch; }
    void SetSearch(bool value) { FSearch = value; }
    const QString &GetSearchExpression() const { return FSearchExpression; }
    void SetSearchExpression(const QString &value) { FSearchExpression = value; }
    int32_t GetSearchOrder() const { return FSearchOrder; }
    void SetSearchOrder(int32_t value) { FSearchOrder = value; }
    bool GetSortable() const { return FSortable; }
    void SetSortable(bool value) { FSortable = value; }
    bool GetSort() const { return FSort; }
    void SetSort(bool value) { FSort = value; }
    int32_t GetSortOrder() const { return FSortOrder; }
    void SetSortOrder(int32_t value) { FSortOrder = value; }
    TppSortOrderType GetSortType() const { return FSortType; }
    void SetSortType(TppSortOrderType value) { FSortType = value; }
    const QString &GetSortExpression() const { return FSortExpression; }
    void SetSortExpression(const QString &value) { FSortExpression = value; }
    const QString &GetTableAlias() const { return FTableAlias; }
    void SetTableAlias(const QString &value) { FTableAlias = value; }
    const QString &GetTableName() const { return FTableName; }
    void SetTableName(const QString &value) { FTableName = value; }
    bool GetVisible() const { return FVisible; }
    void SetVisible(bool value) { FVisible = value; }

private:
    TppTextAlignment FAlignment = taLeftJustified;
    QString FFieldAlias;
    QString FFieldName;
    int32_t FFieldLength = 10;
    bool FIsDetail = false;
    bool FLinkable = true;
    int32_t FGroupOrder = -1;
    TppDataType FDataType = dtString;
    QString FDisplayFormat;
    int32_t FDisplayWidth = 10;
    bool FMandatory = false;
    bool FSelectable = true;
    int32_t FSelectOrder = -1;
    bool FSearchable = true;
    bool FSearch = false;
    QString FSearchExpression;
    int32_t FSearchOrder = -1;
    bool FShowAllValues = false;
    bool FSortable = true;
    bool FSort = false;
    int32_t FSortOrder = -1;
    TppSortOrderType FSortType = soAscending;
    QString FSortExpression;
    QString FTableAlias;
    QString FTableName;
    bool FVisible = true;
};

// A pipeline's fields in position order, found by name or alias with letter case ignored. The
// lookup tables are rebuilt lazily after a name or alias changed (MarkStale).
class TppFieldCollection {
public:
    int Count() const { return static_cast<int>(FFields.size()); }
    TppField *At(int index) const
    {
        return index >= 0 && index < Count() ? FFields[static_cast<size_t>(index)] : nullptr;
    }
    int IndexOf(const TppField *field) const;
    TppField *FindByName(const QString &name) const;
    TppField *FindByAlias(const QString &alias) const;
    void Insert(int index, TppField *field);
    void Remove(TppField *field);
    void Clear();
    void MarkStale() { FStale = true; }

private:
    void Rebuild() const;

    std::vector<TppField *> FFields;
    mutable QHash<QString, TppField *> FByName;
    mutable std::unordered_map<QString, TppField *, plat::StringHash> FByAskedName; // by the spelling FindByName was given
    mutable QHash<QString, TppField *> FByAlias;
    mutable bool FStale = true;
};
