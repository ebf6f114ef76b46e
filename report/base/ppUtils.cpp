/*
 * Converts lengths between whole microns and the units a report shows, and measures text on the
 * screen. Each public conversion picks the pixels per inch and hands them, with the unit, to the
 * internal converters fromMicrons and toMicrons. toMicrons ends in toInt32, so every path into
 * microns can throw ERangeError. fromMicrons returns an unrounded long double, narrowed to float
 * by its callers. Composite conversions (screen pixels, tenths, points and string lists) chain
 * these two through whole microns, so they round more than once.
 */
#include "report/base/ppUtils.h"

#include "platform/graphics/Canvas.h"
#include "platform/graphics/Screen.h"

#include <cmath>
#include <limits>

namespace {

// The resolution a pixel conversion uses: the printer's in the direction asked, or the screen's.
int32_t pixelsPerInch(TppUnitType unit, TppResolutionType resolution, const TppPrinterMetrics *printer)
{
    // Printer pixels without a printer fall back to the screen's resolution. Other units get the
    // screen's value, which only the screen-pixel case reads.
    if (unit == utPrinterPixels && printer)
        return resolution == pprtVertical ? printer->GetPixelsPerInchY() : printer->GetPixelsPerInchX();
    return plat::ScreenPixelsPerInch();
}

// The one place a widest-precision result becomes an int32: NaN, infinities and values outside
// the range are refused before the conversion, which would otherwise be undefined.
int32_t toInt32(long double x)
{
    if (!(x >= static_cast<long double>(std::numeric_limits<int32_t>::min())
          && x <= static_cast<long double>(std::numeric_limits<int32_t>::max())))
        throw ERangeError(QStringLiteral("Range check error"));
    return static_cast<int32_t>(x);
}

// Nearest integer, halves to even (the default rounding mode), kept in long double.
long double nearest(long double x)
{
    return rintl(x);
}

long double fromMicrons(int32_t value, TppUnitType unit, int32_t screenPpi, int32_t printerPpi)
{
    // For example, 25400 microns is 25.4 mm.
    const long double mm = static_cast<long double>(value) / 1000.0L;
    switch (unit) {
    case utScreenPixels: return nearest(mm * ppInchesPerMM * screenPpi);
    // Rounded to four decimals: 25400 microns gives 25.4 × 0.03937 × 10000 = 9999.98, then 10000,
    // then 1.0 inch.
    case utInches: return nearest(mm * ppInchesPerMM * 10000.0L) / 10000.0L;
    case utMillimeters: return mm;
    case utPrinterPixels: return nearest(mm * ppInchesPerMM * printerPpi);
    case utMMThousandths: return value;
    }
    return 0;
}

int32_t toMicrons(long double x, TppUnitType unit, int32_t screenPpi, int32_t printerPpi)
{
    switch (unit) {
    // At 96 pixels per inch, 1 px is 1 / 96 / 0.03937 mm, or 264.58 microns, which rounds to 265.
    case utScreenPixels: return toInt32(nearest(x / screenPpi / ppInchesPerMM * 1000.0L));
    case utInches: return toInt32(nearest(x / ppInchesPerMM * 1000.0L));
    case utMillimeters: return toInt32(nearest(x * 1000.0L));
    case utPrinterPixels: return toInt32(nearest(x / printerPpi / ppInchesPerMM * 1000.0L));
    // Microns given as a number are truncated, not rounded: 12.9 becomes 12 and -12.9 becomes -12.
    case utMMThousandths: return toInt32(truncl(x));
    }
    return 0;
}

} // namespace

float ppFromMMThousandths(int32_t value, TppUnitType unit, TppResolutionType resolution,
                          const TppPrinterMetrics *printer)
{
    // Both resolutions are passed, but only the one that matches the unit is used.
    return static_cast<float>(fromMicrons(value, unit, plat::ScreenPixelsPerInch(),
                                          pixelsPerInch(unit, resolution, printer)));
}

float ppFromMMThousandths(int32_t value, TppUnitType unit, int32_t pixelsPerInch)
{
    return static_cast<float>(fromMicrons(value, unit, pixelsPerInch, pixelsPerInch));
}

int32_t ppToMMThousandths(float value, TppUnitType unit, TppResolutionType resolution,
                          const TppPrinterMetrics *printer)
{
    // The float is widened first. A large input throws: 1e6 inches is about 25.4 billion microns,
    // beyond int32.
    return toMicrons(value, unit, plat::ScreenPixelsPerInch(), pixelsPerInch(unit, resolution, printer));
}

float ppFromScreenPixels(int32_t pixels, TppUnitType unit, TppResolutionType resolution,
                         const TppPrinterMetrics *printer)
{
    const int32_t screenPpi = plat::ScreenPixelsPerInch();
    // Pixels go through whole microns first: at 96 pixels per inch, 1 px becomes 265 microns
    // before conversion to the unit.
    const int32_t microns = toMicrons(pixels, utScreenPixels, screenPpi, screenPpi);
    return ppFromMMThousandths(microns, unit, resolution, printer);
}

int32_t ppToScreenPixels(float value, TppUnitType unit, TppResolutionType resolution,
                         const TppPrinterMetrics *printer)
{
    const int32_t screenPpi = plat::ScreenPixelsPerInch();
    const int32_t microns = toMicrons(value, unit, screenPpi, pixelsPerInch(unit, resolution, printer));
    // Rounds twice. For example, 1 mm at 96 pixels per inch becomes 1000 microns, then 3.78, then
    // 4 px.
    return toInt32(nearest(fromMicrons(microns, utScreenPixels, screenPpi, screenPpi)));
}

