#include "report/preview/ppPrvDlg.h"

#include "platform/graphics/Screen.h"
#include "report/base/ppTypes.h"
#include "report/engine/ppProd.h"
#include "report/engine/ppReport.h"
#include "report/preview/ppPreview.h"
#include "report/preview/ppViewer.h"
#include "report/publish/ppDrwCmdPage.h"
#include "report/publish/ppDrwCmdText.h"
#include "support/numberedPage.h"
#include "support/pageCacheTestEnv.h"
#include "support/previewWindow.h"
#include "support/ui_recording_dialogs.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace {

using fvtest::pumpUntil;

using fvtest::PreviewProducer;

// The window's controls as one line: "F P N L page | caption | displays", a letter in upper case
// for an enabled button and lower case for a disabled one; "-" for hidden display buttons.
QString controlState(TppPreview &preview)
{
    QString state;
    for (auto [action, letter] : {std::pair{paFirst, 'f'}, std::pair{paPrior, 'p'}, std::pair{paNext, 'n'}, std::pair{paLast, 'l'}})
        state += preview.Action(action)->isEnabled() ? QChar::fromLatin1(letter).toUpper() : QChar::fromLatin1(letter);
    state += QLatin1Char(' ') + preview.PageEdit()->text() + QStringLiteral(" | ") + preview.Action(paCancel)->text() + QStringLiteral(" | ");
    state += preview.Action(paSingle)->isVisible() ? QStringLiteral("displays") : QStringLiteral("-");
    return state;
}

class PreviewTest : public fvtest::PreviewWindowTest {
protected:
    // A shown window over the producer's pages with the first batch made.
    std::unique_ptr<TppPrintPreview> window(PreviewProducer &producer, bool waitForBatch = true)
    {
        auto form = std::make_unique<TppPrintPreview>(producer.runner());
        form->SetReport(&FReport);
        form->Init();
        form->Show();
        scrollable(*form)->RequestPages();
        if (waitForBatch) {
            EXPECT_TRUE(pumpUntil([&] { return !form->Viewer()->GetBusy(); }));
        }
        pumpFor(60);
        return form;
    }
    static QString status(TppPrintPreview &form) { return form.findChild<QLabel *>(QStringLiteral("StatusPanel"))->text(); }
    // Types the page number into the page edit and accepts it, as the user does.
    static void typePage(TppPreview &preview, int32_t page)
    {
        preview.PageEdit()->setFocus();
        preview.PageEdit()->selectAll();
        QTest::keyClicks(preview.PageEdit(), QString::number(page));
        QTest::keyClick(preview.PageEdit(), Qt::Key_Return);
    }
    // Lets the busy follower and the page notices run.
    static void pumpFor(int ms)
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
};

} // namespace

