// Unit conversions: the inch factor, rounding once with halves to even, truncation, range errors,
// the pixel and point conversions, string lists and the screen measures.
#include "report/base/ppUtils.h"

#include "platform/graphics/Font.h"
#include "platform/graphics/Screen.h"

#include <QFontMetrics>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace {

class Units : public ::testing::Test {
protected:
    // Screen conversions assume 96 pixels per inch. TearDown sets the resolution back to 0 so that
    // no later test inherits it.
    void SetUp() override { plat::SetScreenPixelsPerInch(96); }
    void TearDown() override { plat::SetScreenPixelsPerInch(0); }
};

// Different horizontal and vertical resolutions let a test tell which direction a conversion used.
// No canvas is needed.
struct Printer : TppPrinterMetrics {
    int32_t GetPixelsPerInchX() const override { return 600; }
    int32_t GetPixelsPerInchY() const override { return 300; }
    plat::Canvas *GetCanvas() const override { return nullptr; }
};

// One conversion to microns: the value, its unit and the expected whole number of microns.
struct ToMicrons {
    float value;
    TppUnitType unit;
    int32_t microns;
};

TEST_F(Units, ToMicronsRoundsOnceWithTheSinglePrecisionInchFactor)
{
    const ToMicrons cases[] = {
        {11.0f, utInches, 279401},       // 0.03937f, not 1/25.4: 279400 would be wrong
        {8.5f, utInches, 215900},
        {0.25f, utInches, 6350},
        {1.0f, utInches, 25400},
        {10.7f, utMMThousandths, 10},    // truncated
        {-10.7f, utMMThousandths, -10},  // toward zero
        {0.0107f, utMillimeters, 11},    // rounded
        {21.0f, utScreenPixels, 5556},
        {1.0f, utScreenPixels, 265},
        {96.0f, utPrinterPixels, 25400}, // no printer: the screen's resolution
        {3.0f, static_cast<TppUnitType>(7), 0},
    };
    // Each case converts horizontally with no printer. Traced: 21 screen pixels are 21/96 =
    // 0.21875 in, which is 5556.25 microns, rounded to 5556. One pixel is 264.58 microns, so 265.
    // 8.5 in divided by 0.03937 is 215900.4, so 215900. A unit value outside the named ones gives
    // 0.
    for (const ToMicrons &c : cases)
        EXPECT_EQ(ppToMMThousandths(c.value, c.unit, pprtHorizontal, nullptr), c.microns)
            << c.value << " in unit " << c.unit;
}

struct FromMicrons {
    int32_t microns;
    TppUnitType unit;
    float value;
};

TEST_F(Units, FromMicronsGivesFourDecimalInchesWholePixelsAndExactMillimetres)
{
    const FromMicrons cases[] = {
        {279401, utInches, 11.0f},
        {5556, utInches, 0.2187f},
        {5556, utScreenPixels, 21.0f},
        {5556, utPrinterPixels, 21.0f},
        {4233, utMillimeters, 4.233f},
        {4233, utMMThousandths, 4233.0f},
        {4233, static_cast<TppUnitType>(7), 0.0f},
    };
    // Inches keep four decimals: 5556 × 0.03937 / 1000 = 0.21874, so 0.2187. 5556 microns are 5556
    // / 25400 × 96 = 20.999 pixels, rounded to 21. Printer pixels fall back to the screen's 96
    // when there is no printer.
    for (const FromMicrons &c : cases)
        EXPECT_EQ(ppFromMMThousandths(c.microns, c.unit, pprtHorizontal, nullptr), c.value)
            << c.microns << " in unit " << c.unit;
    // 279401 microns times 0.03937 are 11.00002 inches, which four decimals make exactly 11.
    EXPECT_EQ(ppInInches(279401), 11.0f);
    // This three-argument form takes the resolution itself, here 300, for screen and printer
    // pixels alike. Since 25400 microns are one inch, the result is 300.
    EXPECT_EQ(ppFromMMThousandths(25400, utScreenPixels, 300), 300.0f);
    EXPECT_EQ(ppFromMMThousandths(25400, utPrinterPixels, 300), 300.0f);
}

TEST_F(Units, PrinterPixelsUseThePrintersResolutionInTheDirectionAsked)
{
    const Printer printer;
    // 25400 microns are one inch, so this printer gives 600 pixels across and 300 down. Going
    // back, 300 pixels down convert to 25400 microns.
    EXPECT_EQ(ppFromMMThousandths(25400, utPrinterPixels, pprtHorizontal, &printer), 600.0f);
    EXPECT_EQ(ppFromMMThousandths(25400, utPrinterPixels, pprtVertical, &printer), 300.0f);
    EXPECT_EQ(ppToMMThousandths(300.0f, utPrinterPixels, pprtVertical, &printer), 25400);
    // Screen pixels ignore the printer.
    EXPECT_EQ(ppFromMMThousandths(25400, utScreenPixels, pprtVertical, &printer), 96.0f);
}