int32_t ppToMMTenths(float value, TppUnitType unit, TppResolutionType resolution,
                     const TppPrinterMetrics *printer)
{
    switch (unit) {
    case utScreenPixels:
    // Integer division truncates toward zero: 265 microns gives 2 tenths.
    case utPrinterPixels: return ppToMMThousandths(value, unit, resolution, printer) / 100;
    case utInches: {
        // At 96 pixels per inch, 8.5 in becomes 215900 microns and then 816 px. Back from pixels
        // it is 215900 microns again, which truncates to 2159 tenths.
        const int32_t pixels = ppToScreenPixels(value, utInches, resolution, printer);
        const float microns = ppFromScreenPixels(pixels, utMMThousandths, resolution, printer);
        return toInt32(truncl(static_cast<long double>(microns) / 100.0L));
    }
    case utMillimeters: return toInt32(nearest(static_cast<long double>(value) * 10.0L));
    // Microns are rounded to the nearest tenth: 250 gives 2.5, which rounds to 2 with halves to
    // even.
    case utMMThousandths: return toInt32(nearest(static_cast<long double>(value) / 100.0L));
    }
    return 0;
}

float ppInInches(int32_t value)
{
    return ppFromMMThousandths(value, utInches, pprtHorizontal, nullptr);
}

int32_t ppPointsToMMThousandths(float points)
{
    return ppToMMThousandths(points / 72.0f, utInches, pprtHorizontal, nullptr);
}

float ppMMThousandthsToPoints(int32_t value)
{
    // The four-decimal inch step shows in the result: 353 microns gives 0.0139 in, which is 1.0008
    // pt.
    return ppFromMMThousandths(value, utInches, pprtHorizontal, nullptr) * 72.0f;
}

int32_t ppPointsToScreenPixels(float points)
{
    const int32_t pixels =
        toInt32(truncl(static_cast<long double>(plat::ScreenPixelsPerInch()) * points / 72.0L));
    // Truncation can give 0: 0.5 pt at 96 pixels per inch is 0.67 px, which becomes 0, so 1 is
    // returned instead.
    return pixels == 0 ? 1 : pixels;
}

QString ppFormatGeneral7(float value)
{
    QString text = QString::number(static_cast<double>(value), 'g', 7);
    // Exponents are written without '+' and leading zeros, with a capital E.
    const qsizetype e = text.indexOf(QLatin1Char('e'));
    if (e >= 0) {
        QString exponent = text.mid(e + 1);
        const bool negative = exponent.startsWith(QLatin1Char('-'));
        exponent.remove(0, exponent.startsWith(QLatin1Char('-')) || exponent.startsWith(QLatin1Char('+')) ? 1 : 0);
        // At least one exponent digit is kept, so a zero exponent stays "0".
        while (exponent.size() > 1 && exponent.startsWith(QLatin1Char('0')))
            exponent.remove(0, 1);
        text = text.left(e) + QLatin1Char('E') + (negative ? QStringLiteral("-") : QString()) + exponent;
    }
    return text;
}

void ppStringsFromMMThousandths(QStringList &list, TppUnitType unit, TppResolutionType resolution,
                                const TppPrinterMetrics *printer)
{
    for (QString &entry : list) {
        bool ok = false;
        int32_t microns = entry.trimmed().toInt(&ok);
        // An entry that does not parse converts as 0, so it is written as "0".
        if (!ok)
            microns = 0;
        entry = ppFormatGeneral7(ppFromMMThousandths(microns, unit, resolution, printer));
    }
}

void ppStringsToMMThousandths(QStringList &list, TppUnitType unit, TppResolutionType resolution,
                              const TppPrinterMetrics *printer)
{
    for (QString &entry : list) {
        bool ok = false;
        float value = entry.trimmed().toFloat(&ok);
        if (!ok)
            value = 0;
        try {
            entry = QString::number(ppToMMThousandths(value, unit, resolution, printer));
        } catch (const ERangeError &) {
            entry = QStringLiteral("0");
        }
    }
}

int32_t ppGetSpTextWidth(const plat::Font &font, const QString &text)
{
    // A fresh screen canvas is made on each call, so a font set here affects no other caller.
    auto canvas = plat::Canvas::CreateScreenCanvas();
    canvas->SetFont(font);
    return canvas->TextWidth(text);
}

int32_t ppGetSpTextHeight(const plat::Font &font, const QString &text)
{
    auto canvas = plat::Canvas::CreateScreenCanvas();
    canvas->SetFont(font);
    return canvas->TextHeight(text);
}

TppUnitType ppUnitsFromRulerUnits(const QString &rulerUnits, TppUnitType current)
{
    if (rulerUnits == QLatin1String("utPixels"))
        return utScreenPixels;
    if (rulerUnits == QLatin1String("utInches"))
        return utInches;
    if (rulerUnits == QLatin1String("utMillimeters"))
        return utMillimeters;
    // Ruler names that are unknown or empty keep the current unit.
    return current;
}

QPoint ppGetScreenRes()
{
    const QSize size = plat::ScreenSize();
    return QPoint(size.width(), size.height());
}
