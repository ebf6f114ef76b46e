/*
 * Implements the graphic components. Constructors give a default box converted from screen pixels
 * to microns. Setters store the pen, brush, shape, position or style and go through
 * GraphicChanged, which redraws only outside loading. TppShape and TppLine turn the print
 * rectangle into the geometry their draw commands carry. A shape's box passes through whole screen
 * pixels, so the pen stays inside and square kinds are centred. TppLine keeps Weight in points and
 * the pen width in screen pixels in step through FOldPenWidth. ppRegisterGraphicClasses describes
 * the stored form once, after the classes it builds on.
 */
#include "report/model/ppCtrls.h"

#include "platform/graphics/Screen.h"
#include "platform/streaming/ClassRegistry.h"
#include "report/model/ppClassStream.h"

#include <cmath>
#include <mutex>

// --- TppCustomGraphic ---

TppCustomGraphic::TppCustomGraphic(plat::Component *owner) : TppCustomComponent(owner)
{
    // The default box is 50 by 50 screen pixels, stored through StoreBounds rather than the
    // band-rule setters.
    StoreBounds(0, 0, ppToMMThousandths(50, utScreenPixels, pprtHorizontal, nullptr),
                ppToMMThousandths(50, utScreenPixels, pprtVertical, nullptr));
}

void TppCustomGraphic::GraphicChanged()
{
    if (!IsLoading())
        Changed();
}

void TppCustomGraphic::SetPen(const plat::Pen &pen)
{
    FPen = pen;
    GraphicChanged();
}

void TppCustomGraphic::SetBrush(const plat::Brush &brush)
{
    FBrush = brush;
    GraphicChanged();
}

// --- TppShape ---

TppShape::TppShape(plat::Component *owner) : TppCustomGraphic(owner)
{
    FGradient.OnChange = [this] { GraphicChanged(); };
}

void TppShape::SetShape(TShapeType shape)
{
    FShapeType = shape;
    GraphicChanged();
}

TppShape::Dimensions TppShape::CalcDimensions(int32_t width, int32_t height) const
{
    // Insetting by half the pen width keeps a stroke centred on the edge inside the box.
    const int32_t halfPen = GetPen().width / 2;
    Dimensions d{halfPen, halfPen, width - halfPen, height - halfPen, 0, 0};
    const int32_t m = std::min(width, height);
    // Example: a 100 by 60 box with a pen width of 4 gives {2, 2, 98, 58}; m is 60, so a square
    // kind moves Left to 22 and Right to 78 while Top and Bottom stay; corner radii are 15.
    if (FShapeType == stSquare || FShapeType == stRoundSquare || FShapeType == stCircle) {
        d.Left += (width - m) / 2;
        d.Right -= (width - m) / 2;
        d.Top += (height - m) / 2;
        d.Bottom -= (height - m) / 2;
    }
    // The radii come from the smaller side for every kind, square or not.
    d.XCornerRound = m / 4;
    d.YCornerRound = m / 4;
    return d;
}

TppShapeGeometry TppShape::DrawGeometry(const TppRect &printRect) const
{
    // Screen pixels and microns: no printer resolution is involved.
    const TppPrinterMetrics *printer = nullptr;
    // The box is converted to pixels and back, so its size is snapped to the screen's pixel grid.
    const int32_t width = ppToScreenPixels(static_cast<float>(printRect.Right - printRect.Left), utMMThousandths,
                                           pprtHorizontal, printer);
    const int32_t height = ppToScreenPixels(static_cast<float>(printRect.Bottom - printRect.Top), utMMThousandths,
                                            pprtVertical, printer);
    const Dimensions d = CalcDimensions(width, height);
    auto toX = [&](int32_t px) { return ppToMMThousandths(static_cast<float>(px), utScreenPixels, pprtHorizontal, printer); };
    auto toY = [&](int32_t px) { return ppToMMThousandths(static_cast<float>(px), utScreenPixels, pprtVertical, printer); };
    // Width and Height come from the converted edges, not from the print rectangle, so they carry
    // the same rounding.
    const int32_t left = toX(d.Left) + printRect.Left;
    const int32_t right = toX(d.Right) + printRect.Left;
    const int32_t top = toY(d.Top) + printRect.Top;
    const int32_t bottom = toY(d.Bottom) + printRect.Top;
    TppShapeGeometry g;
    g.Left = left;
    g.Top = top;
    g.Width = right - left;
    g.Height = bottom - top;
    g.XCornerRound = toX(d.XCornerRound);
    g.YCornerRound = toY(d.YCornerRound);
    // The square kinds are already fitted into a square, so the command is given the plain kind.
    switch (FShapeType) {
    case stSquare: g.ShapeType = stRectangle; break;
    case stRoundSquare: g.ShapeType = stRoundRect; break;
    case stCircle: g.ShapeType = stEllipse; break;
    default: g.ShapeType = FShapeType; break;
    }
    return g;
}

