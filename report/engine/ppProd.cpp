/*
 * Drives one print run of a report from the user's side. Print picks the preview path or the
 * printer/file path, builds that path's windows and devices, and both paths reach PrintToDevices,
 * which wraps the publisher's job between InitializeReport and FinalizeReport. The publisher
 * reports each page request back through RequestPage. Calls share several flags: FProducing marks
 * a run under way, FPrinterPath marks the printer path until finalizePrintToPrinter clears it, and
 * FInitialized with FPrintCancelled decide whether the publisher is reset when the next job
 * starts. Failures during a job cancel it and finalize it before they are rethrown.
 */
#include "report/engine/ppProd.h"

#include "platform/streaming/ClassRegistry.h"
#include "platform/ui/Application.h"
#include "report/base/ppLanguage.h"
#include "report/base/ppPrintr.h"
#include "report/base/ppPrintrSetup.h"
#include "report/engine/ppStopFlag.h"
#include "report/model/ppClassStream.h"
#include "report/publish/ppDevice.h"
#include "report/publish/ppDeviceRegistry.h"
#include "report/publish/ppForms.h"

#include <mutex>
#include <utility>

namespace {

// Compared with FDeviceType to choose the preview path in Print and to decide in runModal whether
// a screen-only form generates.
const QString screenDeviceName = QStringLiteral("Screen");

// Errors of the library give their own message. Any other exception gives its what() text, read as
// UTF-8.
QString messageOf(const std::exception &error)
{
    if (const auto *libraryError = dynamic_cast<const EFolvaneError *>(&error))
        return libraryError->Message();
    return QString::fromUtf8(error.what());
}

} // namespace

TppProducer::TppProducer(plat::Component *owner) : TppRelative(owner), FPublisher(std::make_unique<TppPublisher>())
{
    // The lambda holds this. It stays valid because the publisher is released in Destroying,
    // before the producer goes away.
    FPublisher->OnPageRequest = [this](TppPublisher *sender, TppPageRequest &request) { RequestPage(sender, request); };
}

TppProducer::~TppProducer()
{
    BeforeDestruction();
}

void TppProducer::Destroying()
{
    // Windows and devices go before the publisher they are attached to.
    FCancelDialog.reset();
    FPreviewForm.reset();
    FClosedPreviewForm.reset();
    FPreparedPreviewForm.reset();
    FPrintDialog.reset();
    FFileDevice.reset();
    FPrinterDevice.reset();
    FPublisher.reset();
    TppRelative::Destroying();
}

// --- settings ---

void TppProducer::SetDeviceType(const QString &deviceType)
{
    // The same value does nothing, so PropertyChange is not sent.
    if (deviceType == FDeviceType)
        return;
    // While loading, a name is stored without lookup. Outside loading, a name without a registered
    // device class is ignored with no error. A file device name also becomes the default file
    // device type.
    if (!IsLoading()) {
        const TppDeviceClass *deviceClass = ppDeviceClassForName(deviceType);
        if (!deviceClass)
            return;
        if (deviceClass->IsFileDevice)
            FDefaultFileDeviceType = deviceType;
    }
    FDeviceType = deviceType;
    PropertyChange();
}

void TppProducer::SetCachePages(bool value)
{
    // A change is refused while printing. An accepted change resets the producer, so the next job
    // resets the publisher.
    if (value == FCachePages || FPrinting)
        return;
    FCachePages = value;
    PropertyChange();
    Reset();
}

const TppDeviceClass *TppProducer::DeviceClass() const
{
    return ppDeviceClassForName(FDeviceType);
}

// Has no effect while printing. Clearing FInitialized makes the next InitializeReport reset the
// publisher.
void TppProducer::Reset()
{
    if (FPrinting)
        return;
    FInitialized = false;
    FPrintCancelled = false;
}

void TppProducer::ProcessMessages()
{
    // A run on a worker thread is stopped from outside through its thread's flag.
    if (ppTakeStopRequest())
        Cancel();
    if (FEnableProcessMessages)
        plat::processMessages();
}

