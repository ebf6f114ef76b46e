#include "report/preview/ppThumbnailPanel.h"

#include "report/devices/ppThumbnails.h"
#include "support/previewWindow.h"

#include <QAction>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using fvtest::PreviewProducer;
using fvtest::pumpUntil;

class ThumbnailPanelTest : public fvtest::PreviewWindowTest {};

// Off by default; once shown, only the pages in view are drawn, a click goes to a page, and the
// current page is marked as the viewer moves.
TEST_F(ThumbnailPanelTest, DrawsThePagesInViewAndFollowsTheViewer)
{
    PreviewProducer producer;
    producer.pages = 200;
    auto form = std::make_unique<TppPrintPreview>(producer.runner());
    form->SetReport(&FReport);
    form->Init();
    form->resize(700, 600);
    form->Show();
    scrollable(*form)->RequestPages();
    ASSERT_TRUE(pumpUntil([&] { return !form->Viewer()->GetBusy() && form->Viewer()->AbsolutePageNo() == 1; }));
    TppPreview &preview = controller(*form);
    TppThumbnailPanel *panel = preview.Thumbnails();
    EXPECT_FALSE(panel->isVisible());
    EXPECT_FALSE(preview.Action(paThumbnails)->isChecked());

    preview.PerformPreviewAction(paThumbnails);
    ASSERT_TRUE(panel->isVisible());
    EXPECT_TRUE(preview.Action(paThumbnails)->isChecked());
    EXPECT_EQ(panel->width(), TppThumbnailPanel::PanelWidth);
    ASSERT_TRUE(pumpUntil([&] { return !panel->Maker()->Thumbnail(1).isNull() && !panel->Maker()->Thumbnail(2).isNull(); }));
    EXPECT_EQ(panel->count(), 100);
    // A handful in view, not the pages made.
    fvtest::pumpUntil([] { return false; }, 200);
    EXPECT_LE(panel->Maker()->DrawnCount(), 12);
    const QImage first = panel->Maker()->Thumbnail(1);
    EXPECT_EQ(first.width(), panel->Maker()->Width());
    EXPECT_NEAR(double(first.height()) / first.width(), 297.0 / 210.0, 0.03);

    // A click on the third goes to page 3, and the strip marks it.
    const QRect third = panel->visualItemRect(panel->item(2));
    QTest::mouseClick(panel->viewport(), Qt::LeftButton, {}, third.center());
    EXPECT_EQ(form->Viewer()->AbsolutePageNo(), 3);
    EXPECT_EQ(panel->currentRow(), 2);

    // Going to page 90 scrolls the strip there and draws what comes into view.
    form->Viewer()->GotoPage(90);
    ASSERT_TRUE(pumpUntil([&] { return panel->currentRow() == 89; }));
    ASSERT_TRUE(pumpUntil([&] { return !panel->Maker()->Thumbnail(90).isNull(); }));
    EXPECT_TRUE(panel->Maker()->Thumbnail(50).isNull());

    preview.PerformPreviewAction(paThumbnails);
    EXPECT_FALSE(panel->isVisible());
    form->Close();
}

} // namespace
