#include "report/devices/ppPageRender.h"

#include "platform/graphics/Screen.h"
#include "report/publish/ppDrwCmdGraphic.h"
#include "report/publish/ppDrwCmdPage.h"
#include "report/model/ppPlainText.h"
#include "report/publish/ppDrwCmdText.h"

#include <gtest/gtest.h>

#include <QImage>
#include <memory>

namespace {

const QRgb White = qRgb(255, 255, 255);

// The bounding box of every pixel that is not white (empty when there is none).
QRect inkOf(const QImage &image, const QRect &area)
{
    QRect ink;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (image.pixel(x, y) != White)
                ink |= QRect(x, y, 1, 1);
    return ink;
}

int inkCount(const QImage &image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += image.pixel(x, y) != White;
    return count;
}

// A page of 100 x 80 mm and a white bitmap at 96 pixels per inch to render it on.
class PageRenderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        plat::SetScreenPixelsPerInch(96);
        Page = std::make_unique<TppPage>();
        Page->PrinterSetup().SetmmPaperWidth(100000);
        Page->PrinterSetup().SetmmPaperHeight(80000);
    }
    void TearDown() override { plat::SetScreenPixelsPerInch(0); }

    template <class T>
    T *add(int32_t left, int32_t top, int32_t width, int32_t height)
    {
        auto command = std::make_unique<T>();
        command->SetLeft(left);
        command->SetTop(top);
        command->SetWidth(width);
        command->SetHeight(height);
        return static_cast<T *>(Page->AddDrawCommand(std::move(command)));
    }

    TppDrawText *addText(const QString &text, int32_t left, int32_t top, int32_t width, int32_t height)
    {
        TppDrawText *command = add<TppDrawText>(left, top, width, height);
        command->SetText(text);
        command->SetTransparent(true);
        command->Font().SetSize(12);
        return command;
    }

    // Renders the page at the scale on a bitmap of the scaled paper's size.
    QImage render(double scale)
    {
        QImage image(1, 1, QImage::Format_RGB32);
        {
            plat::Canvas sizing(&image, 96, 96);
            TppPageRender probe(sizing, TppPageRender::frScreenHeight);
            probe.SetScale(scale);
            const QSize size = probe.ScaledPageSize(*Page);
            image = QImage(size.isEmpty() ? QSize(50, 50) : size, QImage::Format_RGB32);
        }
        image.fill(Qt::white);
        plat::Canvas canvas(&image, 96, 96);
        TppPageRender render(canvas, TppPageRender::frScreenHeight);
        render.SetScale(scale);
        render.RenderPage(*Page);
        return image;
    }

    std::unique_ptr<TppPage> Page;
};

} // namespace

// A line of one point is as thick as the zoom makes it: 1 pixel at half size, 3 at double size
// (1.33 pixels at 96 per inch times the scale, rounded, never less than one); a double line draws
// a second stroke two thicknesses further in.
TEST_F(PageRenderTest, LineThicknessFollowsTheZoom)
{
    struct Case {
        double scale;
        TppLineStyleType style;
        int rows;
    };
    const Case cases[] = {{0.5, lsSingle, 1}, {1.0, lsSingle, 1}, {2.0, lsSingle, 3}, {2.0, lsDouble, 6}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "scale " << c.scale << " style " << c.style);
        Page->FreeDrawCommands();
        TppDrawLine *line = add<TppDrawLine>(10000, 20000, 50000, 10000);
        line->SetWeight(1);
        line->SetLineStyle(c.style);
        const QImage image = render(c.scale);
        const int x = line->GetDrawLeft() + 5;
        int rows = 0;
        for (int y = 0; y < image.height(); ++y)
            rows += image.pixel(x, y) != White;
        EXPECT_EQ(rows, c.rows);
        EXPECT_NE(image.pixel(x, line->GetDrawTop()), White) << "the line lies on the box's top edge";
    }
}

// The paper of a page without size is not painted; a command beyond the paper is skipped.
TEST_F(PageRenderTest, NothingOutsideThePaper)
{
    add<TppDrawShape>(10000, 10000, 20000, 20000)->Brush().color = 0x0000FF;
    Page->PrinterSetup().SetmmPaperWidth(0);
    QImage image(50, 50, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        plat::Canvas canvas(&image, 96, 96);
        TppPageRender render(canvas, TppPageRender::frScreenHeight);
        render.SetPageColor(0x00FF00);
        render.RenderPage(*Page);
    }
    EXPECT_EQ(inkCount(image), 0);

    Page->PrinterSetup().SetmmPaperWidth(100000);
    TppDrawShape *beyond = add<TppDrawShape>(100001, 10000, 5000, 5000);
    render(1.0);
    EXPECT_EQ(beyond->GetDrawRight(), 0) << "a command starting past the paper's edge is not drawn";
}

