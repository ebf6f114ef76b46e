// The printer: one printer of the spooler (or the screen) with its setup, its device metrics
// in printer pixels, and the spooler job calls the printer device drives. The printer list,
// the setup and the paper lists live in the ppPrintr* units this header brings in.
//
// Outside a job the metrics come from the printer's description and the current settings (an
// information context); during a job from the job's surface (the device context). A job that
// cannot start raises EPrintError with the reason; it is never left half-open.
// It belongs to report/base, the library's lowest layer: it uses platform/ and its own folder only.
#pragma once

#include "platform/printing/PrintJob.h"
#include "report/base/ppUtils.h"
#include "report/base/ppPrintrList.h"
#include "report/base/ppPrintrPapers.h"
#include "report/base/ppPrintrSetup.h"

#include <QImage>
#include <QPoint>
#include <QRect>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace plat {
class Canvas;
}

class TppCustomPrinter : public TppPrinterMetrics {
public:
    TppCustomPrinter();
    ~TppCustomPrinter() override;
    TppCustomPrinter(const TppCustomPrinter &) = delete;
    TppCustomPrinter &operator=(const TppCustomPrinter &) = delete;

    // The printer's name; "Default" is replaced by the system default printer's.
    QString GetPrinterName() const;
    void SetPrinterName(const QString &value);
    QString GetDocumentName() const;
    void SetDocumentName(const QString &value);
    // When set, the job's pages go to this file (as PDF) instead of the spooler.
    QString GetFileName() const;
    void SetFileName(const QString &value);
    bool GetCanGrayScale() const;
    void SetCanGrayScale(bool value);

    // Spooler job. BeginDoc is ignored while printing and raises EPrintError when the job
    // cannot start (printing is then off again); StartPage and EndPage act only while printing
    // and outside, respectively inside, a page; EndDoc ends the open page and hands the
    // document over; Abort drops it.
    void BeginDoc();
    void StartPage();
    void EndPage();
    void EndDoc();
    void Abort();
    // New settings apply at the next page while printing; otherwise the metrics are rebuilt.
    void ResetDC();

    bool Printing() const;
    int32_t PageNumber() const;
    // The canvas of the job's current page while printing; otherwise one for measuring at the
    // printer's resolution.
    plat::Canvas *Canvas();
    // The job, while printing (for callers that draw on its painter directly).
    plat::PrintJob *Job() const;
    // The spooler's number of the last document EndDoc handed over; 0 before, after a job
    // that went to a file or was dropped, and when the last EndDoc failed.
    int32_t LastJobId() const;

    // Left, top, right and bottom unprintable edges in printer pixels (as the rectangle's
    // left, top, right and bottom).
    QRect PageGutters();
    QPoint PixelsPerInch();
    int32_t PaperWidth();
    int32_t PaperHeight();
    int32_t PrintableWidth();
    int32_t PrintableHeight();
    bool HasColor();

    // The printer name, or the system default printer's name for "Default".
    QString PrinterDescription() const;
    std::shared_ptr<TppPrinterInfo> PrinterInfo() const;
    const TppPrinterCapabilities &PrinterCapabilities();
    QStringList InstalledPrinters() const;

    // TppPrinterMetrics: what unit conversions and text measuring need.
    int32_t GetPixelsPerInchX() const override;
    int32_t GetPixelsPerInchY() const override;
    plat::Canvas *GetCanvas() const override;

    std::function<void(TppCustomPrinter *sender)> OnChange;

protected:
    // The device settings a job (or the metrics) use: the driver's defaults here.
    virtual plat::DeviceSettings JobSettings();
    void FreeDC();
    void changed();

    mutable std::recursive_mutex FLock;
    QString FPrinterName;
    QString FDocumentName;
    QString FFileName;
    bool FCanGrayScale = true;
    bool FPrinting = false;
    bool FPageStarted = false;
    bool FResetPending = false;
    int32_t FPageNumber = 0;
    int32_t FLastJobId = 0;

private:
    void createDC();
    const plat::PageMetrics &metrics() const;

    std::unique_ptr<plat::PrintJob> FJob;
    mutable std::optional<plat::PageMetrics> FMetrics;
    mutable std::unique_ptr<QImage> FMeasureSurface;
    mutable std::unique_ptr<plat::Canvas> FMeasureCanvas;
};

class TppPrinter : public TppCustomPrinter {
public:
    TppPrinter();
    ~TppPrinter() override;

    // The printer's own setup; its page-definition and job changes reset the printer.
    TppPrinterSetup *GetPrinterSetup() { return &FPrinterSetup; }
    // Takes the setup's values (a no-op when equal); switches the printer first when not
    // printing; while printing the change applies from the next page.
    void SetPrinterSetup(const TppPrinterSetup &setup);
    // A setup for this printer holding the driver's default settings.
    std::unique_ptr<TppPrinterSetup> DefaultPrinterSetup();
    // The bin whose code is the driver's default paper source.
    QString DefaultBinName();

protected:
    plat::DeviceSettings JobSettings() override;

private:
    TppPrinterSetup FPrinterSetup;
};

// The process-wide printer, created on first use.
TppPrinter *ppPrinter();
