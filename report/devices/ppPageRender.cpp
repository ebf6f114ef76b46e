/*
 * Turns a page's draw commands into QPainter drawing on a plat::Canvas. RenderPage fills the
 * paper, then has each command on the paper draw itself through this device. Draw picks a routine
 * by the command's dynamic type after setDeviceRect writes the command's pixel box: microns to
 * pixels (rounded), times FScale (rounded), plus FOffset. Text drawing fits the layout's lines
 * into that box by giving up leading and font height, then writes the font height, line pitch and
 * widest line back into the command. Borders and rules go through strokes, which paints a solid
 * axis-aligned set of strokes as one filled rectangle. The canvas's font and brush are shared
 * state that the drawing routines change as they go.
 */
#include "report/devices/ppPageRender.h"

#include "platform/graphics/Screen.h"
#include "platform/graphics/TextMeasure.h"
#include "report/devices/ppCanvasMetrics.h"
#include "report/devices/ppRotatedText.h"
#include "report/model/ppPlainText.h"
#include "report/publish/ppDeviceRegistry.h"
#include "report/publish/ppDrwCmdGraphic.h"
#include "report/publish/ppDrwCmdPage.h"
#include "report/publish/ppDrwCmdText.h"

#include <QPaintEngine>
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace {

// Rounds to the nearest integer in the current rounding mode; in the default mode halves go to the
// even neighbour, so 2.5 gives 2 and 3.5 gives 4. NaN and infinities give 0.
int32_t roundEven(double value)
{
    return std::isfinite(value) ? static_cast<int32_t>(std::nearbyint(value)) : 0;
}

// One unit smaller, toward zero, keeping the sign that says cell or character height.
int shrinkHeight(int height)
{
    // For example, 12 becomes 11 and -12 becomes -11. The sign is kept, so a character height
    // stays a character height.
    return height > 0 ? height - 1 : height + 1;
}

// A clear pen becomes Qt::NoPen, which strokes and drawShape then treat as "no outline". Any other
// style not listed here is drawn solid, and the width is in pixels.
QPen penOf(const plat::Pen &pen, int width)
{
    if (pen.style == plat::Pen::psClear)
        return QPen(Qt::NoPen);
    QPen q(plat::ToQColor(pen.color));
    q.setWidth(width);
    switch (pen.style) {
    case plat::Pen::psDash: q.setStyle(Qt::DashLine); break;
    case plat::Pen::psDot: q.setStyle(Qt::DotLine); break;
    case plat::Pen::psDashDot: q.setStyle(Qt::DashDotLine); break;
    case plat::Pen::psDashDotDot: q.setStyle(Qt::DashDotDotLine); break;
    default: q.setStyle(Qt::SolidLine); break;
    }
    return q;
}

// Draws `count` one-pixel strokes with the painter's pen side by side: the first from (x1, y1) to
// (x2, y2), both ends included, each next one moved by (dx, dy), a pixel at most. Solid strokes
// along an axis cover a rectangle and are drawn as one: a rule a few points thick on a fine
// surface (a PDF page at 1200 pixels per inch) is then one shape instead of a dozen strokes.
void strokes(QPainter &painter, int x1, int y1, int x2, int y2, int count, int dx, int dy)
{
    // Nothing is drawn for a zero or negative count, or for a clear pen.
    if (count <= 0 || painter.pen().style() == Qt::NoPen)
        return;
    // Only a solid pen may be filled: a dashed or dotted pattern would be lost in a filled
    // rectangle. Diagonal strokes always take the loop below.
    if (painter.pen().style() == Qt::SolidLine && (x1 == x2 || y1 == y2)) {
        // Example: a left border at x=10 from y=5 to 40, count 3, dx 1, has its last stroke at
        // x=12. For a right border dx is -1, so min and max below work in either direction.
        const int lastX1 = x1 + (count - 1) * dx, lastX2 = x2 + (count - 1) * dx;
        const int lastY1 = y1 + (count - 1) * dy, lastY2 = y2 + (count - 1) * dy;
        const QPoint topLeft(std::min({x1, x2, lastX1, lastX2}), std::min({y1, y2, lastY1, lastY2}));
        const QPoint bottomRight(std::max({x1, x2, lastX1, lastX2}), std::max({y1, y2, lastY1, lastY2}));
        // A QRect made from two corner points includes both of them, so strokes at x=10..12 give a
        // width of 3 pixels.
        QRectF covered = QRect(topLeft, bottomRight);
        // A one-pixel stroke on a vector surface (a PDF page, a printer) reaches half a pixel to
        // either side of its line; on a raster it fills its pixels.
        if (painter.paintEngine()->type() != QPaintEngine::Raster)
            covered.translate(-0.5, -0.5);
        painter.fillRect(covered, painter.pen().color());
        return;
    }
    // Each stroke is a separate one-pixel line, shifted k times by (dx, dy) from the first.
    for (int k = 0; k < count; ++k)
        painter.drawLine(x1 + k * dx, y1 + k * dy, x2 + k * dx, y2 + k * dy);
}

// C0 controls below U+0020, DEL, and the C1 range U+0080 to U+009F.
bool isControl(char16_t c)
{
    return c < 0x20 || (c >= 0x7F && c < 0xA0);
}

bool isLineBreak(char16_t c)
{
    // CR, LF, vertical tab, form feed, NEL, and the Unicode line and paragraph separators.
    return c == u'\r' || c == u'\n' || c == 0x0B || c == 0x0C || c == 0x85 || c == 0x2028 || c == 0x2029;
}

// Characters that steer text are never drawn as glyphs. Tabs stay, to move the text after them to
// the next tab stop. On one line a line break (CR LF as one) shows as a blank, as it separates
// words; the lines of a word-wrapped text are already broken. Other control characters are left
// out.
QString drawnText(const QString &text, bool oneLine)
{
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        // The CR of a CR LF pair is dropped, so the pair gives one blank: "a\r\nb" on one line
        // becomes "a b".
        if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            continue;
        if (isLineBreak(c)) {
            if (oneLine)
                result += QLatin1Char(' ');
        } else if (c == u'\t' || !isControl(c)) {
            result += text[i];
        }
    }
    return result;
}

} // namespace

