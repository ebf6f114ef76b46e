// The screenshot area of the main window: the current string's screenshot with its callout,
// or the notice for strings that are only used in messages.

#include "translator/stCallout.h"
#include "translator/stStrDlg.h"

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Font.h"

#include <QEvent>
#include <QLabel>
#include <QPixmap>
#include <QScrollArea>

namespace {

// The screenshot area as designed: the right-hand area below the tips and the entry line.
constexpr int designAreaWidth = 703;
constexpr int designAreaHeight = 472;

// Keeps a control without anchors at the same relative place in its parent: its centre
// moves in proportion to the parent's size, its own size stays.
class TstKeepRelativePlace : public QObject {
public:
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
            FControl->move(FCentre.x() * size.width() / FParentSize.width() - FControl->width() / 2,
                           FCentre.y() * size.height() / FParentSize.height() - FControl->height() / 2);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget *FControl;
    QPoint FCentre;
    QSize FParentSize;
};

} // namespace

void TstStringTranslatorDialog::createScreenShotArea()
{
    // The picture is the scrolled content: centred while smaller than the area, scrollable
    // over its full size when larger.
    imgScreen = new QLabel;
    imgScreen->setAlignment(Qt::AlignCenter);
    imgScreen->setAttribute(Qt::WA_TransparentForMouseEvents);
    ScrollBox1->setWidgetResizable(true);
    ScrollBox1->setWidget(imgScreen);
    imgScreen->hide();

    lblNoScreen = new QLabel(QString::fromLatin1(stNoScreenShotNotice), ScrollBox1->viewport());
    QFont noticeFont(plat::ResolveFontFace(QStringLiteral("MS Sans Serif")));
    noticeFont.setPixelSize(16);
    lblNoScreen->setFont(noticeFont);
    QPalette white = lblNoScreen->palette();
    white.setColor(QPalette::WindowText, Qt::white);
    lblNoScreen->setPalette(white);
    lblNoScreen->setAttribute(Qt::WA_TranslucentBackground);
    lblNoScreen->setAutoFillBackground(false);
    lblNoScreen->adjustSize();
    lblNoScreen->move(249, 205);
    new TstKeepRelativePlace(lblNoScreen,
                             QPoint(249 + lblNoScreen->width() / 2, 205 + lblNoScreen->height() / 2),
                             QSize(designAreaWidth, designAreaHeight));
}

void TstStringTranslatorDialog::RefreshScreenShot()
{
    imgScreen->hide();
    imgScreen->clear();
    imgScreen->setMinimumSize(0, 0);
    FBitmapFileName.clear();
    // Without a current string (a filter that lets none through, a set that could not be
    // opened) there is neither a place to point at nor a message to speak of: the area is empty.
    const bool hasString = tblTranslation->active() && !tblTranslation->isEmpty();
    lblNoScreen->setVisible(hasString);

    if (!hasString || !tblScreenShot->active() || tblScreenShot->isEmpty())
        return;
    const plat::db::Field &name = tblScreenShot->fieldByName(QStringLiteral("BitmapFileName"));
    if (name.isNull())
        return;
    FBitmapFileName = name.asString();

    // A picture that cannot be loaded leaves the notice: the previous string's picture under
    // this string's callout would point at the wrong place.
    plat::Bitmap picture;
    if (!stLoadScreenShot(FFolders.dataFolder + QStringLiteral("Bitmaps"), FBitmapFileName, picture))
        return;
    const TstCalloutArea area{tblScreenShot->fieldByName(QStringLiteral("Left")).asInteger(),
                              tblScreenShot->fieldByName(QStringLiteral("Top")).asInteger(),
                              tblScreenShot->fieldByName(QStringLiteral("Width")).asInteger(),
                              tblScreenShot->fieldByName(QStringLiteral("Height")).asInteger()};
    ::DrawCallout(picture, tblTranslation->fieldByName(QStringLiteral("IDNo")).asInteger(), area);

    imgScreen->setPixmap(QPixmap::fromImage(picture.Image()));
    // The scroll ranges span the whole picture.
    imgScreen->setMinimumSize(picture.Width(), picture.Height());
    imgScreen->show();
    lblNoScreen->hide();
}
