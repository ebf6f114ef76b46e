/*
 * Drives saving from the preview window: PDF page ranges, refused saves, pictures compared with
 * the screen's drawing, the save dialog, and e-mail through a mail helper. Each test builds a
 * window over a PreviewProducer whose pages are made five at a time. save passes a TppSaveRequest
 * to TppPreview::Save and pumps events until OnSaved reports an empty string or an error. Output
 * goes to a temporary folder that outFiles lists, hidden entries included, so leftovers show up.
 * RecordingDialogs records the message boxes and answers the yes/no questions, and pdfinfo and
 * pdftotext read the PDFs back.
 */
#include "report/preview/ppPreviewSave.h"

#include "report/preview/ppPreviewSaveDialog.h"
#include "support/previewWindow.h"
#include "support/ui_recording_dialogs.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using fvtest::PreviewProducer;
using fvtest::pumpUntil;

// Runs a program and answers its standard output.
QString run(const QString &program, const QStringList &arguments)
{
    // Waits up to 30 seconds; a timeout or a nonzero exit gives an angle-bracketed text with the
    // program's stderr, which then fails the callers' contains checks.
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return QStringLiteral("<%1 failed: %2>").arg(program, QString::fromLocal8Bit(process.readAllStandardError()));
    return QString::fromUtf8(process.readAllStandardOutput());
}

