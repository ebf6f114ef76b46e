// TppDBText: a text showing a field of its pipeline's current record, with its display format,
// blank-when-zero and the reset group that clears a suppressed repeated value.
#include "report/model/ppCtrlsText.h"

#include "report/data/ppDB.h"
#include "report/model/ppDisplayFormat.h"
#include "report/model/ppGroup.h"
#include "report/model/ppReportHost.h"

TppDBText::TppDBText(plat::Component *owner) : TppCustomText(owner) {}

TppDBText::~TppDBText()
{
    BeforeDestruction();
}

void TppDBText::SetDataField(const QString &field)
{
    // The cache in FetchFieldData is keyed on record serial and pipeline but not on the field
    // name, so the serial is cleared here; otherwise the old field's value would be reused for the
    // same record.
    FFetchedSerial = 0;
    TppCustomText::SetDataField(field);
    Notify(this, ppopDataChange);
    // While loading, the stored caption is left alone. Otherwise it is refreshed from GetTheText,
    // which outside a run yields the formatted value, or the user name, alias or field name when
    // there is no data.
    if (!IsLoading())
        StoreCaption(GetTheText());
}

void TppDBText::SetBlankWhenZero(bool value)
{
    // GetTheText tests the flag before it uses its cached text, so the new setting takes effect on
    // the next text request without clearing that cache.
    FBlankWhenZero = value;
    if (!IsLoading())
        Changed();
}

void TppDBText::SetDisplayFormat(const QString &format)
{
    TppCustomText::SetDisplayFormat(format);
    if (!IsLoading())
        StoreCaption(GetTheText());
}

// All three must hold: a pipeline, a non-empty field name and an active pipeline. A pipeline that
// reports no fields accepts any name; otherwise the name must be among its fields.
bool TppDBText::HasData() const
{
    TppDataPipeline *pipeline = GetDataPipeline();
    if (!pipeline || GetDataField().isEmpty() || !pipeline->GetActive())
        return false;
    return pipeline->GetFieldCount() == 0 || pipeline->IndexOfFieldName(GetDataField()) >= 0;
}

TppDataType TppDBText::GetDataType() const
{
    return HasData() ? fieldDataType() : dtNotKnown;
}

TppDataType TppDBText::fieldDataType() const
{
    // A type lookup that throws still yields a usable type: the value is then handled as a string.
    try {
        return GetDataPipeline()->GetFieldDataType(GetDataField());
    } catch (const std::exception &) {
        return dtString;
    }
}

namespace {
// Only numeric and date-time types can count as zero, so blank-when-zero never blanks strings,
// booleans or memos.
bool isZero(TppDataType type, const QVariant &value)
{
    switch (type) {
    case dtInteger:
    case dtLargeInt:
    case dtLongint: return value.toLongLong() == 0;
    case dtSingle:
    case dtDouble:
    case dtExtended:
    case dtCurrency: return value.toDouble() == 0.0;
    case dtDate:
    case dtTime:
    case dtDateTime: {
        // A zero date-time is the platform's day 0 at midnight.
        const QDateTime dt = value.toDateTime();
        return dt == QDateTime(QDate(1899, 12, 30), QTime(0, 0));
    }
    default: return false;
    }
}
} // namespace

bool TppDBText::FetchFieldData()
{
    // The serial is 0 outside printing, and 0 never matches the cache, so in design every call
    // reads the field again.
    TppDataPipeline *pipeline = GetDataPipeline();
    const uint64_t serial = pipeline && Printing() ? pipeline->GetRecordSerial() : 0;
    if (serial != 0 && serial == FFetchedSerial && pipeline == FFetchedPipeline)
        return FFetchedHasData;
    FFetchedPipeline = pipeline;
    FFetchedSerial = serial;
    FFetchFailed = false;
    // A new record invalidates the formatted text, so GetTheText formats again even when the
    // display format is unchanged.
    FFetchedTextKnown = false;
    FFetchedHasData = HasData();
    if (!FFetchedHasData) {
        FFieldDataValue = QVariant();
        FFieldDataType = dtNotKnown;
        return false;
    }
    FFieldDataType = fieldDataType();
    // A failed read still returns true, because the field exists; FFetchFailed tells GetTheText to
    // print nothing for it.
    try {
        FFieldDataValue = pipeline->GetFieldValue(GetDataField());
    } catch (const std::exception &) {
        FFieldDataValue = QVariant();
        FFetchFailed = true;
    }
    return true;
}

