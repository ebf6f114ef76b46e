#pragma once
// The printers the spooler (CUPS, as configured for this process: CUPS_SERVER, lpoptions)
// offers, and what each can do. Every call asks the spooler afresh; callers cache.
#include "platform/printing/PaperCodes.h"

#include <QString>
#include <vector>

namespace plat {

/// One printer as the spooler lists it.
struct PrinterEntry
{
    QString name;   ///< the queue name, as given to every other call
    QString driver; ///< make and model of the printer description
    QString device; ///< the queue name again (the spooler has no separate device name)
    QString port;   ///< the device URI
    bool isLocal = true;
    bool isDefault = false;
};

/// The printers, in the spooler's order (queue classes and instances are left out).
std::vector<PrinterEntry> installedPrinters();

/// The user's default printer (lpoptions, then the spooler's default); empty when none.
QString defaultPrinterName();

struct Paper
{
    QString name;    ///< the printer's display name ("A4 210 x 297 mm")
    QString keyword; ///< the spooler's name, passed back when printing ("A4")
    int code = 0;    ///< see PaperCodes.h; PaperUser for the printer's custom size entry
    PaperSize size;  ///< portrait; 0 x 0 for the custom size entry
    /// Unprintable edges of the portrait sheet, tenths of a millimetre.
    int marginLeft = 0, marginTop = 0, marginRight = 0, marginBottom = 0;
};

struct Bin
{
    QString name;    ///< display name ("Lower Tray")
    QString keyword; ///< the spooler's input-slot value ("Lower")
    int code = 0;    ///< see PaperCodes.h
};

/// One further choice the printer's description offers (resolution, colour model, quality ...):
/// passed to a job as the option `keyword` with one of the choices' `value`.
struct PrinterOption
{
    struct Choice
    {
        QString value; ///< the spooler's name ("600dpi")
        QString text;  ///< what the user reads ("600 DPI")
    };
    QString keyword;
    QString text;
    std::vector<Choice> choices;
    QString defaultValue;
};

/// What one printer can do. Paper and bin codes are unique within the printer.
struct Capabilities
{
    QString printer;
    std::vector<Paper> papers;
    std::vector<Bin> bins;
    QString defaultPaper; ///< keyword
    QString defaultBin;   ///< keyword; empty when the printer has no choice of source
    bool duplex = false;
    bool color = false;
    /// The description's choices other than paper, paper source and duplex, in its order.
    std::vector<PrinterOption> options;
    int dpiX = 300, dpiY = 300;

    const Paper *paperByCode(int code) const;
    const Paper *paperByKeyword(const QString &keyword) const;
    const Bin *binByCode(int code) const;
};

/// The capabilities of `printer`, read from its printer description (or, for a printer the
/// spooler offers without one, from what Qt's print support reports: papers and duplex,
/// no bins). Raises PrintError when the spooler does not know the printer.
Capabilities printerCapabilities(const QString &printer);

} // namespace plat