class PreviewSaveTest : public fvtest::PreviewWindowTest {
protected:
    void SetUp() override
    {
        PreviewWindowTest::SetUp();
        // If the temporary folder could not be made, every test stops here.
        ASSERT_TRUE(FOut.isValid());
    }
    // A shown window over the producer's pages, made five at a time.
    std::unique_ptr<TppPrintPreview> window(PreviewProducer &producer)
    {
        auto form = std::make_unique<TppPrintPreview>(producer.runner());
        form->SetReport(&FReport);
        form->Init();
        // Five pages per increment leave later pages unmade when a test starts, which the
        // page-range test relies on.
        form->Viewer()->SetPageIncrement(5);
        form->Show();
        scrollable(*form)->RequestPages();
        EXPECT_TRUE(pumpUntil([&] { return !form->Viewer()->GetBusy() && form->Viewer()->AbsolutePageNo() == 1; }));
        return form;
    }
    // Saves through the window and answers the outcome ("" when written).
    QString save(TppPrintPreview &form, const TppSaveRequest &request)
    {
        TppPreview &preview = controller(form);
        // An empty optional means no outcome yet; OnSaved fills it with the error text, which is
        // empty on success.
        std::optional<QString> outcome;
        preview.OnSaved = [&](const QString &error) { outcome = error; };
        preview.Save(request);
        EXPECT_TRUE(pumpUntil([&] { return outcome.has_value(); }));
        // Cleared because the handler captures this frame's outcome by reference.
        preview.OnSaved = nullptr;
        // If the pump timed out, this placeholder makes the caller's comparison fail.
        return outcome.value_or(QStringLiteral("<no outcome>"));
    }
    QStringList outFiles() const
    {
        // Hidden is included so that a dot-prefixed file left behind by a save is listed too.
        return QDir(FOut.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }

    QTemporaryDir FOut;
    fvtest::RecordingDialogs FDialogs;
};

// Pages 2 and 3 and a page not made yet: the PDF holds exactly those, in order.
TEST_F(PreviewSaveTest, APdfOfAPageRangeHoldsExactlyThosePages)
{
    PreviewProducer producer;
    producer.pages = 30;
    auto form = window(producer);
    // Fewer than 25 pages are made at this point, so page 25 must be produced for the save.
    ASSERT_LT(scrollable(*form)->Cache().PageCount(), 25);
    const QString file = FOut.filePath(QStringLiteral("pages.pdf"));
    // The range 2-3, 25 names three pages, so pdfinfo must report Pages: 3 and the text must show
    // page 2, then 3, then 25.
    EXPECT_EQ(save(*form, {QStringLiteral("PDF"), file, QStringLiteral("2-3, 25")}), QString());
    EXPECT_TRUE(run(QStringLiteral("pdfinfo"), {file}).contains(QRegularExpression(QStringLiteral("Pages:\\s+3\\n"))));
    const QString text = run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
    EXPECT_EQ(text.count(QStringLiteral("page ")), 3) << text.toStdString();
    const qsizetype two = text.indexOf(QStringLiteral("page 2")), three = text.indexOf(QStringLiteral("page 3")),
                    last = text.indexOf(QStringLiteral("page 25"));
    EXPECT_TRUE(two >= 0 && two < three && three < last) << text.toStdString();
    // Only the PDF remains in the folder afterwards.
    EXPECT_EQ(outFiles(), QStringList{QStringLiteral("pages.pdf")});
    form->Close();
}

// A save that cannot be made says why, and leaves nothing of its own behind.
TEST_F(PreviewSaveTest, ARefusedSaveIsShownAndLeavesNothing)
{
    PreviewProducer producer;
    producer.pages = 3;
    auto form = window(producer);
    // A plain file named notAFolder makes any path that goes through it unopenable.
    QFile blocker(FOut.filePath(QStringLiteral("notAFolder")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const struct {
        const char *name;
        TppSaveRequest request;
        const char *message; // the start of what the user is told
    } cases[] = {
        {"PDF into a file taken for a folder", {QStringLiteral("PDF"), FOut.filePath(QStringLiteral("notAFolder/x.pdf")), {}},
         "Unable to open file"},
        {"picture into a file taken for a folder", {ppPictureDeviceName, FOut.filePath(QStringLiteral("notAFolder/x.png")), {}, 300},
         "Unable to open file"},
        {"pages the report does not have", {QStringLiteral("TextFile"), FOut.filePath(QStringLiteral("x.txt")), QStringLiteral("7-9")},
         "No pages entered."},
        {"no page at all", {QStringLiteral("PDF"), FOut.filePath(QStringLiteral("x.pdf")), QStringLiteral("abc")},
         "No pages entered."},
        {"a full disk", {QStringLiteral("PDF"), QStringLiteral("/dev/full"), {}}, "Cannot write /dev/full: No space left on device"},
        {"a full disk, picture", {ppPictureDeviceName, QStringLiteral("/dev/full"), {}, 600},
         "Cannot write /dev/full: No space left on device"},
    };
    // Each case clears the dialog log, so exactly one error box must match the returned text, and
    // the folder must still hold only the blocker. Pages 7-9 of a three-page report fail the same
    // way as the unreadable range abc.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        FDialogs.clear();
        const QString error = save(*form, c.request);
        EXPECT_TRUE(error.startsWith(QString::fromUtf8(c.message))) << error.toStdString();
        EXPECT_EQ(FDialogs.texts(fvtest::RecordingDialogs::Kind::Error), QStringList{error});
        EXPECT_EQ(outFiles(), QStringList{QStringLiteral("notAFolder")});
    }
    // Confirms that /dev/full is a character device (writes to it fail with no space left), so the
    // full-disk cases test what they mean.
    struct stat full {};
    ASSERT_EQ(::stat("/dev/full", &full), 0);
    EXPECT_TRUE(S_ISCHR(full.st_mode));
    form->Close();
}

// The picture of a page is the screen's drawing of it at the zoom of that resolution, pixel for
// pixel (the screen zooms up to 250 %, 240 dpi on a screen of 96).
TEST_F(PreviewSaveTest, APictureEqualsTheScreensDrawingAtItsResolution)
{
    PreviewProducer producer;
    producer.pages = 3;
    auto form = window(producer);
    TppScrollableScreenDevice *device = scrollable(*form);
    form->Viewer()->GotoPage(2);
    for (const int dpi : {96, 144, 240}) {
        SCOPED_TRACE(dpi);
        const QString file = FOut.filePath(QStringLiteral("page%1.png").arg(dpi));
        // The fifth field asks for page 2, the page the screen is rendered from below.
        TppSaveRequest request{ppPictureDeviceName, file, {}, dpi, 2};
        EXPECT_EQ(save(*form, request), QString());
        QImage saved(file);
        ASSERT_FALSE(saved.isNull());
        // Dots per meter times 0.0254 gives dots per inch; the 0.5 margin allows for rounding to
        // whole dots per meter.
        EXPECT_NEAR(saved.dotsPerMeterX() * 0.0254, dpi, 0.5);

        // The zoom scales dpi against a 96 dpi screen: 144 gives 150 % and 240 gives 250 %. A
        // pixel ratio of 1 keeps the image at exactly that size.
        device->SetZoomPercentage(dpi * 100 / 96);
        device->SetDevicePixelRatio(1.0);
        const std::unique_ptr<TppPage> page = device->Cache().GetPage(2);
        const QImage screen = device->Renderer().RenderPage(*page);
        ASSERT_EQ(saved.size(), screen.size());
        // Both images are converted to RGB32 so that only pixels are compared, not formats.
        EXPECT_TRUE(saved.convertToFormat(QImage::Format_RGB32) == screen.convertToFormat(QImage::Format_RGB32));
    }
    form->Close();
}

TEST_F(PreviewSaveTest, TheDialogFollowsTheKindAndAnswersTheRequest)
{
    // The dialog is given a base file name and page 4; the file edit adds the chosen kind's
    // extension, .pdf by default.
    TppPreviewSaveDialog dialog(nullptr, FOut.filePath(QStringLiteral("Strings")), 4);
    EXPECT_EQ(dialog.FileEdit()->text(), FOut.filePath(QStringLiteral("Strings.pdf")));
    dialog.PagesEdit()->setText(QStringLiteral("2-3"));
    const int picture = dialog.KindBox()->findData(ppPictureDeviceName);
    ASSERT_GE(picture, 0);
    dialog.KindBox()->setCurrentIndex(picture);
    EXPECT_EQ(dialog.FileEdit()->text(), FOut.filePath(QStringLiteral("Strings.png")));
    // For the picture kind the range edit is disabled; the request then has an empty range and
    // takes the dialog's page number.
    EXPECT_FALSE(dialog.PagesEdit()->isEnabled());
    // The request clamps 1000 dpi to 600.
    dialog.DpiBox()->setValue(1000);
    const TppSaveRequest request = dialog.Request();
    EXPECT_EQ(request.DeviceName, ppPictureDeviceName);
    EXPECT_EQ(request.Dpi, 600);
    EXPECT_EQ(request.PageNo, 4);
    EXPECT_TRUE(request.PageRange.isEmpty());

    // An existing file is replaced only when the user says so.
    QFile existing(request.FileName);
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.close();
    // Answering no to the one yes/no question leaves the result Rejected; answering yes accepts
    // the dialog.
    FDialogs.answerYesNo(false);
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_EQ(FDialogs.texts(fvtest::RecordingDialogs::Kind::YesNo).size(), 1);
    FDialogs.answerYesNo(true);
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

// E-mail: the whole report as a PDF attached through the mail helper, from a folder that goes
// with the window; without a mail program the user is told so and nothing is made.
TEST_F(PreviewSaveTest, EmailAttachesThePdfAndSaysSoWhenThereIsNoMailProgram)
{
    // A stand-in for the desktop's mail helper: keeps its arguments and a copy of the attachment.
    const QString helper = FOut.filePath(QStringLiteral("mailer"));
    QFile script(helper);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    // The script writes each argument on its own line to args, and copies the fourth argument, the
    // path after --attach, to sent.pdf.
    script.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" > %1/args\ncp \"$4\" %1/sent.pdf\n").arg(FOut.path()).toUtf8());
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    PreviewProducer producer;
    producer.pages = 8;
    auto form = window(producer);
    TppPreview &preview = controller(*form);
    ASSERT_TRUE(preview.Action(paEmail)->isVisible());
    preview.SetMailProgram(helper);
    preview.PerformPreviewAction(paEmail);
    ASSERT_TRUE(pumpUntil([&] { return QFile::exists(FOut.filePath(QStringLiteral("sent.pdf"))); }));
    // A short extra pump lets the helper finish before its files are read.
    pumpUntil([] { return false; }, 100);
    QFile args(FOut.filePath(QStringLiteral("args")));
    ASSERT_TRUE(args.open(QIODevice::ReadOnly));
    const QStringList given = QString::fromUtf8(args.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Four lines: --subject, the subject, --attach and the attachment path.
    ASSERT_EQ(given.size(), 4);
    EXPECT_EQ(given[0], QStringLiteral("--subject"));
    EXPECT_EQ(given[2], QStringLiteral("--attach"));
    const QString attachment = given[3];
    EXPECT_TRUE(attachment.endsWith(QStringLiteral("/Report.pdf"))) << attachment.toStdString();
    EXPECT_TRUE(QFile::exists(attachment));
    EXPECT_TRUE(run(QStringLiteral("pdfinfo"), {FOut.filePath(QStringLiteral("sent.pdf"))})
                    .contains(QRegularExpression(QStringLiteral("Pages:\\s+8\\n"))));
    EXPECT_TRUE(FDialogs.texts(fvtest::RecordingDialogs::Kind::Error).isEmpty());

    // No mail program: said, and no PDF made.
    preview.SetMailProgram(FOut.filePath(QStringLiteral("no-such-mailer")));
    preview.PerformPreviewAction(paEmail);
    // The error is read straight after the action, with no pumping, so a missing program is
    // reported at once.
    const QStringList errors = FDialogs.texts(fvtest::RecordingDialogs::Kind::Error);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors.front().startsWith(QStringLiteral("No mail program is set up"))) << errors.front().toStdString();

    // A mail helper that finds no mail program to open: said, with the helper's own last word.
    const QString none = FOut.filePath(QStringLiteral("nomailer"));
    QFile noneScript(none);
    ASSERT_TRUE(noneScript.open(QIODevice::WriteOnly));
    // The script exits with 3 after two stderr lines; only the last of them is expected after the
    // fixed message.
    noneScript.write("#!/bin/sh\necho 'lynx: not found' >&2\necho \"xdg-email: no method available for opening 'mailto:'\" >&2\nexit 3\n");
    noneScript.close();
    noneScript.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    preview.SetMailProgram(none);
    FDialogs.clear();
    preview.PerformPreviewAction(paEmail);
    ASSERT_TRUE(pumpUntil([&] { return !FDialogs.texts(fvtest::RecordingDialogs::Kind::Error).isEmpty(); }));
    EXPECT_EQ(FDialogs.texts(fvtest::RecordingDialogs::Kind::Error).front(),
              QStringLiteral("No mail program is set up on this desktop.\n\nxdg-email: no method available for opening 'mailto:'"));

    // The attachments' folders go with the window.
    form->Close();
    // Destroying the window must remove the folder that held Report.pdf.
    form.reset();
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(attachment).absolutePath()));
}

} // namespace
