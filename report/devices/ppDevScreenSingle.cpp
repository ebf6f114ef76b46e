// The single-page screen device: one page at a time, made on the user-interface thread when asked for.
#include "report/devices/ppDevScreen.h"
#include "report/devices/ppDevScreenUnits.h"

#include "platform/graphics/Screen.h"
#include "report/base/ppLanguage.h"
#include "report/engine/ppProd.h"
#include "report/model/ppReportHost.h"
#include "report/publish/ppDevicePublisher.h"
#include "report/publish/ppDeviceRegistry.h"
#include "report/publish/ppDrwCmdPage.h"
#include "report/publish/ppDrwCmdText.h"

#include <QPainter>
#include <QThread>
#include <QMetaObject>

#include <algorithm>
#include <climits>
#include <cmath>
#include <mutex>
#include <set>
#include <utility>

using namespace ppDevScreenUnits;

TppScreenDevice::TppScreenDevice(plat::Component *owner) : TppCustomScreenDevice(owner) {}

TppScreenDevice::~TppScreenDevice()
{
    BeforeDestruction();
}

void TppScreenDevice::StartJob()
{
    TppCustomScreenDevice::StartJob();
    // The base StartJob runs first, and this status then replaces whatever it set.
    SetStatus(ppLoadStr(AccessingDataText));
}

void TppScreenDevice::EndJob()
{
    TppCustomScreenDevice::EndJob();
    // With no page shown yet, the status set during the job stays as it is.
    if (!FShown)
        return;
    // Only a completed report knows its page count. Otherwise the status gives the page number
    // alone.
    const bool complete = GetPublisher() && GetPublisher()->GetReportCompleted();
    SetStatus(complete ? ppPageSetDescText(FShown->GetAbsolutePageNo(), FPageCount)
                       : ppPageNoDescText(FShown->GetAbsolutePageNo()));
}

void TppScreenDevice::ReceivePage(TppPage &aPage)
{
    // The page is drawn when the viewer asks for its image, not into a bitmap of its own size.
    TppDevice::ReceivePage(aPage);
    // Pages passed on the way, and message pages, only change the status. FShown and the view stay
    // as they are.
    if (!GetIsRequestedPage() || GetIsMessagePage()) {
        // Once the report is complete its pages are counted: a page passed on the way to the one
        // asked for is drawn, not calculated, and the count is known.
        const TppPublisher *publisher = GetPublisher();
        const QString pageNo = QString::number(aPage.GetAbsolutePageNo());
        if (GetIsMessagePage() && publisher && publisher->GetReportCompleted())
            SetStatus(ppLoadStrWithParms(DrawingPageText, {pageNo, QString::number(publisher->GetAbsolutePageCount()),
                                                           aPage.GetDocumentName()}));
        else if (GetIsMessagePage() || aPage.GetCalculation())
            SetStatus(ppLoadStrWithParms(CalculatingPageText, {pageNo, aPage.GetDocumentName()}));
        return;
    }
    // The device keeps a page of its own, assigned from aPage, so painting and clicks never touch
    // the publisher's page.
    FShown = std::make_unique<TppPage>();
    FShown->Assign(aPage);
    FPageCount = aPage.GetAbsolutePageCount();
    // Bitmaps held for the previous page no longer match and are dropped.
    FRenderer.ImageCache().Clear();
    // The zoom follows the new page's paper size, and the view returns to its top left corner.
    CalculateZoom();
    FScrollPos = QPoint();
    pageChanged();
    changed();
}

void TppScreenDevice::CalculateZoom()
{
    if (!FShown)
        return;
    // The result gives the zoom, the image size and the scaled paper size, and ContentSize and
    // paperRect read the latter two.
    FZoom = ppSinglePageZoom(FZoomSetting, FZoomPercentage, paperPixels(*FShown), FViewerSize, plat::ScreenPixelsPerInch());
    FCalculatedZoom = FZoom.Zoom;
    FRenderer.SetScale(FZoom.Zoom / 100.0, FPixelRatio);
    clampScrollPos();
}

QSize TppScreenDevice::ContentSize() const
{
    // Before any page is shown, the content is exactly the viewer's size, so nothing scrolls.
    return FShown ? FZoom.ImageSize : FViewerSize;
}

QRect TppScreenDevice::paperRect() const
{
    const QSize image = FZoom.ImageSize;
    const QSize paper = FZoom.ScaledPaper;
    // The paper is centred in the image. Example: a 900x1200 image with 800x1100 paper puts the
    // paper's corner at (50,50).
    return QRect(QPoint((image.width() - paper.width()) / 2, (image.height() - paper.height()) / 2), paper);
}