// --- TppLine ---

TppLine::TppLine(plat::Component *owner) : TppCustomGraphic(owner)
{
    plat::Brush clear;
    clear.style = plat::Brush::bsClear;
    // The base setter is called by name, so the brush is set without going through any override.
    TppCustomGraphic::SetBrush(clear);
    SetTransparent(true);
    StoreBounds(0, 0, ppToMMThousandths(50, utScreenPixels, pprtHorizontal, nullptr),
                ppToMMThousandths(15, utScreenPixels, pprtVertical, nullptr));
    // Remembering the pen's real width keeps the first SetPen from treating an unchanged width as
    // new.
    FOldPenWidth = GetPen().width;
}

void TppLine::SetPosition(TppLinePositionType position)
{
    // An equal value returns early, so there is no redraw and no report reset.
    if (position == FPosition)
        return;
    FPosition = position;
    GraphicChanged();
}

void TppLine::SetStyle(TppLineStyleType style)
{
    if (style == FStyle)
        return;
    FStyle = style;
    GraphicChanged();
}

void TppLine::SetWeight(float weight)
{
    if (weight == FWeight)
        return;
    // Checked before anything is stored, so a refused weight leaves the line as it was.
    const long double pixels = std::nearbyint(static_cast<long double>(weight) * plat::ScreenPixelsPerInch() / 72.0L);
    // The negated test also turns away NaN, which fails both comparisons.
    if (!(pixels >= INT32_MIN && pixels <= INT32_MAX))
        throw ERangeError(QStringLiteral("A line weight of %1 points is out of range").arg(weight));
    FWeight = weight;
    plat::Pen pen = GetPen();
    pen.width = static_cast<int32_t>(pixels);
    // The flag stays raised only while the base pen is updated; TppLine::SetPen returns early
    // while it is set.
    FSettingWeight = true;
    TppCustomGraphic::SetPen(pen);
    FSettingWeight = false;
    // Keeps the exact points value: a later pen with this width leaves the weight alone instead of
    // deriving it from rounded pixels.
    FOldPenWidth = pen.width;
}

void TppLine::SetPen(const plat::Pen &pen)
{
    TppCustomGraphic::SetPen(pen);
    // Only a width the user changed moves the weight: never while a definition is read (the
    // stored weight is the truth there) and never for a colour or style change.
    if (IsLoading() || FSettingWeight || pen.width == FOldPenWidth)
        return;
    FOldPenWidth = pen.width;
    // Example: at 96 screen pixels per inch, a pen width of 2 gives 2 / 96 * 72 = 1.5 points.
    FWeight = static_cast<float>(static_cast<long double>(pen.width) / plat::ScreenPixelsPerInch() * 72.0L);
}

void TppLine::Loaded()
{
    // The width read from the definition becomes the remembered one, so the next SetPen is
    // compared against it.
    FOldPenWidth = GetPen().width;
    TppCustomGraphic::Loaded();
}

TppLineGeometry TppLine::DrawGeometry(const TppRect &printRect) const
{
    TppLineGeometry g;
    g.Left = printRect.Left;
    g.Top = printRect.Top;
    g.Width = printRect.Right - printRect.Left;
    g.Height = printRect.Bottom - printRect.Top;
    g.Position = FPosition;
    g.Style = FStyle;
    g.Weight = FWeight;
    g.Pen = GetPen();
    return g;
}

int32_t TppLineGeometry::Thickness() const
{
    return ppPointsToMMThousandths(Weight);
}