void TppProducer::NotifyModulesPrintBegin()
{
    // Begin is sent once per run. DoAfterPrint clears the flag and sends the matching end.
    if (FModulesPrinting)
        return;
    FModulesPrinting = true;
    SendEventNotify(this, ppev::ModulesPrintBegin);
}

// --- the run ---

void TppProducer::Print()
{
    bool cancel = false;
    // A handler that sets cancel stops the run before any window or device exists.
    if (OnInitializeParameters)
        OnInitializeParameters(this, cancel);
    if (cancel)
        return;
    // The window kept from the last closed preview is freed here, where its close handler is no
    // longer on the call stack.
    FClosedPreviewForm.reset();
    FProducing = true;
    if (FDeviceType == screenDeviceName)
        printToScreen();
    else
        printToPrinter();
}

// Generation runs inside the modal loop, from the form's OnActivate. An exception there is stored,
// the form is closed with mrAbort, and the exception is rethrown once ShowModal returns. With
// screenOnly, activation generates nothing when DeviceType is no longer the screen.
void TppProducer::runModal(TppForm &aForm, bool screenOnly)
{
    FModalException = nullptr;
    aForm.OnActivate = [this, screenOnly](TppForm *form) {
        if (screenOnly && FDeviceType != screenDeviceName)
            return;
        try {
            PrintToDevices();
        } catch (...) {
            FModalException = std::current_exception();
            form->SetModalResult(mrAbort);
            form->Close();
        }
    };
    // Restores FInModalLoop to its earlier value even if ShowModal throws, so nested loops leave
    // the outer flag as it was.
    struct InLoop {
        bool &flag;
        const bool was;
        explicit InLoop(bool &f) : flag(f), was(std::exchange(f, true)) {}
        ~InLoop() { flag = was; }
    };
    {
        const InLoop inLoop(FInModalLoop);
        aForm.ShowModal();
    }
    if (std::exception_ptr kept = std::exchange(FModalException, nullptr))
        std::rethrow_exception(kept);
}

void TppProducer::printToScreen()
{
    // A preview already open makes a second call do nothing.
    if (FPreviewForm)
        return;
    // A form made ahead by PreparePreviewForm is used before a new one is created.
    FPreviewForm = FPreparedPreviewForm ? std::move(FPreparedPreviewForm)
                                        : ppCreateForm<TppCustomPreviewer>(QStringLiteral("TppCustomPreviewer"));
    if (!FPreviewForm) {
        // Nothing can show the pages: the run ends before it began.
        FProducing = false;
        return;
    }
    FPreviewForm->SetReport(this);
    FPreviewForm->SetLanguageIndex(GetLanguageIndex());
    FPreviewForm->OnClose = [this](TppForm *) { previewFormClose(); };
    if (OnAssignPreviewFormSettings)
        OnAssignPreviewFormSettings(this);
    SendEventNotify(this, ppev::AssignPreviewFormSettings);
    FPreviewForm->Init();
    if (OnPreviewFormCreate)
        OnPreviewFormCreate(this);
    SendEventNotify(this, ppev::PreviewFormCreate);

    // A modal preview generates while it is shown. A non-modal one is shown and then generates at
    // once. In both cases the run ends in previewFormClose, not here.
    if (FModalPreview) {
        runModal(*FPreviewForm, true);
    } else {
        FPreviewForm->Show();
        PrintToDevices();
    }
}

void TppProducer::PreparePreviewForm()
{
    // Only one form at a time is prepared or shown. The closed preview is freed only outside a
    // modal loop.
    if (FPreviewForm || FPreparedPreviewForm)
        return;
    if (!FInModalLoop)
        FClosedPreviewForm.reset();
    FPreparedPreviewForm = ppCreateForm<TppCustomPreviewer>(QStringLiteral("TppCustomPreviewer"));
    if (FPreparedPreviewForm)
        FPreparedPreviewForm->Prepare();
}

// Ends a preview run: modules get their end event, AfterPrint fires, and FProducing is cleared.
void TppProducer::previewFormClose()
{
    FProducing = false;
    DoAfterPrint();
    if (OnPreviewFormClose)
        OnPreviewFormClose(this);
    SendEventNotify(this, ppev::PreviewFormClose);
    // The closing form is still on the call stack: it is freed at the next run or with the report.
    FClosedPreviewForm = std::move(FPreviewForm);
}

