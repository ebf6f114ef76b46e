/*
 * A find bar laid out on a two-row grid: the search box across the top, and below it the hit
 * count, the previous and next arrows and a close button, with no behaviour of its own.
 */
#include "translator/window/stFindBar.h"

#include <QAction>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

TstFindBar::TstFindBar(QAction *previous, QAction *next, QWidget *parent)
    : QWidget(parent)
{
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(2, 2, 2, 2);
    grid->setSpacing(2);
    edtFind = new QLineEdit(this);
    edtFind->setPlaceholderText(QStringLiteral("Find text or ID No."));
    edtFind->setClearButtonEnabled(true);
    // The box spans all four columns of row 0, over the count and the three buttons beneath it.
    grid->addWidget(edtFind, 0, 0, 1, 4);
    lblFindCount = new QLabel(this);
    grid->addWidget(lblFindCount, 1, 0);
    auto button = [this](QAction *action, Qt::ArrowType arrow) {
        auto *b = new QToolButton(this);
        // As the default action, the button takes the action's enabled state and triggers it, so
        // the arrows work like the menu items they stand for.
        b->setDefaultAction(action);
        b->setArrowType(arrow);
        b->setAutoRaise(true);
        return b;
    };
    grid->addWidget(button(previous, Qt::UpArrow), 1, 1);
    grid->addWidget(button(next, Qt::DownArrow), 1, 2);
    btnClose = new QToolButton(this);
    btnClose->setText(QStringLiteral("\u2715"));
    btnClose->setToolTip(QStringLiteral("Close the find bar (Esc)"));
    btnClose->setAutoRaise(true);
    grid->addWidget(btnClose, 1, 3);
    // Only column 0 stretches, so the count takes the spare width and the three buttons stay
    // packed at the right.
    grid->setColumnStretch(0, 1);
}