// A filled rectangle: its outline in the pen's colour, its inside in the brush's; an ellipse leaves
// the corners of its box alone; a gradient fills the box from its start to its end colour.
TEST_F(PageRenderTest, ShapesFillTheirBox)
{
    TppDrawShape *rectangle = add<TppDrawShape>(5000, 5000, 30000, 20000);
    rectangle->Brush().color = 0x0000FF; // red
    TppDrawShape *ellipse = add<TppDrawShape>(50000, 5000, 30000, 20000);
    ellipse->SetShapeType(stEllipse);
    ellipse->Brush().color = 0xFF0000; // blue
    TppDrawShape *gradient = add<TppDrawShape>(5000, 40000, 30000, 20000);
    gradient->Gradient().SetStyle(gsHorizontal);
    gradient->Gradient().SetStartColor(0x000000);
    gradient->Gradient().SetEndColor(0xFFFFFF);
    const QImage image = render(1.0);

    const QRect r = rectangle->GetDrawRect();
    EXPECT_EQ(image.pixel(r.center()), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(r.left(), r.center().y()), qRgb(0, 0, 0));
    EXPECT_EQ(image.pixel(r.right() - 1, r.center().y()), qRgb(0, 0, 0));
    EXPECT_EQ(image.pixel(r.right() + 1, r.center().y()), White);

    const QRect e = ellipse->GetDrawRect();
    EXPECT_EQ(image.pixel(e.center()), qRgb(0, 0, 255));
    EXPECT_EQ(image.pixel(e.left() + 1, e.top() + 1), White);

    const QRect g = gradient->GetDrawRect();
    EXPECT_LT(qRed(image.pixel(g.left() + 3, g.center().y())), qRed(image.pixel(g.right() - 4, g.center().y())));
}

// The same text at two zooms: at double size its ink is about twice as wide and high, and stays in
// its box; an opaque text fills its box with its colour, a transparent one leaves the paper.
TEST_F(PageRenderTest, TextScalesWithTheZoomAndFillsItsBoxWhenOpaque)
{
    TppDrawText *text = addText(QStringLiteral("Folvane strings"), 5000, 5000, 60000, 8000);
    QRect ink[2];
    const double scales[2] = {1.0, 2.0};
    for (int i = 0; i < 2; ++i) {
        const QImage image = render(scales[i]);
        ink[i] = inkOf(image, image.rect());
        ASSERT_FALSE(ink[i].isEmpty());
        EXPECT_TRUE(text->GetDrawRect().contains(ink[i])) << "zoom " << scales[i];
    }
    EXPECT_NEAR(ink[1].width(), 2.0 * ink[0].width(), 0.12 * ink[1].width());
    EXPECT_NEAR(ink[1].height(), 2.0 * ink[0].height(), 0.2 * ink[1].height());

    text->SetTransparent(false);
    text->SetColor(0x00FFFF); // yellow
    const QImage opaque = render(1.0);
    const QRect box = text->GetDrawRect();
    EXPECT_EQ(opaque.pixel(box.right() - 2, box.bottom() - 2), qRgb(255, 255, 0));
    EXPECT_EQ(opaque.pixel(box.right() + 2, box.bottom() + 2), White);
}

// A right-aligned single line ends at the box's right edge, a centred one sits in the middle.
TEST_F(PageRenderTest, SingleLineAlignment)
{
    TppDrawText *text = addText(QStringLiteral("Total"), 5000, 5000, 60000, 8000);
    for (TppTextAlignment alignment : {taLeftJustified, taCentered, taRightJustified}) {
        SCOPED_TRACE(alignment);
        text->SetTextAlignment(alignment);
        const QImage image = render(1.0);
        const QRect box = text->GetDrawRect();
        const QRect ink = inkOf(image, box);
        switch (alignment) {
        case taLeftJustified: EXPECT_LE(ink.left() - box.left(), 3); break;
        case taCentered: EXPECT_NEAR(ink.center().x(), box.center().x(), 3); break;
        default: EXPECT_LE(box.right() - ink.right(), 3); break;
        }
    }
}

// Word-wrapped lines a little taller than their box (5 %) keep the font and share the box out;
// much taller (20 %) give up leading and then font height until they fit.
TEST_F(PageRenderTest, WrappedTextFitsItsBox)
{
    // The pitch of the font on this surface, in microns.
    QImage scratch(10, 10, QImage::Format_RGB32);
    plat::Canvas measure(&scratch, 96, 96);
    plat::Font font;
    font.SetSize(12);
    measure.SetFont(font);
    const int pitch = measure.TextHeight(QString());
    struct Case {
        double tallerBy;
        bool shrinks;
    };
    for (const Case &c : {Case{0.05, false}, Case{0.20, true}}) {
        SCOPED_TRACE(c.tallerBy);
        Page->FreeDrawCommands();
        TppDrawText *text = addText(QString(), 5000, 5000, 80000, 0);
        text->SetWrappedText({QStringLiteral("one") + TppTextMarkups::EndOfParagraph, QStringLiteral("two"), QStringLiteral("three"),
                              QStringLiteral("four")});
        text->SetWordWrap(true);
        const int boxPixels = static_cast<int>(4 * pitch / (1 + c.tallerBy));
        text->SetHeight(boxPixels * 25400 / 96);
        const QImage image = render(1.0);
        if (c.shrinks) {
            EXPECT_LT(std::abs(text->GetDeviceFontHeight()), std::abs(font.Height()));
        } else {
            EXPECT_EQ(text->GetDeviceFontHeight(), font.Height());
        }
        const QRect ink = inkOf(image, image.rect());
        EXPECT_LE(ink.bottom(), text->GetDrawBottom() + 2) << "the last line stays in the box";
    }
}

