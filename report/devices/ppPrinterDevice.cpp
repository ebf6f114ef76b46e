#include "report/devices/ppPrinterDevice.h"

#include "report/base/ppLanguage.h"
#include "report/publish/ppDevicePublisher.h"
#include "report/publish/ppDeviceRegistry.h"
#include "report/publish/ppDrwCmdPage.h"
#include "report/publish/ppDrwCmdText.h"
#include "report/publish/ppForms.h"

#include <QCoreApplication>
#include <algorithm>
#include <mutex>

namespace {
// Library strings of the progress text: "Accessing data...", "Printing page <page> for report
// <documentname> on the <printername>" and "Printing page <page> of <pagecount> for report
// <documentname> on the <printername>".
constexpr int32_t AccessingDataText = 2;
constexpr int32_t PrintingPageText = 27;
constexpr int32_t PrintingPageOfText = 28;

bool isGrey(plat::Color color)
{
    return color == plat::clBlack || color == plat::clWhite;
}

// The page shows which copy it is: each copy differs, so the spooler cannot repeat one.
bool printsCopyNo(const TppPage &aPage)
{
    for (int i = 0; i < aPage.GetDrawCommandCount(); ++i)
        if (const auto *var = dynamic_cast<const TppDrawVar *>(aPage.GetDrawCommandForIndex(i)))
            if (var->GetVarType() == vtCopyNo || var->GetVarType() == vtCopyNoDesc)
                return true;
    return false;
}
} // namespace

TppPrinterDevice::TppPrinterDevice(plat::Component *owner) : TppDevice(owner), FPrinter(std::make_unique<TppPrinter>()) {}

TppPrinterDevice::~TppPrinterDevice()
{
    BeforeDestruction();
    // A job still open (the run failed before it ended) is dropped, never handed over half done.
    dropJob();
}

void TppPrinterDevice::announce(TppDeviceStateType aState)
{
    int32_t state = aState;
    TppParameterList params;
    params.Add(QStringLiteral("aStateChange"), &state);
    SendEventNotify(this, ppev::DeviceStateChange, &params);
}

void TppPrinterDevice::setProgress(const QString &aText)
{
    if (aText == GetStatus())
        return;
    SetStatus(aText);
    if (auto *dialog = dynamic_cast<TppCustomCancelDialog *>(GetCancelDialog())) {
        dialog->SetPrintProgress(aText);
        // The dialog shows the new text at once, and its Cancel button is heard.
        if (QCoreApplication::instance())
            QCoreApplication::processEvents();
    }
}

void TppPrinterDevice::updateProgress(const TppPage &aPage)
{
    if (GetIsMessagePage())
        return;
    const QString page = QString::number(aPage.GetAbsolutePageNo());
    const QString printer = FPrinter->PrinterDescription();
    if (GetPublisher() && GetPublisher()->GetReportCompleted())
        setProgress(ppLoadStrWithParms(PrintingPageOfText, {page, QString::number(aPage.GetAbsolutePageCount()),
                                                            aPage.GetDocumentName(), printer}));
    else
        setProgress(ppLoadStrWithParms(PrintingPageText, {page, aPage.GetDocumentName(), printer}));
}

void TppPrinterDevice::StartJob()
{
    if (GetBusy())
        return;
    setProgress(ppLoadStr(AccessingDataText));
    announce(dsBeforeStartJob);
    const TppPrinterSetup &setup = *FPrinter->GetPrinterSetup();
    FCopies = std::max<int32_t>(1, setup.GetCopies());
    FCollation = setup.GetCollation() && FCopies > 1;
    FDelegateCopies = setup.GetDelegateCopies();
    FDuplex = setup.GetDuplex() != dpNone;
    if (FStartPrintJob)
        FPrinter->BeginDoc();
    // Copies the driver makes from the setup (delegated, uncollated) are already the spooler's.
    const plat::PrintJob *job = FPrinter->Job();
    FSpoolerCopies = FCopies > 1 && FStartPrintJob && FEndPrintJob && job && job->spooled() && !(FDelegateCopies && !FCollation);
    FRestart = false;
    FCollatedCopies = 1;
    FCurrentCopy = 0;
    FFirstCopy = true;
    FFirstPage = true;
    FReceivedPageNo = 0;
    FSidesPrinted = 0;
    FPassSides = 0;
    TppDevice::StartJob();
    announce(dsAfterStartJob);
}

void TppPrinterDevice::ReceivePage(TppPage &aPage)
{
    TppDevice::ReceivePage(aPage);
    if (!GetBusy() || GetCancelled() || !GetIsRequestedPage() || FRestart)
        return;
    updateProgress(aPage);
    if (GetIsMessagePage())
        return;
    if (FSpoolerCopies && printsCopyNo(aPage)) {
        FSpoolerCopies = false;
        // A collated first pass is the same either way; copies in a row need the pages printed
        // so far again, each in a row.
        if (!FCollation && FSidesPrinted > 0) {
            FRestart = true;
            return;
        }
    }
    const int32_t inARow = FCollation || FDelegateCopies || FSpoolerCopies ? 1 : FCopies;
    FCurrentPage = &aPage;
    FReceivedPageNo = aPage.GetAbsolutePageNo();
    FFirstCopy = false;
    try {
        for (int32_t i = 0; i < inARow && !GetCancelled(); ++i) {
            aPage.SetCopyNo(FCollation ? FCurrentCopy : i);
            startSheet(&aPage);
            DrawPage(aPage);
            endSheet(&aPage);
        }
    } catch (...) {
        FCurrentPage = nullptr;
        throw;
    }
    FCurrentPage = nullptr;
}

