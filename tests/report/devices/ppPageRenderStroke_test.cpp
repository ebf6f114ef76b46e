// A thick line reaches the surface as one stroke of its width: a printer or a PDF gets one line,
// not a stack of hairlines (which leaves gaps at some resolutions and multiplies the output).
#include "report/devices/ppPageRender.h"

#include "platform/graphics/Screen.h"
#include "report/publish/ppDrwCmdGraphic.h"
#include "report/publish/ppDrwCmdPage.h"

#include <QPaintEngine>
#include <gtest/gtest.h>

namespace {

// A surface at 600 pixels per inch that only counts the lines drawn on it and their widths.
class LineCountingEngine : public QPaintEngine {
public:
    LineCountingEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
    bool begin(QPaintDevice *) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState &state) override
    {
        if (state.state() & QPaintEngine::DirtyPen)
            width = state.pen().width();
    }
    void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
    void drawLines(const QLine *, int count) override { record(count); }
    void drawLines(const QLineF *, int count) override { record(count); }
    Type type() const override { return QPaintEngine::User; }
    void record(int count)
    {
        for (int i = 0; i < count; ++i)
            widths << width;
    }
    int width = 0;
    QList<int> widths;
};

class LineCountingSurface : public QPaintDevice {
public:
    QPaintEngine *paintEngine() const override { return &engine; }
    mutable LineCountingEngine engine;

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth: return 2400;
        case PdmHeight: return 2400;
        case PdmWidthMM:
        case PdmHeightMM: return 102;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY: return 600;
        case PdmDepth: return 32;
        case PdmNumColors: return INT_MAX;
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return int(QPaintDevice::devicePixelRatioFScale());
        }
        return 0;
    }
};

TEST(TppPageRender, AThickLineIsOneStrokeOfItsWidth)
{
    plat::SetScreenPixelsPerInch(96);
    struct Case { float weight; TppLineStyleType style; QList<int> widths; };
    // 600 pixels per inch: 3 points are 25 pixels, a quarter point 2.
    const Case cases[] = {
        {3, lsSingle, {25}},
        {3, lsDouble, {25, 25}},
        {0.25f, lsSingle, {2}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.weight);
        TppPage page;
        page.PrinterSetup().SetmmPaperWidth(100000);
        page.PrinterSetup().SetmmPaperHeight(100000);
        auto line = std::make_unique<TppDrawLine>();
        line->SetLeft(10000);
        line->SetTop(10000);
        line->SetWidth(50000);
        line->SetHeight(10000);
        line->SetWeight(c.weight);
        line->SetLineStyle(c.style);
        page.AddDrawCommand(std::move(line));
        LineCountingSurface surface;
        {
            plat::Canvas canvas(&surface, 600, 600);
            TppPageRender render(canvas, TppPageRender::frPointSize);
            render.RenderPage(page);
        }
        EXPECT_EQ(surface.engine.widths, c.widths);
    }
    plat::SetScreenPixelsPerInch(0);
}

} // namespace
