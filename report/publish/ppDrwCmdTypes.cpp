/*
 * Supplies the stored names of the drawing enumerations, the change-notifying setters and the
 * drawing code of borders and gradients, and a one-time registration of pens, brushes, fonts,
 * borders and gradients with the stored-form class registry. Each setter of TppBorder and
 * TppGradient writes its field and then calls the owner's OnChange handler, if set, so an owner
 * sees every edit, Assign included. DrawBorder and FillGradient are static and read only the
 * values passed in; DrawBorder leaves the canvas pen set to the border's colour and style at width
 * one.
 */
#include "report/publish/ppDrwCmdTypes.h"

#include "platform/graphics/FontClass.h"
#include "platform/streaming/ClassRegistry.h"
#include "report/base/ppUtils.h"

#include <QLinearGradient>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <mutex>

// Index i holds the name the stored form writes for TppVarType ordinal i, so the list must follow
// the enum's order; vtSearchDesc, value 12, is the thirteenth entry.
QStringList ppVarTypeNames()
{
    return {QStringLiteral("vtDate"),        QStringLiteral("vtDateTime"),    QStringLiteral("vtDocumentName"),
            QStringLiteral("vtPrintDateTime"), QStringLiteral("vtPageCount"), QStringLiteral("vtPageSet"),
            QStringLiteral("vtPageSetDesc"), QStringLiteral("vtPageNo"),      QStringLiteral("vtPageNoDesc"),
            QStringLiteral("vtTime"),        QStringLiteral("vtCopyNo"),      QStringLiteral("vtCopyNoDesc"),
            QStringLiteral("vtSearchDesc")};
}

QStringList ppCalcTypeNames()
{
    return {QStringLiteral("ctDate"),        QStringLiteral("ctDateTime"), QStringLiteral("ctPrintDateTime"),
            QStringLiteral("ctPageCount"),   QStringLiteral("ctPageSet"),  QStringLiteral("ctPageSetDesc"),
            QStringLiteral("ctPageNo"),      QStringLiteral("ctPageNoDesc"), QStringLiteral("ctTime"),
            QStringLiteral("ctCustom")};
}

// Serves both the TPen and the TppBorder Style property below, so one list names every stored pen
// style.
QStringList ppPenStyleNames()
{
    return {QStringLiteral("psSolid"),      QStringLiteral("psDash"),  QStringLiteral("psDot"),
            QStringLiteral("psDashDot"),    QStringLiteral("psDashDotDot"),
            QStringLiteral("psClear"),      QStringLiteral("psInsideFrame")};
}

QStringList ppShapeTypeNames()
{
    return {QStringLiteral("stRectangle"), QStringLiteral("stSquare"), QStringLiteral("stRoundRect"),
            QStringLiteral("stRoundSquare"), QStringLiteral("stEllipse"), QStringLiteral("stCircle")};
}

QStringList ppLinePositionNames()
{
    return {QStringLiteral("lpTop"),  QStringLiteral("lpBottom"),   QStringLiteral("lpLeft"),
            QStringLiteral("lpRight"), QStringLiteral("lpDiagLeft"), QStringLiteral("lpDiagRight")};
}

QStringList ppLineStyleNames()
{
    return {QStringLiteral("lsSingle"), QStringLiteral("lsDouble")};
}

// Ordinals 0, 1 and 2 match gsNone, gsHorizontal and gsVertical; the gradient Style property
// stores by this list.
QStringList ppGradientStyleNames()
{
    return {QStringLiteral("gsNone"), QStringLiteral("gsHorizontal"), QStringLiteral("gsVertical")};
}

// --- TppBorder ---

void TppBorder::changed()
{
    if (OnChange)
        OnChange();
}

void TppBorder::SetBorderPositions(TppBorderPositions positions)
{
    // Saved before the overwrite, so GetPreviousPositions returns the set in force just before
    // this call, even when the new set is the same.
    FPreviousPositions = FBorderPositions;
    // Only the four low bits are kept, one per TppBorderPositionType, so a set such as 0x13
    // becomes 0x3, left and top.
    FBorderPositions = positions & ppAllBorderPositions;
    // Visible follows the set: empty turns it off, any side turns it on; a later SetVisible
    // overrides it until the next SetBorderPositions.
    FVisible = FBorderPositions != 0;
    changed();
}

void TppBorder::SetColor(plat::Color color)
{
    FColor = color;
    changed();
}

void TppBorder::SetStyle(plat::Pen::PenStyle style)
{
    FStyle = style;
    changed();
}

