// The graphic components' draw commands.
#include "report/model/ppCtrls.h"

#include "report/publish/ppDrwCmdGraphic.h"

// Builds the shape's draw command from DrawGeometry over the print position, so the command's box,
// shape type and corner rounding follow where the shape lands on the page; brush, pen and gradient
// are taken from the component itself.
std::unique_ptr<TppDrawCommand> TppShape::CreateDrawCommand()
{
    const TppShapeGeometry geometry = DrawGeometry(GetPrintPosRect());
    auto shape = std::make_unique<TppDrawShape>();
    shape->SetLeft(geometry.Left);
    shape->SetTop(geometry.Top);
    shape->SetWidth(geometry.Width);
    shape->SetHeight(geometry.Height);
    shape->SetShapeType(geometry.ShapeType);
    shape->SetXCornerRound(geometry.XCornerRound);
    shape->SetYCornerRound(geometry.YCornerRound);
    shape->SetBrush(GetBrush());
    shape->SetPen(GetPen());
    shape->SetGradient(Gradient());
    return shape;
}

// Builds the line's draw command from DrawGeometry over the print position; unlike the shape, the
// pen and the weight are taken from the computed geometry rather than from the component.
std::unique_ptr<TppDrawCommand> TppLine::CreateDrawCommand()
{
    const TppLineGeometry geometry = DrawGeometry(GetPrintPosRect());
    auto line = std::make_unique<TppDrawLine>();
    line->SetLeft(geometry.Left);
    line->SetTop(geometry.Top);
    line->SetWidth(geometry.Width);
    line->SetHeight(geometry.Height);
    line->SetLinePosition(geometry.Position);
    line->SetLineStyle(geometry.Style);
    line->SetPen(geometry.Pen);
    line->SetWeight(geometry.Weight);
    return line;
}
