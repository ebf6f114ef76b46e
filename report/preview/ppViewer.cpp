#include "report/preview/ppViewer.h"

#include "platform/ui/Dialogs.h"
#include "platform/ui/Guard.h"
#include "report/base/ppPrintrSetup.h"
#include "report/engine/ppProd.h"
#include "report/model/ppReportHost.h"
#include "report/publish/ppDrwCmdText.h"

#include <QCursor>
#include <QDesktopServices>
#include <QKeyEvent>
#include <QMetaObject>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QThread>
#include <QWheelEvent>

#include <algorithm>

namespace {

plat::Color toColor(const QColor &color)
{
    return static_cast<plat::Color>(color.red() | (color.green() << 8) | (color.blue() << 16));
}

// The report's printer setup, or none for a producer without one.
const TppPrinterSetup *printerSetupOf(TppProducer *report)
{
    const auto *host = dynamic_cast<const TppReportHost *>(report);
    return host ? &host->PrinterSetup() : nullptr;
}

const QString PrinterDeviceName = QStringLiteral("Printer");

// Pixels one wheel step or arrow key moves, and how much one Ctrl+wheel step zooms.
constexpr int ArrowStep = 10;
constexpr int PageClickStep = 100;
constexpr int ZoomStep = 10;
// The wheel's delta for one step (one notch of a common mouse wheel).
constexpr int WheelStep = 120;
// Mouse travel below which a press and release count as a click, not a drag.
constexpr int DragThreshold = 3;

} // namespace

