// Measuring text laid out in a box, the one path every text-drawing component of the report
// library measures through (text components, and the check box's draw commands): the height of
// one line of the canvas's font, and the bounding size of a text broken into lines the way a
// box draws it.
#pragma once

#include "platform/graphics/Canvas.h"

#include <QSize>
#include <QString>

namespace plat {

// One line of the canvas's font: its cell height (ascent plus descent) plus the font's external
// leading, in the canvas's pixels.
int LineHeight(const Canvas &canvas);

// The size in pixels of the text drawn in a box `width` pixels wide with the canvas's font: lines
// end at every carriage return, line feed or pair of them; with `wordBreak` a line that does not
// fit is broken after its last blank that fits (a word wider than the box stays whole and widens
// the result); tabs advance to every eighth average character width; "&" is an ordinary
// character. The height is the line count times the cell height (an empty text is one line).
QSize MeasureTextRect(const Canvas &canvas, const QString &text, int width, bool wordBreak);

} // namespace plat