// Only a reference to the canvas is kept; scale, offset and page colour start at their defaults.
TppPageRender::TppPageRender(plat::Canvas &canvas, TppFontRule fontRule) : FCanvas(canvas), FFontRule(fontRule) {}

int32_t TppPageRender::ScaledX(int32_t microns) const
{
    // Rounds twice, first to pixels and then at the scale, with the same steps as setDeviceRect.
    // Example: 118.1 pixels at scale 1.5 gives 118, then 177.
    const int32_t pixels = roundEven(TppCanvasMetrics(FCanvas).ToPixelsX(microns));
    return roundEven(pixels * FScale);
}

int32_t TppPageRender::ScaledY(int32_t microns) const
{
    const int32_t pixels = roundEven(TppCanvasMetrics(FCanvas).ToPixelsY(microns));
    return roundEven(pixels * FScale);
}

QSize TppPageRender::ScaledPageSize(const TppPage &page) const
{
    const TppPageDef def = page.GetPageDef();
    // A zero or negative width or height gives an empty size, so FillPaper returns false and
    // RenderPage draws nothing.
    if (def.mmWidth <= 0 || def.mmHeight <= 0)
        return {};
    return {ScaledX(def.mmWidth), ScaledY(def.mmHeight)};
}

bool TppPageRender::FillPaper(const TppPage &page)
{
    const QSize paper = ScaledPageSize(page);
    if (paper.isEmpty())
        return false;
    plat::Brush &brush = FCanvas.GetBrush();
    brush.style = plat::Brush::bsSolid;
    brush.color = FPageColor;
    // The paper is placed at FOffset. The canvas brush stays solid in the page colour afterwards.
    FCanvas.FillRect(QRect(FOffset, paper));
    return true;
}

void TppPageRender::RenderPage(const TppPage &page)
{
    if (!FillPaper(page))
        return;
    const TppPageDef def = page.GetPageDef();
    for (int i = 0; i < page.GetDrawCommandCount(); ++i) {
        TppDrawCommand *command = page.GetDrawCommandForIndex(i);
        // A command that starts beyond the paper is not drawn; one on its very edge is.
        if (command->GetLeft() > def.mmWidth || command->GetTop() > def.mmHeight)
            continue;
        // BeforeCommand is optional; an empty std::function is skipped.
        if (BeforeCommand)
            BeforeCommand(command);
        command->Draw(this);
    }
}

