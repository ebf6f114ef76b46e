/*
 * Asks the CUPS spooler which queues it offers and what one queue can do. printerCapabilities
 * first checks that the spooler knows the queue. It then reads papers, input slots, duplex,
 * colour, further options and resolution from the queue's PPD description, fetched into an unnamed
 * temporary file. Only when the spooler has no description for the queue does it fall back to what
 * QPrinterInfo reports. Paper and bin codes are assigned last, in the printer's order, so each
 * code names one entry.
 */
#include "platform/printing/Printers.h"

#include "platform/printing/PrintError.h"
#include "platform/streaming/TemporaryFile.h"

#include <QPageSize>
#include <QPrinterInfo>
#include <cups/cups.h>
// Printer descriptions are the only place the spooler publishes input-slot names and the
// printer's own paper names for a queue; libcups marks that interface deprecated in favour
// of IPP attributes that do not carry them for description-based queues.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <cups/ppd.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <set>

namespace plat {
namespace {

QString spoolerReason()
{
    return QString::fromUtf8(cupsLastErrorString());
}

// Owns the destination list of one call; copying is refused so that the list is never freed twice.
struct DestList
{
    cups_dest_t *dests = nullptr;
    int count = 0;
    DestList() { count = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests); }
    ~DestList() { cupsFreeDests(count, dests); }
    DestList(const DestList &) = delete;
    DestList &operator=(const DestList &) = delete;
};

QString option(const cups_dest_t &dest, const char *name)
{
    return QString::fromUtf8(cupsGetOption(name, dest.num_options, dest.options));
}

// Points (1/72 inch) to tenths of a millimetre.
int tenthsFromPoints(double points)
{
    // 72 points give 72 × 254 / 72 = 254 tenths, that is 25.4 mm; the result is rounded to the
    // nearest tenth.
    return int(std::lround(points * 254.0 / 72.0));
}

// Codes for papers in the printer's order: the standard code of the matching size unless an
// earlier paper of this printer holds it (codes identify one paper), else the next free
// printer code.
void assignPaperCodes(std::vector<Paper> &papers)
{
    std::set<int> used;
    int next = FirstPrinterPaperCode;
    for (Paper &paper : papers) {
        // The custom entry keeps PaperUser and marks it used, so the predicate reports that code
        // as taken for every later paper.
        if (paper.code == PaperUser) {
            used.insert(PaperUser);
            continue;
        }
        paper.code = matchStandardPaper(paper.size, [&](int code) { return used.count(code) > 0; });
        // A result of 0 means no standard code was given, so the paper takes the next printer
        // code: the first such paper gets FirstPrinterPaperCode, the next one that code plus one.
        if (paper.code == 0)
            paper.code = next++;
        used.insert(paper.code);
    }
}

void assignBinCodes(std::vector<Bin> &bins)
{
    std::set<int> used;
    int next = FirstPrinterBinCode;
    for (Bin &bin : bins) {
        bin.code = standardBinCode(bin.keyword);
        // Unlike papers, a taken standard code is not searched past. With two slots whose keywords
        // map to the same standard code, the first keeps it and the second gets
        // FirstPrinterBinCode.
        if (bin.code == 0 || used.count(bin.code))
            bin.code = next++;
        used.insert(bin.code);
    }
}

void parseResolution(const char *value, int &x, int &y)
{
    int rx = 0, ry = 0;
    if (!value)
        return;
    // "600x1200" gives 600 by 1200. "600dpi" matches only the first number and gives 600 by 600. A
    // missing, unparsable or non-positive first number leaves x and y as they were.
    int n = std::sscanf(value, "%dx%d", &rx, &ry);
    if (n >= 1 && rx > 0) {
        x = rx;
        y = n == 2 && ry > 0 ? ry : rx;
    }
}

struct PpdCloser
{
    // Deleter for the description's unique_ptr, so the description is closed on every path,
    // including the error thrown while reading it.
    void operator()(ppd_file_t *ppd) const { ppdClose(ppd); }
};

// The description's single choices that the dedicated fields do not already cover: paper and
// its region, paper source, duplex (and the manual copies of some descriptions).
std::vector<PrinterOption> descriptionOptions(ppd_file_t *ppd)
{
    static const std::set<QString> covered{QStringLiteral("PageSize"), QStringLiteral("PageRegion"),
                                           QStringLiteral("InputSlot"), QStringLiteral("Duplex"),
                                           QStringLiteral("EFDuplex"), QStringLiteral("KD03Duplex"),
                                           QStringLiteral("JCLDuplex"), QStringLiteral("Collate")};
    std::vector<PrinterOption> options;
    for (ppd_option_t *o = ppdFirstOption(ppd); o; o = ppdNextOption(ppd)) {
        const QString keyword = QString::fromUtf8(o->keyword);
        // Pick-many options, options already carried by dedicated fields, and options with fewer
        // than two choices are left out.
        if (o->ui == PPD_UI_PICKMANY || covered.count(keyword) || o->num_choices < 2)
            continue;
        PrinterOption option;
        option.keyword = keyword;
        option.text = *o->text ? QString::fromUtf8(o->text) : keyword;
        for (int i = 0; i < o->num_choices; ++i) {
            const ppd_choice_t &c = o->choices[i];
            option.choices.push_back({QString::fromUtf8(c.choice), *c.text ? QString::fromUtf8(c.text) : QString::fromUtf8(c.choice)});
        }
        option.defaultValue = QString::fromUtf8(o->defchoice);
        options.push_back(std::move(option));
    }
    return options;
}

// Fetches the queue's printer description from the spooler into an unnamed file (the library's
// own fetch leaves a named copy in the temporary folder until it is removed) and reads it into
// `ppd`; false when the spooler has no description for the queue.
bool fetchDescription(const QByteArray &name, std::unique_ptr<ppd_file_t, PpdCloser> &ppd)
{
    const int fd = OpenNamelessTemporaryFile("ppd");
    if (fd < 0)
        return false;
    const QByteArray resource = "/printers/" + name + ".ppd";
    // cupsGetFd leaves the file offset at the end of what it wrote, so the file is rewound before
    // the reader sees it.
    const bool fetched = cupsGetFd(CUPS_HTTP_DEFAULT, resource.constData(), fd) == HTTP_STATUS_OK;
    if (fetched && ::lseek(fd, 0, SEEK_SET) == 0) {
        // The description reader closes the descriptor it is given.
        const int copy = ::dup(fd);
        // If dup fails, or the reader cannot parse the file, ppd stays null while the result is
        // still true. The caller treats that as an unreadable description.
        if (copy >= 0)
            ppd.reset(ppdOpenFd(copy));
    }
    ::close(fd);
    // The original descriptor is closed on every path after it was opened. The result reports only
    // whether the spooler delivered a description.
    return fetched;
}

// Reads the queue's printer description; false when the spooler has none for it.
bool readFromDescription(const QString &printer, Capabilities &caps)
{
    std::unique_ptr<ppd_file_t, PpdCloser> ppd;
    if (!fetchDescription(printer.toUtf8(), ppd))
        return false;
    // A delivered but unreadable description is an error; it does not fall back to Qt's view of
    // the printer.
    if (!ppd)
        throw PrintError(QStringLiteral("The description of printer \"%1\" cannot be read: %2")
                             .arg(printer, QString::fromUtf8(ppdErrorString(ppdLastError(nullptr)))));
    ppdMarkDefaults(ppd.get());

    ppd_option_t *pageSize = ppdFindOption(ppd.get(), "PageSize");
    for (int i = 0; i < ppd->num_sizes; ++i) {
        const ppd_size_t &s = ppd->sizes[i];
        Paper paper;
        paper.keyword = QString::fromUtf8(s.name);
        const ppd_choice_t *choice = pageSize ? ppdFindChoice(pageSize, s.name) : nullptr;
        paper.name = choice && *choice->text ? QString::fromUtf8(choice->text) : paper.keyword;
        // The custom size entry keeps a 0 × 0 size and no margins; its code is PaperUser.
        if (paper.keyword == QLatin1String("Custom")) {
            paper.code = PaperUser;
        } else {
            paper.size = {tenthsFromPoints(s.width), tenthsFromPoints(s.length)};
            paper.marginLeft = tenthsFromPoints(s.left);
            paper.marginBottom = tenthsFromPoints(s.bottom);
            // The description's right and top are coordinates of the printable area, not margins.
            // A width of 612 points with right at 594 leaves 18 points, which is lround(63.5) = 64
            // tenths.
            paper.marginRight = tenthsFromPoints(s.width - s.right);
            paper.marginTop = tenthsFromPoints(s.length - s.top);
        }
        caps.papers.push_back(paper);
    }
    // With no default choice, defaultPaper stays empty.
    if (pageSize && pageSize->defchoice[0])
        caps.defaultPaper = QString::fromUtf8(pageSize->defchoice);

    if (ppd_option_t *inputSlots = ppdFindOption(ppd.get(), "InputSlot")) {
        for (int i = 0; i < inputSlots->num_choices; ++i) {
            const ppd_choice_t &c = inputSlots->choices[i];
            // The display name falls back to the choice keyword when the description gives no
            // text. The code is set later by assignBinCodes.
            caps.bins.push_back({*c.text ? QString::fromUtf8(c.text) : QString::fromUtf8(c.choice),
                                 QString::fromUtf8(c.choice), 0});
        }
        caps.defaultBin = QString::fromUtf8(inputSlots->defchoice);
    }

    // The first of these duplex options that the description has decides the matter, and the loop
    // stops there. Duplex counts as present only if that option offers a two-sided choice.
    for (const char *duplexOption : {"Duplex", "EFDuplex", "KD03Duplex", "JCLDuplex"}) {
        if (ppd_option_t *d = ppdFindOption(ppd.get(), duplexOption)) {
            caps.duplex = ppdFindChoice(d, "DuplexNoTumble") || ppdFindChoice(d, "DuplexTumble");
            break;
        }
    }
    caps.color = ppd->color_device != 0;
    caps.options = descriptionOptions(ppd.get());
    // Without a DefaultResolution attribute, the 300 × 300 defaults of Capabilities remain.
    if (ppd_attr_t *res = ppdFindAttr(ppd.get(), "DefaultResolution", nullptr))
        parseResolution(res->value, caps.dpiX, caps.dpiY);
    return true;
}

// Qt reports no margins, bins or further options, so those stay empty. Qt's page key serves as the
// keyword, and millimetres are rounded to tenths.
void readFromQt(const QString &printer, Capabilities &caps)
{
    const QPrinterInfo info = QPrinterInfo::printerInfo(printer);
    for (const QPageSize &size : info.supportedPageSizes()) {
        const QSizeF mm = size.size(QPageSize::Millimeter);
        Paper paper;
        paper.name = size.name();
        paper.keyword = size.key();
        paper.size = {int(std::lround(mm.width() * 10)), int(std::lround(mm.height() * 10))};
        caps.papers.push_back(paper);
    }
    caps.defaultPaper = info.defaultPageSize().key();
    const auto modes = info.supportedDuplexModes();
    caps.duplex = modes.contains(QPrinter::DuplexLongSide) || modes.contains(QPrinter::DuplexShortSide);
    caps.color = info.defaultColorMode() == QPrinter::Color;
    const QList<int> resolutions = info.supportedResolutions();
    // The last listed resolution is taken for both axes; an empty list keeps 300.
    if (!resolutions.isEmpty())
        caps.dpiX = caps.dpiY = resolutions.last();
}

} // namespace

