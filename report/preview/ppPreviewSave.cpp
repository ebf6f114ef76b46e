/*
 * Saves pages of the previewed report, either as a PNG picture of one page or through a registered
 * file device. ppPagePicture draws a page by scaling the screen drawing to the asked resolution,
 * and ppSavePagePicture writes that drawing through a TppFileOutput, which it commits only after a
 * successful write. ppSavePages feeds cached pages to a device job and cancels the job on any
 * failure. TppPreviewSave drives one save: Start turns the request into explicit page numbers and
 * an open-ended start page. step then runs at once and again on each tick of a 20 ms timer until
 * every wanted page is cached, and finish ends the save with OnDone, where an empty text means
 * success.
 */
#include "report/preview/ppPreviewSave.h"

#include "platform/graphics/Screen.h"
#include "platform/ui/Guard.h"
#include "report/base/ppTypes.h"
#include "report/devices/ppDevScreen.h"
#include "report/devices/ppFilDev.h"
#include "report/devices/ppFilDevOutput.h"
#include "report/devices/ppPDFDevice.h"
#include "report/devices/ppPageRenderer.h"
#include "report/engine/ppReport.h"
#include "report/preview/ppTextToPageList.h"
#include "report/publish/ppDeviceRegistry.h"
#include "report/publish/ppDrwCmdPage.h"

#include <QImageWriter>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {

// How often a save waiting for pages looks again.
constexpr int WaitPollMs = 20;

} // namespace

QImage ppPagePicture(TppPage &aPage, int32_t aDpi)
{
    // Out-of-range resolutions are brought into range rather than refused: 1200 becomes 600 and 50
    // becomes 96.
    const int32_t dpi = std::clamp(aDpi, ppMinPictureDpi, ppMaxPictureDpi);
    // The screen's drawing at the zoom that gives this resolution, pixel ratio 1.
    TppPageDrawing drawing;
    // The zoom is the target resolution over the screen's, so 150 dpi on a 96 ppi screen draws at
    // 1.5625. The max keeps a zero screen resolution from dividing by zero.
    drawing.Scale = double(dpi) / std::max(plat::ScreenPixelsPerInch(), 1);
    QImage image = drawing.Draw(aPage);
    // Stores the resolution in the PNG: 150 dpi is 150 / 0.0254 = 5905.5, rounded to 5906 dots per
    // metre.
    const int dotsPerMeter = static_cast<int>(std::lround(dpi / 0.0254));
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    return image;
}

void ppSavePagePicture(TppPage &aPage, const QString &aFileName, int32_t aDpi)
{
    const QImage image = ppPagePicture(aPage, aDpi);
    // A null image is what the drawing gives when it cannot be made, and it is reported as a page
    // too large at this resolution.
    if (image.isNull())
        throw EPrintError(QStringLiteral("Cannot write %1: the page is too large for a picture at %2 dpi.").arg(aFileName).arg(aDpi));
    TppFileOutput output(aFileName);
    QImageWriter writer(&output.Stream(), "png");
    if (!writer.write(image)) {
        // The file's own error, for example a full disk, is preferred when the stream has one;
        // otherwise the image writer's reason is used.
        const QString reason = output.Stream().error() != QFileDevice::NoError ? output.Stream().errorString() : writer.errorString();
        // Discarded before throwing, so the partly written output never takes the target's name.
        output.Discard();
        throw EPrintError(QStringLiteral("Cannot write %1: %2.").arg(aFileName, reason));
    }
    output.Commit();
}

void ppSavePages(const QString &aDeviceName, const QString &aFileName, const TppThreadedPageCache &aCache,
                 const std::vector<int32_t> &aPages, TppCustomReport *aReport)
{
    // Both registrations come before the lookup, so the name can resolve to the PDF device or to
    // one of the other file devices.
    ppRegisterFileDevices();
    ppRegisterPDFDevice();
    const TppDeviceClass *deviceClass = ppDeviceClassForName(aDeviceName);
    // An unknown name gives no device. So does a registered device that is not a TppFileDevice
    // once cast, and both end in the same error.
    std::unique_ptr<TppDevice> made = deviceClass ? deviceClass->Create(nullptr) : nullptr;
    auto *device = dynamic_cast<TppFileDevice *>(made.get());
    if (!device)
        throw EPrintError(QStringLiteral("%1 is not a file device this program has.").arg(aDeviceName));
    device->SetFileName(aFileName);
    // Every page sent is taken: the selection has already been made by aPages.
    device->SetPageSetting(psAll);
    // A text export writes the fields the report's definition names, as its own print run does.
    if (aReport)
        device->SetTextExport(aReport->GetTextFileType(), aReport->OnSaveText);
    // Once the job has started, a throw from GetPage, ReceivePage or EndJob cancels it and passes
    // the exception on.
    device->StartJob();
    try {
        for (const int32_t pageNo : aPages) {
            // GetPage hands over its own page object, or none when the cache does not hold that
            // number.
            const std::unique_ptr<TppPage> page = aCache.GetPage(pageNo);
            if (!page)
                throw EPrintError(QStringLiteral("Cannot write %1: page %2 is not in the preview.").arg(aFileName).arg(pageNo));
            device->ReceivePage(*page);
        }
        device->EndJob();
    } catch (...) {
        device->CancelJob();
        throw;
    }
}