void TppPageRender::setDeviceRect(TppDrawCommand &command) const
{
    const TppCanvasMetrics metrics(FCanvas);
    // Right and bottom come from left+width and top+height, each converted on its own. Two boxes
    // that share an edge in microns therefore share it in pixels. Right and bottom end up as the
    // first pixel outside the box.
    auto place = [&](float pixels, int offset) { return roundEven(roundEven(pixels) * FScale) + offset; };
    const int32_t left = command.GetLeft();
    const int32_t top = command.GetTop();
    command.SetDrawLeft(place(metrics.ToPixelsX(left), FOffset.x()));
    command.SetDrawTop(place(metrics.ToPixelsY(top), FOffset.y()));
    command.SetDrawRight(place(metrics.ToPixelsX(left + command.GetWidth()), FOffset.x()));
    command.SetDrawBottom(place(metrics.ToPixelsY(top + command.GetHeight()), FOffset.y()));
}

bool TppPageRender::Draw(TppDrawCommand *aDrawCommand)
{
    // Text is tested first. A text with any nonzero angle takes the rotated path, which also
    // handles its own auto-size.
    if (auto *text = dynamic_cast<TppDrawText *>(aDrawCommand)) {
        setDeviceRect(*text);
        if (text->GetAngle() != 0)
            drawRotatedText(*text);
        else
            drawText(*text);
        return true;
    }
    if (auto *shape = dynamic_cast<TppDrawShape *>(aDrawCommand)) {
        setDeviceRect(*shape);
        drawShape(*shape);
        return true;
    }
    if (auto *line = dynamic_cast<TppDrawLine *>(aDrawCommand)) {
        setDeviceRect(*line);
        drawLine(*line);
        return true;
    }
    if (auto *image = dynamic_cast<TppDrawImage *>(aDrawCommand)) {
        // An image without a bitmap is reported as not drawn, and its device rectangle is not
        // written.
        if (!image->AsBitmap())
            return false;
        setDeviceRect(*image);
        drawImage(*image);
        return true;
    }
    return false;
}

plat::Font TppPageRender::deviceFont(const plat::Font &font) const
{
    plat::Font result = font;
    // Bitmap faces of the platform ("MS Sans Serif", "System") are drawn in their outline
    // stand-ins.
    result.SetName(TppDeviceSubstitutions::SubstituteFont(font.Name()));
    // Under frScreenHeight the height is scaled. A height that rounds to 0 becomes -1, the
    // smallest character height. Under frPointSize only the face name changes.
    if (FFontRule == frScreenHeight) {
        const int height = roundEven(font.Height() * FScale);
        result.SetHeight(height == 0 ? -1 : height);
    }
    return result;
}

void TppPageRender::selectFont(const plat::Font &font)
{
    // Switching fonts costs a font lookup: only when the font really differs.
    if (!(FCanvas.GetFont() == font))
        FCanvas.SetFont(font);
}

int TppPageRender::thickness(float points, int pixelsPerInch) const
{
    // Example: 1 pt at 300 pixels per inch and scale 1 gives 4.17, so 4. A quarter point at 96
    // pixels per inch gives 0.33, which rounds to 0 and is raised to 1.
    const double pixels = static_cast<double>(pixelsPerInch) * points / 72.0 * FScale;
    return std::max(1, roundEven(pixels));
}

void TppPageRender::drawBorder(const QRect &rect, const TppBorder &border)
{
    if (!border.GetVisible())
        return;
    // Left and right sides are as thick as the horizontal resolution gives; top and bottom use the
    // vertical resolution.
    const int across = thickness(border.GetWeight(), FCanvas.PixelsPerInchX());
    const int down = thickness(border.GetWeight(), FCanvas.PixelsPerInchY());
    plat::Pen pen;
    pen.color = border.GetColor();
    pen.style = border.GetStyle();
    QPainter &painter = FCanvas.Painter();
    painter.save();
    painter.setPen(penOf(pen, 1));
    // The QRect's right and bottom are inclusive, so each side starts on the rect's edge pixel and
    // grows inward (dx or dy of -1 for right and bottom).
    const int left = rect.left(), top = rect.top(), right = rect.right(), bottom = rect.bottom();
    if (border.Has(bpLeft))
        strokes(painter, left, top, left, bottom, across, 1, 0);
    if (border.Has(bpRight))
        strokes(painter, right, top, right, bottom, across, -1, 0);
    if (border.Has(bpTop))
        strokes(painter, left, top, right, top, down, 0, 1);
    if (border.Has(bpBottom))
        strokes(painter, left, bottom, right, bottom, down, 0, -1);
    painter.restore();
}

