// Unit conversions between microns (the stored length unit, int32) and the units a report shows
// its geometry in, the point conversions of line and border weights, string-list conversions of
// column positions and tab stops, and two screen text measures.
//
// Contract of every conversion: the inch factor is the single-precision 0.03937 inches per
// millimetre widened (so one inch is 25.40005 mm and 11 in is 279401 microns); the arithmetic is
// done in long double and rounded once, to the nearest integer with halves to the even neighbour,
// or truncated where stated; an integer result that does not fit int32 (or is not a number)
// raises ERangeError and nothing is clamped; an unknown unit converts to 0. The functions do no
// allocation and read nothing but the screen's and the printer's pixels per inch: they run for
// every component on every page.
// It belongs to report/base, the library's lowest layer: it uses platform/ and its own folder only.
#pragma once

#include "report/base/ppTypes.h"

#include <QPoint>
#include <QString>
#include <QStringList>

namespace plat {
class Canvas;
class Font;
}

// What the report model needs of a printer: its pixels per inch in each direction and a canvas
// to measure text on. The printer object implements it; conversions given no printer use the
// screen's pixels per inch, and measuring without a printer canvas uses a scratch screen canvas.
class TppPrinterMetrics {
public:
    virtual ~TppPrinterMetrics() = default;
    virtual int32_t GetPixelsPerInchX() const = 0;
    virtual int32_t GetPixelsPerInchY() const = 0;
    // The canvas of the printer's device context, or none when it has none.
    virtual plat::Canvas *GetCanvas() const = 0;
};

// The inch factor, inches per millimetre, exactly as the single-precision constant holds it.
inline constexpr long double ppInchesPerMM = static_cast<long double>(0.03937f);

float ppFromMMThousandths(int32_t value, TppUnitType unit, TppResolutionType resolution,
                          const TppPrinterMetrics *printer);
// Both pixel units use the given pixels per inch.
float ppFromMMThousandths(int32_t value, TppUnitType unit, int32_t pixelsPerInch);
int32_t ppToMMThousandths(float value, TppUnitType unit, TppResolutionType resolution,
                          const TppPrinterMetrics *printer);
// Pixels to the unit through whole microns.
float ppFromScreenPixels(int32_t pixels, TppUnitType unit, TppResolutionType resolution,
                         const TppPrinterMetrics *printer);
// The unit to screen pixels through whole microns.
int32_t ppToScreenPixels(float value, TppUnitType unit, TppResolutionType resolution,
                         const TppPrinterMetrics *printer);
// Tenths of a millimetre, for paper sizes exchanged with the printer driver; inch values are
// snapped to the screen's pixel grid first.
int32_t ppToMMTenths(float value, TppUnitType unit, TppResolutionType resolution,
                     const TppPrinterMetrics *printer);
// Microns in inches (four decimals).
float ppInInches(int32_t value);

// A point is 1/72 inch. 0.75 pt is 265 microns, 1 pt 353, 2 pt 706.
int32_t ppPointsToMMThousandths(float points);
// Microns to points, through inches (so with their four decimals).
float ppMMThousandthsToPoints(int32_t value);
// A border's width in screen pixels: truncated, and at least 1.
int32_t ppPointsToScreenPixels(float points);

// Every entry converted in place. From microns: an entry that is not an integer counts as 0; the
// result is written as a general number with 7 significant digits. To microns: an entry that is
// not a number counts as 0; a result out of range is written as "0".
void ppStringsFromMMThousandths(QStringList &list, TppUnitType unit, TppResolutionType resolution,
                                const TppPrinterMetrics *printer);
void ppStringsToMMThousandths(QStringList &list, TppUnitType unit, TppResolutionType resolution,
                              const TppPrinterMetrics *printer);

// Width or height in screen pixels of a text in a font, on a scratch screen canvas made for the call.
int32_t ppGetSpTextWidth(const plat::Font &font, const QString &text);
int32_t ppGetSpTextHeight(const plat::Font &font, const QString &text);

// The screen's width (x) and height (y) in pixels.
QPoint ppGetScreenRes();

// The unit an old definition's RulerUnits entry names: "utPixels" is screen pixels, "utInches"
// and "utMillimeters" are themselves; any other name keeps the current unit.
TppUnitType ppUnitsFromRulerUnits(const QString &rulerUnits, TppUnitType current);

// A float in the general format with 7 significant digits ("0.2187", "11", "1E-5").
QString ppFormatGeneral7(float value);
