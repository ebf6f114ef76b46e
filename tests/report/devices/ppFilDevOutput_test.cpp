// What a file device's job does to the name it writes: an earlier file stays whole until the job
// ends well, nothing but the job's own file is ever removed, and a target that is not a regular
// file (a pipe, a device node) is written, never replaced.
#include "FilDevFixture.h"

#include "platform/streaming/FileOutput.h"
#include "platform/streaming/StreamWrite.h"
#include "report/devices/ppFilDevArchive.h"
#include "report/devices/ppFilDevReportText.h"
#include "report/devices/ppFilDevText.h"
#include "report/devices/ppPDFDevice.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <sys/mount.h>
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

void writeFile(const QString &name, const QByteArray &bytes)
{
    QFile file(name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << name.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// The bytes one job of the device writes for one page, and a test that tells them (a PDF carries
// the moment it was made; the other devices write the same bytes every time).
struct ReportBytes {
    QByteArray expected;
    bool pdf = false;
    bool matches(const QByteArray &bytes) const
    {
        return pdf ? bytes.startsWith("%PDF-") && bytes.trimmed().endsWith("%%EOF") : bytes == expected;
    }
};

ReportBytes referenceReport(const DeviceCase &c, const QString &folder)
{
    const QString regular = folder + QStringLiteral("/reference.out");
    std::unique_ptr<TppFileDevice> device = c.make();
    device->SetFileName(regular);
    device->StartJob();
    device->ReceivePage(*onePage());
    device->EndJob();
    QFile file(regular);
    ReportBytes report{file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray(), QByteArray(c.name) == "PDF"};
    file.close();
    QFile::remove(regular);
    return report;
}

// Makes every output in the scope take the hidden named file, as a folder without nameless
// files (a network share, a FAT stick) makes it.
struct NamedTemporaries {
    explicit NamedTemporaries(bool on) { plat::FileOutput::SetNamedTemporariesOnly(on); }
    ~NamedTemporaries() { plat::FileOutput::SetNamedTemporariesOnly(false); }
};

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

// A name that stands for a descriptor the caller opened (/dev/stdout into a redirect, /dev/fd/N,
// a link to one) is written through that descriptor, after what it already holds and before what
// the caller writes next: a redirect that appends keeps its earlier lines, one that does not keeps
// what went before the report. The file is the same file afterwards, never replaced.
TEST_F(FileOutputTest, AnInheritedDescriptorIsWrittenThroughInOrder)
{
    for (const DeviceCase &c : everyFileDevice()) {
        SCOPED_TRACE(c.name);
        QTemporaryDir folder;
        const ReportBytes report = referenceReport(c, folder.path());
        for (const bool append : {true, false}) {
            for (const char *form : {"/dev/fd/%1", "/proc/self/fd/%1", "link"}) {
                SCOPED_TRACE(QStringLiteral("%1, %2").arg(QLatin1String(form), append ? u"appending" : u"at its place").toStdString());
                const QString log = folder.filePath(QStringLiteral("log"));
                writeFile(log, "prev\n");
                struct stat before {};
                ASSERT_EQ(::stat(QFile::encodeName(log).constData(), &before), 0);
                const int handle = ::open(QFile::encodeName(log).constData(), O_WRONLY | O_CLOEXEC | (append ? O_APPEND : 0));
                ASSERT_GE(handle, 0);
                ASSERT_EQ(::lseek(handle, 0, SEEK_END), 5);
                QString name = QString::fromLatin1(form);
                if (name != QStringLiteral("link")) {
                    name = name.arg(handle);
                } else {
                    name = folder.filePath(QStringLiteral("to-descriptor"));
                    QFile::remove(name);
                    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/fd/%1").arg(handle), name));
                }
                std::unique_ptr<TppFileDevice> device = c.make();
                device->SetFileName(name);
                device->StartJob();
                device->ReceivePage(*onePage());
                device->EndJob();
                ASSERT_EQ(::write(handle, "F\n", 2), 2);
                ::close(handle);

                const QByteArray written = contents(log);
                EXPECT_TRUE(written.startsWith("prev\n")) << written.left(40).toStdString();
                EXPECT_TRUE(written.endsWith("F\n"));
                EXPECT_TRUE(report.matches(written.mid(5, written.size() - 7))) << written.size() << " bytes";
                struct stat after {};
                ASSERT_EQ(::stat(QFile::encodeName(log).constData(), &after), 0);
                EXPECT_EQ(after.st_ino, before.st_ino) << "the file was replaced";
            }
        }
    }
}

// A descriptor that cannot take the report (closed, or open for reading only) stops the job at
// its start with the reason, and nothing is written anywhere.
TEST_F(FileOutputTest, AnInheritedDescriptorThatCannotBeWrittenIsRefusedAtTheStart)
{
    const QString file = path(QStringLiteral("read-only"));
    writeFile(file, "kept");
    const int reading = ::open(QFile::encodeName(file).constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(reading, 0);
    const int closed = ::dup(reading);
    ::close(closed);
    for (const int handle : {reading, closed}) {
        const QString name = QStringLiteral("/dev/fd/%1").arg(handle);
        SCOPED_TRACE(name.toStdString());
        TppTextFileDevice device;
        device.SetFileName(name);
        try {
            device.StartJob();
            ADD_FAILURE() << "started";
        } catch (const EPrintError &e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Unable to open file: %1. Bad file descriptor.").arg(name));
        }
        EXPECT_FALSE(device.GetBusy());
    }
    ::close(reading);
    EXPECT_EQ(contents(file), "kept");
}

std::unique_ptr<TppPage> fullPage(int32_t number)
{
    std::vector<TextSpec> texts;
    for (int32_t line = 0; line < 60; ++line)
        texts.push_back({QStringLiteral("Page %1, line %2: the quick brown fox jumps over the lazy dog").arg(number).arg(line), 0, line * 4300,
                         190000, line + 1});
    return makePage(number, 0, texts);
}

// A small file system of its own: filling it cannot disturb anything else on the machine.
class SmallFileSystem {
public:
    explicit SmallFileSystem(const char *size)
    {
        FMounted = FFolder.isValid()
            && ::mount("tmpfs", QFile::encodeName(FFolder.path()).constData(), "tmpfs", 0, (QByteArray("size=") + size).constData()) == 0;
    }
    ~SmallFileSystem()
    {
        if (FMounted)
            ::umount2(QFile::encodeName(FFolder.path()).constData(), MNT_DETACH);
    }
    bool Mounted() const { return FMounted; }
    QString path(const QString &name) const { return FFolder.filePath(name); }
    QString Folder() const { return FFolder.path(); }

private:
    QTemporaryDir FFolder;
    bool FMounted = false;
};

// A disk that fills while the report is written: every device fails naming the file and the
// system's reason, the earlier file stays as it was and the job leaves nothing behind.
TEST_F(FileOutputTest, AFullDiskFailsWithTheReasonAndTheFilesName)
{
    for (const DeviceCase &c : everyFileDevice()) {
        SCOPED_TRACE(c.name);
        SmallFileSystem disk("128k");
        if (!disk.Mounted())
            GTEST_SKIP() << "no small file system can be mounted here: " << std::strerror(errno);
        const QString name = disk.path(QStringLiteral("report.out"));
        writeFile(name, "the earlier report");
        std::unique_ptr<TppFileDevice> device = c.make();
        device->SetFileName(name);
        QString message;
        try {
            device->StartJob();
            for (int32_t page = 1; page <= 300; ++page)
                device->ReceivePage(*fullPage(page));
            device->EndJob();
            ADD_FAILURE() << "the whole report fitted";
        } catch (const EFolvaneError &e) {
            message = e.Message();
        } catch (const plat::StreamWriteError &e) {
            message = e.Message();
        }
        if (device->GetBusy())
            device->CancelJob();
        EXPECT_TRUE(message.contains(name)) << message.toStdString();
        EXPECT_TRUE(message.contains(QStringLiteral("No space left on device"))) << message.toStdString();
        EXPECT_EQ(contents(name), "the earlier report");
        EXPECT_EQ(entries(disk.Folder()), QStringList{QStringLiteral("report.out")});
    }
}

// A name as long as the file system takes is replaced like any other, whether the new file is
// made nameless or beside it under a hidden name, which must fit too; so is one of multi-byte
// characters, whose hidden name is cut between characters.
TEST_F(FileOutputTest, ANameAsLongAsTheSystemTakesIsReplaced)
{
    const QString accented = QString(127, QChar(0xE9)); // 254 bytes in UTF-8
    for (const bool named : {false, true}) {
        const NamedTemporaries temporaries(named);
        for (const QString &name : {QString(251, u'r') + QStringLiteral(".txt"), QString(243, u'r') + QStringLiteral(".txt"), accented}) {
            SCOPED_TRACE(QStringLiteral("%1 bytes, %2").arg(QFile::encodeName(name).size()).arg(named ? u"named" : u"nameless").toStdString());
            QTemporaryDir folder;
            const QString target = folder.filePath(name);
            writeFile(target, "the earlier report");
            TppTextFileDevice device;
            device.SetFileName(target);
            device.StartJob();
            device.ReceivePage(*makePage(1, 1, {{QStringLiteral("fresh")}}));
            EXPECT_NO_THROW(device.EndJob());
            EXPECT_EQ(contents(target), "fresh");
            EXPECT_EQ(entries(folder.path()), QStringList{name});
        }
    }
}

// Where the folder makes no nameless files, the hidden file a killed job left beside the target
// goes with the next job to that target, while the hidden file of a job still running stays
// (it holds it), and so does every file that only looks like one.
TEST_F(FileOutputTest, AKilledJobsHiddenFileGoesWithTheNextJob)
{
    const NamedTemporaries temporaries(true);
    const QString target = path(QStringLiteral("report.out"));
    TppTextFileDevice running;
    running.SetFileName(target);
    running.StartJob();
    const QStringList during = entries(Dir.path());
    ASSERT_EQ(during.size(), 1) << during.join(u' ').toStdString();
    const QString held = during.first();
    static const QRegularExpression hiddenName(QStringLiteral("^\\.report\\.out\\.fvout\\.[A-Za-z0-9]{6}$"));
    ASSERT_TRUE(hiddenName.match(held).hasMatch()) << held.toStdString();

    // What a killed job leaves: its hidden file, unheld. And names only like it.
    const QString prefix = held.left(held.size() - 6);
    const QString killed = prefix + QStringLiteral("Killed");
    const QStringList lookalikes{prefix + QStringLiteral("Kill"), prefix + QStringLiteral("Killed.bak"),
                                 QStringLiteral(".report.outs.fvout.Killed"), QStringLiteral(".report.out.Killed")};
    for (const QString &name : lookalikes)
        writeFile(path(name), "left");
    writeFile(path(killed), "left");

    TppTextFileDevice next;
    next.SetFileName(target);
    next.StartJob();
    next.ReceivePage(*makePage(1, 1, {{QStringLiteral("next")}}));
    EXPECT_FALSE(QFile::exists(path(killed)));
    EXPECT_TRUE(QFile::exists(path(held))) << "the running job's file was taken";

    running.ReceivePage(*makePage(1, 1, {{QStringLiteral("running")}}));
    running.EndJob();
    EXPECT_EQ(contents(target), "running");
    next.EndJob();
    EXPECT_EQ(contents(target), "next");
    QStringList expected = lookalikes;
    expected << QStringLiteral("report.out");
    expected.sort();
    QStringList left = entries(Dir.path());
    left.sort();
    EXPECT_EQ(left, expected);
}

// A replaced file keeps its owner, group and permissions, as an editor keeps them: a report a
// service account owns stays its own after an administrator's run.
TEST_F(FileOutputTest, AReplacedFileKeepsItsOwnerAndGroup)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only an administrator's run can give a file to another user";
    for (const bool named : {false, true}) {
        SCOPED_TRACE(named ? "named" : "nameless");
        const NamedTemporaries temporaries(named);
        const QString target = path(QStringLiteral("owned.out"));
        writeFile(target, "the earlier report");
        ASSERT_EQ(::chown(QFile::encodeName(target).constData(), 65534, 65534), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 02640), 0);
        TppTextFileDevice device;
        device.SetFileName(target);
        device.StartJob();
        device.ReceivePage(*makePage(1, 1, {{QStringLiteral("fresh")}}));
        device.EndJob();
        struct stat info {};
        ASSERT_EQ(::stat(QFile::encodeName(target).constData(), &info), 0);
        EXPECT_EQ(contents(target), "fresh");
        EXPECT_EQ(info.st_uid, 65534u);
        EXPECT_EQ(info.st_gid, 65534u);
        EXPECT_EQ(info.st_mode & 07777, 02640u);
    }
}

} // namespace