void TppPageRender::drawText(TppDrawText &text)
{
    const TppCanvasMetrics metrics(FCanvas);
    plat::Font font = deviceFont(text.Font());
    selectFont(font);

    // Device right and bottom are exclusive, so 1 is taken off each to get an inclusive QRect.
    QRect box(QPoint(text.GetDrawLeft(), text.GetDrawTop()), QPoint(text.GetDrawRight() - 1, text.GetDrawBottom() - 1));
    const bool wrapped = text.GetIsMultiLine();
    // One-line text is cleaned as a whole, with its line breaks turned into blanks. Wrapped lines
    // come from the layout and are cleaned one by one below.
    QStringList lines = wrapped ? text.GetWrappedText() : QStringList{drawnText(text.GetText(), true)};
    for (QString &line : lines) {
        // The end-of-paragraph marker is cut from the drawn copy. The layout's wrapped text keeps
        // it, so paragraph ends can still be found through source.
        if (line.endsWith(TppTextMarkups::EndOfParagraph))
            line.chop(TppTextMarkups::EndOfParagraph.size());
        if (wrapped)
            line = drawnText(line, false);
    }
    // For wrapped text this is the layout's own list with its markers; for one-line text it is the
    // drawn list.
    const QStringList &source = wrapped ? text.GetWrappedText() : lines;

    // Tab stops of a word-wrapped text, at most 100, in pixels at the scale.
    std::array<int32_t, 100> stops{};
    int32_t stopCount = 0;
    if (wrapped && text.GetHasTabStopPositions()) {
        // The stops are converted to printer pixels through the canvas metrics and then scaled, so
        // they match the scaled glyph widths.
        TppPlainText::ConvertTabStopPos(utPrinterPixels, text.GetTabStopPositions().mid(0, 100), stops, stopCount,
                                        &metrics);
        for (int32_t i = 0; i < stopCount; ++i)
            stops[static_cast<size_t>(i)] = roundEven(stops[static_cast<size_t>(i)] * FScale);
    }
    // A line with a tab is measured with the tab stops; any other line uses the plain text width.
    auto lineWidth = [&](const QString &line) {
        return line.contains(QLatin1Char('\t'))
            ? TppPlainText::GetTabbedTextWidth(FCanvas, line, stopCount, stops.data())
            : FCanvas.TextWidth(line);
    };

    // Wrapped text takes its leading from the command, in microns converted like geometry.
    // One-line text takes the canvas's line height minus its text height.
    int leading = wrapped ? roundEven(roundEven(metrics.ToPixelsY(text.GetLeading())) * FScale)
                          : plat::LineHeight(FCanvas) - FCanvas.TextHeight(QString());
    // The pitch is never below 1 pixel, even with a zero-height font.
    auto pitchOf = [&] { return std::max(1, FCanvas.TextHeight(QString()) + leading); };
    int pitch = pitchOf();
    int drawn = static_cast<int>(lines.size());

    if (wrapped && !lines.isEmpty()) {
        // The surface's font may be wider than the layout's: a line that does not fit makes the
        // font one unit smaller for the lines after it.
        for (const QString &line : lines)
            if (lineWidth(line) > box.width() && std::abs(font.Height()) > 1) {
                font.SetHeight(shrinkHeight(font.Height()));
                FCanvas.SetFont(font);
            }
        pitch = pitchOf();
        const int n = static_cast<int>(lines.size());
        auto fitted = [&] { return roundEven(static_cast<double>(box.height()) / n); };
        const int expected = fitted();
        // If the pitch is within 10% of an even share of the box, it snaps to that share so the
        // lines fill the box. Example: a 200-pixel box with 10 lines gives 20; a pitch of 19 is 1
        // away, within 1.9, so the pitch becomes 20.
        if (std::abs(expected - pitch) <= 0.1 * pitch) {
            pitch = expected;
        } else {
            // Too tall for the box: give up leading first, then font height, a pixel at a time.
            while (fitted() < pitch && std::abs(font.Height()) > 1) {
                if (leading > 0) {
                    --leading;
                } else {
                    font.SetHeight(shrinkHeight(font.Height()));
                    FCanvas.SetFont(font);
                }
                pitch = pitchOf();
            }
            // Still too tall: the number of lines is cut. Example: box 100, pitch 30 gives
            // round(3.33) + 1 = 4, capped at the line count.
            if (fitted() < pitch)
                drawn = std::min(n, roundEven(static_cast<double>(box.height()) / pitch) + 1);
        }
    }

    const TppBorder &border = text.Border();
    const bool bordered = border.GetVisible();
    // The same thickness drawBorder uses, so the text is kept clear of each border side that is
    // drawn.
    const int borderX = bordered ? thickness(border.GetWeight(), FCanvas.PixelsPerInchX()) : 0;
    const int borderY = bordered ? thickness(border.GetWeight(), FCanvas.PixelsPerInchY()) : 0;
    const int insetLeft = bordered && border.Has(bpLeft) ? borderX : 0;
    const int insetRight = bordered && border.Has(bpRight) ? borderX : 0;
    const int insetTop = bordered && border.Has(bpTop) ? borderY : 0;
    const int insetBottom = bordered && border.Has(bpBottom) ? borderY : 0;
    // Word-wrapped text keeps half a millimetre off a bordered side.
    const int wrapGap = wrapped ? roundEven(roundEven(metrics.ToPixelsX(500)) * FScale) : 0;
    const int textLeftInset = insetLeft + (insetLeft ? wrapGap : 0);
    const int textRightInset = insetRight + (insetRight ? wrapGap : 0);

    // Each line is measured once in its final font: shaping a text is the dear part of drawing it.
    std::vector<int> widths(static_cast<size_t>(std::max(drawn, 0)));
    int widest = 0;
    for (int i = 0; i < drawn; ++i) {
        widths[static_cast<size_t>(i)] = lineWidth(lines[i]);
        widest = std::max(widest, widths[static_cast<size_t>(i)]);
    }

    const TppTextAlignment alignment = text.GetTextAlignment();
    // With auto-size the box takes the widest line plus the side insets. Right-justified text
    // keeps the right edge and centred text keeps the centre. Example: left 100, width 200, needed
    // 120, centred gives left 140.
    if (text.GetAutoSize()) {
        const int width = widest + insetLeft + insetRight;
        if (alignment == taRightJustified)
            box.setLeft(box.right() + 1 - width);
        else if (alignment == taCentered)
            box.setLeft(box.left() + (box.width() - width) / 2);
        box.setWidth(width);
    }

    // Opaque text fills the whole box, after any auto-size change, in the command's colour.
    if (!text.GetTransparent()) {
        plat::Brush &brush = FCanvas.GetBrush();
        brush.style = plat::Brush::bsSolid;
        brush.color = text.GetColor();
        FCanvas.FillRect(box);
    }
    // Whether or not the box was filled, the canvas brush is clear from here on.
    FCanvas.GetBrush().style = plat::Brush::bsClear;

    // A line drawn at (x, y), clipped to the rectangle when one is given. A tab is no glyph: each
    // piece after one starts where the tabbed width of the text before it ends.
    auto textOut = [&](int x, int y, const QString &line, const QRect *clip) {
        // Example: for "a\tb\tc", b starts at the tabbed width of "a\t" and c at the tabbed width
        // of "a\tb\t".
        const QStringList pieces = line.split(QLatin1Char('\t'));
        QString before;
        for (qsizetype p = 0; p < pieces.size(); ++p) {
            if (p > 0)
                before += QLatin1Char('\t');
            const int at = p == 0 ? 0 : TppPlainText::GetTabbedTextWidth(FCanvas, before, stopCount, stops.data());
            if (clip)
                FCanvas.TextRect(*clip, x + at, y, pieces[p]);
            else
                FCanvas.TextOut(x + at, y, pieces[p]);
            before += pieces[p];
        }
    };

    const int top = box.top() + insetTop;
    if (!wrapped) {
        // One-line text always has exactly one entry in lines and widths.
        const QString &line = lines.constFirst();
        const int width = widths.front();
        int x = box.left() + insetLeft;
        if (alignment == taRightJustified)
            x = box.right() + 1 - insetRight - width;
        else if (alignment == taCentered)
            x = box.left() + (box.width() - width) / 2;
        // Clipping costs a clip path per text on a PDF page: only a text that overflows its box
        // is clipped.
        const bool fits = x >= box.left() && x + width <= box.right() + 1
            && top + FCanvas.TextHeight(QString()) <= box.bottom() + 1;
        // Auto-sized text is never clipped, since its box was just sized to the text.
        textOut(x, top, line, text.GetAutoSize() || fits ? nullptr : &box);
    } else {
        const int left = box.left() + textLeftInset;
        const int right = box.right() + 1 - textRightInset;
        for (int i = 0; i < drawn; ++i) {
            QString line = lines[i];
            const int y = top + i * pitch;
            // A line ends its paragraph when the layout marked it, or when it is the last line.
            const bool lastOfParagraph = source[i].endsWith(TppTextMarkups::EndOfParagraph) || i == lines.size() - 1;
            // Full justification stretches every line except paragraph ends. A last line is
            // stretched only when forced, and only if it has a blank to stretch.
            const bool justify = alignment == taFullJustified
                && (!lastOfParagraph || (text.GetForceJustifyLastLine() && line.contains(QLatin1Char(' '))));
            if (justify) {
                // The justification set here applies only to the next TextOut and is reset to 0, 0
                // right after, so later text is not stretched.
                TppPlainText::SetCanvasToJustify(FCanvas, QRect(QPoint(left, y), QPoint(right - 1, y + pitch - 1)), line,
                                                 stopCount, stops.data());
                FCanvas.TextOut(left, y, line);
                FCanvas.SetTextJustification(0, 0);
                continue;
            }
            const int width = widths[static_cast<size_t>(i)];
            int x = left;
            if (alignment == taRightJustified)
                x = right - width;
            else if (alignment == taCentered)
                x = left + roundEven((right - left - width) / 2.0 - 0.5);
            textOut(x, y, line, nullptr);
        }
    }

    if (text.GetAutoSize()) {
        // Example: top 50, 3 lines at pitch 20, insets 2 and 2 give an inclusive bottom of 113, so
        // DrawBottom becomes 114. DrawTop is not changed.
        box.setBottom(box.top() + drawn * pitch + insetTop + insetBottom - 1);
        text.SetDrawLeft(box.left());
        text.SetDrawRight(box.right() + 1);
        text.SetDrawBottom(box.bottom() + 1);
    }
    // The font height after fitting is written back. Pitch and widest line go back to microns by
    // dividing out the scale, so the layout can compare them with its own measures.
    text.SetDeviceFontHeight(font.Height());
    text.SetDeviceLineHeight(metrics.ToMicronsY(roundEven(pitch / FScale)));
    text.SetDeviceLineWidth(metrics.ToMicronsX(roundEven(widest / FScale)));
    // The border is drawn last, over the fill and the text.
    drawBorder(box, border);
}

