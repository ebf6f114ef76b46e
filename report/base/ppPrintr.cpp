/*
 * Wraps one printer and its print job. TppCustomPrinter holds the chosen printer name and job
 * settings, and caches page metrics and a measuring canvas; BeginDoc opens a plat::PrintJob
 * through createDC, StartPage and EndPage bracket each page, and EndDoc or Abort close the job.
 * Outside a job the metrics come from the spooler's capabilities, or from the screen for the
 * "Screen" printer. Settings changed during a job wait in FResetPending until the next StartPage.
 * TppPrinter takes its job settings from a TppPrinterSetup whose changes reset the device, and
 * ppPrinter gives one shared instance.
 */
#include "report/base/ppPrintr.h"

#include "platform/graphics/Canvas.h"
#include "platform/graphics/Screen.h"
#include "platform/printing/PrintError.h"
#include "report/base/ppLanguage.h"

#include <cmath>

namespace {

const QString kDefault = QStringLiteral("Default");
const QString kScreen = QStringLiteral("Screen");

// The screen as a printer: the paper of the settings at the screen's resolution, all of it
// printable.
plat::PageMetrics screenMetrics(const plat::DeviceSettings &s)
{
    plat::PageMetrics m;
    m.dpiX = m.dpiY = plat::ScreenPixelsPerInch();
    // Paper sizes are in 1/254 inch: with no size set the paper is 2159 by 2794, which at 96 dpi
    // gives 2159 × 96 / 254 = 816 by 2794 × 96 / 254 = 1056 pixels, swapped when landscape is set.
    m.size = {s.paperWidth > 0 ? s.paperWidth : 2159, s.paperLength > 0 ? s.paperLength : 2794};
    if (s.has(s.FieldOrientation) && s.orientation == plat::DeviceSettings::OrientLandscape)
        m.size = {m.size.height, m.size.width};
    m.physicalWidth = m.printableWidth = int(std::lround(m.size.width * m.dpiX / 254.0));
    m.physicalHeight = m.printableHeight = int(std::lround(m.size.height * m.dpiY / 254.0));
    return m;
}

} // namespace

TppCustomPrinter::TppCustomPrinter()
{
    FPrinterName = ppPrinters()->DefaultPrinterName();
}

TppCustomPrinter::~TppCustomPrinter()
{
    // A job still open is dropped, as a printer that goes away mid-job cannot finish it.
    if (FJob)
        FJob->abort();
}

void TppCustomPrinter::changed()
{
    if (OnChange)
        OnChange(this);
}

QString TppCustomPrinter::GetPrinterName() const { std::lock_guard l(FLock); return FPrinterName; }

void TppCustomPrinter::SetPrinterName(const QString &value)
{
    std::lock_guard l(FLock);
    // "Default" is resolved to the system default now; a printer the list knows is stored under
    // the name its info reports, an unknown one as given. The device is freed only outside a job,
    // but listeners are told either way.
    QString name = value == kDefault ? ppPrinters()->DefaultPrinterName() : value;
    if (auto info = ppPrinters()->PrinterInfo(name))
        name = info->Name();
    if (name == FPrinterName)
        return;
    FPrinterName = name;
    if (!FPrinting)
        FreeDC();
    changed();
}

QString TppCustomPrinter::GetDocumentName() const { std::lock_guard l(FLock); return FDocumentName; }
void TppCustomPrinter::SetDocumentName(const QString &value) { std::lock_guard l(FLock); FDocumentName = value; }
QString TppCustomPrinter::GetFileName() const { std::lock_guard l(FLock); return FFileName; }
void TppCustomPrinter::SetFileName(const QString &value) { std::lock_guard l(FLock); FFileName = value; }
bool TppCustomPrinter::GetCanGrayScale() const { std::lock_guard l(FLock); return FCanGrayScale; }
void TppCustomPrinter::SetCanGrayScale(bool value) { std::lock_guard l(FLock); FCanGrayScale = value; }

QString TppCustomPrinter::PrinterDescription() const
{
    std::lock_guard l(FLock);
    return FPrinterName == kDefault ? ppPrinters()->DefaultPrinterName() : FPrinterName;
}

std::shared_ptr<TppPrinterInfo> TppCustomPrinter::PrinterInfo() const
{
    std::lock_guard l(FLock);
    if (auto info = ppPrinters()->PrinterInfo(PrinterDescription()))
        return info;
    // An unknown printer falls back to the list's no-printer info.
    return ppPrinters()->NoPrinterInfo();
}

const TppPrinterCapabilities &TppCustomPrinter::PrinterCapabilities()
{
    std::lock_guard l(FLock);
    return PrinterInfo()->Capabilities();
}

QStringList TppCustomPrinter::InstalledPrinters() const
{
    return ppPrinters()->PrinterNames();
}

plat::DeviceSettings TppCustomPrinter::JobSettings()
{
    return PrinterInfo()->DefaultDeviceSettings();
}