void TppBorder::SetVisible(bool visible)
{
    FVisible = visible;
    changed();
}

void TppBorder::SetWeight(float weight)
{
    FWeight = weight;
    changed();
}

void TppBorder::SetAll(bool value)
{
    if (value)
        SetBorderPositions(ppAllBorderPositions);
}

void TppBorder::SetNone(bool value)
{
    if (value)
        SetBorderPositions(0);
}

int32_t TppBorder::GetMMWeight() const
{
    return ppPointsToMMThousandths(FWeight);
}

int32_t TppBorder::GetSPWeight() const
{
    return ppPointsToScreenPixels(FWeight);
}

// FPreviousPositions and OnChange are not compared, so borders reached through different edits
// still compare equal.
bool TppBorder::EqualTo(const TppBorder &other) const
{
    return FBorderPositions == other.FBorderPositions && FColor == other.FColor && FStyle == other.FStyle
        && FVisible == other.FVisible && FWeight == other.FWeight;
}

void TppBorder::Assign(const TppBorder &source)
{
    FBorderPositions = source.FBorderPositions;
    // The previous set is copied as well, whereas SetBorderPositions would record this border's
    // own current set instead.
    FPreviousPositions = source.FPreviousPositions;
    FColor = source.FColor;
    FStyle = source.FStyle;
    FVisible = source.FVisible;
    FWeight = source.FWeight;
    changed();
}

void TppBorder::DrawBorder(plat::Canvas &canvas, const QRect &rect, const TppBorder &border)
{
    auto thickness = [&](int pixelsPerInch) {
        // At least one line; never more lines than the box is wide and high (a huge weight
        // must not loop for ever).
        const long double pixels = std::nearbyint(static_cast<long double>(border.FWeight) * pixelsPerInch / 72.0L);
        const long double most = std::max(1, rect.width() + rect.height());
        // A NaN weight gives NaN pixels, which clamp cannot order, so it is caught first and drawn
        // as one line.
        return static_cast<int>(std::isnan(pixels) ? 1 : std::clamp<long double>(pixels, 1, most));
    };
    // Left and right edges grow sideways, so their count uses the X resolution. Example: weight
    // 1.5 at 96 pixels per inch gives 1.5 × 96 / 72 = 2 lines per side; weight 0 gives 0, raised
    // to 1.
    const int vertical = thickness(canvas.PixelsPerInchX());   // left and right edges
    const int horizontal = thickness(canvas.PixelsPerInchY()); // top and bottom edges
    plat::Pen &pen = canvas.GetPen();
    pen.color = border.FColor;
    pen.style = border.FStyle;
    // Thickness comes from repeated offset lines rather than a wide pen, which keeps every line
    // inside the rectangle.
    pen.width = 1;
    auto line = [&](int x1, int y1, int x2, int y2) {
        canvas.MoveTo(x1, y1);
        canvas.LineTo(x2, y2);
    };
    const int left = rect.left(), top = rect.top(), right = rect.right(), bottom = rect.bottom();
    // Lines step inward from each edge, left at left+k and right at right-k. Only the position
    // bits choose the sides; FVisible is not read here.
    for (int k = 0; k < vertical; ++k) {
        if (border.Has(bpLeft))
            line(left + k, top, left + k, bottom);
        if (border.Has(bpRight))
            line(right - k, top, right - k, bottom);
    }
    for (int k = 0; k < horizontal; ++k) {
        if (border.Has(bpTop))
            line(left, top + k, right, top + k);
        if (border.Has(bpBottom))
            line(left, bottom - k, right, bottom - k);
    }
}

// --- TppGradient ---

void TppGradient::changed()
{
    if (OnChange)
        OnChange();
}

void TppGradient::SetStartColor(plat::Color color)
{
    FStartColor = color;
    changed();
}

void TppGradient::SetEndColor(plat::Color color)
{
    FEndColor = color;
    changed();
}

void TppGradient::SetStyle(TppGradientStyle style)
{
    FStyle = style;
    changed();
}

void TppGradient::Assign(const TppGradient &source)
{
    FStartColor = source.FStartColor;
    FEndColor = source.FEndColor;
    FStyle = source.FStyle;
    changed();
}