TEST_F(Units, ScreenPixelsGoThroughWholeMicrons)
{
    const std::pair<int32_t, int32_t> cases[] = {{1, 265}, {16, 4233}, {21, 5556}, {768, 203200}, {769, 203465}};
    // Each pair converts exactly both ways at 96 per inch. 16 pixels are 4233.3 microns, 768
    // pixels are 8 in or 203200 microns, and 769 pixels are 203464.6 microns, rounded to 203465.
    for (const auto &[pixels, microns] : cases) {
        EXPECT_EQ(ppFromScreenPixels(pixels, utMMThousandths, pprtHorizontal, nullptr), float(microns)) << pixels;
        EXPECT_EQ(ppToScreenPixels(float(microns), utMMThousandths, pprtHorizontal, nullptr), pixels) << microns;
    }
    // 21 pixels are 5556 microns, which read as 0.2187 inch (not 21/96 = 0.21875 rounded).
    EXPECT_EQ(ppFromScreenPixels(21, utInches, pprtHorizontal, nullptr), 0.2187f);
    // 0.2187 in is about 5555 microns, which convert back to 21 pixels.
    EXPECT_EQ(ppToScreenPixels(0.2187f, utInches, pprtHorizontal, nullptr), 21);
}

TEST_F(Units, TenthsOfAMillimetreRoundHalvesToEvenAndSnapInchesToPixels)
{
    // 250 microns are 2.5 tenths and round to the even 2. 350 microns are 3.5 tenths and round to
    // 4. 21.06 mm are 210.6 tenths, so 211.
    EXPECT_EQ(ppToMMTenths(250.0f, utMMThousandths, pprtHorizontal, nullptr), 2);
    EXPECT_EQ(ppToMMTenths(350.0f, utMMThousandths, pprtHorizontal, nullptr), 4);
    EXPECT_EQ(ppToMMTenths(21.06f, utMillimeters, pprtHorizontal, nullptr), 211);
    // The single 21.05 is 21.04999...: widened, not re-read as decimal, it rounds down.
    EXPECT_EQ(ppToMMTenths(21.05f, utMillimeters, pprtHorizontal, nullptr), 210);
    EXPECT_EQ(ppToMMTenths(21.0f, utScreenPixels, pprtHorizontal, nullptr), 55); // 5556 / 100 truncated
    // 8.5 in is 816 pixels, which are 215900 microns: 2159 tenths.
    EXPECT_EQ(ppToMMTenths(8.5f, utInches, pprtHorizontal, nullptr), 2159);
    // 0.01 in is 1 pixel (0.96 rounded), 265 microns: the inch value snaps to the pixel grid.
    EXPECT_EQ(ppToMMTenths(0.01f, utInches, pprtHorizontal, nullptr), 2);
    // A unit value outside the named ones gives 0 tenths here as well.
    EXPECT_EQ(ppToMMTenths(1.0f, static_cast<TppUnitType>(7), pprtHorizontal, nullptr), 0);
}

TEST_F(Units, ResultsOutsideInt32RaiseInsteadOfClamping)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Each value lands beyond int32. 3e9 microns overflow directly, 100000 in is 2.54e9 microns,
    // and 1e9 mm is about 3.78e9 pixels. NaN and infinity raise too. 2147483520 is 2^31 − 128, the
    // largest float below 2^31.
    EXPECT_THROW(ppToMMThousandths(3e9f, utMMThousandths, pprtHorizontal, nullptr), ERangeError);
    EXPECT_THROW(ppToMMThousandths(-3e9f, utMMThousandths, pprtHorizontal, nullptr), ERangeError);
    EXPECT_THROW(ppToMMThousandths(100000.0f, utInches, pprtHorizontal, nullptr), ERangeError);
    EXPECT_THROW(ppToMMThousandths(nan, utMillimeters, pprtHorizontal, nullptr), ERangeError);
    EXPECT_THROW(ppToMMThousandths(inf, utScreenPixels, pprtHorizontal, nullptr), ERangeError);
    EXPECT_THROW(ppToMMTenths(nan, utMMThousandths, pprtHorizontal, nullptr), ERangeError);
    EXPECT_THROW(ppToScreenPixels(1e9f, utMillimeters, pprtHorizontal, nullptr), ERangeError);
    // The largest value that fits is still converted.
    EXPECT_EQ(ppToMMThousandths(2147483520.0f, utMMThousandths, pprtHorizontal, nullptr), 2147483520);
}