void TppProducer::PrintToDevices()
{
    // InitializeReport is outside the try, so a failure there is neither cancelled nor finalized
    // here. A failure while publishing cancels first, so FinalizeReport runs DoOnCancel and not
    // EndJob.
    InitializeReport();
    try {
        PublishReport();
    } catch (...) {
        Cancel();
        FinalizeReport();
        throw;
    }
    FinalizeReport();
}

void TppProducer::InitializeReport()
{
    ValidateReport();
    if (BeforePrint)
        BeforePrint(this);
    // Example: after a cancel, DoOnCancel calls Reset, which clears both flags, so this job resets
    // the publisher. A job that follows a finished, uncancelled one keeps the publisher as it is.
    if (!FInitialized && !FPrintCancelled)
        FPublisher->Reset();
    FInitialized = true;
    FPrintCancelled = false;
    FPublisher->StartJob();
}

void TppProducer::PublishReport()
{
    FPublisher->Publish();
}

void TppProducer::FinalizeReport()
{
    // A cancelled job does not call EndJob. It resets the producer and sends the cancel
    // notification and OnCancel.
    if (FPrintCancelled)
        DoOnCancel();
    else
        FPublisher->EndJob();
    // A preview's run ends when its window closes; a run for a printer or file ends here.
    if (!FPublisher->OnlyScreenDevicesConnected())
        fireAfterPrint();
}

// On the printer path, the end of the job also releases that path's devices and dialogs.
void TppProducer::fireAfterPrint()
{
    DoAfterPrint();
    if (OnPrintingComplete)
        OnPrintingComplete(this);
    if (FPrinterPath)
        finalizePrintToPrinter();
}

void TppProducer::DoAfterPrint()
{
    // The end event is sent only when a begin was sent, so a second call during one run sends no
    // second end.
    if (FModulesPrinting) {
        FModulesPrinting = false;
        SendEventNotify(this, ppev::ModulesPrintEnd);
    }
    if (AfterPrint)
        AfterPrint(this);
}

void TppProducer::DoOnCancel()
{
    Reset();
    SendEventNotify(this, ppev::Cancel);
    if (OnCancel)
        OnCancel(this);
}

// The request's contents are not read here. Listeners only learn that a page was requested.
void TppProducer::RequestPage(TppPublisher *aSender, TppPageRequest &aPageRequest)
{
    (void)aSender;
    (void)aPageRequest;
    if (OnPageRequest)
        OnPageRequest(this);
    SendEventNotify(this, ppev::ProducerPageRequest);
}

void TppProducer::Cancel()
{
    // The flag makes FinalizeReport take the cancel branch, and it stays set until Reset.
    FPrintCancelled = true;
    FPublisher->CancelJob();
    StopGenerating();
}

void TppProducer::RaiseException(const std::exception &aError)
{
    FPublisher->CancelJob();
    StopGenerating();
    // With silent exceptions the job just stops. Otherwise the error is rethrown as message 1023,
    // a blank line, then the original message.
    if (GetSilentExceptions())
        return;
    throw EPrintError(ppLoadStr(1023) + QStringLiteral("\n\n") + messageOf(aError));
}

// --- the printer path ---

