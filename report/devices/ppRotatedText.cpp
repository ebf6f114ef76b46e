/*
 * Lays out and writes text turned by a whole-degree angle. CalcRotateInfo turns a box size and a
 * measured text size into the projections of the text's height and of its usable baseline.
 * CalcRotatedTextPos turns that record into a start point for each quadrant and alignment, and
 * CalcAlignmentRect turns it into the upright box an auto-sized text needs. CalcRotatedOrigin and
 * CalcRotatedTextBounds chain measuring, the degrees-to-radians step and those two steps. The
 * pixel adjusters and TextOutRotate work on device values alone, and the canvas's font, brush
 * style and painter state are put back before they return.
 */
#include "report/devices/ppRotatedText.h"

#include "platform/graphics/TextMeasure.h"
#include "report/devices/ppCanvasMetrics.h"

#include <QFontMetrics>
#include <cmath>
#include <numbers>

namespace {

// Halves to the even neighbour, as every rounding of the layout does.
int32_t roundEven(double value)
{
    // A NaN or infinite value gives 0, so it never reaches the integer conversion.
    if (!std::isfinite(value))
        return 0;
    return static_cast<int32_t>(std::nearbyint(value));
}

double round3(double value)
{
    // Halves round away from zero here. For example, the float cosine of 90 degrees, about
    // -0.0000000437, becomes 0.
    return std::round(value * 1000.0) / 1000.0;
}

// Cosine, sine and tangent of the angle as the layout uses them: from the single-precision angle,
// each rounded to three decimals, so that 90 degrees gives a cosine of exactly 0.
struct Trig {
    double c;
    double s;
    double t;
    explicit Trig(double angleRadians)
    {
        const float a = static_cast<float>(angleRadians);
        c = round3(std::cos(static_cast<double>(a)));
        s = round3(std::sin(static_cast<double>(a)));
        // When the cosine is 0 the tangent is set to 0, so callers test t and s to tell the
        // vertical case (90, 270) from the horizontal one (0, 180).
        t = c != 0 ? round3(std::tan(static_cast<double>(a))) : 0;
    }
};

double radians(int32_t angle)
{
    // The product is narrowed to float and Trig narrows it again, so 90 gives the float 1.5707964
    // on every path.
    return static_cast<double>(static_cast<float>(angle * std::numbers::pi / 180.0));
}

// Puts the canvas's font back however measuring ends.
class FontGuard {
public:
    explicit FontGuard(plat::Canvas &canvas) : FCanvas(canvas), FFont(canvas.GetFont()) {}
    ~FontGuard() { FCanvas.SetFont(FFont); }
    FontGuard(const FontGuard &) = delete;
    FontGuard &operator=(const FontGuard &) = delete;

private:
    plat::Canvas &FCanvas;
    plat::Font FFont;
};

} // namespace

// Angles outside 0 to 359, such as -10 or 400, fall through to 4.
int TppRotatedText::Quadrant(int32_t angle, bool zeroIsFirst)
{
    if ((zeroIsFirst && angle == 0) || (angle >= 1 && angle <= 90))
        return 1;
    if (angle >= 91 && angle <= 180)
        return 2;
    if (angle >= 181 && angle <= 270)
        return 3;
    return 4;
}

QSize TppRotatedText::CalcTextSize(plat::Canvas &canvas, const QString &text, const plat::Font &font, int32_t angle)
{
    // The turned font's unrotated extent is that of the same font upright: the angle changes only
    // the direction it is written in.
    (void)angle;
    // The guard is made before SetFont, so the old font comes back even if measuring throws.
    FontGuard guard(canvas);
    canvas.SetFont(font);
    const QSize pixels = plat::MeasureTextRect(canvas, font.MapText(text), 0, false);
    // Measured in the canvas's own pixels, so converted with its own resolution: the same text
    // measures the same microns on the screen and on a printer.
    const TppCanvasMetrics metrics(canvas);
    return {metrics.ToMicronsX(pixels.width()), metrics.ToMicronsY(pixels.height())};
}

