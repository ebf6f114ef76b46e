// A bitmap in memory (32-bit pixels at the screen's pixels per inch) with a canvas to draw on it.
#pragma once

#include "platform/graphics/Canvas.h"

#include <QImage>
#include <QString>
#include <memory>

namespace plat {

class Bitmap {
public:
    Bitmap() = default;
    Bitmap(int width, int height);

    int Width() const { return FImage.width(); }
    int Height() const { return FImage.height(); }
    bool Empty() const { return FImage.isNull(); }
    // Resizing drops the canvas (and its drawing so far) and starts white.
    void SetSize(int width, int height);
    // Reads a picture file (BMP and the formats Qt knows); false when it cannot be read.
    bool LoadFromFile(const QString &fileName);

    Canvas &GetCanvas();
    // The pixels; the canvas draws straight into them.
    const QImage &Image() const;

private:
    QImage FImage;
    std::unique_ptr<Canvas> FCanvas;
};

} // namespace plat
