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
    QProcess process;
    process.start(QStringLiteral("pdftotext"), {file, QStringLiteral("-")});
    process.waitForFinished(30000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

std::unique_ptr<TppPage> page(int32_t number, const QString &text, bool newJob, const QString &suffix)
{
    auto result = std::make_unique<TppPage>();
    result->PrinterSetup().SetmmPaperWidth(210000);
    result->PrinterSetup().SetmmPaperHeight(297000);
    result->SetAbsolutePageNo(number);
    result->SetFinal(true);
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
        ASSERT_TRUE(Dir.isValid());
    }
    void TearDown() override { plat::SetScreenPixelsPerInch(0); }
    QTemporaryDir Dir;
};

} // namespace

// One file per job, and a new one where a page starts a new job, named with its suffix.
TEST_F(PDFDeviceTest, OneFilePerJobAndPerNewJobPage)
{
    TppPDFDevice device;
    device.SetFileName(Dir.filePath(QStringLiteral("report")));
    device.StartJob();
    device.ReceivePage(*page(1, QStringLiteral("first group"), false, QString()));
    device.ReceivePage(*page(2, QStringLiteral("second group"), true, QStringLiteral("_2")));
    device.EndJob();

    const QStringList expected{Dir.filePath(QStringLiteral("report.pdf")), Dir.filePath(QStringLiteral("report_2.pdf"))};
    EXPECT_EQ(device.GetFilesWritten(), expected);
    EXPECT_TRUE(textOf(expected[0]).contains(QStringLiteral("first group")));
    EXPECT_FALSE(textOf(expected[0]).contains(QStringLiteral("second group")));
    EXPECT_TRUE(textOf(expected[1]).contains(QStringLiteral("second group")));
}

// A cancelled job leaves no half-written file behind.
TEST_F(PDFDeviceTest, CancelledJobRemovesItsFile)
{
    TppPDFDevice device;
    device.SetFileName(Dir.filePath(QStringLiteral("cancelled.pdf")));
    device.StartJob();
    device.ReceivePage(*page(1, QStringLiteral("partial"), false, QString()));
    device.CancelJob();
    EXPECT_FALSE(QFile::exists(Dir.filePath(QStringLiteral("cancelled.pdf"))));
}

TEST_F(PDFDeviceTest, RegisteredAsPDF)
{
    ppRegisterPDFDevice();
    const TppDeviceClass *deviceClass = ppDeviceClassForName(QStringLiteral("pdf"));
    ASSERT_NE(deviceClass, nullptr);
    EXPECT_TRUE(deviceClass->IsFileDevice);
    EXPECT_EQ(deviceClass->Create(nullptr)->DeviceName(), QStringLiteral("PDF"));
}