TppRotateInfoRec TppRotatedText::CalcRotateInfo(double angleRadians, int32_t boxWidth, int32_t boxHeight,
                                                int32_t textWidth, int32_t textHeight, bool autoSize,
                                                const TppBorder *border)
{
    const Trig trig(angleRadians);
    const double W = boxWidth;
    const double H = boxHeight;
    const double w = textWidth;
    const double h = textHeight;

    TppRotateInfoRec info;
    info.UserBoxWidth = boxWidth;
    info.UserBoxHeight = boxHeight;
    // Ah and Ow are the vertical and horizontal extents of the text's height. In the auto-size
    // case Aw and Oh are those of the whole text width.
    info.Ah = h * trig.c;
    info.Ow = h * trig.s;

    if (autoSize) {
        info.TextBoxWidth = textWidth;
        info.TextBoxHeight = textHeight;
        info.Aw = w * trig.c;
        info.Oh = w * trig.s;
    } else {
        // A wide box first fits the baseline into the height left over after Ah, and if that
        // overruns the width it fits the baseline into the width instead. Example: W=1000, H=400,
        // 45 degrees, h=100: Ah=Ow=70.7, Oh=329.3, Aw=329.3, and 400 is not more than 1000, so the
        // first fit is kept.
        if (W > H) {
            info.Oh = H - std::abs(info.Ah);
            if (trig.t != 0) {
                info.Aw = info.Oh / trig.t;
            } else if (trig.s != 0) {
                info.Aw = 0;
            } else {
                info.Aw = W;
                info.Oh = 0;
            }
            if (roundEven(std::abs(info.Aw) + std::abs(info.Ow)) > boxWidth) {
                info.Aw = W - std::abs(info.Ow);
                info.Oh = trig.t * info.Aw;
            }
        } else {
            // A tall box tries the width first and falls back to the height, which is the mirror
            // of the wide case.
            if (trig.c != 0) {
                info.Aw = W - std::abs(info.Ow);
                info.Oh = trig.t * info.Aw;
            } else {
                info.Aw = 0;
                info.Oh = H;
            }
            if (roundEven(std::abs(info.Ah) + std::abs(info.Oh)) > boxHeight) {
                info.Oh = H - std::abs(info.Ah);
                info.Aw = trig.t != 0 ? info.Oh / trig.t : 0;
            }
        }
        // The usable baseline is the hypotenuse of its two parts: sqrt(329.3² + 329.3²) = 465.7,
        // which rounds to 466 in the example.
        info.TextBoxWidth = roundEven(std::sqrt(info.Aw * info.Aw + info.Oh * info.Oh));
        info.TextBoxHeight = textHeight;
    }

    // The upright box is the sum of the absolute projections. Example with auto size: w=1000,
    // h=200, 30 degrees gives Aw=866, Ow=100, Ah=173.2 and Oh=500, so the box is 966 x 673.
    info.AutoBoxWidth = roundEven(std::abs(info.Aw) + std::abs(info.Ow));
    info.AutoBoxHeight = roundEven(std::abs(info.Ah) + std::abs(info.Oh));

    if (autoSize) {
        const int32_t frame = border && border->GetVisible() ? 2 * border->GetMMWeight() : 0;
        info.UserBoxWidth = info.AutoBoxWidth + frame;
        info.UserBoxHeight = info.AutoBoxHeight + frame;
        // An empty text without a border would otherwise give a user box of width 0.
        if (info.UserBoxWidth == 0)
            info.UserBoxWidth = 1;
    }
    // A zero-length baseline, such as an auto-sized empty text, takes the box width instead, so
    // the proportions below come out as 0 and not NaN.
    if (info.TextBoxWidth == 0)
        info.TextBoxWidth = info.UserBoxWidth;
    // A box of no width leaves no baseline at all: the direction is then unknown, and dividing by
    // zero would carry NaN into the start point (an undefined conversion to an integer). The text
    // then starts at its left-aligned point.
    if (info.TextBoxWidth != 0) {
        // These are the baseline's direction cosines. CalcRotatedTextPos multiplies them by the
        // actual text width to get how far the text reaches along each axis.
        info.ProportionX = std::abs(info.Aw) / info.TextBoxWidth;
        info.ProportionY = std::abs(info.Oh) / info.TextBoxWidth;
    }
    return info;
}

