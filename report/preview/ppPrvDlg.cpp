#include "report/preview/ppPrvDlg.h"

#include "platform/ini/IniFile.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Guard.h"
#include "report/base/ppLanguage.h"
#include "report/engine/ppReport.h"
#include "report/preview/ppPreview.h"
#include "report/preview/ppPreviewSettings.h"
#include "report/preview/ppThumbnailPanel.h"
#include "report/preview/ppViewer.h"

#include <QAction>
#include <QBackingStore>
#include <QGuiApplication>
#include <QLayout>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QWindow>

namespace {

constexpr int32_t TextPrintPreview = 23;
// The smallest client size the window opens at, and the share of the screen it takes.
const QSize MinimumClientSize(539, 317);
constexpr double ScreenShare = 0.75;

// Where the window opens: where the user left it, while a screen still shows that place; else
// centred on the primary screen, taking a share of it. Never less than a usable size.
QRect openingGeometry(const QRect &aStored)
{
    if (!aStored.isEmpty())
        for (const QScreen *screen : QGuiApplication::screens())
            if (screen->availableGeometry().intersects(aStored))
                return QRect(aStored.topLeft(), aStored.size().boundedTo(screen->availableGeometry().size())
                                                     .expandedTo(MinimumClientSize));
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return QRect(QPoint(), MinimumClientSize);
    const QRect available = screen->availableGeometry();
    QRect place(QPoint(), MinimumClientSize.expandedTo(available.size() * ScreenShare).boundedTo(available.size()));
    place.moveCenter(available.center());
    return place;
}

} // namespace

TppPrintPreview::TppPrintPreview(TppPageBatchRunner runner, QWidget *parent) : QDialog(parent)
{
    setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint);
    setSizeGripEnabled(false);
    FPreview = TppPreviewPlugIn::CreatePreviewPlugin(this, std::move(runner));
    FPreview->OnClose = [this](TppCustomPreview *) { finishClose(); };
    setWindowTitle(ppLoadStr(TextPrintPreview));
}

TppPrintPreview::~TppPrintPreview()
{
    // The controller goes before the controls it drives.
    FPreview.reset();
}

TppViewer *TppPrintPreview::Viewer() const
{
    return FPreview->GetViewer();
}

void TppPrintPreview::Init()
{
    TppViewer *viewer = Viewer();
    auto *report = dynamic_cast<TppProducer *>(GetReport());
    FMaximized = false;
    if (auto *banded = dynamic_cast<TppCustomReport *>(report)) {
        const TppPreviewFormSettings &settings = banded->PreviewFormSettings();
        viewer->SetSinglePageOnly(settings.GetSinglePageOnly());
        viewer->SetPageDisplay(settings.GetPageDisplay());
        viewer->SetPageIncrement(settings.GetPageIncrement());
        if (settings.GetZoomSetting() == zsPercentage)
            viewer->SetZoomPercentage(settings.GetZoomPercentage());
        else
            viewer->SetZoomSetting(settings.GetZoomSetting());
        FMaximized = settings.GetWindowState() == TppPreviewFormSettings::wsMaximized;
        // A minimised modal window would hold the program with nothing on screen to close it.
        if (settings.GetWindowState() == TppPreviewFormSettings::wsMinimized && !banded->GetModalPreview())
            setWindowState(Qt::WindowMinimized);
    }
    applyUserChoices(dynamic_cast<TppCustomReport *>(report));
    viewer->SetReport(report);
    FActivated = false;
    FClosed = false;
    FModalResult = mrOK;

    placeForOpening();
    FPreview->BeforePreview();
}

void TppPrintPreview::Prepare()
{
    // What the first show would otherwise do while the user waits: the style's polish of every
    // control, the layout at the opening size and the native window.
    placeForOpening();
    ensurePolished();
    if (layout())
        layout()->activate();
    winId();
    // The window's pixels: the image shared with the window system is made now and its memory
    // written once, so the first paint after mapping does not wait for the system to hand over
    // and clear every page of it.
    if (QBackingStore *store = backingStore()) {
        const QRect whole(QPoint(), size());
        store->resize(whole.size());
        store->beginPaint(QRegion(whole));
        if (QPaintDevice *device = store->paintDevice()) {
            QPainter painter(device);
            painter.fillRect(whole, palette().window());
        }
        store->endPaint();
    }
}

