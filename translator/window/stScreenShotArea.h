#pragma once
// The screenshot area: a scroll box on the workspace colour holding the current string's
// picture (centred while smaller than the area, scrollable over its full size when larger), or
// the notice for a string only used in messages, which keeps its place relative to the area.

#include "translator/controllers/stScreenShotController.h"

#include <QScrollArea>

class QLabel;

class TstScreenShotArea : public QScrollArea {
public:
    explicit TstScreenShotArea(QWidget *parent);

    // Shows what the screenshot controller worked out for the current string.
    void Show(const TstScreenShotController::TstScreenShot &shot);

    QLabel *imgScreen = nullptr;
    QLabel *lblNoScreen = nullptr;
};
