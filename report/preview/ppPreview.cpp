#include "report/preview/ppPreview.h"

#include "platform/ui/Dialogs.h"
#include "platform/ui/Guard.h"
#include "report/base/ppLanguage.h"
#include "report/base/ppPrintrList.h"
#include "report/base/ppPrintrSetup.h"
#include "report/engine/ppReport.h"
#include "report/preview/ppPreviewFind.h"
#include "report/preview/ppPreviewIcons.h"
#include "report/preview/ppPreviewSave.h"
#include "report/preview/ppPreviewSaveDialog.h"
#include "report/preview/ppThumbnailPanel.h"
#include "report/preview/ppViewer.h"
#include "report/publish/ppDeviceRegistry.h"
#include "report/publish/ppDrwCmdText.h"

#include <QAction>
#include <QActionGroup>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace {

// Library strings of the window.
constexpr int32_t Text100Percent = 1;
constexpr int32_t TextCancel = 5;
constexpr int32_t TextClose = 6;
constexpr int32_t TextFirstPage = 13;
constexpr int32_t TextLastPage = 14;
constexpr int32_t TextNextPage = 15;
constexpr int32_t TextPrint = 22;
constexpr int32_t TextPriorPage = 29;
constexpr int32_t TextWholePage = 30;
constexpr int32_t TextPageWidth = 31;
constexpr int32_t TextSearchData = 1021;
constexpr int32_t TextShowFindText = 1054;
constexpr int32_t TextHideFindText = 1055;
constexpr int32_t TextEmail = 1093;
constexpr int32_t TextNoPrinters = 1095;
constexpr int32_t TextSinglePage = 2002;
constexpr int32_t TextTwoUp = 2003;
constexpr int32_t TextContinuous = 2004;

// How often the busy state of background batches is looked at, and the step of +/-.
constexpr int BusyPollMs = 25;
// How long after the Cancel / Close button turned to Close a press is taken as aimed at Cancel
// and ignored: about the time a hand takes from seeing a button to clicking it.
constexpr int CloseSettleMs = 400;
constexpr int32_t ZoomKeyStep = 10;
// Status bar: the status panel's width; the viewer's inset in its panel.
constexpr int StatusPanelWidth = 275;
constexpr int ViewerInset = 2;
// The least height of the viewer: a strip of the page stays in view however small the window.
constexpr int MinimumViewerHeight = 120;

const QString printerDeviceName = QStringLiteral("Printer");

TppScrollableScreenDevice *scrollable(TppViewer *viewer)
{
    return dynamic_cast<TppScrollableScreenDevice *>(viewer->ScreenDevice());
}

// The text read as an integer, 0 when it is not one.
int32_t integerOf(const QString &text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? value : 0;
}

} // namespace

// --- TppCustomPreview ---------------------------------------------------------------------------

TppCustomPreview::TppCustomPreview(QWidget *aParent, TppPageBatchRunner runner)
    : FParent(aParent), FViewer(new TppViewer(aParent, std::move(runner))), FBusyTimer(new QTimer(aParent))
{
    FViewer->OnPageChange = [this](TppViewer *) { plat::guardUi([this] { PageChange(); }); };
    FViewer->OnStatusChange = [this](TppViewer *) { StatusChange(); };
    FViewer->OnZoomChange = [this](TppViewer *) { plat::guardUi([this] { ZoomChange(); }); };
    FViewer->OnPrintStateChange = [this](TppViewer *) { plat::guardUi([this] { followBusy(); }); };
    FBusyTimer->setInterval(BusyPollMs);
    QObject::connect(FBusyTimer, &QTimer::timeout, aParent, [this] { plat::guardUi([this] { followBusy(); }); });
}

TppCustomPreview::~TppCustomPreview()
{
    // The viewer belongs to the form and may outlive this for a moment: it calls nothing here.
    FViewer->OnPageChange = nullptr;
    FViewer->OnStatusChange = nullptr;
    FViewer->OnZoomChange = nullptr;
    FViewer->OnPrintStateChange = nullptr;
    FBusyTimer->stop();
}

void TppCustomPreview::BeforePreview()
{
    FCancelled = false;
    FCloseWhenIdle = false;
    FClosing = false;
    FReport = FViewer->GetReport();
    FLastBusy = GetBusy();
    FLastFailed = false;
    FBusyTimer->start();
}

void TppCustomPreview::AfterPreview()
{
    FBusyTimer->stop();
    // The screen device leaves the publisher (a running batch is stopped and waited for first).
    FViewer->SetReport(nullptr);
    FReport = nullptr;
}

bool TppCustomPreview::GetBusy() const
{
    if (FViewer->GetBusy() || FViewer->ScreenDevice()->GetBusy())
        return true;
    // Asked only once no batch runs on the worker, so the report's flag is this thread's.
    return FReport && FReport->GetPrinting();
}

bool TppCustomPreview::ReadyToClose() const
{
    return !GetBusy();
}

