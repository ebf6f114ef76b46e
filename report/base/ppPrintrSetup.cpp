/*
 * Holds a printer setup: printer, paper, bin, copies, collation, duplex, orientation, the page
 * definition in thousandths of a millimetre, and a device-settings block. Accessors lock FLock.
 * Setters fire OnPrintJobChange, OnPageDefChangeQuery and OnPageDefChange only while isActive, and
 * an Inactive guard clears FActive while fields are copied or read from a block. Paper names,
 * codes and sizes come from the capabilities of the info that PrinterInfo resolves in the
 * process-wide list. GetDeviceSettings merges the stored block with the properties,
 * SetDeviceSettings reads a block back, and the stored form keeps PaperSize pending until the
 * paper name is next read.
 */
#include "report/base/ppPrintrSetup.h"

#include "platform/printing/PaperCodes.h"
#include "platform/printing/PrintError.h"
#include "platform/streaming/ClassRegistry.h"
#include "report/base/ppUtils.h"
#include "report/base/ppPrintr.h"

#include <QFile>
#include <QLocale>
#include <QtEndian>

namespace {

const QString kCustom = QStringLiteral("Custom");
const QString kDefault = QStringLiteral("Default");

// Converts microns to screen pixels with the horizontal resolution and no printer; every sp*
// accessor below goes through it.
int32_t screenPixels(int32_t microns)
{
    return int32_t(ppFromMMThousandths(microns, utScreenPixels, pprtHorizontal, nullptr));
}

// Clears a flag for the life of the guard and puts the old value back after it.
struct Inactive {
    bool &flag;
    bool old;
    explicit Inactive(bool &f) : flag(f), old(f) { flag = false; }
    ~Inactive() { flag = old; }
};

} // namespace

int32_t TppPageDef::spHeight() const { return screenPixels(mmHeight); }
int32_t TppPageDef::spWidth() const { return screenPixels(mmWidth); }
int32_t TppPageDef::spMarginLeft() const { return screenPixels(mmMarginLeft); }
int32_t TppPageDef::spMarginRight() const { return screenPixels(mmMarginRight); }
int32_t TppPageDef::spMarginTop() const { return screenPixels(mmMarginTop); }
int32_t TppPageDef::spMarginBottom() const { return screenPixels(mmMarginBottom); }
int32_t TppPageDef::spPrintableWidth() const { return screenPixels(mmPrintableWidth()); }
int32_t TppPageDef::spPrintableHeight() const { return screenPixels(mmPrintableHeight()); }
QRect TppPageDef::spPageRect() const
{
    // Each corner of mmPageRect is converted separately, and the rectangle is built from the two
    // converted points.
    const TppRect r = mmPageRect();
    return QRect(QPoint(screenPixels(r.Left), screenPixels(r.Top)), QPoint(screenPixels(r.Right), screenPixels(r.Bottom)));
}

TppPrinterSetup::TppPrinterSetup(plat::Component *owner)
    : FOwner(owner), FBinName(kDefault), FPaperName(kCustom), FPrinterName(kDefault)
{
    // A margin of 6350 microns is 6.35 mm, a quarter inch (6350 / 25400). The paper starts as
    // "Custom", so the first GetPaperName derives the paper from the size set below.
    FPageDef.mmMarginLeft = FPageDef.mmMarginRight = FPageDef.mmMarginTop = FPageDef.mmMarginBottom = 6350;
    // Letter where the user's numbers use a decimal point (its 11 inches are 279401 microns
    // through the library's inch factor), A4 elsewhere.
    if (QLocale().decimalPoint() == QLatin1String(".")) {
        FPageDef.mmWidth = 215900;
        FPageDef.mmHeight = 279401;
    } else {
        FPageDef.mmWidth = 210000;
        FPageDef.mmHeight = 297000;
    }
}

TppPrinterSetup::~TppPrinterSetup() = default;

bool TppPrinterSetup::isActive() const
{
    // Off while the owner is loading, so properties read from a stored form fire no events and
    // trigger no paper re-matching. With no owner, only FActive counts.
    return FActive && !(FOwner && FOwner->IsLoading());
}

void TppPrinterSetup::assignFields(const TppPrinterSetup &s)
{
    // Copies the value fields but not FActive, FPendingPaperSize or the On… handlers; each caller
    // decides what happens to the pending code.
    FBinName = s.FBinName;
    FCanGrayScale = s.FCanGrayScale;
    FCollation = s.FCollation;
    FCopies = s.FCopies;
    FDelegateCopies = s.FDelegateCopies;
    FDocumentName = s.FDocumentName;
    FDuplex = s.FDuplex;
    FFileName = s.FFileName;
    FOrientation = s.FOrientation;
    FPageDef = s.FPageDef;
    FPaperName = s.FPaperName;
    FPrinterName = s.FPrinterName;
    FUnits = s.FUnits;
    FDeviceSettings = s.FDeviceSettings;
    FDefaultBin = s.FDefaultBin;
    FSaveDeviceSettings = s.FSaveDeviceSettings;
    FOldPaperHeight = s.FOldPaperHeight;
    FOldPaperWidth = s.FOldPaperWidth;
}