QUrl ppHyperlinkUrl(const QString &aAddress)
{
    QString address = aAddress.trimmed();
    if (address.startsWith(QLatin1String("www."), Qt::CaseInsensitive))
        address.prepend(QLatin1String("http://"));
    const QUrl url(address, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https") && scheme != QLatin1String("mailto")))
        return QUrl();
    if (scheme != QLatin1String("mailto") && url.host().isEmpty())
        return QUrl();
    return url;
}

TppViewer::TppViewer(QWidget *parent, TppPageBatchRunner runner) : QAbstractScrollArea(parent), FRunner(std::move(runner))
{
    QFont small = font();
    small.setPointSize(8);
    setFont(small);
    resize(320, 120);
    // The width never depends on a vertical bar coming and going, so page-width zoom is stable.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    horizontalScrollBar()->setSingleStep(ArrowStep);
    verticalScrollBar()->setSingleStep(ArrowStep);
    FOpener = [](const QUrl &url) { return QDesktopServices::openUrl(url); };
    // Printing from the preview sets the report's device type back to "Screen" afterwards.
    ppRegisterScreenDevice();
    createDevice();
}

TppViewer::~TppViewer()
{
    // The device stops its worker before it goes.
    FDevice.reset();
}

void TppViewer::createDevice()
{
    if (FDevice)
        FDevice->SetReport(nullptr);
    if (FSinglePageOnly)
        FDevice = std::make_unique<TppScreenDevice>();
    else {
        auto scrollable = std::make_unique<TppScrollableScreenDevice>(nullptr, FRunner);
        scrollable->SetPageDisplay(FPageDisplay);
        scrollable->SetPageIncrement(FPageIncrement);
        scrollable->SetDeadSpace(FDeadSpace);
        FDevice = std::move(scrollable);
    }
    FDevice->SetPageColor(toColor(FPageColor));
    FDevice->SetBackground(toColor(palette().color(QPalette::Dark)));
    FDevice->SetViewerSize(viewport()->size());
    FDevice->SetDevicePixelRatio(devicePixelRatioF());
    FDevice->OnUpdate = [this](TppCustomScreenDevice *) { deviceChanged(); };
    FDevice->OnPageChange = [this](TppCustomScreenDevice *) {
        if (OnPageChange)
            OnPageChange(this);
    };
    FDevice->OnStatusChange = [this](TppCustomScreenDevice *) {
        followGenerating();
        if (OnStatusChange)
            OnStatusChange(this);
    };
    FDevice->OnError = [this](TppCustomScreenDevice *, std::exception_ptr error) { showError(error); };
    auto printState = [this](TppDevice *) {
        auto fire = [this] {
            viewport()->update();
            if (OnPrintStateChange)
                OnPrintStateChange(this);
        };
        if (QThread::currentThread() == thread())
            fire();
        else
            QMetaObject::invokeMethod(this, fire, Qt::QueuedConnection);
    };
    FDevice->OnStartJob = printState;
    FDevice->OnEndJob = printState;
    FDevice->OnCancelJob = printState;
    if (FReport)
        FDevice->SetReport(FReport);
    deviceChanged();
}

void TppViewer::SetReport(TppProducer *aReport)
{
    FReport = aReport;
    FDevice->SetReport(aReport);
    deviceChanged();
}

void TppViewer::SetZoomSetting(TppZoomSettingType setting)
{
    FDevice->SetZoomSetting(setting);
}

void TppViewer::SetZoomPercentage(int32_t percentage)
{
    FDevice->SetZoomPercentage(percentage);
}

void TppViewer::SetPageDisplay(TppPageDisplayType display)
{
    FPageDisplay = display;
    if (auto *scrollable = dynamic_cast<TppScrollableScreenDevice *>(FDevice.get()))
        scrollable->SetPageDisplay(display);
}

void TppViewer::SetPageIncrement(int32_t increment)
{
    FPageIncrement = std::clamp(increment, 1, 10000);
    if (auto *scrollable = dynamic_cast<TppScrollableScreenDevice *>(FDevice.get()))
        scrollable->SetPageIncrement(FPageIncrement);
}

void TppViewer::SetSinglePageOnly(bool value)
{
    if (value == FSinglePageOnly)
        return;
    FSinglePageOnly = value;
    const TppZoomSettingType setting = FDevice->GetZoomSetting();
    const int32_t percentage = FDevice->GetZoomPercentage();
    createDevice();
    if (setting == zsPercentage)
        FDevice->SetZoomPercentage(percentage);
    else
        FDevice->SetZoomSetting(setting);
}

void TppViewer::SetDeadSpace(int32_t deadSpace)
{
    FDeadSpace = std::max(deadSpace, 0);
    if (auto *scrollable = dynamic_cast<TppScrollableScreenDevice *>(FDevice.get()))
        scrollable->SetDeadSpace(FDeadSpace);
}

void TppViewer::SetPageColor(const QColor &color)
{
    FPageColor = color;
    FDevice->SetPageColor(toColor(color));
    RefreshPage();
}

void TppViewer::FirstPage()
{
    FDevice->FirstPage();
}

void TppViewer::PriorPage()
{
    FDevice->PriorPage();
}

void TppViewer::NextPage()
{
    FDevice->NextPage();
}

void TppViewer::LastPage()
{
    FDevice->LastPage();
}

void TppViewer::GotoPage(int32_t aPageNo)
{
    FDevice->GotoPage(aPageNo);
}

bool TppViewer::turnsPages() const
{
    return !ppContinuousDisplay(FPageDisplay) || FSinglePageOnly;
}

void TppViewer::Scroll(TppDirectionType aDirection)
{
    // Past the foot (or head) of a page shown on its own, the next (or prior) page.
    QScrollBar *v = verticalScrollBar();
    if (turnsPages() && aDirection == dtDown && v->value() >= v->maximum())
        return NextPage();
    if (turnsPages() && aDirection == dtUp && v->value() <= v->minimum())
        return PriorPage();
    QScrollBar *bar = aDirection == dtUp || aDirection == dtDown ? verticalScrollBar() : horizontalScrollBar();
    const int step = aDirection == dtUp || aDirection == dtDown ? viewport()->height() : viewport()->width();
    bar->setValue(bar->value() + (aDirection == dtDown || aDirection == dtRight ? step : -step));
}

void TppViewer::Print()
{
    auto *scrollable = dynamic_cast<TppScrollableScreenDevice *>(FDevice.get());
    if (!FReport || FPrinting || (!scrollable && FDevice->GetBusy()))
        return;
    // Never two threads on one engine: the worker is idle before the report prints here.
    const bool wasGenerating = scrollable && scrollable->GetGenerating();
    if (scrollable)
        scrollable->StopGenerating();
    FPrinting = true;
    FDevice->SetPublisher(nullptr);
    FReport->SetCurrentPage(std::max(FDevice->AbsolutePageNo(), 1));
    const QString deviceType = FReport->GetDeviceType();
    std::unique_ptr<TppPrinterSetup> savedSetup;
    if (const TppPrinterSetup *setup = printerSetupOf(FReport)) {
        savedSetup = std::make_unique<TppPrinterSetup>();
        savedSetup->Assign(*setup);
    }
    // Whatever ends the run (its end, a veto, an error), the preview is put back as it was.
    auto finish = [&] {
        FReport->SetDeviceType(deviceType);
        FDevice->SetPublisher(&FReport->Publisher());
        FPrinting = false;
        const TppPrinterSetup *setup = printerSetupOf(FReport);
        if (setup && savedSetup && !setup->IsEqual(*savedSetup))
            regenerate();
        else if (scrollable && wasGenerating)
            scrollable->ResumeGenerating();
        deviceChanged();
    };
    try {
        FReport->SetDeviceType(PrinterDeviceName);
        // Without a printer device the report would open another preview instead.
        if (FReport->GetDeviceType().compare(PrinterDeviceName, Qt::CaseInsensitive) == 0)
            FReport->Print();
    } catch (...) {
        finish();
        throw;
    }
    finish();
}

void TppViewer::Cancel()
{
    if (auto *scrollable = dynamic_cast<TppScrollableScreenDevice *>(FDevice.get()))
        scrollable->CancelGenerating();
    else if (FReport)
        FReport->Cancel();
}

void TppViewer::Reset()
{
    FDevice->Reset();
    if (OnReset)
        OnReset(this);
    deviceChanged();
}

void TppViewer::RegenerateReport()
{
    // A single page being made runs on this thread: not regenerated from inside it. A batch on
    // the worker is stopped and waited for by the device's reset.
    if (!FReport || (FSinglePageOnly && GetBusy()))
        return;
    if (OnReset)
        OnReset(this);
    regenerate();
}

void TppViewer::regenerate()
{
    // The worker is idle before the report is touched here: never two threads on one engine.
    FDevice->Reset();
    FReport->Reset();
    if (auto *scrollable = dynamic_cast<TppScrollableScreenDevice *>(FDevice.get()))
        scrollable->RequestPages();
    else
        FDevice->GotoPage(1);
    deviceChanged();
}

void TppViewer::RefreshPage()
{
    viewport()->update();
}

bool TppViewer::FollowHyperlink(const QString &aAddress)
{
    QString address = aAddress;
    bool handled = false;
    if (OnHyperlinkClick)
        OnHyperlinkClick(this, address, handled);
    if (handled)
        return false;
    const QUrl url = ppHyperlinkUrl(address);
    if (url.isEmpty())
        return false;
    return FOpener && FOpener(url);
}

void TppViewer::deviceChanged()
{
    syncScrollBars();
    viewport()->update();
    followGenerating();
    followZoom();
}

void TppViewer::followZoom()
{
    const int32_t zoom = FDevice->GetCalculatedZoom();
    const TppZoomSettingType setting = FDevice->GetZoomSetting();
    if (zoom == FToldZoom && setting == FToldZoomSetting)
        return;
    FToldZoom = zoom;
    FToldZoomSetting = setting;
    if (OnZoomChange)
        OnZoomChange(this);
}

void TppViewer::followGenerating()
{
    // Pages made on the worker start and end no job of the report's: the start and the end of a
    // batch are told as a change of state too, also when the batch was over before anyone looked.
    const bool generating = FDevice->GetGenerating();
    if (generating == FGenerating)
        return;
    FGenerating = generating;
    if (OnPrintStateChange)
        OnPrintStateChange(this);
}

void TppViewer::syncScrollBars()
{
    if (FSyncing)
        return;
    FSyncing = true;
    // A bar appearing or going resizes the viewport, which changes the zoom and the extent: the
    // bars follow until the size settles (a few rounds at most).
    for (int round = 0; round < 3; ++round) {
        const QSize view = viewport()->size();
        FDevice->SetViewerSize(view);
        const QSize content = FDevice->ContentSize();
        QScrollBar *h = horizontalScrollBar();
        QScrollBar *v = verticalScrollBar();
        h->setRange(0, std::max(0, content.width() - view.width()));
        h->setPageStep(std::max(view.width(), PageClickStep));
        v->setRange(0, std::max(0, content.height() - view.height()));
        v->setPageStep(std::max(view.height(), PageClickStep));
        const QPoint pos = FDevice->GetScrollPos();
        h->setValue(pos.x());
        v->setValue(pos.y());
        if (viewport()->size() == view)
            break;
    }
    FSyncing = false;
}

void TppViewer::showError(std::exception_ptr aError)
{
    // The message says what failed in the user's terms; the program's own class names mean
    // nothing to them.
    plat::dialogs().showError(plat::errorMessage(aError));
}

void TppViewer::paintEvent(QPaintEvent *)
{
    plat::guardUi([&] {
        // A window moved to a screen of another density repaints at the new ratio.
        FDevice->SetDevicePixelRatio(devicePixelRatioF());
        QPainter painter(viewport());
        // The device paints the whole viewer, opaque: copied, not blended.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        FDevice->Paint(painter);
        // What lies under the mouse is known once painted.
        if (FCursorStale && !FDragging) {
            updateCursor(viewport()->mapFromGlobal(QCursor::pos()));
            FCursorStale = FDevice->GetGenerating();
        }
    });
}

void TppViewer::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    FDevice->SetDevicePixelRatio(devicePixelRatioF());
    FDevice->SetViewerSize(viewport()->size());
    syncScrollBars();
}

