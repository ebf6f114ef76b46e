/*
 * Builds and repairs the paper and bin lists that a printer setup chooses from. Paper names come
 * from a fixed table indexed by code, and standard sizes come from the platform. FromSpooler turns
 * the spooler's report into index-aligned string lists and hands them to Reconcile. Reconcile
 * drops or invents names, guarantees a last "Custom" paper and a first "Default" bin, fills
 * missing sizes and drops papers without a size. Screen builds the screen entry's lists directly,
 * without Reconcile. PaperIndexFromSize maps a page size back to a list index.
 */
#include "report/base/ppPrintrPapers.h"

#include "platform/printing/PaperCodes.h"
#include "platform/printing/Printers.h"

#include <array>
#include <cstdlib>

namespace {

// Names by code 1..68, exactly as stored layouts and users know them.
const std::array<const char *, 69> kPaperNames = {{
    nullptr,
    "Letter 8 1/2 x 11 in",
    "Letter 8 1/2 x 11 in",
    "Tabloid 11 x 17 in",
    "Ledger 17 x 11 in",
    "Legal 8 1/2 x 14 in",
    "Statement 5 1/2 x 8 12 in",
    "Executive 7 14 x 10 1/2 in",
    "A3 297 x 420 mm",
    "A4 210 x 297 mm",
    "A4 Small 210 x 297 mm",
    "A5 148 x 210 mm",
    "B4 (JIS) 250 x 354",
    "B5 (JIS) 182 x 257 mm",
    "Folio 8 1/2 x 13 in",
    "Quarto 215 x 275 mm",
    "10 x 14 in",
    "11 x 17 in",
    "Note 8 1/2 x 11 in",
    "Envelope #9 3 7/8 x 8 7/8",
    "Envelope #10 4 18 x 9 1/2",
    "Envelope #11 4 12 x 10 3/8",
    "Envelope #12 4 276 x 11",
    "Envelope #14 5 x 11 1/2",
    "C size sheet",
    "D size sheet",
    "E size sheet",
    "Envelope DL 110 x 220mm",
    "Envelope C5 162 x 229 mm",
    " Envelope C3  324 x 458 mm",
    "Envelope C4  229 x 324 mm",
    "Envelope C6  114 x 162 mm",
    "Envelope C65 114 x 229 mm",
    "Envelope B4  250 x 353 mm",
    "Envelope B5  176 x 250 mm",
    "Envelope B6  176 x 125 mm",
    "Envelope 110 x 230 mm",
    "Envelope Monarch 3.875 x 7.5 in",
    "6 34 Envelope 3 5/8 x 6 1/2 in",
    "US Std Fanfold 14 7/8 x 11 in",
    "German Std Fanfold 8 1/2 x 12 in",
    "German Legal Fanfold 8 1/2 x 13 in",
    "B4 (ISO) 250 x 353 mm",
    "Japanese Postcard 100 x 148 mm",
    "9 x 11 in",
    "10 x 11 in",
    "15 x 11 in",
    "Envelope Invite 220 x 220 mm",
    nullptr,
    nullptr,
    "Letter Extra 9 \\275 x 12 in",
    "Legal Extra 9 \\275 x 15 in",
    "Tabloid Extra 11.69 x 18 in",
    "A4 Extra 9.27 x 12.69 in",
    "Letter Transverse 8 \\275 x 11 in",
    "A4 Transverse 210 x 297 mm",
    "Letter Extra Transverse 9\\275 x 12 in",
    "SuperASuperAA4 227 x 356 mm",
    "SuperBSuperBA3 305 x 487 mm",
    "Letter Plus 8.5 x 12.69 in",
    "A4 Plus 210 x 330 mm",
    "A5 Transverse 148 x 210 mm",
    "B5 (JIS) Transverse 182 x 257 mm",
    "A3 Extra 322 x 445 mm",
    "A5 Extra 174 x 235 mm",
    "B5 (ISO) Extra 201 x 276 mm",
    "A2 420 x 594 mm",
    "A3 Transverse 297 x 420 mm",
    "A3 Extra Transverse 322 x 445 mm",
}};

// Name and code of the user-defined paper, used by Reconcile both to search for that entry and to
// append it.
const QString kCustom = QStringLiteral("Custom");
const QString kUserCode = QStringLiteral("256");

// Removes the index from each list that is long enough, so lists of unequal length can go through
// one call without going out of range.
template <class... Lists>
void removeAt(int index, Lists &...lists)
{
    ((index < lists.size() ? lists.removeAt(index) : void()), ...);
}

} // namespace

