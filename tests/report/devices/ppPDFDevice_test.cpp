/*
 * Tests of the PDF device: it writes one file per job, or one per page group when pages ask for a
 * new job, removes its file on cancel, and is registered as a file device under "pdf". Each test
 * drives the device in the order SetFileName, StartJob, ReceivePage per page, then EndJob or
 * CancelJob. Output is checked by running poppler's pdftotext over the written files, which live
 * in a temporary directory the fixture makes for each test.
 */
#include "report/devices/ppPDFDevice.h"

#include "platform/graphics/Screen.h"
#include "report/publish/ppDeviceRegistry.h"
#include "report/publish/ppDrwCmdPage.h"
#include "report/publish/ppDrwCmdText.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace {

QString textOf(const QString &file)
{
    // Answers the text pdftotext extracts, written to standard output because of the "-" argument;
    // a tool that fails or runs past 30 seconds yields whatever output came, often empty, so the
    // contains checks fail instead of the test hanging.
    QProcess process;
    process.start(QStringLiteral("pdftotext"), {file, QStringLiteral("-")});
    process.waitForFinished(30000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

// An A4 page (sizes in thousandths of a millimetre, so 210000 is 210 mm) holding one text 20 mm in
// from the top-left corner.
std::unique_ptr<TppPage> page(int32_t number, const QString &text, bool newJob, const QString &suffix)
{
    auto result = std::make_unique<TppPage>();
    result->PrinterSetup().SetmmPaperWidth(210000);
    result->PrinterSetup().SetmmPaperHeight(297000);
    result->SetAbsolutePageNo(number);
    result->SetFinal(true);
    // With newJob set, the page starts a file of its own, named after the suffix given next.
    result->SetNewJob(newJob);
    result->SetFileSuffix(suffix);
    auto command = std::make_unique<TppDrawText>();
    command->SetText(text);
    command->SetLeft(20000);
    command->SetTop(20000);
    command->SetWidth(100000);
    command->SetHeight(6000);
    result->AddDrawCommand(std::move(command));
    return result;
}

class PDFDeviceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        plat::SetScreenPixelsPerInch(96);
        // Stops the test when the temporary directory could not be made, since every file path
        // below depends on it.
        ASSERT_TRUE(Dir.isValid());
    }
    // Resets the screen resolution so no later test inherits the 96 set above.
    void TearDown() override { plat::SetScreenPixelsPerInch(0); }
    QTemporaryDir Dir;
};

} // namespace

// One file per job, and one per group where each group asks for its own file, named with its
// suffix; a group file holds only its own pages.
TEST_F(PDFDeviceTest, OneFilePerJobAndPerNewJobPage)
{
    {
        TppPDFDevice device;
        device.SetFileName(Dir.filePath(QStringLiteral("single.pdf")));
        device.StartJob();
        device.ReceivePage(*page(1, QStringLiteral("page one"), false, QString()));
        device.ReceivePage(*page(2, QStringLiteral("page two"), false, QString()));
        device.EndJob();
        const QString text = textOf(Dir.filePath(QStringLiteral("single.pdf")));
        EXPECT_TRUE(text.contains(QStringLiteral("page one")) && text.contains(QStringLiteral("page two"))) << text.toStdString();
    }
    TppPDFDevice device;
    device.SetFileName(Dir.filePath(QStringLiteral("report.pdf")));
    device.StartJob();
    device.ReceivePage(*page(1, QStringLiteral("first group"), true, QStringLiteral("1")));
    device.ReceivePage(*page(2, QStringLiteral("second group"), true, QStringLiteral("2")));
    device.EndJob();

    // Each page asked for a new job, so suffixes "1" and "2" give report_1.pdf and report_2.pdf,
    // and the plain report.pdf must not exist.
    const QString first = textOf(Dir.filePath(QStringLiteral("report_1.pdf")));
    const QString second = textOf(Dir.filePath(QStringLiteral("report_2.pdf")));
    EXPECT_TRUE(first.contains(QStringLiteral("first group"))) << first.toStdString();
    EXPECT_FALSE(first.contains(QStringLiteral("second group")));
    EXPECT_TRUE(second.contains(QStringLiteral("second group"))) << second.toStdString();
    EXPECT_FALSE(QFile::exists(Dir.filePath(QStringLiteral("report.pdf"))));
}

// A cancelled job leaves no half-written file behind.
TEST_F(PDFDeviceTest, CancelledJobLeavesNoFile)
{
    TppPDFDevice device;
    device.SetFileName(Dir.filePath(QStringLiteral("cancelled.pdf")));
    device.StartJob();
    device.ReceivePage(*page(1, QStringLiteral("partial"), false, QString()));
    // Cancelled after a page was received, so the file must not exist afterwards.
    device.CancelJob();
    EXPECT_FALSE(QFile::exists(Dir.filePath(QStringLiteral("cancelled.pdf"))));
}

TEST_F(PDFDeviceTest, RegisteredAsPDF)
{
    // Registration comes before the lookup, which uses the lower-case name while DeviceName
    // answers "PDF".
    ppRegisterPDFDevice();
    const TppDeviceClass *deviceClass = ppDeviceClassForName(QStringLiteral("pdf"));
    ASSERT_NE(deviceClass, nullptr);
    EXPECT_TRUE(deviceClass->IsFileDevice);
    std::unique_ptr<TppDevice> device = deviceClass->Create(nullptr);
    EXPECT_EQ(device->DeviceName(), QStringLiteral("PDF"));
    // A file device: the print command and the dialog find its extension through the base.
    auto *fileDevice = dynamic_cast<TppFileDevice *>(device.get());
    ASSERT_NE(fileDevice, nullptr);
    EXPECT_EQ(fileDevice->DefaultExt(), QStringLiteral("pdf"));
}