// Clearing the metrics and measuring canvas makes the next metrics() or GetCanvas() call rebuild
// them for the current printer and settings.
void TppCustomPrinter::FreeDC()
{
    std::lock_guard l(FLock);
    FJob.reset();
    FMetrics.reset();
    FMeasureCanvas.reset();
    FMeasureSurface.reset();
}

void TppCustomPrinter::createDC()
{
    TppPrinterList *list = ppPrinters();
    // An empty list is refreshed once before giving up, and the screen pseudo-printer is refused.
    if (list->NoPrintersInstalled())
        list->Refresh();
    if (list->NoPrintersInstalled())
        throw EPrintError(ppLoadStr(1095));
    const QString name = PrinterDescription();
    if (name == kScreen)
        throw EPrintError(ppLoadStr(1096));
    std::shared_ptr<TppPrinterInfo> info = list->PrinterInfo(name);
    // A name missing from the list is looked for again after one refresh, so a printer installed
    // since the last refresh is found.
    if (!info) {
        list->Refresh();
        info = list->PrinterInfo(name);
    }
    if (!info)
        throw EPrintError(ppLoadStr(1097) + QStringLiteral(", ") + name);
    try {
        const plat::Capabilities *caps = info->SpoolerCapabilities();
        // A printer the spooler could not describe: ask again for the spooler's reason.
        FJob = std::make_unique<plat::PrintJob>(caps ? *caps : plat::printerCapabilities(info->Device()),
                                                JobSettings(), FDocumentName, FFileName);
    } catch (const plat::PrintError &e) {
        throw EPrintError(e.message());
    }
    FMetrics = FJob->metrics();
}

const plat::PageMetrics &TppCustomPrinter::metrics() const
{
    std::lock_guard l(FLock);
    if (FJob)
        FMetrics = FJob->metrics();
    if (!FMetrics) {
        // JobSettings is non-const and virtual, so TppPrinter's override supplies the settings
        // even from this const method.
        auto *self = const_cast<TppCustomPrinter *>(this);
        const plat::DeviceSettings settings = self->JobSettings();
        const std::shared_ptr<TppPrinterInfo> info = PrinterInfo();
        const plat::Capabilities *caps = PrinterDescription() == kScreen ? nullptr : info->SpoolerCapabilities();
        FMetrics = caps ? plat::pageMetrics(*caps, settings) : screenMetrics(settings);
    }
    // The reference points into the cache, which the next metrics() call, StartPage or FreeDC
    // replaces.
    return *FMetrics;
}

void TppCustomPrinter::BeginDoc()
{
    std::lock_guard l(FLock);
    if (FPrinting)
        return;
    FPrinting = true;
    FPageNumber = 0;
    FLastJobId = 0;
    FPageStarted = false;
    FResetPending = false;
    // Metrics and any measuring canvas from before the job are dropped so they are rebuilt from
    // the job's own device.
    FreeDC();
    try {
        createDC();
    } catch (...) {
        // The job did not start: say so, and leave no half-open job behind for the page calls.
        FPrinting = false;
        FreeDC();
        throw;
    }
}

void TppCustomPrinter::StartPage()
{
    std::lock_guard l(FLock);
    if (!FPrinting || FPageStarted || !FJob)
        return;
    try {
        // Settings changed during the job are applied here, between pages: a setup changed while
        // page 2 prints takes effect when page 3 starts, and the metrics are reread after the page
        // starts.
        if (FResetPending) {
            FJob->setSettings(JobSettings());
            FResetPending = false;
        }
        FJob->startPage();
    } catch (const plat::PrintError &e) {
        throw EPrintError(e.message());
    }
    FMetrics = FJob->metrics();
    FPageStarted = true;
    ++FPageNumber;
}

void TppCustomPrinter::EndPage()
{
    std::lock_guard l(FLock);
    if (!FPageStarted)
        return;
    FJob->endPage();
    FPageStarted = false;
}

void TppCustomPrinter::EndDoc()
{
    std::lock_guard l(FLock);
    if (!FPrinting)
        return;
    EndPage();
    // The job is taken out and the printer's state cleared before endDocument, so if it throws the
    // printer is no longer printing; FLastJobId is set only when the document ends without error.
    std::unique_ptr<plat::PrintJob> job = std::move(FJob);
    FPrinting = false;
    FResetPending = false;
    FreeDC();
    if (job) {
        try {
            job->endDocument();
            FLastJobId = job->jobId();
        } catch (const plat::PrintError &e) {
            throw EPrintError(e.message());
        }
    }
}

void TppCustomPrinter::Abort()
{
    std::lock_guard l(FLock);
    if (!FPrinting)
        return;
    if (FJob)
        FJob->abort();
    FPrinting = false;
    FPageStarted = false;
    FResetPending = false;
    FreeDC();
}

void TppCustomPrinter::ResetDC()
{
    std::lock_guard l(FLock);
    if (FPrinting)
        FResetPending = true;
    else
        FreeDC();
}

bool TppCustomPrinter::Printing() const { std::lock_guard l(FLock); return FPrinting; }
int32_t TppCustomPrinter::PageNumber() const { std::lock_guard l(FLock); return FPageNumber; }
plat::PrintJob *TppCustomPrinter::Job() const { std::lock_guard l(FLock); return FJob.get(); }
int32_t TppCustomPrinter::LastJobId() const { std::lock_guard l(FLock); return FLastJobId; }