void TppCustomPreview::RequestClose()
{
    if (FClosing)
        return;
    if (GetBusy()) {
        FCloseWhenIdle = true;
        // A batch on the worker stops within a band and is waited for here; a page being made
        // on this thread stops at the engine's next check and unwinds first.
        if (TppScrollableScreenDevice *device = scrollable(FViewer))
            device->StopGenerating();
        // No batch runs on the worker now: the report's flag is this thread's to read.
        if (FReport && (FReport->GetPrinting() || FViewer->ScreenDevice()->GetBusy()))
            FReport->Cancel();
    }
    closeWhenIdle();
}

void TppCustomPreview::closeWhenIdle()
{
    if (FClosing || GetBusy())
        return;
    FClosing = true;
    FCloseWhenIdle = false;
    if (OnClose)
        OnClose(this);
}

void TppCustomPreview::followBusy()
{
    const bool busy = GetBusy();
    // A run that failed at once may never have been seen busy: its failure is a change too.
    const TppScrollableScreenDevice *device = scrollable(FViewer);
    const bool failed = device && device->GetFailed();
    if (busy != FLastBusy || failed != FLastFailed) {
        // Pages asked for after a cancel end the cancelled state.
        if (busy && !FLastBusy)
            FCancelled = false;
        FLastBusy = busy;
        FLastFailed = failed;
        PrintStateChange();
    }
    if (FCloseWhenIdle && !busy)
        // Not from inside a handler of the engine's: once control is back in the loop.
        QTimer::singleShot(0, FParent, [this] { closeWhenIdle(); });
}

void TppCustomPreview::PerformPreviewAction(TppPreviewActionType aAction)
{
    if (aAction >= paFirst && aAction <= paLast)
        continueAfterCancel();
    switch (aAction) {
    case paPrint:
        Print();
        break;
    case paEmail:
    case paTextSearch:
    case paGoToPage:
    case paSaveAs:
    case paThumbnails:
        // Mail, text search, saving and the small pages belong to the window's controller; the
        // page edit navigates itself.
        break;
    case paAutoSearch:
        FCancelled = false;
        break;
    case paWholePage:
        Zoom(zsWholePage);
        break;
    case paPageWidth:
        Zoom(zsPageWidth);
        break;
    case pa100Percent:
        Zoom(zs100Percent);
        break;
    case paFirst:
        FViewer->FirstPage();
        break;
    case paPrior:
        FViewer->PriorPage();
        break;
    case paNext:
        FViewer->NextPage();
        break;
    case paLast:
        FViewer->LastPage();
        break;
    case paCancel:
        Cancel();
        break;
    case paClose:
        RequestClose();
        break;
    case paSingle:
        FViewer->SetPageDisplay(pdSingle);
        break;
    case paTwoUp:
        FViewer->SetPageDisplay(pdTwoUp);
        break;
    case paContinuous:
        FViewer->SetPageDisplay(pdContinuous);
        break;
    case paContinuousTwoUp:
        FViewer->SetPageDisplay(pdContinuousTwoUp);
        break;
    }
}

bool TppCustomPreview::KeyDown(int aKey, Qt::KeyboardModifiers aShift)
{
    const bool ctrl = aShift & Qt::ControlModifier;
    QScrollBar *vertical = FViewer->verticalScrollBar();
    QScrollBar *horizontal = FViewer->horizontalScrollBar();
    switch (aKey) {
    case Qt::Key_PageUp:
        if (ctrl)
            PerformPreviewAction(paPrior);
        else
            FViewer->Scroll(dtUp);
        return true;
    case Qt::Key_PageDown:
        if (ctrl)
            PerformPreviewAction(paNext);
        else
            FViewer->Scroll(dtDown);
        return true;
    case Qt::Key_Home:
        PerformPreviewAction(paFirst);
        return true;
    case Qt::Key_End:
        PerformPreviewAction(paLast);
        return true;
    case Qt::Key_Escape:
        PerformPreviewAction(paClose);
        return true;
    case Qt::Key_Up:
        vertical->triggerAction(QAbstractSlider::SliderSingleStepSub);
        return true;
    case Qt::Key_Down:
        vertical->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        return true;
    case Qt::Key_Left:
        horizontal->triggerAction(QAbstractSlider::SliderSingleStepSub);
        return true;
    case Qt::Key_Right:
        horizontal->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        return true;
    case Qt::Key_Plus:
    case Qt::Key_Equal:
        ZoomToPercentage(std::max(FViewer->GetCalculatedZoom(), 1) + ZoomKeyStep);
        return true;
    case Qt::Key_Minus:
        ZoomToPercentage(std::max(FViewer->GetCalculatedZoom(), 1) - ZoomKeyStep);
        return true;
    case Qt::Key_0:
        if (!ctrl)
            return false;
        Zoom(zs100Percent);
        return true;
    case Qt::Key_P:
        if (!ctrl)
            return false;
        PerformPreviewAction(paPrint);
        return true;
    default:
        return false;
    }
}

void TppCustomPreview::Print()
{
    if (!FReport)
        return;
    if (BeforePrint)
        BeforePrint(this);
    try {
        printFromViewer();
    } catch (...) {
        if (AfterPrint)
            AfterPrint(this);
        throw;
    }
    if (AfterPrint)
        AfterPrint(this);
}