void TppViewer::scrollContentsBy(int, int)
{
    if (FSyncing)
        return;
    FDevice->SetScrollPos(QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value()));
    viewport()->update();
}

void TppViewer::wheelEvent(QWheelEvent *event)
{
    if (event->modifiers() & Qt::ControlModifier) {
        const int steps = event->angleDelta().y() / WheelStep;
        if (steps != 0) {
            const int zoom = FDevice->GetCalculatedZoom() > 0 ? FDevice->GetCalculatedZoom() : 100;
            SetZoomPercentage(zoom + steps * ZoomStep);
        }
        event->accept();
        return;
    }
    if (const int delta = event->angleDelta().y(); delta != 0 && turnsPages() && verticalScrollBar()->maximum() == 0) {
        // A whole page on screen has nothing to scroll: each wheel step turns a page, a touchpad's
        // small steps adding up to one.
        if ((delta > 0) != (FWheelTurn > 0))
            FWheelTurn = 0;
        FWheelTurn += delta;
        for (; FWheelTurn >= WheelStep; FWheelTurn -= WheelStep)
            PriorPage();
        for (; FWheelTurn <= -WheelStep; FWheelTurn += WheelStep)
            NextPage();
        event->accept();
        return;
    }
    const QPoint pixels = event->pixelDelta();
    if (!pixels.isNull()) {
        // Touchpads report exact pixels: scroll by them for smooth movement.
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() - pixels.x());
        verticalScrollBar()->setValue(verticalScrollBar()->value() - pixels.y());
        event->accept();
        return;
    }
    QAbstractScrollArea::wheelEvent(event);
}

