/*
 * Makes the font and the fixed-position labels and buttons the language dialogs share; each
 * control is made a child of the given widget, which owns it.
 */
#include "translator/stLangDlgCommon.h"

#include "platform/graphics/Font.h"

#include <QLabel>
#include <QPushButton>

QFont stLangDialogFont()
{
    QFont font(plat::ResolveFontFace(QStringLiteral("Tahoma")));
    font.setPixelSize(11);
    return font;
}

QLabel *stPlaceLabel(QWidget *parent, int x, int y, const QString &text)
{
    auto *label = new QLabel(text, parent);
    label->move(x, y);
    label->adjustSize();
    return label;
}

QPushButton *stPlaceButton(QWidget *parent, int x, int y, const QString &caption)
{
    auto *button = new QPushButton(caption, parent);
    button->setGeometry(x, y, 75, 25);
    // A focused button does not become the dialog's default.
    button->setAutoDefault(false);
    return button;
}
