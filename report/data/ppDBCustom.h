// TppCustomDataPipeline: the pipeline that keeps field descriptions (its TppField children, in
// a collection found by name or alias) and master field links. With AutoCreateFields on, the
// descriptions are built from the data's field names whenever they are out of sync (after
// creation, a data-source change, a change of AutoCreateFields); a pipeline whose data yields no
// names keeps the descriptions it has and tries again at the next query.
#pragma once

#include "report/data/ppDB.h"
#include "report/data/ppDBField.h"

class TppCustomDataPipeline : public TppDataPipeline {
public:
    explicit TppCustomDataPipeline(plat::Component *owner = nullptr);
    ~TppCustomDataPipeline() override;

    bool GetAutoCreateFields() const override { return FAutoCreateFields; }
    void SetAutoCreateFields(bool value) override;
    TppField *GetCurrentField() const override { return FCurrentField; }
    bool GetCreatingDefaultFields() const override { return FCreatingDefaultFields; }
    bool GetFieldsOutOfSync() const { return FFieldsOutOfSync; }
    void SetFieldsOutOfSync(bool value) { FFieldsOutOfSync = value; }

    // Field descriptions (every query first brings them in sync).
    int GetFieldCount() override;
    TppField *GetFieldForIndex(int index) override;
    TppField *GetFieldForName(const QString &fieldName) override;
    TppField *GetFieldForAlias(const QString &alias) override;
    // The field with that alias, else the field with that name.
    TppField *GetFieldObjectForAlias(const QString &alias);
    int IndexOfFieldName(const QString &fieldName) override;
    int IndexOfField(const TppField *field) override;
    TppField *AddField(std::unique_ptr<TppField> field);
    TppField *InsertField(int index, std::unique_ptr<TppField> field);
    std::unique_ptr<TppField> RemoveField(TppField *field);
    void FreeFields();
    // A field owned by the pipeline's owner, attached to the pipeline.
    TppField *DefineField(const QString &fieldName, TppDataType dataType, int32_t length);
    virtual void CreateDefaultFields();
    // Makes the field of that name the current field; false without one (and while default
    // fields are being created).
    virtual bool SetFieldName(const QString &fieldName);

    bool GetFieldNames(TppFieldList &list) override;
    bool GetVisibleFieldNames(TppFieldList &list) override;
    bool GetFieldAliases(TppFieldList &list) override;
    bool GetVisibleFieldAliases(TppFieldList &list) override;
    // Field names prefixed with "<dataset name>." when there is a dataset name.
    QStringList GetQualifiedFieldNames();
    QString FieldAliasForFieldName(const QString &fieldName) override;
    QString FieldNameForFieldAlias(const QString &alias) override;
    // The value of the field the alias names; an empty or null value becomes the type's
    // default (false, 0, empty string; null for the other types).
    QVariant GetFieldValueForAlias(const QString &alias);

    // Metadata from the field descriptions.
    TppTextAlignment GetFieldAlignment(const QString &fieldName) override;
    TppDataType GetFieldDataType(const QString &fieldName) override;
    int32_t GetFieldDisplayWidth(const QString &fieldName) override;
    int32_t GetFieldSize(const QString &fieldName) override;

    // Links.
    int GetLinkCount() const override { return static_cast<int>(FLinks.size()); }
    TppMasterFieldLink *GetLinkForIndex(int index) const override;
    TppMasterFieldLink *AddLink(const QString &masterFieldName, const QString &detailFieldName) override;
    void FreeLinks() override;

    // Hooks of the field collection, called by TppField and the child list.
    virtual void FieldNameChanged(TppField *field);
    virtual void FieldAliasChanged(TppField *field);

    TppRelative *InsertChild(int position, std::unique_ptr<TppRelative> child) override;
    std::unique_ptr<TppRelative> RemoveChild(TppRelative *child) override;

protected:
    int CompareLinkedData() override;
    virtual void FieldAdded(TppField *field);
    virtual void FieldInserted(TppField *field);
    virtual void FieldRemoved(TppField *field);
    // Fields are created with this owner (the pipeline's owner).
    virtual plat::Component *FieldOwner() { return Owner(); }
    void Destroying() override;
    // The type, size, width and alignment of a new field description.
    TppField *NewField(const QString &fieldName, TppDataType dataType, int32_t length, int32_t displayWidth);

private:
    void Sync() { CreateDefaultFields(); }
    bool FieldList(TppFieldList &list, bool aliases, bool visibleOnly);

    bool FAutoCreateFields = true;
    bool FCreatingDefaultFields = false;
    TppField *FCurrentField = nullptr;
    bool FFieldsOutOfSync = true;
    std::vector<std::unique_ptr<TppMasterFieldLink>> FLinks;
    TppFieldCollection FFields;
};
