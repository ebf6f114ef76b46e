// The text components' draw commands, made from what PropertiesToDrawCommand gathers.
#include "report/model/ppCtrlsText.h"

#include "report/publish/ppDrwCmdText.h"

std::unique_ptr<TppDrawCommand> TppCustomText::CreateDrawCommand()
{
    TppTextDrawData data;
    PropertiesToDrawCommand(data);
    std::unique_ptr<TppDrawText> text;
    // A calculated text wins over a variable when both flags are set; a plain text is made only
    // when neither is set.
    if (data.IsCalc) {
        text = std::make_unique<TppDrawVariable>();
    } else if (data.IsVar) {
        auto var = std::make_unique<TppDrawVar>();
        // The variable type travels as a number in the draw data and is cast back to its enum
        // here.
        var->SetVarType(TppVarType(data.VarType));
        text = std::move(var);
    } else {
        text = std::make_unique<TppDrawText>();
    }
    // Every gathered property is copied, including the save settings that the data export reads,
    // so the command draws and exports without returning to the component.
    text->SetBorder(data.Border);
    text->SetComponent(this);
    text->SetBandType(data.BandType);
    text->SetDataType(data.DataType);
    text->SetValue(data.Value);
    text->SetTextAlignment(data.TextAlignment);
    text->SetAlignment(data.Alignment);
    text->SetAngle(data.Angle);
    text->SetAutoSize(data.AutoSize);
    text->SetColor(data.Color);
    text->SetForceJustifyLastLine(data.ForceJustifyLastLine);
    text->SetRotatedOrigin(data.RotatedOrigin);
    text->SetTransparent(data.Transparent);
    text->SetWordWrap(data.WordWrap);
    text->SetFont(data.Font);
    text->SetLeft(data.Left);
    text->SetTop(data.Top);
    text->SetWidth(data.Width);
    text->SetHeight(data.Height);
    text->SetHyperlink(data.Hyperlink);
    text->SetWrappedText(data.WrappedText);
    text->SetText(data.Text);
    text->SetDisplayFormat(data.DisplayFormat);
    text->SetBandSave(data.BandSave);
    text->SetBandSaveNo(data.BandSaveNo);
    text->SetReportSaveNo(data.ReportSaveNo);
    text->SetComponentSave(data.ComponentSave);
    text->SetComponentSaveNo(data.ComponentSaveNo);
    text->SetSaveLength(data.SaveLength);
    // Ownership passes to the caller as the base draw-command type.
    return text;
}