void TppPageRender::drawRotatedText(TppDrawText &text)
{
    // Turned text has no tab stops: a tab is a blank there.
    const QString content = drawnText(text.GetText(), true).replace(QLatin1Char('\t'), QLatin1Char(' '));
    if (content.isEmpty())
        return;
    const TppCanvasMetrics metrics(FCanvas);
    const plat::Font font = deviceFont(text.Font());
    selectFont(font);

    // Right and bottom stay exclusive here; inside, below, makes them inclusive.
    QRect rect(QPoint(text.GetDrawLeft(), text.GetDrawTop()), QPoint(text.GetDrawRight(), text.GetDrawBottom()));
    // Here the pixel value is truncated toward zero before scaling, not rounded.
    auto toPixelsX = [&](int32_t microns) { return roundEven(static_cast<int32_t>(metrics.ToPixelsX(microns)) * FScale); };
    auto toPixelsY = [&](int32_t microns) { return roundEven(static_cast<int32_t>(metrics.ToPixelsY(microns)) * FScale); };

    const int32_t angle = text.GetAngle();
    const TAlignment alignment = text.GetAlignment();
    // The origin is in microns within the box. Auto-size uses the origin stored in the command;
    // otherwise it is computed from the layout size, angle, alignment and border.
    const QPoint origin = text.GetAutoSize()
        ? text.GetRotatedOrigin()
        : TppRotatedText::CalcRotatedOrigin(FCanvas, content, text.Font(), text.GetWidth(), text.GetHeight(), angle,
                                            false, alignment, &text.Border());
    QPoint start(rect.left() + toPixelsX(origin.x()), rect.top() + toPixelsY(origin.y()));

    if (text.GetAutoSize()) {
        // The bounds the turned text needs, in microns, computed without a border.
        const TppRotatedBounds needed = TppRotatedText::CalcRotatedTextBounds(
            FCanvas, content, text.Font(), 0, 0, text.GetWidth(), text.GetHeight(), angle, true, alignment, nullptr);
        const int width = toPixelsX(needed.Width);
        const int height = toPixelsY(needed.Height);
        // Exclusive right minus left gives the box's width in pixels.
        const int oldWidth = rect.right() - rect.left();
        const int oldHeight = rect.bottom() - rect.top();
        if (width != oldWidth || height != oldHeight) {
            // The box is resized for the new size, and the start point is moved by how much the
            // height and width grew or shrank.
            rect = TppRotatedText::AdjustAutoRect(angle, alignment, rect.left(), rect.top(), width, height, oldWidth,
                                                  oldHeight);
            start = TppRotatedText::AdjustRotatedText(start, angle, alignment, height - oldHeight, width - oldWidth);
        }
    }
    // The device rectangle holds right and bottom as the first pixel outside.
    const QRect inside(rect.topLeft(), QPoint(rect.right() - 1, rect.bottom() - 1));

    if (!text.GetTransparent()) {
        plat::Brush &brush = FCanvas.GetBrush();
        brush.style = plat::Brush::bsSolid;
        brush.color = text.GetColor();
        FCanvas.FillRect(inside);
    }
    const TppBorder &border = text.Border();
    if (border.GetVisible()) {
        // Under frScreenHeight the border's screen weight is used unscaled; otherwise its points
        // are converted at the surface's resolution, also without the scale.
        const int weightX = FFontRule == frScreenHeight
            ? border.GetSPWeight()
            : roundEven(FCanvas.PixelsPerInchX() * static_cast<double>(border.GetWeight()) / 72.0);
        const int weightY = FFontRule == frScreenHeight
            ? border.GetSPWeight()
            : roundEven(FCanvas.PixelsPerInchY() * static_cast<double>(border.GetWeight()) / 72.0);
        // The start point moves off the border by the weights just computed.
        start = TppRotatedText::AdjustForBorder(border, angle, start, weightX, weightY);
    }
    TppRotatedText::TextOutRotate(FCanvas, font, inside, start.x(), start.y(), angle, content);

    // Writes the possibly resized box back with exclusive right and bottom, so auto-size changes
    // reach the command.
    text.SetDrawLeft(rect.left());
    text.SetDrawTop(rect.top());
    text.SetDrawRight(rect.right());
    text.SetDrawBottom(rect.bottom());
    text.SetDeviceFontHeight(font.Height());
    // Line height and width are the command's own micron size, not measured values.
    text.SetDeviceLineHeight(text.GetHeight());
    text.SetDeviceLineWidth(text.GetWidth());
    drawBorder(inside, border);
}

