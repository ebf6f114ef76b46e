#pragma once
// The screenshot behind a string and the callout drawn on it: a yellow box holding the string's
// number in a corner of the picture, a red line from the box to the place where the string is
// shown, and a red frame around that place. No widget: the window shows the resulting bitmap,
// tests read its pixels.

#include "platform/graphics/Bitmap.h"

#include <QString>

#include <cstdint>

// The marked place on a screenshot, in bitmap pixels (a row of fvScreenShot).
struct TstCalloutArea {
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Width = 0;
    int32_t Height = 0;
};

// Draws the callout for the string number `idNo` (the database IDNo, not the resource
// identifier) onto a picture of pictureWidth by pictureHeight pixels through `canvas`, with the
// canvas's font. The box goes into the picture's corner nearest the area: right when the area
// starts right of the middle (pictureWidth div 2 < Left, so an area starting exactly at the
// middle gets its box on the left), bottom when it starts below the middle; 10 pixels from both
// edges. Box: width of the number + 15 by the font's cell height + 5, its text cell's top-left
// 7 and 2 pixels inside. Rectangles exclude their right and bottom coordinates; the line from the
// box's edge facing the area to the area's nearest edges excludes its end pixel.
// The canvas's pen and brush are left as the callout set them. An area with no pixel on the
// picture gets no callout; one reaching beyond it is cut at the picture's edges.
void DrawCallout(plat::Canvas &canvas, int pictureWidth, int pictureHeight, int32_t idNo, const TstCalloutArea &area);
// The same on a loaded bitmap, drawing into its pixels.
void DrawCallout(plat::Bitmap &bitmap, int32_t idNo, const TstCalloutArea &area);

// The file of a screenshot: `bitmapFileName` + ".bmp" in `bitmapsFolder`, the name matched
// without regard to letter case (the names in the database were written for a file system that
// ignores it). Empty when there is no such file, and for a name that holds a path separator
// (a screenshot name never leaves its folder).
QString stFindScreenShotFile(const QString &bitmapsFolder, const QString &bitmapFileName);

// What the screenshot area shows when the current string has no picture.
inline constexpr const char *stNoScreenShotNotice = "[ String is used in a message. ]";

// Loads the screenshot into `bitmap`. When it cannot be found or read, `bitmap` is left empty
// and false is answered: the caller shows "no picture" (the message notice) rather than the
// previous string's screenshot under a callout that does not belong to it.
bool stLoadScreenShot(const QString &bitmapsFolder, const QString &bitmapFileName, plat::Bitmap &bitmap);