void TppPrinterSetup::Assign(const TppPrinterSetup &source)
{
    if (&source == this)
        return;
    // scoped_lock takes both setups' locks together, so two setups assigning to each other at the
    // same time cannot deadlock. The self check above keeps one mutex from being passed twice.
    std::scoped_lock lock(FLock, source.FLock);
    Inactive inactive(FActive);
    assignFields(source);
    // The pending code is dropped because the copied paper name already says which paper it is.
    FPendingPaperSize = 0;
}

void TppPrinterSetup::Transfer(const TppPrinterSetup &source)
{
    if (&source == this)
        return;
    std::scoped_lock lock(FLock, source.FLock);
    Inactive inactive(FActive);
    assignFields(source);
    // Unlike Assign, the source's unresolved PaperSize code travels along and is resolved against
    // this setup's printer on the next paper-name read.
    FPendingPaperSize = source.FPendingPaperSize;
}

void TppPrinterSetup::AssignJobDef(const TppPrinterSetup &source)
{
    if (&source == this)
        return;
    std::scoped_lock lock(FLock, source.FLock);
    // Copies only the job fields; page definition, paper, orientation and device settings stay as
    // they are, and no event fires.
    FPrinterName = source.FPrinterName;
    FBinName = source.FBinName;
    FCollation = source.FCollation;
    FCopies = source.FCopies;
    FDuplex = source.FDuplex;
}

bool TppPrinterSetup::IsEqual(const TppPrinterSetup &other) const
{
    if (&other == this)
        return true;
    std::scoped_lock lock(FLock, other.FLock);
    // The printer is compared by PrinterDescription, so "Default" equals the explicit name of the
    // current default printer. Paper name, units, default bin and the old paper sizes are not
    // compared.
    if (PrinterDescription() != other.PrinterDescription() || FBinName != other.FBinName
        || FCollation != other.FCollation || FCopies != other.FCopies || FDelegateCopies != other.FDelegateCopies
        || FDocumentName != other.FDocumentName || FFileName != other.FFileName || FDuplex != other.FDuplex
        || FOrientation != other.FOrientation || FCanGrayScale != other.FCanGrayScale
        || FSaveDeviceSettings != other.FSaveDeviceSettings || !(FPageDef == other.FPageDef))
        return false;
    // Blocks of different lengths differ, even when the shorter one is a prefix of the other.
    if (FSaveDeviceSettings && !FDeviceSettings.isEmpty() && !other.FDeviceSettings.isEmpty())
        return FDeviceSettings == other.FDeviceSettings;
    // Device settings count only when saving is on and both sides have a block; an empty block on
    // either side leaves the setups equal.
    return true;
}

bool TppPrinterSetup::GetActive() const { std::lock_guard l(FLock); return FActive; }
void TppPrinterSetup::SetActive(bool value) { std::lock_guard l(FLock); FActive = value; }

void TppPrinterSetup::printJobChanged()
{
    // Only active setups report job changes; while inactive a change is silent.
    if (isActive() && OnPrintJobChange)
        OnPrintJobChange(this);
}

QString TppPrinterSetup::GetBinName() const { std::lock_guard l(FLock); return FBinName; }
void TppPrinterSetup::SetBinName(const QString &value)
{
    std::lock_guard l(FLock);
    // "Current" is stored as "Default", so setting either spelling over the other fires no event.
    const QString name = value == QLatin1String("Current") ? kDefault : value;
    if (name == FBinName)
        return;
    FBinName = name;
    printJobChanged();
}

bool TppPrinterSetup::GetCanGrayScale() const { std::lock_guard l(FLock); return FCanGrayScale; }
void TppPrinterSetup::SetCanGrayScale(bool value) { std::lock_guard l(FLock); FCanGrayScale = value; }

bool TppPrinterSetup::GetCollation() const { std::lock_guard l(FLock); return FCollation; }
void TppPrinterSetup::SetCollation(bool value)
{
    std::lock_guard l(FLock);
    if (value == FCollation)
        return;
    FCollation = value;
    printJobChanged();
}

int32_t TppPrinterSetup::GetCopies() const { std::lock_guard l(FLock); return FCopies; }
void TppPrinterSetup::SetCopies(int32_t value)
{
    std::lock_guard l(FLock);
    // Counts below one are ignored, as is an unchanged count; neither fires an event.
    if (value < 1 || value == FCopies)
        return;
    FCopies = value;
    printJobChanged();
}

bool TppPrinterSetup::GetDelegateCopies() const { std::lock_guard l(FLock); return FDelegateCopies; }
void TppPrinterSetup::SetDelegateCopies(bool value) { std::lock_guard l(FLock); FDelegateCopies = value; }

QString TppPrinterSetup::GetDocumentName() const { std::lock_guard l(FLock); return FDocumentName; }
void TppPrinterSetup::SetDocumentName(const QString &value)
{
    std::lock_guard l(FLock);
    if (value == FDocumentName)
        return;
    FDocumentName = value;
    printJobChanged();
}

TppDuplexType TppPrinterSetup::GetDuplex() const { std::lock_guard l(FLock); return FDuplex; }
void TppPrinterSetup::SetDuplex(TppDuplexType value)
{
    std::lock_guard l(FLock);
    if (value == FDuplex)
        return;
    FDuplex = value;
    printJobChanged();
}

