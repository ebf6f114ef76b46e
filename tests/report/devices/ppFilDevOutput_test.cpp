// What a file device's job does to the name it writes: an earlier file stays whole until the job
// ends well, nothing but the job's own file is ever removed, and a target that is not a regular
// file (a pipe, a device node) is written, never replaced.
#include "FilDevFixture.h"

#include "report/devices/ppFilDevArchive.h"
#include "report/devices/ppFilDevReportText.h"
#include "report/devices/ppFilDevText.h"
#include "report/devices/ppPDFDevice.h"

#include <QDir>
#include <QFileInfo>

#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using FileOutputTest = FileDeviceTest;

struct DeviceCase {
    const char *name;
    std::function<std::unique_ptr<TppFileDevice>()> make;
};

const std::vector<DeviceCase> &everyFileDevice()
{
    static const std::vector<DeviceCase> cases = {
        {"TextFile", [] { return std::make_unique<TppTextFileDevice>(); }},
        {"ReportTextFile", [] { return std::make_unique<TppReportTextFileDevice>(); }},
        {"ArchiveFile", [] { return std::make_unique<TppArchiveDevice>(); }},
        {"PDF", [] { return std::make_unique<TppPDFDevice>(); }},
    };
    return cases;
}

std::unique_ptr<TppPage> onePage()
{
    return makePage(1, 1, {{QStringLiteral("new report"), 10000, 10000}});
}

mode_t modeOf(const QString &name)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(name).constData(), &info) == 0 ? info.st_mode : 0;
}

QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// Every device: while the job runs and after a cancel the earlier file is untouched and nothing
// else is in its folder; a job that ends puts the new file under the name with the earlier
// file's permissions.
TEST_F(FileOutputTest, AnEarlierFileStaysUntilTheJobEndsWell)
{
    for (const DeviceCase &c : everyFileDevice()) {
        SCOPED_TRACE(c.name);
        QTemporaryDir folder;
        const QString name = folder.filePath(QStringLiteral("report.out"));
        QFile old(name);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("the earlier report");
        old.close();
        ASSERT_EQ(::chmod(QFile::encodeName(name).constData(), 0640), 0);

        std::unique_ptr<TppFileDevice> device = c.make();
        device->SetFileName(name);
        device->StartJob();
        device->ReceivePage(*onePage());
        EXPECT_EQ(contents(name), "the earlier report");
        EXPECT_EQ(entries(folder.path()), QStringList{QStringLiteral("report.out")});
        device->CancelJob();
        EXPECT_EQ(contents(name), "the earlier report");
        EXPECT_EQ(entries(folder.path()), QStringList{QStringLiteral("report.out")});

        device->StartJob();
        device->ReceivePage(*onePage());
        device->EndJob();
        const QByteArray written = contents(name);
        EXPECT_NE(written, "the earlier report");
        EXPECT_FALSE(written.isEmpty());
        EXPECT_EQ(modeOf(name) & 07777, 0640u);
        EXPECT_EQ(entries(folder.path()), QStringList{QStringLiteral("report.out")});
    }
}

// A name that leads elsewhere is written where it leads: a link stays a link to the new report, a
// pipe's other end receives the whole file (an archive too, though it moves back to its start
// while being written), and a cancelled job removes neither.
TEST_F(FileOutputTest, LinksAndPipesAreWrittenThroughNeverReplaced)
{
    for (const DeviceCase &c : everyFileDevice()) {
        SCOPED_TRACE(c.name);
        QTemporaryDir folder;
        const QString regular = folder.filePath(QStringLiteral("regular.out"));
        std::unique_ptr<TppFileDevice> reference = c.make();
        reference->SetFileName(regular);
        reference->StartJob();
        reference->ReceivePage(*onePage());
        reference->EndJob();
        const QByteArray expected = contents(regular);
        // A PDF carries the moment it was made; the others are the same bytes every time.
        const auto isTheReport = [&](const QByteArray &bytes) {
            return QByteArray(c.name) == "PDF" ? bytes.startsWith("%PDF-") && bytes.trimmed().endsWith("%%EOF") : bytes == expected;
        };

        const QString link = folder.filePath(QStringLiteral("link.out"));
        const QString behind = folder.filePath(QStringLiteral("behind.out"));
        QFile old(behind);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("the earlier report");
        old.close();
        ASSERT_TRUE(QFile::link(behind, link));
        std::unique_ptr<TppFileDevice> linked = c.make();
        linked->SetFileName(link);
        linked->StartJob();
        linked->ReceivePage(*onePage());
        linked->EndJob();
        EXPECT_TRUE(QFileInfo(link).isSymLink());
        EXPECT_TRUE(isTheReport(contents(behind)));

        const QString fifo = folder.filePath(QStringLiteral("pipe.out"));
        ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        // The reader is there first, so the device's opening does not wait for one.
        const int reader = ::open(QFile::encodeName(fifo).constData(), O_RDONLY | O_NONBLOCK);
        ASSERT_GE(reader, 0);
        ::fcntl(reader, F_SETPIPE_SZ, 1 << 20);
        std::unique_ptr<TppFileDevice> piped = c.make();
        piped->SetFileName(fifo);
        piped->StartJob();
        piped->ReceivePage(*onePage());
        piped->CancelJob();
        EXPECT_TRUE(S_ISFIFO(modeOf(fifo))) << "the cancelled job removed the pipe";
        piped->StartJob();
        piped->ReceivePage(*onePage());
        piped->EndJob();
        QByteArray received(1 << 20, '\0');
        const ssize_t got = ::read(reader, received.data(), static_cast<size_t>(received.size()));
        ::close(reader);
        received.resize(got < 0 ? 0 : got);
        EXPECT_TRUE(S_ISFIFO(modeOf(fifo)));
        EXPECT_TRUE(isTheReport(received)) << received.size() << " bytes";
    }
}

