// The preview window's layouts, zoom and size, driven as a user drives them: buttons clicked, page
// numbers typed, keys and the wheel, on a report still being generated.
#include "report/preview/ppPrvDlg.h"

#include "platform/graphics/Screen.h"
#include "report/engine/ppProd.h"
#include "report/preview/ppPreview.h"
#include "report/preview/ppViewer.h"
#include "report/publish/ppDrwCmdPage.h"
#include "support/numberedPage.h"
#include "support/pageCacheTestEnv.h"
#include "support/previewWindow.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QScrollBar>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

using fvtest::pumpUntil;

// A report of 400 pages made on the worker a few milliseconds each: long enough to be still
// generating while the user moves about in it.
struct LongReport : fvtest::PreviewProducer {
    LongReport()
    {
        pages = 400;
        pageMicroseconds = 3000;
    }
};

class PreviewLayoutTest : public fvtest::PreviewWindowTest {
protected:
    // The window shown at `size` over the report, page 1 on screen and more pages on the way.
    std::unique_ptr<TppPrintPreview> window(LongReport &report, QSize size = QSize(900, 700))
    {
        auto form = std::make_unique<TppPrintPreview>(report.runner());
        form->SetReport(&FReport);
        form->Init();
        form->resize(size);
        form->Show();
        form->activateWindow();
        scrollable(*form)->RequestPages();
        EXPECT_TRUE(pumpUntil([&] { return scrollable(*form)->Cache().PageCount() >= 1; }));
        settle(*form);
        return form;
    }
    // What the screen does between two actions of the user: events served, the viewer painted.
    static void settle(TppPrintPreview &form)
    {
        for (int round = 0; round < 3; ++round) {
            QTest::qWait(15);
            form.Viewer()->viewport()->repaint();
        }
    }
    static void click(TppPrintPreview &form, TppPreviewActionType action)
    {
        TppPreview &preview = controller(form);
        QTest::mouseClick(preview.ToolBar()->widgetForAction(preview.Action(action)), Qt::LeftButton);
        settle(form);
    }
    static void type(TppPrintPreview &form, QLineEdit *edit, const QString &text)
    {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Return);
        settle(form);
    }
    static void wheel(TppPrintPreview &form, int delta, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QWidget *viewport = form.Viewer()->viewport();
        const QPointF at(100, 100);
        QWheelEvent event(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, modifiers,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(viewport, &event);
        settle(form);
    }
    // Once the page has come: the window names it as the page it stands on (viewer and page box),
    // and it is on screen.
    static void expectStandsOn(TppPrintPreview &form, int32_t page)
    {
        pumpUntil([&] { return form.Viewer()->AbsolutePageNo() == page && scrollable(form)->GetPendingPageNo() == 0; }, 10000);
        settle(form);
        EXPECT_EQ(form.Viewer()->AbsolutePageNo(), page);
        EXPECT_EQ(controller(form).PageEdit()->text(), QString::number(page));
        const std::vector<int32_t> &shown = scrollable(form)->ScreenInfo().Pages;
        EXPECT_NE(std::find(shown.begin(), shown.end(), page), shown.end()) << "page " << page << " is not on screen";
    }
};

TppPreviewActionType buttonOf(TppPageDisplayType display)
{
    switch (display) {
    case pdSingle:
        return paSingle;
    case pdTwoUp:
        return paTwoUp;
    case pdContinuous:
        return paContinuous;
    case pdContinuousTwoUp:
        return paContinuousTwoUp;
    }
    return paSingle;
}

} // namespace

