// Layout of a text turned by an angle inside a box: how much of the turned baseline fits, where
// the text's start point lies for each quadrant of the angle and each alignment, how large an
// upright box an auto-sized turned text needs, and writing it clipped to its box. The devices
// draw every turned text through it, and the text components take their stored origin and their
// auto-sized bounds from it. All operations are stateless.
//
// Angles are whole degrees counter-clockwise (0 to 359). Quadrants: first 1 to 90, second 91 to
// 180, third 181 to 270, fourth any other value; the start point counts 0 as first. Apart from the
// device-pixel operations (AdjustAutoRect, AdjustRotatedText, TextOutRotate, the border shift) all
// lengths are microns. The start point of a text is the top-left corner of its unrotated cell,
// turned with the text.
// It belongs to report/devices: it uses the layers below it only.
#pragma once

#include "platform/graphics/Canvas.h"
#include "report/publish/ppDrwCmdTypes.h"

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <cstdint>
#include <optional>

struct TppRotateInfoRec {
    int32_t UserBoxWidth = 0;  // the box the text is laid out in
    int32_t UserBoxHeight = 0;
    int32_t TextBoxWidth = 0;  // length of the usable turned baseline
    int32_t TextBoxHeight = 0; // the text height
    int32_t AutoBoxWidth = 0;  // the upright box the turned text occupies
    int32_t AutoBoxHeight = 0;
    double Ah = 0; // vertical extent of the text height: h * cos
    double Oh = 0; // vertical component of the usable baseline (signed)
    double Aw = 0; // horizontal component of the usable baseline (signed)
    double Ow = 0; // horizontal extent of the text height: h * sin
    double ProportionX = 0; // |Aw| / TextBoxWidth: the baseline's direction
    double ProportionY = 0; // |Oh| / TextBoxWidth
};

// A rectangle given as left, top, width and height.
struct TppRotatedBounds {
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Width = 0;
    int32_t Height = 0;
    bool operator==(const TppRotatedBounds &) const = default;
};

class TppRotatedText {
public:
    TppRotatedText() = delete;

    // 1 to 4; with zeroIsFirst an angle of 0 counts as first, otherwise as fourth.
    static int Quadrant(int32_t angle, bool zeroIsFirst);

    // The unrotated extent (width, height) in microns of the text written with the font turned by
    // the angle on the canvas: lines end at line breaks, tabs are expanded, "&" is an ordinary
    // character. The canvas's font is as it was afterwards, also on error.
    static QSize CalcTextSize(plat::Canvas &canvas, const QString &text, const plat::Font &font, int32_t angle);

    // The layout of a w x h text in a W x H box at the angle (radians). With autoSize the whole
    // text lies along the baseline and the user box becomes the upright box it needs (plus twice
    // a visible border's weight); otherwise the baseline is fitted into the box.
    static TppRotateInfoRec CalcRotateInfo(double angleRadians, int32_t boxWidth, int32_t boxHeight,
                                           int32_t textWidth, int32_t textHeight, bool autoSize,
                                           const TppBorder *border);

    // The start point of a text of the given size laid out by info, the box at offset.
    static QPoint CalcRotatedTextPos(int32_t angle, QSize textSize, QPoint offset, const TppRotateInfoRec &info,
                                     TAlignment alignment);

    // The upright box an auto-sized text needs, kept at the corner its alignment holds still.
    static TppRotatedBounds CalcAlignmentRect(int32_t angle, int32_t boxWidth, int32_t boxHeight, QPoint offset,
                                              TAlignment alignment, const TppRotateInfoRec &info);

    // The start point relative to the box's top-left corner.
    static QPoint CalcRotatedOrigin(plat::Canvas &canvas, const QString &text, const plat::Font &font, int32_t width,
                                    int32_t height, int32_t angle, bool autoSize, TAlignment alignment,
                                    const TppBorder *border);

    // The box a text component takes: without autoSize its own box, with it the upright box the
    // turned text needs.
    static TppRotatedBounds CalcRotatedTextBounds(plat::Canvas &canvas, const QString &text, const plat::Font &font,
                                                  int32_t left, int32_t top, int32_t width, int32_t height,
                                                  int32_t angle, bool autoSize, TAlignment alignment,
                                                  const TppBorder *border);

    // The device rectangle (pixels) of an auto-sized text grown from oldWidth x oldHeight to
    // newWidth x newHeight, moved so that the corner its alignment holds stays in place.
    static QRect AdjustAutoRect(int32_t angle, TAlignment alignment, int32_t left, int32_t top, int32_t newWidth,
                                int32_t newHeight, int32_t oldWidth, int32_t oldHeight);

    // The start point (pixels) of a right-aligned or centred text moved along with its box's
    // growth; a left-aligned start point stays.
    static QPoint AdjustRotatedText(QPoint start, int32_t angle, TAlignment alignment, int32_t heightChange,
                                    int32_t widthChange);

    // Writes the text with the font turned by the angle, its start point at (x, y), clipped to
    // clip, without background; the canvas's brush style and drawing state are as they were
    // afterwards, also when drawing fails.
    static void TextOutRotate(plat::Canvas &canvas, const plat::Font &font, const QRect &clip, int32_t x, int32_t y,
                              int32_t angle, const QString &text);

    // The start point (pixels) moved inside a visible border on the sides the text starts from.
    // weightX and weightY are the border's weight in pixels per axis.
    static QPoint AdjustForBorder(const TppBorder &border, int32_t angle, QPoint start, int32_t weightX,
                                  int32_t weightY);
};