// Where the user stands decides which buttons work; generating turns Close into Cancel; after a
// cancel the pages made stay reachable.
TEST_F(PreviewTest, ButtonsFollowThePageAndTheRun)
{
    const struct {
        const char *name;
        int32_t pages;
        int32_t page;
        const char *expected;
    } cases[] = {
        {"first page", 3, 1, "fpNL 1 | Close | displays"},
        {"middle page", 3, 2, "FPNL 2 | Close | displays"},
        {"last page", 3, 3, "FPnl 3 | Close | displays"},
        {"one-page report", 1, 1, "fpnl 1 | Close | displays"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        PreviewProducer producer;
        producer.pages = c.pages;
        auto form = window(producer);
        form->Viewer()->GotoPage(c.page);
        ASSERT_TRUE(pumpUntil([&] { return form->Viewer()->AbsolutePageNo() == c.page; }));
        pumpFor(60);
        EXPECT_EQ(controlState(controller(*form)), QString::fromLatin1(c.expected));
        // The status names the page on screen, not the last one made.
        EXPECT_EQ(form->findChild<QLabel *>(QStringLiteral("StatusPanel"))->text(), QStringLiteral("Page %1 of %2").arg(c.page).arg(c.pages));
        form->Close();
    }

    SCOPED_TRACE("generating, then cancelled");
    PreviewProducer slow;
    slow.pages = 400;
    slow.pageMicroseconds = 20000;
    auto form = window(slow, false);
    ASSERT_TRUE(pumpUntil([&] { return scrollable(*form)->Cache().PageCount() >= 3; }));
    pumpFor(60);
    TppPreview &preview = controller(*form);
    EXPECT_TRUE(preview.GetBusy());
    EXPECT_EQ(controlState(preview), QStringLiteral("fpNL 1 | Cancel | displays"));
    preview.Action(paCancel)->trigger();
    EXPECT_FALSE(preview.GetBusy());
    EXPECT_TRUE(preview.GetCancelled());
    EXPECT_TRUE(form->isVisible());
    const int32_t made = scrollable(*form)->Cache().PageCount();
    EXPECT_EQ(controlState(preview), QStringLiteral("fpNL 1 | Close | displays"));
    // The pages made stay reachable, and asking beyond them goes on generating.
    preview.Action(paNext)->trigger();
    ASSERT_TRUE(pumpUntil([&] { return form->Viewer()->AbsolutePageNo() == 2; }));
    preview.GotoPage(made + 5);
    ASSERT_TRUE(pumpUntil([&] { return form->Viewer()->AbsolutePageNo() == made + 5; }));
    EXPECT_FALSE(preview.GetCancelled());
}

// A run too short for the window to see it busy still ends with the status naming the page on
// screen and the page count, not the last page the run made.
TEST_F(PreviewTest, AShortRunEndsWithThePageOnScreenInTheStatus)
{
    for (int run = 0; run < 5; ++run) {
        SCOPED_TRACE(run);
        PreviewProducer producer;
        auto form = window(producer);
        EXPECT_EQ(form->Viewer()->AbsolutePageNo(), 1);
        EXPECT_EQ(form->findChild<QLabel *>(QStringLiteral("StatusPanel"))->text().toStdString(), "Page 1 of 3");
        EXPECT_EQ(controlState(controller(*form)).toStdString(), "fpNL 1 | Close | displays");
        form->Close();
    }
}

// With SinglePageOnly the page display buttons are hidden; the report's stored preview settings
// choose the device, the layout and the zoom. A window built ahead (Prepare, before the report is
// known) ends up as one built at once.
TEST_F(PreviewTest, TheReportsPreviewSettingsPrepareTheWindow)
{
    for (const bool ahead : {false, true}) {
        SCOPED_TRACE(ahead ? "built ahead" : "built at once");
        TppReport report;
        report.PreviewFormSettings().SetPageDisplay(pdContinuousTwoUp);
        report.PreviewFormSettings().SetZoomPercentage(400);
        report.PreviewFormSettings().SetWindowState(TppPreviewFormSettings::wsMinimized);
        TppPrintPreview form;
        if (ahead)
            form.Prepare();
        form.SetReport(&report);
        form.Init();
        TppPreview &preview = controller(form);
        EXPECT_EQ(form.Viewer()->GetPageDisplay(), pdContinuousTwoUp);
        EXPECT_EQ(form.Viewer()->GetZoomSetting(), zsPercentage);
        EXPECT_EQ(form.Viewer()->GetZoomPercentage(), 250);
        EXPECT_TRUE(preview.Action(paContinuousTwoUp)->isChecked());
        EXPECT_FALSE(preview.Action(paWholePage)->isChecked());
        // The modal window never opens minimised, and never smaller than a readable size.
        EXPECT_FALSE(form.windowState() & Qt::WindowMinimized);
        EXPECT_GE(form.width(), 539);
        EXPECT_GE(form.height(), 317);

        TppReport single;
        single.PreviewFormSettings().SetSinglePageOnly(true);
        TppPrintPreview singleForm;
        if (ahead)
            singleForm.Prepare();
        singleForm.SetReport(&single);
        singleForm.Init();
        EXPECT_TRUE(singleForm.Viewer()->GetSinglePageOnly());
        EXPECT_EQ(controlState(controller(singleForm)), QStringLiteral("fpnl  | Close | -"));

        // Both open at one place (the frame's) and size, whichever way they were built.
        TppPrintPreview atOnce;
        atOnce.SetReport(&single);
        atOnce.Init();
        EXPECT_EQ(singleForm.pos(), atOnce.pos());
        EXPECT_EQ(singleForm.size(), atOnce.size());
    }
}

// What is typed into the page and zoom edits, accepted with Enter.
TEST_F(PreviewTest, PageAndZoomEditsReadWhatIsTyped)
{
    PreviewProducer producer;
    producer.pages = 8;
    auto form = window(producer);
    TppPreview &preview = controller(*form);
    // From page 3 each time.
    const struct {
        const char *typed;
        int32_t page;
    } pages[] = {{"-5", 1}, {"abc", 3}, {"0", 3}, {"5", 5}, {"2147483647", 8}, {"300%", 3}};
    for (const auto &c : pages) {
        SCOPED_TRACE(c.typed);
        form->Viewer()->GotoPage(3);
        ASSERT_TRUE(pumpUntil([&] { return form->Viewer()->AbsolutePageNo() == 3; }));
        preview.PageEdit()->setFocus();
        preview.PageEdit()->setText(QString::fromLatin1(c.typed));
        QTest::keyClick(preview.PageEdit(), Qt::Key_Return);
        ASSERT_TRUE(pumpUntil([&] { return form->Viewer()->AbsolutePageNo() == c.page; }, 5000));
        pumpFor(30);
        EXPECT_EQ(preview.PageEdit()->text(), QString::number(c.page));
    }

    const struct {
        const char *typed;
        TppZoomSettingType setting;
        int32_t percentage;
    } zooms[] = {{"-5", zsWholePage, 0}, {"abc", zsWholePage, 0}, {"0", zsWholePage, 0},
                 {"300%", zsPercentage, 250}, {"2147483647", zsPercentage, 250}, {"10", zsPercentage, 25}, {"80 %", zsPercentage, 80}};
    for (const auto &c : zooms) {
        SCOPED_TRACE(c.typed);
        const int32_t before = form->Viewer()->GetCalculatedZoom();
        preview.ZoomEdit()->setFocus();
        preview.ZoomEdit()->setText(QString::fromLatin1(c.typed));
        QTest::keyClick(preview.ZoomEdit(), Qt::Key_Return);
        EXPECT_EQ(form->Viewer()->GetZoomSetting(), c.setting);
        const int32_t shown = c.percentage ? c.percentage : before;
        EXPECT_EQ(form->Viewer()->GetCalculatedZoom(), shown);
        EXPECT_EQ(preview.ZoomEdit()->text(), QStringLiteral("%1%").arg(shown));
        EXPECT_FALSE(preview.Action(paWholePage)->isChecked() && c.setting == zsPercentage);
    }
}

// The window's keys act through shortcuts, wherever the focus is in the window.
TEST_F(PreviewTest, KeysNavigateZoomAndClose)
{
    PreviewProducer producer;
    producer.pages = 6;
    auto form = window(producer);
    form->activateWindow();
    QWidget *viewer = form->Viewer();
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int32_t page;
    } keys[] = {{Qt::Key_End, Qt::NoModifier, 6},           {Qt::Key_Home, Qt::NoModifier, 1},
                {Qt::Key_PageDown, Qt::ControlModifier, 2}, {Qt::Key_PageUp, Qt::ControlModifier, 1},
                {Qt::Key_End, Qt::ControlModifier, 6},      {Qt::Key_Home, Qt::ControlModifier, 1}};
    for (const auto &k : keys) {
        SCOPED_TRACE(QKeySequence(k.key | k.modifiers).toString().toStdString());
        QTest::keyClick(viewer, k.key, k.modifiers);
        EXPECT_TRUE(pumpUntil([&] { return form->Viewer()->AbsolutePageNo() == k.page; }, 3000));
    }
    TppPreview &preview = controller(*form);
    EXPECT_TRUE(preview.KeyDown(Qt::Key_0, Qt::ControlModifier));
    EXPECT_EQ(form->Viewer()->GetZoomSetting(), zs100Percent);
    EXPECT_TRUE(preview.KeyDown(Qt::Key_Plus, Qt::NoModifier));
    EXPECT_EQ(form->Viewer()->GetZoomPercentage(), 110);
    EXPECT_TRUE(preview.KeyDown(Qt::Key_Minus, Qt::NoModifier));
    EXPECT_EQ(form->Viewer()->GetZoomPercentage(), 100);
    EXPECT_FALSE(preview.KeyDown(Qt::Key_A, Qt::NoModifier));

    bool closed = false;
    form->OnClose = [&](TppForm *) { closed = true; };
    QTest::keyClick(viewer, Qt::Key_Escape);
    EXPECT_TRUE(closed);
    EXPECT_FALSE(form->isVisible());
}

