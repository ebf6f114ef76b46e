// Drawing of plain Latin texts on a bitmap without the text engine. Qt's drawText itemises and
// shapes every text it draws, the larger part of drawing a report page on screen; a plain text
// (one PlainTextWidths measures without shaping) needs none of that: its glyphs are the face's
// glyphs for its characters, standing where the advances before them end. Such a text is drawn as
// one run of those glyphs through the same glyph cache drawText uses, so it gives the very pixels
// drawText gives; a text of blanks alone in a face whose blanks leave no ink is not drawn at all.
// Anything else (characters that need shaping, a face that shifts kerned glyphs, underlined or
// struck-out fonts, spacing, capitals, a painter that is not a bitmap's, or one turned, scaled,
// on a bitmap of another pixel ratio or laid out right to left) is left to the caller's drawText.
//
// One object belongs to one thread; it holds a glyph number per character of the plain block.
#pragma once

#include "platform/graphics/PlainTextWidths.h"

#include <QFont>
#include <QPainter>
#include <QPoint>
#include <QRawFont>
#include <QStringView>

#include <array>
#include <memory>

namespace plat {

class PlainTextRuns {
public:
    // For the font as Qt makes it (pixel size set), measured by `widths` (made for the same font).
    PlainTextRuns(const QFont &font, std::shared_ptr<PlainTextWidths> widths);

    // Draws the text with the painter's pen, its baseline starting at `origin`, as
    // painter.drawText(origin, text) would with this font; false, with nothing drawn, when the
    // text or the painter needs drawText.
    bool Draw(QPainter &painter, QPoint origin, QStringView text);

private:
    QRawFont FRaw;
    std::shared_ptr<PlainTextWidths> FWidths;
    bool FUsable = false;
    std::array<quint32, PlainTextWidths::kCount> FGlyphs{};
};

} // namespace plat
