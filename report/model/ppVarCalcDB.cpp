// TppDBCalc: the count, sum, average, minimum or maximum of a field, started again when its
// reset group breaks.
#include "report/model/ppVarCalc.h"

#include "report/base/ppLanguage.h"
#include "report/data/ppDB.h"
#include "report/model/ppBands.h"
#include "report/model/ppDisplayFormat.h"
#include "report/model/ppGroup.h"
#include "report/model/ppReportHost.h"
#include "report/model/ppVarCalcGeneration.h"
#include "report/publish/ppDrwCmdPage.h"
#include "report/publish/ppDrwCmdText.h"

#include <cmath>
#include <cstring>

using ppcalc::absolutePage;
using ppcalc::currentColumn;

namespace {
// The bytes this component adds to each text cache record: the value and divisor to resume from,
// and whether the next Compute starts again. SaveCacheExtra writes it and RestoreCacheExtra reads
// it back with memcpy, so both sides must use this same layout.
struct DBCalcRecord {
    double Value;
    double Divisor;
    uint8_t StartAgain;
};
} // namespace

TppDBCalc::TppDBCalc(plat::Component *owner) : TppDBText(owner)
{
    // Makes the cache record larger by the size of DBCalcRecord, so SaveCacheExtra has room after
    // the text's own part of the record.
    SetCacheRecordSize(TextCacheRecordSize() + int32_t(sizeof(DBCalcRecord)));
}

TppDBCalc::~TppDBCalc()
{
    BeforeDestruction();
}

void TppDBCalc::SetDBCalcType(TppDBCalcType type)
{
    // Asks the report to reset after a change of kind, except while the component is being loaded.
    FDBCalcType = type;
    PropertyChange();
    if (TppReportHost *report = GetReport(); report && !IsLoading())
        report->Reset();
}

// True for header, footer, column header and column footer bands. lookAheadKey uses it to key a
// total by page when there is no reset group.
bool TppDBCalc::isPageBand() const
{
    const TppBand *band = GetBand();
    if (!band)
        return false;
    const TppBandType type = band->GetBandType();
    return type == btHeader || type == btFooter || type == btColumnHeader || type == btColumnFooter;
}

void TppDBCalc::Init()
{
    TppDBText::Init();
    // Zeroes every running copy and sets FStartAgain, so the first Compute of the run takes its
    // record as the start of a period.
    FValue = FDivisor = FPriorValue = FPriorDivisor = FCacheableValue = FCacheableDivisor = 0;
    FStartAgain = true;
    const TppBand *band = GetBand();
    // Only in a footer band does the component listen for EngineOutOfSpace, the event whose
    // handler rolls back the last record; in other bands it stops listening.
    if (band && band->GetBandType() == btFooter)
        AddEvent(ppev::EngineOutOfSpace);
    else
        RemoveEvent(ppev::EngineOutOfSpace);
    // Drops the look-ahead list of the previous run; a new one is made only when look-ahead
    // applies to this run.
    FLookAhead.StartRun();
}

void TppDBCalc::EventNotify(TppCommunicator *sender, int eventID, TppParameterList *params)
{
    TppDBText::EventNotify(sender, eventID, params);
    // Restores the value and divisor that Compute saved before it added its last record, so that
    // record no longer counts.
    if (eventID == ppev::EngineOutOfSpace) {
        FValue = FPriorValue;
        FDivisor = FPriorDivisor;
    }
}

