#include "report/devices/ppRotatedText.h"

#include "platform/graphics/Screen.h"

#include <gtest/gtest.h>

#include <QImage>
#include <cmath>
#include <numbers>

namespace {

class RotatedTextTest : public ::testing::Test {
protected:
    void SetUp() override { plat::SetScreenPixelsPerInch(96); }
    void TearDown() override { plat::SetScreenPixelsPerInch(0); }
};

double radians(int32_t angle)
{
    return angle * std::numbers::pi / 180.0;
}

// The four corners of a text cell of w x h written at the start point with the angle, in the
// coordinates of the box (y down): the baseline runs along (cos, -sin), the cell's height along
// (sin, cos).
struct Cell {
    double minX, maxX, minY, maxY;
};
Cell cellOf(QPoint start, int32_t angle, double w, double h)
{
    const double a = radians(angle);
    const double bx = std::cos(a), by = -std::sin(a);
    const double dx = std::sin(a), dy = std::cos(a);
    Cell cell{1e18, -1e18, 1e18, -1e18};
    for (double u : {0.0, w})
        for (double v : {0.0, h}) {
            const double x = start.x() + u * bx + v * dx;
            const double y = start.y() + u * by + v * dy;
            cell.minX = std::min(cell.minX, x);
            cell.maxX = std::max(cell.maxX, x);
            cell.minY = std::min(cell.minY, y);
            cell.maxY = std::max(cell.maxY, y);
        }
    return cell;
}

double distance(QPoint a, QPoint b)
{
    return std::hypot(a.x() - b.x(), a.y() - b.y());
}

} // namespace

// Every quadrant and alignment: the turned text cell stays inside its box (fitted or auto-sized),
// a right-aligned text starts the free part of the baseline further along than a left-aligned
// one, and a centred text starts halfway between them.
TEST_F(RotatedTextTest, StartPointKeepsTheTurnedTextInsideItsBoxInEveryQuadrant)
{
    const int32_t w = 20000, h = 4000;
    for (int32_t angle : {30, 90, 120, 180, 210, 270, 300, 330}) {
        for (bool autoSize : {false, true}) {
            SCOPED_TRACE(testing::Message() << "angle " << angle << (autoSize ? " auto-sized" : " fitted"));
            // A box larger than the text, so alignments differ.
            const int32_t W = 60000, H = 50000;
            const TppRotateInfoRec info = TppRotatedText::CalcRotateInfo(radians(angle), W, H, w, h, autoSize, nullptr);
            const QSize size(w, h);
            const QPoint left = TppRotatedText::CalcRotatedTextPos(angle, size, {}, info, taLeftJustify);
            const QPoint right = TppRotatedText::CalcRotatedTextPos(angle, size, {}, info, taRightJustify);
            const QPoint centre = TppRotatedText::CalcRotatedTextPos(angle, size, {}, info, taCenter);

            // The layout rounds its sines and cosines to three decimals.
            const double tolerance = 40;
            for (QPoint start : {left, right, centre}) {
                const Cell cell = cellOf(start, angle, w, h);
                EXPECT_GE(cell.minX, -tolerance);
                EXPECT_GE(cell.minY, -tolerance);
                EXPECT_LE(cell.maxX, info.UserBoxWidth + tolerance);
                EXPECT_LE(cell.maxY, info.UserBoxHeight + tolerance);
            }
            const double freeLength = std::max(0, info.TextBoxWidth - w);
            EXPECT_NEAR(distance(left, right), freeLength, tolerance);
            EXPECT_NEAR(distance(left, centre), freeLength / 2, tolerance);
            // Along the baseline, not backwards.
            const double a = radians(angle);
            const double along = (right.x() - left.x()) * std::cos(a) - (right.y() - left.y()) * std::sin(a);
            EXPECT_GE(along, -tolerance);
        }
    }
}

// The right angles, worked by hand: a text turned by 90 degrees starts at the box's bottom left
// and runs up its height; by 180 it is upside down, starting at the bottom right; by 270 it runs
// down from the top right.
TEST_F(RotatedTextTest, RightAnglesUseTheWholeBoxSide)
{
    struct Case {
        int32_t angle;
        int32_t W, H;
        QPoint left, right, centre;
        int32_t autoWidth, autoHeight;
    };
    const Case cases[] = {
        {90, 5000, 30000, {0, 30000}, {0, 10000}, {0, 20000}, 4000, 30000},
        {180, 30000, 5000, {30000, 5000}, {10000, 5000}, {20000, 5000}, 30000, 4000},
        {270, 5000, 30000, {5000, 0}, {5000, 20000}, {5000, 10000}, 4000, 30000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.angle);
        const TppRotateInfoRec info = TppRotatedText::CalcRotateInfo(radians(c.angle), c.W, c.H, 10000, 4000, false, nullptr);
        EXPECT_EQ(info.AutoBoxWidth, c.autoWidth);
        EXPECT_EQ(info.AutoBoxHeight, c.autoHeight);
        EXPECT_EQ(TppRotatedText::CalcRotatedTextPos(c.angle, {10000, 4000}, {}, info, taLeftJustify), c.left);
        EXPECT_EQ(TppRotatedText::CalcRotatedTextPos(c.angle, {10000, 4000}, {}, info, taRightJustify), c.right);
        EXPECT_EQ(TppRotatedText::CalcRotatedTextPos(c.angle, {10000, 4000}, {}, info, taCenter), c.centre);
    }
}