void TppPrinterDevice::startSheet(TppPage *aPage)
{
    if (FFirstPage) {
        if (FCollation)
            FCollatedCopies = FCopies;
        FFirstPage = false;
    }
    if (aPage) {
        // The page's paper, orientation and bin, on this printer and with the job's copies.
        TppPrinterSetup sheet;
        sheet.Assign(aPage->PrinterSetup());
        const TppPrinterSetup &job = *FPrinter->GetPrinterSetup();
        sheet.SetPrinterName(FPrinter->GetPrinterName());
        sheet.SetCopies(job.GetCopies());
        sheet.SetCollation(job.GetCollation());
        sheet.SetDelegateCopies(job.GetDelegateCopies());
        sheet.SetDuplex(job.GetDuplex());
        sheet.SetDocumentName(job.GetDocumentName());
        sheet.SetFileName(job.GetFileName());
        FPrinter->SetPrinterSetup(sheet);
    }
    announce(dsBeforeStartPage);
    FPrinter->StartPage();
    ++FSidesPrinted;
    ++FPassSides;
    const QRect gutters = FPrinter->PageGutters();
    FOffset = QPoint(-gutters.left(), -gutters.top());
    if (aPage) {
        FRender = std::make_unique<TppPageRender>(*FPrinter->Canvas(), TppPageRender::frPointSize);
        FRender->SetOffset(FOffset);
    }
    if (OnStartPage && aPage)
        OnStartPage(this, aPage);
    announce(dsAfterStartPage);
}

void TppPrinterDevice::endSheet(TppPage *aPage)
{
    announce(dsBeforeEndPage);
    FRender.reset();
    FPrinter->EndPage();
    if (OnEndPage && aPage)
        OnEndPage(this, aPage);
    announce(dsAfterEndPage);
}

bool TppPrinterDevice::CheckEndJob()
{
    if (FCollatedCopies <= 1 || FSpoolerCopies)
        return true;
    --FCollatedCopies;
    // Both sides are printed: a pass that ended on a front side would put the next copy's first
    // page on its back.
    if (FDuplex && FPassSides % 2 != 0) {
        startSheet(nullptr);
        endSheet(nullptr);
    }
    return false;
}

void TppPrinterDevice::EndJob()
{
    if (!GetBusy())
        return;
    // The publisher ends its job after every pass a collated copy asks for: the copies are
    // printed by the loop below, never by a nested pass.
    if (FEnding)
        return;
    FEnding = true;
    try {
        if (FRestart && !GetCancelled())
            restartJob();
        while (!GetCancelled() && GetBusy() && !CheckEndJob()) {
            ++FCurrentCopy;
            FPassSides = 0;
            MakePageRequest();
        }
    } catch (...) {
        FEnding = false;
        throw;
    }
    FEnding = false;
    if (GetCancelled() || !GetBusy())
        return;
    if (FSpoolerCopies)
        handCopiesToSpooler();
    announce(dsBeforeEndJob);
    TppDevice::EndJob();
    FRender.reset();
    if (FEndPrintJob)
        FPrinter->EndDoc();
    announce(dsAfterEndJob);
}

void TppPrinterDevice::restartJob()
{
    FRestart = false;
    FRender.reset();
    FPrinter->Abort();
    FPrinter->BeginDoc();
    FFirstCopy = true;
    FFirstPage = true;
    FCurrentCopy = 0;
    FReceivedPageNo = 0;
    FSidesPrinted = 0;
    FPassSides = 0;
    MakePageRequest();
}

void TppPrinterDevice::handCopiesToSpooler()
{
    // Printing on both sides, a copy that ends on a front side gets its blank back, so that the
    // spooler's next collated copy starts on a sheet of its own.
    if (FDuplex && FCollation && FPassSides % 2 != 0) {
        startSheet(nullptr);
        endSheet(nullptr);
    }
    if (plat::PrintJob *job = FPrinter->Job())
        job->setSpoolerCopies(FCopies, FCollation);
}

void TppPrinterDevice::dropJob()
{
    FRender.reset();
    if (FPrinter && FPrinter->Printing())
        FPrinter->Abort();
}

void TppPrinterDevice::CancelJob()
{
    if (FEndPrintJob)
        dropJob();
    else
        FRender.reset();
    TppDevice::CancelJob();
}

bool TppPrinterDevice::Draw(TppDrawCommand *aDrawCommand)
{
    if (!FRender)
        return false;
    auto *text = dynamic_cast<TppDrawText *>(aDrawCommand);
    if (text && !FPrinter->GetCanGrayScale() && !isGrey(text->Font().GetColor())) {
        // A printer without grey scale would drop or dither coloured text: it prints black.
        const plat::Color color = text->Font().GetColor();
        text->Font().SetColor(plat::clBlack);
        bool drawn = false;
        try {
            drawn = FRender->Draw(aDrawCommand);
        } catch (...) {
            text->Font().SetColor(color);
            throw;
        }
        text->Font().SetColor(color);
        return drawn;
    }
    return FRender->Draw(aDrawCommand);
}

void TppPrinterDevice::BeforeProcessDrawCommand(TppDrawCommand *aDrawCommand)
{
    FCurrentDrawCommand = aDrawCommand;
    announce(dsBeforeDrawCommand);
}

void TppPrinterDevice::AfterProcessDrawCommand()
{
    announce(dsAfterDrawCommand);
    FCurrentDrawCommand = nullptr;
}

void ppRegisterPrinterDevice()
{
    static const TppDeviceClass printer{QStringLiteral("Printer"), QStringLiteral("TppPrinterDevice"), false,
                                        [](plat::Component *owner) { return std::make_unique<TppPrinterDevice>(owner); }};
    static std::once_flag once;
    std::call_once(once, [] { ppRegisterDevice(&printer); });
}
