#include "platform/printing/PaperCodes.h"

#include <array>
#include <cmath>

namespace plat {
namespace {

// Sizes as published with the codes, inches converted exactly (25.4 mm) and rounded to
// tenths of a millimetre. Codes 48 and 49 are reserved and have no size.
constexpr int inch(double inches) { return int(inches * 254.0 + 0.5); }
constexpr int mm(double millimetres) { return int(millimetres * 10.0 + 0.5); }

constexpr std::array<PaperSize, 69> kSizes = {{
    {0, 0},                                     // 0: no paper
    {inch(8.5), inch(11)},                      // 1 Letter
    {inch(8.5), inch(11)},                      // 2 Letter Small
    {inch(11), inch(17)},                       // 3 Tabloid
    {inch(17), inch(11)},                       // 4 Ledger
    {inch(8.5), inch(14)},                      // 5 Legal
    {inch(5.5), inch(8.5)},                     // 6 Statement
    {inch(7.25), inch(10.5)},                   // 7 Executive
    {mm(297), mm(420)},                         // 8 A3
    {mm(210), mm(297)},                         // 9 A4
    {mm(210), mm(297)},                         // 10 A4 Small
    {mm(148), mm(210)},                         // 11 A5
    {mm(250), mm(354)},                         // 12 B4 (JIS)
    {mm(182), mm(257)},                         // 13 B5 (JIS)
    {inch(8.5), inch(13)},                      // 14 Folio
    {mm(215), mm(275)},                         // 15 Quarto
    {inch(10), inch(14)},                       // 16 10 x 14 in
    {inch(11), inch(17)},                       // 17 11 x 17 in
    {inch(8.5), inch(11)},                      // 18 Note
    {inch(3.875), inch(8.875)},                 // 19 Envelope #9
    {inch(4.125), inch(9.5)},                   // 20 Envelope #10
    {inch(4.5), inch(10.375)},                  // 21 Envelope #11
    {inch(4.75), inch(11)},                     // 22 Envelope #12
    {inch(5), inch(11.5)},                      // 23 Envelope #14
    {inch(17), inch(22)},                       // 24 C size sheet
    {inch(22), inch(34)},                       // 25 D size sheet
    {inch(34), inch(44)},                       // 26 E size sheet
    {mm(110), mm(220)},                         // 27 Envelope DL
    {mm(162), mm(229)},                         // 28 Envelope C5
    {mm(324), mm(458)},                         // 29 Envelope C3
    {mm(229), mm(324)},                         // 30 Envelope C4
    {mm(114), mm(162)},                         // 31 Envelope C6
    {mm(114), mm(229)},                         // 32 Envelope C65
    {mm(250), mm(353)},                         // 33 Envelope B4
    {mm(176), mm(250)},                         // 34 Envelope B5
    {mm(176), mm(125)},                         // 35 Envelope B6
    {mm(110), mm(230)},                         // 36 Envelope Italy
    {inch(3.875), inch(7.5)},                   // 37 Envelope Monarch
    {inch(3.625), inch(6.5)},                   // 38 6 3/4 Envelope
    {inch(14.875), inch(11)},                   // 39 US Std Fanfold
    {inch(8.5), inch(12)},                      // 40 German Std Fanfold
    {inch(8.5), inch(13)},                      // 41 German Legal Fanfold
    {mm(250), mm(353)},                         // 42 B4 (ISO)
    {mm(100), mm(148)},                         // 43 Japanese Postcard
    {inch(9), inch(11)},                        // 44 9 x 11 in
    {inch(10), inch(11)},                       // 45 10 x 11 in
    {inch(15), inch(11)},                       // 46 15 x 11 in
    {mm(220), mm(220)},                         // 47 Envelope Invite
    {0, 0},                                     // 48 reserved
    {0, 0},                                     // 49 reserved
    {inch(9.5), inch(12)},                      // 50 Letter Extra
    {inch(9.5), inch(15)},                      // 51 Legal Extra
    {inch(11.69), inch(18)},                    // 52 Tabloid Extra
    {inch(9.27), inch(12.69)},                  // 53 A4 Extra
    {inch(8.5), inch(11)},                      // 54 Letter Transverse
    {mm(210), mm(297)},                         // 55 A4 Transverse
    {inch(9.5), inch(12)},                      // 56 Letter Extra Transverse
    {mm(227), mm(356)},                         // 57 SuperA/A4
    {mm(305), mm(487)},                         // 58 SuperB/A3
    {inch(8.5), inch(12.69)},                   // 59 Letter Plus
    {mm(210), mm(330)},                         // 60 A4 Plus
    {mm(148), mm(210)},                         // 61 A5 Transverse
    {mm(182), mm(257)},                         // 62 B5 (JIS) Transverse
    {mm(322), mm(445)},                         // 63 A3 Extra
    {mm(174), mm(235)},                         // 64 A5 Extra
    {mm(201), mm(276)},                         // 65 B5 (ISO) Extra
    {mm(420), mm(594)},                         // 66 A2
    {mm(297), mm(420)},                         // 67 A3 Transverse
    {mm(322), mm(445)},                         // 68 A3 Extra Transverse
}};

struct BinKeyword
{
    const char *keyword;
    int code;
};

// Input-slot keywords of printer descriptions with a standard meaning.
constexpr BinKeyword kBins[] = {
    {"Upper", BinUpper}, {"OnlyOne", BinUpper}, {"Lower", BinLower}, {"Middle", BinMiddle},
    {"Manual", BinManual}, {"ManualFeed", BinManual}, {"Envelope", BinEnvelope},
    {"EnvManual", BinEnvelopeManual}, {"Auto", BinAuto}, {"AutoSelect", BinAuto},
    {"Tractor", BinTractor}, {"SmallFormat", BinSmallFormat}, {"LargeFormat", BinLargeFormat},
    {"LargeCapacity", BinLargeCapacity}, {"Cassette", BinCassette},
    {"FormSource", BinFormSource},
};

} // namespace

std::optional<PaperSize> standardPaperSize(int code)
{
    if (code < 1 || code >= int(kSizes.size()) || kSizes[size_t(code)].width == 0)
        return std::nullopt;
    return kSizes[size_t(code)];
}

int matchStandardPaper(PaperSize size, const std::function<bool(int)> &taken, int tolerance)
{
    for (int code = 1; code < int(kSizes.size()); ++code) {
        const PaperSize &s = kSizes[size_t(code)];
        if (s.width == 0 || std::abs(s.width - size.width) > tolerance
            || std::abs(s.height - size.height) > tolerance)
            continue;
        if (taken && taken(code))
            continue;
        return code;
    }
    return 0;
}

int standardBinCode(const QString &keyword)
{
    for (const BinKeyword &bin : kBins)
        if (keyword.compare(QLatin1String(bin.keyword), Qt::CaseInsensitive) == 0)
            return bin.code;
    return 0;
}

} // namespace plat
