// The published properties of pipelines, field descriptions and master field links, registered
// with the class registry so that report definitions can store them.
#include "report/data/ppDBPipe.h"

#include "platform/streaming/ClassRegistry.h"

#include <mutex>

namespace {

const QStringList &rangeBeginNames()
{
    // Stored names for the RangeBegin property of TppDataPipeline. The function-local static is
    // built on the first call only (C++ makes that initialisation thread-safe) and returned by
    // reference, so every caller gets the same list object.
    static const QStringList names = {QStringLiteral("rbFirstRecord"), QStringLiteral("rbLastRecord"),
                                      QStringLiteral("rbCurrentRecord")};
    return names;
}

// Stored names for RangeEnd. It has one name more than RangeBegin, reCount, which goes together
// with the RangeEndCount property registered next to it.
const QStringList &rangeEndNames()
{
    static const QStringList names = {QStringLiteral("reFirstRecord"), QStringLiteral("reLastRecord"),
                                      QStringLiteral("reCurrentRecord"), QStringLiteral("reCount")};
    return names;
}

// The nineteen stored names of TppDataType, used by TppField's DataType property. That property's
// default is dtString.
const QStringList &dataTypeNames()
{
    static const QStringList names = {
        QStringLiteral("dtBoolean"), QStringLiteral("dtDate"),     QStringLiteral("dtTime"),
        QStringLiteral("dtDateTime"), QStringLiteral("dtInteger"), QStringLiteral("dtSingle"),
        QStringLiteral("dtDouble"),  QStringLiteral("dtExtended"), QStringLiteral("dtCurrency"),
        QStringLiteral("dtChar"),    QStringLiteral("dtString"),   QStringLiteral("dtLargeInt"),
        QStringLiteral("dtVariant"), QStringLiteral("dtLongint"),  QStringLiteral("dtBLOB"),
        QStringLiteral("dtMemo"),    QStringLiteral("dtGraphic"),  QStringLiteral("dtNotKnown"),
        QStringLiteral("dtGUID")};
    return names;
}

// Stored names for TppField's Alignment property, which defaults to taLeftJustified.
const QStringList &alignmentNames()
{
    static const QStringList names = {QStringLiteral("taLeftJustified"), QStringLiteral("taRightJustified"),
                                      QStringLiteral("taCentered"), QStringLiteral("taFullJustified")};
    return names;
}

// Shared by two properties: TppField's SortType and TppMasterFieldLink's DetailSortOrder. Editing
// this list changes the stored names of both.
const QStringList &sortOrderNames()
{
    static const QStringList names = {QStringLiteral("soAscending"), QStringLiteral("soDescending")};
    return names;
}

// Registers the pipeline classes from base to derived. Each builder names the one registered just
// before it as its parent: TppDataPipeline, then TppCustomDataPipeline, then TppDBPipeline, then
// TppChildDBPipeline. TppDataPipeline itself names TppRelative.
void registerPipelines()
{
    // UserName is read through GetStoredUserName but written through SetStoredUserName.
    // MasterDataPipeline is stored as a reference to another pipeline object. The defaults given
    // here are MoveBy 1, rbFirstRecord, reLastRecord, RangeEndCount 0, and SkipWhenNoRecords and
    // Visible true.
    plat::ClassBuilder<TppDataPipeline>(QStringLiteral("TppDataPipeline"), QStringLiteral("TppRelative"))
        .String(QStringLiteral("UserName"), &TppDataPipeline::GetStoredUserName, &TppDataPipeline::SetStoredUserName)
        .Reference<TppDataPipeline>(QStringLiteral("MasterDataPipeline"), &TppDataPipeline::GetMasterDataPipeline,
                                    &TppDataPipeline::SetMasterDataPipeline)
        .Integer(QStringLiteral("MoveBy"), &TppDataPipeline::GetMoveBy, &TppDataPipeline::SetMoveBy, 1)
        .Enum(QStringLiteral("RangeBegin"), rangeBeginNames(), &TppDataPipeline::GetRangeBegin,
              &TppDataPipeline::SetRangeBegin, std::optional<TppRangeBeginType>(rbFirstRecord))
        .Enum(QStringLiteral("RangeEnd"), rangeEndNames(), &TppDataPipeline::GetRangeEnd,
              &TppDataPipeline::SetRangeEnd, std::optional<TppRangeEndType>(reLastRecord))
        .Integer(QStringLiteral("RangeEndCount"), &TppDataPipeline::GetRangeEndCount,
                 &TppDataPipeline::SetRangeEndCount, 0)
        .Boolean(QStringLiteral("SkipWhenNoRecords"), &TppDataPipeline::GetSkipWhenNoRecords,
                 &TppDataPipeline::SetSkipWhenNoRecords, true)
        .Boolean(QStringLiteral("Visible"), &TppDataPipeline::GetVisible, &TppDataPipeline::SetVisible, true)
        // Older definitions name the master by its component name; it is resolved after loading.
        .Legacy(QStringLiteral("MasterDataPipelineName"),
                [](TppDataPipeline &p, const plat::StreamValue &v) {
                    // The lambda only records the name on the pipeline. It does not set
                    // MasterDataPipeline; the reference itself is found later.
                    p.SetMasterDataPipelineName(plat::detail::fromStreamString(v));
                })
        .Register();
    plat::ClassBuilder<TppCustomDataPipeline>(QStringLiteral("TppCustomDataPipeline"), QStringLiteral("TppDataPipeline"))
        .Boolean(QStringLiteral("AutoCreateFields"), &TppCustomDataPipeline::GetAutoCreateFields,
                 &TppCustomDataPipeline::SetAutoCreateFields, true)
        .Register();
    // These defaults agree with the member initialisers in ppDBPipe.h: OpenDataSource is true, and
    // CloseDataSource and RefreshAfterPost are false. A change to one side should be made on the
    // other too.
    plat::ClassBuilder<TppDBPipeline>(QStringLiteral("TppDBPipeline"), QStringLiteral("TppCustomDataPipeline"))
        .Boolean(QStringLiteral("CloseDataSource"), &TppDBPipeline::GetCloseDataSource,
                 &TppDBPipeline::SetCloseDataSource, false)
        .Boolean(QStringLiteral("OpenDataSource"), &TppDBPipeline::GetOpenDataSource,
                 &TppDBPipeline::SetOpenDataSource, true)
        .Boolean(QStringLiteral("RefreshAfterPost"), &TppDBPipeline::GetRefreshAfterPost,
                 &TppDBPipeline::SetRefreshAfterPost, false)
        .Register();
    // Adds no properties of its own. The child pipeline is registered so that definitions can name
    // the class, and it takes the TppDBPipeline entries through its parent name.
    plat::ClassBuilder<TppChildDBPipeline>(QStringLiteral("TppChildDBPipeline"), QStringLiteral("TppDBPipeline"))
        .Register();
}

void registerField()
{
    // FieldAlias is read through GetStoredFieldAlias and written through SetFieldAlias. The order
    // properties (GroupOrder, Position, SelectOrder, SearchOrder, SortOrder) all default to -1,
    // while FieldLength and DisplayWidth default to 10.
    plat::ClassBuilder<TppField>(QStringLiteral("TppField"), QStringLiteral("TppRelative"))
        .Enum(QStringLiteral("Alignment"), alignmentNames(), &TppField::GetAlignment, &TppField::SetAlignment,
              std::optional<TppTextAlignment>(taLeftJustified))
        .String(QStringLiteral("FieldAlias"), &TppField::GetStoredFieldAlias, &TppField::SetFieldAlias)
        .String(QStringLiteral("FieldName"), &TppField::GetFieldName, &TppField::SetFieldName)
        .Integer(QStringLiteral("FieldLength"), &TppField::GetFieldLength, &TppField::SetFieldLength, 10)
        .Boolean(QStringLiteral("IsDetail"), &TppField::GetIsDetail, &TppField::SetIsDetail, false)
        .Boolean(QStringLiteral("Linkable"), &TppField::GetLinkable, &TppField::SetLinkable, true)
        .Integer(QStringLiteral("GroupOrder"), &TppField::GetGroupOrder, &TppField::SetGroupOrder, -1)
        .Enum(QStringLiteral("DataType"), dataTypeNames(), &TppField::GetDataType, &TppField::SetDataType,
              std::optional<TppDataType>(dtString))
        .String(QStringLiteral("DisplayFormat"), &TppField::GetDisplayFormat, &TppField::SetDisplayFormat)
        .Integer(QStringLiteral("DisplayWidth"), &TppField::GetDisplayWidth, &TppField::SetDisplayWidth, 10)
        .Boolean(QStringLiteral("Mandatory"), &TppField::GetMandatory, &TppField::SetMandatory, false)
        .Integer(QStringLiteral("Position"), &TppField::GetPosition, &TppField::SetPosition, -1)
        .Boolean(QStringLiteral("Selectable"), &TppField::GetSelectable, &TppField::SetSelectable, true)
        .Integer(QStringLiteral("SelectOrder"), &TppField::GetSelectOrder, &TppField::SetSelectOrder, -1)
        .Boolean(QStringLiteral("Searchable"), &TppField::GetSearchable, &TppField::SetSearchable, true)
        .Boolean(QStringLiteral("Search"), &TppField::GetSearch, &TppField::SetSearch, false)
        .String(QStringLiteral("SearchExpression"), &TppField::GetSearchExpression, &TppField::SetSearchExpression)
        .Integer(QStringLiteral("SearchOrder"), &TppField::GetSearchOrder, &TppField::SetSearchOrder, -1)
        .Boolean(QStringLiteral("ShowAllValues"), &TppField::GetShowAllValues, &TppField::SetShowAllValues, false)
        .Boolean(QStringLiteral("Sortable"), &TppField::GetSortable, &TppField::SetSortable, true)
        .Boolean(QStringLiteral("Sort"), &TppField::GetSort, &TppField::SetSort, false)
        .Integer(QStringLiteral("SortOrder"), &TppField::GetSortOrder, &TppField::SetSortOrder, -1)
        .Enum(QStringLiteral("SortType"), sortOrderNames(), &TppField::GetSortType, &TppField::SetSortType,
              std::optional<TppSortOrderType>(soAscending))
        .String(QStringLiteral("SortExpression"), &TppField::GetSortExpression, &TppField::SetSortExpression)
        .String(QStringLiteral("TableAlias"), &TppField::GetTableAlias, &TppField::SetTableAlias)
        .String(QStringLiteral("TableName"), &TppField::GetTableName, &TppField::SetTableName)
        .Boolean(QStringLiteral("Visible"), &TppField::GetVisible, &TppField::SetVisible, true)
        .Register();
}

void registerLink()
{
    // CollationType, GuidCollationType and NullCollationType give their names inline, because no
    // other property uses them. Their defaults are ctANSI, gcString and ncNullsFirst, and
    // IsCaseSensitive defaults to true.
    plat::ClassBuilder<TppMasterFieldLink>(QStringLiteral("TppMasterFieldLink"), QStringLiteral("TppRelative"))
        .String(QStringLiteral("MasterFieldName"), &TppMasterFieldLink::GetMasterFieldName,
                &TppMasterFieldLink::SetMasterFieldName)
        .String(QStringLiteral("DetailFieldName"), &TppMasterFieldLink::GetDetailFieldName,
                &TppMasterFieldLink::SetDetailFieldName)
        .Enum(QStringLiteral("DetailSortOrder"), sortOrderNames(), &TppMasterFieldLink::GetDetailSortOrder,
              &TppMasterFieldLink::SetDetailSortOrder, std::optional<TppSortOrderType>(soAscending))
        .Boolean(QStringLiteral("IsCaseSensitive"), &TppMasterFieldLink::GetIsCaseSensitive,
                 &TppMasterFieldLink::SetIsCaseSensitive, true)
        .Enum(QStringLiteral("CollationType"),
              {QStringLiteral("ctANSI"), QStringLiteral("ctASCII"), QStringLiteral("ctBinary"), QStringLiteral("ctVariant")},
              &TppMasterFieldLink::GetCollationType, &TppMasterFieldLink::SetCollationType,
              std::optional<TppCollationType>(ctANSI))
        .Enum(QStringLiteral("GuidCollationType"),
              {QStringLiteral("gcString"), QStringLiteral("gcMSSQLServer"), QStringLiteral("gcGuid")},
              &TppMasterFieldLink::GetGuidCollationType, &TppMasterFieldLink::SetGuidCollationType,
              std::optional<TppGuidCollationType>(gcString))
        .Enum(QStringLiteral("NullCollationType"), {QStringLiteral("ncNullsFirst"), QStringLiteral("ncNullsLast")},
              &TppMasterFieldLink::GetNullCollationType, &TppMasterFieldLink::SetNullCollationType,
              std::optional<TppNullCollationType>(ncNullsFirst))
        .Register();
}

} // namespace

void ppRegisterDataClasses()
{
    // std::call_once runs the lambda on one thread only, and concurrent callers wait until it has
    // finished. If the lambda throws, the flag stays unset and the next call tries the whole
    // registration again.
    static std::once_flag once;
    std::call_once(once, [] {
        // The relative classes are registered first, because every class registered below names
        // TppRelative, directly or through its parents. Then come the pipelines, fields and master
        // field links, in that order.
        ppRegisterRelativeClasses();
        registerPipelines();
        registerField();
        registerLink();
    });
}