std::vector<PrinterEntry> installedPrinters()
{
    DestList list;
    std::vector<PrinterEntry> printers;
    for (int i = 0; i < list.count; ++i) {
        const cups_dest_t &dest = list.dests[i];
        // Instances are skipped here, and queue classes just below. A queue without a printer-type
        // option reads as type 0: counted as local and not a class.
        if (dest.instance)
            continue;
        const int type = option(dest, "printer-type").toInt();
        if (type & CUPS_PRINTER_CLASS)
            continue;
        PrinterEntry entry;
        entry.name = entry.device = QString::fromUtf8(dest.name);
        entry.driver = option(dest, "printer-make-and-model");
        entry.port = option(dest, "device-uri");
        entry.isLocal = (type & CUPS_PRINTER_REMOTE) == 0;
        entry.isDefault = dest.is_default != 0;
        printers.push_back(entry);
    }
    return printers;
}

QString defaultPrinterName()
{
    DestList list;
    // With a null name, cupsGetDest returns the list's default destination.
    if (cups_dest_t *dest = cupsGetDest(nullptr, nullptr, list.count, list.dests))
        return QString::fromUtf8(dest->name);
    return {};
}

const Paper *Capabilities::paperByCode(int code) const
{
    // Linear search returning the first match, or nullptr when none matches; the pointer lives
    // only as long as the vector is left unchanged.
    for (const Paper &p : papers)
        if (p.code == code)
            return &p;
    return nullptr;
}

const Paper *Capabilities::paperByKeyword(const QString &keyword) const
{
    for (const Paper &p : papers)
        if (p.keyword == keyword)
            return &p;
    return nullptr;
}

const Bin *Capabilities::binByCode(int code) const
{
    for (const Bin &b : bins)
        if (b.code == code)
            return &b;
    return nullptr;
}

Capabilities printerCapabilities(const QString &printer)
{
    const QByteArray name = printer.toUtf8();
    // This only confirms that the spooler knows the queue; the destination is freed at once, and
    // everything below asks again by name.
    cups_dest_t *dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, name.constData(), nullptr);
    if (!dest)
        throw PrintError(QStringLiteral("The spooler does not know printer \"%1\": %2")
                             .arg(printer, spoolerReason()));
    cupsFreeDests(1, dest);

    Capabilities caps;
    caps.printer = printer;
    if (!readFromDescription(printer, caps))
        readFromQt(printer, caps);
    assignPaperCodes(caps.papers);
    assignBinCodes(caps.bins);
    return caps;
}

} // namespace plat

#pragma GCC diagnostic pop