void TppCustomPreview::printFromViewer()
{
    if (!ppDeviceClassForName(printerDeviceName) || ppPrinters()->NoPrintersInstalled()) {
        plat::dialogs().showError(ppLoadStr(TextNoPrinters) + QStringLiteral(".\n\n") +
                                  QStringLiteral("Add a printer to the system's print spooler, then print again."));
        return;
    }
    // The viewer stops its worker, keeps the printer's run away from its own device and shows the
    // new layout when the print dialog changed paper or printer.
    FViewer->Print();
}

void TppCustomPreview::Cancel()
{
    if (!GetBusy())
        return;
    // The scrollable device stops its batch and waits for its worker, and gives up the page a
    // navigation was waiting for, so the pages made stay reachable at once.
    FViewer->Cancel();
    ApplyCancelled();
}

void TppCustomPreview::ApplyCancelled()
{
    FCancelled = true;
}

void TppCustomPreview::Zoom(TppZoomSettingType aSetting)
{
    FViewer->SetZoomSetting(aSetting);
    PageChange();
}

void TppCustomPreview::ZoomToPercentage(int32_t aPercentage)
{
    FViewer->SetZoomPercentage(aPercentage);
    PageChange();
}

void TppCustomPreview::GotoPage(int32_t aPageNo)
{
    continueAfterCancel();
    FViewer->GotoPage(aPageNo);
}

void TppCustomPreview::continueAfterCancel()
{
    // The scrollable device keeps the pages made before the cancel and makes more when the user
    // goes past them; the single-page device takes no request after a cancel.
    if (FCancelled && scrollable(FViewer))
        FCancelled = false;
}

void TppCustomPreview::PageChange()
{
    if (OnPageChange)
        OnPageChange(this);
}

void TppCustomPreview::PrintStateChange() {}

void TppCustomPreview::StatusChange() {}

void TppCustomPreview::ZoomChange() {}

bool TppCustomPreview::onFirstPage() const
{
    return FViewer->AbsolutePageNo() <= 1;
}

bool TppCustomPreview::onLastPage() const
{
    const int32_t page = FViewer->AbsolutePageNo();
    // The report's count, not the pages the cache holds: a page far ahead is made without those
    // before it.
    if (TppScrollableScreenDevice *device = scrollable(FViewer))
        return device->GetPageCount() > 0 && page >= device->GetPageCount();
    const TppPublisher *publisher = FViewer->ScreenDevice()->GetPublisher();
    return page == 0 || (publisher && publisher->GetReportCompleted() && page >= publisher->GetAbsolutePageCount());
}

// --- TppPreview ---------------------------------------------------------------------------------

TppPreview::TppPreview(QWidget *aParent, TppPageBatchRunner runner) : TppCustomPreview(aParent, std::move(runner))
{
    auto *layout = new QVBoxLayout(aParent);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    createToolBar();
    layout->addWidget(FToolBar);
    FFind = std::make_unique<TppPreviewFind>(aParent, FViewer);
    layout->addWidget(FFind->Bar());
    FThumbnails = new TppThumbnailPanel(aParent, FViewer);
    FViewer->OnReset = [this](TppViewer *) {
        FFind->PagesReset();
        FThumbnails->PagesReset();
    };
    auto *middle = new QHBoxLayout;
    middle->setContentsMargins(0, 0, 0, 0);
    middle->setSpacing(0);
    middle->addWidget(FThumbnails);
    auto *viewerPanel = new QWidget(aParent);
    auto *viewerLayout = new QHBoxLayout(viewerPanel);
    viewerLayout->setContentsMargins(ViewerInset, ViewerInset, ViewerInset, ViewerInset);
    viewerLayout->addWidget(FViewer);
    middle->addWidget(viewerPanel, 1);
    layout->addLayout(middle, 1);
    createStatusBar();
    layout->addWidget(FStatusBar);
    createKeyActions();
    LanguageChanged();
}

TppPreview::~TppPreview()
{
    FViewer->OnReset = nullptr;
    // The strip's worker reads the viewer's page cache: it stops before the viewer goes.
    FThumbnails->Unbind();
}

QAction *TppPreview::addButton(TppPreviewActionType aAction, const char *aName, const QString &aThemeIcon)
{
    QAction *action = FToolBar->addAction(ppPreviewIcon(aThemeIcon, aAction), QString());
    action->setObjectName(QString::fromLatin1(aName));
    action->setData(static_cast<int>(aAction));
    QObject::connect(action, &QAction::triggered, FParent,
                     plat::guarded([this, aAction](bool) { PerformPreviewAction(aAction); }));
    FActions[aAction] = action;
    return action;
}

