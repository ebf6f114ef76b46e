// Paper and bin lists of one printer as the library's printer setup uses them: index-aligned
// string lists of names, codes and sizes, reconciled so that every printer offers a "Custom"
// paper (code 256, last) and a "Default" bin (code 7, first), plus the fixed lists of the
// "Screen" entry and the standard names of the paper codes.
// It belongs to report/base, the library's lowest layer: it uses platform/ and its own folder only.
#pragma once

#include <QString>
#include <QStringList>

namespace plat {
struct Capabilities;
}

// The standard name of a paper code: "Letter 8 1/2 x 11 in" for 1 and 2, ..., "Custom" for
// 256, "Unknown" for the reserved codes 48 and 49 and for codes without a standard name.
QString ppStandardPaperName(int code);

// Standard size of a paper code in tenths of a millimetre, portrait; false when it has none.
bool ppStandardPaperSize(int code, int &width, int &height);

class TppPrinterCapabilities {
public:
    // Lists of decimal numbers or names, index-aligned: paper names with their codes and
    // portrait widths and heights in tenths of a millimetre; bin names with their codes.
    QStringList PaperNames;
    QStringList PaperSizes;
    QStringList PaperWidths;
    QStringList PaperHeights;
    QStringList BinNames;
    QStringList Bins;
    QString PrinterName;

    // The lists of a printer from what the spooler reports, reconciled (see Reconcile).
    static TppPrinterCapabilities FromSpooler(const QString &printerName, const plat::Capabilities &caps);
    // The fixed lists of the "Screen" entry: bin "Default" (7) and thirteen standard papers.
    static TppPrinterCapabilities Screen();

    // Makes the lists consistent, whatever the driver reported: surplus paper names dropped,
    // missing ones made from the codes; a "Custom" paper (code 256) present and last; missing
    // sizes from the standard table; papers without a size dropped; bin lists of equal length
    // with "Default" (7) first.
    void Reconcile();

    // Index of the paper whose portrait size (in microns) is within a millimetre of the given
    // one in each direction; -1.
    int PaperIndexFromSize(int32_t widthMicrons, int32_t heightMicrons) const;
};
