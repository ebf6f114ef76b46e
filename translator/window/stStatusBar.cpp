#include "translator/window/stStatusBar.h"

#include "translator/stStringFilter.h"

#include <QComboBox>
#include <QLabel>
#include <QPainter>
#include <QStyle>

namespace {

// A status text cut to the room the status bar gives it, "..." at the end, whole in its tip: a
// long text (a warning naming many characters) never asks the window for more width, which
// would push it past the screen.
class TstStatusLabel : public QLabel {
public:
    using QLabel::QLabel;
    QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const QRect room = contentsRect();
        style()->drawItemText(&painter, room, static_cast<int>(alignment()), palette(), isEnabled(),
                              fontMetrics().elidedText(text(), Qt::ElideRight, room.width()), foregroundRole());
    }
};

} // namespace

QIcon stWarningIcon()
{
    QPixmap sign(16, 16);
    sign.fill(Qt::transparent);
    QPainter painter(&sign);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0x80, 0x60, 0x00), 1));
    painter.setBrush(QColor(0xFF, 0xC8, 0x00));
    painter.drawPolygon(QPolygonF({QPointF(8, 1), QPointF(15, 14.5), QPointF(1, 14.5)}));
    painter.setPen(QPen(Qt::black, 2));
    painter.drawLine(QPointF(8, 5.5), QPointF(8, 10));
    painter.drawPoint(QPointF(8, 12.5));
    return QIcon(sign);
}

TstStatusBar::TstStatusBar(QWidget *parent)
    : QStatusBar(parent)
{
    setSizeGripEnabled(false);
    // One line at the bottom: the window's own area keeps every pixel of height it can have.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    lblProblems = new TstStatusLabel(this);
    lblProblems->setTextFormat(Qt::PlainText);
    addWidget(lblProblems, 1);
    lblProgress = new TstStatusLabel(this);
    addPermanentWidget(lblProgress);
    addPermanentWidget(new QLabel(QStringLiteral("Show:"), this));
    cbxFilter = new QComboBox(this);
    for (int i = 0; i < stStringFilterCount; ++i)
        cbxFilter->addItem(stStringFilterCaption(static_cast<TstStringFilter>(i)));
    addPermanentWidget(cbxFilter);
}

void TstStatusBar::SetText(QLabel *label, const QString &text)
{
    label->setText(text);
    label->setToolTip(text);
}