void TppPreview::createToolBar()
{
    FToolBar = new QToolBar(FParent);
    FToolBar->setFloatable(false);
    FToolBar->setMovable(false);
    FToolBar->setIconSize(QSize(16, 16));

    addButton(paPrint, "PPPRINT", QStringLiteral("document-print"));
    addButton(paEmail, "PPEMAIL", QStringLiteral("mail-send"));
    addButton(paSaveAs, "PPSAVEAS", QStringLiteral("document-save-as"));
    FToolBar->addSeparator()->setVisible(false);
    addButton(paAutoSearch, "PPAUTOSEARCH", QStringLiteral("edit-find"))->setVisible(false);
    QAction *textSearch = addButton(paTextSearch, "PPTEXTSEARCH", QStringLiteral("edit-find-replace"));
    textSearch->setCheckable(true);
    textSearch->setVisible(false);
    FToolBar->addSeparator();

    FZoomGroup = new QActionGroup(FParent);
    FZoomGroup->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    for (auto [action, name, icon] : {std::tuple{paWholePage, "PPZOOMWHOLEPAGE", "zoom-fit-best"},
                                      std::tuple{paPageWidth, "PPZOOMPAGEWIDTH", "zoom-fit-width"},
                                      std::tuple{pa100Percent, "PPZOOM100PERCENT", "zoom-original"}}) {
        QAction *button = addButton(action, name, QString::fromLatin1(icon));
        button->setCheckable(true);
        FZoomGroup->addAction(button);
    }
    FZoomEdit = new QLineEdit(FParent);
    FZoomEdit->setObjectName(QStringLiteral("ZoomEdit"));
    FZoomEdit->setFixedWidth(FZoomEdit->fontMetrics().horizontalAdvance(QStringLiteral("0000%")) + 12);
    FZoomEdit->setAlignment(Qt::AlignRight);
    FZoomEditItem = FToolBar->addWidget(FZoomEdit);
    QObject::connect(FZoomEdit, &QLineEdit::returnPressed, FParent, plat::guarded([this] { ZoomEditAccept(); }));
    FToolBar->addSeparator();

    addButton(paFirst, "PPFIRSTPAGE", QStringLiteral("go-first"));
    addButton(paPrior, "PPPRIORPAGE", QStringLiteral("go-previous"));
    FPageEdit = new QLineEdit(FParent);
    FPageEdit->setObjectName(QStringLiteral("PageEdit"));
    FPageEdit->setFixedWidth(FPageEdit->fontMetrics().horizontalAdvance(QStringLiteral("000000")) + 12);
    FPageEdit->setAlignment(Qt::AlignRight);
    FPageEditItem = FToolBar->addWidget(FPageEdit);
    QObject::connect(FPageEdit, &QLineEdit::returnPressed, FParent, plat::guarded([this] { PageEditAccept(); }));
    addButton(paNext, "PPNEXTPAGE", QStringLiteral("go-next"));
    addButton(paLast, "PPLASTPAGE", QStringLiteral("go-last"));
    FToolBar->addSeparator();

    FDisplayGroup = new QActionGroup(FParent);
    FDisplayGroup->setExclusive(true);
    for (auto [action, name, icon] : {std::tuple{paSingle, "PPPAGESINGLE", "view-pages-single"},
                                      std::tuple{paContinuous, "PPPAGECONTINUOUS", "view-pages-continuous"},
                                      std::tuple{paTwoUp, "PPPAGETWOUP", "view-pages-facing"},
                                      std::tuple{paContinuousTwoUp, "PPPAGECONTINUOUSTWOUP", "view-pages-overview"}}) {
        QAction *button = addButton(action, name, QString::fromLatin1(icon));
        button->setCheckable(true);
        FDisplayGroup->addAction(button);
    }
    FActions[paSingle]->setChecked(true);
    addButton(paThumbnails, "PPTHUMBNAILS", QStringLiteral("view-sidetree"))->setCheckable(true);
    FToolBar->addSeparator();

    // Cancel while generating, Close otherwise: a text button.
    QAction *cancel = FToolBar->addAction(QString());
    cancel->setObjectName(QStringLiteral("CancelClose"));
    cancel->setData(static_cast<int>(paCancel));
    cancel->setEnabled(false);
    QObject::connect(cancel, &QAction::triggered, FParent, plat::guarded([this](bool) { cancelClicked(); }));
    if (auto *button = qobject_cast<QToolButton *>(FToolBar->widgetForAction(cancel))) {
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        QObject::connect(button, &QToolButton::pressed, FParent, [this] { cancelPressed(); });
    }
    FActions[paCancel] = cancel;
    FActions[paClose] = cancel;
}

void TppPreview::cancelPressed()
{
    // The run may end just before the press, or between press and release, turning Cancel into
    // Close under the mouse: neither closes the window. A press just after the button turned to
    // Cancel stops the run, which leaves the window open too.
    if (FCloseShown.isValid() && FCloseShown.elapsed() < CloseSettleMs)
        FCancelPress = TCancelPress::TooSoon;
    else
        FCancelPress = FActions[paCancel]->text() == ppLoadStr(TextCancel) ? TCancelPress::Cancel : TCancelPress::Close;
}

void TppPreview::cancelClicked()
{
    switch (std::exchange(FCancelPress, TCancelPress::None)) {
    case TCancelPress::TooSoon:
        break;
    case TCancelPress::Cancel:
        // Nothing to do when the run ended meanwhile: the window stays.
        PerformPreviewAction(paCancel);
        break;
    case TCancelPress::Close:
        PerformPreviewAction(paClose);
        break;
    case TCancelPress::None:
        // Not pressed with the mouse or a key (the action triggered itself): as it reads now.
        PerformPreviewAction(GetBusy() ? paCancel : paClose);
        break;
    }
}

void TppPreview::showCancelCaption(bool aBusy)
{
    const QString caption = ppLoadStr(aBusy ? TextCancel : TextClose);
    if (FActions[paCancel]->text() != caption && !aBusy)
        FCloseShown.start();
    setCaption(paCancel, caption);
}

