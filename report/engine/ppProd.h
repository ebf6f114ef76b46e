// TppProducer: the base of a report as something that produces pages for output devices. It owns
// the report's publisher and runs the report's side of a print run: Print opens the preview
// window ("Screen", spelt exactly so) or takes the printer path (every other device name, file
// devices included), PrintToDevices generates for the devices attached to the publisher, Cancel
// and RaiseException stop a run, and Reset, which every change of layout, data or settings calls,
// makes the next run generate afresh. The windows are made through the form registry and the
// devices through the device registry, both of which sit below the report.
//
// Events, in the order a run raises them: BeforePrint; OnPreviewFormCreate or OnPrintDialogCreate,
// OnPrintDialogClose, OnPrinterDeviceCreate or OnFileDeviceCreate, OnCancelDialogCreate;
// OnPageRequest per request; AfterPrint, OnPrintingComplete or, after a cancel, OnCancel;
// OnPreviewFormClose, OnCancelDialogClose. After a handler runs, the moment goes out as the
// numbered event of ppev below (BeforePrint, AfterPrint and OnPrintingComplete are not announced).
#pragma once

#include "report/base/ppRelatv.h"
#include "report/publish/ppDevicePublisher.h"

#include <exception>
#include <functional>
#include <memory>

class TppCustomCancelDialog;
class TppCustomPreviewer;
class TppCustomPrintDialog;
class TppDevice;
class TppPrinterSetup;
struct TppDeviceClass;

namespace ppev {
inline constexpr int ModulesPrintEnd = 0;   // the code modules: printing ended
inline constexpr int ModulesPrintBegin = 1; // the code modules: printing begins (once per run)
inline constexpr int Cancel = 2;            // the run was cancelled
inline constexpr int CancelDialogCreate = 3;
inline constexpr int CancelDialogClose = 4;
inline constexpr int PreviewFormCreate = 5;
inline constexpr int PreviewFormClose = 6;
inline constexpr int PrintDialogCreate = 7;
inline constexpr int PrintDialogClose = 8;
inline constexpr int PrintToPrinterFinished = 89;
inline constexpr int AssignPreviewFormSettings = 105;
inline constexpr int ProducerPageRequest = 140;
inline constexpr int FileDeviceCreate = 143;
inline constexpr int PrinterDeviceCreate = 144;
} // namespace ppev

class TppProducer : public TppRelative {
public:
    using TNotifyEvent = std::function<void(TppProducer *sender)>;

    explicit TppProducer(plat::Component *owner = nullptr);
    ~TppProducer() override;

    // Runs the report: the preview path for DeviceType "Screen", the printer path otherwise.
    // An error during generation reaches the caller (after a modal window that caught it closed).
    void Print();
    // Generates for the devices already attached to the publisher, opening no window.
    virtual void PrintToDevices();
    // Stops the run: the waiting devices' job is cancelled and generation stops at its next check.
    virtual void Cancel();
    // For errors during generation: cancels the devices' job, stops generation and raises an
    // EPrintError "Cannot generate report." (in the report's language), two line breaks and the
    // cause's message. With silent errors the run is only cancelled.
    void RaiseException(const std::exception &aError);
    // Lets the platform handle pending window messages when EnableProcessMessages is on; generation
    // calls it after every band and page.
    void ProcessMessages();
    // Outside generation: the publisher is prepared afresh on the next run.
    virtual void Reset();

    // The report's code modules hear that printing begins (event 1) once per run; generation calls
    // it. Printing ended (event 0) follows when AfterPrint fires.
    void NotifyModulesPrintBegin();

    TppPublisher &Publisher() { return *FPublisher; }
    const TppPublisher &Publisher() const { return *FPublisher; }
    // The registered class for DeviceType, or none.
    const TppDeviceClass *DeviceClass() const;
    QString GetPrintMessage() const { return FPublisher->GetPrintMessage(); }
    void SetPrintMessage(const QString &aMessage) { FPublisher->SetPrintMessage(aMessage); }

