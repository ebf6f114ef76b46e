#include "report/devices/ppPDFDevice.h"

#include "report/publish/ppDeviceRegistry.h"
#include "report/publish/ppDrwCmdPage.h"

#include <mutex>

TppPDFDevice::TppPDFDevice(plat::Component *owner) : TppFileDevice(owner)
{
    // A PDF is bytes of its own: no text encoding, no byte order mark in front of it.
    SetEncoding(std::nullopt);
}

TppPDFDevice::~TppPDFDevice()
{
    BeforeDestruction();
    // The PDF is completed (into a file that is then closed) while the file is still open.
    FRender.reset();
}

void TppPDFDevice::SavePageToFile(TppPage &aPage)
{
    QIODevice *stream = GetOutputStream();
    if (!stream)
        return;
    if (!FRender)
        FRender = std::make_unique<TppPDFRender>(*stream, GetFileStream() ? GetFileStream()->fileName() : GetFileName(),
                                                 aPage.GetDocumentName());
    FRender->AddPage(aPage);
}

void TppPDFDevice::EndJob()
{
    if (!GetEndPrintJob() || !GetBusy()) {
        TppFileDevice::EndJob();
        return;
    }
    if (!FRender) {
        // No page, no PDF: an empty file would not be one, and an earlier file stays.
        DiscardFileOutput();
    } else {
        std::unique_ptr<TppPDFRender> render = std::move(FRender);
        try {
            render->Close();
        } catch (...) {
            // A file that could not be completed is not left behind as if it were a report.
            CancelJob();
            throw;
        }
    }
    TppFileDevice::EndJob();
}

void TppPDFDevice::CancelJob()
{
    FRender.reset();
    TppFileDevice::CancelJob();
}

void ppRegisterPDFDevice()
{
    static const TppDeviceClass pdf{QStringLiteral("PDF"), QStringLiteral("TppPDFDevice"), true,
                                    [](plat::Component *owner) { return std::make_unique<TppPDFDevice>(owner); }};
    static std::once_flag once;
    std::call_once(once, [] { ppRegisterDevice(&pdf); });
}
