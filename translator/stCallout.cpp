#include "translator/stCallout.h"

#include <QDir>
#include <QFileInfo>
#include <QPolygon>

#include <algorithm>
#include <cstdlib>

namespace {

constexpr plat::Color clRed = 0x0000FF;    // red in the lowest byte
constexpr plat::Color clYellow = 0x00FFFF;

// A rectangle from (left, top) to (right, bottom), right and bottom just outside the shape.
QRect outside(int left, int top, int right, int bottom)
{
    return QRect(left, top, right - left, bottom - top);
}

// A one-pixel line in the pen's colour from (x0, y0) up to but not including (x1, y1): the
// pixels are chosen here (Bresenham), because the painter's own line covers its end point.
void drawLineWithoutEnd(plat::Canvas &canvas, int x0, int y0, int x1, int y1)
{
    const int dx = std::abs(x1 - x0);
    const int dy = -std::abs(y1 - y0);
    const int stepX = x0 < x1 ? 1 : -1;
    const int stepY = y0 < y1 ? 1 : -1;
    QPolygon pixels;
    pixels.reserve(std::max(dx, -dy));
    int error = dx + dy;
    while (x0 != x1 || y0 != y1) {
        pixels.append(QPoint(x0, y0));
        const int twice = 2 * error;
        if (twice >= dy) {
            error += dy;
            x0 += stepX;
        }
        if (twice <= dx) {
            error += dx;
            y0 += stepY;
        }
    }
    QPainter &painter = canvas.Painter();
    painter.setPen(QPen(QBrush(plat::ToQColor(canvas.GetPen().color)), 1));
    painter.drawPoints(pixels);
}

} // namespace

void DrawCallout(plat::Canvas &canvas, int pictureWidth, int pictureHeight, int32_t idNo, const TstCalloutArea &area)
{
    // The area's edges in wide arithmetic: a row may hold any 32-bit values, and Left + Width
    // must neither overflow nor send the line through millions of pixels off the picture.
    const int64_t left = area.Left;
    const int64_t top = area.Top;
    const int64_t right = left + area.Width;
    const int64_t bottom = top + area.Height;
    if (std::max(left, right) <= 0 || std::min(left, right) >= pictureWidth || std::max(top, bottom) <= 0
        || std::min(top, bottom) >= pictureHeight)
        return; // nothing of the area is on the picture: no callout points at it
    // Edges beyond the picture are placed just outside it (a frame excludes its right and
    // bottom coordinates), so they stay invisible.
    const auto onX = [&](int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, -1, int64_t(pictureWidth) + 1)); };
    const auto onY = [&](int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, -1, int64_t(pictureHeight) + 1)); };

    canvas.GetPen() = plat::Pen{clRed, 1, plat::Pen::psSolid};
    canvas.GetBrush() = plat::Brush{clYellow, plat::Brush::bsSolid};

    const QString text = QString::number(idNo);
    const int boxWidth = canvas.TextWidth(text) + 15;
    const int boxHeight = canvas.TextHeight(QStringLiteral("H")) + 5;

    int x, startX, endX;
    if (pictureWidth / 2 < area.Left) {
        x = pictureWidth - boxWidth - 10;
        startX = x;
        endX = onX(right);
    } else {
        x = 10;
        startX = 10 + boxWidth;
        endX = onX(left);
    }
    int y, startY, endY;
    if (pictureHeight / 2 < area.Top) {
        y = pictureHeight - boxHeight - 10;
        startY = y;
        endY = onY(bottom);
    } else {
        y = 10;
        startY = 10 + boxHeight;
        endY = onY(top);
    }

    canvas.Rectangle(outside(x, y, x + boxWidth, y + boxHeight));
    canvas.TextOut(x + 7, y + 2, text);

    drawLineWithoutEnd(canvas, startX, startY, endX, endY);

    canvas.GetBrush().style = plat::Brush::bsClear;
    canvas.Rectangle(outside(onX(left), onY(top), onX(right), onY(bottom)));
}

void DrawCallout(plat::Bitmap &bitmap, int32_t idNo, const TstCalloutArea &area)
{
    const int width = bitmap.Width();
    const int height = bitmap.Height();
    DrawCallout(bitmap.GetCanvas(), width, height, idNo, area);
}

QString stFindScreenShotFile(const QString &bitmapsFolder, const QString &bitmapFileName)
{
    if (bitmapFileName.contains(QLatin1Char('/')) || bitmapFileName.contains(QLatin1Char('\\')))
        return {};
    const QString wanted = bitmapFileName + QStringLiteral(".bmp");
    const QDir folder(bitmapsFolder);
    if (QFileInfo(folder.filePath(wanted)).isFile())
        return folder.filePath(wanted);
    const QStringList files = folder.entryList(QDir::Files | QDir::Hidden);
    for (const QString &file : files) {
        if (file.compare(wanted, Qt::CaseInsensitive) == 0)
            return folder.filePath(file);
    }
    return {};
}

bool stLoadScreenShot(const QString &bitmapsFolder, const QString &bitmapFileName, plat::Bitmap &bitmap)
{
    const QString file = stFindScreenShotFile(bitmapsFolder, bitmapFileName);
    if (!file.isEmpty() && bitmap.LoadFromFile(file))
        return true;
    bitmap.SetSize(0, 0);
    return false;
}