std::vector<TppVisiblePage> TppScreenDevice::preparePaint()
{
    std::vector<TppVisiblePage> pages;
    if (FShown)
        pages.push_back(TppVisiblePage{FShown->GetAbsolutePageNo(), FShown.get(), paperRect()});
    FRenderer.SetBackground(FBackground);
    FRenderer.SetPageColor(GetPageColor());
    return pages;
}

QImage TppScreenDevice::PageImage()
{
    const std::vector<TppVisiblePage> pages = preparePaint();
    return FRenderer.Compose(FViewerSize, FScrollPos, pages);
}

void TppScreenDevice::Paint(QPainter &aPainter)
{
    const std::vector<TppVisiblePage> pages = preparePaint();
    FRenderer.Paint(aPainter, FViewerSize, FScrollPos, pages);
}

TppDrawCommand *TppScreenDevice::FindClickableDrawCommand(QPoint aViewerPos)
{
    if (!FShown)
        return nullptr;
    const QPoint sheet = aViewerPos + FScrollPos;
    const QRect paper = paperRect();
    if (!paper.contains(sheet))
        return nullptr;
    // The offset is divided by the scale to get unscaled screen pixels, then converted to microns.
    // Example: at zoom 200 an offset of (100,40) becomes (50,20) pixels.
    const double scale = FZoom.Zoom / 100.0;
    const QPoint offset = sheet - paper.topLeft();
    return ppClickableAt(*FShown, QPoint(pixelsToMicrons(offset.x() / scale), pixelsToMicrons(offset.y() / scale)));
}

int32_t TppScreenDevice::AbsolutePageNo() const
{
    return FShown ? FShown->GetAbsolutePageNo() : 0;
}

void TppScreenDevice::request(TppPageSettingType aSetting, int32_t aPageNo)
{
    // A request made while busy or cancelled is dropped, not queued.
    if (GetBusy() || GetCancelled() || !GetPublisher())
        return;
    SetPageSetting(aSetting);
    SetPageRequested(aPageNo);
    MakePageRequest();
}

void TppScreenDevice::FirstPage()
{
    if (AbsolutePageNo() != 1)
        request(psFirstPage, 1);
}

void TppScreenDevice::PriorPage()
{
    // When no page is shown, AbsolutePageNo is 0, so nothing is asked for.
    if (AbsolutePageNo() > 1)
        request(psSinglePage, AbsolutePageNo() - 1);
}

void TppScreenDevice::NextPage()
{
    // Next needs a page on screen, and that page must not be the last one.
    if (FShown && !FShown->GetLastPage())
        request(psSinglePage, AbsolutePageNo() + 1);
}

void TppScreenDevice::LastPage()
{
    // When nothing is shown yet, the last page is still asked for. The page number is 0 because
    // psLastPage names no page.
    if (!FShown || !FShown->GetLastPage())
        request(psLastPage, 0);
}

void TppScreenDevice::GotoPage(int32_t aPageNo)
{
    // Numbers below 1 go to page 1. The page already shown is not asked for again.
    aPageNo = std::max(aPageNo, 1);
    if (aPageNo != AbsolutePageNo())
        request(psSinglePage, aPageNo);
}

void TppScreenDevice::Expand(TppDrawCommand &aCommand)
{
    if (!FShown || aCommand.GetPage() != FShown.get() || GetBusy() || GetCancelled() || !GetPublisher())
        return;
    int32_t index = 0;
    // If the command is not found, index ends equal to the command count.
    while (index < FShown->GetDrawCommandCount() && FShown->GetDrawCommandForIndex(index) != &aCommand)
        ++index;
    PageRequest().SetExpansionKey(aCommand.GetExpansionKey());
    PageRequest().SetDrawCommandClickIndex(index);
    // The request names the command only this once, also when making the page fails.
    struct Forget {
        // The destructor clears the key and the click index when this scope ends, either after the
        // request returns or when it throws, so a later request never repeats the expansion.
        TppPageRequest &request;
        ~Forget()
        {
            request.SetExpansionKey(QString());
            request.SetDrawCommandClickIndex(-1);
        }
    } forget{PageRequest()};
    // The same page is made again, this time with the clicked command expanded or collapsed.
    request(psSinglePage, AbsolutePageNo());
}
