/*
 * Implements the calculated variable. Each time its calc moment's event arrives from the run
 * sender or the chosen sender, it keeps its values as the prior ones, lets OnCalc (or OldOnCalc)
 * change the value, and publishes it as a numbered event whose parameter listeners may rewrite. At
 * its reset moment it clears, or it carries an undone calculation over to the next page. FCurrent
 * is the live value, FPrior the value before the last calculation, and FCacheable what
 * SaveCacheExtra writes for the page. Init must run before generation to bind the run senders and
 * reset all three.
 */
#include "report/model/ppVarCalc.h"

#include "report/data/ppDB.h"
#include "report/data/ppDBList.h"
#include "report/model/ppBands.h"
#include "report/model/ppDisplayFormat.h"
#include "report/model/ppEngineHost.h"
#include "report/model/ppGroup.h"
#include "report/model/ppReportHost.h"
#include "report/model/ppVarCalcGeneration.h"
#include "report/publish/ppDrwCmdPage.h"
#include "report/publish/ppDrwCmdText.h"

#include <cmath>
#include <cstring>

int ppVarEventNumber(TppVarEventType type)
{
    // Indexed by TppVarEventType. For example veDataPipelineTraversal (1) maps to Traversal,
    // veReportStart (6) to EngineFirstPage and veReportEnd (7) to EngineFirstPassCompleted.
    static constexpr int numbers[] = {ppev::EngineCompute, ppev::Traversal,      ppev::StartPage,       ppev::EndPage,
                                      ppev::StartColumn,   ppev::EndColumn,      ppev::EngineFirstPage, ppev::EngineFirstPassCompleted,
                                      ppev::GroupBeforeBreak, ppev::GroupAfterBreak, ppev::GroupBeforeHeader, ppev::GroupBeforeFooter};
    // A value outside the enum gives -1.
    return type >= veTraversal && type <= veGroupBeforeFooter ? numbers[type] : -1;
}

namespace {

bool isGroupMoment(TppVarEventType type)
{
    return type >= veGroupStart && type <= veGroupBeforeFooter;
}

bool isPageOrColumnMoment(TppVarEventType type)
{
    return type >= vePageStart && type <= veColumnEnd;
}

} // namespace

using ppcalc::absolutePage;
using ppcalc::currentColumn;
using ppcalc::engineOf;

// --- TppVariable ---------------------------------------------------------------------------------

namespace {
// The variable's record in the state cache (the text of a string variable is kept beside it).
struct VariableRecord {
    uint8_t Boolean;
    char16_t Char;
    int32_t Integer;
    float Single;
    int64_t Currency;
    int64_t Int64;
    double DateTime;
    double Double;
    long double Extended;
};
} // namespace

TppVariable::TppVariable(plat::Component *owner) : TppCustomVariable(owner)
{
    // The cache record of the text is extended by the fixed-size variable record that
    // SaveCacheExtra appends.
    SetCacheRecordSize(TextCacheRecordSize() + int32_t(sizeof(VariableRecord)));
    // Picks the event numbers for the default moments.
    rebuildEvents();
}

TppVariable::~TppVariable()
{
    BeforeDestruction();
}

void TppVariable::Destroying()
{
    // Drops the registrations before the pointers are cleared; otherwise the senders would keep
    // notifying a destroyed object.
    unregisterFrom(FCalcComponent);
    unregisterFrom(FResetComponent);
    FCalcComponent = FResetComponent = nullptr;
    TppCustomVariable::Destroying();
}

void TppVariable::Notify(TppCommunicator *sender, TppOperationType operation)
{
    // A sender going away must not leave a dangling pointer in any of the four roles.
    if (operation == ppopRemove) {
        if (sender == FCalcComponent)
            FCalcComponent = nullptr;
        if (sender == FResetComponent)
            FResetComponent = nullptr;
        if (sender == FRunCalcComponent)
            FRunCalcComponent = nullptr;
        if (sender == FRunResetComponent)
            FRunResetComponent = nullptr;
    }
    TppCustomVariable::Notify(sender, operation);
}

