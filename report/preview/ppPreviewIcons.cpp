/*
 * Gives each preview action an icon: the desktop theme's image of the given name when the theme
 * has one, otherwise a small picture drawn here. Icons are cached per name and action for the
 * whole application, and the cache is emptied by a post routine.
 */
#include "report/preview/ppPreviewIcons.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <map>
#include <utility>

namespace {

// Every drawn picture is this square, and all the coordinates below assume 16 pixels.
constexpr int IconSize = 16;

// The callers use half-pixel rectangles (x.5), which centre the 1-pixel pen on pixels so edges
// stay sharp under antialiasing.
void drawPage(QPainter &p, QRectF r)
{
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(Qt::white);
    p.drawRect(r);
}

// A solid triangle 5 wide, from y 3 to 13, with x as its left edge: for left at x = 6 the tip sits
// at (6, 8) and the base at x = 11.
void drawTriangle(QPainter &p, qreal x, bool left)
{
    QPainterPath path;
    if (left) {
        path.moveTo(x + 5, 3);
        path.lineTo(x, 8);
        path.lineTo(x + 5, 13);
    } else {
        path.moveTo(x, 3);
        path.lineTo(x + 5, 8);
        path.lineTo(x, 13);
    }
    path.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x20, 0x50, 0xa0));
    p.drawPath(path);
}

// The built-in image of an action.
QPixmap drawn(TppPreviewActionType aAction)
{
    // The transparent fill means an action with no case here (Cancel, Close, Go to page) gets an
    // empty image.
    QPixmap pixmap(IconSize, IconSize);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor blue(0x20, 0x50, 0xa0);
    switch (aAction) {
    case paPrint:
        // Paper going in, the printer's body, and paper coming out.
        drawPage(p, QRectF(4.5, 1.5, 7, 5));
        p.setBrush(QColor(0x90, 0x90, 0x90));
        p.drawRect(QRectF(1.5, 6.5, 13, 6));
        drawPage(p, QRectF(4.5, 10.5, 7, 4));
        break;
    case paEmail:
        drawPage(p, QRectF(1.5, 3.5, 13, 9));
        p.drawLine(QPointF(1.5, 3.5), QPointF(8, 9));
        p.drawLine(QPointF(14.5, 3.5), QPointF(8, 9));
        break;
    case paAutoSearch:
    case paTextSearch:
        p.setPen(QPen(blue, 2));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(2, 2, 8, 8));
        p.drawLine(QPointF(9, 9), QPointF(14, 14));
        break;
    case paWholePage:
        drawPage(p, QRectF(3.5, 1.5, 9, 13));
        break;
    case paPageWidth:
        drawPage(p, QRectF(0.5, 3.5, 15, 12));
        p.setPen(QPen(blue, 1));
        p.drawLine(QPointF(2, 1.5), QPointF(14, 1.5));
        break;
    case pa100Percent:
        p.setPen(Qt::black);
        p.setFont(QFont(QStringLiteral("DejaVu Sans"), 6, QFont::Bold));
        p.drawText(QRectF(0, 0, IconSize, IconSize), Qt::AlignCenter, QStringLiteral("1:1"));
        break;
    case paFirst:
        // First is a bar followed by a left triangle; Last mirrors it with the bar on the right.
        p.fillRect(QRectF(3, 3, 2, 10), blue);
        drawTriangle(p, 6, true);
        break;
    case paPrior:
        drawTriangle(p, 5, true);
        break;
    case paNext:
        drawTriangle(p, 6, false);
        break;
    case paLast:
        drawTriangle(p, 5, false);
        p.fillRect(QRectF(11, 3, 2, 10), blue);
        break;
    case paSingle:
        drawPage(p, QRectF(4.5, 1.5, 7, 13));
        break;
    case paTwoUp:
        drawPage(p, QRectF(0.5, 3.5, 7, 10));
        drawPage(p, QRectF(8.5, 3.5, 7, 10));
        break;
    case paContinuous:
        drawPage(p, QRectF(4.5, 0.5, 7, 7));
        drawPage(p, QRectF(4.5, 8.5, 7, 7));
        break;
    case paContinuousTwoUp:
        for (qreal x : {0.5, 8.5})
            for (qreal y : {0.5, 8.5})
                drawPage(p, QRectF(x, y, 7, 7));
        break;
    case paSaveAs:
        // A disk: its label and its shutter.
        p.setPen(QPen(blue, 1));
        p.setBrush(blue);
        p.drawRect(QRectF(1.5, 1.5, 13, 13));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(4.5, 1.5, 7, 5));
        p.drawRect(QRectF(3.5, 9.5, 9, 5));
        break;
    case paThumbnails:
        // A grey strip holding three small pages beside one large page.
        p.fillRect(QRectF(0, 0, 5, 16), QColor(0xb0, 0xb0, 0xb0));
        for (qreal y : {0.5, 5.5, 10.5})
            drawPage(p, QRectF(0.5, y, 4, 4));
        drawPage(p, QRectF(6.5, 1.5, 9, 13));
        break;
    default:
        break;
    }
    return pixmap;
}

} // namespace

QIcon ppPreviewIcon(const QString &aThemeName, TppPreviewActionType aAction)
{
    // Looked up and drawn once per application: every preview window shows the same images. A
    // theme icon follows a change of the desktop's theme by itself. The images go with the
    // application object, before the graphics system they belong to.
    static std::map<std::pair<QString, int>, QIcon> icons;
    const std::pair<QString, int> key{aThemeName, static_cast<int>(aAction)};
    // A cached icon is returned as it was built.
    if (const auto found = icons.find(key); found != icons.end())
        return found->second;
    // Registered only when the first icon is stored, so the cleanup is added once.
    if (icons.empty())
        qAddPostRoutine([] { icons.clear(); });
    // QIcon::fromTheme returns the drawn fallback when the theme has no icon of that name. Since
    // the key includes the name, one action asked for under two names gets two entries.
    return icons.emplace(key, QIcon::fromTheme(aThemeName, QIcon(drawn(aAction)))).first->second;
}