// Code 118 gets a fixed name of its own before the table lookup. Codes 1..68 that have a table
// entry return it; the empty slots (0, 48, 49) and every other code return "Unknown".
QString ppStandardPaperName(int code)
{
    if (code == plat::PaperUser)
        return kCustom;
    if (code == 118)
        return QStringLiteral("DMPAPER_A3_EXTRA_TRANSVERSE");
    if (code >= 1 && code < int(kPaperNames.size()) && kPaperNames[size_t(code)])
        return QString::fromLatin1(kPaperNames[size_t(code)]);
    return QStringLiteral("Unknown");
}

// Leaves width and height untouched when the platform knows no size for the code, so callers pass
// variables that are already set to zero.
bool ppStandardPaperSize(int code, int &width, int &height)
{
    const auto size = plat::standardPaperSize(code);
    if (!size)
        return false;
    width = size->width;
    height = size->height;
    return true;
}

TppPrinterCapabilities TppPrinterCapabilities::FromSpooler(const QString &printerName,
                                                           const plat::Capabilities &caps)
{
    // Copies each paper as its name, decimal code and platform size numbers, and each bin as its
    // name and code, then reconciles.
    TppPrinterCapabilities c;
    c.PrinterName = printerName;
    for (const plat::Paper &paper : caps.papers) {
        c.PaperNames << paper.name;
        c.PaperSizes << QString::number(paper.code);
        c.PaperWidths << QString::number(paper.size.width);
        c.PaperHeights << QString::number(paper.size.height);
    }
    for (const plat::Bin &bin : caps.bins) {
        c.BinNames << bin.name;
        c.Bins << QString::number(bin.code);
    }
    c.Reconcile();
    return c;
}

TppPrinterCapabilities TppPrinterCapabilities::Screen()
{
    // Not reconciled: the entries keep the order of the code list, and a code without a standard
    // size keeps width and height "0".
    TppPrinterCapabilities c;
    c.PrinterName = QStringLiteral("Screen");
    for (int code : {256, 1, 5, 8, 9, 17, 39, 40, 19, 20, 21, 22, 23}) {
        int w = 0, h = 0;
        ppStandardPaperSize(code, w, h);
        c.PaperNames << ppStandardPaperName(code);
        c.PaperSizes << QString::number(code);
        c.PaperWidths << QString::number(w);
        c.PaperHeights << QString::number(h);
    }
    c.BinNames << QStringLiteral("Default");
    c.Bins << QStringLiteral("7");
    return c;
}

