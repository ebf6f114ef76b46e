/*
 * Caches the screen's logical resolution and pixel size in atomics, where 0 means not yet known.
 * The first read asks the primary screen, or falls back to a default, and stores what it gets;
 * later reads return the stored value. The setters store a value, or store 0 so the next read asks
 * again.
 */
#include "platform/graphics/Screen.h"

#include <QGuiApplication>
#include <QScreen>
#include <atomic>
#include <cmath>

namespace plat {
namespace {

std::atomic<int> gPixelsPerInch{0};
std::atomic<int> gWidth{0};
std::atomic<int> gHeight{0};

QScreen *primaryScreen()
{
    // Only a QGuiApplication has screens, so under a core application or none at all the defaults
    // are used.
    return qobject_cast<QGuiApplication *>(QCoreApplication::instance()) ? QGuiApplication::primaryScreen()
                                                                        : nullptr;
}

} // namespace

int ScreenPixelsPerInch()
{
    int ppi = gPixelsPerInch.load(std::memory_order_relaxed);
    if (ppi > 0)
        return ppi;
    ppi = 96;
    if (QScreen *screen = primaryScreen()) {
        // The logical resolution is rounded to a whole number, so 96.5 becomes 97.
        const int measured = static_cast<int>(std::lround(screen->logicalDotsPerInch()));
        if (measured > 0)
            ppi = measured;
    }
    gPixelsPerInch.store(ppi, std::memory_order_relaxed);
    return ppi;
}

QSize ScreenSize()
{
    const int w = gWidth.load(std::memory_order_relaxed);
    const int h = gHeight.load(std::memory_order_relaxed);
    if (w > 0 && h > 0)
        return QSize(w, h);
    QSize size(1024, 768);
    if (QScreen *screen = primaryScreen()) {
        const QSize measured = screen->size();
        if (!measured.isEmpty())
            size = measured;
    }
    gWidth.store(size.width(), std::memory_order_relaxed);
    gHeight.store(size.height(), std::memory_order_relaxed);
    return size;
}

void SetScreenPixelsPerInch(int pixelsPerInch)
{
    // Storing 0 clears the fixed value, and the next ScreenPixelsPerInch asks the screen again.
    gPixelsPerInch.store(pixelsPerInch > 0 ? pixelsPerInch : 0, std::memory_order_relaxed);
}

void SetScreenSize(QSize size)
{
    const bool keep = !size.isEmpty();
    gWidth.store(keep ? size.width() : 0, std::memory_order_relaxed);
    gHeight.store(keep ? size.height() : 0, std::memory_order_relaxed);
}

} // namespace plat