// Turned texts in each quadrant are written inside their box, running the way their angle says: at
// 90 degrees up from the bottom, at 180 upside down from the right, at 270 down from the top.
TEST_F(PageRenderTest, RotatedTextInEveryQuadrant)
{
    struct Case {
        int32_t angle;
        int32_t width, height;
        bool tall;
        QPoint startSide; // which half holds the start: -1 left/top, +1 right/bottom, 0 either
    };
    const Case cases[] = {
        {45, 40000, 40000, false, {-1, 1}},
        {90, 10000, 60000, true, {0, 1}},
        {180, 60000, 10000, false, {1, 0}},
        {270, 10000, 60000, true, {0, -1}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.angle);
        Page->FreeDrawCommands();
        TppDrawText *text = addText(QStringLiteral("Turned"), 10000, 10000, c.width, c.height);
        text->SetAngle(c.angle);
        const QImage image = render(1.0);
        const QRect box = text->GetDrawRect();
        const QRect ink = inkOf(image, image.rect());
        ASSERT_FALSE(ink.isEmpty());
        EXPECT_TRUE(box.adjusted(0, 0, 1, 1).contains(ink)) << "clipped to the box";
        if (c.angle % 180 != 0) {
            EXPECT_EQ(ink.height() > ink.width(), c.tall);
        }
        if (c.startSide.x()) {
            EXPECT_EQ(ink.center().x() > box.center().x() ? 1 : -1, c.startSide.x());
        }
        if (c.startSide.y()) {
            EXPECT_EQ(ink.center().y() > box.center().y() ? 1 : -1, c.startSide.y());
        }
    }
}

// The check box's symbol font draws its box and checked-box codes as two different glyphs, each
// with ink, the checked one with more.
TEST_F(PageRenderTest, CheckBoxGlyphs)
{
    int ink[2];
    const QChar codes[2] = {QChar(168), QChar(254)};
    for (int i = 0; i < 2; ++i) {
        Page->FreeDrawCommands();
        TppDrawText *text = addText(QString(codes[i]), 10000, 10000, 10000, 10000);
        text->Font().SetName(QStringLiteral("Wingdings"));
        text->Font().SetCharset(plat::Font::SymbolCharset);
        text->Font().SetSize(14);
        ink[i] = inkCount(render(1.0));
        EXPECT_GT(ink[i], 20);
    }
    EXPECT_GT(ink[1], ink[0]);
}

// A square picture stretched into a box twice as wide as high keeps its shape and is placed by its
// horizontal alignment.
TEST_F(PageRenderTest, StretchedImageKeepsItsAspectRatio)
{
    QImage picture(10, 10, QImage::Format_RGB32);
    picture.fill(Qt::black);
    for (TppAlignHorizontalType align : {ahLeft, ahCenter, ahRight}) {
        SCOPED_TRACE(align);
        Page->FreeDrawCommands();
        TppDrawImage *image = add<TppDrawImage>(10000, 10000, 40000, 20000);
        image->SetPicture(picture);
        image->SetStretch(true);
        image->SetMaintainAspectRatio(true);
        image->SetAlignHorizontal(align);
        const QImage rendered = render(1.0);
        const QRect box = image->GetDrawRect();
        const QRect ink = inkOf(rendered, rendered.rect());
        EXPECT_NEAR(ink.width(), ink.height(), 1);
        EXPECT_NEAR(ink.height(), box.height(), 1);
        switch (align) {
        case ahLeft: EXPECT_EQ(ink.left(), box.left()); break;
        case ahCenter: EXPECT_NEAR(ink.center().x(), box.center().x(), 1); break;
        default: EXPECT_NEAR(ink.right(), box.right() - 1, 1); break;
        }
    }

    Page->FreeDrawCommands();
    TppDrawImage *empty = add<TppDrawImage>(10000, 10000, 40000, 20000);
    EXPECT_EQ(inkCount(render(1.0)), 0);
    QImage surface(10, 10, QImage::Format_RGB32);
    plat::Canvas canvas(&surface, 96, 96);
    TppPageRender render(canvas, TppPageRender::frScreenHeight);
    EXPECT_FALSE(render.Draw(empty)) << "nothing to draw without a picture";
}
