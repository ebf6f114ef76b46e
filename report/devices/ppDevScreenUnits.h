// What the screen devices share inside report/devices: the library strings of their status and
// the conversions between microns, screen pixels and scaled pixels. Not for use outside the
// screen devices' own files.
#pragma once

#include "platform/graphics/Screen.h"
#include "report/publish/ppDrwCmdPage.h"

#include <QSize>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

namespace ppDevScreenUnits {

// Library strings: "Accessing data...", "Calculating page <page> for report <documentname>" and
// "Drawing page <page> of <pagecount> for report <documentname>".
inline constexpr int32_t AccessingDataText = 2;
inline constexpr int32_t CalculatingPageText = 4;
inline constexpr int32_t DrawingPageText = 10;
// The most pages one batch asks for.
inline constexpr int32_t MaxPageIncrement = 10000;

inline int32_t micronsToPixels(int32_t microns)
{
    return static_cast<int32_t>(std::lround(double(microns) * plat::ScreenPixelsPerInch() / 25400.0));
}

inline int32_t pixelsToMicrons(double pixels)
{
    return static_cast<int32_t>(std::lround(pixels * 25400.0 / std::max(plat::ScreenPixelsPerInch(), 1)));
}

inline QSize paperPixels(const TppPage &page)
{
    const TppPageDef def = page.GetPageDef();
    return QSize(micronsToPixels(def.mmWidth), micronsToPixels(def.mmHeight));
}

inline int32_t roundScaled(int32_t value, double scale)
{
    return static_cast<int32_t>(std::clamp(std::nearbyint(value * scale), double(INT32_MIN), double(INT32_MAX)));
}

} // namespace ppDevScreenUnits
