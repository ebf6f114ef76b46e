/*
 * Shows the preview's find bar and drives a TppTextSearch over the viewer's scrollable screen
 * device. The constructor builds the bar (a text box, prior and next arrows, the count label and a
 * close button) and hides it. Bind makes the search for one run and hooks the device's OnMarks, so
 * each page the device paints asks for its hit boxes; Unbind clears both. The search's OnChange
 * and OnCurrent callbacks refresh the count and repaint, and OnCurrent also moves the viewer to
 * the hit's page. Without a search, because it is disabled or the device is of another kind, every
 * action returns at once.
 */
#include "report/preview/ppPreviewFind.h"

#include "platform/ui/Guard.h"
#include "report/devices/ppTextSearch.h"
#include "report/preview/ppViewer.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QToolButton>

#include <functional>
#include <utility>

namespace {

// Keys the bar's text box keeps from the window's shortcuts: Esc hides the bar rather than
// closing the window, Shift+Enter goes to the prior hit.
class TppFindKeys : public QObject {
public:
    // The filter holds both handlers; its parent is the edit, so it is deleted together with the
    // edit.
    TppFindKeys(QObject *parent, std::function<void()> onEscape, std::function<void()> onShiftEnter)
        : QObject(parent), FEscape(std::move(onEscape)), FShiftEnter(std::move(onShiftEnter))
    {
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::ShortcutOverride && event->type() != QEvent::KeyPress)
            return QObject::eventFilter(watched, event);
        auto *key = static_cast<QKeyEvent *>(event);
        const bool escape = key->key() == Qt::Key_Escape;
        // Return and keypad Enter both count, but only with Shift held; plain Enter is left to
        // returnPressed, which goes to the next hit.
        const bool shiftEnter = (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            && (key->modifiers() & Qt::ShiftModifier);
        if (!escape && !shiftEnter)
            return QObject::eventFilter(watched, event);
        // Accepting the ShortcutOverride keeps the key from the window's shortcuts (Esc would
        // otherwise close the window), so the key comes back as a KeyPress. The handler runs on
        // that KeyPress, and the edit never sees the key.
        if (event->type() == QEvent::ShortcutOverride) {
            event->accept();
            return true;
        }
        plat::guardUi(escape ? FEscape : FShiftEnter);
        return true;
    }

private:
    std::function<void()> FEscape;
    std::function<void()> FShiftEnter;
};

// Null for any other kind of screen device, such as the single-page one; Bind takes that to mean
// there is no find.
TppScrollableScreenDevice *scrollableOf(TppViewer *viewer)
{
    return dynamic_cast<TppScrollableScreenDevice *>(viewer->ScreenDevice());
}

} // namespace

TppPreviewFind::TppPreviewFind(QWidget *aParent, TppViewer *aViewer) : FBar(new QWidget(aParent)), FViewer(aViewer)
{
    FBar->setObjectName(QStringLiteral("FindBar"));
    auto *layout = new QHBoxLayout(FBar);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->setSpacing(4);
    FEdit = new QLineEdit(FBar);
    FEdit->setObjectName(QStringLiteral("FindEdit"));
    FEdit->setClearButtonEnabled(true);
    FEdit->setAccessibleName(QStringLiteral("Find text"));
    // Wide enough for about 30 characters in the edit's own font.
    FEdit->setMinimumWidth(FEdit->fontMetrics().horizontalAdvance(QLatin1Char('x')) * 30);
    layout->addWidget(FEdit);
    // The tool tip is also the button's accessible name.
    auto button = [this](Qt::ArrowType arrow, const QString &tip) {
        auto *b = new QToolButton(FBar);
        b->setArrowType(arrow);
        b->setAutoRaise(true);
        b->setToolTip(tip);
        b->setAccessibleName(tip);
        return b;
    };
    FPrior = button(Qt::UpArrow, QStringLiteral("Prior hit (Shift+F3)"));
    FNext = button(Qt::DownArrow, QStringLiteral("Next hit (F3)"));
    layout->addWidget(FPrior);
    layout->addWidget(FNext);
    FCount = new QLabel(FBar);
    FCount->setObjectName(QStringLiteral("FindCount"));
    layout->addWidget(FCount, 1);
    auto *close = new QToolButton(FBar);
    close->setText(QStringLiteral("\u2715"));
    close->setToolTip(QStringLiteral("Close the find bar (Esc)"));
    close->setAccessibleName(close->toolTip());
    close->setAutoRaise(true);
    layout->addWidget(close);

    QObject::connect(FPrior, &QToolButton::clicked, FBar, plat::guarded([this](bool) { FindPrior(); }));
    QObject::connect(FNext, &QToolButton::clicked, FBar, plat::guarded([this](bool) { FindNext(); }));
    QObject::connect(close, &QToolButton::clicked, FBar, plat::guarded([this](bool) { HideBar(); }));
    QObject::connect(FEdit, &QLineEdit::returnPressed, FBar, plat::guarded([this] { FindNext(); }));
    // Typing only refreshes the count and the arrows; the search itself starts on Enter or an
    // arrow. CountText stays empty while the box differs from the searched text.
    QObject::connect(FEdit, &QLineEdit::textEdited, FBar, [this](const QString &) { showCount(); });
    FEdit->installEventFilter(new TppFindKeys(FEdit, [this] { HideBar(); }, [this] { FindPrior(); }));
    FBar->hide();
}

