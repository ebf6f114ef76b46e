// The graphic components: TppCustomGraphic with its pen and brush, TppShape (rectangle, square,
// rounded rectangle or square, ellipse, circle inside its box) and TppLine (single or double line
// along an edge or a diagonal of its box); the gradient that shapes and band backgrounds fill
// with, and the pen and brush stored forms, belong to the draw commands (ppDrwCmdTypes).
//
// Neither needs data: at generation each takes the print rectangle CalcPrintPosition gave it and
// turns it into the geometry of its draw command (TppShape::DrawGeometry, TppLine::DrawGeometry),
// the one place a draw command reads it from.
#pragma once

#include "platform/graphics/Canvas.h"
#include "report/model/ppClass.h"
#include "report/publish/ppDrwCmdTypes.h"

#include <QRect>
#include <functional>

// The brush of a band background: clear unless set.
struct TppBandBrush : plat::Brush {
    TppBandBrush() { style = bsClear; }
    TppBandBrush &operator=(const plat::Brush &brush)
    {
        plat::Brush::operator=(brush);
        return *this;
    }
};

class TppCustomGraphic : public TppCustomComponent {
public:
    explicit TppCustomGraphic(plat::Component *owner = nullptr);

    const plat::Pen &GetPen() const { return FPen; }
    const plat::Brush &GetBrush() const { return FBrush; }
    // Copy the values; outside loading the component is redrawn and the report reset.
    virtual void SetPen(const plat::Pen &pen);
    virtual void SetBrush(const plat::Brush &brush);

    // The sub-objects as the stored form reads and writes them.
    plat::Pen &StoredPen() { return FPen; }
    plat::Brush &StoredBrush() { return FBrush; }

protected:
    void GraphicChanged();

private:
    plat::Pen FPen;
    plat::Brush FBrush;
};

// The geometry a shape draw command is given, in microns on the page.
struct TppShapeGeometry {
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t XCornerRound = 0;
    int32_t YCornerRound = 0;
    // stRectangle, stRoundRect or stEllipse: the square kinds are already fitted into the box.
    TShapeType ShapeType = stRectangle;
    bool operator==(const TppShapeGeometry &) const = default;
};

class TppShape : public TppCustomGraphic {
public:
    explicit TppShape(plat::Component *owner = nullptr);

    TShapeType GetShape() const { return FShapeType; }
    void SetShape(TShapeType shape);
    TppGradient &Gradient() { return FGradient; }
    const TppGradient &Gradient() const { return FGradient; }
    void SetGradient(const TppGradient &gradient) { FGradient.Assign(gradient); }
    // Follows the brush: true exactly when the brush is clear.
    bool GetTransparent() const override { return GetBrush().style == plat::Brush::bsClear; }

    // The figure inside a box of the given screen pixels: the pen kept inside, the square kinds
    // centred as squares; corner radii a quarter of the smaller side.
    struct Dimensions {
        int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
        int32_t XCornerRound = 0, YCornerRound = 0;
    };
    Dimensions CalcDimensions(int32_t width, int32_t height) const;
    // What the draw command for the print rectangle carries (the box passes through whole screen
    // pixels, so it is snapped to the screen's pixel grid).
    TppShapeGeometry DrawGeometry(const TppRect &printRect) const;
    // A command of the geometry for the print rectangle.
    std::unique_ptr<TppDrawCommand> CreateDrawCommand() override;

private:
    TShapeType FShapeType = stRectangle;
    TppGradient FGradient;
};

// The geometry a line draw command is given, in microns on the page.
struct TppLineGeometry {
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Width = 0;
    int32_t Height = 0;
    TppLinePositionType Position = lpTop;
    TppLineStyleType Style = lsSingle;
    float Weight = 0.75f; // points
    plat::Pen Pen;

    // The line's thickness: Weight points in microns.
    int32_t Thickness() const;
    // The strokes in microns: rectangles of the thickness lying on the chosen edge and growing
    // into the box (a double line adds a second one starting twice the thickness further in);
    // for the diagonals, the end points as (left, top) -> (right, bottom) of the box corners.
    std::vector<TppRect> Strokes() const;
};

class TppLine : public TppCustomGraphic {
public:
    explicit TppLine(plat::Component *owner = nullptr);

    TppLinePositionType GetPosition() const { return FPosition; }
    void SetPosition(TppLinePositionType position);
    TppLineStyleType GetStyle() const { return FStyle; }
    void SetStyle(TppLineStyleType style);
    float GetWeight() const { return FWeight; }
    // A different weight sets the pen width to the nearest screen pixels; ERangeError (and
    // nothing changed) when that width leaves int32.
    void SetWeight(float weight);
    // A pen whose width differs from the remembered one sets Weight from it (never while loading).
    void SetPen(const plat::Pen &pen) override;
    void Loaded() override;

    TppLineGeometry DrawGeometry(const TppRect &printRect) const;
    // A command of the geometry for the print rectangle.
    std::unique_ptr<TppDrawCommand> CreateDrawCommand() override;

private:
    TppLinePositionType FPosition = lpTop;
    TppLineStyleType FStyle = lsSingle;
    float FWeight = 0.75f;
    int32_t FOldPenWidth = 1;
    bool FSettingWeight = false;
};

// Registers the graphic classes (and pen, brush and gradient as stored sub-objects), once.
void ppRegisterGraphicClasses();