void TppProducer::printToPrinter()
{
    // A cancel dialog that still exists means a printer run is under way, so a second call does
    // nothing.
    if (FCancelDialog)
        return;
    const TppDeviceClass *deviceClass = DeviceClass();
    if (!deviceClass) {
        // The class went away after DeviceType was set: no run, and none left marked as running.
        FProducing = false;
        return;
    }
    FPrinterPath = true;
    FResetEngineAfterPrinting = false;
    if (const TppPrinterSetup *setup = GetReportPrinterSetup()) {
        // A copy of the report's setup, which finalizePrintToPrinter restores unless
        // SavePrinterSetup is set.
        FOriginalPrinterSetup = std::make_unique<TppPrinterSetup>();
        FOriginalPrinterSetup->Assign(*setup);
    }

    // The printer device is created even if the output goes to a file, so that the print dialog
    // has a printer to edit.
    if (const TppDeviceClass *printerClass = ppDeviceClassForName(QStringLiteral("Printer"))) {
        FPrinterDevice = printerClass->Create(nullptr);
        FPrinterDevice->SetStackable(true);
        FPrinterDevice->SetStackName(QString());
        FPrinterDevice->SetLanguageIndex(GetLanguageIndex());
        // The device prints with the report's printer setup; the print dialog edits it there.
        if (TppPrinter *printer = FPrinterDevice->GetPrinter())
            if (const TppPrinterSetup *setup = GetReportPrinterSetup())
                printer->SetPrinterSetup(*setup);
    }

    bool dialogShown = false;
    if (FShowPrintDialog)
        FPrintDialog = ppCreateForm<TppCustomPrintDialog>(QStringLiteral("TppCustomPrintDialog"));
    if (FPrintDialog) {
        TppCustomPrintDialog &dialog = *FPrintDialog;
        dialog.SetReport(this);
        dialog.SetLanguageIndex(GetLanguageIndex());
        dialog.DeviceType = FDeviceType;
        dialog.DefaultFileDeviceType = FDefaultFileDeviceType;
        dialog.AllowPrintToArchive = FAllowPrintToArchive;
        dialog.AllowPrintToFile = FAllowPrintToFile;
        dialog.ArchiveFileName = FArchiveFileName;
        dialog.TextFileName = FTextFileName;
        dialog.CurrentPage = FCurrentPage;
        dialog.PageCount = GetKnownPageCount();
        dialog.Printer = FPrinterDevice ? FPrinterDevice->GetPrinter() : nullptr;
        if (OnPrintDialogCreate)
            OnPrintDialogCreate(this);
        SendEventNotify(this, ppev::PrintDialogCreate);
        const TppModalResult result = dialog.ShowModal();
        if (OnPrintDialogClose)
            OnPrintDialogClose(this);
        SendEventNotify(this, ppev::PrintDialogClose);
        // Any result but mrOK ends the printer path before a device or job is started.
        if (result != mrOK) {
            finalizePrintToPrinter();
            return;
        }
        // The dialog may pick another device type, which replaces the one from DeviceType.
        deviceClass = ppDeviceClassForName(dialog.DeviceType);
        dialogShown = true;
    }

    if (deviceClass && deviceClass->IsFileDevice) {
        std::unique_ptr<TppDevice> fileDevice = deviceClass->Create(nullptr);
        // A file device left from an unfinished run stops this one: the new device is dropped and
        // the path is finalized before the error is thrown.
        if (FFileDevice) {
            fileDevice.reset();
            finalizePrintToPrinter();
            throw EFolvaneError(QStringLiteral("TppProducer.PrintToPrinter: The file device has already been created."));
        }
        fileDevice->SetLanguageIndex(GetLanguageIndex());
        // The names chosen in the print dialog, else the report's own.
        const QString &archiveName = dialogShown ? FPrintDialog->ArchiveFileName : FArchiveFileName;
        const QString &textName = dialogShown ? FPrintDialog->TextFileName : FTextFileName;
        // Example: with the dialog shown and a device that writes archives, the dialog's
        // ArchiveFileName is used. Without the dialog, the report's TextFileName is used for a
        // text device.
        const QString &fileName = fileDevice->WritesArchive() ? archiveName : textName;
        if (fileName.trimmed().isEmpty()) {
            // Opening a file without a name could only fail later with an empty file name in
            // the message; say which setting is missing instead.
            const QString setting = fileDevice->WritesArchive() ? QStringLiteral("ArchiveFileName") : QStringLiteral("TextFileName");
            fileDevice.reset();
            finalizePrintToPrinter();
            throw EPrintError(QStringLiteral("The report has no %1 for the %2 device.").arg(setting, deviceClass->DeviceName));
        }
        fileDevice->SetOutputFileName(fileName);
        DeviceCreated(*fileDevice);
        if (dialogShown)
            fileDevice->PageRequest().Assign(FPrintDialog->PageRequest);
        FFileDevice = std::move(fileDevice);
    }
    // The dialog's page request goes to the printer only when no file device takes the output.
    if (!FFileDevice && dialogShown && FPrinterDevice)
        FPrinterDevice->PageRequest().Assign(FPrintDialog->PageRequest);

    // A file device takes the output before the printer. Without either, the path ends at once.
    TppDevice *device = FFileDevice ? FFileDevice.get() : FPrinterDevice.get();
    if (!device) {
        finalizePrintToPrinter();
        return;
    }
    device->SetPublisher(FPublisher.get());
    if (FFileDevice) {
        if (OnFileDeviceCreate)
            OnFileDeviceCreate(this);
        SendEventNotify(this, ppev::FileDeviceCreate);
    } else {
        if (OnPrinterDeviceCreate)
            OnPrinterDeviceCreate(this);
        SendEventNotify(this, ppev::PrinterDeviceCreate);
    }

    // Only output to the printer takes the dialog's printer setup into the report.
    if (!FFileDevice)
        takePrinterSetup();

    if (FShowCancelDialog)
        FCancelDialog = ppCreateForm<TppCustomCancelDialog>(QStringLiteral("TppCustomCancelDialog"));
    if (FCancelDialog) {
        FCancelDialog->SetReport(this);
        FCancelDialog->SetLanguageIndex(GetLanguageIndex());
        FCancelDialog->AllowPrintCancel = true;
        FCancelDialog->OnCancel = [this](TppForm *) { Cancel(); };
        device->SetCancelDialog(FCancelDialog.get());
        if (OnCancelDialogCreate)
            OnCancelDialogCreate(this);
        SendEventNotify(this, ppev::CancelDialogCreate);
    }

    try {
        // Only a modal cancel dialog runs the job from inside its own modal loop. Otherwise the
        // dialog is shown and the job runs directly.
        if (FCancelDialog && FModalCancelDialog) {
            runModal(*FCancelDialog, false);
        } else {
            if (FCancelDialog)
                FCancelDialog->Show();
            PrintToDevices();
        }
    } catch (...) {
        releaseCancelDialog();
        // A job that failed to start (a file that cannot be created) never reaches the end of
        // the run: without this the report would stay producing with its device attached, and
        // every later Print would fail.
        if (FPrinterPath)
            finalizePrintToPrinter();
        throw;
    }
    // Normal end: the dialog is released after the job and pending messages are processed once.
    releaseCancelDialog();
    ProcessMessages();
}