// Every image-only button says what it does, in words a screen reader can read.
TEST_F(PreviewTest, EveryButtonHasAnEnglishTip)
{
    TppPrintPreview form;
    TppPreview &preview = controller(form);
    for (int action = 0; action < ppPreviewActionCount; ++action) {
        if (action == paGoToPage)
            continue;
        SCOPED_TRACE(action);
        QAction *button = preview.Action(static_cast<TppPreviewActionType>(action));
        ASSERT_NE(button, nullptr);
        EXPECT_FALSE(button->toolTip().isEmpty());
        if (QWidget *widget = preview.ToolBar()->widgetForAction(button)) {
            EXPECT_EQ(widget->accessibleName(), button->toolTip());
        }
    }
    EXPECT_EQ(preview.Action(paSingle)->toolTip(), QStringLiteral("Single Page"));
    EXPECT_EQ(preview.Action(paContinuousTwoUp)->toolTip(), QStringLiteral("Continuous Two Up"));
}

// Closing while a batch runs stops it and closes at once; the cache leaves no file behind.
TEST_F(PreviewTest, ClosingDuringGenerationStopsItAndCloses)
{
    for (const char *how : {"Esc", "title bar", "Close button"}) {
        SCOPED_TRACE(how);
        PreviewProducer slow;
        slow.pages = 100000;
        slow.pageMicroseconds = 2000;
        {
            auto form = window(slow, false);
            ASSERT_TRUE(pumpUntil([&] { return scrollable(*form)->Cache().PageCount() >= 2; }));
            TppPreview &preview = controller(*form);
            bool closed = false;
            form->OnClose = [&](TppForm *) { closed = true; };
            QElapsedTimer timer;
            timer.start();
            if (QString::fromLatin1(how) == QLatin1String("Esc"))
                QTest::keyClick(form->Viewer(), Qt::Key_Escape);
            else if (QString::fromLatin1(how) == QLatin1String("title bar"))
                form->close();
            else
                preview.PerformPreviewAction(paClose);
            ASSERT_TRUE(pumpUntil([&] { return closed; }, 2000));
            EXPECT_LT(timer.elapsed(), 200);
            EXPECT_FALSE(form->isVisible());
            EXPECT_FALSE(form->Viewer()->GetBusy());
        }
        EXPECT_TRUE(FTemp.isEmpty());
    }
}

