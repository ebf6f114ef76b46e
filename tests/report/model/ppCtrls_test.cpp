// Shapes and lines: the geometry each gives its draw command for every shape type and line
// position, the line's weight and pen width following each other, and the gradient.
#include "support/reportContainerFixture.h"

#include "platform/streaming/ObjectStream.h"

namespace {

// Each test either adds its objects to the fixture's report through addBand and AddObject, or
// builds them on their own against the fixture's form.
class Graphics : public ReportContainerFixture {};

// Converts a screen-pixel count to microns along one axis; the expectations convert each pixel
// edge separately, the same way on both sides of every comparison.
int32_t mmX(int32_t px) { return ppToMMThousandths(static_cast<float>(px), utScreenPixels, pprtHorizontal, nullptr); }
int32_t mmY(int32_t px) { return ppToMMThousandths(static_cast<float>(px), utScreenPixels, pprtVertical, nullptr); }

// One row of the shape table: the box the shape is given, the figure expected inside it in
// box-relative pixels, and the type the draw command should use, since square, round square and
// circle come out as rectangle, round rectangle and ellipse.
struct ShapeCase {
    TShapeType type;
    int penWidth;
    int32_t boxWidth, boxHeight;          // screen pixels
    int32_t left, top, right, bottom;      // the figure, screen pixels inside the box
    int32_t corner;                        // screen pixels
    TShapeType drawnAs;
};

TEST_F(Graphics, EachShapeTypeGivesItsFigureInsideTheBox)
{
    // The square rows centre a 40-pixel side in a 100 by 40 box, giving 30 to 70 across; the round
    // square does the same down a 40 by 100 box. A 4-pixel pen pulls the figure in by 2 pixels on
    // every side, and the odd 101-pixel box checks how the centred circle's half-pixel offset
    // comes out.
    const ShapeCase cases[] = {
        {stRectangle, 1, 100, 40, 0, 0, 100, 40, 10, stRectangle},
        {stSquare, 1, 100, 40, 30, 0, 70, 40, 10, stRectangle},
        {stRoundRect, 1, 100, 40, 0, 0, 100, 40, 10, stRoundRect},
        {stRoundSquare, 1, 40, 100, 0, 30, 40, 70, 10, stRoundRect},
        {stEllipse, 1, 100, 40, 0, 0, 100, 40, 10, stEllipse},
        {stCircle, 1, 100, 40, 30, 0, 70, 40, 10, stEllipse},
        {stRectangle, 4, 100, 40, 2, 2, 98, 38, 10, stRectangle},
        {stCircle, 4, 101, 40, 32, 2, 69, 38, 10, stEllipse},
    };
    auto *header = addBand<TppHeaderBand>();
    auto *s = header->AddObject(std::make_unique<TppShape>(&form));
    // An origin away from zero shows that the figure is placed relative to the box's own top-left
    // corner.
    const int32_t originX = 6350, originY = 20000;
    for (const ShapeCase &c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << " pen " << c.penWidth);
        s->SetShape(c.type);
        plat::Pen pen;
        pen.width = c.penWidth;
        s->SetPen(pen);
        const TppRect box{originX, originY, originX + mmX(c.boxWidth), originY + mmY(c.boxHeight)};
        const TppShapeGeometry g = s->DrawGeometry(box);
        EXPECT_EQ(g.Left, originX + mmX(c.left));
        EXPECT_EQ(g.Top, originY + mmY(c.top));
        // Expected as the difference of two converted edges rather than as a converted pixel
        // width, because the two can differ by a micron of rounding.
        EXPECT_EQ(g.Width, mmX(c.right) - mmX(c.left));
        EXPECT_EQ(g.Height, mmY(c.bottom) - mmY(c.top));
        // Corner rounding is checked for every type, including those drawn without rounded
        // corners.
        EXPECT_EQ(g.XCornerRound, mmX(c.corner));
        EXPECT_EQ(g.YCornerRound, mmY(c.corner));
        EXPECT_EQ(g.ShapeType, c.drawnAs);
    }
}

