/*
 * These tests cover behaviour shared by the file devices: putting a group suffix into the file
 * name, resolving path variables, writing one file per group and mailing each finished file,
 * progress messages in the cancel dialog, encoding and byte-order mark output of the stream
 * device, two reports sharing one file, the device registry, and drawing one command to a bitmap.
 * Pages come from the fixture's makePage. groupPage marks a page as starting a new file only when
 * it is given a suffix, and it uses the page number as the band number, so each page's text forms
 * its own line.
 */
#include "FilDevFixture.h"

#include "report/devices/ppFilDevArchive.h"
#include "report/devices/ppFilDevReportText.h"
#include "report/devices/ppFilDevText.h"
#include "report/devices/ppFilDevUtils.h"
#include "report/publish/ppDeviceRegistry.h"
#include "report/publish/ppDrwCmdGraphic.h"
#include "report/publish/ppForms.h"

#include <QBuffer>
#include <QDir>
#include <QStandardPaths>

namespace {

using FileDevicesTest = FileDeviceTest;

std::unique_ptr<TppPage> groupPage(int32_t no, int32_t count, const QString &text, const QString &newFileSuffix = {})
{
    std::unique_ptr<TppPage> page = makePage(no, count, {{text, 0, 0, 20000, no}});
    // An empty suffix means the page continues the file of the current group.
    page->SetNewJob(!newFileSuffix.isEmpty());
    page->SetFileSuffix(newFileSuffix);
    return page;
}

// The expected names show that the suffix goes before the first dot of the file name, and never
// into a dot in the folder, as with "/out.d". A name without an extension gets the device's own
// extension, such as .txt or .raf. A suffix that carries its own extension, as "North.csv" does,
// supplies the extension.
TEST(FileDeviceNames, GroupSuffixGoesBeforeTheExtension)
{
    TppTextFileDevice text;
    TppArchiveDevice archive;
    const struct {
        const TppFileDevice *device;
        const char *name, *suffix, *expected;
    } cases[] = {
        {&text, "Report.txt", "2", "Report_2.txt"},
        {&text, "Report", "2", "Report_2.txt"},
        {&archive, "Report", "2", "Report_2.raf"},
        {&text, "/out/Sales.txt", "North", "/out/Sales_North.txt"},
        {&text, "/out/Sales.2024.txt", "North", "/out/Sales_North.2024.txt"},
        {&text, "/out.d/Sales", "North.csv", "/out.d/Sales_North.csv"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.device->AddFileSuffix(QString::fromLatin1(c.name), QString::fromLatin1(c.suffix)), QString::fromLatin1(c.expected))
            << c.name << " + " << c.suffix;
}

TEST(FileDeviceNames, OnePathVariableIsResolvedToItsFolder)
{
    // Both folders get a trailing slash. With it, "($Temp)/a.txt" and "($TEMP)a.txt" resolve to
    // the same path, which shows that the separator after a variable is absorbed and that variable
    // names ignore case.
    const QString temp = QDir::tempPath() + QLatin1Char('/');
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + QLatin1Char('/');
    const struct {
        QString name, expected;
    } cases[] = {
        {QStringLiteral("($Temp)/a.txt"), temp + QStringLiteral("a.txt")},
        {QStringLiteral("($TEMP)a.txt"), temp + QStringLiteral("a.txt")},
        {QStringLiteral("($MyDocuments)\\Report.raf"), documents + QStringLiteral("Report.raf")},
        // Only the first variable in test order is resolved.
        {QStringLiteral("($MyDocuments)/($Temp)/a"), QStringLiteral("($MyDocuments)/") + temp + QStringLiteral("a")},
        {QStringLiteral("/plain/a.txt"), QStringLiteral("/plain/a.txt")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ppResolvePathVariables(c.name), c.expected) << c.name.toStdString();
}

// One file per group: the first group's file is the one opened at the start, under the group's
// name; each later group closes it and opens its own.
TEST_F(FileDevicesTest, EveryGroupGetsItsOwnFile)
{
    TppTextFileDevice device;
    device.SetFileName(path(QStringLiteral("Report.txt")));
    device.StartJob();
    device.ReceivePage(*groupPage(1, 3, QStringLiteral("n1"), QStringLiteral("North")));
    device.ReceivePage(*groupPage(2, 3, QStringLiteral("n2")));
    device.ReceivePage(*groupPage(3, 3, QStringLiteral("s1"), QStringLiteral("South")));
    device.EndJob();
    // No plain Report.txt is left behind. The file opened at StartJob is renamed to take the first
    // group's suffix.
    EXPECT_EQ(QDir(Dir.path()).entryList(QDir::Files), (QStringList{QStringLiteral("Report_North.txt"), QStringLiteral("Report_South.txt")}));
    // The North file ends with a line end because n2 is not the last page of the job. Only the
    // job's final page, s1, drops its trailing line end.
    EXPECT_EQ(contents(path(QStringLiteral("Report_North.txt"))), "n1\r\nn2\r\n");
    EXPECT_EQ(contents(path(QStringLiteral("Report_South.txt"))), "s1");

    // Pages before the first group are not kept.
    TppTextFileDevice late;
    late.SetFileName(path(QStringLiteral("Late.txt")));
    late.StartJob();
    // This page comes before any group, so it is written nowhere, and Late.txt never appears.
    late.ReceivePage(*groupPage(1, 2, QStringLiteral("before")));
    late.ReceivePage(*groupPage(2, 2, QStringLiteral("g1"), QStringLiteral("A")));
    late.EndJob();
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("Late.txt"))));
    EXPECT_EQ(contents(path(QStringLiteral("Late_A.txt"))), "g1");
}