void TppVariable::Loaded()
{
    // Pipelines are stored by name and resolved only after loading, when every component of the
    // report exists. A name without a matching pipeline leaves the component unset.
    if (TppReportHost *report = GetReport()) {
        TppDataPipelineList pipelines(report->AsRelative());
        if (!FCalcDataPipelineName.isEmpty())
            if (TppDataPipeline *pipeline = pipelines.GetPipelineForComponentName(FCalcDataPipelineName))
                SetCalcComponent(pipeline);
        if (!FResetDataPipelineName.isEmpty())
            if (TppDataPipeline *pipeline = pipelines.GetPipelineForComponentName(FResetDataPipelineName))
                SetResetComponent(pipeline);
    }
    TppCustomVariable::Loaded();
}

void TppVariable::rebuildEvents()
{
    // The old numbers are removed first so that changing a moment does not leave interest in its
    // former event.
    RemoveEvent(FCalcEventType);
    RemoveEvent(FResetEventType);
    FCalcEventType = ppVarEventNumber(FCalcType);
    FResetEventType = ppVarEventNumber(FResetType);
    AddEvent(FCalcEventType);
    AddEvent(FResetEventType);
    // Interest in the engine moving back is always kept.
    AddEvent(ppev::EngineMoveBack);
    const TppBand *band = GetBand();
    // Only a footer variable calculated per record listens for running out of space, because that
    // is when its last calculation must be undone.
    if (band && band->GetBandType() == btFooter && FCalcType == veTraversal)
        AddEvent(ppev::EngineOutOfSpace);
    else
        RemoveEvent(ppev::EngineOutOfSpace);
    // Outside loading, the report is reset so that the next run uses the new interest set.
    if (TppReportHost *report = GetReport(); report && !IsLoading())
        report->Reset();
}

void TppVariable::SetCalcType(TppVarEventType type)
{
    FCalcType = type;
    rebuildEvents();
}

void TppVariable::SetResetType(TppVarEventType type)
{
    FResetType = type;
    rebuildEvents();
}

void TppVariable::registerWith(TppCommunicator *component)
{
    if (component)
        component->AddEventNotify(this);
}

void TppVariable::unregisterFrom(TppCommunicator *component)
{
    if (component)
        component->RemoveEventNotify(this);
}

// One object may send both moments: the role that stays keeps its registration, or the variable
// would stop calculating (or resetting) without a word.
void TppVariable::SetCalcComponent(TppCommunicator *component)
{
    // Setting the same sender again does nothing, so its registration is not doubled.
    if (component == FCalcComponent)
        return;
    if (FCalcComponent != FResetComponent)
        unregisterFrom(FCalcComponent);
    FCalcComponent = component;
    registerWith(component);
}

void TppVariable::SetResetComponent(TppCommunicator *component)
{
    if (component == FResetComponent)
        return;
    if (FResetComponent != FCalcComponent)
        unregisterFrom(FResetComponent);
    FResetComponent = component;
    registerWith(component);
}

void TppVariable::SetDataType(TppDataType type)
{
    // Out-of-range types are ignored, and the previous data type stays.
    if (type < dtBoolean || type > dtLargeInt)
        return;
    FDataType = type;
}

QVariant TppVariable::GetValue() const
{
    switch (FDataType) {
    case dtBoolean: return FCurrent.Boolean;
    case dtDate:
    case dtTime:
    case dtDateTime: return ppDoubleToDateTime(FCurrent.DateTime);
    case dtInteger: return FCurrent.Integer;
    case dtSingle: return FCurrent.Single;
    case dtDouble: return FCurrent.Double;
    // The extended value is narrowed to double, because the variant holds no long double.
    case dtExtended: return double(FCurrent.Extended);
    case dtCurrency: return GetAsCurrency();
    // A zero character reads as an empty string.
    case dtChar: return FCurrent.Char ? QString(QChar(FCurrent.Char)) : QString();
    case dtString: return FCurrent.String;
    case dtLargeInt: return qint64(FCurrent.Int64);
    default: return {};
    }
}