void TppProducer::takePrinterSetup()
{
    TppPrinter *printer = FPrinterDevice ? FPrinterDevice->GetPrinter() : nullptr;
    if (!printer || !GetReportPrinterSetup())
        return;
    // What the print dialog chose (printer, paper, orientation, the printer's own settings) is the
    // report's for this run, so the pages are laid out for the paper they are printed on.
    RestorePrinterSetup(*printer->GetPrinterSetup());
    // No original setup, or the same page definition, keeps the generated pages. Only a change of
    // paper resets.
    if (!FOriginalPrinterSetup || printer->GetPrinterSetup()->GetPageDef() == FOriginalPrinterSetup->GetPageDef())
        return;
    // Pages made for the other paper (the preview's among them) are not printed: generation starts
    // over, and again after the run, when the report's own setup is back.
    FResetEngineAfterPrinting = true;
    resetForOtherPaper();
}

// FProducing is cleared only while the publisher is cleared and the producer reset, then set back
// to its earlier value.
void TppProducer::resetForOtherPaper()
{
    const bool producing = FProducing;
    FProducing = false; // a report being produced does not reset
    FPublisher->Clear();
    Reset();
    FProducing = producing;
}

void TppProducer::releaseCancelDialog()
{
    if (!FCancelDialog)
        return;
    FCancelDialog.reset();
    if (OnCancelDialogClose)
        OnCancelDialogClose(this);
    SendEventNotify(this, ppev::CancelDialogClose);
}

