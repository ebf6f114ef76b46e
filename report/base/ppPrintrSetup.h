// The printer setup a report (and every page it generates) carries: printer, paper by name
// and size, orientation, margins, copies, collation, duplex, bin, document and output file,
// and optionally the printer's device settings. Lengths of the page definition are microns;
// the published margin and paper properties show them in the setup's Units. Every property
// is read and written under the setup's own lock, and change handlers run while it is held.
//
// Stored form (see RegisterPrinterSetupClass): the published properties, then the page
// definition as "mmMarginBottom", "mmMarginLeft", "mmMarginRight", "mmMarginTop",
// "mmPaperHeight", "mmPaperWidth" (microns), the paper code "PaperSize" and, while
// SaveDeviceSettings is true, "DevMode": a 4-byte little-endian length followed by that many
// bytes of the device-settings block (platform/printing/DeviceSettings.h), kept byte for byte.
// It belongs to report/base, the library's lowest layer: it uses platform/ and its own folder only.
#pragma once

#include "platform/streaming/Component.h"
#include "report/base/ppTypes.h"
#include "report/base/ppPrintrList.h"

#include <QByteArray>
#include <QRect>
#include <functional>
#include <memory>
#include <mutex>

class QIODevice;
class TppPrinter;
class TppCustomPrinter;

enum TppDuplexType : int32_t { dpNone = 0, dpVertical = 1, dpHorizontal = 2 };
enum TPrinterOrientation : int32_t { poPortrait = 0, poLandscape = 1 };

// Paper size and margins in microns. A landscape sheet has the larger value as Width.
class TppPageDef {
public:
    int32_t mmHeight = 0;
    int32_t mmWidth = 0;
    int32_t mmMarginLeft = 0;
    int32_t mmMarginRight = 0;
    int32_t mmMarginTop = 0;
    int32_t mmMarginBottom = 0;

    int32_t mmPrintableWidth() const { return mmWidth - mmMarginLeft - mmMarginRight; }
    int32_t mmPrintableHeight() const { return mmHeight - mmMarginTop - mmMarginBottom; }
    TppRect mmPageRect() const { return {mmMarginLeft, mmMarginTop, mmWidth - mmMarginRight, mmHeight - mmMarginBottom}; }

    // The same values in screen pixels at the screen's resolution, rounded.
    int32_t spHeight() const;
    int32_t spWidth() const;
    int32_t spMarginLeft() const;
    int32_t spMarginRight() const;
    int32_t spMarginTop() const;
    int32_t spMarginBottom() const;
    int32_t spPrintableWidth() const;
    int32_t spPrintableHeight() const;
    QRect spPageRect() const; // left, top, right, bottom as a rectangle's corners

    bool operator==(const TppPageDef &) const = default;
};

class TppPrinterSetup : public plat::Persistent {
public:
    using TPageDefChangeQueryEvent = std::function<void(TppPrinterSetup *sender, const TppPageDef &proposed, bool &allow)>;
    using TNotifyEvent = std::function<void(TppPrinterSetup *sender)>;
    using TGetPrinterEvent = std::function<void(TppPrinterSetup *sender, TppCustomPrinter *&printer)>;

    // `owner` (may be none) is the component whose reading makes the setup inactive.
    explicit TppPrinterSetup(plat::Component *owner = nullptr);
    ~TppPrinterSetup() override;
    TppPrinterSetup(const TppPrinterSetup &) = delete;
    TppPrinterSetup &operator=(const TppPrinterSetup &) = delete;

    plat::Component *Owner() const { return FOwner; }

    // Every field, under this setup's lock and with no events; the pending paper code is cleared.
    void Assign(const TppPrinterSetup &source);
    // Assign, taking over the source's pending paper code as well.
    void Transfer(const TppPrinterSetup &source);
    // Printer name, bin name, collation, copies and duplex only.
    void AssignJobDef(const TppPrinterSetup &source);
    bool IsEqual(const TppPrinterSetup &other) const;

    bool GetActive() const;
    void SetActive(bool value);

    QString GetBinName() const;
    void SetBinName(const QString &value);
    bool GetCanGrayScale() const;
    void SetCanGrayScale(bool value);
    bool GetCollation() const;
    void SetCollation(bool value);
    int32_t GetCopies() const;
    void SetCopies(int32_t value);
    bool GetDelegateCopies() const;
    void SetDelegateCopies(bool value);
    QString GetDocumentName() const;
    void SetDocumentName(const QString &value);
    TppDuplexType GetDuplex() const;
    void SetDuplex(TppDuplexType value);
    QString GetFileName() const;
    void SetFileName(const QString &value);
    TPrinterOrientation GetOrientation() const;
    void SetOrientation(TPrinterOrientation value);
    QString GetPaperName();
    void SetPaperName(const QString &value);
    QString GetPrinterName() const;
    void SetPrinterName(const QString &value);
    TppUnitType GetUnits() const;
    void SetUnits(TppUnitType value);
    bool GetSaveDeviceSettings() const;
    void SetSaveDeviceSettings(bool value);
    int32_t GetDefaultBin();