// The status names the page on screen with the report's page count as soon as the report has
// counted its pages, whatever pages the cache happens to hold: a long two-pass report, gone
// through by keys, buttons and typed numbers while pages are still being made.
TEST_F(PreviewTest, TheStatusNamesThePageShownWithTheReportsPageCount)
{
    for (const bool twoPass : {true, false}) {
        SCOPED_TRACE(twoPass ? "two passes" : "one pass");
        PreviewProducer slow;
        slow.pages = 1563;
        slow.twoPass = twoPass;
        slow.pageMicroseconds = 3000;
        auto form = window(slow, false);
        TppPreview &preview = controller(*form);
        ASSERT_TRUE(pumpUntil([&] { return scrollable(*form)->Cache().PageCount() >= 8; }));
        pumpFor(60);
        // Page 1 is on screen while later pages are made.
        EXPECT_TRUE(preview.GetBusy());
        EXPECT_EQ(status(*form).toStdString(), twoPass ? "Page 1 of 1563" : "Page 1");

        const struct {
            const char *how;
            std::function<void()> go;
            int32_t page;
        } steps[] = {
            {"End", [&] { QTest::keyClick(form->Viewer(), Qt::Key_End); }, 1563},
            {"Home", [&] { QTest::keyClick(form->Viewer(), Qt::Key_Home); }, 1},
            {"typed 7", [&] { typePage(preview, 7); }, 7},
            {"Next", [&] { preview.Action(paNext)->trigger(); }, 8},
            {"typed 900", [&] { typePage(preview, 900); }, 900},
            {"Prior", [&] { preview.Action(paPrior)->trigger(); }, 899},
        };
        for (const auto &step : steps) {
            SCOPED_TRACE(step.how);
            step.go();
            ASSERT_TRUE(pumpUntil([&] { return form->Viewer()->AbsolutePageNo() == step.page; }, 30000));
            pumpFor(60);
            EXPECT_EQ(status(*form).toStdString(), QStringLiteral("Page %1 of 1563").arg(step.page).toStdString());
            EXPECT_EQ(form->Viewer()->GetStatus().toStdString(), status(*form).toStdString());
        }
        form->Close();
    }
}