// In every layout the page the user goes to is the one the window stands on, even with the foot
// of the page before it showing above; Next, Prior and Ctrl+PgDn go on from it.
TEST_F(PreviewLayoutTest, TheLayoutStandsOnThePageGoneToAndStepsFromIt)
{
    const struct {
        TppPageDisplayType display;
        int32_t step;
    } layouts[] = {{pdContinuous, 1}, {pdContinuousTwoUp, 2}, {pdSingle, 1}, {pdTwoUp, 2}};
    for (const auto &layout : layouts) {
        SCOPED_TRACE(testing::Message() << "display " << layout.display);
        LongReport report;
        auto form = window(report);
        click(*form, buttonOf(layout.display));
        ASSERT_EQ(form->Viewer()->GetPageDisplay(), layout.display);
        QLineEdit *pageBox = controller(*form).PageEdit();

        type(*form, pageBox, QStringLiteral("2"));
        expectStandsOn(*form, 2);
        QTest::keyClick(form->Viewer(), Qt::Key_PageDown, Qt::ControlModifier);
        expectStandsOn(*form, 2 + layout.step);
        click(*form, paNext);
        expectStandsOn(*form, 2 + 2 * layout.step);
        click(*form, paPrior);
        expectStandsOn(*form, 2 + layout.step);
        type(*form, pageBox, QStringLiteral("20"));
        expectStandsOn(*form, 20);
        QTest::keyClick(form->Viewer(), Qt::Key_PageUp, Qt::ControlModifier);
        expectStandsOn(*form, 20 - layout.step);
    }
}

// Switching layouts keeps the page; the last page is the one stood on even where the screen shows
// the pages before it too (a small zoom).
TEST_F(PreviewLayoutTest, SwitchingLayoutsKeepsThePageAndLastStandsOnTheLastPage)
{
    LongReport report;
    auto form = window(report);
    type(*form, controller(*form).PageEdit(), QStringLiteral("7"));
    expectStandsOn(*form, 7);
    for (TppPageDisplayType display : {pdContinuous, pdContinuousTwoUp, pdTwoUp, pdSingle, pdContinuous}) {
        SCOPED_TRACE(testing::Message() << "display " << display);
        click(*form, buttonOf(display));
        expectStandsOn(*form, 7);
    }
    for (TppPageDisplayType display : {pdContinuous, pdContinuousTwoUp}) {
        SCOPED_TRACE(testing::Message() << "last page, display " << display);
        click(*form, buttonOf(display));
        type(*form, controller(*form).ZoomEdit(), QStringLiteral("25"));
        QTest::keyClick(form->Viewer(), Qt::Key_End);
        expectStandsOn(*form, report.pages);
        EXPECT_GT(scrollable(*form)->ScreenInfo().Pages.size(), 2u) << "the screen shows more than the last page";
        QTest::keyClick(form->Viewer(), Qt::Key_Home);
        expectStandsOn(*form, 1);
    }
}

// At Whole Page a page shown on its own fills the window without anything to scroll, whatever the
// window's size; PgDn and the wheel then turn the page, PgUp and the wheel back turn it back.
TEST_F(PreviewLayoutTest, AtWholePageNothingScrollsAndPageDownAndTheWheelTurnThePage)
{
    LongReport report;
    auto form = window(report);
    TppViewer *viewer = form->Viewer();
    ASSERT_EQ(viewer->GetZoomSetting(), zsWholePage);
    for (int height = 520; height <= 760; height += 11) {
        SCOPED_TRACE(testing::Message() << "window height " << height);
        form->resize(900, height);
        settle(*form);
        EXPECT_EQ(viewer->verticalScrollBar()->maximum(), 0);
        EXPECT_EQ(viewer->horizontalScrollBar()->maximum(), 0);
    }
    QTest::keyClick(viewer, Qt::Key_PageDown);
    expectStandsOn(*form, 2);
    wheel(*form, -120);
    expectStandsOn(*form, 3);
    // A touchpad's small steps add up to one turn.
    for (int i = 0; i < 4; ++i)
        wheel(*form, -30);
    expectStandsOn(*form, 4);
    wheel(*form, 120);
    expectStandsOn(*form, 3);
    QTest::keyClick(viewer, Qt::Key_PageUp);
    expectStandsOn(*form, 2);
}