class RecordingSender : public TppMailSender {
public:
    explicit RecordingSender(QStringList &log) : FLog(log) {}
    // The log records the existence check made at the moment of sending, which shows that each
    // group's file is already on disk when it is handed to the sender.
    void Send(const QString &aFileName, const TppEmailSettings &aSettings) override
    {
        FLog << QFileInfo(aFileName).fileName() + QStringLiteral(" to ") + aSettings.Recipients.join(QLatin1Char(','))
                    + QStringLiteral(" exists ") + (QFile::exists(aFileName) ? QStringLiteral("yes") : QStringLiteral("no"));
    }

private:
    QStringList &FLog;
};

// A group that asks for its file to be mailed hands the finished file over; without a sender
// the job fails instead of dropping the mail.
TEST_F(FileDevicesTest, GroupFilesAreMailedWhenFinished)
{
    // Each page opens its own group, named by its suffix. Its text is the suffix too, and it is
    // mailed to one recipient.
    auto mailedPage = [](int32_t no, const QString &suffix, const QString &to) {
        std::unique_ptr<TppPage> page = groupPage(no, 2, suffix, suffix);
        page->SetEmailFile(true);
        page->EmailSettings().Recipients = QStringList{to};
        return page;
    };
    QStringList log;
    TppTextFileDevice device;
    device.SetSMTP(std::make_unique<RecordingSender>(log));
    device.SetFileName(path(QStringLiteral("Mail.txt")));
    device.StartJob();
    device.ReceivePage(*mailedPage(1, QStringLiteral("a"), QStringLiteral("a@example.com")));
    device.ReceivePage(*mailedPage(2, QStringLiteral("b"), QStringLiteral("b@example.com")));
    device.EndJob();
    EXPECT_EQ(log, (QStringList{QStringLiteral("Mail_a.txt to a@example.com exists yes"), QStringLiteral("Mail_b.txt to b@example.com exists yes")}));

    // No SetSMTP call is made here, so there is no sender when a mailed file is finished, and
    // EndJob throws.
    TppTextFileDevice unsent;
    unsent.SetFileName(path(QStringLiteral("Unsent.txt")));
    unsent.StartJob();
    unsent.ReceivePage(*mailedPage(1, QStringLiteral("a"), QStringLiteral("a@example.com")));
    EXPECT_THROW(unsent.EndJob(), EPrintError);
}

// The dialog is a stub that never blocks. It records every progress string it receives and then
// passes the string on to the base class.
class ProgressDialog : public TppCustomCancelDialog {
public:
    void Show() override {}
    TppModalResult ShowModal() override { return mrOK; }
    void Close() override {}
    void SetModalResult(TppModalResult) override {}
    void SetPrintProgress(const QString &value) override
    {
        shown << value;
        TppCustomCancelDialog::SetPrintProgress(value);
    }
    QStringList shown;
};