QString TppPrinterSetup::GetFileName() const { std::lock_guard l(FLock); return FFileName; }
void TppPrinterSetup::SetFileName(const QString &value) { std::lock_guard l(FLock); FFileName = value; }

TppUnitType TppPrinterSetup::GetUnits() const { std::lock_guard l(FLock); return FUnits; }
void TppPrinterSetup::SetUnits(TppUnitType value) { std::lock_guard l(FLock); FUnits = value; }

bool TppPrinterSetup::GetSaveDeviceSettings() const { std::lock_guard l(FLock); return FSaveDeviceSettings; }
void TppPrinterSetup::SetSaveDeviceSettings(bool value) { std::lock_guard l(FLock); FSaveDeviceSettings = value; }

int32_t TppPrinterSetup::GetDefaultBin()
{
    std::lock_guard l(FLock);
    // -1 means not yet known. The first call asks the current printer's driver defaults, and the
    // value stays cached from then on.
    if (FDefaultBin == -1)
        FDefaultBin = PrinterInfo()->DefaultDeviceSettings().defaultSource;
    return FDefaultBin;
}

// Page definition ----------------------------------------------------------------------------

bool TppPrinterSetup::changePageDef(const std::function<void(TppPageDef &)> &change)
{
    // Runs with FLock held by the caller. The change is made on a copy, so a veto leaves FPageDef
    // untouched, and inactive setups take the change without asking. The result says whether the
    // change was applied, which the paper-size setters use to re-match the paper name.
    TppPageDef proposed = FPageDef;
    change(proposed);
    if (!isActive()) {
        FPageDef = proposed;
        return true;
    }
    bool allow = true;
    if (OnPageDefChangeQuery)
        OnPageDefChangeQuery(this, proposed, allow);
    if (!allow)
        return false;
    FPageDef = proposed;
    if (OnPageDefChange)
        OnPageDefChange(this);
    return true;
}

TppPageDef TppPrinterSetup::GetPageDef() const { std::lock_guard l(FLock); return FPageDef; }
int32_t TppPrinterSetup::GetmmMarginBottom() const { std::lock_guard l(FLock); return FPageDef.mmMarginBottom; }
int32_t TppPrinterSetup::GetmmMarginLeft() const { std::lock_guard l(FLock); return FPageDef.mmMarginLeft; }
int32_t TppPrinterSetup::GetmmMarginRight() const { std::lock_guard l(FLock); return FPageDef.mmMarginRight; }
int32_t TppPrinterSetup::GetmmMarginTop() const { std::lock_guard l(FLock); return FPageDef.mmMarginTop; }
int32_t TppPrinterSetup::GetmmPaperHeight() const { std::lock_guard l(FLock); return FPageDef.mmHeight; }
int32_t TppPrinterSetup::GetmmPaperWidth() const { std::lock_guard l(FLock); return FPageDef.mmWidth; }

// Each margin setter ignores negative values and goes through changePageDef, so
// OnPageDefChangeQuery can veto a margin change.
#define FV_MARGIN_SETTER(Name, field)                                                            \
    void TppPrinterSetup::Setmm##Name(int32_t value)                                             \
    {                                                                                            \
        std::lock_guard l(FLock);                                                                \
        if (value < 0)                                                                           \
            return;                                                                              \
        changePageDef([&](TppPageDef &d) { d.field = value; });                                  \
    }
FV_MARGIN_SETTER(MarginBottom, mmMarginBottom)
FV_MARGIN_SETTER(MarginLeft, mmMarginLeft)
FV_MARGIN_SETTER(MarginRight, mmMarginRight)
FV_MARGIN_SETTER(MarginTop, mmMarginTop)
#undef FV_MARGIN_SETTER

void TppPrinterSetup::SetmmPaperHeight(int32_t value)
{
    std::lock_guard l(FLock);
    if (value < 0)
        return;
    // After an accepted change on an active setup, the paper name is re-matched from the new size.
    // For example, a height that no listed paper comes within 1 mm of turns the name into
    // "Custom". Inactive setups keep the stored name.
    if (changePageDef([&](TppPageDef &d) { d.mmHeight = value; }) && isActive())
        FPaperName = paperNameFromSize();
}

void TppPrinterSetup::SetmmPaperWidth(int32_t value)
{
    std::lock_guard l(FLock);
    if (value < 0)
        return;
    // As with the height, the name follows the new width only when the setup is active and the
    // change was accepted.
    if (changePageDef([&](TppPageDef &d) { d.mmWidth = value; }) && isActive())
        FPaperName = paperNameFromSize();
}

TppCustomPrinter *TppPrinterSetup::printerForUnits()
{
    // Only printer pixels depend on a device; other units convert with a null printer.
    // OnGetPrinter may supply the printer; otherwise the process-wide one is used.
    if (FUnits != utPrinterPixels)
        return nullptr;
    TppCustomPrinter *printer = nullptr;
    if (OnGetPrinter)
        OnGetPrinter(this, printer);
    return printer ? printer : ppPrinter();
}