// The zoom box shows the zoom the page is drawn at, also after Ctrl+wheel and after the window
// is resized at Whole Page or Page Width; the zoom buttons follow.
TEST_F(PreviewLayoutTest, TheZoomBoxFollowsTheZoomDrawn)
{
    LongReport report;
    auto form = window(report);
    TppPreview &preview = controller(*form);
    TppViewer *viewer = form->Viewer();
    const auto expectBoxShowsZoom = [&] {
        EXPECT_EQ(preview.ZoomEdit()->text(), QStringLiteral("%1%").arg(viewer->GetCalculatedZoom()));
    };
    for (TppPreviewActionType fit : {paWholePage, paPageWidth}) {
        SCOPED_TRACE(testing::Message() << "action " << fit);
        click(*form, fit);
        expectBoxShowsZoom();
        std::vector<int32_t> zooms;
        for (QSize size : {QSize(700, 520), QSize(1200, 950)}) {
            form->resize(size);
            settle(*form);
            expectBoxShowsZoom();
            zooms.push_back(viewer->GetCalculatedZoom());
        }
        EXPECT_NE(zooms.front(), zooms.back());
        EXPECT_TRUE(preview.Action(fit)->isChecked());
    }
    const int32_t before = viewer->GetCalculatedZoom();
    wheel(*form, 120, Qt::ControlModifier);
    EXPECT_EQ(viewer->GetCalculatedZoom(), before + 10);
    expectBoxShowsZoom();
    EXPECT_FALSE(preview.Action(paPageWidth)->isChecked());
}

// Zooming keeps the page the window stands on, in a layout of one sheet as in one of single pages:
// the wheel, the zoom buttons, a typed zoom and a resize.
TEST_F(PreviewLayoutTest, ZoomingKeepsThePage)
{
    for (TppPageDisplayType display : {pdContinuous, pdContinuousTwoUp, pdSingle}) {
        SCOPED_TRACE(testing::Message() << "display " << display);
        LongReport report;
        auto form = window(report);
        click(*form, buttonOf(display));
        type(*form, controller(*form).PageEdit(), QStringLiteral("50"));
        expectStandsOn(*form, 50);
        wheel(*form, 120, Qt::ControlModifier);
        expectStandsOn(*form, 50);
        wheel(*form, -240, Qt::ControlModifier);
        expectStandsOn(*form, 50);
        click(*form, paPageWidth);
        expectStandsOn(*form, 50);
        type(*form, controller(*form).ZoomEdit(), QStringLiteral("30"));
        expectStandsOn(*form, 50);
        click(*form, paWholePage);
        expectStandsOn(*form, 50);
        form->resize(1100, 600);
        settle(*form);
        expectStandsOn(*form, 50);
    }
}

// However far the window is shrunk, every button of the tool bar stays on it (also while Cancel
// shows), with the status bar and a strip of the page below.
TEST_F(PreviewLayoutTest, TheWindowKeepsTheWholeToolBar)
{
    LongReport report;
    auto form = window(report);
    TppPreview &preview = controller(*form);
    const auto expectWholeToolBar = [&] {
        form->resize(60, 40);
        settle(*form);
        for (QAction *action : preview.ToolBar()->actions()) {
            if (!action->isVisible() || action->isSeparator())
                continue;
            SCOPED_TRACE(action->objectName().toStdString());
            QWidget *button = preview.ToolBar()->widgetForAction(action);
            ASSERT_NE(button, nullptr);
            EXPECT_TRUE(button->isVisible());
            EXPECT_TRUE(preview.ToolBar()->rect().contains(button->geometry()));
        }
        EXPECT_GE(form->Viewer()->height(), 100);
        EXPECT_TRUE(preview.GetStatusBar()->isVisible());
    };
    ASSERT_TRUE(preview.GetBusy());
    {
        SCOPED_TRACE("generating");
        expectWholeToolBar();
    }
    ASSERT_TRUE(pumpUntil([&] { return !preview.GetBusy(); }));
    {
        SCOPED_TRACE("idle");
        expectWholeToolBar();
    }
}