TEST_F(FileDevicesTest, ProgressIsShownInTheCancelDialogWhenItChanges)
{
    ProgressDialog dialog;
    TppReportTextFileDevice device;
    device.SetCancelDialog(&dialog);
    const QString name = path(QStringLiteral("progress.txt"));
    device.SetFileName(name);
    device.StartJob();
    // This page has a page count of 0, is not final and uses two passes. It produces the
    // "Accessing data..." message, and its first pass leaves the text unchanged.
    std::unique_ptr<TppPage> counting = makePage(1, 0, {});
    counting->SetFinal(false);
    counting->SetPassSetting(psTwoPass);
    device.ReceivePage(*counting); // first pass: the text stays as it is
    for (int32_t no = 1; no <= 2; ++no) {
        std::unique_ptr<TppPage> page = makePage(no, 2, {{QStringLiteral("x")}});
        page->SetPassSetting(psTwoPass);
        device.ReceivePage(*page);
        // Handing the same page over a second time gives the same progress text, and the expected
        // list holds no duplicate.
        device.ReceivePage(*page); // the same text again is not shown again
    }
    device.EndJob();
    std::unique_ptr<TppPage> onePass = makePage(1, 1, {{QStringLiteral("x")}});
    device.StartJob();
    // The expected output shows that a one-pass job reports no total, so the message reads "page
    // 1" without "of 1".
    device.ReceivePage(*onePass);
    device.CancelJob();
    EXPECT_EQ(dialog.shown, (QStringList{
                                QStringLiteral("Accessing data..."),
                                QStringLiteral("Printing page 1 of 2 for report Sales on the %1").arg(name),
                                QStringLiteral("Printing page 2 of 2 for report Sales on the %1").arg(name),
                                QStringLiteral("Accessing data..."),
                                QStringLiteral("Printing page 1 for report Sales on the %1").arg(name),
                            }));
}

