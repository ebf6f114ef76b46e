// The vocabulary of draw commands and pages: the enumerations their fields hold (also used by the
// components that fill them), the border and gradient that text and shape commands carry by
// value, and the names the stored form writes for each enumeration. Pens, brushes, fonts,
// borders and gradients are registered here as the stored sub-objects of commands and components.
#pragma once

#include "platform/graphics/Canvas.h"

#include <QPoint>
#include <QRect>
#include <QStringList>
#include <cstdint>
#include <functional>

// The kind of band that holds a component; stored as the integer BandType of every component,
// so the codes are fixed.
enum TppBandType : int32_t {
    btHeader = 0,
    btTitle = 1,
    btColumnHeader = 2,
    btGroupHeader = 3,
    btDetail = 4,
    btGroupFooter = 5,
    btColumnFooter = 6,
    btSummary = 7,
    btFooter = 8,
    btPageStyle = 9,
    btNotKnown = 10,
};

// Whether a report counts its pages in a first pass before drawing them; a page records it.
enum TppPassSettingType : int32_t { psOnePass = 0, psTwoPass = 1 };

enum TppVarType : int32_t {
    vtDate = 0,
    vtDateTime = 1,
    vtDocumentName = 2,
    vtPrintDateTime = 3,
    vtPageCount = 4,
    vtPageSet = 5,
    vtPageSetDesc = 6,
    vtPageNo = 7,
    vtPageNoDesc = 8,
    vtTime = 9,
    vtCopyNo = 10,
    vtCopyNoDesc = 11,
    vtSearchDesc = 12,
};
QStringList ppVarTypeNames();

// What the older calculated-value component shows.
enum TppCalcType : int32_t {
    ctDate = 0,
    ctDateTime = 1,
    ctPrintDateTime = 2,
    ctPageCount = 3,
    ctPageSet = 4,
    ctPageSetDesc = 5,
    ctPageNo = 6,
    ctPageNoDesc = 7,
    ctTime = 8,
    ctCustom = 9,
};
QStringList ppCalcTypeNames();

enum TppAlignHorizontalType : int32_t { ahLeft = 0, ahCenter = 1, ahRight = 2 };
enum TppAlignVerticalType : int32_t { avTop = 0, avCenter = 1, avBottom = 2 };

// The older alignment, kept paired with TppTextAlignment.
enum TAlignment : int32_t { taLeftJustify = 0, taRightJustify = 1, taCenter = 2 };

enum TppBorderPositionType : int32_t { bpLeft = 0, bpTop = 1, bpRight = 2, bpBottom = 3 };
// A set of TppBorderPositionType, bit n for value n.
using TppBorderPositions = uint32_t;
inline constexpr TppBorderPositions ppBorderPosition(TppBorderPositionType p) { return TppBorderPositions(1) << p; }
inline constexpr TppBorderPositions ppAllBorderPositions = 0xF;

// The lines drawn along the sides of a text's box. Each setter tells the owner through OnChange.
class TppBorder {
public:
    TppBorderPositions GetBorderPositions() const { return FBorderPositions; }
    // Also makes the border visible exactly when the new set is not empty, and remembers the
    // previous set.
    void SetBorderPositions(TppBorderPositions positions);
    TppBorderPositions GetPreviousPositions() const { return FPreviousPositions; }
    plat::Color GetColor() const { return FColor; }
    void SetColor(plat::Color color);
    plat::Pen::PenStyle GetStyle() const { return FStyle; }
    void SetStyle(plat::Pen::PenStyle style);
    bool GetVisible() const { return FVisible; }
    void SetVisible(bool visible);
    // Points.
    float GetWeight() const { return FWeight; }
    void SetWeight(float weight);
    // True sets all four positions; false does nothing.
    void SetAll(bool value);
    // True clears every position; false does nothing.
    void SetNone(bool value);
    bool Has(TppBorderPositionType position) const { return FBorderPositions & ppBorderPosition(position); }

    // The weight in microns and in screen pixels (at least 1).
    int32_t GetMMWeight() const;
    int32_t GetSPWeight() const;
    // Positions, colour, style, visibility and weight all equal.
    bool EqualTo(const TppBorder &other) const;
    // Copies the values (one change notice); the owner's handler stays.
    void Assign(const TppBorder &source);

    // Draws the border's lines inside the rectangle (device pixels, right and bottom inclusive):
    // k single-pixel lines per side present, k the weight at the canvas's pixels per inch in
    // that direction, rounded and at least 1.
    static void DrawBorder(plat::Canvas &canvas, const QRect &rect, const TppBorder &border);

    std::function<void()> OnChange;

private:
    void changed();

    TppBorderPositions FBorderPositions = 0;
    TppBorderPositions FPreviousPositions = 0;
    plat::Color FColor = plat::clBlack;
    plat::Pen::PenStyle FStyle = plat::Pen::psSolid;
    bool FVisible = false;
    float FWeight = 0;
};

enum TppGradientStyle : int32_t { gsNone = 0, gsHorizontal = 1, gsVertical = 2 };
enum TShapeType : int32_t { stRectangle = 0, stSquare = 1, stRoundRect = 2, stRoundSquare = 3, stEllipse = 4, stCircle = 5 };
enum TppLinePositionType : int32_t { lpTop = 0, lpBottom = 1, lpLeft = 2, lpRight = 3, lpDiagLeft = 4, lpDiagRight = 5 };
enum TppLineStyleType : int32_t { lsSingle = 0, lsDouble = 1 };

// A linear blend from StartColor to EndColor (left to right for gsHorizontal, top to bottom for
// gsVertical); gsNone paints nothing. Each setter tells the owner through OnChange.
class TppGradient {
public:
    plat::Color GetStartColor() const { return FStartColor; }
    plat::Color GetEndColor() const { return FEndColor; }
    TppGradientStyle GetStyle() const { return FStyle; }
    void SetStartColor(plat::Color color);
    void SetEndColor(plat::Color color);
    void SetStyle(TppGradientStyle style);
    // Copies the values (one change notice); the owner's handler stays.
    void Assign(const TppGradient &source);
    // Style, start and end colour equal.
    bool operator==(const TppGradient &other) const
    {
        return FStyle == other.FStyle && FStartColor == other.FStartColor && FEndColor == other.FEndColor;
    }

    // Paints the blend inside the outline of the shape type (rectangle for stRectangle and
    // stSquare, rounded with the corner size for stRoundRect and stRoundSquare, ellipse for
    // stEllipse and stCircle); the canvas brush is made clear and the clipping removed after.
    static void FillGradient(plat::Canvas &canvas, const TppGradient &gradient, TShapeType shapeType, const QRect &rect,
                             QPoint cornerSize);
    static void FillGradient(plat::Canvas &canvas, const TppGradient &gradient, const QRect &rect)
    {
        FillGradient(canvas, gradient, stRectangle, rect, QPoint());
    }

    std::function<void()> OnChange;

private:
    void changed();

    plat::Color FStartColor = plat::clWhite;
    plat::Color FEndColor = plat::clWhite;
    TppGradientStyle FStyle = gsNone;
};

// Enumeration names in the stored form, by ordinal.
QStringList ppPenStyleNames();
QStringList ppShapeTypeNames();
QStringList ppLinePositionNames();
QStringList ppLineStyleNames();
QStringList ppGradientStyleNames();

// Registers TFont, TPen, TBrush, TppBorder and TppGradient as stored sub-objects (once).
void ppRegisterDrawingClasses();