plat::Canvas *TppCustomPrinter::GetCanvas() const
{
    std::lock_guard l(FLock);
    if (FJob && FPageStarted)
        return &FJob->canvas();
    if (!FMeasureCanvas) {
        const plat::PageMetrics &m = metrics();
        // Outside a page, text is measured on a 1×1 image at the printer's resolution, made once
        // and kept until FreeDC.
        FMeasureSurface = std::make_unique<QImage>(1, 1, QImage::Format_RGB32);
        FMeasureCanvas = std::make_unique<plat::Canvas>(FMeasureSurface.get(), m.dpiX, m.dpiY);
    }
    return FMeasureCanvas.get();
}

plat::Canvas *TppCustomPrinter::Canvas() { return GetCanvas(); }

QRect TppCustomPrinter::PageGutters()
{
    std::lock_guard l(FLock);
    const plat::PageMetrics &m = metrics();
    // The rectangle carries the four gutters rather than an area: left() and top() are the
    // offsets, right() and bottom() the remainders, e.g. physical width 5100, offset 150 and
    // printable 4800 give a right gutter of 150.
    return QRect(QPoint(m.offsetX, m.offsetY),
                 QPoint(m.physicalWidth - m.offsetX - m.printableWidth, m.physicalHeight - m.offsetY - m.printableHeight));
}

QPoint TppCustomPrinter::PixelsPerInch()
{
    std::lock_guard l(FLock);
    return {metrics().dpiX, metrics().dpiY};
}

int32_t TppCustomPrinter::GetPixelsPerInchX() const { return metrics().dpiX; }
int32_t TppCustomPrinter::GetPixelsPerInchY() const { return metrics().dpiY; }
int32_t TppCustomPrinter::PaperWidth() { return metrics().physicalWidth; }
int32_t TppCustomPrinter::PaperHeight() { return metrics().physicalHeight; }
int32_t TppCustomPrinter::PrintableWidth() { return metrics().printableWidth; }
int32_t TppCustomPrinter::PrintableHeight() { return metrics().printableHeight; }

bool TppCustomPrinter::HasColor()
{
    std::lock_guard l(FLock);
    if (PrinterDescription() == kScreen)
        return true;
    const plat::Capabilities *caps = PrinterInfo()->SpoolerCapabilities();
    // No spooler capabilities counts as no colour.
    return caps && caps->color;
}

// TppPrinter ---------------------------------------------------------------------------------

TppPrinter::TppPrinter()
{
    // A page or job change in the setup resets the device, deferred while printing, and then
    // notifies OnChange.
    auto reset = [this](TppPrinterSetup *) {
        ResetDC();
        changed();
    };
    FPrinterSetup.OnPageDefChange = reset;
    FPrinterSetup.OnPrintJobChange = reset;
}

TppPrinter::~TppPrinter() = default;

plat::DeviceSettings TppPrinter::JobSettings()
{
    const QByteArray block = FPrinterSetup.GetDeviceSettings();
    return plat::DeviceSettings::decode(block);
}

void TppPrinter::SetPrinterSetup(const TppPrinterSetup &setup)
{
    std::lock_guard l(FLock);
    // Nothing happens when the setup is equal and resolves to the same printer info object.
    if (FPrinterSetup.IsEqual(setup) && PrinterInfo() == setup.PrinterInfo())
        return;
    // The printer is switched only outside a job; during one, the setup's other values are still
    // copied and applied at the next page.
    if (!FPrinting && PrinterDescription() != setup.PrinterDescription())
        SetPrinterName(setup.GetPrinterName());
    FPrinterSetup.Assign(setup);
    FDocumentName = setup.GetDocumentName();
    FFileName = setup.GetFileName();
    FCanGrayScale = setup.GetCanGrayScale();
    // Custom paper sizes need no spooler form here: the job asks for the size itself.
    if (FPrinting)
        FResetPending = true;
    else
        FreeDC();
}

std::unique_ptr<TppPrinterSetup> TppPrinter::DefaultPrinterSetup()
{
    std::lock_guard l(FLock);
    auto setup = std::make_unique<TppPrinterSetup>();
    setup->SetPrinterName(GetPrinterName());
    setup->SetDeviceSettings(PrinterInfo()->DefaultDeviceSettings().encode());
    return setup;
}

QString TppPrinter::DefaultBinName()
{
    std::lock_guard l(FLock);
    const TppPrinterCapabilities &caps = PrinterCapabilities();
    // The default paper source number is looked up as text in the bin list and the name at the
    // same index returned; with no match it is "Default", and an index past the names gives an
    // empty string.
    const int i = caps.Bins.indexOf(QString::number(PrinterInfo()->DefaultDeviceSettings().defaultSource));
    return i >= 0 ? caps.BinNames.value(i) : kDefault;
}

TppPrinter *ppPrinter()
{
    // Created on first call and destroyed at program exit.
    static TppPrinter printer;
    return &printer;
}