TEST_F(Graphics, AShapesBoxIsSnappedToTheScreenPixelGrid)
{
    auto *header = addBand<TppHeaderBand>();
    auto *s = header->AddObject(std::make_unique<TppShape>(&form));
    // The first box comes back unchanged, while a right edge of 203300 lies off the grid and the
    // width comes back as the smaller 203200.
    TppShapeGeometry g = s->DrawGeometry({0, 0, 203465, 5556});
    EXPECT_EQ(g.Width, 203465);
    EXPECT_EQ(g.Height, 5556);
    g = s->DrawGeometry({0, 0, 203300, 5556});
    EXPECT_EQ(g.Width, 203200);
}

TEST_F(Graphics, AShapeIsTransparentExactlyWhenItsBrushIsClear)
{
    // A shape that belongs to no band is enough for the brush and size checks.
    TppShape s(&form);
    EXPECT_FALSE(s.GetTransparent());
    s.SetBrush(plat::Brush{plat::clWhite, plat::Brush::bsClear});
    EXPECT_TRUE(s.GetTransparent());
    s.SetBrush(plat::Brush{plat::clWhite, plat::Brush::bsSolid});
    EXPECT_FALSE(s.GetTransparent());
    // A new shape starts with equal width and height.
    EXPECT_EQ(s.GetmmWidth(), 13229);
    EXPECT_EQ(s.GetmmHeight(), 13229);
}

struct LineCase {
    TppLinePositionType position;
    TppLineStyleType style;
    // Each expected stroke is Left, Top, Right, Bottom in microns, one rectangle per stroke drawn.
    std::vector<std::array<int32_t, 4>> strokes;
};

TEST_F(Graphics, EachLinePositionLiesOnItsEdgeAndGrowsInward)
{
    // The String Sets underline: 0.75 point (265 microns) across a 203200-micron band, box 3704 high.
    const int32_t w = 203200, h = 3704, t = 265;
    // A single line is one thickness t deep against its edge; a double line adds a second stroke
    // that starts 2t in, leaving a gap of t. Diagonals span the whole box, and the right diagonal
    // has Left greater than Right, so it runs from the top-right corner down to the bottom-left.
    const LineCase cases[] = {
        {lpTop, lsSingle, {{0, 0, w, t}}},
        {lpBottom, lsSingle, {{0, h - t, w, h}}},
        {lpLeft, lsSingle, {{0, 0, t, h}}},
        {lpRight, lsSingle, {{w - t, 0, w, h}}},
        {lpDiagLeft, lsSingle, {{0, 0, w, h}}},
        {lpDiagRight, lsSingle, {{w, 0, 0, h}}},
        {lpTop, lsDouble, {{0, 0, w, t}, {0, 2 * t, w, 3 * t}}},
        {lpBottom, lsDouble, {{0, h - t, w, h}, {0, h - 3 * t, w, h - 2 * t}}},
        {lpLeft, lsDouble, {{0, 0, t, h}, {2 * t, 0, 3 * t, h}}},
        {lpRight, lsDouble, {{w - t, 0, w, h}, {w - 3 * t, 0, w - 2 * t, h}}},
    };
    auto *detail = addBand<TppDetailBand>();
    auto *line = detail->AddObject(std::make_unique<TppLine>(&form));
    for (const LineCase &c : cases) {
        SCOPED_TRACE(testing::Message() << c.position << " " << c.style);
        line->SetPosition(c.position);
        line->SetStyle(c.style);
        // Only position and style change between cases, so the thickness is 265 every time.
        const TppLineGeometry g = line->DrawGeometry({0, 0, w, h});
        EXPECT_EQ(g.Thickness(), t);
        EXPECT_EQ(g.Position, c.position);
        std::vector<std::array<int32_t, 4>> strokes;
        for (const TppRect &r : g.Strokes())
            strokes.push_back({r.Left, r.Top, r.Right, r.Bottom});
        EXPECT_EQ(strokes, c.strokes);
    }
}

TEST_F(Graphics, ANewLine)
{
    TppLine line(&form);
    // A new line's 0.75-point weight goes with a 1-pixel pen and a clear brush, which is why it
    // counts as transparent.
    EXPECT_EQ(line.GetWeight(), 0.75f);
    EXPECT_EQ(line.GetPen().width, 1);
    EXPECT_EQ(line.GetPosition(), lpTop);
    EXPECT_EQ(line.GetStyle(), lsSingle);
    EXPECT_TRUE(line.GetTransparent());
    EXPECT_EQ(line.GetBrush().style, plat::Brush::bsClear);
    EXPECT_EQ(line.GetmmWidth(), 13229);
    EXPECT_EQ(line.GetmmHeight(), 3969);
}