void TppVariable::SetValue(const QVariant &value)
{
    // Invalid and null variants leave the value unchanged.
    if (!value.isValid() || value.isNull())
        return;
    switch (FDataType) {
    case dtBoolean: FCurrent.Boolean = value.toBool(); break;
    case dtDate:
    case dtTime:
    case dtDateTime:
        // Dates and date-times are converted, while any other variant is taken as the raw day
        // number.
        FCurrent.DateTime = value.typeId() == QMetaType::QDateTime || value.typeId() == QMetaType::QDate
                                ? ppDateTimeToDouble(value.toDateTime())
                                : value.toDouble();
        break;
    case dtInteger: FCurrent.Integer = value.toInt(); break;
    case dtSingle: FCurrent.Single = value.toFloat(); break;
    case dtDouble: FCurrent.Double = value.toDouble(); break;
    case dtExtended: FCurrent.Extended = value.toDouble(); break;
    // Currency is fixed point with four decimals, rounded to nearest: 12.34567 gives 123457.
    case dtCurrency: FCurrent.Currency = std::llround(value.toDouble() * 10000.0); break;
    case dtChar:
        // An empty string leaves the character as it was; otherwise only the first UTF-16 unit is
        // kept.
        if (value.toString().isEmpty())
            return;
        FCurrent.Char = value.toString().at(0).unicode();
        break;
    case dtString: FCurrent.String = value.toString(); break;
    case dtLargeInt: FCurrent.Int64 = value.toLongLong(); break;
    default: break;
    }
}

void TppVariable::SetAsBoolean(bool value)
{
    FDataType = dtBoolean;
    FCurrent.Boolean = value;
}
void TppVariable::SetAsCurrency(double value)
{
    FDataType = dtCurrency;
    FCurrent.Currency = std::llround(value * 10000.0);
}
void TppVariable::SetAsDouble(double value)
{
    FDataType = dtDouble;
    FCurrent.Double = value;
}
void TppVariable::SetAsExtended(long double value)
{
    FDataType = dtExtended;
    FCurrent.Extended = value;
}
void TppVariable::SetAsInteger(int32_t value)
{
    FDataType = dtInteger;
    FCurrent.Integer = value;
}
void TppVariable::SetAsInt64(int64_t value)
{
    FDataType = dtLargeInt;
    FCurrent.Int64 = value;
}
void TppVariable::SetAsSingle(float value)
{
    FDataType = dtSingle;
    FCurrent.Single = value;
}
void TppVariable::SetAsString(const QString &value)
{
    FDataType = dtString;
    FCurrent.String = value;
}
QDateTime TppVariable::GetAsDateTime() const
{
    return ppDoubleToDateTime(FCurrent.DateTime);
}
void TppVariable::SetAsDateTime(const QDateTime &value)
{
    FDataType = dtDateTime;
    FCurrent.DateTime = ppDateTimeToDouble(value);
}

void TppVariable::SetBlankWhenZero(bool value)
{
    FBlankWhenZero = value;
    PropertyChange();
}

int32_t TppVariable::GetCalcOrder() const
{
    const TppBand *band = GetBand();
    if (!band)
        return -1;
    int32_t order = 0;
    // Counts the variables that stand before this one in the band's object list. For example, in
    // [label, A, shape, B], B gets order 1.
    for (int i = 0; i < band->GetObjectCount(); ++i) {
        if (band->GetObject(i) == this)
            return order;
        if (dynamic_cast<const TppVariable *>(band->GetObject(i)))
            ++order;
    }
    return -1;
}

void TppVariable::SetCalcOrder(int32_t order)
{
    TppBand *band = GetBand();
    // Without a band, or while loading, the order is only stored.
    if (IsLoading() || !band) {
        FCalcOrder = order;
        return;
    }
    // The variables keep their drawing positions; this one moves among them.
    std::vector<int> positions;
    for (int i = 0; i < band->GetObjectCount(); ++i)
        if (dynamic_cast<const TppVariable *>(band->GetObject(i)))
            positions.push_back(i);
    // The order is clamped to the variables present. With variables at positions {1, 3, 4}, order
    // 5 becomes 2, so this variable moves to position 4.
    const int target = positions[size_t(std::clamp<int32_t>(order, 0, int32_t(positions.size()) - 1))];
    band->MoveObject(band->FindObject(this), target);
}

QString TppVariable::EventOrder() const
{
    const TppBand *band = GetBand();
    // The band's rank comes first, so variables of earlier bands deliver first.
    return band ? band->GetRank() + TppBand::RankField(GetCalcOrder()) : QString();
}

