// Printing a component: turning the print rectangle the band engine gave it into a draw command
// on the page.
#include "report/model/ppClass.h"

#include "report/model/ppBands.h"
#include "report/publish/ppDrwCmdPage.h"

std::unique_ptr<TppDrawCommand> TppCustomComponent::CreateDrawCommand()
{
    return nullptr;
}

void TppCustomComponent::DoDrawCommandClick(TppDrawCommand *command)
{
    if (OnDrawCommandClick)
        OnDrawCommandClick(this, command);
    TppParameterList params;
    params.Add(QStringLiteral("DrawCommand"), command);
    SendEventNotify(this, ppev::DrawCommandClick, &params);
}

void TppCustomComponent::Print(TppPage *page)
{
    if (!page || !GetDrawComponent() || !GetVisible())
        return;
    std::unique_ptr<TppDrawCommand> command = CreateDrawCommand();
    if (!command)
        return;
    command->SetTag(Tag());
    command->SetBand(GetBand());
    if (OnDrawCommandClick || IsActiveNotify(ppev::DrawCommandClick) || command->HasHyperlink()) {
        command->SetClickable(true);
        command->OnClick = [this](TppDrawCommand *clicked) { DoDrawCommandClick(clicked); };
        command->SetComponentName(Name());
    }
    command->SetClipRect(page->GetPageDef().mmPageRect());
    if (OnDrawCommandCreate)
        OnDrawCommandCreate(this, command.get());
    TppDrawCommand *placed = page->AddDrawCommand(std::move(command));
    // Every printed component announces its command: the parameters are made only when someone
    // listens.
    if (GetEventNotifyCount() > 0) {
        TppParameterList params;
        params.Add(QStringLiteral("DrawCommand"), placed);
        SendEventNotify(this, ppev::DrawCommandCreate, &params);
    }
}