// Each property reads the micron value in the setup's units and writes through the matching Setmm*
// setter, so converted values get the same veto and events.
#define FV_UNIT_PROPERTY(Name, field, resolution)                                                \
    float TppPrinterSetup::Get##Name()                                                           \
    {                                                                                            \
        std::lock_guard l(FLock);                                                                \
        return ppFromMMThousandths(FPageDef.field, FUnits, resolution, printerForUnits());        \
    }                                                                                            \
    void TppPrinterSetup::Set##Name(float value)                                                 \
    {                                                                                            \
        std::lock_guard l(FLock);                                                                \
        if (value < 0)                                                                           \
            return;                                                                              \
        Setmm##Name(ppToMMThousandths(value, FUnits, resolution, printerForUnits()));            \
    }
FV_UNIT_PROPERTY(MarginBottom, mmMarginBottom, pprtVertical)
FV_UNIT_PROPERTY(MarginLeft, mmMarginLeft, pprtHorizontal)
FV_UNIT_PROPERTY(MarginRight, mmMarginRight, pprtHorizontal)
FV_UNIT_PROPERTY(MarginTop, mmMarginTop, pprtVertical)
#undef FV_UNIT_PROPERTY

float TppPrinterSetup::GetPaperHeight()
{
    std::lock_guard l(FLock);
    return ppFromMMThousandths(FPageDef.mmHeight, FUnits, pprtVertical, printerForUnits());
}

float TppPrinterSetup::GetPaperWidth()
{
    std::lock_guard l(FLock);
    return ppFromMMThousandths(FPageDef.mmWidth, FUnits, pprtHorizontal, printerForUnits());
}

void TppPrinterSetup::SetPaperHeight(float value)
{
    std::lock_guard l(FLock);
    // Goes through SetmmPaperHeight, so the paper name follows the new size as it does there.
    if (value >= 0)
        SetmmPaperHeight(ppToMMThousandths(value, FUnits, pprtVertical, printerForUnits()));
}

void TppPrinterSetup::SetPaperWidth(float value)
{
    std::lock_guard l(FLock);
    if (value >= 0)
        SetmmPaperWidth(ppToMMThousandths(value, FUnits, pprtHorizontal, printerForUnits()));
}

float TppPrinterSetup::GetPrintableHeight()
{
    std::lock_guard l(FLock);
    return ppFromMMThousandths(FPageDef.mmPrintableHeight(), FUnits, pprtVertical, printerForUnits());
}

float TppPrinterSetup::GetPrintableWidth()
{
    std::lock_guard l(FLock);
    return ppFromMMThousandths(FPageDef.mmPrintableWidth(), FUnits, pprtHorizontal, printerForUnits());
}

TPrinterOrientation TppPrinterSetup::GetOrientation() const { std::lock_guard l(FLock); return FOrientation; }
void TppPrinterSetup::SetOrientation(TPrinterOrientation value)
{
    std::lock_guard l(FLock);
    if (value == FOrientation)
        return;
    // Width and height are swapped as a page-definition change, and the orientation flips only
    // when that change is accepted. The paper name stays, because the lists hold portrait sizes
    // and paperNameFromSize turns landscape back.
    if (changePageDef([](TppPageDef &d) { std::swap(d.mmWidth, d.mmHeight); }))
        FOrientation = value;
}

// Papers -------------------------------------------------------------------------------------

QString TppPrinterSetup::paperNameFromSize() const
{
    int32_t w = FPageDef.mmWidth, h = FPageDef.mmHeight;
    // List sizes are portrait, so a landscape page is turned back before matching. For example,
    // 297000 x 210000 in landscape is compared as 210000 x 297000 and matches a listed 2100 x
    // 2970; with no match the result is "Custom".
    if (FOrientation == poLandscape)
        std::swap(w, h);
    const TppPrinterCapabilities &caps = PrinterInfo()->Capabilities();
    const int i = caps.PaperIndexFromSize(w, h);
    return i >= 0 ? caps.PaperNames[i] : kCustom;
}

QString TppPrinterSetup::paperNameFromCode(int code) const
{
    const TppPrinterCapabilities &caps = PrinterInfo()->Capabilities();
    // Empty when the current printer does not list the code, which callers treat as no match.
    const int i = caps.PaperSizes.indexOf(QString::number(code));
    return i >= 0 ? caps.PaperNames.value(i) : QString();
}

int TppPrinterSetup::paperIndex(const QString &name) const
{
    // -1 when the current printer does not list the name.
    return PrinterInfo()->Capabilities().PaperNames.indexOf(name);
}

void TppPrinterSetup::applyPaperSize(const QString &name, TppPageDef &def) const
{
    const TppPrinterCapabilities &caps = PrinterInfo()->Capabilities();
    const int i = caps.PaperNames.indexOf(name);
    if (i < 0)
        return;
    // Tenths of a millimetre times 100 give microns (2159 becomes 215900), and landscape swaps
    // them. An unknown name leaves def as it was.
    int32_t w = caps.PaperWidths.value(i).toInt() * 100, h = caps.PaperHeights.value(i).toInt() * 100;
    if (FOrientation == poLandscape)
        std::swap(w, h);
    def.mmWidth = w;
    def.mmHeight = h;
}

