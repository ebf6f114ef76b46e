// A PDF file as a QPainter surface: whatever a canvas draws on it (text, lines, rectangles,
// paths, images, gradients, clipping, rotation) becomes PDF page content written by the surface
// itself, text as real text in the font files Qt measured it with (found through fontconfig),
// embedded as subsets with their Unicode maps, so the file can be searched and its text selected.
//
// Coordinates are device pixels at the resolution given to the constructor, the paper's top-left
// corner at (0, 0); each page has its own paper size. Pages are streamed: a thread of the surface
// compresses and writes each finished page while the next one is drawn, at most a few pages
// behind, so memory does not grow with the number of pages; the fonts go into the file at Finish.
// The file or stream is written by that thread until Finish (or the surface's end): the caller
// leaves it alone meanwhile. A failed write shows at the next page or at Finish.
#pragma once

#include <QPaintDevice>
#include <QColor>
#include <QFont>
#include <QIODevice>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <memory>

namespace plat {

class PdfSurface : public QPaintDevice {
public:
    // Nothing is created until the first page starts.
    PdfSurface(const QString &fileName, int pixelsPerInch);
    // The file written into an open stream the caller owns (and closes after Finish).
    PdfSurface(QIODevice &stream, int pixelsPerInch);
    ~PdfSurface() override;
    PdfSurface(const PdfSurface &) = delete;
    PdfSurface &operator=(const PdfSurface &) = delete;

    // Document information written with the file; set before the first page.
    void SetTitle(const QString &title) { FTitle = title; }
    void SetCreator(const QString &creator) { FCreator = creator; }

    // Starts the next page, of the given paper size in points (the first one creates the file).
    // False when the file cannot be created or written; ErrorString says why.
    bool NewPage(const QSizeF &points);
    // Completes the file, after every painter on the surface has ended. False when writing
    // failed. A surface without pages leaves no file.
    bool Finish();
    QString ErrorString() const;
    int PageCount() const { return FPageCount; }

    // Text measured and written as the page places it, in device pixels, without the painter's
    // shaping: the glyphs of the face Qt chooses for the font, at its advances and kerning. Text
    // that needs more (a right-to-left or joining script, marks, characters the face lacks) is
    // ordered, shaped and falls back to other faces as the screen's painter does it. A
    // canvas on this surface measures and writes its upright texts through these; turned texts
    // go through the painter. DrawText ignores the painter's clip and transform: it clips to the
    // rectangle given, if any, and draws in the font's underline and strike-out.
    qreal TextAdvance(const QFont &font, const QString &text);
    void DrawText(const QPointF &baseline, const QString &text, const QFont &font, const QColor &color,
                  const QRectF *clip);

    QPaintEngine *paintEngine() const override;

protected:
    int metric(PaintDeviceMetric metric) const override;

private:
    class Engine;
    QString FFileName;
    QIODevice *FStream = nullptr;
    QString FTitle;
    QString FCreator;
    int FPixelsPerInch;
    QSizeF FPagePoints;
    int FPageCount = 0;
    std::unique_ptr<Engine> FEngine;
};

} // namespace plat