// --- TppPreviewSave -----------------------------------------------------------------------------

TppPreviewSave::TppPreviewSave(TppScrollableScreenDevice &aDevice, TppCustomReport *aReport)
    : FDevice(aDevice), FReport(aReport), FContext(std::make_unique<QObject>()), FTimer(new QTimer(FContext.get()))
{
    // The timer is a child of FContext, and FContext is the connection's context. Destroying this
    // object therefore removes both the timer and the lambda that captures this.
    FTimer->setInterval(WaitPollMs);
    QObject::connect(FTimer, &QTimer::timeout, FContext.get(), [this] { step(); });
}

TppPreviewSave::~TppPreviewSave() = default;

void TppPreviewSave::Start(const TppSaveRequest &aRequest)
{
    // Every field is reset, so one object can run several saves one after another.
    FRequest = aRequest;
    FPages.clear();
    FPagesFrom = 0;
    FResolved = false;
    FRunning = true;
    // A picture is a single page, at least page 1. It counts as resolved at once, so it never
    // waits for the report's length.
    if (aRequest.DeviceName == ppPictureDeviceName) {
        FPages = {std::max(aRequest.PageNo, 1)};
        FResolved = true;
    } else if (!aRequest.PageRange.trimmed().isEmpty()) {
        QStringList list;
        // Fills the explicit pages, and for an open end such as "7-" puts that end's first page in
        // FPagesFrom. Text the parser rejects ends the save at once.
        if (!ppTextToPageList(aRequest.PageRange, list, true, FPagesFrom)) {
            finish(QStringLiteral("No pages entered."));
            return;
        }
        for (const QString &page : list)
            FPages.push_back(page.toInt());
    } else {
        // An empty selection means every page: an open range from page 1.
        FPagesFrom = 1;
    }
    // Runs the first step straight away, so OnDone may fire before Start returns.
    step();
}

void TppPreviewSave::Cancel()
{
    if (FRunning)
        finish(QStringLiteral("The save was cancelled; nothing was written."));
}

bool TppPreviewSave::resolvePages()
{
    // Resolved once per save; later steps keep the same list.
    if (FResolved)
        return true;
    const int32_t count = FDevice.GetPageCount();
    // An open range needs the report's length. A count of 0 is taken as not known yet, and the
    // caller then generates further.
    if (FPagesFrom > 0 && count == 0)
        return false;
    if (count > 0) {
        // Pages past the report's end are not there to save.
        FPages.erase(std::remove_if(FPages.begin(), FPages.end(), [count](int32_t n) { return n > count; }), FPages.end());
        for (int32_t n = FPagesFrom; FPagesFrom > 0 && n <= count; ++n)
            FPages.push_back(n);
    }
    // Sorting and dropping duplicates makes "1-5,3" save page 3 once, with the pages in ascending
    // order.
    std::sort(FPages.begin(), FPages.end());
    FPages.erase(std::unique(FPages.begin(), FPages.end()), FPages.end());
    FResolved = true;
    return true;
}

void TppPreviewSave::step()
{
    // A tick that arrives after finish does nothing.
    if (!FRunning)
        return;
    // Pages made in the background are moved into the cache first, so the checks below see them.
    FDevice.Cache().DeliverNow();
    if (FDevice.GetFailed()) {
        finish(QStringLiteral("The report could not be generated; %1 was not written.").arg(FRequest.FileName));
        return;
    }
    if (!resolvePages()) {
        // The report's length decides the pages: made up to its end first.
        FDevice.MakePagesFrom(std::max(FDevice.Cache().PageCount(), 0) + 1);
        FTimer->start();
        return;
    }
    if (FPages.empty()) {
        finish(QStringLiteral("No pages entered."));
        return;
    }
    // The first missing page, in ascending order, starts generation from that page. Each later
    // tick checks the list again.
    for (const int32_t n : FPages) {
        if (!FDevice.Cache().GetPage(n)) {
            FDevice.MakePagesFrom(n);
            FTimer->start();
            return;
        }
    }
    // The timer stops before writing, and the write runs on this thread inside this call.
    FTimer->stop();
    try {
        if (FRequest.DeviceName == ppPictureDeviceName) {
            // A picture save holds exactly one page, so the front of the list is that page.
            const std::unique_ptr<TppPage> page = FDevice.Cache().GetPage(FPages.front());
            ppSavePagePicture(*page, FRequest.FileName, FRequest.Dpi);
        } else {
            ppSavePages(FRequest.DeviceName, FRequest.FileName, FDevice.Cache(), FPages, FReport);
        }
    } catch (const EFolvaneError &error) {
        finish(error.Message());
        return;
    }
    finish(QString());
}

void TppPreviewSave::finish(const QString &aError)
{
    // Running() reads false inside OnDone, and a tick that was already due finds the save stopped.
    FTimer->stop();
    FRunning = false;
    if (OnDone)
        OnDone(aError);
}
