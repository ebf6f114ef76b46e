/*
 * Gives a field description access to its record's values by asking its parent pipeline under
 * FFieldName, and reports name and alias changes to a parent TppCustomDataPipeline so that its
 * lookup tables go stale. The collection keeps fields in position order in FFields. Insert,
 * Remove, Clear and MarkStale set FStale, and FindByName and FindByAlias rebuild the
 * case-insensitive tables before answering when it is set.
 */
#include "report/data/ppDBField.h"

#include "report/data/ppDBCustom.h"

TppField::~TppField()
{
    BeforeDestruction();
}

QString TppField::AsString() const
{
    TppDataPipeline *pipeline = GetDataPipeline();
    return pipeline ? pipeline->GetFieldAsString(FFieldName) : QString();
}

double TppField::AsDouble() const
{
    TppDataPipeline *pipeline = GetDataPipeline();
    return pipeline ? pipeline->GetFieldAsDouble(FFieldName) : 0.0;
}

QUuid TppField::AsGuid() const
{
    TppDataPipeline *pipeline = GetDataPipeline();
    return pipeline ? pipeline->GetFieldAsGuid(FFieldName) : QUuid();
}

const plat::db::Field *TppField::AsPicture() const
{
    TppDataPipeline *pipeline = GetDataPipeline();
    return pipeline ? pipeline->GetFieldAsPicture(FFieldName) : nullptr;
}

bool TppField::IsNull() const
{
    TppDataPipeline *pipeline = GetDataPipeline();
    return pipeline ? pipeline->GetFieldIsNull(FFieldName) : true;
}

QVariant TppField::Value() const
{
    TppDataPipeline *pipeline = GetDataPipeline();
    return pipeline ? pipeline->GetFieldValue(FFieldName) : QVariant();
}

const QString &TppField::GetFieldAlias()
{
    // Writes through SetFieldAlias, so the first read of a parented field also notifies the
    // pipeline and marks its tables stale.
    if (FFieldAlias.isEmpty() && !FFieldName.isEmpty())
        SetFieldAlias(FFieldName);
    return FFieldAlias;
}

void TppField::SetFieldAlias(const QString &alias)
{
    if (alias == FFieldAlias)
        return;
    FFieldAlias = alias;
    if (auto *pipeline = dynamic_cast<TppCustomDataPipeline *>(GetParent()))
        pipeline->FieldAliasChanged(this);
}

void TppField::SetFieldName(const QString &name)
{
    if (name == FFieldName)
        return;
    const QString old = FFieldName;
    FFieldName = name;
    // For example, alias "Qty" with name "Qty" renamed to "Quantity" gives alias "Quantity". It is
    // assigned directly, so the single FieldNameChanged covers both changes.
    if (FFieldAlias == old)
        FFieldAlias = name;
    if (auto *pipeline = dynamic_cast<TppCustomDataPipeline *>(GetParent()))
        pipeline->FieldNameChanged(this);
}

void TppField::SetDataType(TppDataType value)
{
    // Without a pipeline any type is accepted. A rejected type throws before assignment and keeps
    // the old type.
    if (TppDataPipeline *pipeline = GetDataPipeline(); pipeline && !pipeline->IsValidDataType(value))
        throw EDataError(QStringLiteral("DataType not supported by ") + pipeline->ClassName());
    FDataType = value;
}

void TppField::SetMandatory(bool value)
{
    FMandatory = value;
    // Only turning a setting on clears the other; turning it off leaves the other as it is.
    if (value)
        FShowAllValues = false;
}

void TppField::SetShowAllValues(bool value)
{
    FShowAllValues = value;
    if (value)
        FMandatory = false;
}

// --- collection -------------------------------------------------------------------------------

int TppFieldCollection::IndexOf(const TppField *field) const
{
    const auto found = std::find(FFields.begin(), FFields.end(), field);
    return found == FFields.end() ? -1 : static_cast<int>(found - FFields.begin());
}

void TppFieldCollection::Rebuild() const
{
    FByName.clear();
    FByAskedName.clear();
    FByAlias.clear();
    // The alias table starts at 256 entries, or the field count when there are more.
    FByAlias.reserve(std::max<qsizetype>(256, static_cast<qsizetype>(FFields.size())));
    FByName.reserve(static_cast<qsizetype>(FFields.size()));
    // The first field of a name or alias wins, as a walk in position order would find it.
    for (TppField *field : FFields) {
        // Keys are upper-cased, and lookups upper-case the string asked, which is what makes them
        // case-blind.
        const QString name = field->GetFieldName().toUpper();
        if (!FByName.contains(name))
            FByName.insert(name, field);
        // A field whose alias was never set answers to its name as alias.
        const QString stored = field->GetStoredFieldAlias();
        // Reads the stored alias rather than GetFieldAlias, so a rebuild never writes an alias or
        // triggers a notification that would mark the tables stale again.
        const QString alias = stored.isEmpty() ? name : stored.toUpper();
        if (!alias.isEmpty() && !FByAlias.contains(alias))
            FByAlias.insert(alias, field);
    }
    FStale = false;
}

TppField *TppFieldCollection::FindByName(const QString &name) const
{
    // Rebuild empties the spelling cache, so cached pointers never outlive a change to the fields.
    if (FStale)
        Rebuild();
    // Components ask for the same few names on every record: each spelling asked is remembered,
    // so it is upper-cased once, not per record (at most a few hundred spellings are kept).
    if (const auto asked = FByAskedName.find(name); asked != FByAskedName.end())
        return asked->second;
    // Misses are cached too, as null, so an unknown name asked again is answered from the cache.
    TppField *field = FByName.value(name.toUpper(), nullptr);
    if (FByAskedName.size() >= 256)
        FByAskedName.clear();
    FByAskedName.emplace(name, field);
    return field;
}

TppField *TppFieldCollection::FindByAlias(const QString &alias) const
{
    if (FStale)
        Rebuild();
    return FByAlias.value(alias.toUpper(), nullptr);
}

void TppFieldCollection::Insert(int index, TppField *field)
{
    // An index out of range is clamped, so it inserts at the front or the end.
    index = std::clamp(index, 0, Count());
    FFields.insert(FFields.begin() + index, field);
    FStale = true;
}

void TppFieldCollection::Remove(TppField *field)
{
    // Removes every occurrence of the pointer, and nothing when it is absent.
    std::erase(FFields, field);
    FStale = true;
}

void TppFieldCollection::Clear()
{
    FFields.clear();
    FStale = true;
}