void TppPreview::createKeyActions()
{
    const std::pair<QKeySequence, std::pair<int, Qt::KeyboardModifiers>> keys[] = {
        {QKeySequence(Qt::CTRL | Qt::Key_PageUp), {Qt::Key_PageUp, Qt::ControlModifier}},
        {QKeySequence(Qt::CTRL | Qt::Key_PageDown), {Qt::Key_PageDown, Qt::ControlModifier}},
        {QKeySequence(Qt::CTRL | Qt::Key_Home), {Qt::Key_Home, Qt::ControlModifier}},
        {QKeySequence(Qt::CTRL | Qt::Key_End), {Qt::Key_End, Qt::ControlModifier}},
        {QKeySequence(Qt::Key_Home), {Qt::Key_Home, Qt::NoModifier}},
        {QKeySequence(Qt::Key_End), {Qt::Key_End, Qt::NoModifier}},
        {QKeySequence(Qt::Key_Escape), {Qt::Key_Escape, Qt::NoModifier}},
        {QKeySequence(Qt::Key_Plus), {Qt::Key_Plus, Qt::NoModifier}},
        {QKeySequence(Qt::Key_Minus), {Qt::Key_Minus, Qt::NoModifier}},
        {QKeySequence(QKeySequence::ZoomIn), {Qt::Key_Plus, Qt::NoModifier}},
        {QKeySequence(QKeySequence::ZoomOut), {Qt::Key_Minus, Qt::NoModifier}},
        {QKeySequence(Qt::CTRL | Qt::Key_0), {Qt::Key_0, Qt::ControlModifier}},
        {QKeySequence(QKeySequence::Print), {Qt::Key_P, Qt::ControlModifier}},
        {QKeySequence(QKeySequence::Find), {Qt::Key_F, Qt::ControlModifier}},
        {QKeySequence(QKeySequence::Save), {Qt::Key_S, Qt::ControlModifier}},
        {QKeySequence(Qt::Key_F3), {Qt::Key_F3, Qt::NoModifier}},
        {QKeySequence(Qt::SHIFT | Qt::Key_F3), {Qt::Key_F3, Qt::ShiftModifier}},
    };
    for (const auto &[sequence, key] : keys) {
        auto *action = new QAction(FParent);
        action->setShortcut(sequence);
        action->setShortcutContext(Qt::WindowShortcut);
        const auto [code, modifiers] = key;
        QObject::connect(action, &QAction::triggered, FParent, plat::guarded([this, code, modifiers](bool) {
                             KeyDown(code, modifiers);
                             // The find keys leave the focus in the find bar.
                             if (code != Qt::Key_F && code != Qt::Key_F3)
                                 giveFocusToViewer();
                         }));
        FParent->addAction(action);
        FKeyActions.push_back(action);
    }
}

void TppPreview::createStatusBar()
{
    FStatusBar = new QStatusBar(FParent);
    FStatusBar->setSizeGripEnabled(true);
    FStatusPanel = new QLabel(FStatusBar);
    FStatusPanel->setObjectName(QStringLiteral("StatusPanel"));
    FStatusPanel->setMinimumWidth(StatusPanelWidth);
    FStatusPanel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    FSecondPanel = new QLabel(FStatusBar);
    FStatusBar->addWidget(FStatusPanel);
    FStatusBar->addWidget(FSecondPanel, 1);
}

void TppPreview::setCaption(TppPreviewActionType aAction, const QString &aText)
{
    // Image buttons show the text as their tip and give it to screen readers.
    FActions[aAction]->setText(aText);
    FActions[aAction]->setToolTip(aText);
    if (QWidget *button = FToolBar->widgetForAction(FActions[aAction]))
        button->setAccessibleName(aText);
}

void TppPreview::LanguageChanged()
{
    auto hint = [this](TppPreviewActionType action, const QString &text) { setCaption(action, text); };
    hint(paPrint, ppLoadStr(TextPrint));
    hint(paSaveAs, QStringLiteral("Save As"));
    hint(paThumbnails, QStringLiteral("Show or Hide the Pages Strip"));
    hint(paEmail, ppLoadStr(TextEmail));
    hint(paAutoSearch, ppLoadStr(TextSearchData));
    showFindButton();
    hint(paWholePage, ppLoadStr(TextWholePage));
    hint(paPageWidth, ppLoadStr(TextPageWidth));
    hint(pa100Percent, ppLoadStr(Text100Percent));
    hint(paFirst, ppLoadStr(TextFirstPage));
    hint(paPrior, ppLoadStr(TextPriorPage));
    hint(paNext, ppLoadStr(TextNextPage));
    hint(paLast, ppLoadStr(TextLastPage));
    hint(paSingle, ppLoadStr(TextSinglePage));
    hint(paContinuous, ppLoadStr(TextContinuous));
    hint(paTwoUp, ppLoadStr(TextTwoUp));
    hint(paContinuousTwoUp, ppLoadStr(TextContinuous) + QLatin1Char(' ') + ppLoadStr(TextTwoUp));
    FPageEdit->setAccessibleName(QStringLiteral("Page"));
    FZoomEdit->setAccessibleName(QStringLiteral("Zoom"));
    hint(paCancel, ppLoadStr(GetBusy() ? TextCancel : TextClose));
    keepToolBarWhole();
}