void TppPrintPreview::applyUserChoices(TppCustomReport *aReport)
{
    TppPreviewUserSettings choices;
    try {
        choices = ppUserChoices(ppReadPreviewSettings(), aReport ? &aReport->PreviewFormSettings() : nullptr);
    } catch (const plat::IniError &error) {
        // The window opens as the report says; the user learns why the last choices are missing.
        plat::dialogs().warn(QStringLiteral("The preview's last settings could not be read: %1").arg(QString::fromLocal8Bit(error.what())));
        return;
    }
    TppViewer *viewer = Viewer();
    if (choices.ZoomSetting == zsPercentage)
        viewer->SetZoomPercentage(choices.ZoomPercentage);
    else if (choices.ZoomSetting)
        viewer->SetZoomSetting(*choices.ZoomSetting);
    if (choices.PageDisplay)
        viewer->SetPageDisplay(*choices.PageDisplay);
    FMaximized = FMaximized || choices.Maximized;
    FStoredPlace = choices.Place;
    if (auto *preview = dynamic_cast<TppPreview *>(FPreview.get()))
        preview->Action(paThumbnails)->setChecked(choices.PagesStrip);
}

void TppPrintPreview::keepUserChoices()
{
    if (ppPreviewSettingsFile().isEmpty())
        return;
    TppPreviewUserSettings settings;
    const TppViewer *viewer = Viewer();
    settings.ZoomSetting = viewer->GetZoomSetting();
    settings.ZoomPercentage = viewer->GetZoomPercentage();
    if (!viewer->GetSinglePageOnly())
        settings.PageDisplay = viewer->GetPageDisplay();
    if (auto *preview = dynamic_cast<TppPreview *>(FPreview.get()))
        settings.PagesStrip = preview->Thumbnails()->isVisible();
    settings.Maximized = isMaximized();
    // The place as the window is moved to it: the frame's corner and the client's size.
    const QPoint frame = pos() - geometry().topLeft();
    settings.Place = settings.Maximized ? QRect(normalGeometry().topLeft() + frame, normalGeometry().size()) : QRect(pos(), size());
    try {
        ppWritePreviewSettings(settings);
    } catch (const plat::IniError &error) {
        plat::dialogs().warn(QStringLiteral("The preview's settings could not be kept: %1").arg(QString::fromLocal8Bit(error.what())));
    }
}

void TppPrintPreview::placeForOpening()
{
    const QRect place = openingGeometry(FStoredPlace);
    resize(place.size());
    if (QGuiApplication::primaryScreen())
        move(place.topLeft());
}

void TppPrintPreview::Show()
{
    if (FMaximized)
        showMaximized();
    else
        show();
}

TppModalResult TppPrintPreview::ShowModal()
{
    if (FMaximized)
        setWindowState(windowState() | Qt::WindowMaximized);
    exec();
    return FModalResult;
}

void TppPrintPreview::Close()
{
    close();
}

void TppPrintPreview::SetModalResult(TppModalResult result)
{
    FModalResult = result;
    if (result != mrNone && isVisible())
        done(result);
}

void TppPrintPreview::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (FActivated)
        return;
    FActivated = true;
    FFirstExposure = true;
    if (QWindow *window = windowHandle())
        window->installEventFilter(this);
    // Once the window is up and the loop runs: the report starts generating from there.
    QTimer::singleShot(0, this, [this] { plat::guardUi([this] { activate(); }); });
}

bool TppPrintPreview::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Expose && FFirstExposure && watched == windowHandle() && windowHandle()->isExposed()) {
        FFirstExposure = false;
        // A page made while the window was being mapped waits behind the window system's events:
        // taken now, it is in the first paint instead of a second one.
        plat::guardUi([this] {
            if (auto *device = dynamic_cast<TppScrollableScreenDevice *>(Viewer()->ScreenDevice()))
                device->Cache().DeliverNow();
        });
    }
    return QDialog::eventFilter(watched, event);
}

void TppPrintPreview::activate()
{
    setWindowTitle(ppLoadStr(TextPrintPreview));
    Viewer()->setFocus(Qt::ActiveWindowFocusReason);
    if (OnActivate)
        OnActivate(this);
    // The report's job (it only frames the run) has returned: the worker starts on the first page
    // now, while the window is being mapped and painted, rather than after.
    if (auto *device = dynamic_cast<TppScrollableScreenDevice *>(Viewer()->ScreenDevice()))
        device->JobReturned();
}

void TppPrintPreview::done(int result)
{
    if (FClosed)
        return;
    if (result == QDialog::Rejected && FModalResult == mrOK)
        FModalResult = mrCancel;
    else if (result != QDialog::Rejected)
        FModalResult = static_cast<TppModalResult>(result);
    FPreview->RequestClose();
}

void TppPrintPreview::finishClose()
{
    if (FClosed)
        return;
    FClosed = true;
    keepUserChoices();
    FPreview->AfterPreview();
    QDialog::done(FModalResult);
    if (OnClose)
        OnClose(this);
}

void ppRegisterPrintPreview()
{
    ppRegisterForm(QStringLiteral("TppCustomPreviewer"), [] { return std::make_unique<TppPrintPreview>(); });
}
