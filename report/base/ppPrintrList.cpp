/*
 * Keeps the process-wide list of printers and, for each printer, its lazily built paper and bin
 * lists and the driver's default device settings. Refresh rebuilds names and infos from the
 * spooler: index 0 ("Default") holds no info, index 1 holds the "Screen" info, and an info is
 * reused when its printer kept its port and driver. Each info builds its lists once under its own
 * lock through the virtual BuildCapabilities. The screen entry overrides that with fixed lists and
 * never gets spooler capabilities. Public methods call one another while holding their lock, so
 * the mutexes are recursive.
 */
#include "report/base/ppPrintrList.h"

#include "platform/printing/PrintError.h"

TppPrinterInfo::TppPrinterInfo(const QString &name, const QString &driver, const QString &device,
                               const QString &port, bool isValid, bool isLocal)
    : FName(name), FDriver(driver), FDevice(device), FPort(port), FIsValid(isValid), FIsLocal(isLocal)
{
}

// FBuilt is set only after BuildCapabilities returns, so a build that throws is tried again on the
// next call.
const TppPrinterCapabilities &TppPrinterInfo::Capabilities()
{
    std::lock_guard lock(FLock);
    if (!FBuilt) {
        BuildCapabilities();
        FBuilt = true;
    }
    return FCapabilities;
}

const plat::Capabilities *TppPrinterInfo::SpoolerCapabilities()
{
    std::lock_guard lock(FLock);
    // Called for its side effect: building the capabilities is what fills FSpooler, and the
    // recursive lock lets this re-enter it.
    Capabilities();
    return FSpooler ? &*FSpooler : nullptr;
}

void TppPrinterInfo::BuildCapabilities()
{
    plat::Capabilities caps;
    // An invalid entry, such as the "no printer" one, never asks the spooler, so its FSpooler
    // stays empty and SpoolerCapabilities gives null for it.
    if (FIsValid) {
        try {
            caps = plat::printerCapabilities(FDevice);
            FSpooler = caps;
        } catch (const plat::PrintError &) {
            // The printer is listed but cannot be described: it offers the reconciled minimum.
            caps = {};
        }
    }
    // Reconciled even when empty, so every printer ends up with at least a "Custom" paper and a
    // "Default" bin.
    FCapabilities = TppPrinterCapabilities::FromSpooler(FName, caps);
}

plat::DeviceSettings TppPrinterInfo::DefaultDeviceSettings()
{
    std::lock_guard lock(FLock);
    using DS = plat::DeviceSettings;
    DS s;
    s.fields = DS::FieldOrientation | DS::FieldPaperSize | DS::FieldPaperLength | DS::FieldPaperWidth
               | DS::FieldCopies | DS::FieldDefaultSource | DS::FieldColor | DS::FieldDuplex | DS::FieldCollate;
    s.printerName = FDevice;
    s.defaultSource = plat::BinAuto;
    // Takes the spooler's default paper, or its first paper when the default keyword matches none.
    // The source is the code of the bin whose keyword is the default; if several bins match, the
    // last one wins, and if none matches it stays BinAuto.
    if (const plat::Capabilities *caps = SpoolerCapabilities()) {
        const plat::Paper *paper = caps->paperByKeyword(caps->defaultPaper);
        if (!paper && !caps->papers.empty())
            paper = &caps->papers.front();
        if (paper) {
            s.paperSize = int16_t(paper->code);
            s.paperWidth = int16_t(paper->size.width);
            s.paperLength = int16_t(paper->size.height);
        }
        for (const plat::Bin &bin : caps->bins)
            if (bin.keyword == caps->defaultBin)
                s.defaultSource = int16_t(bin.code);
        s.color = caps->color ? DS::ColorColor : DS::ColorMonochrome;
    } else {
        // Without spooler capabilities only the reconciled lists remain. The entry with code "1"
        // is used when the printer lists it; otherwise the paper fields keep their defaults.
        const TppPrinterCapabilities &c = Capabilities();
        const int letter = c.PaperSizes.indexOf(QStringLiteral("1"));
        if (letter >= 0) {
            s.paperSize = 1;
            s.paperWidth = int16_t(c.PaperWidths[letter].toInt());
            s.paperLength = int16_t(c.PaperHeights[letter].toInt());
        }
    }
    return s;
}

