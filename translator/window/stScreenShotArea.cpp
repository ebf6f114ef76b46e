/*
 * A scroll area that shows a screenshot picture or a notice. Show resets both labels and then sets
 * up whichever the controller's shot asks for. The notice floats on the viewport, and a helper
 * filter keeps its centre in proportion to the viewport's size as the area is resized.
 */
#include "translator/window/stScreenShotArea.h"

#include "translator/stCallout.h"

#include "platform/graphics/Font.h"

#include <QEvent>
#include <QLabel>
#include <QPixmap>

namespace {

// The screenshot area as designed: the right-hand area below the tips and the entry line.
constexpr int designAreaWidth = 703;
// The notice's place is scaled against this size, so it must not be zero.
constexpr int designAreaHeight = 472;

// Keeps a control without anchors at the same relative place in its parent: its centre
// moves in proportion to the parent's size, its own size stays.
class TstKeepRelativePlace : public QObject {
public:
    // Being the control's child, the filter is deleted with the control; the control must already
    // have a parent widget.
    TstKeepRelativePlace(QWidget *control, QPoint designCentre, QSize designParentSize)
        : QObject(control), FControl(control), FCentre(designCentre), FParentSize(designParentSize)
    {
        control->parentWidget()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Resize && watched == FControl->parentWidget()) {
            const QSize size = FControl->parentWidget()->size();
            // Example: a 200-pixel-wide notice has its design centre at 249 + 100 = 349; in a
            // 1406-wide viewport 349 * 1406 / 703 = 698, so its left edge goes to 598. The
            // division is on integers.
            FControl->move(FCentre.x() * size.width() / FParentSize.width() - FControl->width() / 2,
                           FCentre.y() * size.height() / FParentSize.height() - FControl->height() / 2);
        }
        // The event is passed on, so the parent still handles its own resize.
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget *FControl;
    QPoint FCentre;
    QSize FParentSize;
};

} // namespace

TstScreenShotArea::TstScreenShotArea(QWidget *parent)
    : QScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setAlignment(Qt::AlignCenter);
    QPalette workspace = palette();
    workspace.setColor(QPalette::Window, QColor(0xAB, 0xAB, 0xAB)); // application workspace
    setPalette(workspace);
    setAutoFillBackground(true);
    viewport()->setPalette(workspace);
    viewport()->setAutoFillBackground(true);

    imgScreen = new QLabel;
    imgScreen->setAlignment(Qt::AlignCenter);
    imgScreen->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The label fills the viewport and centres a smaller picture; its minimum size, set in Show,
    // stops it shrinking below a larger one, so scroll bars appear.
    setWidgetResizable(true);
    setWidget(imgScreen);
    // Hidden until Show gives it a picture.
    imgScreen->hide();

    // The notice is a child of the viewport, not of the scrolled label, so it stays in place over
    // the area and does not scroll.
    lblNoScreen = new QLabel(QString::fromLatin1(stNoScreenShotNotice), viewport());
    QFont noticeFont(plat::ResolveFontFace(QStringLiteral("MS Sans Serif")));
    noticeFont.setPixelSize(16);
    lblNoScreen->setFont(noticeFont);
    QPalette white = lblNoScreen->palette();
    white.setColor(QPalette::WindowText, Qt::white);
    lblNoScreen->setPalette(white);
    lblNoScreen->setAttribute(Qt::WA_TranslucentBackground);
    lblNoScreen->setAutoFillBackground(false);
    lblNoScreen->adjustSize();
    // This is the design position; the filter moves the notice on each resize of the viewport.
    lblNoScreen->move(249, 205);
    new TstKeepRelativePlace(lblNoScreen, QPoint(249 + lblNoScreen->width() / 2, 205 + lblNoScreen->height() / 2),
                             QSize(designAreaWidth, designAreaHeight));
}

void TstScreenShotArea::Show(const TstScreenShotController::TstScreenShot &shot)
{
    // The previous picture and its minimum size are cleared first, otherwise the old scroll ranges
    // would remain for a shot without a picture.
    imgScreen->hide();
    imgScreen->clear();
    imgScreen->setMinimumSize(0, 0);
    // The notice is set on its own, whether or not there is a picture.
    lblNoScreen->setVisible(shot.Notice);
    if (shot.Picture.isNull())
        return;
    imgScreen->setPixmap(QPixmap::fromImage(shot.Picture));
    // The scroll ranges span the whole picture.
    imgScreen->setMinimumSize(shot.Picture.width(), shot.Picture.height());
    imgScreen->show();
}
