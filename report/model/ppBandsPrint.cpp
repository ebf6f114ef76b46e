// What a band itself puts on a page: its draw-command hook and its background.
#include "report/model/ppBands.h"

#include "report/publish/ppDrwCmdGraphic.h"
#include "report/publish/ppDrwCmdPage.h"

// Runs the band's draw-command hook on every call. Only if BackgroundGeometry gives a result for
// this instance does it add a rectangle with no pen, filled with that brush and gradient and sized
// from its rectangle. The rectangle is clipped to the page rectangle and handed to the page.
void TppCustomBand::PrintBackground(TppPage *page, int32_t instanceOnPage)
{
    DoCreateDrawCommand(page);
    const std::optional<TppBackgroundGeometry> background = BackgroundGeometry(instanceOnPage);
    if (!background)
        return;
    auto shape = std::make_unique<TppDrawShape>();
    shape->SetShapeType(stRectangle);
    shape->SetBrush(background->Brush);
    shape->SetGradient(background->Gradient);
    plat::Pen pen;
    pen.style = plat::Pen::psClear;
    shape->SetPen(pen);
    shape->SetLeft(background->Rect.Left);
    shape->SetTop(background->Rect.Top);
    shape->SetWidth(background->Rect.Right - background->Rect.Left);
    shape->SetHeight(background->Rect.Bottom - background->Rect.Top);
    shape->SetBand(this);
    shape->SetClipRect(page->GetPageDef().mmPageRect());
    page->AddDrawCommand(std::move(shape));
}