// Cancel ends every wait: the page asked for before it is no longer waited for, the pages made
// stay reachable by buttons, keys and typed numbers, and no batch starts again by itself, also
// when a later batch the user asked for ends.
TEST_F(PreviewTest, AfterCancelTheViewerMovesAndNothingGeneratesByItself)
{
    PreviewProducer slow;
    slow.pages = 5000;
    slow.pageMicroseconds = 5000;
    auto form = window(slow, false);
    TppPreview &preview = controller(*form);
    ASSERT_TRUE(pumpUntil([&] { return scrollable(*form)->Cache().PageCount() >= 5; }));
    // The last page is asked for; the report is far from it when the user cancels.
    QTest::keyClick(form->Viewer(), Qt::Key_End);
    pumpFor(60);
    ASSERT_TRUE(preview.GetBusy());
    QTest::mouseClick(preview.ToolBar()->widgetForAction(preview.Action(paCancel)), Qt::LeftButton);
    EXPECT_FALSE(preview.GetBusy());
    EXPECT_TRUE(form->isVisible());
    const int32_t made = scrollable(*form)->Cache().PageCount();
    ASSERT_GE(made, 5);

    const struct {
        const char *how;
        std::function<void()> go;
        int32_t page;
    } steps[] = {
        {"Home", [&] { QTest::keyClick(form->Viewer(), Qt::Key_Home); }, 1},
        {"typed 4", [&] { typePage(preview, 4); }, 4},
        {"First", [&] { preview.Action(paFirst)->trigger(); }, 1},
        {"Next", [&] { preview.Action(paNext)->trigger(); }, 2},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.how);
        step.go();
        EXPECT_TRUE(pumpUntil([&] { return form->Viewer()->AbsolutePageNo() == step.page; }, 2000));
    }
    pumpFor(200);
    EXPECT_FALSE(preview.GetBusy());
    EXPECT_EQ(scrollable(*form)->Cache().PageCount(), made);

    // A page beyond them is made when asked for; once the screen has the pages near it, the run
    // rests again instead of going on to the last page asked for before the cancel.
    form->Viewer()->SetPageIncrement(10);
    typePage(preview, made + 3);
    ASSERT_TRUE(pumpUntil([&] { return form->Viewer()->AbsolutePageNo() == made + 3; }, 10000));
    ASSERT_TRUE(pumpUntil([&] { return !preview.GetBusy(); }, 10000));
    pumpFor(300);
    ASSERT_TRUE(pumpUntil([&] { return !preview.GetBusy(); }, 10000));
    pumpFor(300);
    EXPECT_FALSE(preview.GetBusy());
    EXPECT_EQ(form->Viewer()->AbsolutePageNo(), made + 3);
    EXPECT_LT(scrollable(*form)->Cache().PageCount(), made + 50);
}

// Until the first page is on screen there is nowhere to go: the four navigation buttons stay
// disabled while the report is still on its way to page 1.
TEST_F(PreviewTest, BeforeTheFirstPageNoNavigationButtonWorks)
{
    PreviewProducer slow;
    slow.pages = 50;
    slow.pageMicroseconds = 400000;
    auto form = window(slow, false);
    TppPreview &preview = controller(*form);
    pumpFor(100);
    ASSERT_EQ(scrollable(*form)->Cache().PageCount(), 0);
    EXPECT_TRUE(preview.GetBusy());
    EXPECT_EQ(controlState(preview).toStdString(), "fpnl  | Cancel | displays");
    ASSERT_TRUE(pumpUntil([&] { return scrollable(*form)->Cache().PageCount() >= 1; }));
    pumpFor(60);
    EXPECT_EQ(controlState(preview).toStdString(), "fpNL 1 | Cancel | displays");
    form->Close();
}

