/*
 * A small fixed-size window with a progress label and a Cancel button. Show displays it beside a
 * running job and processes events once so it paints. ShowModal runs exec and starts a 10 ms
 * single-shot timer, so OnActivate fires from inside the modal loop. Cancel calls OnCancel, sets
 * mrCancel and closes: in modal use that ends exec, otherwise the window hides. FModal, set by
 * Show and ShowModal, decides how Close and SetModalResult end the dialog.
 */
#include "report/preview/ppCancelDialog.h"

#include "report/base/ppLanguage.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <algorithm>
#include <mutex>
#include <utility>

namespace {
// Library strings: the caption "Printing" and the button "Cancel".
constexpr int32_t PrintingText = 24;
constexpr int32_t CancelText = 5;
} // namespace

// CustomizeWindowHint with WindowTitleHint gives a title bar without the usual close buttons.
TppCancelDialog::TppCancelDialog(QWidget *parent) : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("ppCancelDialog"));
    setFixedSize(270, 133);
    setCursor(Qt::WaitCursor);
    FProgress = new QLabel(this);
    FProgress->setObjectName(QStringLiteral("memProgress"));
    FProgress->setGeometry(42, 14, 187, 75);
    FProgress->setAlignment(Qt::AlignCenter);
    FProgress->setWordWrap(true);
    FCancel = new QPushButton(this);
    FCancel->setObjectName(QStringLiteral("btnCancel"));
    FCancel->setGeometry(98, 98, 75, 23);
    FCancel->setCursor(Qt::ArrowCursor);
    // A click goes through cancelPressed, which checks AllowPrintCancel again.
    connect(FCancel, &QPushButton::clicked, this, [this] { cancelPressed(); });
    // ShowModal starts this timer, so it first fires once exec is running.
    FTimer = new QTimer(this);
    FTimer->setSingleShot(true);
    FTimer->setInterval(10);
    connect(FTimer, &QTimer::timeout, this, [this] {
        if (OnActivate)
            OnActivate(this);
    });
    // Sets the caption and the button text, and sizes the button, before the first show.
    languageChanged();
}

TppCancelDialog::~TppCancelDialog()
{
    // Also runs on destruction, for a dialog that is destroyed without a hide event.
    restoreActiveWindow();
}

void TppCancelDialog::SetLanguageIndex(int32_t value)
{
    TppCustomCancelDialog::SetLanguageIndex(value);
    languageChanged();
}

void TppCancelDialog::languageChanged()
{
    setWindowTitle(ppLoadStr(PrintingText));
    FCancel->setText(ppLoadStr(CancelText));
    // The button fits its caption and stays centred.
    const int width = FCancel->fontMetrics().horizontalAdvance(FCancel->text()) + 30;
    // The button is its text width plus 30, at least 75 pixels, and centred. A 60-pixel text gives
    // a button 90 wide at x = (270 - 90) / 2 = 90.
    FCancel->setGeometry((this->width() - std::max(width, 75)) / 2, 98, std::max(width, 75), 23);
}

void TppCancelDialog::SetPrintProgress(const QString &value)
{
    // An unchanged text neither sets the label nor repaints it.
    if (value == GetPrintProgress())
        return;
    TppCustomCancelDialog::SetPrintProgress(value);
    FProgress->setText(value);
    // repaint() paints at once instead of queueing an update.
    if (isVisible())
        FProgress->repaint();
}

void TppCancelDialog::showEvent(QShowEvent *event)
{
    // AllowPrintCancel is read each time the dialog is shown.
    FCancel->setEnabled(AllowPrintCancel);
    // Only a modeless show remembers the active window, and never the dialog itself.
    if (!FModal)
        FActiveForm = QApplication::activeWindow() != this ? QApplication::activeWindow() : nullptr;
    // Centred on the primary screen's available area.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    QDialog::showEvent(event);
}

void TppCancelDialog::hideEvent(QHideEvent *event)
{
    QDialog::hideEvent(event);
    restoreActiveWindow();
    if (OnClose)
        OnClose(this);
}

void TppCancelDialog::restoreActiveWindow()
{
    // The remembered window is cleared as it is taken, so a later call, such as from the
    // destructor after a hide, does nothing.
    QPointer<QWidget> form = std::exchange(FActiveForm, nullptr);
    if (!form)
        return;
    if (!form->isEnabled())
        form->setEnabled(true);
    if (form->isVisible() && form->focusPolicy() != Qt::NoFocus)
        form->activateWindow();
}

void TppCancelDialog::cancelPressed()
{
    // A press does nothing while cancelling is not allowed.
    if (!AllowPrintCancel)
        return;
    if (OnCancel)
        OnCancel(this);
    SetModalResult(mrCancel);
    Close();
}

void TppCancelDialog::Show()
{
    FModal = false;
    show();
    // The window is drawn before the run takes the thread.
    QApplication::processEvents();
}

TppModalResult TppCancelDialog::ShowModal()
{
    FModal = true;
    FResult = mrNone;
    // The timer's timeout arrives only after exec below has started its loop.
    FTimer->start();
    exec();
    FModal = false;
    return FResult;
}

void TppCancelDialog::Close()
{
    // Only mrOK ends the loop as accepted; any other result rejects.
    if (FModal)
        done(FResult == mrOK ? QDialog::Accepted : QDialog::Rejected);
    else
        hide();
}

void TppCancelDialog::SetModalResult(TppModalResult result)
{
    FResult = result;
    // mrNone leaves a modal loop running.
    if (FModal && result != mrNone)
        done(result == mrOK ? QDialog::Accepted : QDialog::Rejected);
}

void ppRegisterCancelDialog()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // The factory is registered under the base dialog's name, so code asking for
        // "TppCustomCancelDialog" gets this dialog.
        ppRegisterForm(QStringLiteral("TppCustomCancelDialog"), [] { return std::make_unique<TppCancelDialog>(); });
    });
}
