/*
 * Keeps a pipeline's field descriptions in step with its child list and with its data, and holds
 * its master field links. Each TppField child that is inserted or removed is mirrored in FFields
 * at its place among the field children, and a hook then raises a data change. Every field query
 * goes through Sync, which calls CreateDefaultFields. While AutoCreateFields is on and the
 * descriptions are out of sync, that call replaces them with new ones built from the names
 * GetFieldNames yields, and FCreatingDefaultFields keeps nested queries from starting it again.
 * Links live in FLinks, and CompareLinkedData compares them in order.
 */
#include "report/data/ppDBCustom.h"

namespace {

// Sets a flag for a scope and clears it on every exit, errors included.
class FlagScope {
public:
    explicit FlagScope(bool &flag) : FFlag(flag) { FFlag = true; }
    ~FlagScope() { FFlag = false; }
    FlagScope(const FlagScope &) = delete;
    FlagScope &operator=(const FlagScope &) = delete;

private:
    // Refers to the caller's flag, so the scope must end before that flag does.
    bool &FFlag;
};

bool isNumericRightAligned(TppDataType type)
{
    // The numeric types whose new descriptions NewField right-justifies.
    return type == dtInteger || type == dtDouble || type == dtLongint;
}

bool isSearchable(TppDataType type)
{
    // Large-object and unknown types are made neither searchable nor sortable by NewField; every
    // other type is made both.
    return type != dtBLOB && type != dtMemo && type != dtGraphic && type != dtNotKnown;
}

} // namespace

TppCustomDataPipeline::TppCustomDataPipeline(plat::Component *owner) : TppDataPipeline(owner) {}

TppCustomDataPipeline::~TppCustomDataPipeline()
{
    BeforeDestruction();
}

void TppCustomDataPipeline::Destroying()
{
    // The collection and current field are emptied first. RemoveChild leaves the collection alone
    // while IsDestroying, so nothing later edits these entries during teardown.
    FFields.Clear();
    FCurrentField = nullptr;
    FLinks.clear();
    TppDataPipeline::Destroying();
}

void TppCustomDataPipeline::SetAutoCreateFields(bool value)
{
    if (value == FAutoCreateFields)
        return;
    FAutoCreateFields = value;
    // Marking out of sync makes the next field query rebuild the descriptions, but only while the
    // flag is on, because CreateDefaultFields returns at once when it is off.
    FFieldsOutOfSync = true;
}

// --- child list and collection ---------------------------------------------------------------

TppRelative *TppCustomDataPipeline::InsertChild(int position, std::unique_ptr<TppRelative> child)
{
    // Taken before insertion: a position at or past the end counts as an append and fires
    // FieldAdded, and any earlier position fires FieldInserted.
    const bool appended = position >= GetChildCount();
    TppRelative *raw = TppDataPipeline::InsertChild(position, std::move(child));
    if (auto *field = dynamic_cast<TppField *>(raw)) {
        // Counts the field children ahead of the new one, so FFields keeps child order. For
        // example, children [A(field), X, B(field)] with a field inserted at position 2 become [A,
        // X, new, B], index is 1, and FFields becomes [A, new, B].
        int index = 0;
        for (int i = 0; i < GetChildCount() && GetChildForIndex(i) != raw; ++i)
            if (dynamic_cast<TppField *>(GetChildForIndex(i)))
                ++index;
        FFields.Insert(index, field);
        if (appended)
            FieldAdded(field);
        else
            FieldInserted(field);
    }
    return raw;
}

std::unique_ptr<TppRelative> TppCustomDataPipeline::RemoveChild(TppRelative *child)
{
    std::unique_ptr<TppRelative> taken = TppDataPipeline::RemoveChild(child);
    // While destroying, the collection was already cleared by Destroying, so the child is only
    // handed back and no hook fires.
    if (auto *field = dynamic_cast<TppField *>(taken.get()); field && !IsDestroying()) {
        FFields.Remove(field);
        // Cleared so the current field never points at a description the caller may now free.
        if (FCurrentField == field)
            FCurrentField = nullptr;
        FieldRemoved(field);
    }
    return taken;
}

