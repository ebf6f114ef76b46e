// A report printed by Print() straight to a file device, without a window: the device writes to
// the report's file name, and the data export puts each detail record on a line of its own with
// only the fields marked for saving.
#include "EngineFixture.h"

#include "report/devices/ppFilDev.h"
#include "report/devices/ppFilDevText.h"
#include "platform/streaming/ObjectStream.h"

#include <QFile>
#include <QTemporaryDir>

namespace {

// Each test prints into files inside a temporary directory that is removed with the fixture. The
// print and cancel dialogs are off, so Print() runs to the end without anyone answering a window.
class FileOutput : public EngineFixture {
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        // Registers the file devices, so the tests can pick the devices they use by name through
        // SetDeviceType.
        ppRegisterFileDevices();
        // Stops before any path is built if the temporary directory could not be made.
        ASSERT_TRUE(dir.isValid());
        report->SetShowPrintDialog(false);
        report->SetShowCancelDialog(false);
        // Both file names are set here, so every device has a target; one test clears one name at
        // a time.
        report->SetTextFileName(path("report.txt"));
        report->SetArchiveFileName(path("report.raf"));
    }

    QString path(const char *name) const { return dir.filePath(QString::fromLatin1(name)); }
    // Returns an empty array when the file cannot be opened, so a missing file and an empty file
    // compare alike.
    static QByteArray contents(const QString &name)
    {
        QFile file(name);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Three records; the detail band exports the record number and a caption that needs quotes,
    // in SaveOrder (the caption first although it lies to the right); the header's saved label
    // stays out because its band is not saved.
    void threeRecordsWithTwoSavedFields()
    {
        useRecords(3);
        auto *header = addBand<TppHeaderBand>();
        header->SetmmHeight(10000);
        labelOn(header, QStringLiteral("Title"), 0, 4233)->SetSave(true);
        auto *detail = addBand<TppDetailBand>();
        detail->SetmmHeight(4500);
        detail->SetSave(true);
        // SaveOrder decides the field order, not the position on the band: the caption (order 1)
        // comes before the number (order 2), which gives lines like "\"Item, each\",1".
        number = recordNumberOn(detail, 0, 4500);
        number->SetSave(true);
        number->SetSaveOrder(2);
        caption = labelOn(detail, QStringLiteral("Item, each"), 0, 4500);
        // Moves the caption to 30 mm from the left, to the right of the number at 0.
        caption->mmSetBounds(30000, 0, 30000, 4500);
        caption->SetSave(true);
        caption->SetSaveOrder(1);
        // This label lies on the saved detail band but is not marked for saving, so its text must
        // not reach the file.
        labelOn(detail, QStringLiteral("not saved"), 0, 4500)->mmSetBounds(70000, 0, 30000, 4500);
    }

    QTemporaryDir dir;
    // Kept so that tests can change the save length and alignment, and so the save handler can
    // tell the caption apart.
    TppDBText *number = nullptr;
    TppLabel *caption = nullptr;
};

TEST_F(FileOutput, TextFileGetsOneQuotedLinePerRecordInSaveOrder)
{
    threeRecordsWithTwoSavedFields();
    report->SetDeviceType(QStringLiteral("TextFile"));

    report->Print();

    // The comma form quotes the caption because it holds a comma. Records are separated by "\r\n",
    // and no line end follows the last record.
    EXPECT_EQ(contents(path("report.txt")), QByteArray("\"Item, each\",1\r\n\"Item, each\",2\r\n\"Item, each\",3"));
    // After a finished print the report is no longer producing.
    EXPECT_FALSE(report->GetProducing());
}

TEST_F(FileOutput, TextFileWritesInTheReportsTextFileTypeThroughItsSaveHandler)
{
    threeRecordsWithTwoSavedFields();
    // Fixed length with a length of 12, centred: "Item, each" has 10 characters and becomes "
    // Item, each ". The number with length 3, right-justified, becomes "  1". Together they give "
    // Item, each   1".
    caption->SetSaveLength(12);
    caption->SetTextAlignment(taCentered);
    number->SetSaveLength(3);
    number->SetTextAlignment(taRightJustified);
    report->SetDeviceType(QStringLiteral("TextFile"));
    // The custom form is made by the handler alone, line ends included: it ends each field but
    // the caption with ";", shortens the caption and ends every line but the last.
    const TppSaveTextEvent custom = [this](TppDevice *device, TppDrawTextComponent *component, QString &text) {
        auto *textDevice = dynamic_cast<TppTextFileDevice *>(device);
        ASSERT_NE(textDevice, nullptr);
        // The caption's text is replaced by "Item:", and every other saved field gets ";"
        // appended.
        text = component == caption ? QStringLiteral("Item:") : text + QLatin1Char(';');
        // A line end is added only when the device is ending a line that is not the last, so the
        // file ends without "\r\n".
        if (textDevice->GetEndingLine() && !textDevice->GetLastLine())
            text += QStringLiteral("\r\n");
    };
    struct Case {
        TppFileType type;
        TppSaveTextEvent onSave;
        const char *written;
    };
    for (const Case &c : {Case{ftComma, nullptr, "\"Item, each\",1\r\n\"Item, each\",2\r\n\"Item, each\",3"},
                          Case{ftTab, nullptr, "Item, each\t1\r\nItem, each\t2\r\nItem, each\t3"},
                          Case{ftFixedLength, nullptr, " Item, each   1\r\n Item, each   2\r\n Item, each   3"},
                          Case{ftCustom, custom, "Item:1;\r\nItem:2;\r\nItem:3;"}}) {
        // The same report prints four times into the same file; the exact expectations show that
        // each run replaces the earlier contents.
        report->SetTextFileType(c.type);
        // Set to nullptr for the built-in types, so the handler is used only in the custom case.
        report->OnSaveText = c.onSave;
        report->Print();
        EXPECT_EQ(contents(path("report.txt")), QByteArray(c.written)) << ppFileTypeNames().at(c.type).toStdString();
    }
}

TEST_F(FileOutput, TheTextFileTypeIsStoredWithTheReportUnlessComma)
{
    // The stored text names ftFixedLength, which must be read in and written out again.
    const QByteArray text("object Stored: TppReport\n  TextFileType = ftFixedLength\nend\n");
    std::unique_ptr<TppReport> stored = plat::ReadObjectTextAs<TppReport>(text, &form);
    EXPECT_EQ(stored->GetTextFileType(), ftFixedLength);
    EXPECT_TRUE(plat::WriteObjectText(*stored).contains("TextFileType = ftFixedLength"));
    stored->SetTextFileType(ftComma);
    // ftComma is not written at all.
    EXPECT_FALSE(plat::WriteObjectText(*stored).contains("TextFileType"));
}

TEST_F(FileOutput, EachDeviceWritesToItsOwnNameOfTheReport)
{
    threeRecordsWithTwoSavedFields();
    struct Case {
        const char *device;
        const char *written;
        const char *untouched;
    };
    // Both files are removed before each run, so the check that the other file does not exist
    // shows which name the device used.
    for (const Case &c : {Case{"ArchiveFile", "report.raf", "report.txt"}, Case{"ReportTextFile", "report.txt", "report.raf"}}) {
        QFile::remove(path("report.raf"));
        QFile::remove(path("report.txt"));
        report->SetDeviceType(QString::fromLatin1(c.device));
        report->Print();
        EXPECT_FALSE(contents(path(c.written)).isEmpty()) << c.device;
        EXPECT_FALSE(QFile::exists(path(c.untouched))) << c.device;
    }
}

TEST_F(FileOutput, WithoutAFileNameThePrintFailsNamingTheMissingSetting)
{
    threeRecordsWithTwoSavedFields();
    struct Case {
        const char *device;
        const char *setting;
    };
    for (const Case &c : {Case{"TextFile", "TextFileName"}, Case{"ArchiveFile", "ArchiveFileName"}}) {
        // Only the name of the device under test is cleared; the other name stays set.
        report->SetTextFileName(QString::fromLatin1(c.device) == QLatin1String("TextFile") ? QString() : path("report.txt"));
        report->SetArchiveFileName(QString::fromLatin1(c.device) == QLatin1String("ArchiveFile") ? QString() : path("report.raf"));
        report->SetDeviceType(QString::fromLatin1(c.device));
        try {
            report->Print();
            // Reached only if Print() returns instead of throwing.
            ADD_FAILURE() << c.device << " printed without a file name";
        } catch (const EPrintError &e) {
            EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QLatin1String(c.setting))) << e.what();
        }
        // After the failed start nothing is left producing, and the publisher holds no device.
        EXPECT_FALSE(report->GetProducing()) << c.device;
        EXPECT_EQ(report->Publisher().GetDeviceCount(), 0) << c.device;
    }
    // Neither failed run created a file.
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
}

TEST_F(FileOutput, AFileThatCannotBeCreatedFailsThatRunOnly)
{
    threeRecordsWithTwoSavedFields();
    report->SetDeviceType(QStringLiteral("TextFile"));
    // The subdirectory "missing" does not exist, so the file cannot be created.
    report->SetTextFileName(path("missing/report.txt"));
    EXPECT_THROW(report->Print(), EPrintError);
    EXPECT_FALSE(report->GetProducing());
    EXPECT_EQ(report->Publisher().GetDeviceCount(), 0);

    // The failure leaves nothing behind, so the same report prints normally once the name is
    // valid.
    report->SetTextFileName(path("report.txt"));
    report->Print();
    EXPECT_TRUE(contents(path("report.txt")).startsWith("\"Item, each\",1\r\n"));
}

} // namespace
