#pragma once
// The screenshot of the current string: the picture named by its screenshot row, loaded from
// the Bitmaps folder beside the program, with the callout that points at where the string
// appears drawn on it; or, for a string only used in messages (also when its picture cannot be
// loaded), the notice that says so.

#include "translator/stSession.h"

#include <QImage>
#include <QString>
#include <functional>

class TstScreenShotController {
public:
    explicit TstScreenShotController(TstSession &session);

    // What the screenshot area shows for the current string: nothing without a current string;
    // the notice, or the picture with its callout.
    struct TstScreenShot {
        bool Notice = false;
        QImage Picture; // null when there is none
    };
    // Works out the current string's screenshot and hands it to OnShown.
    void Refresh();
    // The picture's file name of the current string's row; empty without one.
    const QString &BitmapFileName() const { return FBitmapFileName; }

    std::function<void(const TstScreenShot &shot)> OnShown;

private:
    TstScreenShot current();

    TstSession &FSession;
    QString FBitmapFileName;
};