// A target that takes no bytes: the job fails naming the file and the system's reason, and the
// device node is still there.
TEST_F(FileOutputTest, AFullDeviceFailsWithTheSystemsReason)
{
    if (!S_ISCHR(modeOf(QStringLiteral("/dev/full"))))
        GTEST_SKIP() << "no /dev/full";
    for (const DeviceCase &c : everyFileDevice()) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<TppFileDevice> device = c.make();
        device->SetFileName(QStringLiteral("/dev/full"));
        device->StartJob();
        device->ReceivePage(*onePage());
        try {
            device->EndJob();
            ADD_FAILURE() << "the job ended well";
        } catch (const EPrintError &e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Cannot write /dev/full: No space left on device.")) << e.Message().toStdString();
        }
        EXPECT_FALSE(device->GetBusy());
        EXPECT_TRUE(S_ISCHR(modeOf(QStringLiteral("/dev/full"))));
    }
}

// Names that cannot be written stop the job at its start, with the reason.
TEST_F(FileOutputTest, ATargetThatCannotBeWrittenIsRefusedAtTheStart)
{
    const QString folderName = path(QStringLiteral("a folder"));
    ASSERT_TRUE(QDir().mkpath(folderName));
    const QString dangling = path(QStringLiteral("dangling.out"));
    ASSERT_TRUE(QFile::link(path(QStringLiteral("nowhere/at/all")), dangling));
    const struct {
        QString name, message;
    } cases[] = {
        {path(QStringLiteral("missing/report.txt")),
         QStringLiteral("Unable to open file: %1. No such file or directory.").arg(path(QStringLiteral("missing/report.txt")))},
        {folderName, QStringLiteral("Unable to open file: %1. Is a directory.").arg(folderName)},
        {dangling, QStringLiteral("Unable to open file: %1. No such file or directory.").arg(dangling)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        TppTextFileDevice device;
        device.SetFileName(c.name);
        try {
            device.StartJob();
            ADD_FAILURE() << "started";
        } catch (const EPrintError &e) {
            EXPECT_EQ(e.Message(), c.message);
        }
        EXPECT_FALSE(device.GetBusy());
    }
    EXPECT_TRUE(QFileInfo(folderName).isDir());
    EXPECT_TRUE(QFileInfo(dangling).isSymLink());
}

// A caller's stream that cannot move back cannot hold an archive: refused before any page.
TEST_F(FileOutputTest, AnArchiveRefusesAStreamThatCannotSeek)
{
    class Sequential : public QIODevice {
    public:
        bool isSequential() const override { return true; }

    protected:
        qint64 readData(char *, qint64) override { return -1; }
        qint64 writeData(const char *, qint64 length) override { return length; }
    } stream;
    stream.open(QIODevice::WriteOnly);
    TppArchiveDevice device;
    device.SetOutputStream(&stream);
    try {
        device.StartJob();
        ADD_FAILURE() << "started";
    } catch (const EPrintError &e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("the stream cannot seek"))) << e.Message().toStdString();
    }
    EXPECT_FALSE(device.GetBusy());
}

// The first group's file is written under the group's name from the start: a file under the
// name without a suffix is never touched.
TEST_F(FileOutputTest, GroupFilesLeaveTheUnsuffixedNameAlone)
{
    const QString name = path(QStringLiteral("Report.txt"));
    QFile old(name);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("kept");
    old.close();
    for (const bool firstPageStartsAGroup : {true, false}) {
        SCOPED_TRACE(firstPageStartsAGroup);
        TppTextFileDevice device;
        device.SetFileName(name);
        device.StartJob();
        std::unique_ptr<TppPage> first = makePage(1, 2, {{QStringLiteral("one")}});
        first->SetNewJob(firstPageStartsAGroup);
        first->SetFileSuffix(firstPageStartsAGroup ? QStringLiteral("A") : QString());
        device.ReceivePage(*first);
        std::unique_ptr<TppPage> second = makePage(2, 2, {{QStringLiteral("two"), 0, 0, 20000, 2}});
        second->SetNewJob(true);
        second->SetFileSuffix(QStringLiteral("B"));
        device.ReceivePage(*second);
        device.EndJob();
        EXPECT_EQ(contents(name), "kept");
        EXPECT_EQ(contents(path(QStringLiteral("Report_B.txt"))), "two");
    }
    EXPECT_EQ(contents(path(QStringLiteral("Report_A.txt"))), "one\r\n");
}

} // namespace
