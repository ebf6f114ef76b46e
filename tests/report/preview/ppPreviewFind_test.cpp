#include "report/preview/ppPreviewFind.h"

#include "report/devices/ppTextSearch.h"
#include "report/engine/ppReport.h"
#include "support/previewWindow.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using fvtest::PreviewProducer;
using fvtest::pumpUntil;

class PreviewFindTest : public fvtest::PreviewWindowTest {
protected:
    // A shown window over the producer's pages, made five at a time.
    std::unique_ptr<TppPrintPreview> window(PreviewProducer &producer, TppProducer &report)
    {
        auto form = std::make_unique<TppPrintPreview>(producer.runner());
        form->SetReport(&report);
        form->Init();
        form->Viewer()->SetPageIncrement(5);
        form->Show();
        scrollable(*form)->RequestPages();
        EXPECT_TRUE(pumpUntil([&] { return !form->Viewer()->GetBusy() && form->Viewer()->AbsolutePageNo() == 1; }));
        return form;
    }
    static QString count(TppPrintPreview &form) { return form.findChild<QLabel *>(QStringLiteral("FindCount"))->text(); }
    // The pixels of the viewer's image marked as the current hit.
    static int currentMarkPixels(TppPrintPreview &form)
    {
        const QImage image = form.Viewer()->ScreenDevice()->PageImage().convertToFormat(QImage::Format_RGB32);
        int pixels = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                pixels += image.pixel(x, y) == qRgb(255, 150, 50);
        return pixels;
    }
};

// The user's path: Ctrl+F, a text, Enter, F3 and Shift+F3 across pages made and not made yet,
// Esc; the count grows while pages are made and is final after.
TEST_F(PreviewFindTest, KeysFindTheHitsAcrossPagesAndTheCountBecomesFinal)
{
    PreviewProducer producer;
    producer.pages = 50;
    producer.pageMicroseconds = 3000;
    auto form = window(producer, FReport);
    TppPreview &preview = controller(*form);
    QAction *findButton = preview.Action(paTextSearch);
    ASSERT_TRUE(findButton->isVisible());
    EXPECT_EQ(findButton->toolTip(), QStringLiteral("Show the Find Text Toolbar"));

    QTest::keyClick(form.get(), Qt::Key_F, Qt::ControlModifier);
    QLineEdit *edit = preview.Find().Edit();
    ASSERT_TRUE(preview.Find().BarVisible());
    EXPECT_TRUE(edit->hasFocus());
    EXPECT_TRUE(findButton->isChecked());
    EXPECT_EQ(findButton->toolTip(), QStringLiteral("Hide the Find Text Toolbar"));

    // "page 4" is on page 4 and on pages 40 to 49, which are not made yet.
    QTest::keyClicks(edit, QStringLiteral("PAGE 4"));
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(form->Viewer()->AbsolutePageNo(), 4);
    EXPECT_TRUE(count(*form).startsWith(QStringLiteral("hit 1 of 1"))) << count(*form).toStdString();
    EXPECT_GT(currentMarkPixels(*form), 20);
    ASSERT_TRUE(pumpUntil([&] { return preview.Find().Search()->Final(); }));
    EXPECT_EQ(count(*form), QStringLiteral("hit 1 of 11"));

    QTest::keyClick(form.get(), Qt::Key_F3);
    EXPECT_EQ(form->Viewer()->AbsolutePageNo(), 40);
    EXPECT_EQ(count(*form), QStringLiteral("hit 2 of 11"));
    QTest::keyClick(edit, Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(form->Viewer()->AbsolutePageNo(), 4);
    QTest::keyClick(form.get(), Qt::Key_F3, Qt::ShiftModifier);
    EXPECT_EQ(form->Viewer()->AbsolutePageNo(), 49); // wrapped
    EXPECT_EQ(count(*form), QStringLiteral("hit 11 of 11"));

    // Esc in the bar hides the bar, not the window; the marks go with it.
    QTest::keyClick(edit, Qt::Key_Escape);
    EXPECT_FALSE(preview.Find().BarVisible());
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(currentMarkPixels(*form), 0);
    form->Close();
}

TEST_F(PreviewFindTest, CancelStopsTheSearchAtThePagesMadeAndReleasesTheFindButton)
{
    PreviewProducer producer;
    producer.pages = 400;
    producer.pageMicroseconds = 20000;
    auto form = window(producer, FReport);
    TppPreview &preview = controller(*form);
    preview.PerformPreviewAction(paTextSearch);
    QTest::keyClicks(preview.Find().Edit(), QStringLiteral("page 399"));
    QTest::keyClick(preview.Find().Edit(), Qt::Key_Return);
    ASSERT_TRUE(pumpUntil([&] { return form->Viewer()->GetBusy(); }));
    preview.PerformPreviewAction(paCancel);
    EXPECT_FALSE(preview.Find().BarVisible());
    EXPECT_FALSE(preview.Action(paTextSearch)->isEnabled());
    EXPECT_FALSE(preview.Action(paTextSearch)->isChecked());
    const int32_t made = scrollable(*form)->Cache().PageCount();
    pumpUntil([] { return false; }, 300);
    EXPECT_EQ(scrollable(*form)->Cache().PageCount(), made);
    EXPECT_FALSE(preview.Find().Search()->Final());
    form->Close();
}

// A report whose text-search settings turn search off has no find; the default text shows in
// the empty box of one that offers it.
TEST_F(PreviewFindTest, FollowsTheReportsTextSearchSettings)
{
    for (bool enabled : {false, true}) {
        SCOPED_TRACE(enabled);
        TppReport report;
        report.TextSearchSettings().Enabled = enabled;
        report.TextSearchSettings().DefaultString = QStringLiteral("<SearchText>");
        PreviewProducer producer;
        auto form = window(producer, report);
        TppPreview &preview = controller(*form);
        EXPECT_EQ(preview.Action(paTextSearch)->isVisible(), enabled);
        QTest::keyClick(form.get(), Qt::Key_F, Qt::ControlModifier);
        EXPECT_EQ(preview.Find().BarVisible(), enabled);
        EXPECT_EQ(preview.Find().Edit()->placeholderText(), QStringLiteral("<SearchText>"));
        form->Close();
    }
}

} // namespace
