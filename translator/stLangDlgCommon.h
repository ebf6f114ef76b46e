#pragma once
// Building blocks shared by the two language dialogs: their font and their controls placed at
// fixed positions in pixels, as the dialogs are laid out.

#include <QFont>
#include <QString>

class QLabel;
class QPushButton;
class QWidget;

// "Tahoma", 11 pixels high, through the platform's font substitutes.
QFont stLangDialogFont();
QLabel *stPlaceLabel(QWidget *parent, int x, int y, const QString &text);
QPushButton *stPlaceButton(QWidget *parent, int x, int y, const QString &caption);