// Reached from every exit of the printer path. It closes the cancel dialog according to its
// modality, resets again when the paper changed, puts back the original setup unless
// SavePrinterSetup is set, releases the devices, and clears the run flags.
void TppProducer::finalizePrintToPrinter()
{
    if (FCancelDialog) {
        if (FModalCancelDialog)
            FCancelDialog->SetModalResult(mrOK);
        else
            FCancelDialog->Close();
    }
    if (FResetEngineAfterPrinting)
        resetForOtherPaper();
    if (!FSavePrinterSetup && FOriginalPrinterSetup)
        RestorePrinterSetup(*FOriginalPrinterSetup);
    FPrintDialog.reset();
    FOriginalPrinterSetup.reset();
    FFileDevice.reset();
    FPrinterDevice.reset();
    FProducing = false;
    FResetEngineAfterPrinting = false;
    FPrinterPath = false;
    SendEventNotify(this, ppev::PrintToPrinterFinished);
}

void ppRegisterProducerClass()
{
    static std::once_flag once;
    // Registration happens once per process, after the base classes it derives from are
    // registered. The defaults given here are the property defaults for streaming.
    std::call_once(once, [] {
        ppRegisterRelativeClasses();
        plat::ClassBuilder<TppProducer>(QStringLiteral("TppProducer"), QStringLiteral("TppRelative"))
            .Boolean(QStringLiteral("AllowPrintToArchive"), &TppProducer::GetAllowPrintToArchive,
                     &TppProducer::SetAllowPrintToArchive)
            .Boolean(QStringLiteral("AllowPrintToFile"), &TppProducer::GetAllowPrintToFile, &TppProducer::SetAllowPrintToFile)
            .String(QStringLiteral("ArchiveFileName"), &TppProducer::GetArchiveFileName, &TppProducer::SetArchiveFileName,
                    QStringLiteral("($MyDocuments)/ReportArchive.raf"))
            .Boolean(QStringLiteral("CachePages"), &TppProducer::GetCachePages, &TppProducer::SetCachePages)
            .String(QStringLiteral("DefaultFileDeviceType"), &TppProducer::GetDefaultFileDeviceType,
                    &TppProducer::SetDefaultFileDeviceType, QStringLiteral("PDF"))
            .String(QStringLiteral("DeviceType"), &TppProducer::GetDeviceType, &TppProducer::SetDeviceType,
                    QStringLiteral("Screen"))
            .Boolean(QStringLiteral("ModalCancelDialog"), &TppProducer::GetModalCancelDialog,
                     &TppProducer::SetModalCancelDialog, true)
            .Boolean(QStringLiteral("ModalPreview"), &TppProducer::GetModalPreview, &TppProducer::SetModalPreview, true)
            .Boolean(QStringLiteral("SavePrinterSetup"), &TppProducer::GetSavePrinterSetup, &TppProducer::SetSavePrinterSetup)
            .Boolean(QStringLiteral("ShowCancelDialog"), &TppProducer::GetShowCancelDialog,
                     &TppProducer::SetShowCancelDialog, true)
            .Boolean(QStringLiteral("ShowPrintDialog"), &TppProducer::GetShowPrintDialog, &TppProducer::SetShowPrintDialog,
                     true)
            .String(QStringLiteral("TextFileName"), &TppProducer::GetTextFileName, &TppProducer::SetTextFileName,
                    QStringLiteral("($MyDocuments)/Report.pdf"))
            // The device setting of old definitions, by its identifier.
            .Legacy(QStringLiteral("Device"), [](TppProducer &p, const plat::StreamValue &value) {
                // An old device identifier is mapped to its device type name. Any other identifier
                // leaves DeviceType unchanged.
                const QString device = ppStreamName(value);
                if (device == QLatin1String("dvScreen"))
                    p.SetDeviceType(QStringLiteral("Screen"));
                else if (device == QLatin1String("dvPrinter"))
                    p.SetDeviceType(QStringLiteral("Printer"));
                else if (device == QLatin1String("dvFile"))
                    p.SetDeviceType(QStringLiteral("TextFile"));
                else if (device == QLatin1String("dvArchive"))
                    p.SetDeviceType(QStringLiteral("ArchiveFile"));
            })
            .Register();
    });
}