QPoint TppRotatedText::CalcRotatedTextPos(int32_t angle, QSize textSize, QPoint offset, const TppRotateInfoRec &info,
                                          TAlignment alignment)
{
    const int quadrant = Quadrant(angle, true);
    const int32_t UW = info.UserBoxWidth;
    const int32_t UH = info.UserBoxHeight;
    int32_t x = offset.x();
    int32_t y = offset.y();
    switch (quadrant) {
    // The start lies where the turned cell's top-left corner falls. In the first quadrant that is
    // on the box's left edge, |Ah| above its bottom. In the second it is |Ow| in from the right on
    // the bottom edge. In the third it is on the right edge, |Ah| down. In the fourth it is |Ow|
    // in from the left on the top edge.
    case 1: y += UH - roundEven(std::abs(info.Ah)); break;
    case 2: x += UW - roundEven(std::abs(info.Ow)); y += UH; break;
    case 3: x += UW; y += roundEven(std::abs(info.Ah)); break;
    default: x += roundEven(std::abs(info.Ow)); break;
    }
    if (alignment != taRightJustify && alignment != taCenter)
        return {x, y};

    // The start moves along the baseline by the part of it the text leaves free (half of it for
    // a centred text).
    const double part = alignment == taCenter ? 2.0 : 1.0;
    const double w = textSize.width();
    // Each term is rounded on its own. Example, right-justified: Aw=Oh=329.3,
    // ProportionX=ProportionY=0.7067, w=300 gives A=O=329 and B=P=212, so in the first quadrant
    // the start moves 117 right and 117 up.
    const int32_t A = roundEven(std::abs(info.Aw) / part);
    const int32_t B = roundEven(w * info.ProportionX / part);
    const int32_t O = roundEven(std::abs(info.Oh) / part);
    const int32_t P = roundEven(w * info.ProportionY / part);
    switch (quadrant) {
    case 1: return {x + A - B, y - O + P};
    case 2: return {x - A + B, y - O + P};
    case 3: return {x - A + B, y + O - P};
    default: return {x + A - B, y + O - P};
    }
}

TppRotatedBounds TppRotatedText::CalcAlignmentRect(int32_t angle, int32_t boxWidth, int32_t boxHeight, QPoint offset,
                                                   TAlignment alignment, const TppRotateInfoRec &info)
{
    // This is the growth of the auto box over the given box. Centring splits it with truncating
    // division, so a dW of -5 shifts the box by 2.
    const int32_t dW = info.AutoBoxWidth - boxWidth;
    const int32_t dH = info.AutoBoxHeight - boxHeight;
    int32_t left = offset.x();
    int32_t top = offset.y();
    if (alignment == taCenter) {
        left -= dW / 2;
        top -= dH / 2;
    } else if (alignment == taRightJustify) {
        // Here 0 counts as the fourth quadrant, so a right-justified upright text keeps its right
        // and bottom edges. In the first quadrant the right edge stays, in the second the left and
        // top edges, and in the third the left and bottom edges.
        switch (Quadrant(angle, false)) {
        case 1: left -= dW; break;
        case 2: break;
        case 3: top -= dH; break;
        default: left -= dW; top -= dH; break;
        }
    }
    return {left, top, info.AutoBoxWidth, info.AutoBoxHeight};
}

QPoint TppRotatedText::CalcRotatedOrigin(plat::Canvas &canvas, const QString &text, const plat::Font &font,
                                         int32_t width, int32_t height, int32_t angle, bool autoSize,
                                         TAlignment alignment, const TppBorder *border)
{
    const QSize size = CalcTextSize(canvas, text, font, angle);
    const TppRotateInfoRec info =
        CalcRotateInfo(radians(angle), width, height, size.width(), size.height(), autoSize, border);
    // With auto size the auto box sits flush with the given box's right and bottom edges. For
    // example 1000 - 966 gives an x offset of 34. The offset is negative when the text needs more
    // room than the box has.
    const QPoint offset = autoSize ? QPoint(width - info.AutoBoxWidth, height - info.AutoBoxHeight) : QPoint();
    return CalcRotatedTextPos(angle, size, offset, info, alignment);
}

TppRotatedBounds TppRotatedText::CalcRotatedTextBounds(plat::Canvas &canvas, const QString &text,
                                                       const plat::Font &font, int32_t left, int32_t top,
                                                       int32_t width, int32_t height, int32_t angle, bool autoSize,
                                                       TAlignment alignment, const TppBorder *border)
{
    const QSize size = CalcTextSize(canvas, text, font, angle);
    const TppRotateInfoRec info =
        CalcRotateInfo(radians(angle), width, height, size.width(), size.height(), autoSize, border);
    // Without auto size, CalcRotateInfo leaves the user box equal to the given width and height,
    // so the component keeps its own box.
    if (!autoSize)
        return {left, top, info.UserBoxWidth, info.UserBoxHeight};
    return CalcAlignmentRect(angle, width, height, QPoint(left, top), alignment, info);
}