void TppPageRender::drawLine(TppDrawLine &line)
{
    // Thickness across the line: vertical lines use the horizontal resolution, and the others the
    // vertical one.
    const int n = thickness(line.GetWeight(), line.GetLinePosition() == lpLeft || line.GetLinePosition() == lpRight
                                                  ? FCanvas.PixelsPerInchX()
                                                  : FCanvas.PixelsPerInchY());
    int left = line.GetDrawLeft();
    int top = line.GetDrawTop();
    int right = line.GetDrawRight();
    int bottom = line.GetDrawBottom();
    // Bottom and right lines start on the last pixel inside the box and grow inward.
    if (line.GetLinePosition() == lpBottom)
        --bottom;
    if (line.GetLinePosition() == lpRight)
        --right;
    QPainter &painter = FCanvas.Painter();
    painter.save();
    painter.setPen(penOf(line.Pen(), 1));
    // A double line draws a second set starting 2n pixels in, leaving a gap of n. Example: n=2
    // gives strokes at offsets 0, 1 and 4, 5.
    const int sets = line.GetLineStyle() == lsDouble ? 2 : 1;
    for (int set = 0; set < sets; ++set) {
        const int in = set * 2 * n;
        switch (line.GetLinePosition()) {
        case lpTop: strokes(painter, left, top + in, right - 1, top + in, n, 0, 1); break;
        case lpBottom: strokes(painter, left, bottom - in, right - 1, bottom - in, n, 0, -1); break;
        case lpLeft: strokes(painter, left + in, top, left + in, bottom - 1, n, 1, 0); break;
        case lpRight: strokes(painter, right - in, top, right - in, bottom - 1, n, -1, 0); break;
        // Diagonal lines shift each stroke sideways by one pixel, and their ends reach the
        // exclusive right and bottom. Not being along an axis, they are drawn line by line.
        case lpDiagLeft: strokes(painter, left + in, top, right + in, bottom, n, 1, 0); break;
        case lpDiagRight: strokes(painter, right - in, top, left - in, bottom, n, -1, 0); break;
        }
    }
    painter.restore();
}