bool TppVariable::isNumeric() const
{
    switch (FDataType) {
    case dtInteger:
    case dtSingle:
    case dtDouble:
    case dtExtended:
    case dtCurrency:
    case dtLargeInt: return true;
    default: return false;
    }
}

void TppVariable::Init()
{
    TppCustomVariable::Init();
    TppReportHost *report = GetReport();
    TppEngineHost *engine = engineOf(report);
    // The moments without a chosen sender come from the engine or the report of this run.
    auto runSender = [&](TppVarEventType type) -> TppCommunicator * {
        // Pipeline and group moments come only from the chosen component, so no run sender is
        // taken for them.
        if (type == veDataPipelineTraversal || isGroupMoment(type))
            return nullptr;
        if (isPageOrColumnMoment(type))
            return report ? report->AsRelative() : nullptr;
        return engine ? engine->AsCommunicator() : nullptr;
    };
    FRunCalcComponent = runSender(FCalcType);
    FRunResetComponent = runSender(FResetType);
    registerWith(FRunCalcComponent);
    registerWith(FRunResetComponent);
    // Undoing a calculation at a page's bottom is told by the engine.
    if (engine && FCalcType == veTraversal)
        registerWith(engine->AsCommunicator());
    rebuildEvents();
    FLookAhead.StartRun();
    FRestored = false;
    // All three value sets start equal, so a restore or a cache write before the first calculation
    // sees the reset values.
    FCurrent = TppVariableSaveRec{};
    Clear();
    FCacheable = FPrior = FCurrent;
}

void TppVariable::PageStart()
{
    TppCustomVariable::PageStart();
    // A string variable recomputes at each page start while printing.
    if (FDataType == dtString && Printing())
        Compute();
}

void TppVariable::EventNotify(TppCommunicator *sender, int eventID, TppParameterList *params)
{
    TppCustomVariable::EventNotify(sender, eventID, params);
    // A sender bound for the run takes precedence over the chosen component.
    TppCommunicator *resetSender = FRunResetComponent ? FRunResetComponent : FResetComponent;
    TppCommunicator *calcSender = FRunCalcComponent ? FRunCalcComponent : FCalcComponent;
    // When one event is both moments, the reset runs before the calculation.
    if (sender == resetSender && eventID == FResetEventType)
        Clear();
    if (sender == calcSender && eventID == FCalcEventType)
        Compute();
    // Out of space undoes the last per-record calculation only when it comes from the run's calc
    // sender. FRestored tells the next page-end reset to carry the undone amount forward.
    if (eventID == ppev::EngineOutOfSpace && FCalcType == veTraversal && sender == FRunCalcComponent) {
        restorePriorValue();
        FRestored = true;
    }
}

void TppVariable::restorePriorValue()
{
    const TppVariableSaveRec undone = FCurrent;
    // The swap keeps the undone values in FPrior, so Clear can compute what the undone calculation
    // added.
    FCurrent = FPrior;
    FPrior = undone; // the values of the undone calculation, for the carry to the next page
}

void TppVariable::deliverValue(const TCalcEvent &handler, int eventID)
{
    if (handler) {
        const QVariant before = GetValue();
        QVariant value = before;
        // The handler works on a copy; the value is written back only when the handler changed it
        // or its type.
        handler(this, value);
        if (value != before || value.typeId() != before.typeId())
            SetValue(value);
    }
    // The value travels as the parameter kind that holds it.
    TppParameterList params;
    QString text;
    double number = 0;
    int32_t integer = 0;
    bool flag = false;
    switch (FDataType) {
    case dtBoolean:
        flag = FCurrent.Boolean;
        params.Add(QStringLiteral("Value"), &flag);
        break;
    case dtInteger:
        integer = FCurrent.Integer;
        params.Add(QStringLiteral("Value"), &integer);
        break;
    case dtChar:
    case dtString:
        text = GetValue().toString();
        params.Add(QStringLiteral("Value"), &text);
        break;
    // Every other type travels as a double, so listeners see currency, dates and 64-bit integers
    // as doubles.
    default:
        number = GetValue().toDouble();
        params.Add(QStringLiteral("Value"), &number);
        break;
    }
    // Listeners may change the parameter, which is read back below.
    SendEventNotify(this, eventID, &params);
    switch (FDataType) {
    case dtBoolean: FCurrent.Boolean = flag; break;
    case dtInteger: FCurrent.Integer = integer; break;
    case dtChar:
    case dtString:
        // The text or number is written back only when it differs, so an unchanged value keeps its
        // full precision.
        if (text != GetValue().toString())
            SetValue(text);
        break;
    default:
        if (number != GetValue().toDouble())
            SetValue(number);
        break;
    }
}

