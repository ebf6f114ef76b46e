// The screen devices' common part, their registration and the clickable commands of a page.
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

void ppRegisterScreenDevice()
{
    // The device class is a function-local static, so the object whose address is given to
    // ppRegisterDevice lives until program exit. Its factory makes a TppScreenDevice owned by the
    // given component.
    static const TppDeviceClass screen{QStringLiteral("Screen"), QStringLiteral("TppScreenDevice"), false,
                                       [](plat::Component *owner) { return std::make_unique<TppScreenDevice>(owner); }};
    static std::once_flag once;
    std::call_once(once, [] { ppRegisterDevice(&screen); });
}

TppDrawCommand *ppClickableAt(const TppPage &aPage, QPoint aMicrons)
{
    // The commands are searched from the highest index down, so where boxes overlap, the command
    // with the higher index is returned.
    for (int i = aPage.GetDrawCommandCount() - 1; i >= 0; --i) {
        TppDrawCommand *command = aPage.GetDrawCommandForIndex(i);
        auto *text = dynamic_cast<TppDrawText *>(command);
        // A text command with a non-empty hyperlink is clickable even when its own clickable flag
        // is off.
        if (!command->GetClickable() && !(text && !text->GetHyperlink().isEmpty()))
            continue;
        // The box is in microns, like the point. QRect.contains includes the left edge but stops
        // one before left+width: with left 1000 and width 500, x values 1000 to 1499 match.
        const QRect box(command->GetLeft(), command->GetTop(), command->GetWidth(), command->GetHeight());
        if (box.contains(aMicrons))
            return command;
    }
    return nullptr;
}

bool ppMarkedForExpansion(const TppDrawCommand &aCommand)
{
    // An expansion key made only of whitespace does not mark the command.
    return aCommand.GetRedrawPage() || !aCommand.GetExpansionKey().trimmed().isEmpty();
}

// --- the common part ----------------------------------------------------------------------------

TppCustomScreenDevice::TppCustomScreenDevice(plat::Component *owner) : TppGraphicsDevice(owner) {}

TppCustomScreenDevice::~TppCustomScreenDevice()
{
    BeforeDestruction();
}

void TppCustomScreenDevice::SetReport(TppProducer *aReport)
{
    FReport = aReport;
    SetPublisher(aReport ? &aReport->Publisher() : nullptr);
}

void TppCustomScreenDevice::SetViewerSize(QSize aSize)
{
    // Negative sizes become 0. An unchanged size returns early, without recomputing the zoom or
    // firing OnUpdate.
    aSize = QSize(std::max(aSize.width(), 0), std::max(aSize.height(), 0));
    if (aSize == FViewerSize)
        return;
    FViewerSize = aSize;
    CalculateZoom();
    changed();
}

void TppCustomScreenDevice::SetDevicePixelRatio(double ratio)
{
    // Non-finite, zero and negative ratios fall back to 1.0, so the zoom calculation never
    // receives them.
    if (!std::isfinite(ratio) || ratio <= 0)
        ratio = 1.0;
    if (ratio == FPixelRatio)
        return;
    FPixelRatio = ratio;
    CalculateZoom();
    changed();
}

void TppCustomScreenDevice::SetZoomSetting(TppZoomSettingType setting)
{
    // There is no equality check here, so the zoom is recomputed and OnUpdate fires even when the
    // setting does not change.
    FZoomSetting = setting;
    CalculateZoom();
    changed();
}

void TppCustomScreenDevice::SetZoomPercentage(int32_t percentage)
{
    // A percentage outside the allowed range is clamped. Setting a percentage also switches the
    // zoom setting to zsPercentage.
    FZoomPercentage = std::clamp(percentage, ppMinZoomPercentage, ppMaxZoomPercentage);
    FZoomSetting = zsPercentage;
    CalculateZoom();
    changed();
}

void TppCustomScreenDevice::SetScrollPos(QPoint aPos)
{
    const QPoint old = FScrollPos;
    FScrollPos = aPos;
    clampScrollPos();
    if (FScrollPos != old)
        changed();
}

// Content 2000 wide in an 800-wide viewer allows x values from 0 to 1200. Content smaller than the
// viewer pins that axis to 0.
void TppCustomScreenDevice::clampScrollPos()
{
    const QSize content = ContentSize();
    const int maxX = std::max(0, content.width() - FViewerSize.width());
    const int maxY = std::max(0, content.height() - FViewerSize.height());
    FScrollPos = QPoint(std::clamp(FScrollPos.x(), 0, maxX), std::clamp(FScrollPos.y(), 0, maxY));
}

void TppCustomScreenDevice::SetStatus(const QString &value)
{
    if (value == GetStatus())
        return;
    TppGraphicsDevice::SetStatus(value);
    // The status is stored even while it is hidden; only the notification depends on FShowStatus.
    if (FShowStatus && OnStatusChange)
        OnStatusChange(this);
}

void TppCustomScreenDevice::changed()
{
    if (OnUpdate)
        OnUpdate(this);
}

void TppCustomScreenDevice::pageChanged()
{
    if (OnPageChange)
        OnPageChange(this);
}

void TppCustomScreenDevice::paintMarks(QPainter &aPainter, const std::vector<TppVisiblePage> &aPages, double aScale) const
{
    if (!OnMarks)
        return;
    // 25400 is the number of microns in an inch. At scale 1 and 96 pixels per inch, this gives
    // about 0.00378 pixels per micron, so a mark 10000 microns wide is about 37.8 pixels.
    const double pixelsPerMicron = aScale * plat::ScreenPixelsPerInch() / 25400.0;
    aPainter.save();
    aPainter.setCompositionMode(QPainter::CompositionMode_Multiply);
    aPainter.setPen(Qt::NoPen);
    for (const TppVisiblePage &page : aPages) {
        // Mark boxes are in microns from the paper's top-left corner. The paper rectangle is
        // shifted by the scroll position so that marks move with the page.
        const QRect paper = page.Paper.translated(-FScrollPos);
        for (const TMark &mark : OnMarks(page.PageNo)) {
            const QRectF box(paper.left() + mark.Box.left() * pixelsPerMicron, paper.top() + mark.Box.top() * pixelsPerMicron,
                             mark.Box.width() * pixelsPerMicron, mark.Box.height() * pixelsPerMicron);
            // Multiplied over the page, so the text stays readable: yellow for a hit, orange for
            // the current one.
            aPainter.setBrush(mark.Current ? QColor(255, 150, 50) : QColor(255, 240, 90));
            // The box grows by one pixel on every side, so the highlight extends a little beyond
            // the text.
            aPainter.drawRect(box.adjusted(-1, -1, 1, 1));
        }
    }
    // The save/restore pair returns the painter's composition mode, pen and brush to the caller
    // unchanged.
    aPainter.restore();
}