// An auto-sized box takes the turned text's upright extent, plus a visible border on both sides,
// and never a zero width.
TEST_F(RotatedTextTest, AutoSizedBoxIsTheUprightExtentPlusTheBorder)
{
    const TppRotateInfoRec plain = TppRotatedText::CalcRotateInfo(radians(90), 1000, 1000, 10000, 4000, true, nullptr);
    EXPECT_EQ(plain.UserBoxWidth, 4000);
    EXPECT_EQ(plain.UserBoxHeight, 10000);

    TppBorder border;
    border.SetWeight(1);
    border.SetBorderPositions(ppAllBorderPositions);
    const TppRotateInfoRec framed = TppRotatedText::CalcRotateInfo(radians(90), 1000, 1000, 10000, 4000, true, &border);
    EXPECT_EQ(framed.UserBoxWidth, 4000 + 2 * border.GetMMWeight());
    EXPECT_EQ(framed.UserBoxHeight, 10000 + 2 * border.GetMMWeight());

    const TppRotateInfoRec empty = TppRotatedText::CalcRotateInfo(radians(45), 1000, 1000, 0, 0, true, nullptr);
    EXPECT_EQ(empty.UserBoxWidth, 1);
}

// A box of no width has no baseline: the start point must still be a plain number (the
// proportions were a division by zero).
TEST_F(RotatedTextTest, BoxWithoutWidthGivesAFiniteStartPoint)
{
    const TppRotateInfoRec info = TppRotatedText::CalcRotateInfo(radians(0), 0, 4000, 5000, 4000, false, nullptr);
    EXPECT_EQ(info.TextBoxWidth, 0);
    EXPECT_EQ(TppRotatedText::CalcRotatedTextPos(0, {5000, 4000}, {}, info, taCenter), QPoint(0, 0));
    EXPECT_EQ(TppRotatedText::CalcRotatedTextPos(0, {5000, 4000}, {}, info, taRightJustify), QPoint(0, 0));
}

// Growing an auto-sized box holds still the corner where its text starts (left-aligned) or ends
// (right-aligned): bottom left for the first quadrant, bottom right for the second, top right for
// the third, top left for the fourth; a centred box grows around its centre.
TEST_F(RotatedTextTest, GrowingAutoSizedBoxHoldsTheCornerOfItsAlignment)
{
    enum Corner { TopLeft, TopRight, BottomLeft, BottomRight, Centre };
    struct Case {
        int32_t angle;
        TAlignment alignment;
        Corner fixed;
    };
    const Case cases[] = {
        {45, taLeftJustify, BottomLeft},   {45, taRightJustify, TopRight},
        {135, taLeftJustify, BottomRight}, {135, taRightJustify, TopLeft},
        {225, taLeftJustify, TopRight},    {225, taRightJustify, BottomLeft},
        {315, taLeftJustify, TopLeft},     {315, taRightJustify, BottomRight},
        {0, taLeftJustify, TopLeft},       {200, taCenter, Centre},
    };
    const QRect before(QPoint(100, 200), QPoint(100 + 40, 200 + 30));
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.angle << " alignment " << c.alignment);
        const QRect after = TppRotatedText::AdjustAutoRect(c.angle, c.alignment, before.left(), before.top(), 60,
                                                           50, before.width() - 1, before.height() - 1);
        EXPECT_EQ(after.width() - 1, 60);
        EXPECT_EQ(after.height() - 1, 50);
        switch (c.fixed) {
        case TopLeft: EXPECT_EQ(after.topLeft(), before.topLeft()); break;
        case TopRight: EXPECT_EQ(after.topRight(), before.topRight()); break;
        case BottomLeft: EXPECT_EQ(after.bottomLeft(), before.bottomLeft()); break;
        case BottomRight: EXPECT_EQ(after.bottomRight(), before.bottomRight()); break;
        case Centre: EXPECT_EQ(after.center(), before.center()); break;
        }
    }
}

