// The screen as the report library sees it: its size in pixels and its logical pixels per inch,
// two separate values. They are read from the primary screen on first use and can be fixed by
// tests (or by a program without a display) with the setters. Reading the resolution is one
// atomic load, cheap enough for the unit conversions that run for every component on a page.
#pragma once

#include <QSize>

namespace plat {

// The screen's logical pixels per inch (96 when there is no screen).
int ScreenPixelsPerInch();
// The screen's size in pixels (1024 x 768 when there is no screen).
QSize ScreenSize();

// Fix the values; a value <= 0 (or an empty size) goes back to asking the screen.
void SetScreenPixelsPerInch(int pixelsPerInch);
void SetScreenSize(QSize size);

} // namespace plat