void TppPrinterSetup::resolvePendingPaperSize()
{
    // Zero means no code is pending. The code is used only when the current printer lists it, and
    // it is cleared either way, so it applies once.
    if (FPendingPaperSize == 0)
        return;
    const QString name = paperNameFromCode(FPendingPaperSize);
    if (!name.isEmpty())
        FPaperName = name;
    FPendingPaperSize = 0;
}

void TppPrinterSetup::SetPendingPaperSize(int32_t code)
{
    std::lock_guard l(FLock);
    // Kept until the paper name is next read, so it is matched against whatever printer has been
    // set by then. The value is cut to 16 bits.
    FPendingPaperSize = uint16_t(code);
}

QString TppPrinterSetup::GetPaperName()
{
    std::lock_guard l(FLock);
    // A pending code from the stored form takes precedence over the stored name.
    resolvePendingPaperSize();
    // "Custom" is re-derived on each read, so a custom size that matches a listed paper within 1
    // mm reports that paper's name and keeps it.
    if (FPaperName == kCustom)
        FPaperName = paperNameFromSize();
    return FPaperName;
}

void TppPrinterSetup::SetPaperName(const QString &value)
{
    std::lock_guard l(FLock);
    // Inactive setups and "Custom" store the name alone: no size change, no query and no event.
    if (!isActive() || value == kCustom) {
        FPaperName = value;
        return;
    }
    resolvePendingPaperSize();
    const TPrinterOrientation oldOrientation = FOrientation;
    // Any name containing "Envelope" switches to landscape before the size is computed, because
    // applyPaperSize swaps by orientation. A veto restores the old orientation.
    if (value.contains(QLatin1String("Envelope")))
        FOrientation = poLandscape;
    TppPageDef proposed = FPageDef;
    applyPaperSize(value, proposed);
    bool allow = true;
    if (OnPageDefChangeQuery)
        OnPageDefChangeQuery(this, proposed, allow);
    if (!allow) {
        FOrientation = oldOrientation;
        return;
    }
    // Only width and height are taken from the proposal, so the margins stay as they were. A name
    // missing from the lists is still stored while the size stays unchanged.
    FPaperName = value;
    FPageDef.mmWidth = proposed.mmWidth;
    FPageDef.mmHeight = proposed.mmHeight;
    if (OnPageDefChange)
        OnPageDefChange(this);
}

int32_t TppPrinterSetup::GetPaperSize()
{
    std::lock_guard l(FLock);
    const TppPrinterCapabilities &caps = PrinterInfo()->Capabilities();
    // Uses the name's code first, then the code of the paper matched by size, and otherwise the
    // user-defined code. GetPaperName may itself resolve a pending code or re-match "Custom".
    int i = caps.PaperNames.indexOf(GetPaperName());
    if (i < 0)
        i = caps.PaperNames.indexOf(paperNameFromSize());
    return i >= 0 && i < caps.PaperSizes.size() ? caps.PaperSizes[i].toInt() : plat::PaperUser;
}

// Printer ------------------------------------------------------------------------------------

QString TppPrinterSetup::GetPrinterName() const { std::lock_guard l(FLock); return FPrinterName; }

void TppPrinterSetup::SetPrinterName(const QString &value)
{
    std::lock_guard l(FLock);
    QString name = value == QLatin1String("Current") ? kDefault : value;
    // The current paper's code is taken before the printer changes, so the same paper can be found
    // by its code on the new printer.
    const int code = isActive() ? GetPaperSize() : 0;
    TppPrinterList *list = ppPrinters();
    std::shared_ptr<TppPrinterInfo> info = list->PrinterInfo(name);
    // A name of the form "<device> on <port>" is looked up by the device part before " on".
    // Failing that, the default printer's entry is used, which may be "Screen".
    if (!info && name.contains(QLatin1String(" on")))
        info = list->PrinterInfoByDevice(name.left(name.indexOf(QLatin1String(" on"))));
    if (!info)
        info = list->PrinterInfo(list->DefaultPrinterName());
    // A found name is replaced by the entry's own listed name. "Default" stays as given, so it
    // keeps following the system default.
    if (info && name != kDefault)
        name = info->Name();
    if (name != FPrinterName)
        FDeviceSettings.clear(); // another printer's settings do not apply
    FPrinterName = name;
    if (isActive()) {
        QString paper;
        // A real code is matched by code on the new printer. Zero, the user code, or a code the
        // new printer lacks fall back to matching by size.
        if (code != 0 && code != plat::PaperUser)
            paper = paperNameFromCode(code);
        FPaperName = paper.isEmpty() ? paperNameFromSize() : paper;
    }
    // Fires on every call while active, even when the name did not change.
    printJobChanged();
}

QStringList TppPrinterSetup::PrinterNames() const { return ppPrinters()->PrinterNames(); }
QStringList TppPrinterSetup::PaperNames() { std::lock_guard l(FLock); return PrinterInfo()->Capabilities().PaperNames; }
QStringList TppPrinterSetup::BinNames() { std::lock_guard l(FLock); return PrinterInfo()->Capabilities().BinNames; }

