// The installed printers as the library lists them: "Default" (the system default printer)
// and "Screen" first, then every printer of the spooler, each with its lazily built paper
// and bin lists and the driver's default device settings.
// It belongs to report/base, the library's lowest layer: it uses platform/ and its own folder only.
#pragma once

#include "platform/printing/DeviceSettings.h"
#include "platform/printing/Printers.h"
#include "report/base/ppPrintrPapers.h"

#include <QStringList>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

// One printer. Infos are shared: a setup or printer that holds one keeps it valid across
// refreshes of the list.
class TppPrinterInfo {
public:
    TppPrinterInfo(const QString &name, const QString &driver, const QString &device, const QString &port,
                   bool isValid, bool isLocal);
    virtual ~TppPrinterInfo() = default;
    TppPrinterInfo(const TppPrinterInfo &) = delete;
    TppPrinterInfo &operator=(const TppPrinterInfo &) = delete;

    const QString &Name() const { return FName; }
    const QString &Driver() const { return FDriver; }
    const QString &Device() const { return FDevice; }
    const QString &Port() const { return FPort; }
    bool IsValid() const { return FIsValid; }
    bool IsLocal() const { return FIsLocal; }

    // Built on first request under the info's lock. A printer the spooler cannot describe
    // gets empty lists, which reconciliation turns into "Custom" and "Default".
    const TppPrinterCapabilities &Capabilities();
    // What the spooler reported, for jobs and device metrics; none for "Screen", for the
    // "no printer" entry and when the spooler could not describe the printer.
    const plat::Capabilities *SpoolerCapabilities();
    // The settings the driver starts from: its default paper and bin, portrait, one copy.
    plat::DeviceSettings DefaultDeviceSettings();

protected:
    virtual void BuildCapabilities();

    std::recursive_mutex FLock;
    bool FBuilt = false;
    TppPrinterCapabilities FCapabilities;
    std::optional<plat::Capabilities> FSpooler;

private:
    QString FName, FDriver, FDevice, FPort;
    bool FIsValid, FIsLocal;
};

// The "Screen" entry: fixed lists, no spooler behind it.
class TppScreenPrinterInfo : public TppPrinterInfo {
public:
    TppScreenPrinterInfo();

protected:
    void BuildCapabilities() override;
};

class TppPrinterList {
public:
    TppPrinterList();

    // Reads the spooler's printers again (a refresh already under way is not restarted).
    // Infos of printers still listed are kept.
    void Refresh();
    // "Default", "Screen", then the spooler's printers.
    QStringList PrinterNames();
    int Count();
    // Only "Default" and "Screen".
    bool NoPrintersInstalled();
    // The entry of that exact name ("Default" gives the default printer's); none if absent.
    std::shared_ptr<TppPrinterInfo> PrinterInfo(const QString &name);
    // The entry whose device name equals `device`, letter case ignored; none if absent.
    std::shared_ptr<TppPrinterInfo> PrinterInfoByDevice(const QString &device);
    // The system default printer's entry name; "Screen" when there is none.
    QString DefaultPrinterName();
    // "No Printer Installed" (driver, device and port "None"), for setups whose printer is gone.
    std::shared_ptr<TppPrinterInfo> NoPrinterInfo();

private:
    std::recursive_mutex FLock;
    bool FRefreshing = false;
    QStringList FNames;
    std::vector<std::shared_ptr<TppPrinterInfo>> FInfos; // aligned with FNames; [0] is null
    QString FSystemDefault;
    std::shared_ptr<TppPrinterInfo> FNoPrinter;
};

// The process-wide printer list, created on first use.
TppPrinterList *ppPrinters();