void TppPreview::keepToolBarWhole()
{
    // The window is never narrower than the tool bar with every button on it, whichever caption
    // Cancel / Close shows, nor lower than the tool bar, a strip of the page and the status bar
    // (the window's layout takes these minimums as the window's own).
    const QWidget *button = FToolBar->widgetForAction(FActions[paCancel]);
    const QFontMetrics metrics = button ? button->fontMetrics() : FToolBar->fontMetrics();
    const int shown = metrics.horizontalAdvance(FActions[paCancel]->text());
    const int widest = std::max(metrics.horizontalAdvance(ppLoadStr(TextCancel)), metrics.horizontalAdvance(ppLoadStr(TextClose)));
    FToolBar->setMinimumWidth(FToolBar->sizeHint().width() + std::max(0, widest - shown));
    FViewer->setMinimumHeight(MinimumViewerHeight);
}

void TppPreview::BeforePreview()
{
    FBeforePreview = true;
    TppCustomPreview::BeforePreview();
    for (TppPreviewActionType action : {paFirst, paPrior, paNext, paLast})
        FActions[action]->setEnabled(false);
    FPageEdit->setEnabled(true);
    updateZoomButtons();
    const bool displays = !FViewer->GetSinglePageOnly();
    for (QAction *action : FDisplayGroup->actions()) {
        action->setVisible(displays);
        action->setEnabled(true);
    }
    updateDisplayButtons();
    FActions[paPrint]->setEnabled(true);
    // Mail sends the PDF of the pages the page cache holds: not with the single-page device.
    FActions[paEmail]->setVisible(scrollable(FViewer) != nullptr);
    // Find follows the report's text-search settings: offered or not, and the text the empty box
    // shows.
    auto *banded = dynamic_cast<TppCustomReport *>(FReport);
    FFind->Bind(!banded || banded->TextSearchSettings().Enabled,
                banded ? banded->TextSearchSettings().DefaultString : QString());
    FActions[paTextSearch]->setVisible(FFind->Available());
    // Save As and the strip of pages read the page cache: not with the single-page device.
    FActions[paSaveAs]->setVisible(scrollable(FViewer) != nullptr);
    FThumbnails->Bind();
    FActions[paThumbnails]->setVisible(FThumbnails->Available());
    FThumbnails->setVisible(FThumbnails->Available() && FActions[paThumbnails]->isChecked());
    FActions[paTextSearch]->setEnabled(FFind->Available());
    LanguageChanged();
    StatusChange();
    PrintStateChange();
    FBeforePreview = false;
}

void TppPreview::updateZoomButtons()
{
    for (TppPreviewActionType action : {paWholePage, paPageWidth, pa100Percent})
        FActions[action]->setEnabled(true);
    pressZoomButton();
}

void TppPreview::pressZoomButton()
{
    const TppZoomSettingType setting = FViewer->GetZoomSetting();
    for (auto [action, zoom] : {std::pair{paWholePage, zsWholePage}, std::pair{paPageWidth, zsPageWidth},
                                std::pair{pa100Percent, zs100Percent}})
        FActions[action]->setChecked(setting == zoom);
}

void TppPreview::updateDisplayButtons()
{
    const TppPageDisplayType display = FViewer->GetPageDisplay();
    for (auto [action, kind] : {std::pair{paSingle, pdSingle}, std::pair{paTwoUp, pdTwoUp},
                                std::pair{paContinuous, pdContinuous}, std::pair{paContinuousTwoUp, pdContinuousTwoUp}})
        FActions[action]->setChecked(display == kind);
}

void TppPreview::updateNavigation()
{
    // The single-page device takes no request after a cancel; the scrollable one keeps the pages
    // it has and makes more when asked.
    const bool stopped = FCancelled && FViewer->GetSinglePageOnly();
    // Before the first page is shown there is nowhere to go.
    const bool none = FViewer->AbsolutePageNo() < 1;
    const bool first = stopped || none || onFirstPage();
    const bool last = stopped || none || onLastPage();
    FActions[paFirst]->setEnabled(!first);
    FActions[paPrior]->setEnabled(!first);
    FActions[paNext]->setEnabled(!last);
    FActions[paLast]->setEnabled(!last);
    FPageEdit->setEnabled(!stopped);
}

void TppPreview::updateOffer()
{
    const TppScrollableScreenDevice *device = scrollable(FViewer);
    const bool offer = !device || !device->GetFailed() || FViewer->AbsolutePageNo() > 0 || GetBusy();
    for (TppPreviewActionType action : {paPrint, paEmail, paSaveAs, paThumbnails, paWholePage, paPageWidth,
                                        pa100Percent, paSingle, paTwoUp, paContinuous, paContinuousTwoUp})
        FActions[action]->setEnabled(offer);
    FZoomEdit->setEnabled(offer);
    if (!offer)
        FPageEdit->setEnabled(false);
    FActions[paTextSearch]->setEnabled(offer && !FCancelled && FFind->Available());
}

void TppPreview::showZoom()
{
    const int32_t zoom = FViewer->GetCalculatedZoom();
    FZoomEdit->setText(zoom > 0 ? QString::number(zoom) + QLatin1Char('%') : QString());
}