QRect TppRotatedText::AdjustAutoRect(int32_t angle, TAlignment alignment, int32_t left, int32_t top,
                                     int32_t newWidth, int32_t newHeight, int32_t oldWidth, int32_t oldHeight)
{
    const int32_t dW = newWidth - oldWidth;
    const int32_t dH = newHeight - oldHeight;
    if (alignment == taCenter) {
        left -= dW / 2;
        top -= dH / 2;
    } else {
        // A left-aligned text keeps the bottom-left corner in the first quadrant, the bottom-right
        // in the second, the top-right in the third, and the top-left in the fourth, where angle 0
        // counts.
        const int quadrant = Quadrant(angle, false);
        if (alignment == taRightJustify) {
            switch (quadrant) {
            case 1: left -= dW; break;
            case 2: break;
            case 3: top -= dH; break;
            default: left -= dW; top -= dH; break;
            }
        } else {
            switch (quadrant) {
            case 1: top -= dH; break;
            case 2: left -= dW; top -= dH; break;
            case 3: left -= dW; break;
            default: break;
            }
        }
    }
    // Right and bottom are left + width and top + height, exclusive, as device rectangles are.
    return QRect(QPoint(left, top), QPoint(left + newWidth, top + newHeight));
}

QPoint TppRotatedText::AdjustRotatedText(QPoint start, int32_t angle, TAlignment alignment, int32_t heightChange,
                                         int32_t widthChange)
{
    if (alignment != taRightJustify && alignment != taCenter)
        return start;
    const double part = alignment == taCenter ? 2.0 : 1.0;
    // Centred changes are halved and rounded to even, so a change of 5 moves the start by 2 and a
    // change of 7 moves it by 4.
    const int32_t dW = roundEven(widthChange / part);
    const int32_t dH = roundEven(heightChange / part);
    switch (Quadrant(angle, false)) {
    case 1: return {start.x() - dW, start.y() + dH};
    case 2: return {start.x() + dW, start.y() + dH};
    case 3: return {start.x() + dW, start.y() - dH};
    default: return {start.x() - dW, start.y() - dH};
    }
}

void TppRotatedText::TextOutRotate(plat::Canvas &canvas, const plat::Font &font, const QRect &clip, int32_t x,
                                   int32_t y, int32_t angle, const QString &text)
{
    // The brush style lives on the canvas and is outside what painter.save() keeps, so it is saved
    // and restored separately.
    const plat::Brush::BrushStyle brushStyle = canvas.GetBrush().style;
    QPainter &painter = canvas.Painter();
    painter.save();
    // The destructor undoes both changes on every exit, including an exception thrown while
    // drawing. It is declared after save() so that restore() always has a matching save.
    struct Restore {
        plat::Canvas &canvas;
        QPainter &painter;
        plat::Brush::BrushStyle style;
        ~Restore()
        {
            painter.restore();
            canvas.GetBrush().style = style;
        }
    } restore{canvas, painter, brushStyle};

    canvas.GetBrush().style = plat::Brush::bsClear;
    // The font is built for the canvas's vertical resolution, so its point size turns into the
    // right number of device pixels.
    const QFont qfont = font.ToQFont(canvas.PixelsPerInchY());
    painter.setClipRect(clip);
    painter.setFont(qfont);
    painter.setPen(plat::ToQColor(font.GetColor()));
    painter.setBackgroundMode(Qt::TransparentMode);
    painter.translate(x, y);
    // With y pointing down, Qt's positive rotation turns clockwise, so the angle is negated to
    // turn the text counter-clockwise.
    painter.rotate(-angle);
    // The start point is the top of the cell; the painter writes on the baseline.
    painter.drawText(0, QFontMetrics(qfont, painter.device()).ascent(), font.MapText(text));
}

QPoint TppRotatedText::AdjustForBorder(const TppBorder &border, int32_t angle, QPoint start, int32_t weightX,
                                       int32_t weightY)
{
    if (!border.GetVisible())
        return start;
    int32_t x = start.x();
    int32_t y = start.y();
    // The start moves off the edges it touches in each quadrant. With 0 counted as fourth, an
    // upright text with left and top borders of weight 3 starts at (x+3, y+3).
    switch (Quadrant(angle, false)) {
    case 1:
        if (border.Has(bpLeft)) x += weightX;
        if (border.Has(bpBottom)) y -= weightY;
        break;
    case 2:
        if (border.Has(bpRight)) x -= weightX;
        if (border.Has(bpBottom)) y -= weightY;
        break;
    case 3:
        if (border.Has(bpRight)) x -= weightX;
        if (border.Has(bpTop)) y += weightY;
        break;
    default:
        if (border.Has(bpLeft)) x += weightX;
        if (border.Has(bpTop)) y += weightY;
        break;
    }
    return {x, y};
}