    // The page definition and its parts, in microns.
    TppPageDef GetPageDef() const;
    int32_t GetmmMarginBottom() const;
    int32_t GetmmMarginLeft() const;
    int32_t GetmmMarginRight() const;
    int32_t GetmmMarginTop() const;
    int32_t GetmmPaperHeight() const;
    int32_t GetmmPaperWidth() const;
    void SetmmMarginBottom(int32_t value);
    void SetmmMarginLeft(int32_t value);
    void SetmmMarginRight(int32_t value);
    void SetmmMarginTop(int32_t value);
    void SetmmPaperHeight(int32_t value);
    void SetmmPaperWidth(int32_t value);

    // The same in Units (printer pixels at the printer's resolution). Negative values are ignored.
    float GetMarginBottom();
    float GetMarginLeft();
    float GetMarginRight();
    float GetMarginTop();
    float GetPaperHeight();
    float GetPaperWidth();
    float GetPrintableHeight();
    float GetPrintableWidth();
    void SetMarginBottom(float value);
    void SetMarginLeft(float value);
    void SetMarginRight(float value);
    void SetMarginTop(float value);
    void SetPaperHeight(float value);
    void SetPaperWidth(float value);

    // The paper code of the current paper (256 when the printer has no such paper).
    int32_t GetPaperSize();
    // A paper code read from a stored layout; resolved to a name on the first PaperName read.
    void SetPendingPaperSize(int32_t code);

    // Lists for user interfaces: every printer name, and the current printer's papers and bins.
    QStringList PrinterNames() const;
    QStringList PaperNames();
    QStringList BinNames();
    // The printer name, or the system default printer's name for "Default".
    QString PrinterDescription() const;
    std::shared_ptr<TppPrinterInfo> PrinterInfo() const;

    // The device-settings block built from the properties over the stored block (or over the
    // driver's defaults when there is none, or when it is another printer's or unreadable).
    // The stored block itself is not changed.
    QByteArray GetDeviceSettings();
    // Installs a copy of the block (empty: none); SaveDeviceSettings follows whether one was
    // given; the properties are read back from it; OnPrintJobChange fires.
    void SetDeviceSettings(const QByteArray &block);
    // The installed block, exactly as given or read.
    QByteArray StoredDeviceSettings() const;

    // Device settings in the stored "DevMode" form, to and from a file or device. Reading
    // raises EPrintError for a length that is negative or runs past the data.
    void SaveDeviceSettingsToStream(QIODevice &stream) const;
    void LoadDeviceSettingsFromStream(QIODevice &stream);
    void SaveDeviceSettingsToFile(const QString &fileName) const;
    void LoadDeviceSettingsFromFile(const QString &fileName);

    // The "DevMode" value: empty without device settings, else length and block.
    QByteArray GetDevModeValue() const;
    // Raises plat::StreamValueError for a negative length or one past the data.
    void SetDevModeValue(const QByteArray &value);

    // Old layouts stored the paper size as floats in Units; they are held while reading and
    // become the page definition here.
    void SetOldPaperHeight(float value);
    void SetOldPaperWidth(float value);
    void ConvertOldPaperSize();

    // Handlers run while the setup's lock is held.
    TPageDefChangeQueryEvent OnPageDefChangeQuery;
    TNotifyEvent OnPageDefChange;
    TNotifyEvent OnPrintJobChange;
    TGetPrinterEvent OnGetPrinter;

    // The plain "mm" view that device code uses.
    TppPageDef PageDef() const { return GetPageDef(); }

private:
    bool isActive() const;
    TppCustomPrinter *printerForUnits();
    bool changePageDef(const std::function<void(TppPageDef &)> &change);
    void printJobChanged();
    void resolvePendingPaperSize();
    QString paperNameFromSize() const;
    QString paperNameFromCode(int code) const;
    int paperIndex(const QString &name) const;
    void applyPaperSize(const QString &name, TppPageDef &def) const;
    void readPropertiesFromDeviceSettings();
    void assignFields(const TppPrinterSetup &source);

    mutable std::recursive_mutex FLock;
    plat::Component *FOwner;
    bool FActive = true;
    QString FBinName;
    bool FCanGrayScale = true;
    bool FCollation = true;
    int32_t FCopies = 1;
    bool FDelegateCopies = false;
    QString FDocumentName;
    TppDuplexType FDuplex = dpNone;
    QString FFileName;
    TPrinterOrientation FOrientation = poPortrait;
    TppPageDef FPageDef;
    QString FPaperName;
    QString FPrinterName;
    TppUnitType FUnits = utInches;
    QByteArray FDeviceSettings;
    int32_t FDefaultBin = -1;
    bool FSaveDeviceSettings = false;
    uint16_t FPendingPaperSize = 0;
    float FOldPaperHeight = 0;
    float FOldPaperWidth = 0;
    mutable std::shared_ptr<TppPrinterInfo> FPrinterInfo;
};

// Registers the stored form of TppPrinterSetup with the class registry (once).
void ppRegisterPrinterSetupClass();
