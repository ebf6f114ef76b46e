// A canvas's own resolution as the unit conversions take a printer's: lengths measured or drawn
// on a canvas are converted with its pixels per inch, so the screen, a printer and a PDF page
// give the same microns for the same text.
// It belongs to report/devices: it uses the layers below it only.
#pragma once

#include "platform/graphics/Canvas.h"
#include "report/base/ppUtils.h"

class TppCanvasMetrics : public TppPrinterMetrics {
public:
    explicit TppCanvasMetrics(const plat::Canvas &canvas) : FCanvas(canvas) {}
    int32_t GetPixelsPerInchX() const override { return FCanvas.PixelsPerInchX(); }
    int32_t GetPixelsPerInchY() const override { return FCanvas.PixelsPerInchY(); }
    plat::Canvas *GetCanvas() const override { return nullptr; }

    // Pixels of the canvas in microns, and microns in (unrounded) pixels.
    int32_t ToMicronsX(int32_t pixels) const
    {
        return ppToMMThousandths(static_cast<float>(pixels), utPrinterPixels, pprtHorizontal, this);
    }
    int32_t ToMicronsY(int32_t pixels) const
    {
        return ppToMMThousandths(static_cast<float>(pixels), utPrinterPixels, pprtVertical, this);
    }
    float ToPixelsX(int32_t microns) const { return ppFromMMThousandths(microns, utPrinterPixels, pprtHorizontal, this); }
    float ToPixelsY(int32_t microns) const { return ppFromMMThousandths(microns, utPrinterPixels, pprtVertical, this); }

private:
    const plat::Canvas &FCanvas;
};
