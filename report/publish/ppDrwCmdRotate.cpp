/*
 * Turns a font and an angle into a rotated logical-font record, converts that record to a QFont,
 * and draws text with it. ppTextOutRotate builds and converts the font, then draws through the
 * canvas's painter inside a guard that restores the brush style and painter state when the call
 * ends, whether normally or by exception.
 */
#include "report/publish/ppDrwCmdRotate.h"

#include <QFontMetrics>
#include <cmath>

QFont TppLogFont::ToQFont() const
{
    QFont font(plat::ResolveFontFace(FaceName));
    // A negative height only marks a character height, so its magnitude becomes the pixel size; a
    // zero height still gives 1.
    font.setPixelSize(std::max(1, std::abs(Height)));
    font.setBold(Weight >= 700);
    font.setItalic(Italic);
    font.setUnderline(Underline);
    font.setStrikeOut(StrikeOut);
    return font;
}

TppLogFont ppCreateRotatedFont(const plat::Font &aFont, int32_t aAngle)
{
    TppLogFont record;
    // Example: a 10 point font at 96 pixels per inch gives 10 * 96 / 72 = 13.33, rounded to 13 and
    // stored as -13.
    record.Height = -static_cast<int32_t>(
        std::nearbyint(static_cast<long double>(aFont.Size()) * aFont.PixelsPerInch() / 72.0L));
    // A 90 degree angle becomes 900; the weight stays 0 unless the font is bold.
    record.Escapement = aAngle * 10;
    record.Orientation = aAngle * 10;
    record.CharSet = plat::Font::DefaultCharset;
    record.FaceName = aFont.Name();
    if (aFont.Style() & plat::Font::fsBold)
        record.Weight = 700;
    record.Italic = aFont.Style() & plat::Font::fsItalic;
    record.Underline = aFont.Style() & plat::Font::fsUnderline;
    record.StrikeOut = aFont.Style() & plat::Font::fsStrikeOut;
    return record;
}

namespace {

// Puts the brush style and the painter's state back however the drawing ends.
class CanvasStateGuard {
public:
    explicit CanvasStateGuard(plat::Canvas &canvas)
        : FCanvas(canvas), FBrushStyle(canvas.GetBrush().style), FPainter(canvas.Painter())
    {
        FPainter.save();
    }
    ~CanvasStateGuard()
    {
        FPainter.restore();
        FCanvas.GetBrush().style = FBrushStyle;
    }
    CanvasStateGuard(const CanvasStateGuard &) = delete;
    CanvasStateGuard &operator=(const CanvasStateGuard &) = delete;

private:
    plat::Canvas &FCanvas;
    plat::Brush::BrushStyle FBrushStyle;
    QPainter &FPainter;
};

} // namespace

void ppTextOutRotate(plat::Canvas &aCanvas, const plat::Font &aFont, int32_t X, int32_t Y, const QString &aText,
                     int32_t aAngle)
{
    CanvasStateGuard guard(aCanvas);
    aCanvas.GetBrush().style = plat::Brush::bsClear;
    const QFont font = ppCreateRotatedFont(aFont, aAngle).ToQFont();
    QPainter &painter = aCanvas.Painter();
    painter.setFont(font);
    painter.setPen(plat::ToQColor(aFont.GetColor()));
    painter.setBackgroundMode(Qt::TransparentMode);
    painter.translate(X, Y);
    // On a y-down surface Qt turns positive angles clockwise, so the angle is negated to turn
    // counter-clockwise about (X, Y), which the translation made the origin.
    painter.rotate(-aAngle);
    // Drawing at the ascent puts the top of the text cell, not its baseline, at the turned origin.
    painter.drawText(0, QFontMetrics(font, painter.device()).ascent(), aFont.MapText(aText));
}