// The start point follows the box's growth only for right-aligned and centred texts, along the
// quadrant's direction (halved when centred).
TEST_F(RotatedTextTest, StartPointFollowsTheGrowthOfRightAndCentredTexts)
{
    const QPoint start(100, 100);
    EXPECT_EQ(TppRotatedText::AdjustRotatedText(start, 45, taLeftJustify, 10, 20), start);
    EXPECT_EQ(TppRotatedText::AdjustRotatedText(start, 45, taRightJustify, 10, 20), QPoint(80, 110));
    EXPECT_EQ(TppRotatedText::AdjustRotatedText(start, 135, taRightJustify, 10, 20), QPoint(120, 110));
    EXPECT_EQ(TppRotatedText::AdjustRotatedText(start, 225, taCenter, 10, 20), QPoint(110, 95));
    EXPECT_EQ(TppRotatedText::AdjustRotatedText(start, 315, taCenter, 10, 20), QPoint(90, 95));
}

// Auto-sized bounds: a right-aligned first-quadrant text grows to the left, keeping its right
// edge; without auto-size the box is kept as given.
TEST_F(RotatedTextTest, BoundsOfAnAutoSizedText)
{
    QImage image(10, 10, QImage::Format_RGB32);
    plat::Canvas canvas(&image, 96, 96);
    plat::Font font;
    const QString text = QStringLiteral("Turned text");
    const TppRotatedBounds fitted =
        TppRotatedText::CalcRotatedTextBounds(canvas, text, font, 1000, 2000, 500, 700, 90, false, taLeftJustify, nullptr);
    EXPECT_EQ(fitted, (TppRotatedBounds{1000, 2000, 500, 700}));

    const QSize size = TppRotatedText::CalcTextSize(canvas, text, font, 90);
    const TppRotatedBounds grown =
        TppRotatedText::CalcRotatedTextBounds(canvas, text, font, 1000, 2000, 500, 700, 90, true, taRightJustify, nullptr);
    EXPECT_EQ(grown.Width, size.height());
    EXPECT_EQ(grown.Height, size.width());
    EXPECT_EQ(grown.Left + grown.Width, 1000 + 500);
    EXPECT_EQ(grown.Top, 2000);

    // The origin of that auto-sized text is its start point within the box.
    const QPoint origin =
        TppRotatedText::CalcRotatedOrigin(canvas, text, font, 500, 700, 90, true, taLeftJustify, nullptr);
    EXPECT_EQ(origin, QPoint(500 - size.height(), 700));
}

// Measuring: lines end at line breaks, the height counts them; the microns do not depend on the
// resolution of the canvas measured on; the canvas keeps its font.
TEST_F(RotatedTextTest, TextSizeCountsLinesAndIsTheSameOnEveryCanvas)
{
    QImage screenImage(10, 10, QImage::Format_RGB32);
    plat::Canvas screen(&screenImage, 96, 96);
    QImage printerImage(10, 10, QImage::Format_RGB32);
    plat::Canvas printer(&printerImage, 600, 600);
    plat::Font font;
    font.SetSize(12);
    plat::Font other;
    other.SetName(QStringLiteral("Courier New"));
    screen.SetFont(other);

    const QSize one = TppRotatedText::CalcTextSize(screen, QStringLiteral("Wide line"), font, 90);
    const QSize two = TppRotatedText::CalcTextSize(screen, QStringLiteral("Wide line\r\nab"), font, 90);
    EXPECT_EQ(two.width(), one.width());
    EXPECT_EQ(two.height(), 2 * one.height());
    EXPECT_EQ(screen.GetFont(), other);

    // Hinting at 96 pixels per inch rounds the cell by a pixel or so.
    const QSize fine = TppRotatedText::CalcTextSize(printer, QStringLiteral("Wide line"), font, 90);
    EXPECT_NEAR(fine.width(), one.width(), one.width() * 0.1);
    EXPECT_NEAR(fine.height(), one.height(), one.height() * 0.1);
}

// Writing: a text turned by 90 degrees runs upwards from its start point, only inside the clip,
// and the canvas's brush style is as before.
TEST_F(RotatedTextTest, TextOutRotateWritesUpwardsInsideTheClip)
{
    QImage image(200, 200, QImage::Format_RGB32);
    image.fill(Qt::white);
    plat::Canvas canvas(&image, 96, 96);
    canvas.GetBrush().style = plat::Brush::bsSolid;
    plat::Font font;
    font.SetSize(14);
    const QRect clip(QPoint(50, 0), QPoint(200, 199));
    TppRotatedText::TextOutRotate(canvas, font, clip, 40, 190, 90, QStringLiteral("MMMMMMMMMM"));

    EXPECT_EQ(canvas.GetBrush().style, plat::Brush::bsSolid);
    int inked = 0, top = 200;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 200; ++x)
            if (image.pixel(x, y) != qRgb(255, 255, 255)) {
                EXPECT_GE(x, 50) << "outside the clip at " << x << "," << y;
                ++inked;
                top = std::min(top, y);
            }
    EXPECT_GT(inked, 0);
    // Ten capitals of 14 points run well over a hundred pixels up from the start.
    EXPECT_LT(top, 90);
}