    // A registered device name; other names are refused (the old value stays) except while a
    // stored definition is read. A file device's name also becomes DefaultFileDeviceType.
    const QString &GetDeviceType() const { return FDeviceType; }
    void SetDeviceType(const QString &deviceType);
    const QString &GetDefaultFileDeviceType() const { return FDefaultFileDeviceType; }
    void SetDefaultFileDeviceType(const QString &value) { FDefaultFileDeviceType = value; }
    bool GetShowPrintDialog() const { return FShowPrintDialog; }
    void SetShowPrintDialog(bool value) { FShowPrintDialog = value; }
    bool GetShowCancelDialog() const { return FShowCancelDialog; }
    void SetShowCancelDialog(bool value) { FShowCancelDialog = value; }
    bool GetModalCancelDialog() const { return FModalCancelDialog; }
    void SetModalCancelDialog(bool value) { FModalCancelDialog = value; }
    bool GetModalPreview() const { return FModalPreview; }
    void SetModalPreview(bool value) { FModalPreview = value; }
    bool GetSavePrinterSetup() const { return FSavePrinterSetup; }
    void SetSavePrinterSetup(bool value) { FSavePrinterSetup = value; }
    bool GetAllowPrintToFile() const { return FAllowPrintToFile; }
    void SetAllowPrintToFile(bool value) { FAllowPrintToFile = value; }
    bool GetAllowPrintToArchive() const { return FAllowPrintToArchive; }
    void SetAllowPrintToArchive(bool value) { FAllowPrintToArchive = value; }
    const QString &GetTextFileName() const { return FTextFileName; }
    void SetTextFileName(const QString &value) { FTextFileName = value; }
    const QString &GetArchiveFileName() const { return FArchiveFileName; }
    void SetArchiveFileName(const QString &value) { FArchiveFileName = value; }
    // Refused while printing; a change resets the report.
    bool GetCachePages() const { return FCachePages; }
    void SetCachePages(bool value);
    bool GetEnableProcessMessages() const { return FEnableProcessMessages; }
    void SetEnableProcessMessages(bool value) { FEnableProcessMessages = value; }

    // True while the report generates pages for a request.
    bool GetPrinting() const { return FPrinting; }
    // A run is in progress: from Print until the preview closes or the printer path cleaned up.
    bool GetProducing() const { return FProducing; }
    // The publisher was prepared for the report as it is now.
    bool GetInitialized() const { return FInitialized; }
    bool GetPrintCancelled() const { return FPrintCancelled; }
    int32_t GetCurrentPage() const { return FCurrentPage; }
    void SetCurrentPage(int32_t value) { FCurrentPage = value; }
    TppCustomPreviewer *GetPreviewForm() const { return FPreviewForm.get(); }
    // Builds the next preview's window ahead (Prepare), for a caller that has the time now, such
    // as a dialog waiting for its user: the next run to the screen opens that window instead of
    // building one then. Nothing is done while a window is prepared or open, or without a
    // registered preview form. The last run's closed window goes first (unless its modal loop is
    // still unwinding), so the new one can take over what it leaves, such as its worker thread.
    void PreparePreviewForm();
    TppCustomPreviewer *GetPreparedPreviewForm() const { return FPreparedPreviewForm.get(); }

    TNotifyEvent BeforePrint, AfterPrint, OnPrintingComplete, OnCancel, OnPageRequest, OnAssignPreviewFormSettings,
        OnPreviewFormCreate, OnPreviewFormClose, OnPrintDialogCreate, OnPrintDialogClose, OnPrinterDeviceCreate,
        OnFileDeviceCreate, OnCancelDialogCreate, OnCancelDialogClose;
    // Runs first in Print; setting aCancel vetoes the run.
    std::function<void(TppProducer *sender, bool &aCancel)> OnInitializeParameters;

protected:
    void Destroying() override;
    virtual void SetPrinting(bool printing) { FPrinting = printing; }
    void SetInitialized(bool value) { FInitialized = value; }