std::vector<TppRect> TppLineGeometry::Strokes() const
{
    // Example: a double top line at Left 0, Top 0, Width 10000, with a thickness of 300, gives
    // strokes {0, 0, 10000, 300} and {0, 600, 10000, 900}.
    const int32_t t = Thickness();
    const int32_t right = Left + Width;
    const int32_t bottom = Top + Height;
    std::vector<TppRect> strokes;
    // The n-th stroke (0 or 1) starts 2 * n thicknesses inside the edge.
    const int strokeCount = Style == lsDouble ? 2 : 1;
    for (int n = 0; n < strokeCount; ++n) {
        const int32_t in = 2 * n * t;
        switch (Position) {
        case lpTop: strokes.push_back({Left, Top + in, right, Top + in + t}); break;
        case lpBottom: strokes.push_back({Left, bottom - in - t, right, bottom - in}); break;
        case lpLeft: strokes.push_back({Left + in, Top, Left + in + t, bottom}); break;
        case lpRight: strokes.push_back({right - in - t, Top, right - in, bottom}); break;
        // For the diagonals the rectangle holds end points, and a second stroke is shifted
        // sideways by 2 * n thicknesses.
        case lpDiagLeft: strokes.push_back({Left + in, Top, right + in, bottom}); break;
        // This one runs from the top-right to the bottom-left corner, so its Left is greater than
        // its Right.
        case lpDiagRight: strokes.push_back({right - in, Top, Left - in, bottom}); break;
        }
    }
    return strokes;
}

// --- stored form ---

void ppRegisterGraphicClasses()
{
    // call_once registers only once, and concurrent callers wait until that registration is done.
    static std::once_flag once;
    std::call_once(once, [] {
        // The base classes go first, because the builders below name TppCustomComponent and
        // TppCustomGraphic as parents.
        ppRegisterComponentClasses();
        ppRegisterDrawingClasses();
        // Brush and pen are read in place through the stored references, so reading a definition
        // bypasses SetPen and SetBrush and leaves a line's weight alone.
        plat::ClassBuilder<TppCustomGraphic>(QStringLiteral("TppCustomGraphic"), QStringLiteral("TppCustomComponent"))
            .Nested<plat::Brush>(QStringLiteral("Brush"), [](TppCustomGraphic &g) { return &g.StoredBrush(); })
            .Nested<plat::Pen>(QStringLiteral("Pen"), [](TppCustomGraphic &g) { return &g.StoredPen(); })
            .Register();
        plat::ClassBuilder<TppShape>(QStringLiteral("TppShape"), QStringLiteral("TppCustomGraphic"))
            .Nested<TppGradient>(QStringLiteral("Gradient"), [](TppShape &s) { return &s.Gradient(); })
            .Enum(QStringLiteral("Shape"),
                  {QStringLiteral("stRectangle"), QStringLiteral("stSquare"), QStringLiteral("stRoundRect"),
                   QStringLiteral("stRoundSquare"), QStringLiteral("stEllipse"), QStringLiteral("stCircle")},
                  &TppShape::GetShape, &TppShape::SetShape, std::optional(stRectangle))
            .Register();
        // Weight is stored as a float next to the pen, so a line that is read keeps its exact
        // points value while Loaded keeps the pen width it was read with.
        plat::ClassBuilder<TppLine>(QStringLiteral("TppLine"), QStringLiteral("TppCustomGraphic"))
            .Enum(QStringLiteral("Position"),
                  {QStringLiteral("lpTop"), QStringLiteral("lpBottom"), QStringLiteral("lpLeft"), QStringLiteral("lpRight"),
                   QStringLiteral("lpDiagLeft"), QStringLiteral("lpDiagRight")},
                  &TppLine::GetPosition, &TppLine::SetPosition, std::optional(lpTop))
            .Enum(QStringLiteral("Style"), {QStringLiteral("lsSingle"), QStringLiteral("lsDouble")}, &TppLine::GetStyle,
                  &TppLine::SetStyle, std::optional(lsSingle))
            .Float(QStringLiteral("Weight"), &TppLine::GetWeight, &TppLine::SetWeight, std::nullopt)
            .Register();
    });
}
