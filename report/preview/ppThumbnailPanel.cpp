#include "report/preview/ppThumbnailPanel.h"

#include "platform/ui/Guard.h"
#include "report/devices/ppThumbnails.h"
#include "report/preview/ppViewer.h"

#include <QPainter>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>

namespace {

// The thumbnails' width inside the panel (room for the frame, the margins and a scroll bar), and
// the height kept for one before it is drawn (a portrait page).
constexpr int ThumbnailWidth = 88;
constexpr int PlaceholderHeight = 114;
// How often a shown panel follows the pages made and the page shown.
constexpr int FollowMs = 150;

// A page's picture, the same whether its item is the current one or not.
QIcon pageIcon(const QPixmap &aPixmap)
{
    QIcon icon;
    icon.addPixmap(aPixmap, QIcon::Normal);
    icon.addPixmap(aPixmap, QIcon::Selected);
    return icon;
}

} // namespace

TppThumbnailPanel::TppThumbnailPanel(QWidget *aParent, TppViewer *aViewer)
    : QListWidget(aParent), FViewer(aViewer), FFollow(new QTimer(this))
{
    setObjectName(QStringLiteral("Thumbnails"));
    setAccessibleName(QStringLiteral("Pages"));
    setFixedWidth(PanelWidth);
    setViewMode(QListView::IconMode);
    setFlow(QListView::TopToBottom);
    setWrapping(false);
    setMovement(QListView::Static);
    setResizeMode(QListView::Adjust);
    setUniformItemSizes(true);
    setSpacing(4);
    setIconSize(QSize(ThumbnailWidth, PlaceholderHeight));
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    QPalette colours = palette();
    colours.setColor(QPalette::Base, colours.color(QPalette::Button));
    setPalette(colours);
    QPixmap blank(ThumbnailWidth, PlaceholderHeight);
    blank.fill(Qt::white);
    {
        QPainter painter(&blank);
        painter.setPen(Qt::lightGray);
        painter.drawRect(blank.rect().adjusted(0, 0, -1, -1));
    }
    FBlank = pageIcon(blank);
    // The current page is framed, not tinted over: its picture stays readable.
    setStyleSheet(QStringLiteral("QListView::item:selected { background: transparent; color: palette(text); border: 2px solid palette(highlight); }"
                                 "QListView::item:selected:!active { color: palette(text); border: 2px solid palette(highlight); }"));
    FFollow->setInterval(FollowMs);
    QObject::connect(FFollow, &QTimer::timeout, this, [this] { plat::guardUi([this] { Refresh(); }); });
    QObject::connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int) { wantVisible(); });
    QObject::connect(this, &QListWidget::itemClicked, this, plat::guarded([this](QListWidgetItem *item) {
                         FViewer->GotoPage(row(item) + 1);
                         Refresh();
                     }));
    hide();
}

TppThumbnailPanel::~TppThumbnailPanel() = default;

TppScrollableScreenDevice *TppThumbnailPanel::device() const
{
    return dynamic_cast<TppScrollableScreenDevice *>(FViewer->ScreenDevice());
}

void TppThumbnailPanel::Bind()
{
    Unbind();
    TppScrollableScreenDevice *screen = device();
    if (!screen)
        return;
    const qreal ratio = devicePixelRatioF();
    FMaker = std::make_unique<TppThumbnailMaker>(screen->Cache(), static_cast<int>(ThumbnailWidth * ratio));
    FMaker->OnDrawn = [this](int32_t pageNo) { drawn(pageNo); };
    if (isVisible())
        Refresh();
}

void TppThumbnailPanel::Unbind()
{
    FMaker.reset();
    clear();
}

void TppThumbnailPanel::PagesReset()
{
    if (!FMaker)
        return;
    FMaker->Clear();
    clear();
    if (isVisible())
        Refresh();
}

void TppThumbnailPanel::Refresh()
{
    TppScrollableScreenDevice *screen = device();
    if (!FMaker || !screen)
        return;
    // One item per page laid out: every page once the report has counted them.
    const int pages = std::max(screen->GetPageCount(), screen->Cache().PageCount());
    for (int n = count(); n < pages; ++n) {
        auto *item = new QListWidgetItem(FBlank, QString::number(n + 1), this);
        item->setTextAlignment(Qt::AlignHCenter);
    }
    const int current = screen->AbsolutePageNo() - 1;
    if (current >= 0 && current < count() && currentRow() != current) {
        const QSignalBlocker quiet(this);
        setCurrentRow(current);
        scrollToItem(item(current));
    }
    wantVisible();
}

void TppThumbnailPanel::wantVisible()
{
    if (!FMaker || count() == 0 || !isVisible())
        return;
    // The items in view, and one more on either side so a scroll by one shows a drawn page.
    const QModelIndex top = indexAt(QPoint(width() / 2, 1));
    const QModelIndex bottom = indexAt(QPoint(width() / 2, viewport()->height() - 2));
    const int first = std::max((top.isValid() ? top.row() : 0) - 1, 0);
    const int last = std::min(bottom.isValid() ? bottom.row() + 1 : first + 8, count() - 1);
    std::vector<int32_t> wanted;
    for (int row = first; row <= last; ++row)
        if (FMaker->Thumbnail(row + 1).isNull())
            wanted.push_back(row + 1);
    FMaker->Want(wanted);
}

void TppThumbnailPanel::drawn(int32_t aPageNo)
{
    QListWidgetItem *page = item(aPageNo - 1);
    if (!page)
        return;
    QImage image = FMaker->Thumbnail(aPageNo);
    image.setDevicePixelRatio(devicePixelRatioF());
    page->setIcon(pageIcon(QPixmap::fromImage(image)));
}

void TppThumbnailPanel::showEvent(QShowEvent *event)
{
    QListWidget::showEvent(event);
    FFollow->start();
    Refresh();
}

void TppThumbnailPanel::hideEvent(QHideEvent *event)
{
    FFollow->stop();
    QListWidget::hideEvent(event);
}

void TppThumbnailPanel::resizeEvent(QResizeEvent *event)
{
    QListWidget::resizeEvent(event);
    wantVisible();
}