void TppCustomDataPipeline::FieldAdded(TppField *)
{
    DoOnDataChange();
}

void TppCustomDataPipeline::FieldInserted(TppField *)
{
    DoOnDataChange();
}

void TppCustomDataPipeline::FieldRemoved(TppField *)
{
    DoOnDataChange();
}

void TppCustomDataPipeline::FieldNameChanged(TppField *)
{
    // The lookup tables are keyed by upper-cased name and alias, so they must be rebuilt at the
    // next lookup.
    FFields.MarkStale();
    DoOnDataChange();
}

void TppCustomDataPipeline::FieldAliasChanged(TppField *)
{
    FFields.MarkStale();
    DoOnDataChange();
}

// --- field descriptions ------------------------------------------------------------------------

int TppCustomDataPipeline::GetFieldCount()
{
    // Sync may free and recreate every description, so counts, indexes and pointers taken before
    // any field query may no longer hold.
    Sync();
    return FFields.Count();
}

TppField *TppCustomDataPipeline::GetFieldForIndex(int index)
{
    Sync();
    return FFields.At(index);
}

TppField *TppCustomDataPipeline::GetFieldForName(const QString &fieldName)
{
    Sync();
    return FFields.FindByName(fieldName);
}

TppField *TppCustomDataPipeline::GetFieldForAlias(const QString &alias)
{
    Sync();
    return FFields.FindByAlias(alias);
}

TppField *TppCustomDataPipeline::GetFieldObjectForAlias(const QString &alias)
{
    // A null from the alias lookup falls through to a lookup by name.
    if (TppField *field = GetFieldForAlias(alias))
        return field;
    return GetFieldForName(alias);
}

int TppCustomDataPipeline::IndexOfFieldName(const QString &fieldName)
{
    // An unknown name gives a null field, which IndexOf does not find, so the result is -1.
    return FFields.IndexOf(GetFieldForName(fieldName));
}

int TppCustomDataPipeline::IndexOfField(const TppField *field)
{
    Sync();
    return field ? FFields.IndexOf(field) : -1;
}

TppField *TppCustomDataPipeline::AddField(std::unique_ptr<TppField> field)
{
    return Add(std::move(field));
}

TppField *TppCustomDataPipeline::InsertField(int index, std::unique_ptr<TppField> field)
{
    // The position among the fields becomes a position among all children.
    int position = GetChildCount();
    // At gives null for an index out of range, so the field is appended. Otherwise it goes just
    // before the field now at that index: with fields at child positions 0, 2 and 5,
    // InsertField(2, f) inserts at child position 5.
    if (TppField *before = FFields.At(index))
        position = IndexOfChild(before);
    TppField *raw = field.get();
    InsertChild(position, std::move(field));
    return raw;
}

std::unique_ptr<TppField> TppCustomDataPipeline::RemoveField(TppField *field)
{
    std::unique_ptr<TppRelative> taken = RemoveChild(field);
    return std::unique_ptr<TppField>(static_cast<TppField *>(taken.release()));
}

void TppCustomDataPipeline::FreeFields()
{
    // Walks backwards so each removal leaves the children still to visit in place; non-field
    // children stay.
    for (int i = GetChildCount() - 1; i >= 0; --i)
        if (auto *field = dynamic_cast<TppField *>(GetChildForIndex(i)))
            RemoveChild(field).reset();
    FCurrentField = nullptr;
}

