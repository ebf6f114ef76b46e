#pragma once
// The find bar over the grid: the text to find, the count of hits ("n of m"), buttons for the
// previous and next hit and one that closes the bar. It holds no hits itself: the window feeds
// it from the find controller.

#include <QWidget>

class QAction;
class QLabel;
class QLineEdit;
class QToolButton;

class TstFindBar : public QWidget {
public:
    // previous, next: the actions the arrow buttons trigger (the Edit menu's, with their keys).
    TstFindBar(QAction *previous, QAction *next, QWidget *parent);

    QLineEdit *edtFind = nullptr;
    QLabel *lblFindCount = nullptr;
    QToolButton *btnClose = nullptr;
};
