/*
 * Implements the system variable, a text whose caption comes from the report's own state rather
 * than from data. GetStandardValue picks the raw value for the variable type from the generation
 * info, the clock or the printer setup. GetTheText formats that value and passes it through
 * OnFormat. refreshCaption stores the result as the caption, but only outside loading and
 * printing. PropertiesToDrawCommand hands the type and the raw value to the draw command, and
 * ppRegisterVariableClasses makes both classes known to the streaming registry.
 */
#include "report/model/ppVar.h"

#include "platform/streaming/ClassRegistry.h"
#include "report/model/ppReportHost.h"
#include "report/model/ppDisplayFormat.h"
#include "report/base/ppLanguage.h"
#include "report/base/ppPrintrSetup.h"

#include <mutex>

TppCustomVariable::~TppCustomVariable()
{
    BeforeDestruction();
}

TppSystemVariable::TppSystemVariable(plat::Component *owner) : TppCustomVariable(owner)
{
    // The caption is set from the computed text at once, so a new system variable shows its
    // default vtDate value before any property changes.
    InitAutoSize(true);
    StoreCaption(GetTheText());
}

TppSystemVariable::~TppSystemVariable()
{
    BeforeDestruction();
}

void TppSystemVariable::refreshCaption()
{
    // While loading, the type may not be final yet. While printing, the draw command carries the
    // live value, so the stored caption must not be overwritten.
    if (IsLoading() || Printing())
        return;
    StoreCaption(GetTheText());
    if (GetAutoSize())
        AdjustBounds();
}

void TppSystemVariable::SetVarType(TppVarType varType)
{
    FVarType = varType;
    // During loading only the field is set: no pass change, no caption refresh and no change
    // notification.
    if (IsLoading())
        return;
    // The page count is only known after a first pass, so these two types force the report to two
    // passes.
    if (varType == vtPageSet || varType == vtPageSetDesc)
        if (TppReportHost *report = GetReport())
            report->SetPassSetting(psTwoPass);
    refreshCaption();
    Changed();
}

void TppSystemVariable::SetDisplayFormat(const QString &format)
{
    TppCustomVariable::SetDisplayFormat(format);
    refreshCaption();
}

TppDataType TppSystemVariable::GetDataType() const
{
    switch (FVarType) {
    case vtDate: return dtDate;
    case vtDateTime:
    case vtPrintDateTime: return dtDateTime;
    case vtTime: return dtTime;
    case vtPageCount:
    case vtPageNo:
    case vtCopyNo: return dtInteger;
    case vtDocumentName:
    case vtPageSet:
    case vtPageSetDesc:
    case vtPageNoDesc:
    case vtCopyNoDesc:
    case vtSearchDesc: return dtString;
    }
    return dtNotKnown;
}

QVariant TppSystemVariable::GetStandardValue() const
{
    const TppGenerationInfo *info = ppGenerationInfo(GetReport());
    // Without generation info, both numbers fall back to 1.
    const int32_t pageNo = info ? info->GetPageNo() : 1;
    const int32_t pageCount = info ? info->GetPageCount() : 1;
    const QString blank = QStringLiteral(" ");
    switch (FVarType) {
    case vtDate: return ppNow().date();
    case vtDateTime: return ppNow();
    case vtDocumentName: {
        const TppReportHost *report = GetReport();
        return report ? report->PrinterSetup().GetDocumentName() : QString();
    }
    // Outside a run, the print time falls back to the current moment.
    case vtPrintDateTime: return info ? info->GetPrintDateTime() : ppNow();
    case vtPageCount: return pageCount;
    // The library strings and the numbers are joined by single blanks.
    case vtPageSet: return QString::number(pageNo) + blank + ppLoadStr(16) + blank + QString::number(pageCount);
    case vtPageSetDesc:
        return ppLoadStr(18) + blank + QString::number(pageNo) + blank + ppLoadStr(16) + blank + QString::number(pageCount);
    case vtPageNo: return pageNo;
    case vtPageNoDesc: return ppLoadStr(18) + blank + QString::number(pageNo);
    case vtTime: return ppNow().time();
    case vtCopyNo: return ppLoadStr(1098);
    case vtCopyNoDesc: return ppLoadStr(1166);
    case vtSearchDesc:
        // Line breaks in the search description become blanks so the text stays on one line.
        // Without generation info a fixed library string is shown instead.
        return info ? info->GetSearchDescription().replace(QStringLiteral("\r\n"), blank) : ppLoadStr(1172);
    }
    return {};
}

QString TppSystemVariable::GetTheText()
{
    const QVariant value = GetStandardValue();
    QString text;
    switch (FVarType) {
    case vtDate:
    case vtDateTime:
    case vtPrintDateTime:
    case vtPageCount:
    case vtPageNo:
    // Only the date, time and integer types go through the display format. Every other type shows
    // its value as plain text.
    case vtTime: text = TppDisplayFormat::Format(FormatToUse(), GetDataType(), value); break;
    default: text = value.toString(); break;
    }
    // The handler receives the formatted text by reference and may replace it.
    if (OnFormat)
        OnFormat(this, GetDisplayFormat(), GetDataType(), value, text);
    return text;
}

void TppSystemVariable::PropertiesToDrawCommand(TppTextDrawData &data)
{
    TppCustomVariable::PropertiesToDrawCommand(data);
    data.IsVar = true;
    data.VarType = FVarType;
    // When OnGetText supplies the text, the command gets an empty string value, so no typed value
    // competes with the handler's text.
    if (GetOnGetTextUsed()) {
        data.DataType = dtString;
        data.Value = QString();
    } else {
        data.DataType = GetDataType();
        data.Value = GetStandardValue();
    }
}

void ppRegisterVariableClasses()
{
    // call_once makes repeated or concurrent calls register each class a single time.
    static std::once_flag once;
    std::call_once(once, [] {
        // The text classes go first because TppCustomVariable names TppCustomText as its parent.
        ppRegisterTextClasses();
        plat::ClassBuilder<TppCustomVariable>(QStringLiteral("TppCustomVariable"), QStringLiteral("TppCustomText")).Register();
        // The VarType property streams through the getter and setter, and vtDate is its default
        // value.
        plat::ClassBuilder<TppSystemVariable>(QStringLiteral("TppSystemVariable"), QStringLiteral("TppCustomVariable"))
            .Enum(QStringLiteral("VarType"), ppVarTypeNames(), &TppSystemVariable::GetVarType,
                  &TppSystemVariable::SetVarType, std::optional(vtDate))
            .String(QStringLiteral("DisplayFormat"), &TppSystemVariable::GetDisplayFormat,
                    &TppSystemVariable::SetDisplayFormat)
            .Register();
    });
}
