// TppGraphicsDevice: a device that turns the pages it asked for into pixels on a bitmap at a zoom
// scale. It keeps its own copy of the last page it received, places the scaled paper in the
// middle of its page image and draws the page through the shared page rendering. The screen
// devices of the preview build on it; while pages it did not ask for arrive it shows what the
// report is doing in its status text.
// It belongs to report/devices: it uses the layers below it only.
#pragma once

#include "platform/graphics/Canvas.h"
#include "report/devices/ppPageRender.h"
#include "report/publish/ppDevice.h"

#include <QImage>
#include <functional>
#include <memory>

class TppPage;

class TppGraphicsDevice : public TppDevice {
public:
    using TNotifyEvent = std::function<void(TppGraphicsDevice *sender)>;

    explicit TppGraphicsDevice(plat::Component *owner = nullptr);
    ~TppGraphicsDevice() override;

    QString DeviceName() const override { return QStringLiteral("Graphics"); }

    // A message page updates the status; a requested page is copied and rendered; a calculation
    // page that was not asked for updates the status and, when the report's page count changed,
    // the page-count texts of the shown page.
    void ReceivePage(TppPage &aPage) override;
    // Draws the own page on the canvas (the page image unless another canvas was given).
    void RenderPage();
    bool Draw(TppDrawCommand *aDrawCommand) override;
    bool DrawUpdateable(TppDrawCommand *aDrawCommand) override;

    double GetScale() const { return FScale; }
    // Stores the scale and recomputes the scaled page size.
    void SetScale(double scale);
    // The own page's size in screen pixels times the scale, rounded; the page image takes it.
    void CalculateScaledPageSize();

    // Draw on another canvas than the page image (none goes back to the page image); the canvas
    // must outlive its use here.
    void SetCanvas(plat::Canvas *canvas) { FCanvas = canvas; }
    const QImage &GetPageImage() const { return FPageImage; }
    TppPage &Page() { return *FPage; }
    plat::Color GetPageColor() const { return FPageColor; }
    void SetPageColor(plat::Color color) { FPageColor = color; }
    int32_t GetOffsetX() const { return FOffsetX; }
    int32_t GetOffsetY() const { return FOffsetY; }
    int32_t GetScaledPageWidth() const { return FScaledPageWidth; }
    int32_t GetScaledPageHeight() const { return FScaledPageHeight; }

    TNotifyEvent OnPageRendered;

protected:
    // Hooks for the screen devices around rendering and after a page was received.
    virtual void BeforeRender() {}
    virtual void AfterRender() {}
    virtual void AfterReceive() {}

private:
    plat::Canvas &canvas();

    std::unique_ptr<TppPage> FPage;
    QImage FPageImage;
    std::unique_ptr<plat::Canvas> FImageCanvas;
    plat::Canvas *FCanvas = nullptr;
    std::unique_ptr<TppPageRender> FRender;
    plat::Color FPageColor = plat::clWhite;
    double FScale = 1.0;
    int32_t FOffsetX = 0;
    int32_t FOffsetY = 0;
    int32_t FScaledPageWidth = 0;
    int32_t FScaledPageHeight = 0;
    int32_t FShownPageCount = 0;
};