TEST_F(Units, PointsAreOneSeventySecondOfAnInch)
{
    // One point is 1/72 in, or 352.8 microns, so 353. 0.75 pt is 264.6 microns, so 265. 2 pt is
    // 705.6 microns, so 706.
    EXPECT_EQ(ppPointsToMMThousandths(0.75f), 265);
    EXPECT_EQ(ppPointsToMMThousandths(1.0f), 353);
    EXPECT_EQ(ppPointsToMMThousandths(2.0f), 706);
    // 353 microns are 0.0139 in, and 0.0139 × 72 is about 1.0008 points rather than exactly 1.
    EXPECT_FLOAT_EQ(ppMMThousandthsToPoints(353), 0.0139f * 72.0f); // inches keep four decimals
    EXPECT_EQ(ppPointsToScreenPixels(0.5f), 1);                     // 0.67 truncated to 0, raised to 1
    // At 96 per inch, 1.5 pt is exactly 2 pixels. 0.74 pt is 0.987 pixels, truncated to 0 and then
    // lifted to 1, as with 0.5 pt.
    EXPECT_EQ(ppPointsToScreenPixels(1.5f), 2);
    EXPECT_EQ(ppPointsToScreenPixels(0.74f), 1);
}

TEST_F(Units, StringListsConvertEveryEntryAndReadGarbageAsZero)
{
    QStringList from{QStringLiteral("279401"), QStringLiteral("abc"), QStringLiteral("5556"), QStringLiteral("1")};
    // The list is converted in place. "1" micron is 0.0000394 in, which four decimals make "0".
    // "abc" does not read as a number and also becomes "0".
    ppStringsFromMMThousandths(from, utInches, pprtHorizontal, nullptr);
    EXPECT_EQ(from, (QStringList{"11", "0", "0.2187", "0"}));

    QStringList mm{QStringLiteral("1")};
    // One micron is 0.001 mm, written without trailing zeros.
    ppStringsFromMMThousandths(mm, utMillimeters, pprtHorizontal, nullptr);
    EXPECT_EQ(mm, QStringList{"0.001"});

    QStringList to{QStringLiteral("11"), QStringLiteral("abc"), QStringLiteral("0.25"), QStringLiteral("1e20")};
    // "11" in becomes 279401 and "0.25" in becomes 6350, matching the single conversions above.
    ppStringsToMMThousandths(to, utInches, pprtHorizontal, nullptr);
    EXPECT_EQ(to, (QStringList{"279401", "0", "6350", "0"})); // out of range becomes "0"
}

TEST_F(Units, OldRulerUnitsMapToUnitsAndUnknownNamesKeepTheCurrentOne)
{
    // A ruler name maps to its unit, with "utPixels" becoming screen pixels. "utMMThousandths" is
    // not among the recognized names, so the current unit, utMillimeters, is kept.
    EXPECT_EQ(ppUnitsFromRulerUnits(QStringLiteral("utPixels"), utInches), utScreenPixels);
    EXPECT_EQ(ppUnitsFromRulerUnits(QStringLiteral("utMillimeters"), utInches), utMillimeters);
    EXPECT_EQ(ppUnitsFromRulerUnits(QStringLiteral("utInches"), utMillimeters), utInches);
    EXPECT_EQ(ppUnitsFromRulerUnits(QStringLiteral("utMMThousandths"), utMillimeters), utMillimeters);
}

TEST_F(Units, GeneralFormatKeepsSevenSignificantDigits)
{
    // Seven significant digits: 12345678 has eight, so it is written as 1.234568E7. Small values
    // such as 0.00001 are also written with an exponent.
    EXPECT_EQ(ppFormatGeneral7(0.2187f), QStringLiteral("0.2187"));
    EXPECT_EQ(ppFormatGeneral7(1234567.0f), QStringLiteral("1234567"));
    EXPECT_EQ(ppFormatGeneral7(12345678.0f), QStringLiteral("1.234568E7"));
    EXPECT_EQ(ppFormatGeneral7(0.00001f), QStringLiteral("1E-5"));
}

TEST_F(Units, ScreenTextMeasuresUseTheSubstitutedFontAtTheScreenResolution)
{
    plat::Font font; // Arial 10 pt: 13 pixels at 96 per inch
    // The expected measures come from a 13-pixel font of the substituted face. Height is taken as
    // ascent plus descent, with no leading.
    QFont twin(QStringLiteral("Liberation Sans"));
    twin.setPixelSize(13);
    const QFontMetrics metrics(twin);
    const QString text = QStringLiteral("String Sets");
    EXPECT_EQ(ppGetSpTextWidth(font, text), metrics.horizontalAdvance(text));
    EXPECT_EQ(ppGetSpTextHeight(font, text), metrics.ascent() + metrics.descent());
}

TEST_F(Units, ScreenSizeIsItsOwnValue)
{
    // Setting the screen size leaves the 96 pixels per inch from SetUp unchanged. The test sets an
    // empty size again before it ends.
    plat::SetScreenSize(QSize(1280, 1024));
    EXPECT_EQ(ppGetScreenRes(), QPoint(1280, 1024));
    EXPECT_EQ(plat::ScreenPixelsPerInch(), 96);
    plat::SetScreenSize(QSize());
}

} // namespace
