#include "report/devices/ppGraphicsDevice.h"

#include "platform/graphics/Screen.h"
#include "report/publish/ppDrwCmdGraphic.h"
#include "report/publish/ppDrwCmdPage.h"

#include <gtest/gtest.h>

namespace {

class GraphicsDeviceTest : public ::testing::Test {
protected:
    void SetUp() override { plat::SetScreenPixelsPerInch(96); }
    void TearDown() override { plat::SetScreenPixelsPerInch(0); }

    // Page `number` of `count` of a 2-inch square paper with a red square in its top-left inch.
    static std::unique_ptr<TppPage> page(int32_t number, int32_t count, bool final, bool calculation)
    {
        auto result = std::make_unique<TppPage>();
        result->PrinterSetup().SetmmPaperWidth(50800);
        result->PrinterSetup().SetmmPaperHeight(50800);
        result->SetAbsolutePageNo(number);
        result->SetAbsolutePageCount(count);
        result->SetFirstPage(number == 1);
        result->SetFinal(final);
        result->SetCalculation(calculation);
        result->SetDocumentName(QStringLiteral("Strings"));
        auto shape = std::make_unique<TppDrawShape>();
        shape->SetWidth(25400);
        shape->SetHeight(25400);
        shape->Brush().color = 0x0000FF;
        shape->Pen().style = plat::Pen::psClear;
        result->AddDrawCommand(std::move(shape));
        return result;
    }
};

} // namespace

// The requested page is copied and drawn on the page image at the zoom: 2 inches at 96 pixels
// per inch and scale 1.5 is 288 pixels, the red inch 144 of them.
TEST_F(GraphicsDeviceTest, RequestedPageIsDrawnOnThePageImageAtTheZoom)
{
    TppGraphicsDevice device;
    device.SetScale(1.5);
    int rendered = 0;
    device.OnPageRendered = [&](TppGraphicsDevice *) { ++rendered; };
    auto first = page(1, 1, true, false);
    device.ReceivePage(*first);
    first.reset(); // the device draws its own copy

    EXPECT_EQ(rendered, 1);
    const QImage &image = device.GetPageImage();
    ASSERT_EQ(image.size(), QSize(288, 288));
    EXPECT_EQ(image.pixel(143, 143), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(145, 145), qRgb(255, 255, 255));
    EXPECT_EQ(device.Page().GetDrawCommandCount(), 1);
}

// Pages that only report progress draw nothing and set the status line instead.
TEST_F(GraphicsDeviceTest, MessagePagesOnlyUpdateTheStatus)
{
    TppGraphicsDevice device;
    int rendered = 0;
    device.OnPageRendered = [&](TppGraphicsDevice *) { ++rendered; };
    auto counting = page(1, 1, false, true);
    device.ReceivePage(*counting);
    EXPECT_EQ(rendered, 0);
    EXPECT_EQ(device.GetStatus(), QStringLiteral("Calculating page 1 for report Strings"));

    auto later = page(2, 2, false, true);
    device.ReceivePage(*later);
    EXPECT_EQ(rendered, 0);
    EXPECT_EQ(device.GetStatus(), QStringLiteral("Calculating page 2 for report Strings"));
}
