/*
 * Turns each requested page into pixels. ReceivePage copies the page into the device's own
 * TppPage, CalculateScaledPageSize sizes the page image from that copy and the scale, and
 * RenderPage makes a fresh TppPageRender on the current canvas, fills the paper and draws the
 * copy. Draw passes commands to the render kept from the last RenderPage, so a later page-count
 * update on a calculation page redraws into the same picture. Pages that were not requested only
 * change the status text.
 */
#include "report/devices/ppGraphicsDevice.h"

#include "platform/graphics/Screen.h"
#include "report/base/ppLanguage.h"
#include "report/publish/ppDevicePublisher.h"
#include "report/publish/ppDrwCmdPage.h"

#include <cmath>

namespace {
// Library strings of the status line: "Calculating page <page> for report <documentname>" and
// "Drawing page <page> of <pagecount> for report <documentname>".
constexpr int32_t CalculatingPageText = 4;
constexpr int32_t DrawingPageText = 10;
} // namespace

TppGraphicsDevice::TppGraphicsDevice(plat::Component *owner) : TppDevice(owner), FPage(std::make_unique<TppPage>())
{
    // The device copies every page it shows, which makes each command anew by its class.
    ppRegisterDrawCommandClasses();
    // Starts out asking for the first page, shown alone.
    SetPageSetting(psSinglePage);
    SetPageRequested(1);
}

TppGraphicsDevice::~TppGraphicsDevice()
{
    BeforeDestruction();
}

// The canvas given by SetCanvas wins. Otherwise a canvas on the page image is made on first use at
// the screen's pixels per inch and kept until CalculateScaledPageSize replaces the image.
plat::Canvas &TppGraphicsDevice::canvas()
{
    if (FCanvas)
        return *FCanvas;
    if (!FImageCanvas) {
        const int ppi = plat::ScreenPixelsPerInch();
        FImageCanvas = std::make_unique<plat::Canvas>(&FPageImage, ppi, ppi);
    }
    return *FImageCanvas;
}

void TppGraphicsDevice::SetScale(double scale)
{
    FScale = scale;
    CalculateScaledPageSize();
}

void TppGraphicsDevice::CalculateScaledPageSize()
{
    const TppPageDef def = FPage->GetPageDef();
    // Example: a page 816 pixels wide at scale 1.5 gives 1224, and at scale 0.333 it gives 272
    // (271.7 rounded).
    FScaledPageWidth = static_cast<int32_t>(std::nearbyint(def.spWidth() * FScale));
    FScaledPageHeight = static_cast<int32_t>(std::nearbyint(def.spHeight() * FScale));
    // A page of the same scaled size keeps the image and its canvas, so rendering the next page
    // does not reallocate.
    if (FPageImage.width() == FScaledPageWidth && FPageImage.height() == FScaledPageHeight)
        return;
    // The canvas paints on the image: it goes before the image is replaced.
    FImageCanvas.reset();
    // A zero or negative size leaves a null image, and RenderPage then draws nothing.
    FPageImage = FScaledPageWidth > 0 && FScaledPageHeight > 0
        ? QImage(FScaledPageWidth, FScaledPageHeight, QImage::Format_RGB32)
        : QImage();
}

void TppGraphicsDevice::ReceivePage(TppPage &aPage)
{
    TppDevice::ReceivePage(aPage);
    // Without a publisher the report counts as not completed, so message pages show the
    // calculating text.
    const bool complete = GetPublisher() && GetPublisher()->GetReportCompleted();
    auto calculating = [&] {
        SetStatus(ppLoadStrWithParms(CalculatingPageText, {QString::number(aPage.GetAbsolutePageNo()), aPage.GetDocumentName()}));
    };
    if (GetIsRequestedPage()) {
        if (GetIsMessagePage()) {
            if (complete)
                SetStatus(ppLoadStrWithParms(DrawingPageText, {QString::number(aPage.GetAbsolutePageNo()),
                                                     QString::number(aPage.GetAbsolutePageCount()),
                                                     aPage.GetDocumentName()}));
            else
                calculating();
        } else {
            FPage->Assign(aPage);
            // Remembered so that a later calculation page can tell that the report's total
            // changed.
            FShownPageCount = aPage.GetAbsolutePageCount();
            CalculateScaledPageSize();
            RenderPage();
        }
    } else if (aPage.GetCalculation()) {
        calculating();
        // Only when a page is already shown: the copy's page-count texts are refreshed, and
        // redrawn through the existing render if one was made.
        if (aPage.GetAbsolutePageCount() != FShownPageCount && FPage->GetDrawCommandCount() > 0) {
            FShownPageCount = aPage.GetAbsolutePageCount();
            FPage->SetAbsolutePageCount(FShownPageCount);
            FPage->SetPageCount(aPage.GetPageCount());
            FPage->Update(FRender ? this : nullptr);
        }
    }
    AfterReceive();
}

void TppGraphicsDevice::RenderPage()
{
    if (FScaledPageWidth <= 0 || FScaledPageHeight <= 0)
        return;
    plat::Canvas &target = canvas();
    QPaintDevice *surface = target.Painter().device();
    // Centres the paper on the surface: a surface 1000 pixels wide and a page 800 wide give offset
    // 100, and a surface smaller than the page gives a negative offset.
    FOffsetX = (surface->width() - FScaledPageWidth) / 2;
    FOffsetY = (surface->height() - FScaledPageHeight) / 2;
    // A new render for each page, so a scale, offset or page colour set since the last page takes
    // effect.
    FRender = std::make_unique<TppPageRender>(target, TppPageRender::frScreenHeight);
    FRender->SetScale(FScale);
    FRender->SetOffset(QPoint(FOffsetX, FOffsetY));
    FRender->SetPageColor(FPageColor);
    FRender->FillPaper(*FPage);
    BeforeRender();
    DrawPage(*FPage);
    AfterRender();
    if (OnPageRendered)
        OnPageRendered(this);
}

bool TppGraphicsDevice::Draw(TppDrawCommand *aDrawCommand)
{
    // Before the first render there is nothing to draw on, so each command reports false.
    return FRender && FRender->Draw(aDrawCommand);
}

bool TppGraphicsDevice::DrawUpdateable(TppDrawCommand *aDrawCommand)
{
    return Draw(aDrawCommand);
}