TppField *TppCustomDataPipeline::NewField(const QString &fieldName, TppDataType dataType, int32_t length,
                                          int32_t displayWidth)
{
    // The type is checked before any object is made, so a rejected type creates nothing.
    if (!IsValidDataType(dataType))
        throw EDataError(QStringLiteral("DataType not supported by ") + ClassName());
    plat::Component *owner = FieldOwner();
    auto field = std::make_unique<TppField>(owner);
    // "<pipeline name>ppField<n>", the smallest n that names nothing in the owner or the pipeline.
    const QString prefix = Name() + QStringLiteral("ppField");
    for (int n = 1;; ++n) {
        const QString candidate = prefix + QString::number(n);
        bool taken = owner && owner->FindComponent(candidate);
        for (int i = 0; !taken && i < GetChildCount(); ++i)
            taken = GetChildForIndex(i)->Name().compare(candidate, Qt::CaseInsensitive) == 0;
        if (!taken) {
            field->SetName(candidate);
            break;
        }
    }
    field->SetFieldName(fieldName);
    field->SetFieldLength(length);
    field->SetDisplayWidth(displayWidth);
    field->SetDataType(dataType);
    if (isNumericRightAligned(dataType))
        field->SetAlignment(taRightJustified);
    // AddField runs InsertChild, which places the field in FFields and fires FieldAdded.
    TppField *raw = AddField(std::move(field));
    raw->SetFieldAlias(fieldName);
    raw->SetSearchable(isSearchable(dataType));
    raw->SetSortable(isSearchable(dataType));
    return raw;
}

TppField *TppCustomDataPipeline::DefineField(const QString &fieldName, TppDataType dataType, int32_t length)
{
    return NewField(fieldName, dataType, length, length);
}

void TppCustomDataPipeline::CreateDefaultFields()
{
    // Also returns while loading or destroying, or when creation is already running, which is how
    // the nested queries below end.
    if (!FAutoCreateFields || !FFieldsOutOfSync || FCreatingDefaultFields || IsLoading() || IsDestroying())
        return;
    {
        // GetFieldNames and NewField query fields, and each query calls Sync. The flag makes those
        // calls return at once instead of recursing, and the scope clears it even when NewField
        // throws.
        FlagScope creating(FCreatingDefaultFields);
        TppFieldList names;
        // The stored descriptions go only when the data really yields replacement names.
        if (!GetFieldNames(names))
            return;
        // Positions are set 0, 1, 2 and so on in the order the names came.
        FreeFields();
        int position = 0;
        for (const TppFieldEntry &entry : names) {
            const QString &name = entry.Name;
            TppField *field = NewField(name, GetFieldDataType(name), GetFieldSize(name), GetFieldDisplayWidth(name));
            field->SetPosition(position++);
        }
        // Cleared only after every field was made, so an exception from NewField leaves the
        // descriptions out of sync for another try.
        FFieldsOutOfSync = false;
    }
    // Raised after the scope has ended, so handlers that query fields see the creating flag off
    // and the descriptions in sync.
    DoOnDataChange();
}

bool TppCustomDataPipeline::SetFieldName(const QString &fieldName)
{
    // During creation the current field is left as it is.
    if (FCreatingDefaultFields)
        return false;
    FCurrentField = GetFieldForName(fieldName);
    return FCurrentField != nullptr;
}

bool TppCustomDataPipeline::FieldList(TppFieldList &list, bool aliases, bool visibleOnly)
{
    list.clear();
    Sync();
    for (int i = 0; i < FFields.Count(); ++i) {
        TppField *field = FFields.At(i);
        if (visibleOnly && !field->GetVisible())
            continue;
        list.push_back({aliases ? field->GetFieldAlias() : field->GetFieldName(), field});
    }
    // An empty list, whether no fields exist or none are visible, gives false.
    return !list.empty();
}

bool TppCustomDataPipeline::GetFieldNames(TppFieldList &list)
{
    return FieldList(list, false, false);
}

bool TppCustomDataPipeline::GetVisibleFieldNames(TppFieldList &list)
{
    return FieldList(list, false, true);
}

bool TppCustomDataPipeline::GetFieldAliases(TppFieldList &list)
{
    return FieldList(list, true, false);
}

bool TppCustomDataPipeline::GetVisibleFieldAliases(TppFieldList &list)
{
    return FieldList(list, true, true);
}

QStringList TppCustomDataPipeline::GetQualifiedFieldNames()
{
    TppFieldList list;
    GetFieldNames(list);
    const QString dataSet = GetDataSetName();
    QStringList names;
    for (const TppFieldEntry &entry : list)
        names << (dataSet.isEmpty() ? entry.Name : dataSet + QLatin1Char('.') + entry.Name);
    return names;
}