void TppPreview::PageChange()
{
    const int32_t page = FViewer->AbsolutePageNo();
    if (!FPageEdit->hasFocus())
        FPageEdit->setText(page > 0 ? QString::number(page) : QString());
    if (!FZoomEdit->hasFocus())
        showZoom();
    FActions[paPrint]->setEnabled(true);
    updateZoomButtons();
    updateDisplayButtons();
    updateNavigation();
    StatusChange();
    TppCustomPreview::PageChange();
}

void TppPreview::PrintStateChange()
{
    const bool busy = GetBusy();
    FParent->setCursor(busy ? Qt::BusyCursor : Qt::ArrowCursor);
    FViewer->viewport()->setCursor(busy ? Qt::BusyCursor : Qt::ArrowCursor);
    FActions[paCancel]->setEnabled(true);
    showCancelCaption(busy);
    updateNavigation();
    updateOffer();
    StatusChange();
}

void TppPreview::StatusChange()
{
    // The device's status names the page on screen ("Page 3 of 12" once the report has counted
    // its pages), and before the first page how far the report got.
    FStatusPanel->setText(FViewer->GetStatus());
    FSecondPanel->setText(FSaveMessage);
}

void TppPreview::ZoomChange()
{
    // What is being typed into the zoom edit is left alone; Enter shows the zoom then.
    if (!FZoomEdit->hasFocus())
        showZoom();
    pressZoomButton();
}

void TppPreview::ApplyCancelled()
{
    TppCustomPreview::ApplyCancelled();
    // The search stops at the pages made; the find button is released and off until pages are
    // asked for again.
    FFind->Cancelled();
    FFind->HideBar();
    if (FSave)
        FSave->Cancel();
    FActions[paTextSearch]->setEnabled(false);
    showFindButton();
    PrintStateChange();
}

void TppPreview::PageEditAccept()
{
    const int32_t page = integerOf(FPageEdit->text());
    if (page < 0)
        GotoPage(1);
    else if (page > 0)
        GotoPage(page);
    const int32_t shown = FViewer->AbsolutePageNo();
    FPageEdit->setText(shown > 0 ? QString::number(shown) : QString());
    giveFocusToViewer();
}

void TppPreview::ZoomEditAccept()
{
    const int32_t percentage = integerOf(QString(FZoomEdit->text()).remove(QLatin1Char('%')));
    if (percentage > 0)
        ZoomToPercentage(percentage);
    showZoom();
    giveFocusToViewer();
}

void TppPreview::giveFocusToViewer()
{
    FViewer->setFocus(Qt::OtherFocusReason);
}

void TppPreview::PerformPreviewAction(TppPreviewActionType aAction)
{
    if (aAction == paSaveAs) {
        SaveAs();
        return;
    }
    if (aAction == paEmail) {
        Email();
        return;
    }
    if (aAction == paThumbnails) {
        FThumbnails->setVisible(FThumbnails->Available() && !FThumbnails->isVisible());
        FActions[paThumbnails]->setChecked(FThumbnails->isVisible());
        return;
    }
    if (aAction == paTextSearch) {
        if (FFind->BarVisible())
            FFind->HideBar();
        else
            FFind->ShowBar();
        showFindButton();
        return;
    }
    TppCustomPreview::PerformPreviewAction(aAction);
    if (aAction != paClose && aAction != paPrint)
        giveFocusToViewer();
}

bool TppPreview::KeyDown(int aKey, Qt::KeyboardModifiers aShift)
{
    if (aKey == Qt::Key_F && (aShift & Qt::ControlModifier)) {
        if (!FActions[paTextSearch]->isEnabled())
            return false;
        FFind->ShowBar();
        showFindButton();
        return true;
    }
    if (aKey == Qt::Key_S && (aShift & Qt::ControlModifier)) {
        if (FActions[paSaveAs]->isVisible() && FActions[paSaveAs]->isEnabled())
            SaveAs();
        return true;
    }
    if (aKey == Qt::Key_F3) {
        if (!FActions[paTextSearch]->isEnabled())
            return false;
        if (aShift & Qt::ShiftModifier)
            FFind->FindPrior();
        else
            FFind->FindNext();
        showFindButton();
        return true;
    }
    return TppCustomPreview::KeyDown(aKey, aShift);
}

void TppPreview::showFindButton()
{
    const bool shown = FFind->BarVisible();
    FActions[paTextSearch]->setChecked(shown);
    setCaption(paTextSearch, ppLoadStr(shown ? TextHideFindText : TextShowFindText));
}

void TppPreview::SaveAs()
{
    if (!scrollable(FViewer) || Saving())
        return;
    const QString base = QDir::home().filePath(documentName());
    TppPreviewSaveDialog dialog(FParent, base, std::max(FViewer->AbsolutePageNo(), 1));
    if (dialog.exec() == QDialog::Accepted)
        Save(dialog.Request());
}

bool TppPreview::Saving() const
{
    return FSave && FSave->Running();
}

void TppPreview::Save(const TppSaveRequest &aRequest)
{
    save(aRequest, nullptr);
}