void TppPageRender::drawShape(TppDrawShape &shape)
{
    const QRect rect(QPoint(shape.GetDrawLeft(), shape.GetDrawTop()),
                     QPoint(shape.GetDrawRight() - 1, shape.GetDrawBottom() - 1));
    // Corner sizes in microns are converted like geometry: pixels rounded, then scaled and
    // rounded.
    const QPoint corner(roundEven(roundEven(TppCanvasMetrics(FCanvas).ToPixelsX(shape.GetXCornerRound())) * FScale),
                        roundEven(roundEven(TppCanvasMetrics(FCanvas).ToPixelsY(shape.GetYCornerRound())) * FScale));
    // A gradient paints first, and the plain brush fill below is then skipped.
    if (shape.Gradient().GetStyle() != gsNone)
        TppGradient::FillGradient(FCanvas, shape.Gradient(), shape.GetShapeType(), rect, corner);

    QPainter &painter = FCanvas.Painter();
    painter.save();
    // The pen width is scaled and rounded, at least 1.
    const int width = roundEven(shape.Pen().width * FScale);
    QPen pen = penOf(shape.Pen(), std::max(1, width));
    // The outline lies inside the box, as the layout measured it.
    const int inset = pen.style() == Qt::NoPen ? 0 : pen.width() / 2;
    painter.setPen(pen);
    const bool filled = shape.Brush().style != plat::Brush::bsClear && shape.Gradient().GetStyle() == gsNone;
    painter.setBrush(filled ? QBrush(plat::ToQColor(shape.Brush().color)) : QBrush(Qt::NoBrush));
    // A painter's outline reaches one pixel past the rectangle's right and bottom edges; without an
    // outline the fill covers the rectangle exactly.
    const QRect outline = pen.style() == Qt::NoPen ? rect : rect.adjusted(inset, inset, -inset - 1, -inset - 1);
    switch (shape.GetShapeType()) {
    case stRoundRect:
    // The corner sizes are halved to give the painter's x and y radii.
    case stRoundSquare: painter.drawRoundedRect(outline, corner.x() / 2.0, corner.y() / 2.0); break;
    case stEllipse:
    case stCircle: painter.drawEllipse(outline); break;
    default: painter.drawRect(outline); break;
    }
    painter.restore();
}

