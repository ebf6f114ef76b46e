// A drawing surface in device pixels with the font, pen and brush it draws with, over QPainter.
// Measuring (text width, height, tabbed extents) needs no painter and works on any canvas,
// including the scratch screen canvas that the report library measures on when no printer is
// given. Text justification spreads extra pixels over the blanks of the next text drawn, as
// fully justified report lines need.
#pragma once

#include "platform/graphics/Font.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPoint>
#include <QRect>
#include <memory>
#include <optional>

namespace plat {

class Bitmap;
class PdfSurface;
class PlainTextRuns;
class PlainTextWidths;

struct Pen {
    enum PenStyle { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame };
    Color color = clBlack;
    int width = 1; // device pixels
    PenStyle style = psSolid;
};

struct Brush {
    enum BrushStyle { bsSolid, bsClear };
    Color color = clWhite;
    BrushStyle style = bsSolid;
};

class Canvas {
public:
    // Draws on a device the caller keeps alive; measures at the given pixels per inch.
    Canvas(QPaintDevice *device, int pixelsPerInchX, int pixelsPerInchY);
    ~Canvas();
    Canvas(const Canvas &) = delete;
    Canvas &operator=(const Canvas &) = delete;

    // A canvas compatible with the screen (its pixels per inch), for measuring; owns its surface.
    static std::unique_ptr<Canvas> CreateScreenCanvas();

    int PixelsPerInchX() const { return FPixelsPerInchX; }
    int PixelsPerInchY() const { return FPixelsPerInchY; }

    const Font &GetFont() const { return FFont; }
    void SetFont(const Font &font);
    Pen &GetPen() { return FPen; }
    Brush &GetBrush() { return FBrush; }

    // Advance width of the text in pixels (justification included while it is set).
    int TextWidth(const QString &text) const;
    // Cell height (ascent plus descent) of the font in pixels; the same for every text.
    int TextHeight(const QString &text) const;
    QSize TextExtent(const QString &text) const { return {TextWidth(text), TextHeight(text)}; }
    // Width of a text whose tabs move to the given stops (pixels from the text's start). No stops:
    // every eight average character widths; one stop: every stop pixels; past the last of several
    // stops a tab advances to the next multiple of eight average character widths.
    int TabbedTextWidth(const QString &text, int tabCount, const int32_t *tabStops) const;

    // The next texts drawn (and measured) get extra pixels spread over their first breakCount
    // blanks; (0, 0) resets.
    void SetTextJustification(int extra, int breakCount);

    void TextOut(int x, int y, const QString &text);
    void TextRect(const QRect &clip, int x, int y, const QString &text);
    void FillRect(const QRect &rect);                  // with the brush, no outline
    void Rectangle(const QRect &rect);                 // outline with the pen, filled with the brush
    void MoveTo(int x, int y) { FPenPos = QPoint(x, y); }
    void LineTo(int x, int y);
    void StretchDraw(const QRect &rect, const Bitmap &bitmap);

    // The painter of the surface, begun on first use and ended with the canvas.
    QPainter &Painter();

private:
    int justifiedExtra(const QString &text) const;
    // Advance of text already mapped for the font, in pixels.
    int advance(const QString &mapped) const;
    // Draws at the cell top (x, y), clipped to the rectangle when one is given.
    void drawText(int x, int y, const QString &text, const QRect *clip);
    QPen qPen() const;

    QPaintDevice *FDevice;
    // The device when it is a PDF page: text is measured and written by the page itself.
    PdfSurface *FPdf;
    std::unique_ptr<QImage> FOwnedSurface;
    int FPixelsPerInchX;
    int FPixelsPerInchY;
    Font FFont;
    QFont FQFont;
    std::optional<QFontMetrics> FMetrics;
    // Plain texts measured without shaping, exactly as FMetrics measures them.
    std::shared_ptr<PlainTextWidths> FWidths;
    // Plain texts drawn on a bitmap without shaping, in the very pixels of the painter's drawText.
    std::shared_ptr<PlainTextRuns> FRuns;
    int FAscent = 0;
    int FDescent = 0;
    Pen FPen;
    Brush FBrush;
    QPoint FPenPos;
    int FJustifyExtra = 0;
    int FJustifyBreaks = 0;
    std::unique_ptr<QPainter> FPainter;
};

} // namespace plat
