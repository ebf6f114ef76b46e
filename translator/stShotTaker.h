#pragma once
// Takes the screenshot of one library window and finds where each library string shows on it,
// for the translator's callouts (the data behind fvScreenShot and Bitmaps/).
//
// A window is made twice. The first time every library string reads as a marker naming its
// string number, so the texts of the controls say which strings they show; the second time the
// strings are English, and that window is shot: its caption bar (drawn here: the screenshot needs
// one whatever the display's window manager does) over the window's own picture. A control's
// place is its geometry on the picture (a group box's title, a tab, the caption's label),
// cut to what its parents let show; an image-only button shows the string of its tooltip.
// Controls are matched between the two windows by their place in the widget tree, so a window
// must build the same tree each time. Nothing here depends on time or on the machine beyond its
// fonts and its printers: the same windows give the same pictures and places.

#include "translator/stScreenShotSource.h"

#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QWidget;

// A library window as the library shows it, with what it needs to stay alive.
struct TstShotScene {
    std::shared_ptr<void> Keep;      // what the window uses (its printer, its report); outlives it
    std::unique_ptr<QWidget> Window; // shown by the taker
    // True once the window shows all it will show (answers that arrive later, pages drawn in the
    // background); none: at once.
    std::function<bool()> Settled;
    // What the library does once the window is up (a report asks for its pages); none: nothing.
    std::function<void()> Shown;
};

struct TstShotWindow {
    QString Name; // the screenshot's name: Bitmaps/<Name>.bmp
    QSize Size;   // the window's size; empty: the size the window gives itself
    std::function<TstShotScene()> Make;
};

// A text shown by a control of a window, and where (pixels of the screenshot).
struct TstShownText {
    QString Key;     // the control's place in the widget tree and which of its texts this is
    QString Control; // class and object name
    QString Text;
    QRect Place;
};

struct TstShot {
    QImage Picture;
    std::vector<TstScreenShotPlace> Places; // by string number, one per string
};

// Shoots the window; `wait` bounds how long it may take to settle. Raises std::runtime_error
// when the window does not settle, and when a control that shows a string in the first window
// shows, in English, a text that does not hold that string (the two windows differ).
TstShot stTakeShot(const TstShotWindow &window, int waitMs = 20000);

// The texts shown by `window` and its visible controls, in the order of the widget tree (the
// caption first), placed on a screenshot whose window picture starts at `clientOrigin`.
std::vector<TstShownText> stShownTexts(QWidget *window, QPoint clientOrigin);
// The string numbers named by markers in a text read while every library string is a marker.
std::vector<int32_t> stStringMarkersIn(const QString &text);