    // The steps of PrintToDevices.
    virtual void InitializeReport();
    virtual void PublishReport();
    virtual void FinalizeReport();
    // Prepares the report for generation (the banded report makes sure it has bands).
    virtual void ValidateReport() {}
    // The publisher asks for pages: OnPageRequest and event 140; the report generates in its
    // override.
    virtual void RequestPage(TppPublisher *aSender, TppPageRequest &aPageRequest);
    // Generation is told to stop; whether it is generating, and keeps errors silent.
    virtual void StopGenerating() {}
    virtual bool GetSilentExceptions() const { return false; }
    // The report's printer setup, and putting a saved copy back.
    virtual const TppPrinterSetup *GetReportPrinterSetup() const { return nullptr; }
    virtual void RestorePrinterSetup(const TppPrinterSetup &aPrinterSetup) { (void)aPrinterSetup; }
    // The library language index devices and windows are given.
    virtual int32_t GetLanguageIndex() const { return 0; }
    // The report's page count once generation has found it (a first pass, or a run to the last
    // page); 0 while it is not known.
    virtual int32_t GetKnownPageCount() const { return 0; }
    // A file device was made for this run and given its file; the report hands it the rest of
    // what it writes with.
    virtual void DeviceCreated(TppDevice &aDevice) { (void)aDevice; }

    void DoAfterPrint();
    void DoOnCancel();

private:
    void printToScreen();
    void printToPrinter();
    void finalizePrintToPrinter();
    void fireAfterPrint();
    void previewFormClose();
    // The printer's setup, as the print dialog left it, becomes the report's for the run; a
    // changed paper resets the report now and after the run.
    void takePrinterSetup();
    // Clears the publisher and resets the report, also in the middle of a run.
    void resetForOtherPaper();
    void releaseCancelDialog();
    // Runs PrintToDevices inside a modal form's activation (for the preview only while DeviceType
    // is "Screen"): an error is kept and the form closed with the abort result; runModal raises
    // the kept error once the form has closed.
    void runModal(class TppForm &aForm, bool screenOnly);

    std::unique_ptr<TppPublisher> FPublisher;
    QString FDeviceType = QStringLiteral("Screen");
    QString FDefaultFileDeviceType = QStringLiteral("PDF");
    bool FShowPrintDialog = true;
    bool FShowCancelDialog = true;
    bool FModalCancelDialog = true;
    bool FModalPreview = true;
    bool FSavePrinterSetup = false;
    bool FAllowPrintToFile = false;
    bool FAllowPrintToArchive = false;
    QString FTextFileName = QStringLiteral("($MyDocuments)/Report.pdf");
    QString FArchiveFileName = QStringLiteral("($MyDocuments)/ReportArchive.raf");
    bool FCachePages = false;
    bool FEnableProcessMessages = true;

    std::unique_ptr<TppCustomCancelDialog> FCancelDialog;
    int32_t FCurrentPage = 1;
    std::unique_ptr<TppDevice> FFileDevice;
    std::unique_ptr<TppDevice> FPrinterDevice;
    bool FInitialized = false;
    std::unique_ptr<TppPrinterSetup> FOriginalPrinterSetup;
    std::unique_ptr<TppCustomPreviewer> FPreviewForm;
    std::unique_ptr<TppCustomPreviewer> FClosedPreviewForm; // freed once its close handler returned
    std::unique_ptr<TppCustomPreviewer> FPreparedPreviewForm; // the next run's window, built ahead
    bool FPrintCancelled = false;
    std::unique_ptr<TppCustomPrintDialog> FPrintDialog;
    bool FPrinting = false;
    bool FProducing = false;
    bool FPrinterPath = false;
    bool FResetEngineAfterPrinting = false;
    bool FModulesPrinting = false;
    std::exception_ptr FModalException;
    bool FInModalLoop = false; // a form's modal loop is on the call stack
};

// Registers TppProducer, once.
void ppRegisterProducerClass();