// Runs only while printing. A sum over 3 and 5 ends with FValue 8 and FDivisor 2, which GetTheText
// shows as 8 for a sum and as 4 for an average.
void TppDBCalc::Compute()
{
    if (!Printing())
        return;
    // Saved before anything changes, for the EngineOutOfSpace rollback.
    FPriorValue = FValue;
    FPriorDivisor = FDivisor;
    TppDataPipeline *pipeline = GetDataPipeline();
    const TppReportHost *report = GetReport();
    // With no records here the divisor is left alone. The value stays, and is zeroed only when the
    // report's pipeline is also missing or empty.
    if (!pipeline || pipeline->GetState().Contains(ppdaNoRecords)) {
        const TppDataPipeline *reportPipeline = report ? report->GetDataPipeline() : nullptr;
        if (!reportPipeline || reportPipeline->GetState().Contains(ppdaNoRecords))
            FValue = 0;
    } else {
        const bool startAgain = FStartAgain;
        // The group break events fire before this record is added to the new period.
        if (startAgain) {
            if (OnGroupBreak)
                OnGroupBreak(this);
            SendEventNotify(this, ppev::GroupBreakForced);
        }
        double number = 0;
        // With no data field the number is 0, but the record still counts, so a count needs no
        // field.
        if (!GetDataField().isEmpty()) {
            try {
                const QVariant value = pipeline->GetFieldValue(GetDataField());
                if (!value.isNull()) {
                    switch (pipeline->GetFieldDataType(GetDataField())) {
                    case dtDate:
                    case dtTime:
                    case dtDateTime: number = ppDateTimeToDouble(value.toDateTime()); break;
                    case dtInteger:
                    case dtSingle:
                    case dtDouble:
                    case dtExtended:
                    case dtCurrency:
                    case dtLargeInt:
                    case dtLongint: number = value.toDouble(); break;
                    case dtChar:
                    case dtString:
                    case dtMemo: {
                        bool ok = false;
                        number = value.toString().trimmed().toDouble(&ok);
                        if (!ok)
                            number = QLocale().toDouble(value.toString().trimmed(), &ok);
                        if (!ok)
                            number = 0;
                        break;
                    }
                    default: break;
                    }
                }
            } catch (const std::exception &) {
                number = 0; // an unreadable value counts as 0
            }
        }
        // Every record computed since the start of the period counts, including null and
        // unreadable ones. Values 4, null and 8 give a sum of 12 and a divisor of 3, so the
        // average is 4.
        FDivisor += 1;
        switch (FDBCalcType) {
        case dcCount: FValue = FDivisor; break;
        case dcSum:
        case dcAverage: FValue += number; break;
        // When the period starts again, the first number replaces whatever the last period left. A
        // last minimum of 2 followed by a first value of 7 gives 7.
        case dcMinimum: FValue = startAgain || number < FValue ? number : FValue; break;
        case dcMaximum: FValue = startAgain || number > FValue ? number : FValue; break;
        }
    }
    // The repeated-value bookkeeping formats the value; it only matters when repeated values
    // are suppressed, and this runs for every record.
    if (GetSuppressRepeatedValues())
        TppDBText::Compute();
    else
        SetResetOnCompute(false);
    // Cleared only after the record is added, so only the first record of a period takes the
    // start-again branch.
    FStartAgain = false;
    if (OnCalc)
        OnCalc(this);
    SendEventNotify(this, ppev::Calc);
    // Records the formatted text, not the number, under the current period's key.
    if (FLookAhead.List())
        FLookAhead.Update(lookAheadKey(), traversalCount(), GetText());
    // The copies SaveCacheExtra writes. They are taken here, after the record is fully added.
    FCacheableValue = FValue;
    FCacheableDivisor = FDivisor;
}

// Resets the running copies the same way Init does.
void TppDBCalc::Clear()
{
    TppDBText::Clear();
    FValue = FDivisor = FPriorValue = FPriorDivisor = FCacheableValue = FCacheableDivisor = 0;
    FStartAgain = true;
    const TppBand *band = GetBand();
    // FJustSaved, set by SaveCacheExtra, is used up here. In a footer or column footer, each save
    // is followed by at most one request to the engine host to rewrite its page state.
    if (FJustSaved && band && (band->GetBandType() == btFooter || band->GetBandType() == btColumnFooter)) {
        FJustSaved = false;
        if (const TppGenerationInfo *info = ppGenerationInfo(GetReport()); info && info->GetEngineHost())
            info->GetEngineHost()->RewritePageState();
    }
}

QString TppDBCalc::GetTheText()
{
    // At design time the text shows the kind and its field. The kind's label is the library string
    // at 1028 plus the kind's enum value, with "*" for a count without a field and "?" for other
    // kinds without one.
    if (!Printing()) {
        QString what;
        TppDataPipeline *pipeline = GetDataPipeline();
        if (!GetDataField().isEmpty())
            what = pipeline ? pipeline->FieldAliasForFieldName(GetDataField()) : GetDataField();
        else
            what = FDBCalcType == dcCount ? QStringLiteral("*") : QStringLiteral("?");
        return ppLoadStr(1028 + FDBCalcType) + QStringLiteral("(") + what + QStringLiteral(")");
    }
    double value = FValue;
    if (FDBCalcType == dcAverage)
        value = FDivisor != 0 ? FValue / FDivisor : 0;
    if (GetBlankWhenZero() && value == 0)
        return {};
    TppDataType type = dtDouble;
    QVariant shown = value;
    const TppDataType fieldType = GetDataPipeline() && !GetDataField().isEmpty()
                                      ? GetDataPipeline()->GetFieldDataType(GetDataField())
                                      : dtNotKnown;
    if (FDBCalcType == dcCount) {
        type = dtInteger;
        // A count is rounded and formatted as an integer, so 3.0 shows as "3".
        shown = qint64(std::llround(value));
    } else if (fieldType == dtDate || fieldType == dtTime || fieldType == dtDateTime) {
        // On a date, time or date-time field, a result of 0 shows as blank.
        if (value == 0)
            return {};
        type = dtDateTime;
        shown = ppDoubleToDateTime(value);
    }
    QString text = TppDisplayFormat::Format(FormatToUse(), type, shown);
    if (OnFormat)
        OnFormat(this, GetDisplayFormat(), type, shown, text);
    return text;
}

