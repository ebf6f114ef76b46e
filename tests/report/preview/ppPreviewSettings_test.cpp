/*
 * Tests that the preview window stores the user's last zoom, page display, thumbnail strip and
 * window place in a shared settings file, and restores them in the next window. The fixture points
 * the settings file at a fresh temporary ini before each test and seeds it with the program's own
 * sections, which every save must keep. The report's own preview settings override stored values,
 * and stored values that cannot be read are ignored.
 */
#include "report/preview/ppPreviewSettings.h"

#include "report/engine/ppReport.h"
#include "report/preview/ppThumbnailPanel.h"
#include "support/previewWindow.h"

#include <QAction>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using fvtest::PreviewProducer;
using fvtest::pumpUntil;

class PreviewSettingsTest : public fvtest::PreviewWindowTest {
protected:
    void SetUp() override
    {
        PreviewWindowTest::SetUp();
        ASSERT_TRUE(FDir.isValid());
        FIni = FDir.filePath(QStringLiteral("fvLang.ini"));
        // The program's own state shares the file.
        writeIni("[Form Position]\nLeft=5\nTop=6\n\n[State]\nLanguage=lgGerman\n");
        // The redirect must be in place before any window is built, or the window reads and writes
        // the real settings file.
        ppSetPreviewSettingsFile(FIni);
    }
    void TearDown() override
    {
        // Clears the redirect before the base teardown, while FDir still exists.
        ppSetPreviewSettingsFile(QString());
        PreviewWindowTest::TearDown();
    }
    void writeIni(const QByteArray &text)
    {
        QFile file(FIni);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    }
    QString ini() const
    {
        QFile file(FIni);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    // Builds and shows a preview over the report, asks for pages, and waits until the run is idle
    // on page 1, so every later check sees a settled window.
    std::unique_ptr<TppPrintPreview> window(PreviewProducer &producer, TppProducer &report)
    {
        auto form = std::make_unique<TppPrintPreview>(producer.runner());
        form->SetReport(&report);
        form->Init();
        form->Show();
        scrollable(*form)->RequestPages();
        // EXPECT rather than ASSERT, because a gtest ASSERT can only be used in a function
        // returning void.
        EXPECT_TRUE(pumpUntil([&] { return !form->Viewer()->GetBusy() && form->Viewer()->AbsolutePageNo() == 1; }));
        return form;
    }

    QTemporaryDir FDir;
    QString FIni;
};

TEST_F(PreviewSettingsTest, TheLastChoicesComeBackAndTheProgramsOwnStateStays)
{
    PreviewProducer producer;
    producer.pages = 5;
    {
        auto form = window(producer, FReport);
        TppPreview &preview = controller(*form);
        preview.ZoomToPercentage(150);
        preview.PerformPreviewAction(paContinuousTwoUp);
        preview.PerformPreviewAction(paThumbnails);
        form->setGeometry(QRect(60, 70, 700, 520));
        // The window is closed and gone before the ini is read, so the choices it saves on closing
        // are in the file.
        form->Close();
        ASSERT_TRUE(pumpUntil([&] { return !form->isVisible(); }));
    }
    const QString stored = ini();
    // The preview's keys are added after the existing sections, which are kept byte for byte.
    EXPECT_TRUE(stored.startsWith(QStringLiteral("[Form Position]\nLeft=5\nTop=6\n\n[State]\nLanguage=lgGerman\n"))) << stored.toStdString();
    EXPECT_TRUE(stored.contains(QStringLiteral("Page Display=pdContinuousTwoUp"))) << stored.toStdString();

    auto form = window(producer, FReport);
    EXPECT_EQ(form->Viewer()->GetZoomSetting(), zsPercentage);
    EXPECT_EQ(form->Viewer()->GetZoomPercentage(), 150);
    EXPECT_EQ(form->Viewer()->GetPageDisplay(), pdContinuousTwoUp);
    EXPECT_TRUE(controller(*form).Thumbnails()->isVisible());
    EXPECT_TRUE(controller(*form).Action(paThumbnails)->isChecked());
    EXPECT_EQ(form->geometry().size(), QSize(700, 520));
    EXPECT_EQ(form->geometry().topLeft(), QPoint(60, 70));
    form->Close();
}

// What the report sets itself wins; what it leaves at the default is the user's; a value that
// cannot be read is passed over.
TEST_F(PreviewSettingsTest, TheReportsOwnSettingsKeepPrecedence)
{
    // Pages Strip=1 turns the thumbnails on in both cases, since the report does not set them.
    writeIni("[Preview]\nZoom=zs100Percent\nPage Display=pdContinuous\nPages Strip=1\n");
    const struct {
        const char *name;
        TppPageDisplayType reportDisplay;
        TppZoomSettingType reportZoom;
        TppPageDisplayType display;
        TppZoomSettingType zoom;
    } cases[] = {
        {"report at its defaults", pdSingle, zsWholePage, pdContinuous, zs100Percent},
        {"report sets both", pdTwoUp, zsPageWidth, pdTwoUp, zsPageWidth},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TppReport report;
        report.PreviewFormSettings().SetPageDisplay(c.reportDisplay);
        report.PreviewFormSettings().SetZoomSetting(c.reportZoom);
        PreviewProducer producer;
        auto form = window(producer, report);
        EXPECT_EQ(form->Viewer()->GetPageDisplay(), c.display);
        EXPECT_EQ(form->Viewer()->GetZoomSetting(), c.zoom);
        EXPECT_TRUE(controller(*form).Thumbnails()->isVisible());
        form->Close();
        pumpUntil([&] { return !form->isVisible(); });
        // Each case's closing window can save its own choices, so the file is reset before the
        // next case.
        writeIni("[Preview]\nZoom=zs100Percent\nPage Display=pdContinuous\nPages Strip=1\n");
    }

    // An unknown zoom name, a number where a display name belongs, a non-boolean strip flag and a
    // negative width are each dropped: empty optionals, a false strip and an empty place.
    writeIni("[Preview]\nZoom=bogus\nPage Display=7\nPages Strip=x\nWidth=-4\n");
    const TppPreviewUserSettings read = ppReadPreviewSettings();
    EXPECT_FALSE(read.ZoomSetting.has_value());
    EXPECT_FALSE(read.PageDisplay.has_value());
    EXPECT_FALSE(read.PagesStrip);
    EXPECT_TRUE(read.Place.isEmpty());
}

} // namespace