QString TppPrinterSetup::PrinterDescription() const
{
    std::lock_guard l(FLock);
    // "Default" resolves to the listed name of the system default printer, or to "Screen" when
    // there is none.
    return FPrinterName == kDefault ? ppPrinters()->DefaultPrinterName() : FPrinterName;
}

std::shared_ptr<TppPrinterInfo> TppPrinterSetup::PrinterInfo() const
{
    std::lock_guard l(FLock);
    // Never null: an unknown name gets the "No Printer Installed" info, whose lists are the
    // reconciled minimum.
    if (auto info = ppPrinters()->PrinterInfo(PrinterDescription()))
        return info;
    return ppPrinters()->NoPrinterInfo();
}

// Device settings ----------------------------------------------------------------------------

QByteArray TppPrinterSetup::GetDeviceSettings()
{
    std::lock_guard l(FLock);
    using DS = plat::DeviceSettings;
    const std::shared_ptr<TppPrinterInfo> info = PrinterInfo();
    // Starts from the driver's defaults. A stored block replaces them only when it decodes and was
    // made for this printer's device, so a block for another printer or in an unreadable format is
    // ignored but stays stored.
    DS dm = info->DefaultDeviceSettings();
    if (!FDeviceSettings.isEmpty()) {
        try {
            DS stored = DS::decode(FDeviceSettings);
            if (stored.printerName == info->Device())
                dm = stored;
        } catch (const plat::PrintError &) {
            // A block this program cannot read (another format or version) stays stored as
            // it is; the job starts from the driver's defaults.
        }
    }
    Inactive inactive(FActive);
    dm.fields |= DS::FieldOrientation | DS::FieldPaperSize | DS::FieldCopies | DS::FieldDuplex;
    // The block asks the driver for several copies only when copies are delegated and not
    // collated; otherwise it asks for one copy.
    dm.copies = int16_t(FDelegateCopies && !FCollation ? FCopies : 1);
    // The setup's duplex and orientation enums start at 0 and the block's values start at 1, hence
    // the +1; readPropertiesFromDeviceSettings subtracts it again.
    dm.duplex = int16_t(FDuplex + 1);
    dm.orientation = int16_t(FOrientation + 1);
    dm.paperSize = int16_t(GetPaperSize());
    // A custom or user-coded paper carries its size explicitly, in portrait tenths of a
    // millimetre. For example, a landscape page of 297000 x 210000 microns goes out as width 2100
    // and length 2970.
    if (GetPaperName() == kCustom || dm.paperSize == plat::PaperUser) {
        int32_t w = ppToMMTenths(float(FPageDef.mmWidth), utMMThousandths, pprtHorizontal, nullptr);
        int32_t h = ppToMMTenths(float(FPageDef.mmHeight), utMMThousandths, pprtVertical, nullptr);
        if (FOrientation == poLandscape)
            std::swap(w, h);
        dm.fields |= DS::FieldPaperLength | DS::FieldPaperWidth;
        dm.paperWidth = int16_t(w);
        dm.paperLength = int16_t(h);
    }
    const TppPrinterCapabilities &caps = info->Capabilities();
    const int bin = caps.BinNames.indexOf(FBinName);
    // Only a bin that this printer lists sets the source. "Default" sends the driver's default bin
    // code, and other names send their listed code. An unknown name leaves the source from the
    // defaults or the stored block.
    if (bin >= 0) {
        dm.defaultSource = int16_t(FBinName == kDefault ? GetDefaultBin() : caps.Bins.value(bin).toInt());
        dm.fields |= DS::FieldDefaultSource;
    }
    // The block is always stamped with the resolved device, so a later GetDeviceSettings on the
    // same printer accepts it.
    dm.printerName = info->Device();
    return dm.encode();
}

void TppPrinterSetup::readPropertiesFromDeviceSettings()
{
    // Runs only on active setups that hold a block. An unreadable block leaves every property
    // unchanged.
    if (FDeviceSettings.isEmpty() || !isActive())
        return;
    plat::DeviceSettings dm;
    try {
        dm = plat::DeviceSettings::decode(FDeviceSettings);
    } catch (const plat::PrintError &) {
        return; // kept as it is, but says nothing this program can use
    }
    Inactive inactive(FActive);
    // Values outside the enum ranges are ignored. Orientation is read before the paper because the
    // size swap below depends on it.
    if (dm.has(dm.FieldDuplex) && dm.duplex >= 1 && dm.duplex <= 3)
        FDuplex = TppDuplexType(dm.duplex - 1);
    if (dm.has(dm.FieldOrientation) && dm.orientation >= 1 && dm.orientation <= 2)
        FOrientation = TPrinterOrientation(dm.orientation - 1);
    if (dm.has(dm.FieldPaperSize)) {
        // Block sizes are portrait tenths of a millimetre; multiplying by 100 gives microns, which
        // are swapped for landscape.
        int32_t w = dm.paperWidth * 100, h = dm.paperLength * 100;
        if (FOrientation == poLandscape)
            std::swap(w, h);
        // The user code sets "Custom" and takes the block's size when both sides are positive. A
        // code this printer lists selects that paper, and applyPaperSize then sets the size from
        // the printer's list. Any other code leaves paper and size alone.
        if (dm.paperSize == plat::PaperUser) {
            FPaperName = kCustom;
            if (w > 0 && h > 0) {
                FPageDef.mmWidth = w;
                FPageDef.mmHeight = h;
            }
        } else if (const QString name = paperNameFromCode(dm.paperSize); !name.isEmpty()) {
            FPaperName = name;
            if (w > 0 && h > 0) {
                FPageDef.mmWidth = w;
                FPageDef.mmHeight = h;
            }
            applyPaperSize(name, FPageDef);
        }
    }
    if (dm.has(dm.FieldDefaultSource)) {
        // The driver's default bin code maps back to "Default", and other codes map to the listed
        // bin. A code the printer does not list leaves the bin name unchanged.
        if (dm.defaultSource == GetDefaultBin()) {
            FBinName = kDefault;
        } else {
            const TppPrinterCapabilities &caps = PrinterInfo()->Capabilities();
            const int i = caps.Bins.indexOf(QString::number(dm.defaultSource));
            if (i >= 0)
                FBinName = caps.BinNames.value(i);
        }
    }
}