void TppGradient::FillGradient(plat::Canvas &canvas, const TppGradient &gradient, TShapeType shapeType, const QRect &rect,
                               QPoint cornerSize)
{
    canvas.GetBrush().style = plat::Brush::bsClear;
    QPainterPath outline;
    switch (shapeType) {
    case stRoundRect:
    // The corner size is halved into radii: cornerSize (20, 10) gives corners 10 pixels wide and 5
    // high.
    case stRoundSquare: outline.addRoundedRect(rect, cornerSize.x() / 2.0, cornerSize.y() / 2.0); break;
    case stEllipse:
    case stCircle: outline.addEllipse(rect); break;
    default: outline.addRect(rect); break;
    }
    // Only gsHorizontal runs the blend left to right; every other style value takes the
    // top-to-bottom axis here.
    QLinearGradient blend = gradient.FStyle == gsHorizontal ? QLinearGradient(rect.topLeft(), rect.topRight())
                                                            : QLinearGradient(rect.topLeft(), rect.bottomLeft());
    blend.setColorAt(0, plat::ToQColor(gradient.FStartColor));
    blend.setColorAt(1, plat::ToQColor(gradient.FEndColor));
    QPainter &painter = canvas.Painter();
    // save and restore bracket the clip, so the canvas keeps its earlier clipping; parts of rect
    // outside the outline keep what was under them.
    painter.save();
    painter.setClipPath(outline);
    painter.fillRect(rect, blend);
    painter.restore();
}

// --- stored form ---

void ppRegisterDrawingClasses()
{
    // call_once makes repeated or concurrent calls register the classes exactly once per process;
    // a second caller waits until the first finishes.
    static std::once_flag once;
    std::call_once(once, [] {
        plat::RegisterFontClass();
        plat::ClassBuilder<plat::Pen>(QStringLiteral("TPen"))
            .Integer(QStringLiteral("Color"), [](const plat::Pen &p) { return p.color; },
                     [](plat::Pen &p, plat::Color c) { p.color = c; }, plat::clBlack)
            .Enum(QStringLiteral("Style"), ppPenStyleNames(), [](const plat::Pen &p) { return p.style; },
                  [](plat::Pen &p, plat::Pen::PenStyle s) { p.style = s; }, std::optional(plat::Pen::psSolid))
            .Integer(QStringLiteral("Width"), [](const plat::Pen &p) { return p.width; },
                     [](plat::Pen &p, int w) { p.width = w; }, 1)
            .Register();
        plat::ClassBuilder<plat::Brush>(QStringLiteral("TBrush"))
            .Integer(QStringLiteral("Color"), [](const plat::Brush &b) { return b.color; },
                     [](plat::Brush &b, plat::Color c) { b.color = c; }, plat::clWhite)
            .Enum(QStringLiteral("Style"), {QStringLiteral("bsSolid"), QStringLiteral("bsClear")},
                  [](const plat::Brush &b) { return b.style; }, [](plat::Brush &b, plat::Brush::BrushStyle s) { b.style = s; },
                  std::optional(plat::Brush::bsSolid))
            .Register();
        // The trailing values match the TppGradient member initialisers: both colours clWhite,
        // style gsNone.
        plat::ClassBuilder<TppGradient>(QStringLiteral("TppGradient"))
            .Integer(QStringLiteral("EndColor"), &TppGradient::GetEndColor, &TppGradient::SetEndColor, plat::clWhite)
            .Integer(QStringLiteral("StartColor"), &TppGradient::GetStartColor, &TppGradient::SetStartColor, plat::clWhite)
            .Enum(QStringLiteral("Style"), ppGradientStyleNames(), &TppGradient::GetStyle, &TppGradient::SetStyle,
                  std::optional(gsNone))
            .Register();
        // BorderPositions is stored as a set named in bit order, bpLeft bit 0 through bpBottom bit
        // 3, as TppBorderPositionType numbers them. Color and Style match the TppBorder
        // initialisers.
        plat::ClassBuilder<TppBorder>(QStringLiteral("TppBorder"))
            .Set(QStringLiteral("BorderPositions"),
                 {QStringLiteral("bpLeft"), QStringLiteral("bpTop"), QStringLiteral("bpRight"), QStringLiteral("bpBottom")},
                 &TppBorder::GetBorderPositions, &TppBorder::SetBorderPositions)
            .Integer(QStringLiteral("Color"), &TppBorder::GetColor, &TppBorder::SetColor, plat::clBlack)
            .Enum(QStringLiteral("Style"), ppPenStyleNames(), &TppBorder::GetStyle, &TppBorder::SetStyle,
                  std::optional(plat::Pen::psSolid))
            .Boolean(QStringLiteral("Visible"), &TppBorder::GetVisible, &TppBorder::SetVisible)
            .Float(QStringLiteral("Weight"), &TppBorder::GetWeight, &TppBorder::SetWeight)
            .Register();
    });
}
