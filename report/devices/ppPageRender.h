// One rendering of draw commands for every surface: a page's texts, lines, shapes and images turned
// into QPainter drawing on a canvas, at a zoom scale, with the paper placed at an offset. The
// screen devices draw each page into a bitmap through it; the PDF device draws into a PDF page
// through the same code, so what the preview shows is what the file holds.
//
// Geometry: a command's box in microns becomes pixels at the canvas's pixels per inch (rounded),
// then times the scale (rounded) plus the offset; the device rectangle is written back into the
// command (DrawLeft ... DrawBottom). Fonts follow one of two rules: a screen draws the font's
// screen height times the scale; a printing surface draws its point size at the surface's
// resolution. Text fitting makes up for the difference between the layout's metrics and the
// surface's.
// It belongs to report/devices: it uses the layers below it only.
#pragma once

#include "platform/graphics/Canvas.h"
#include "report/publish/ppDrwCmd.h"

#include <QPoint>
#include <QRect>
#include <QSize>
#include <functional>

class TppPage;
class TppDrawText;
class TppDrawLine;
class TppDrawShape;
class TppDrawImage;

class TppPageRender : public TppDrawDevice {
public:
    enum TppFontRule { frScreenHeight, frPointSize };

    // The canvas (and its surface) must outlive the render.
    TppPageRender(plat::Canvas &canvas, TppFontRule fontRule);

    double GetScale() const { return FScale; }
    void SetScale(double scale) { FScale = scale; }
    // Where the paper's top-left corner lies on the canvas, in pixels.
    QPoint GetOffset() const { return FOffset; }
    void SetOffset(QPoint offset) { FOffset = offset; }
    plat::Color GetPageColor() const { return FPageColor; }
    void SetPageColor(plat::Color color) { FPageColor = color; }

    // The page's paper in pixels at the scale (rounded); empty when it has no width or height.
    QSize ScaledPageSize(const TppPage &page) const;

    // Fills the paper with the page colour; false for a page without width or height.
    bool FillPaper(const TppPage &page);
    // Fills the paper and draws every command of the page that starts on
    // the paper, in order. A page without width or height draws nothing. BeforeCommand is told
    // of each command before it is drawn.
    void RenderPage(const TppPage &page);
    std::function<void(TppDrawCommand *)> BeforeCommand;

    // One command; answers whether it was drawn (false for a class it does not know, and for an
    // image without a picture).
    bool Draw(TppDrawCommand *aDrawCommand) override;
    bool DrawUpdateable(TppDrawCommand *aDrawCommand) override { return Draw(aDrawCommand); }

    // A length in microns as pixels on the canvas at the scale, without the offset.
    int32_t ScaledX(int32_t microns) const;
    int32_t ScaledY(int32_t microns) const;

private:
    void setDeviceRect(TppDrawCommand &command) const;
    void drawText(TppDrawText &text);
    void drawRotatedText(TppDrawText &text);
    void drawLine(TppDrawLine &line);
    void drawShape(TppDrawShape &shape);
    void drawImage(TppDrawImage &image);
    void drawBorder(const QRect &rect, const TppBorder &border);
    // The command's font as this surface draws it.
    plat::Font deviceFont(const plat::Font &font) const;
    void selectFont(const plat::Font &font);
    // Points to pixels at the scale, rounded, at least 1.
    int thickness(float points, int pixelsPerInch) const;

    plat::Canvas &FCanvas;
    TppFontRule FFontRule;
    double FScale = 1.0;
    QPoint FOffset;
    plat::Color FPageColor = plat::clWhite;
};