TEST_F(Graphics, WeightAndPenWidthFollowEachOther)
{
    TppLine line(&form);
    // At 96 pixels per inch a point is 4/3 pixel: weight 2 is 2.67 pixels, rounded to a pen width
    // of 3, and pen width 2 gives back 2 × 3/4 = 1.5 points.
    line.SetWeight(2);
    EXPECT_EQ(line.GetPen().width, 3);
    plat::Pen pen = line.GetPen();
    pen.width = 2;
    line.SetPen(pen);
    EXPECT_EQ(line.GetWeight(), 1.5f);
    pen.color = 0x0000FF; // a colour change leaves the weight alone
    line.SetPen(pen);
    EXPECT_EQ(line.GetWeight(), 1.5f);
}

TEST_F(Graphics, AColourChangeOnAScreenThatIsNot96DpiKeepsTheWeight)
{
    // At 120 pixels per inch a 1-pixel pen works out to 0.6 point, so working the weight back out
    // from an unchanged width would lose the 0.75; only a change of width may move the weight.
    plat::SetScreenPixelsPerInch(120);
    TppLine line(&form);
    plat::Pen pen = line.GetPen();
    pen.color = 0x00FFFF;
    line.SetPen(pen);
    EXPECT_EQ(line.GetWeight(), 0.75f);
}

TEST_F(Graphics, AnOutOfRangeWeightIsRefusedAndChangesNothing)
{
    TppLine line(&form);
    // Nothing is stored when the value is refused: weight and pen width keep their defaults.
    EXPECT_THROW(line.SetWeight(1e30f), ERangeError);
    EXPECT_EQ(line.GetWeight(), 0.75f);
    EXPECT_EQ(line.GetPen().width, 1);
}

TEST_F(Graphics, ReadingALineKeepsItsStoredWeight)
{
    // The stored width 4 and weight 0.75 do not match each other; both are kept as read, neither
    // worked out from the other.
    const QByteArray text = R"(object Line1: TppLine
  mmLeft = 0
  mmTop = 0
  mmWidth = 1000
  mmHeight = 1000
  Pen.Width = 4
  Weight = 0.75
end
)";
    std::unique_ptr<TppLine> line = plat::ReadObjectTextAs<TppLine>(text, &form);
    EXPECT_EQ(line->GetWeight(), 0.75f);
    EXPECT_EQ(line->GetPen().width, 4);
    plat::Pen pen = line->GetPen();
    pen.color = 0xFF0000;
    line->SetPen(pen); // the width read is the remembered one
    EXPECT_EQ(line->GetWeight(), 0.75f);
}

TEST_F(Graphics, GradientsCompareByStyleAndColours)
{
    // Only a's OnChange is counted: its two setters give two changes, and neither the comparison
    // nor the assignment into b adds one.
    TppGradient a, b;
    int changes = 0;
    a.OnChange = [&] { ++changes; };
    a.SetStyle(gsHorizontal);
    a.SetStartColor(0x0000FF);
    EXPECT_FALSE(a == b);
    b.Assign(a);
    EXPECT_TRUE(a == b);
    EXPECT_EQ(changes, 2);
}

TEST_F(Graphics, AGradientFillBlendsInsideTheOutline)
{
    // The image starts fully transparent, so pixels the fill never touches keep alpha 0.
    QImage image(40, 20, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    {
        // The canvas lives only in the inner block, so it is gone before the image is inspected.
        plat::Canvas canvas(&image, 96, 96);
        TppGradient g;
        g.SetStyle(gsHorizontal);
        g.SetStartColor(0x0000FF); // red
        g.SetEndColor(0xFF0000);   // blue
        TppGradient::FillGradient(canvas, g, stEllipse, QRect(0, 0, 40, 20), QPoint());
    }
    EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0); // outside the ellipse
    // Pixels near the left and right ends of the middle row lie inside the ellipse and show the
    // blend moving from the start colour to the end colour.
    const QColor left = image.pixelColor(2, 10), right = image.pixelColor(37, 10);
    EXPECT_GT(left.red(), left.blue());
    EXPECT_GT(right.blue(), right.red());
}

} // namespace