void TppPrinterCapabilities::Reconcile()
{
    // Names and codes of equal length: surplus names go; missing names come from the codes.
    while (PaperNames.size() > PaperSizes.size())
        PaperNames.removeLast();
    // When there are too few names, the whole name list is rebuilt from the codes, so names given
    // for only some papers are discarded. Example: a code missing from the table, with width 2159
    // and height 2794, becomes "215 x 279 mm" (integer division by ten). Without a positive width
    // it becomes "Unknown: <code>".
    if (PaperNames.size() < PaperSizes.size()) {
        PaperNames.clear();
        for (int i = 0; i < PaperSizes.size(); ++i) {
            const int code = PaperSizes[i].toInt();
            QString name = ppStandardPaperName(code);
            if (name == QLatin1String("Unknown")) {
                if (i < PaperWidths.size() && i < PaperHeights.size() && PaperWidths[i].toInt() > 0)
                    name = QStringLiteral("%1 x %2 mm").arg(PaperWidths[i].toInt() / 10).arg(PaperHeights[i].toInt() / 10);
                else
                    name = QStringLiteral("Unknown: %1").arg(code);
            }
            PaperNames << name;
        }
    }

    // A user-defined paper: the code 256, else a name that says custom or user.
    int custom = PaperSizes.indexOf(kUserCode);
    // Code "256" only counts when that index has a name. Otherwise the first name containing
    // CUSTOM or USER, in any letter case, is taken.
    if (custom < 0 || custom >= PaperNames.size()) {
        custom = -1;
        for (int i = 0; i < PaperNames.size(); ++i) {
            const QString upper = PaperNames[i].toUpper();
            if (upper.contains(QLatin1String("CUSTOM")) || upper.contains(QLatin1String("USER"))) {
                custom = i;
                break;
            }
        }
    }
    // A found entry is renamed "Custom" and keeps its own code, except for one printer named in
    // the code, where the code is forced to 256. When none is found, "Custom" with 256 is
    // appended, and its sizes are padded below.
    if (custom >= 0) {
        PaperNames[custom] = kCustom;
        if (PaperSizes.size() == PaperNames.size() - 1)
            PaperSizes << kUserCode;
        if (PrinterName == QLatin1String("Microsoft XPS Document Writer"))
            PaperSizes[custom] = kUserCode;
    } else {
        PaperNames << kCustom;
        PaperSizes << kUserCode;
    }

    // Sizes from the standard table where the driver gave none.
    while (PaperWidths.size() < PaperNames.size())
        PaperWidths << QString();
    while (PaperHeights.size() < PaperNames.size())
        PaperHeights << QString();
    // A size is taken from the standard table only when width or height is not positive. The code
    // comes from PaperSizes.value, which gives an empty string (code 0) past the end. Whatever
    // stays empty becomes "0".
    for (int i = 0; i < PaperNames.size(); ++i) {
        int w = 0, h = 0;
        if ((PaperWidths[i].toInt() <= 0 || PaperHeights[i].toInt() <= 0)
            && ppStandardPaperSize(PaperSizes.value(i).toInt(), w, h)) {
            PaperWidths[i] = QString::number(w);
            PaperHeights[i] = QString::number(h);
        }
        if (PaperWidths[i].isEmpty())
            PaperWidths[i] = QStringLiteral("0");
        if (PaperHeights[i].isEmpty())
            PaperHeights[i] = QStringLiteral("0");
    }

    // Papers without a size cannot be chosen, except "Custom", which goes last.
    for (int i = PaperNames.size() - 1; i >= 0; --i)
        if (PaperNames[i] != kCustom && (PaperWidths[i] == QLatin1String("0") || PaperHeights[i] == QLatin1String("0")))
            removeAt(i, PaperNames, PaperSizes, PaperWidths, PaperHeights);
    // "Custom" is kept even without a size and moved last together with its code and sizes. The
    // other papers without a size were removed just above, from the back, so the indexes stayed
    // valid.
    custom = PaperNames.indexOf(kCustom);
    if (custom >= 0 && custom != PaperNames.size() - 1) {
        const QString code = PaperSizes.value(custom), w = PaperWidths.value(custom), h = PaperHeights.value(custom);
        removeAt(custom, PaperNames, PaperSizes, PaperWidths, PaperHeights);
        PaperNames << kCustom;
        PaperSizes << code;
        PaperWidths << w;
        PaperHeights << h;
    }

    // Both bin lists are cut to the shorter length. Then "Default" with code 7 is put first when
    // no bin has that name.
    while (BinNames.size() > Bins.size())
        BinNames.removeLast();
    while (Bins.size() > BinNames.size())
        Bins.removeLast();
    if (!BinNames.contains(QLatin1String("Default"))) {
        BinNames.prepend(QStringLiteral("Default"));
        Bins.prepend(QStringLiteral("7"));
    }
}

// List sizes are in tenths of a millimetre, so multiplying by 100 gives microns, and the first
// paper within 1000 microns in both directions wins. Example: A4 listed as 2100 x 2970 matches
// 210800 x 296500 (differences 800 and 500). Using int64 keeps the product and the difference from
// overflowing.
int TppPrinterCapabilities::PaperIndexFromSize(int32_t widthMicrons, int32_t heightMicrons) const
{
    // Compared in microns: a size first cut to tenths would let up to 1.099 mm over through.
    for (int i = 0; i < PaperNames.size(); ++i)
        if (std::abs(int64_t(PaperHeights.value(i).toInt()) * 100 - heightMicrons) <= 1000
            && std::abs(int64_t(PaperWidths.value(i).toInt()) * 100 - widthMicrons) <= 1000)
            return i;
    return -1;
}
