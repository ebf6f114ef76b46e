// The callout drawn on a screenshot, checked pixel by pixel, and finding the screenshot file.
#include "translator/stCallout.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const QColor kRed(255, 0, 0);
const QColor kYellow(255, 255, 0);
const QColor kWhite(255, 255, 255);

QColor at(const plat::Bitmap &bitmap, int x, int y)
{
    return bitmap.Image().pixelColor(x, y);
}

bool isDark(const QColor &c)
{
    return c.red() < 128 && c.green() < 128 && c.blue() < 128;
}

// Box size for a number as the callout measures it (the bitmap canvas's font).
QSize boxSize(plat::Bitmap &bitmap, int32_t idNo)
{
    plat::Canvas &canvas = bitmap.GetCanvas();
    return {canvas.TextWidth(QString::number(idNo)) + 15, canvas.TextHeight(u"H"_qs) + 5};
}

} // namespace

TEST(CalloutTest, BottomRightBoxLineAndFrame)
{
    plat::Bitmap bitmap(640, 480);
    const QSize box = boxSize(bitmap, 7);
    DrawCallout(bitmap, 7, {500, 400, 30, 20});
    const int x = 640 - box.width() - 10;
    const int y = 480 - box.height() - 10;

    // Box: outline on its first and last pixels, nothing on the right/bottom coordinates,
    // yellow inside.
    EXPECT_EQ(at(bitmap, x, y), kRed);
    EXPECT_EQ(at(bitmap, x + box.width() - 1, y + box.height() - 1), kRed);
    EXPECT_EQ(at(bitmap, x + box.width() - 1, y + 1), kRed);
    EXPECT_EQ(at(bitmap, x + box.width(), y + box.height() - 1), kWhite);
    EXPECT_EQ(at(bitmap, x + 1, y + box.height()), kWhite);
    EXPECT_EQ(at(bitmap, x + 1, y + box.height() - 2), kYellow);
    EXPECT_EQ(at(bitmap, x + 2, y + 2), kYellow);

    // The number is drawn in its cell, which starts 7 and 2 pixels inside the box.
    const QSize cell(box.width() - 15, box.height() - 5);
    int inside = 0;
    int outside = 0;
    for (int py = y + 1; py < y + box.height() - 1; ++py) {
        for (int px = x + 1; px < x + box.width() - 1; ++px) {
            const bool inCell = px >= x + 7 && px < x + 7 + cell.width() && py >= y + 2 && py < y + 2 + cell.height();
            (inCell ? inside : outside) += isDark(at(bitmap, px, py)) ? 1 : 0;
        }
    }
    EXPECT_GT(inside, 0);
    EXPECT_EQ(outside, 0);

    // Line from the box's top-left corner to the area's bottom-right corner, without its end.
    EXPECT_EQ(at(bitmap, 531, 420), kRed);
    EXPECT_EQ(at(bitmap, 530, 420), kWhite);

    // Frame around (500, 400)-(530, 420), right and bottom outside, not filled.
    EXPECT_EQ(at(bitmap, 500, 400), kRed);
    EXPECT_EQ(at(bitmap, 529, 419), kRed);
    EXPECT_EQ(at(bitmap, 529, 405), kRed);
    EXPECT_EQ(at(bitmap, 530, 405), kWhite);
    EXPECT_EQ(at(bitmap, 505, 420), kWhite);
    EXPECT_EQ(at(bitmap, 515, 410), kWhite);
}