void TppDBCalc::PropertiesToDrawCommand(TppTextDrawData &data)
{
    // The value shown is the calculation's, not the field's.
    TppCustomText::PropertiesToDrawCommand(data);
    // Marks the command as a calculation. When OnGetText supplies the text, the value is passed on
    // as a string.
    data.IsCalc = true;
    if (GetOnGetTextUsed()) {
        data.DataType = dtString;
        return;
    }
    // Same average rule as GetTheText: a divisor of 0 gives 0.
    const double value = FDBCalcType == dcAverage ? (FDivisor != 0 ? FValue / FDivisor : 0) : FValue;
    data.DataType = FDBCalcType == dcCount ? dtInteger : dtDouble;
    data.Value = FDBCalcType == dcCount ? QVariant(qint64(std::llround(value))) : QVariant(value);
}

std::unique_ptr<TppDrawCommand> TppDBCalc::CreateDrawCommand()
{
    std::unique_ptr<TppDrawCommand> command = TppDBText::CreateDrawCommand();
    // Only variable draw commands take part in look-ahead. Apply replaces their text with the
    // total recorded so far for the current period.
    if (auto *variable = dynamic_cast<TppDrawVariable *>(command.get()))
        FLookAhead.Apply(*variable, lookAheadKey(), traversalCount());
    return command;
}

QString TppDBCalc::GetLookAheadValue(const QString &key) const
{
    // Gives "0" when there is no list or the key was never recorded.
    return FLookAhead.List() ? FLookAhead.List()->RetrieveTotal(key, QStringLiteral("0")) : QStringLiteral("0");
}

QString TppDBCalc::lookAheadKey() const
{
    const TppReportHost *report = GetReport();
    const TppBand *band = GetBand();
    const TppBandType type = band ? band->GetBandType() : btNotKnown;
    int32_t number1 = 0, number2 = 0;
    // number1 is the reset group's break number. Without a reset group it is the absolute page for
    // page bands, and 0 otherwise.
    if (GetResetGroup())
        number1 = GetResetGroup()->GetBreakNo();
    else if (isPageBand())
        number1 = absolutePage(report);
    // Column bands without a reset group are keyed by column too. A column footer on page 3,
    // column 2 gets Key(3, 2).
    if (!GetResetGroup() && (type == btColumnHeader || type == btColumnFooter))
        number2 = currentColumn(report);
    return TppCalcLookAhead::Key(number1, number2);
}

// Takes the traversal count of the first pipeline found, in this order: its own, the reset
// group's, the detail band's, then the report's. It is 0 when there is none.
int32_t TppDBCalc::traversalCount() const
{
    if (TppDataPipeline *pipeline = GetDataPipeline())
        return pipeline->GetTraversalCount();
    if (GetResetGroup() && GetResetGroup()->GetDataPipeline())
        return GetResetGroup()->GetDataPipeline()->GetTraversalCount();
    if (auto *detail = dynamic_cast<const TppDetailBand *>(GetBand()); detail && detail->GetDataPipeline())
        return detail->GetDataPipeline()->GetTraversalCount();
    const TppReportHost *report = GetReport();
    return report && report->GetDataPipeline() ? report->GetDataPipeline()->GetTraversalCount() : 0;
}

void TppDBCalc::SaveCacheExtra(int32_t, char *extra)
{
    const DBCalcRecord record{FCacheableValue, FCacheableDivisor, uint8_t(FStartAgain)};
    std::memcpy(extra, &record, sizeof record);
    // Tells the next Clear that a save has just happened.
    FJustSaved = true;
}

void TppDBCalc::RestoreCacheExtra(int32_t, const char *extra)
{
    DBCalcRecord record{};
    std::memcpy(&record, extra, sizeof record);
    // All three copies take the restored values, so a later out-of-space rollback returns here and
    // not to values from before the restore.
    FValue = FPriorValue = FCacheableValue = record.Value;
    FDivisor = FPriorDivisor = FCacheableDivisor = record.Divisor;
    FStartAgain = record.StartAgain;
}