void TppPageRender::drawImage(TppDrawImage &image)
{
    // Draw calls this only after checking that the bitmap exists.
    const QImage &picture = *image.AsBitmap();
    const QRect box(QPoint(image.GetDrawLeft(), image.GetDrawTop()),
                    QPoint(image.GetDrawRight() - 1, image.GetDrawBottom() - 1));
    QSize size;
    if (image.GetStretch()) {
        size = box.size();
        if (image.GetMaintainAspectRatio()) {
            // The smaller ratio keeps the whole picture in the box. Example: box 200x100 and
            // picture 400x100 give ratios 0.5 and 1, so 0.5 and a 200x50 image.
            const double ratio = std::min(static_cast<double>(box.width()) / picture.width(),
                                          static_cast<double>(box.height()) / picture.height());
            size = QSize(roundEven(picture.width() * ratio), roundEven(picture.height() * ratio));
        }
    } else {
        // A picture's pixels are screen pixels: on a finer surface they cover as much paper.
        const double perPixelX = FCanvas.PixelsPerInchX() / static_cast<double>(plat::ScreenPixelsPerInch()) * FScale;
        const double perPixelY = FCanvas.PixelsPerInchY() / static_cast<double>(plat::ScreenPixelsPerInch()) * FScale;
        size = QSize(roundEven(picture.width() * perPixelX), roundEven(picture.height() * perPixelY));
    }
    int x = box.left();
    int y = box.top();
    // A picture larger than the box gets a negative shift and is cut by the clip below.
    if (image.GetAlignHorizontal() == ahCenter)
        x += (box.width() - size.width()) / 2;
    else if (image.GetAlignHorizontal() == ahRight)
        x += box.width() - size.width();
    if (image.GetAlignVertical() == avCenter)
        y += (box.height() - size.height()) / 2;
    else if (image.GetAlignVertical() == avBottom)
        y += box.height() - size.height();

    QPainter &painter = FCanvas.Painter();
    painter.save();
    painter.setClipRect(box);
    // A transparent image is ANDed with what lies beneath, so its white pixels leave the
    // background showing. Where the engine lacks raster operations, it is drawn normally.
    if (image.GetTransparent() && painter.paintEngine()->hasFeature(QPaintEngine::RasterOpModes))
        painter.setCompositionMode(QPainter::RasterOp_SourceAndDestination);
    painter.drawImage(QRect(QPoint(x, y), size), picture);
    painter.restore();
    // The border is drawn after restore, so the image's clip does not cut it.
    drawBorder(box, image.Border());
}