void TppPrinterSetup::SetDeviceSettings(const QByteArray &block)
{
    std::lock_guard l(FLock);
    FDeviceSettings = block;
    // Saving follows the block: an empty block turns it off.
    FSaveDeviceSettings = !block.isEmpty();
    // Caches the default bin code before the block's source is compared with it.
    GetDefaultBin();
    readPropertiesFromDeviceSettings();
    printJobChanged();
}

QByteArray TppPrinterSetup::StoredDeviceSettings() const { std::lock_guard l(FLock); return FDeviceSettings; }

QByteArray TppPrinterSetup::GetDevModeValue() const
{
    std::lock_guard l(FLock);
    if (FDeviceSettings.isEmpty())
        return {};
    // A four-byte little-endian length comes first, then the block. For example, a 300-byte block
    // becomes 304 bytes starting 2C 01 00 00. No block gives an empty value.
    QByteArray value(4, '\0');
    qToLittleEndian(uint32_t(FDeviceSettings.size()), value.data());
    return value + FDeviceSettings;
}

namespace {

// The block of a stored "DevMode" value; a message for a length that does not fit.
QByteArray devModeBlock(const QByteArray &value, QString &error)
{
    // An empty value means no block and no error.
    if (value.isEmpty())
        return {};
    if (value.size() < 4) {
        error = QStringLiteral("DevMode: %1 bytes cannot hold the 4-byte length").arg(value.size());
        return {};
    }
    const int32_t length = qFromLittleEndian<int32_t>(value.constData());
    if (length < 0)
        error = QStringLiteral("DevMode: the stored length %1 is negative").arg(length);
    else if (length > value.size() - 4)
        error = QStringLiteral("DevMode: the stored length %1 is longer than the %2 bytes that follow")
                    .arg(length).arg(value.size() - 4);
    // Bytes after the stated length are ignored; for example, a 10-byte value that states 4 gives
    // bytes 4 to 7. Any error gives an empty block.
    return error.isEmpty() ? value.mid(4, length) : QByteArray();
}

} // namespace

void TppPrinterSetup::SetDevModeValue(const QByteArray &value)
{
    QString error;
    const QByteArray block = devModeBlock(value, error);
    // Throws before taking the lock, so a bad value leaves the stored block as it was. Unlike
    // SetDeviceSettings, it neither sets the save flag nor reads properties from the block.
    if (!error.isEmpty())
        throw plat::StreamValueError(error);
    std::lock_guard l(FLock);
    FDeviceSettings = block;
}

void TppPrinterSetup::SaveDeviceSettingsToStream(QIODevice &stream) const
{
    QByteArray value = GetDevModeValue();
    // No block is written as a zero length, which devModeBlock reads back as an empty block.
    if (value.isEmpty())
        value = QByteArray(4, '\0');
    // A short write counts as a failure and raises EPrintError with the stream's message.
    if (stream.write(value) != value.size())
        throw EPrintError(QStringLiteral("Cannot write the device settings: %1").arg(stream.errorString()));
}

void TppPrinterSetup::LoadDeviceSettingsFromStream(QIODevice &stream)
{
    QString error;
    // Reads everything from the stream's current position. An empty stream gives an empty block,
    // which switches saving off.
    const QByteArray block = devModeBlock(stream.readAll(), error);
    if (!error.isEmpty())
        throw EPrintError(error);
    SetDeviceSettings(block);
}

void TppPrinterSetup::SaveDeviceSettingsToFile(const QString &fileName) const
{
    QFile file(fileName);
    // Truncate drops any earlier contents, so a shorter block leaves no old bytes behind.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw EPrintError(QStringLiteral("Cannot write the device settings to \"%1\": %2").arg(fileName, file.errorString()));
    SaveDeviceSettingsToStream(file);
}

void TppPrinterSetup::LoadDeviceSettingsFromFile(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EPrintError(QStringLiteral("Cannot read the device settings from \"%1\": %2").arg(fileName, file.errorString()));
    LoadDeviceSettingsFromStream(file);
}