TEST(CalloutTest, BoxCornerFollowsStrictHalfTests)
{
    struct Case {
        TstCalloutArea area;
        bool right;
        bool bottom;
    };
    // The half tests are strict: an area starting exactly in the middle counts as left / top.
    const Case cases[] = {
        {{320, 240, 20, 10}, false, false},
        {{321, 240, 20, 10}, true, false},
        {{320, 241, 20, 10}, false, true},
        {{0, 0, 640, 480}, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.area.Left << "," << c.area.Top);
        plat::Bitmap bitmap(640, 480);
        const QSize box = boxSize(bitmap, 123);
        DrawCallout(bitmap, 123, c.area);
        const int x = c.right ? 640 - box.width() - 10 : 10;
        const int y = c.bottom ? 480 - box.height() - 10 : 10;
        EXPECT_EQ(at(bitmap, x, y), kRed);
        EXPECT_EQ(at(bitmap, x + 1, y + 1), kYellow);
        EXPECT_EQ(at(bitmap, x + box.width() - 1, y + box.height() - 1), kRed);
        // The line starts on the box's edge facing the area: just outside the box.
        const int startX = c.right ? x : x + box.width();
        const int startY = c.bottom ? y : y + box.height();
        EXPECT_EQ(at(bitmap, startX, startY), kRed);
    }
}

TEST(CalloutTest, ScreenshotFoundWithoutLetterCaseOrNotAtAll)
{
    QTemporaryDir root;
    ASSERT_TRUE(QDir(root.path()).mkdir(u"Bitmaps"_qs));
    const QDir dir(QDir(root.path()).filePath(u"Bitmaps"_qs));
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    ASSERT_TRUE(picture.save(QDir(dir.path()).filePath(u"Preview Window.BMP"_qs), "BMP"));
    ASSERT_TRUE(picture.save(QDir(root.path()).filePath(u"Outside.bmp"_qs), "BMP"));
    QFile broken(QDir(dir.path()).filePath(u"broken.bmp"_qs));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("BM not a bitmap");
    broken.close();

    EXPECT_EQ(stFindScreenShotFile(dir.path(), u"preview window"_qs), QDir(dir.path()).filePath(u"Preview Window.BMP"_qs));

    plat::Bitmap bitmap;
    ASSERT_TRUE(stLoadScreenShot(dir.path(), u"PREVIEW WINDOW"_qs, bitmap));
    EXPECT_EQ(bitmap.Image().size(), QSize(40, 30));
    EXPECT_EQ(at(bitmap, 3, 3), QColor(Qt::blue));

    // No picture rather than the previous one: missing, unreadable, empty name, other folder.
    for (const QString &name : {u"Missing"_qs, u"broken"_qs, u""_qs, u"../Outside"_qs}) {
        SCOPED_TRACE(name.toStdString());
        ASSERT_TRUE(stLoadScreenShot(dir.path(), u"Preview Window"_qs, bitmap));
        EXPECT_FALSE(stLoadScreenShot(dir.path(), name, bitmap));
        EXPECT_TRUE(bitmap.Empty());
    }
}

// Rows with extreme values: drawing stays within the picture and takes no time; an area off
// the picture draws nothing at all.
TEST(CalloutTest, AreasBeyondThePictureAreCutOrIgnored)
{
    struct Case {
        const char *what;
        TstCalloutArea area;
        bool drawn;
    };
    const Case cases[] = {
        {"huge area from inside", {50, 40, 2000000000, 2000000000}, true},
        {"far right", {2000000000, 40, 2000000000, 20}, false},
        {"far left", {-2000000000, 40, 100, 20}, false},
        {"below", {50, 100000, 30, 20}, false},
        {"overlapping the top-left corner", {-20, -10, 40, 30}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        plat::Bitmap bitmap(200, 150);
        const QImage before = bitmap.Image().copy();
        DrawCallout(bitmap, 7, c.area);
        EXPECT_EQ(bitmap.Image() != before, c.drawn);
    }
    // The huge area: its left and top edges are drawn, its far edges lie off the picture.
    plat::Bitmap bitmap(200, 150);
    DrawCallout(bitmap, 7, {50, 40, 2000000000, 2000000000});
    EXPECT_EQ(at(bitmap, 50, 100), kRed);
    EXPECT_EQ(at(bitmap, 120, 40), kRed);
    EXPECT_NE(at(bitmap, 199, 100), kRed);
    EXPECT_NE(at(bitmap, 120, 149), kRed);
}