TppScreenPrinterInfo::TppScreenPrinterInfo()
    : TppPrinterInfo(QStringLiteral("Screen"), QStringLiteral("Screen"), QStringLiteral("Screen"),
                     QStringLiteral("Screen"), true, true)
{
}

void TppScreenPrinterInfo::BuildCapabilities()
{
    FCapabilities = TppPrinterCapabilities::Screen();
}

TppPrinterList::TppPrinterList()
{
    Refresh();
}

void TppPrinterList::Refresh()
{
    std::lock_guard lock(FLock);
    // A nested call on the same thread returns at once. Done clears the flag however the rebuild
    // ends, including by an exception.
    if (FRefreshing)
        return;
    FRefreshing = true;
    struct Done {
        bool &flag;
        ~Done() { flag = false; }
    } done{FRefreshing};

    QStringList names{QStringLiteral("Default"), QStringLiteral("Screen")};
    // Slot 0 ("Default") is always null. Slot 1 reuses the existing screen info, so holders of
    // that info stay in step with the list.
    std::vector<std::shared_ptr<TppPrinterInfo>> infos{nullptr, nullptr};
    infos[1] = FInfos.size() > 1 && FInfos[1] ? FInfos[1] : std::make_shared<TppScreenPrinterInfo>();
    for (const plat::PrinterEntry &p : plat::installedPrinters()) {
        std::shared_ptr<TppPrinterInfo> info;
        const int old = FNames.indexOf(p.name);
        // An old info is reused only at a spooler index (2 or more) and only when port and driver
        // are unchanged, which keeps its built lists. A changed printer of the same name gets a
        // fresh info.
        if (old >= 2 && FInfos[size_t(old)]->Port() == p.port && FInfos[size_t(old)]->Driver() == p.driver)
            info = FInfos[size_t(old)];
        else
            info = std::make_shared<TppPrinterInfo>(p.name, p.driver, p.device, p.port, true, p.isLocal);
        names << p.name;
        infos.push_back(std::move(info));
    }
    FNames = names;
    FInfos = std::move(infos);
    FSystemDefault = plat::defaultPrinterName();
}

QStringList TppPrinterList::PrinterNames()
{
    std::lock_guard lock(FLock);
    return FNames;
}

int TppPrinterList::Count()
{
    std::lock_guard lock(FLock);
    return int(FNames.size());
}

bool TppPrinterList::NoPrintersInstalled()
{
    return Count() == 2;
}

std::shared_ptr<TppPrinterInfo> TppPrinterList::PrinterInfo(const QString &name)
{
    std::lock_guard lock(FLock);
    if (name == QLatin1String("Default"))
        return PrinterInfo(DefaultPrinterName());
    const int i = FNames.indexOf(name);
    // Index 0 is "Default", handled above, and holds no info, so only indexes from 1 up are
    // returned.
    return i >= 1 ? FInfos[size_t(i)] : nullptr;
}

std::shared_ptr<TppPrinterInfo> TppPrinterList::PrinterInfoByDevice(const QString &device)
{
    std::lock_guard lock(FLock);
    // Starts at 2, so "Default" and "Screen" are never matched by device.
    for (size_t i = 2; i < FInfos.size(); ++i)
        if (FInfos[i]->Device().compare(device, Qt::CaseInsensitive) == 0)
            return FInfos[i];
    return nullptr;
}

QString TppPrinterList::DefaultPrinterName()
{
    std::lock_guard lock(FLock);
    // FSystemDefault is a device name and is mapped to the listed entry's name. With no default or
    // an unlisted device the result is "Screen", so PrinterInfo("Default") then gives the screen
    // info.
    if (!FSystemDefault.isEmpty())
        if (auto info = PrinterInfoByDevice(FSystemDefault))
            return info->Name();
    return QStringLiteral("Screen");
}

std::shared_ptr<TppPrinterInfo> TppPrinterList::NoPrinterInfo()
{
    std::lock_guard lock(FLock);
    if (!FNoPrinter) {
        const QString none = QStringLiteral("None");
        // Marked invalid, so its capabilities are built without asking the spooler.
        FNoPrinter = std::make_shared<TppPrinterInfo>(QStringLiteral("No Printer Installed"), none, none, none,
                                                      false, true);
    }
    return FNoPrinter;
}

TppPrinterList *ppPrinters()
{
    // Function statics are built once, under the runtime's own lock.
    static TppPrinterList list;
    return &list;
}