// The Cancel / Close button acts as it read when it was pressed: a Cancel pressed just before
// the run ends does not close the window, and a click landing just after it turned to Close is
// not taken for a Close; once the caption has stood a moment, Close closes.
TEST_F(PreviewTest, TheCancelButtonDoesWhatItReadWhenPressed)
{
    PreviewProducer slow;
    slow.pages = 3;
    slow.pageMicroseconds = 250000;
    auto form = window(slow, false);
    TppPreview &preview = controller(*form);
    bool closed = false;
    form->OnClose = [&](TppForm *) { closed = true; };
    QWidget *button = preview.ToolBar()->widgetForAction(preview.Action(paCancel));
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(pumpUntil([&] { return scrollable(*form)->Cache().PageCount() >= 1; }));
    pumpFor(60);
    ASSERT_EQ(preview.Action(paCancel)->text(), QStringLiteral("Cancel"));

    QTest::mousePress(button, Qt::LeftButton);
    ASSERT_TRUE(pumpUntil([&] { return preview.Action(paCancel)->text() == QStringLiteral("Close"); }));
    QTest::mouseRelease(button, Qt::LeftButton);
    pumpFor(100);
    EXPECT_FALSE(closed);
    EXPECT_TRUE(form->isVisible());

    // The run ends under a click that lands at once: the click is not a Close.
    form->Viewer()->RegenerateReport();
    ASSERT_TRUE(pumpUntil([&] { return preview.Action(paCancel)->text() == QStringLiteral("Cancel"); }));
    ASSERT_TRUE(pumpUntil([&] { return preview.Action(paCancel)->text() == QStringLiteral("Close"); }));
    QTest::mouseClick(button, Qt::LeftButton);
    pumpFor(100);
    EXPECT_FALSE(closed);

    pumpFor(500);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_TRUE(pumpUntil([&] { return closed; }, 2000));
}

// A run that fails before its first page leaves a window with nothing in it: the error is told in
// the user's words, without the program's own names, and only Close is left to press.
TEST_F(PreviewTest, AWindowWithoutPagesOffersOnlyClose)
{
    fvtest::RecordingDialogs dialogs;
    PreviewProducer failing;
    failing.failAt = 1;
    auto form = window(failing);
    TppPreview &preview = controller(*form);
    pumpFor(60);
    const QStringList errors = dialogs.texts(fvtest::RecordingDialogs::Kind::Error);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors[0].toStdString(), "Cannot generate report.\n\nno such table: fvIDE (fvLang.mdb)");

    EXPECT_EQ(controlState(preview).toStdString(), "fpnl  | Close | displays");
    for (int action = 0; action < ppPreviewActionCount; ++action) {
        SCOPED_TRACE(action);
        QAction *button = preview.Action(static_cast<TppPreviewActionType>(action));
        if (button && button->isVisible() && action != paCancel && action != paClose) {
            EXPECT_FALSE(button->isEnabled());
        }
    }
    EXPECT_FALSE(preview.PageEdit()->isEnabled());
    EXPECT_FALSE(preview.ZoomEdit()->isEnabled());
    EXPECT_TRUE(preview.Action(paClose)->isEnabled());

    // A run that fails later keeps its pages, and everything that works on them.
    fvtest::RecordingDialogs later;
    PreviewProducer partly;
    partly.pages = 10;
    partly.failAt = 4;
    auto withPages = window(partly);
    TppPreview &other = controller(*withPages);
    pumpFor(60);
    EXPECT_EQ(later.texts(fvtest::RecordingDialogs::Kind::Error).size(), 1);
    EXPECT_EQ(controlState(other).toStdString(), "fpNL 1 | Close | displays");
    EXPECT_TRUE(other.Action(paPrint)->isEnabled());
    EXPECT_TRUE(other.PageEdit()->isEnabled());
}