void TppViewer::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QAbstractScrollArea::mousePressEvent(event);
    FDragging = true;
    FDragged = false;
    FLastMouse = event->position().toPoint();
    event->accept();
}

void TppViewer::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    if (!FDragging) {
        updateCursor(pos);
        return;
    }
    const QPoint delta = pos - FLastMouse;
    if (!FDragged && delta.manhattanLength() < DragThreshold)
        return;
    FDragged = true;
    viewport()->setCursor(Qt::ClosedHandCursor);
    // The sheet follows the mouse: the bars move the other way.
    horizontalScrollBar()->setValue(horizontalScrollBar()->value() - delta.x());
    verticalScrollBar()->setValue(verticalScrollBar()->value() - delta.y());
    FLastMouse = pos;
}

void TppViewer::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !FDragging)
        return QAbstractScrollArea::mouseReleaseEvent(event);
    FDragging = false;
    viewport()->setCursor(Qt::ArrowCursor);
    if (!FDragged)
        plat::guardUi([&] { click(event->position().toPoint()); });
}

void TppViewer::updateCursor(QPoint aPos)
{
    const bool overLink = FDevice->FindClickableDrawCommand(aPos) != nullptr;
    viewport()->setCursor(overLink ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void TppViewer::click(QPoint aPos)
{
    TppDrawCommand *command = FDevice->FindClickableDrawCommand(aPos);
    if (!command)
        return;
    command->DoOnClick();
    const auto *text = dynamic_cast<TppDrawText *>(command);
    const QString link = text ? text->GetHyperlink() : QString();
    if (ppMarkedForExpansion(*command)) {
        FDevice->Expand(*command); // the command is gone now
        // The page under the mouse changes without the mouse moving: the cursor follows what
        // lies under it, as a move would make it, until the page is made again.
        FCursorStale = true;
        deviceChanged();
    }
    if (!link.isEmpty())
        FollowHyperlink(link);
}

void TppViewer::keyPressEvent(QKeyEvent *event)
{
    QScrollBar *v = verticalScrollBar();
    switch (event->key()) {
    case Qt::Key_PageDown:
        Scroll(dtDown);
        break;
    case Qt::Key_PageUp:
        Scroll(dtUp);
        break;
    case Qt::Key_Home:
        FirstPage();
        break;
    case Qt::Key_End:
        LastPage();
        break;
    case Qt::Key_Down:
        v->setValue(v->value() + ArrowStep);
        break;
    case Qt::Key_Up:
        v->setValue(v->value() - ArrowStep);
        break;
    case Qt::Key_Right:
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() + ArrowStep);
        break;
    case Qt::Key_Left:
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() - ArrowStep);
        break;
    default:
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    event->accept();
}

void TppViewer::focusInEvent(QFocusEvent *)
{
    update(QRegion(rect()) - QRegion(contentsRect()));
}

void TppViewer::focusOutEvent(QFocusEvent *)
{
    update(QRegion(rect()) - QRegion(contentsRect()));
}