QString TppCustomDataPipeline::FieldAliasForFieldName(const QString &fieldName)
{
    // An inactive pipeline with auto-created fields returns the name itself without calling Sync,
    // so its descriptions are not built.
    if (!GetActive() && FAutoCreateFields)
        return fieldName;
    if (TppField *field = GetFieldForName(fieldName))
        return field->GetFieldAlias();
    return fieldName;
}

QString TppCustomDataPipeline::FieldNameForFieldAlias(const QString &alias)
{
    TppField *field = GetFieldForAlias(alias);
    // An unknown alias gives the empty string, which GetFieldValueForAlias takes as a cue to use
    // the alias as the field name.
    return field ? field->GetFieldName() : QString();
}

QVariant TppCustomDataPipeline::GetFieldValueForAlias(const QString &alias)
{
    QString fieldName = FieldNameForFieldAlias(alias);
    if (fieldName.isEmpty())
        fieldName = alias;
    const QVariant value = GetFieldValue(fieldName);
    if (value.isValid() && !value.isNull())
        return value;
    const TppDataType type = GetFieldDataType(fieldName);
    if (type == dtBoolean)
        return QVariant(false);
    // Every type whose enum value lies from dtDate through dtCurrency, and dtLongint, defaults to
    // 0.
    if ((type >= dtDate && type <= dtCurrency) || type == dtLongint)
        return QVariant(0);
    if (type == dtChar || type == dtString || type == dtMemo)
        return QVariant(QString(QLatin1String("")));
    return QVariant();
}

TppTextAlignment TppCustomDataPipeline::GetFieldAlignment(const QString &fieldName)
{
    TppField *field = GetFieldForName(fieldName);
    return field ? field->GetAlignment() : taLeftJustified;
}

TppDataType TppCustomDataPipeline::GetFieldDataType(const QString &fieldName)
{
    TppField *field = GetFieldForName(fieldName);
    return field ? field->GetDataType() : dtNotKnown;
}

int32_t TppCustomDataPipeline::GetFieldDisplayWidth(const QString &fieldName)
{
    TppField *field = GetFieldForName(fieldName);
    return field ? field->GetDisplayWidth() : 0;
}

int32_t TppCustomDataPipeline::GetFieldSize(const QString &fieldName)
{
    TppField *field = GetFieldForName(fieldName);
    return field ? field->GetFieldLength() : 0;
}

// --- links ---------------------------------------------------------------------------------------

TppMasterFieldLink *TppCustomDataPipeline::GetLinkForIndex(int index) const
{
    // An index out of range gives null.
    return index >= 0 && index < GetLinkCount() ? FLinks[static_cast<size_t>(index)].get() : nullptr;
}

TppMasterFieldLink *TppCustomDataPipeline::AddLink(const QString &masterFieldName, const QString &detailFieldName)
{
    if (!GetMasterDataPipeline())
        throw EDataError(
            QStringLiteral("TppCustomDataPipeline.AddLink: Unable to create link, MasterDataPipeline is nil"));
    auto link = std::make_unique<TppMasterFieldLink>();
    link->SetMasterFieldName(masterFieldName);
    link->SetDetailFieldName(detailFieldName);
    FLinks.push_back(std::move(link));
    // LinksChanged drops the link range index and the cached linked values, which are built for
    // the old links.
    LinksChanged();
    return FLinks.back().get();
}

void TppCustomDataPipeline::FreeLinks()
{
    FLinks.clear();
    LinksChanged();
}

int TppCustomDataPipeline::CompareLinkedData()
{
    const std::vector<QVariant> &details = LinkedDetailValues();
    const std::vector<QVariant> &masters = LinkedMasterValues();
    // The first link whose values differ decides the result. The walk stops at the shorter value
    // vector, so links without cached values are not compared.
    for (int i = 0; i < GetLinkCount(); ++i) {
        const auto at = static_cast<size_t>(i);
        if (at >= details.size() || at >= masters.size())
            break;
        const TppMasterFieldLink *link = FLinks[at].get();
        const int result = link->Compare(details[at], masters[at], GetFieldDataType(link->GetDetailFieldName()));
        if (result != 0)
            return result;
    }
    return 0;
}