// Bytes as the encoding makes them, the mark only at the start of an empty output, and a
// caller's stream is left open.
TEST_F(FileDevicesTest, TextIsWrittenInTheEncodingWithItsMarkAtTheStart)
{
    // The text "café" has é as U+00E9, which is C3 A9 in UTF-8 and E9 in the Ansi case here. With
    // no encoding set, the text is written as two-byte little-endian code units with no mark, even
    // though bom is true.
    const struct {
        const char *name;
        std::optional<plat::Encoding> encoding;
        bool bom;
        QByteArray before, expected;
    } cases[] = {
        {"UTF-8 with its mark", plat::Encoding::Utf8, true, {}, "\xEF\xBB\xBF" "caf\xC3\xA9"},
        {"no mark in the middle of an output", plat::Encoding::Utf8, true, "x", "xcaf\xC3\xA9"},
        {"the Ansi code page has no mark", plat::Encoding::Ansi, true, {}, "caf\xE9"},
        {"no encoding: UTF-16 code units", std::nullopt, true, {}, QByteArray("c\0a\0f\0\xE9\0", 8)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QBuffer buffer;
        buffer.open(QIODevice::ReadWrite);
        // Bytes written to the buffer beforehand make the output non-empty, so the device leaves
        // out the mark.
        buffer.write(c.before);
        TppStreamDevice device;
        device.SetEncoding(c.encoding);
        device.SetIncludeBOM(c.bom);
        device.SetOutputStream(&buffer);
        device.StartJob();
        // Writing an empty string first neither adds a second mark nor moves the one that is
        // written.
        device.WriteToOutputStream(QString());
        device.WriteToOutputStream(QStringLiteral("caf\u00e9"));
        device.EndJob();
        // The device closes nothing it did not open, so the buffer stays open after EndJob.
        EXPECT_TRUE(buffer.isOpen());
        EXPECT_EQ(buffer.data(), c.expected);
    }
}

// With StartPrintJob and EndPrintJob off, a second report continues the first one's file.
TEST_F(FileDevicesTest, TwoReportsShareOneFile)
{
    TppTextFileDevice device;
    device.SetFileName(path(QStringLiteral("both.txt")));
    // With EndPrintJob off, the file stays open after EndJob, so the device is still busy.
    device.SetEndPrintJob(false);
    device.StartJob();
    device.ReceivePage(*makePage(1, 2, {{QStringLiteral("first")}}));
    device.EndJob();
    EXPECT_TRUE(device.GetBusy());
    // With StartPrintJob off, this StartJob continues the open file and does not start a new one.
    // Page 1 of 2 ended with a line end, so "second" starts on a new line.
    device.SetStartPrintJob(false);
    device.SetEndPrintJob(true);
    device.StartJob();
    device.ReceivePage(*makePage(2, 2, {{QStringLiteral("second"), 0, 0, 20000, 2}}));
    device.EndJob();
    EXPECT_FALSE(device.GetBusy());
    EXPECT_EQ(contents(path(QStringLiteral("both.txt"))), "first\r\nsecond");
}

TEST(FileDeviceRegistry, TheThreeDevicesAreFoundByNameAndDescription)
{
    ppRegisterFileDevices();
    QStringList described;
    // Entries with an empty description are skipped. The remaining entries come out in the order
    // of their descriptions.
    for (const auto &[description, deviceClass] : TppFileDeviceUtils::GetFileDeviceClasses())
        if (!description.isEmpty())
            described << description + QLatin1Char('=') + deviceClass->DeviceName;
    EXPECT_EQ(described, (QStringList{QStringLiteral("Archive File=ArchiveFile"), QStringLiteral("Report Emulation Text File=ReportTextFile"),
                                      QStringLiteral("Text File=TextFile")}));
    // A lookup finds a device either by its description or by its device name.
    // ppDeviceClassForName ignores case ("textfile"), but a description must match exactly, so
    // "archive file" gives nullptr.
    EXPECT_EQ(TppFileDeviceUtils::GetFileDeviceClassForName(QStringLiteral("Archive File")), ppDeviceClassForName(QStringLiteral("ArchiveFile")));
    EXPECT_EQ(TppFileDeviceUtils::GetFileDeviceClassForName(QStringLiteral("TextFile")), ppDeviceClassForName(QStringLiteral("textfile")));
    EXPECT_EQ(TppFileDeviceUtils::GetFileDeviceClassForName(QStringLiteral("archive file")), nullptr);
    EXPECT_TRUE(TppFileDeviceUtils::IsFileDevice(QStringLiteral("ReportTextFile")));
    std::unique_ptr<TppDevice> made = ppDeviceClassForName(QStringLiteral("ArchiveFile"))->Create(nullptr);
    EXPECT_NE(dynamic_cast<TppArchiveDevice *>(made.get()), nullptr);
    ppUnRegisterFileDevices();
    EXPECT_FALSE(TppFileDeviceUtils::IsFileDevice(QStringLiteral("TextFile")));
    // The devices are registered again so that later tests still find them.
    ppRegisterFileDevices();
}

} // namespace

namespace {

// A command drawn on its own: the picture is the command's rectangle at the scale, and the command
// stays on its page.
TEST_F(FileDevicesTest, ACommandBecomesAPictureOfItsRectangle)
{
    ppRegisterDrawCommandClasses();
    TppPage page;
    auto shape = std::make_unique<TppDrawShape>();
    shape->SetLeft(25400);
    shape->SetTop(12700);
    shape->SetWidth(25400); // one inch: 96 pixels at 100 %
    shape->SetHeight(12700);
    plat::Brush brush;
    brush.color = 0x0000FF; // red
    shape->SetBrush(brush);
    TppDrawCommand *source = page.AddDrawCommand(std::move(shape));
    for (const int scale : {100, 200}) {
        SCOPED_TRACE(scale);
        // A width of 25400 microns is one inch, which is 96 pixels at 100 % and 192 at 200 %. The
        // height of 12700 is half of that, 48 or 96 pixels. The tolerance of 1 allows for
        // rounding.
        const QImage picture = TppFileDeviceUtils::DrawCommandToBitmap(*source, scale, plat::clWhite);
        EXPECT_NEAR(picture.width(), 96 * scale / 100, 1);
        EXPECT_NEAR(picture.height(), 48 * scale / 100, 1);
        EXPECT_EQ(picture.pixelColor(picture.width() / 2, picture.height() / 2), QColor(Qt::red));
    }
    // Drawing the command to a bitmap leaves it attached to its page.
    EXPECT_EQ(source->GetPage(), &page);
}

} // namespace
