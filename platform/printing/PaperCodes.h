#pragma once
// The paper and paper-source codes that device settings and stored report layouts use.
// The spooler names papers by keyword and size only, so a printer's paper is given the code
// of the standard paper it matches within one millimetre (width to width, height to height,
// first code wins); papers that match none get codes from FirstPrinterPaperCode upwards.
// Sizes are in tenths of a millimetre, portrait (width is the shorter side for every code
// except those whose standard size is itself landscape, such as 4, 35, 39 and 46).
#include <QString>
#include <functional>
#include <optional>

namespace plat {

/// Papers of the standard table.
enum PaperCode : int {
    PaperLetter = 1,
    PaperLegal = 5,
    PaperA3 = 8,
    PaperA4 = 9,
    PaperA5 = 11,
    PaperUser = 256,          ///< the user-defined ("custom") paper; no fixed size
    FirstPrinterPaperCode = 257
};

/// Paper sources (bins).
enum BinCode : int {
    BinUpper = 1,
    BinLower = 2,
    BinMiddle = 3,
    BinManual = 4,
    BinEnvelope = 5,
    BinEnvelopeManual = 6,
    BinAuto = 7,              ///< the driver's own choice; the code of the bin "Default"
    BinTractor = 8,
    BinSmallFormat = 9,
    BinLargeFormat = 10,
    BinLargeCapacity = 11,
    BinCassette = 14,
    BinFormSource = 15,
    FirstPrinterBinCode = 256 ///< sources with no standard meaning are numbered from here
};

struct PaperSize
{
    int width = 0;  ///< tenths of a millimetre
    int height = 0; ///< tenths of a millimetre
    bool operator==(const PaperSize &) const = default;
};

/// The size of a standard paper code (1 to 68); nothing for codes without a fixed size.
std::optional<PaperSize> standardPaperSize(int code);

/// The first standard code whose size matches within `tolerance` tenths of a millimetre in
/// each direction, skipping codes for which `taken(code)` is true; 0 when none matches.
int matchStandardPaper(PaperSize size, const std::function<bool(int code)> &taken = {},
                       int tolerance = 10);

/// The standard code of an input-slot keyword of the spooler ("Upper", "Manual", ...,
/// compared without regard to case); 0 when the keyword has no standard meaning.
int standardBinCode(const QString &keyword);

} // namespace plat
