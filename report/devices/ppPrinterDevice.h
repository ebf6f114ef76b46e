// TppPrinterDevice, the "Printer" device: sends a report's pages to a printer of the spooler. It
// opens the printer's job, prints copies (in a row, or collated by asking the publisher for the
// pages again, in a loop), starts and ends each sheet with the page's paper, orientation and
// bin, draws every command in printer pixels through the shared page rendering, and tells the
// cancel dialog how far it got.
//
// Copies of a job the spooler takes are the spooler's to make while no page prints its copy
// number: the report is generated and sent once, with the copy count, collation and duplex as
// the job's attributes. A page that shows its copy number turns the job back to copies made
// here (collated passes go on from the one printed; copies in a row start the job again, as the
// pages already printed lack theirs).
//
// A job the spooler cannot take (missing printer, stopped or rejecting queue, spooler not
// reachable, document refused) raises EPrintError naming the printer: the run fails and no job
// is left behind. A job cancelled before its document was handed over leaves no spooler job.
// It belongs to report/devices: it uses the layers below it only.
#pragma once

#include "report/base/ppPrintr.h"
#include "report/devices/ppPageRender.h"
#include "report/publish/ppDevice.h"

#include <QPoint>
#include <functional>
#include <memory>

class TppPage;

// What the device is about to do or has just done, announced to its listeners (event
// ppev::DeviceStateChange, integer parameter "aStateChange").
enum TppDeviceStateType : int32_t {
    dsBeforeStartJob,
    dsAfterStartJob,
    dsBeforeEndJob,
    dsAfterEndJob,
    dsBeforeStartPage,
    dsAfterStartPage,
    dsBeforeEndPage,
    dsAfterEndPage,
    dsBeforeDrawCommand,
    dsAfterDrawCommand,
};

namespace ppev {
inline constexpr int DeviceStateChange = 146; // parameter "aStateChange" (TppDeviceStateType)
} // namespace ppev

class TppPrinterDevice : public TppDevice {
public:
    explicit TppPrinterDevice(plat::Component *owner = nullptr);
    ~TppPrinterDevice() override;

    QString DeviceName() const override { return QStringLiteral("Printer"); }

    // The printer and its setup for this run; the report assigns the setup before the run.
    TppPrinter *GetPrinter() const override { return FPrinter.get(); }

    // Opens the printer's job (when StartPrintJob); raises EPrintError when it cannot.
    void StartJob() override;
    // Prints the further collated copies, then hands the job to the spooler (when EndPrintJob);
    // raises EPrintError when the spooler does not take it.
    void EndJob() override;
    // Drops the job: before it was handed over no spooler job exists afterwards.
    void CancelJob() override;
    void ReceivePage(TppPage &aPage) override;
    bool Draw(TppDrawCommand *aDrawCommand) override;
    bool DrawUpdateable(TppDrawCommand *aDrawCommand) override { return Draw(aDrawCommand); }
    void BeforeProcessDrawCommand(TppDrawCommand *aDrawCommand) override;
    void AfterProcessDrawCommand() override;

    // Whether the job may end: true once the last collated copy is printed. Otherwise counts a
    // copy down and, printing on both sides, closes an odd pass with a blank side so that the
    // next copy starts on a sheet of its own.
    virtual bool CheckEndJob();

    int32_t GetCollatedCopies() const { return FCollatedCopies; }
    int32_t GetCurrentCopy() const { return FCurrentCopy; }
    bool GetFirstCopy() const { return FFirstCopy; }
    bool GetFirstPage() const { return FFirstPage; }
    int32_t GetReceivedPageNo() const { return FReceivedPageNo; }
    TppPage *GetCurrentPage() const { return FCurrentPage; }
    TppDrawCommand *GetCurrentDrawCommand() const { return FCurrentDrawCommand; }
    QPoint GetOffset() const { return FOffset; }
    bool GetStartPrintJob() const { return FStartPrintJob; }
    void SetStartPrintJob(bool value) { FStartPrintJob = value; }
    bool GetEndPrintJob() const { return FEndPrintJob; }
    void SetEndPrintJob(bool value) { FEndPrintJob = value; }
    // Whether the spooler makes this job's copies (the document holds each page once).
    bool GetSpoolerCopies() const { return FSpoolerCopies; }
    // Sides printed in this job, blank ones included.
    int32_t GetSidesPrinted() const { return FSidesPrinted; }
    // The spooler's number of the job once it was handed over; 0 before and for a print file.
    int32_t GetJobId() const { return FPrinter->LastJobId(); }

    // After a sheet started, and after it ended.
    TPageEvent OnStartPage, OnEndPage;

private:
    void announce(TppDeviceStateType aState);
    void setProgress(const QString &aText);
    void updateProgress(const TppPage &aPage);
    void startSheet(TppPage *aPage);
    void endSheet(TppPage *aPage);
    void dropJob();
    void restartJob();
    void handCopiesToSpooler();

    std::unique_ptr<TppPrinter> FPrinter;
    std::unique_ptr<TppPageRender> FRender;
    int32_t FCollatedCopies = 1;
    int32_t FCurrentCopy = 0;
    bool FFirstCopy = true;
    TppDrawCommand *FCurrentDrawCommand = nullptr;
    TppPage *FCurrentPage = nullptr;
    int32_t FReceivedPageNo = 0;
    bool FFirstPage = true;
    bool FStartPrintJob = true;
    bool FEndPrintJob = true;
    QPoint FOffset;
    // The job's copy settings, read from the printer's setup when the job starts: a page's own
    // setup may change paper and bin, not how many copies the job makes.
    int32_t FCopies = 1;
    bool FCollation = false;
    bool FDelegateCopies = false;
    bool FDuplex = false;
    int32_t FSidesPrinted = 0;
    int32_t FPassSides = 0;
    bool FEnding = false;
    bool FSpoolerCopies = false;
    // Copies in a row were left to the spooler until a later page showed its copy number: the
    // rest of this pass is ignored and the job starts again.
    bool FRestart = false;
};

// Registers the class under "Printer" (once).
void ppRegisterPrinterDevice();