void TppVariable::resaveIfJustSaved(TppVarEventType type)
{
    if (!FJustSaved || (type != vePageEnd && type != veColumnEnd))
        return;
    FJustSaved = false;
    if (TppEngineHost *engine = engineOf(GetReport()))
        engine->RewritePageState();
}

void TppVariable::Compute()
{
    if (!Printing())
        return;
    UpdateValues();
    // The prior values are taken before the handler runs, so restorePriorValue undoes exactly this
    // calculation.
    FPrior = FCurrent;
    if (OnCalc)
        deliverValue(OnCalc, ppev::Calc);
    else {
        if (OldOnCalc)
            OldOnCalc(this);
        deliverValue({}, ppev::Calc);
    }
    // What the page cache will hold is the value after this calculation.
    FCacheable = FCurrent;
    resaveIfJustSaved(FCalcType);
    // The list exists only when look-ahead applies; the key's running text is recorded for the
    // draw commands that wait for it.
    if (FLookAhead.List())
        FLookAhead.Update(lookAheadKey(), traversalCount(), GetText());
}

void TppVariable::Clear()
{
    TppCustomVariable::Clear();
    if (FResetType == vePageEnd && FRestored) {
        // The calculation undone at the bottom of the page belongs to the next page.
        const TppVariableSaveRec &undone = FPrior;
        TppVariableSaveRec carried;
        // Only the numeric fields carry. If the sum stood at 90, a record took it to 100 and the
        // record was undone, then the next page starts at 100 - 90 = 10. The boolean, character,
        // date-time and string fields start empty.
        carried.Currency = undone.Currency - FCurrent.Currency;
        carried.Double = undone.Double - FCurrent.Double;
        carried.Extended = undone.Extended - FCurrent.Extended;
        carried.Integer = undone.Integer - FCurrent.Integer;
        carried.Int64 = undone.Int64 - FCurrent.Int64;
        carried.Single = undone.Single - FCurrent.Single;
        FCurrent = carried;
        FRestored = false;
    } else {
        // Any other reset returns every value to its default.
        FCurrent = TppVariableSaveRec{};
    }
    deliverValue(OnReset, ppev::Reset);
    // The page's record written again must hold the reset values.
    FCacheable = FCurrent;
    resaveIfJustSaved(FResetType);
}

QString TppVariable::GetTheText()
{
    // Outside a run, the component's user name is shown instead of a value.
    if (!Printing())
        return GetUserName();
    // Blank-when-zero applies only to the numeric types.
    if (FBlankWhenZero && isNumeric() && GetValue().toDouble() == 0)
        return {};
    const QVariant value = GetValue();
    QString text = TppDisplayFormat::Format(FormatToUse(), FDataType, value);
    if (OnFormat)
        OnFormat(this, GetDisplayFormat(), FDataType, value, text);
    return text;
}

void TppVariable::PropertiesToDrawCommand(TppTextDrawData &data)
{
    TppCustomVariable::PropertiesToDrawCommand(data);
    data.IsCalc = true;
    data.DataType = FDataType;
    if (GetOnGetTextUsed()) {
        data.DataType = dtString;
        data.Value = QVariant();
        return;
    }
    // Only these types hand a typed value to the command. A blank zero gets the "#" format, so the
    // command also shows nothing.
    if ((FDataType >= dtDate && FDataType <= dtCurrency) || FDataType == dtLargeInt) {
        data.Value = GetValue();
        if (FBlankWhenZero && GetValue().toDouble() == 0)
            data.DisplayFormat = QStringLiteral("#");
    }
}