TppPreviewFind::~TppPreviewFind()
{
    Unbind();
}

// Unbind runs first, so a second Bind never leaves the old search or hook in place; the
// placeholder is set even when find is off.
void TppPreviewFind::Bind(bool aEnabled, const QString &aDefaultText)
{
    Unbind();
    FEdit->setPlaceholderText(aDefaultText);
    TppScrollableScreenDevice *device = scrollableOf(FViewer);
    if (!aEnabled || !device)
        return;
    FSearch = std::make_unique<TppTextSearch>(*device);
    FSearch->OnChange = [this] { plat::guardUi([this] { searchChanged(); }); };
    // The viewer moves only when the hit lies on another page; the count and the marks are
    // refreshed in both cases.
    FSearch->OnCurrent = [this](const TppTextHit &hit) {
        plat::guardUi([this, page = hit.PageNo] {
            if (FViewer->AbsolutePageNo() != page)
                FViewer->GotoPage(page);
            searchChanged();
        });
    };
    // Returns no marks while the bar is hidden, so the hits disappear when it closes. Every box of
    // a hit is one mark, and all boxes of the current hit are flagged: with hits 0, 1 and 2 on a
    // page and current 1, only hit 1's boxes are marked strong.
    device->OnMarks = [this](int32_t pageNo) {
        std::vector<TppCustomScreenDevice::TMark> marks;
        if (!FSearch || !FBar->isVisible())
            return marks;
        const std::vector<TppTextHit> &hits = FSearch->HitsOn(pageNo);
        const int current = FSearch->CurrentOn(pageNo);
        for (size_t i = 0; i < hits.size(); ++i)
            for (const QRect &box : hits[i].Boxes)
                marks.push_back({box, static_cast<int>(i) == current});
        return marks;
    };
    showCount();
}

// The hook is cleared first, so the device keeps no call into this object; the destructor also
// comes through here.
void TppPreviewFind::Unbind()
{
    if (TppScrollableScreenDevice *device = scrollableOf(FViewer))
        device->OnMarks = nullptr;
    FSearch.reset();
    HideBar();
}

void TppPreviewFind::ShowBar()
{
    if (!FSearch)
        return;
    FBar->show();
    FEdit->setFocus(Qt::ShortcutFocusReason);
    // Selecting all lets new typing replace the last text; the repaint brings the marks back.
    FEdit->selectAll();
    FViewer->viewport()->update();
}

void TppPreviewFind::HideBar()
{
    if (!FBar->isVisible())
        return;
    FBar->hide();
    FViewer->viewport()->update();
    FViewer->setFocus(Qt::OtherFocusReason);
}

bool TppPreviewFind::BarVisible() const
{
    return FBar->isVisible();
}

void TppPreviewFind::FindNext()
{
    step(true);
}

void TppPreviewFind::FindPrior()
{
    step(false);
}

void TppPreviewFind::step(bool aForward)
{
    if (!FSearch)
        return;
    if (!FBar->isVisible())
        ShowBar();
    const QString text = FEdit->text();
    if (!FSearch->Active() || text != FSearch->GetText()) {
        // A new text: searched from the page shown, its first hit there or after it gone to.
        FSearch->SetGenerate(true);
        // The start page is never below 1. A fresh text goes through Start even from FindPrior.
        FSearch->Start(text, std::max(FViewer->AbsolutePageNo(), 1));
    } else if (aForward) {
        FSearch->Next();
    } else {
        FSearch->Prior();
    }
    showCount();
}

void TppPreviewFind::Cancelled()
{
    if (FSearch)
        FSearch->SetGenerate(false);
    showCount();
}

void TppPreviewFind::PagesReset()
{
    if (!FSearch || !FSearch->Active())
        return;
    // Once the device has let go of the old pages: searched again from the new ones.
    QTimer::singleShot(0, FBar, plat::guarded([this] {
                           if (FSearch)
                               FSearch->Restart();
                       }));
}

void TppPreviewFind::searchChanged()
{
    showCount();
    FViewer->viewport()->update();
}

QString TppPreviewFind::CountText() const
{
    // For example, 0 hits before Final gives "Searching...", and the third of 120 hits before
    // Final gives "hit 3 of 120 so far".
    if (!FSearch || !FSearch->Active() || FEdit->text() != FSearch->GetText())
        return QString();
    const int32_t count = FSearch->HitCount();
    if (count == 0)
        return FSearch->Final() ? QStringLiteral("Not found") : QStringLiteral("Searching...");
    const QString place = QStringLiteral("hit %1 of %2").arg(FSearch->CurrentNumber()).arg(count);
    // The count grows while pages are still to be searched.
    return FSearch->Final() ? place : place + QStringLiteral(" so far");
}

void TppPreviewFind::showCount()
{
    FCount->setText(CountText());
    // A box holding only blanks disables both arrows.
    const bool text = FSearch && !FEdit->text().trimmed().isEmpty();
    FPrior->setEnabled(text);
    FNext->setEnabled(text);
}