void TppPrinterSetup::SetOldPaperHeight(float value) { std::lock_guard l(FLock); FOldPaperHeight = value; }
void TppPrinterSetup::SetOldPaperWidth(float value) { std::lock_guard l(FLock); FOldPaperWidth = value; }

void TppPrinterSetup::ConvertOldPaperSize()
{
    std::lock_guard l(FLock);
    // The old float sizes are in the setup's units and are converted without a printer. Only
    // positive ones apply, through the mm setters with their veto and paper re-matching. Both are
    // then zeroed, so the conversion happens once.
    if (FOldPaperWidth > 0)
        SetmmPaperWidth(ppToMMThousandths(FOldPaperWidth, FUnits, pprtHorizontal, nullptr));
    if (FOldPaperHeight > 0)
        SetmmPaperHeight(ppToMMThousandths(FOldPaperHeight, FUnits, pprtVertical, nullptr));
    FOldPaperWidth = FOldPaperHeight = 0;
}

// Stored form --------------------------------------------------------------------------------

void ppRegisterPrinterSetupClass()
{
    using S = TppPrinterSetup;
    // The paper code is computed from the printer's lists, which resolves a pending code.
    auto paperSize = [](const S &s) { return const_cast<S &>(s).GetPaperSize(); };
    // GetPaperName is not const because it may resolve a pending code and re-match "Custom", hence
    // the cast.
    auto paperName = [](const S &s) { return const_cast<S &>(s).GetPaperName(); };
    auto oldFloat = [](const plat::StreamValue &v) { return float(plat::detail::fromStreamFloat(v)); };
    // PaperSize is written from the printer's lists but read into SetPendingPaperSize. The old
    // PaperHeight and PaperWidth are only read, into the values that ConvertOldPaperSize turns
    // into microns.
    plat::ClassBuilder<S>(QStringLiteral("TppPrinterSetup"))
        .String(QStringLiteral("BinName"), &S::GetBinName, &S::SetBinName, std::nullopt)
        .Boolean(QStringLiteral("Collation"), &S::GetCollation, &S::SetCollation, true)
        .Integer(QStringLiteral("Copies"), &S::GetCopies, &S::SetCopies, 1)
        .String(QStringLiteral("DocumentName"), &S::GetDocumentName, &S::SetDocumentName)
        .Enum(QStringLiteral("Duplex"), QStringList{QStringLiteral("dpNone"), QStringLiteral("dpVertical"), QStringLiteral("dpHorizontal")},
              &S::GetDuplex, &S::SetDuplex, std::optional<TppDuplexType>(dpNone))
        .Enum(QStringLiteral("Orientation"), QStringList{QStringLiteral("poPortrait"), QStringLiteral("poLandscape")},
              &S::GetOrientation, &S::SetOrientation, std::optional<TPrinterOrientation>(poPortrait))
        .String(QStringLiteral("PaperName"), paperName, &S::SetPaperName, std::nullopt)
        .String(QStringLiteral("PrinterName"), &S::GetPrinterName, &S::SetPrinterName, std::nullopt)
        .Boolean(QStringLiteral("SaveDeviceSettings"), &S::GetSaveDeviceSettings, &S::SetSaveDeviceSettings, false)
        .Integer(QStringLiteral("mmMarginBottom"), &S::GetmmMarginBottom, &S::SetmmMarginBottom, std::nullopt)
        .Integer(QStringLiteral("mmMarginLeft"), &S::GetmmMarginLeft, &S::SetmmMarginLeft, std::nullopt)
        .Integer(QStringLiteral("mmMarginRight"), &S::GetmmMarginRight, &S::SetmmMarginRight, std::nullopt)
        .Integer(QStringLiteral("mmMarginTop"), &S::GetmmMarginTop, &S::SetmmMarginTop, std::nullopt)
        .Integer(QStringLiteral("mmPaperHeight"), &S::GetmmPaperHeight, &S::SetmmPaperHeight, std::nullopt)
        .Integer(QStringLiteral("mmPaperWidth"), &S::GetmmPaperWidth, &S::SetmmPaperWidth, std::nullopt)
        .Integer(QStringLiteral("PaperSize"), paperSize, &S::SetPendingPaperSize, std::nullopt)
        // The code stands for the name on another printer; for a name this printer does not
        // know it would only be the code of the size and turn the name into another paper
        // when read back.
        .StoredIf([](const S &s) {
            S &setup = const_cast<S &>(s);
            const QString name = setup.GetPaperName();
            // PaperNames() is the current printer's list, so whether the code is written depends
            // on the printer set at that moment.
            return name == kCustom || setup.PaperNames().contains(name);
        })
        .Binary(QStringLiteral("DevMode"), &S::GetDevModeValue, &S::SetDevModeValue)
        .StoredIf([](const S &s) { return s.GetSaveDeviceSettings(); })
        .Legacy(QStringLiteral("PaperHeight"), [oldFloat](S &s, const plat::StreamValue &v) { s.SetOldPaperHeight(oldFloat(v)); })
        .Legacy(QStringLiteral("PaperWidth"), [oldFloat](S &s, const plat::StreamValue &v) { s.SetOldPaperWidth(oldFloat(v)); })
        .Register();
}