std::unique_ptr<TppDrawCommand> TppVariable::CreateDrawCommand()
{
    std::unique_ptr<TppDrawCommand> command = TppCustomVariable::CreateDrawCommand();
    // Only a variable draw command takes part in look-ahead.
    if (auto *variable = dynamic_cast<TppDrawVariable *>(command.get()))
        FLookAhead.Apply(*variable, lookAheadKey(), traversalCount());
    return command;
}

QString TppVariable::lookAheadKey() const
{
    const TppReportHost *report = GetReport();
    int32_t number1 = 0, number2 = 0;
    // The key identifies the reset period. A page reset on page 3 gives (3, 0), and a column reset
    // in column 2 of that page gives (3, 2). The report moments give (0, 0), which is one key for
    // the whole run.
    switch (FResetType) {
    case veTraversal: number1 = traversalCount(); break;
    case veDataPipelineTraversal:
        if (auto *pipeline = dynamic_cast<TppDataPipeline *>(FResetComponent))
            number1 = pipeline->GetTraversalCount();
        break;
    case vePageStart:
    case vePageEnd: number1 = absolutePage(report); break;
    case veColumnStart:
    case veColumnEnd:
        number1 = absolutePage(report);
        number2 = currentColumn(report);
        break;
    case veGroupStart:
    case veGroupEnd:
    case veGroupBeforeHeader:
    case veGroupBeforeFooter:
        if (auto *group = dynamic_cast<TppGroup *>(FResetComponent))
            number1 = group->GetBreakNo();
        break;
    default: break;
    }
    return TppCalcLookAhead::Key(number1, number2);
}

int32_t TppVariable::traversalCount() const
{
    // The count comes from the calc pipeline first, then the detail band's pipeline, then the
    // report's pipeline, and is 0 when none exists.
    if (auto *pipeline = dynamic_cast<TppDataPipeline *>(FCalcComponent))
        return pipeline->GetTraversalCount();
    const TppBand *band = GetBand();
    if (auto *detail = dynamic_cast<const TppDetailBand *>(band); detail && detail->GetDataPipeline())
        return detail->GetDataPipeline()->GetTraversalCount();
    const TppReportHost *report = GetReport();
    return report && report->GetDataPipeline() ? report->GetDataPipeline()->GetTraversalCount() : 0;
}

void TppVariable::SaveCacheExtra(int32_t aPageNo, char *extra)
{
    VariableRecord record{};
    record.Boolean = FCacheable.Boolean;
    record.Char = FCacheable.Char;
    record.Integer = FCacheable.Integer;
    record.Single = FCacheable.Single;
    record.Currency = FCacheable.Currency;
    record.Int64 = FCacheable.Int64;
    record.DateTime = FCacheable.DateTime;
    record.Double = FCacheable.Double;
    record.Extended = FCacheable.Extended;
    // The record goes into the space reserved by the constructor.
    std::memcpy(extra, &record, sizeof record);
    // The text of a string variable is kept per page outside the fixed record. The list grows as
    // needed, and a negative page number skips it.
    if (FDataType == dtString && aPageNo >= 0) {
        if (FStrings.size() <= size_t(aPageNo))
            FStrings.resize(size_t(aPageNo) + 1);
        FStrings[size_t(aPageNo)] = FCacheable.String;
    }
    // The flag tells a later calculation at a page or column end to rewrite the page's state with
    // its new values.
    FJustSaved = true;
}

void TppVariable::RestoreCacheExtra(int32_t aPageNo, const char *extra)
{
    VariableRecord record{};
    std::memcpy(&record, extra, sizeof record);
    TppVariableSaveRec values;
    values.Boolean = record.Boolean;
    values.Char = record.Char;
    values.Integer = record.Integer;
    values.Single = record.Single;
    values.Currency = record.Currency;
    values.Int64 = record.Int64;
    values.DateTime = record.DateTime;
    values.Double = record.Double;
    values.Extended = record.Extended;
    // A page without a stored text restores an empty string.
    if (aPageNo >= 0 && size_t(aPageNo) < FStrings.size())
        values.String = FStrings[size_t(aPageNo)];
    // After a restore, the current, prior and cacheable values agree, so no undo or carry reaches
    // back past the restored page.
    FCurrent = FPrior = FCacheable = values;
}