void TppPreview::save(const TppSaveRequest &aRequest, std::function<void()> aThen)
{
    TppScrollableScreenDevice *device = scrollable(FViewer);
    if (!device || Saving())
        return;
    FSave = std::make_unique<TppPreviewSave>(*device, dynamic_cast<TppCustomReport *>(FReport));
    FSave->OnDone = [this, file = aRequest.FileName, then = std::move(aThen)](const QString &error) {
        plat::guardUi([&] {
            FSaveMessage = error.isEmpty() ? QStringLiteral("Saved %1").arg(file) : QString();
            FSecondPanel->setText(FSaveMessage);
            if (!error.isEmpty() && !FCancelled)
                plat::dialogs().showError(error);
            if (error.isEmpty() && then)
                then();
            if (OnSaved)
                OnSaved(error);
        });
    };
    FSaveMessage = QStringLiteral("Saving %1...").arg(aRequest.FileName);
    FSecondPanel->setText(FSaveMessage);
    FSave->Start(aRequest);
}

QString TppPreview::documentName() const
{
    auto *banded = dynamic_cast<TppCustomReport *>(FReport);
    const QString name = banded ? banded->PrinterSetup().GetDocumentName().trimmed() : QString();
    return name.isEmpty() ? QStringLiteral("Report") : name;
}

void TppPreview::Email()
{
    if (!scrollable(FViewer) || Saving())
        return;
    const QString program = QStandardPaths::findExecutable(FMailProgram);
    if (program.isEmpty()) {
        plat::dialogs().showError(QStringLiteral("No mail program is set up on this desktop (%1 was not found).\n\n"
                                                 "Save the report as a PDF with Save As and attach it to a mail yourself.")
                                      .arg(FMailProgram));
        return;
    }
    // The attachment lives in a folder of its own until the window closes: the mail program may
    // read it only once its message window is up.
    auto folder = std::make_unique<QTemporaryDir>();
    if (!folder->isValid()) {
        plat::dialogs().showError(QStringLiteral("The report cannot be mailed: no temporary folder could be made (%1).")
                                      .arg(folder->errorString()));
        return;
    }
    // A file name of the document's name, without what a file name cannot hold.
    QString base = documentName();
    base.replace(QRegularExpression(QStringLiteral("[/\\\\:*?\"<>|]")), QStringLiteral("_"));
    const QString file = folder->filePath(base + QStringLiteral(".pdf"));
    FMailFolders.push_back(std::move(folder));
    TppSaveRequest request;
    request.DeviceName = QStringLiteral("PDF");
    request.FileName = file;
    save(request, [this, program, file] { sendMail(program, file); });
}

void TppPreview::sendMail(const QString &aProgram, const QString &aFile)
{
    auto *process = new QProcess(FParent);
    QObject::connect(process, &QProcess::finished, FParent, [this, process](int exitCode, QProcess::ExitStatus status) {
        process->deleteLater();
        if (status == QProcess::NormalExit && exitCode == 0)
            return;
        // The helper tells every way it tried; its last line says what failed.
        const QString said = QString::fromLocal8Bit(process->readAllStandardError()).trimmed().split(QLatin1Char('\n')).last().trimmed();
        // The desktop's mail helper answers 3 when no mail program is set up to open a message.
        const QString why = exitCode == 3 ? QStringLiteral("No mail program is set up on this desktop.")
                                          : QStringLiteral("The mail program could not open a message.");
        plat::guardUi([&] { plat::dialogs().showError(said.isEmpty() ? why : why + QStringLiteral("\n\n") + said); });
    });
    QObject::connect(process, &QProcess::errorOccurred, FParent, [this, process](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        process->deleteLater();
        plat::guardUi([&] {
            plat::dialogs().showError(QStringLiteral("No mail program is set up on this desktop (%1 could not be started: %2).")
                                          .arg(process->program(), process->errorString()));
        });
    });
    FSaveMessage = QStringLiteral("Mailing %1").arg(QFileInfo(aFile).fileName());
    FSecondPanel->setText(FSaveMessage);
    process->start(aProgram, {QStringLiteral("--subject"), documentName(), QStringLiteral("--attach"), aFile});
}

void TppPreview::AfterPreview()
{
    if (FSave)
        FSave->Cancel();
    FFind->Unbind();
    FThumbnails->Unbind();
    TppCustomPreview::AfterPreview();
}

// --- TppPreviewPlugIn ---------------------------------------------------------------------------

namespace {

TppPreviewPlugIn::TPreviewClass &registeredPreviewClass()
{
    static TppPreviewPlugIn::TPreviewClass previewClass;
    return previewClass;
}

} // namespace

void TppPreviewPlugIn::Register(TPreviewClass aPreviewClass)
{
    registeredPreviewClass() = std::move(aPreviewClass);
}

TppPreviewPlugIn::TPreviewClass TppPreviewPlugIn::GetPreviewClass()
{
    if (registeredPreviewClass())
        return registeredPreviewClass();
    return [](QWidget *parent, TppPageBatchRunner runner) { return std::make_unique<TppPreview>(parent, std::move(runner)); };
}

std::unique_ptr<TppCustomPreview> TppPreviewPlugIn::CreatePreviewPlugin(QWidget *aParent, TppPageBatchRunner runner)
{
    return GetPreviewClass()(aParent, std::move(runner));
}
