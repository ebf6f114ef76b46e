// Rotated text as text commands with an Angle are drawn: a font record turned by the angle, and
// writing a text with it at a point without painting a background.
#pragma once

#include "platform/graphics/Canvas.h"

#include <QFont>
#include <QString>
#include <cstdint>

// A font as the drawing surface selects it: heights in device pixels (negative for the character
// height without internal leading), escapement and orientation in tenths of a degree
// counter-clockwise, weight 700 for bold and 0 for the surface's normal weight.
struct TppLogFont {
    int32_t Height = 0;
    int32_t Width = 0;
    int32_t Escapement = 0;
    int32_t Orientation = 0;
    int32_t Weight = 0;
    bool Italic = false;
    bool Underline = false;
    bool StrikeOut = false;
    int32_t CharSet = 0;
    int32_t OutPrecision = 0;
    int32_t ClipPrecision = 0;
    int32_t Quality = 0;
    QString FaceName;

    // The Qt font for the record (the face resolved through the substitutes, the height as the
    // pixel size).
    QFont ToQFont() const;
};

// The record of a font turned by an angle in degrees: height minus the point size times the
// font's pixels per inch over 72 (rounded to the nearest integer), width 0, escapement and
// orientation the angle in tenths, the default character set, bold, italic, underline and
// strike-out from the font's style.
TppLogFont ppCreateRotatedFont(const plat::Font &aFont, int32_t aAngle);

// Writes the text turned by the angle with its cell's top-left corner at (X, Y), in the font's
// colour and with no background; the canvas's brush style and drawing state are as they were
// afterwards, also when drawing fails.
void ppTextOutRotate(plat::Canvas &aCanvas, const plat::Font &aFont, int32_t X, int32_t Y, const QString &aText,
                     int32_t aAngle);
