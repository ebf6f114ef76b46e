/*
 * Holds an RGB32 image and the canvas that draws on it. The canvas is made on the first GetCanvas
 * call and dropped whenever SetSize or a successful LoadFromFile replaces the pixels.
 */
#include "platform/graphics/Bitmap.h"

#include "platform/graphics/Screen.h"

#include <cmath>

namespace plat {

Bitmap::Bitmap(int width, int height)
{
    SetSize(width, height);
}

void Bitmap::SetSize(int width, int height)
{
    // Destroying the canvas first ends its painter on the old pixels before FImage is replaced.
    FCanvas.reset();
    FImage = QImage(width > 0 ? width : 0, height > 0 ? height : 0, QImage::Format_RGB32);
    // Converts inches to meters: 96 pixels per inch gives 96 / 0.0254 = 3779.5, rounded to 3780.
    const int dotsPerMeter = static_cast<int>(std::lround(ScreenPixelsPerInch() / 0.0254));
    FImage.setDotsPerMeterX(dotsPerMeter);
    FImage.setDotsPerMeterY(dotsPerMeter);
    FImage.fill(Qt::white);
}

bool Bitmap::LoadFromFile(const QString &fileName)
{
    QImage loaded(fileName);
    if (loaded.isNull())
        return false;
    FCanvas.reset();
    FImage = loaded.convertToFormat(QImage::Format_RGB32);
    return true;
}

Canvas &Bitmap::GetCanvas()
{
    if (!FCanvas) {
        const int ppi = ScreenPixelsPerInch();
        FCanvas = std::make_unique<Canvas>(&FImage, ppi, ppi);
    }
    return *FCanvas;
}

const QImage &Bitmap::Image() const
{
    return FImage;
}

} // namespace plat
