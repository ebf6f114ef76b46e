// The screenshot area: the current string's screenshot with its callout, or the notice.

#include "window2_fixture.h"

#include "translator/stCallout.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>

#include <functional>

namespace {

constexpr QRgb red = 0xFFFF0000;
constexpr QRgb yellow = 0xFFFFFF00;
constexpr QRgb grey = 0xFF808080;

} // namespace

class ScreenShotTest : public Window2Test {
protected:
    void SetUp() override
    {
        Window2Test::SetUp();
        ASSERT_TRUE(QDir(db->programDir()).mkpath("Bitmaps"));
        // Larger than the screenshot area, so it scrolls both ways.
        QImage picture(1200, 900, QImage::Format_RGB32);
        picture.fill(grey);
        ASSERT_TRUE(picture.save(db->programDir() + "Bitmaps/Preview.bmp", "BMP"));
        db->addScreenShots({{"Preview", 2, 700, 600, 20, 50}, // string 2: lower right quarter
                            {"Missing", 3, 10, 10, 20, 50}}); // string 3: no such file
    }

    bool noticeShown() const { return w->lblNoScreen->isVisible() && !w->imgScreen->isVisible(); }
    QImage shownPicture() const { return w->imgScreen->pixmap().toImage(); }
};

TEST_F(ScreenShotTest, StringWithAScreenShotShowsItWithItsCallout)
{
    openWindow();
    EXPECT_TRUE(noticeShown()); // string 1 has no screenshot
    EXPECT_EQ(w->lblNoScreen->text(), "[ String is used in a message. ]");

    ASSERT_TRUE(w->session().tblTranslation->locate("IDNo", 2));
    QApplication::processEvents();
    EXPECT_EQ(w->screenShots().BitmapFileName(), "Preview");
    EXPECT_TRUE(w->imgScreen->isVisible());
    EXPECT_FALSE(w->lblNoScreen->isVisible());
    const QImage shown = shownPicture().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(shown.size(), QSize(1200, 900));
    // The frame around the place (700, 600)-(750, 620), the box in the bottom-right corner.
    EXPECT_EQ(shown.pixel(700, 600), red);
    EXPECT_EQ(shown.pixel(749, 619), red);
    EXPECT_EQ(shown.pixel(725, 610), grey);
    EXPECT_EQ(shown.pixel(1200 - 10 - 1, 900 - 10 - 1), red);  // the box's outline
    EXPECT_EQ(shown.pixel(1200 - 10 - 4, 900 - 10 - 4), yellow); // its fill
    // The scroll ranges span the picture.
    const QScrollArea *area = w->ScrollBox1;
    EXPECT_EQ(area->horizontalScrollBar()->maximum(), 1200 - area->viewport()->width());
    EXPECT_EQ(area->verticalScrollBar()->maximum(), 900 - area->viewport()->height());

    // The next string without a screenshot row goes back to the notice.
    ASSERT_TRUE(w->session().tblTranslation->locate("IDNo", 1));
    QApplication::processEvents();
    EXPECT_TRUE(noticeShown());
    EXPECT_EQ(w->screenShots().BitmapFileName(), "");
    EXPECT_EQ(w->ScrollBox1->horizontalScrollBar()->maximum(), 0);
}

TEST_F(ScreenShotTest, PictureThatCannotBeLoadedShowsTheNoticeNotThePreviousPicture)
{
    openWindow();
    ASSERT_TRUE(w->session().tblTranslation->locate("IDNo", 2));
    ASSERT_TRUE(w->imgScreen->isVisible());

    ASSERT_TRUE(w->session().tblTranslation->locate("IDNo", 3));
    EXPECT_TRUE(noticeShown());
    EXPECT_EQ(w->screenShots().BitmapFileName(), "Missing");
    EXPECT_TRUE(w->imgScreen->pixmap().isNull());
}

// An empty grid has no string: the area shows neither the picture of the string shown before nor
// the notice that speaks of a string.
TEST_F(ScreenShotTest, AnEmptyGridShowsNeitherPictureNorNotice)
{
    openWindow();
    auto nothingShown = [this] { return !w->imgScreen->isVisible() && !w->lblNoScreen->isVisible() && w->screenShots().BitmapFileName().isEmpty(); };
    const struct {
        const char *what;
        std::function<void()> empty;
        int errors;
    } cases[] = {
        {"a filter that lets no string through", [this] { chooseFilter(sfEmpty); }, 0},
        {"a set whose table is gone",
         [this] {
             db->connection().exec("DROP TABLE fvIDE");
             w->tbcStringSet->setCurrentIndex(ssIDE);
         },
         1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        chooseFilter(sfAllStrings);
        ASSERT_TRUE(w->session().tblTranslation->locate("IDNo", 2));
        ASSERT_TRUE(w->imgScreen->isVisible());
        c.empty();
        QApplication::processEvents();
        EXPECT_TRUE(gridRows().isEmpty());
        EXPECT_TRUE(nothingShown());
        EXPECT_EQ(takeErrors().size(), c.errors);
    }
}

TEST_F(ScreenShotTest, NoticeKeepsItsRelativePlaceWhenTheAreaIsResized)
{
    openWindow();
    QWidget *viewport = w->ScrollBox1->viewport();
    for (const QSize asked : {QSize(703, 472), QSize(1406, 944), QSize(351, 236)}) {
        viewport->resize(asked);
        const QSize size = viewport->size();
        const QPoint centre = w->lblNoScreen->pos() + QPoint(w->lblNoScreen->width() / 2, w->lblNoScreen->height() / 2);
        EXPECT_NEAR(centre.x() * 703.0 / size.width(), 249 + w->lblNoScreen->width() / 2, 2.0) << size.width();
        EXPECT_NEAR(centre.y() * 472.0 / size.height(), 205 + w->lblNoScreen->height() / 2, 2.0) << size.height();
    }
    viewport->resize(703, 472);
    EXPECT_EQ(w->lblNoScreen->pos(), QPoint(249, 205));
}