QString TppDBText::GetTheText()
{
    // With no data, a running report prints nothing. In design the text shows what it is bound to:
    // the user name when no field is set, else the pipeline's alias, else the raw field name.
    if (!FetchFieldData()) {
        FFieldDataValue = QVariant();
        FFieldDataType = dtNotKnown;
        if (Printing())
            return {};
        if (GetDataField().isEmpty())
            return GetUserName();
        if (TppDataPipeline *pipeline = GetDataPipeline()) {
            const QString alias = pipeline->FieldAliasForFieldName(GetDataField());
            if (!alias.isEmpty())
                return alias;
        }
        return GetDataField();
    }
    if (FFetchFailed)
        return {};
    const QVariant &value = FFieldDataValue;
    // The blanking checks run before the cached text is used. With blank-when-zero, an integer 0
    // or a date-time at day 0 midnight prints as empty.
    if (FBlankWhenZero && !value.isNull() && isZero(FFieldDataType, value))
        return {};
    if (value.typeId() == QMetaType::QString && value.toString().isEmpty())
        return {};
    if ((FFieldDataType == dtDate || FFieldDataType == dtDateTime) && value.isNull())
        return {};
    // The record's value is formatted and its link detected once, however often the record's
    // text is asked for (compute, space used, draw command); a changed format formats again.
    const QString format = FormatToUse();
    if (!FFetchedTextKnown || format != FFetchedFormat) {
        FFetchedText = TppDisplayFormat::Format(format, FFieldDataType, value);
        FFetchedFormat = format;
        FFetchedTextKnown = true;
        FFetchedLinkKnown = false;
    }
    // Link detection runs once per fetched text, but the detected link is set again on every call
    // so the component's link matches the record now being printed.
    if (GetHyperlinkEnabled() && !IsLoading() && !FFetchedLinkKnown) {
        FFetchedLink = DetectHyperlink(FFetchedText);
        FFetchedLinkKnown = true;
    }
    SetDetectedHyperlink(FFetchedLink);
    // OnFormat gets a copy, so whatever the handler writes never reaches the cached text of this
    // record.
    QString text = FFetchedText;
    if (OnFormat)
        OnFormat(this, GetDisplayFormat(), FFieldDataType, value, text);
    return text;
}

void TppDBText::Compute()
{
    // The computed text becomes the current value, so later reads in the same pass see what was
    // computed.
    FCurrentValue = GetText();
    RecordValue(FCurrentValue);
    SetResetOnCompute(false);
}

void TppDBText::Init()
{
    // Cleared before the base Init so that the first record afterwards is fetched fresh, even if
    // its serial equals the last one seen.
    FFetchedSerial = 0;
    TppCustomText::Init();
    FCurrentValue.clear();
}

void TppDBText::EventNotify(TppCommunicator *sender, int eventID, TppParameterList *params)
{
    TppCustomText::EventNotify(sender, eventID, params);
    if (eventID == ppev::EngineCompute)
        Compute();
    // The reset group's footer printed: the value starts again.
    if (eventID == ppev::GroupAfterBreak && FResetGroup && sender == FResetGroup)
        Clear();
}

void TppDBText::SetResetGroup(TppGroup *group)
{
    // Setting the same group again does nothing, so it is never registered twice.
    if (group == FResetGroup)
        return;
    // The old group is unregistered before the new one is stored, so a replaced group stops
    // sending its breaks here.
    if (FResetGroup)
        FResetGroup->RemoveEventNotify(this);
    FResetGroup = group;
    if (group) {
        AddEvent(ppev::GroupAfterBreak);
        group->AddEventNotify(this);
    }
    PropertyChange();
}

void TppDBText::Notify(TppCommunicator *sender, TppOperationType operation)
{
    // When the reset group is removed, the pointer is dropped so that no later break test or
    // unregistration uses it.
    if (operation == ppopRemove && FResetGroup && sender == FResetGroup)
        FResetGroup = nullptr;
    TppCustomText::Notify(sender, operation);
}

void TppDBText::Destroying()
{
    // Unregistered before the base teardown, so the group holds no link to this text once
    // destruction goes on.
    if (FResetGroup)
        FResetGroup->RemoveEventNotify(this);
    FResetGroup = nullptr;
    TppCustomText::Destroying();
}

void TppDBText::PropertiesToDrawCommand(TppTextDrawData &data)
{
    TppCustomText::PropertiesToDrawCommand(data);
    // Without data, the draw data keeps what the base class filled in.
    if (!FetchFieldData())
        return;
    data.DataType = FFieldDataType;
    // When an OnGetText handler supplies the text, the raw value is withheld and the type becomes
    // string, so the draw command is not given a raw field value.
    if (GetOnGetTextUsed()) {
        data.DataType = dtString;
        data.Value = QString();
        return;
    }
    switch (FFieldDataType) {
    case dtDate:
    case dtTime:
    case dtDateTime:
    case dtInteger:
    case dtSingle:
    case dtDouble:
    case dtExtended:
    case dtCurrency:
    case dtLargeInt:
    case dtLongint:
        data.Value = FFieldDataValue;
        // A "#" format writes no digit for a number that rounds to zero: its only integer
        // placeholder is not "0" and the digit string is empty. The drawn value thus stays blank,
        // matching the blanked text.
        if (FBlankWhenZero && !FFieldDataValue.isNull() && isZero(FFieldDataType, FFieldDataValue))
            data.DisplayFormat = QStringLiteral("#");
        break;
    default: break;
    }
}
