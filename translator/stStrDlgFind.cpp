// The find bar over the grid: the database finds the strings of the current view whose
// translation, English text or number match (letter case and accents ignored); F3 and
// Shift+F3 go from hit to hit, wrapping at the ends, and the bar says "n of m".

#include "translator/stStrDlg.h"
#include "translator/stStringFind.h"

#include "platform/ui/Guard.h"

#include <QAbstractItemView>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

void TstStringTranslatorDialog::createFindBar()
{
    pnlFind = new QWidget(Panel3);
    auto *grid = new QGridLayout(pnlFind);
    grid->setContentsMargins(2, 2, 2, 2);
    grid->setSpacing(2);
    edtFind = new QLineEdit(pnlFind);
    edtFind->setPlaceholderText(QStringLiteral("Find text or ID No."));
    edtFind->setClearButtonEnabled(true);
    grid->addWidget(edtFind, 0, 0, 1, 4);
    lblFindCount = new QLabel(pnlFind);
    grid->addWidget(lblFindCount, 1, 0);
    auto button = [this](QAction *action, Qt::ArrowType arrow) {
        auto *b = new QToolButton(pnlFind);
        b->setDefaultAction(action);
        b->setArrowType(arrow);
        b->setAutoRaise(true);
        return b;
    };
    grid->addWidget(button(actFindPrevious, Qt::UpArrow), 1, 1);
    grid->addWidget(button(actFindNext, Qt::DownArrow), 1, 2);
    auto *close = new QToolButton(pnlFind);
    close->setText(QStringLiteral("\u2715"));
    close->setToolTip(QStringLiteral("Close the find bar (Esc)"));
    close->setAutoRaise(true);
    connect(close, &QToolButton::clicked, this, plat::guarded([this](bool) { HideFindBar(); }));
    grid->addWidget(close, 1, 3);
    grid->setColumnStretch(0, 1);

    connect(edtFind, &QLineEdit::textEdited, this, plat::guarded([this](const QString &text) { FindText(text); }));
    connect(edtFind, &QLineEdit::returnPressed, this, plat::guarded([this] { FindNext(); }));
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), pnlFind, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this, plat::guarded([this] { HideFindBar(); }));

    static_cast<QVBoxLayout *>(Panel3->layout())->insertWidget(1, pnlFind);
    pnlFind->hide();
}

void TstStringTranslatorDialog::ShowFindBar()
{
    pnlFind->show();
    edtFind->setFocus();
    edtFind->selectAll();
}

void TstStringTranslatorDialog::HideFindBar()
{
    pnlFind->hide();
    dbeTranslationString->setFocus();
}

void TstStringTranslatorDialog::FindText(const QString &text)
{
    postPendingEdit();
    FFindHits = findHits(text);
    FFindIndex = FFindHits.isEmpty() ? -1 : 0;
    if (!FFindHits.isEmpty()) {
        tblTranslation->locate(QStringLiteral("IDNo"), FFindHits.first());
        showFindHit();
    }
    showFindCount();
}

namespace {

// The hit to go to from `index` (the last hit gone to) or from the current string when it is a
// hit, one step in `direction`, wrapping at both ends.
int stepHit(const QList<int32_t> &hits, int index, const QVariant &currentIDNo, int direction)
{
    const auto count = static_cast<int>(hits.size());
    const int at = currentIDNo.isNull() ? -1 : static_cast<int>(hits.indexOf(currentIDNo.toInt()));
    if (at >= 0)
        index = at;
    else if (index < 0 || index >= count)
        return direction > 0 ? 0 : count - 1;
    return (index + direction + count) % count;
}

} // namespace

QList<int32_t> TstStringTranslatorDialog::findHits(const QString &text)
{
    if (!tblTranslation->active() || text.isEmpty())
        return {};
    return FindStrings(*ADOConnection1, FCurrentStringSet, tblTranslation->filter(),
                       FCurrentOrder == 0 ? soIDNo : soString, text);
}

void TstStringTranslatorDialog::findStep(int direction)
{
    if (edtFind->text().isEmpty()) {
        ShowFindBar();
        return;
    }
    if (!tblTranslation->active())
        return;
    postPendingEdit();
    // The hits are asked again: the view, its filter or the texts may have changed since.
    FFindHits = findHits(edtFind->text());
    if (FFindHits.isEmpty()) {
        FFindIndex = -1;
    } else {
        FFindIndex = stepHit(FFindHits, FFindIndex, currentIDNo(), direction);
        tblTranslation->locate(QStringLiteral("IDNo"), FFindHits.at(FFindIndex));
        showFindHit();
    }
    showFindCount();
}

void TstStringTranslatorDialog::showFindHit()
{
    // The grid brings a row just inside its edge, where the hit can be taken for the last row
    // of the page or be cut off by the edge: shown in the middle, with rows around it.
    // The find bar may have just appeared and taken height from the grid: that comes first.
    Panel3->layout()->activate();
    const QModelIndex hit = dbgTranslation->currentIndex();
    if (hit.isValid())
        dbgTranslation->scrollTo(hit, QAbstractItemView::PositionAtCenter);
}

void TstStringTranslatorDialog::FindNext()
{
    findStep(1);
}

void TstStringTranslatorDialog::FindPrevious()
{
    findStep(-1);
}

QVariant TstStringTranslatorDialog::currentIDNo() const
{
    return tblTranslation->active() && !tblTranslation->isEmpty() ? tblTranslation->fieldByName(QStringLiteral("IDNo")).value()
                                                                  : QVariant();
}

void TstStringTranslatorDialog::refreshFindHits()
{
    FFindHits = findHits(edtFind->text());
    const QVariant current = currentIDNo();
    FFindIndex = current.isNull() ? -1 : static_cast<int>(FFindHits.indexOf(current.toInt()));
    showFindCount();
}

void TstStringTranslatorDialog::showFindCount()
{
    if (edtFind->text().isEmpty()) {
        lblFindCount->clear();
        return;
    }
    if (FFindHits.isEmpty()) {
        lblFindCount->setText(QStringLiteral("No matches"));
        return;
    }
    // "n of m" while the current string is hit n; the translator may have moved elsewhere.
    const QVariant current = currentIDNo();
    const qsizetype at = current.isNull() ? -1 : FFindHits.indexOf(current.toInt());
    if (at < 0)
        lblFindCount->setText(FFindHits.size() == 1 ? QStringLiteral("1 match")
                                                    : QStringLiteral("%1 matches").arg(FFindHits.size()));
    else
        lblFindCount->setText(QStringLiteral("%1 of %2").arg(at + 1).arg(FFindHits.size()));
}
