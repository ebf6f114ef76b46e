#include "report/devices/ppPDFDevice.h"

#include "report/publish/ppDeviceRegistry.h"
#include "report/publish/ppDrwCmdPage.h"

#include <QFile>
#include <QFileInfo>
#include <mutex>

TppPDFDevice::TppPDFDevice(plat::Component *owner) : TppDevice(owner) {}

TppPDFDevice::~TppPDFDevice()
{
    BeforeDestruction();
}

QString TppPDFDevice::fileNameFor(const QString &suffix) const
{
    const QFileInfo info(FFileName);
    const QString extension = info.suffix().isEmpty() ? QStringLiteral("pdf") : info.suffix();
    const QString base = info.suffix().isEmpty() ? FFileName : FFileName.left(FFileName.size() - extension.size() - 1);
    return base + suffix + QLatin1Char('.') + extension;
}

void TppPDFDevice::StartJob()
{
    if (!GetBusy())
        FFilesWritten.clear();
    TppDevice::StartJob();
}

void TppPDFDevice::closeFile()
{
    if (!FFile)
        return;
    std::unique_ptr<TppPDFRender> file = std::move(FFile);
    file->Close();
}

void TppPDFDevice::EndJob()
{
    closeFile();
    TppDevice::EndJob();
}

void TppPDFDevice::CancelJob()
{
    const bool writing = static_cast<bool>(FFile);
    FFile.reset();
    if (writing && !FFilesWritten.isEmpty())
        QFile::remove(FFilesWritten.takeLast());
    TppDevice::CancelJob();
}

void TppPDFDevice::ReceivePage(TppPage &aPage)
{
    TppDevice::ReceivePage(aPage);
    if (!GetIsRequestedPage() || GetIsMessagePage())
        return;
    if (aPage.GetNewJob() && FFile && FFile->PageCount() > 0)
        closeFile();
    if (!FFile) {
        const QString name = FFilesWritten.isEmpty() ? fileNameFor(aPage.GetFirstFileSuffix()) : fileNameFor(aPage.GetFileSuffix());
        FFile = std::make_unique<TppPDFRender>(name, aPage.GetDocumentName());
        FFilesWritten.append(name);
    }
    FFile->AddPage(aPage);
}

void ppRegisterPDFDevice()
{
    static const TppDeviceClass pdf{QStringLiteral("PDF"), QStringLiteral("TppPDFDevice"), true,
                                    [](plat::Component *owner) { return std::make_unique<TppPDFDevice>(owner); }};
    static std::once_flag once;
    std::call_once(once, [] { ppRegisterDevice(&pdf); });
}
