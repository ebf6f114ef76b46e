#include "FilDevFixture.h"
#include "support/pageCacheTestEnv.h"

#include "platform/streaming/ClassRegistry.h"
#include "platform/streaming/StreamWrite.h"
#include "report/devices/ppFilDevArchive.h"

#include <QBuffer>
#include <QDir>
#include <QtEndian>
#include <mutex>

namespace {

class OutlineCommand : public TppDrawCommand {
public:
    using TppDrawCommand::TppDrawCommand;
};

void registerOutline()
{
    static std::once_flag once;
    std::call_once(once, [] {
        ppRegisterDrawCommandClasses();
        plat::ClassBuilder<OutlineCommand>(QStringLiteral("TppOutlineDrawCommand"), QStringLiteral("TppDrawCommand")).Register();
    });
}

std::vector<std::unique_ptr<TppPage>> threePagesWithOutlines()
{
    registerOutline();
    std::vector<std::unique_ptr<TppPage>> pages;
    for (int32_t no = 1; no <= 3; ++no) {
        // Pages of different sizes, so the index offsets tell them apart.
        std::vector<TextSpec> texts;
        for (int32_t row = 0; row < no * 2; ++row)
            texts.push_back({QStringLiteral("row %1 of page %2").arg(row).arg(no), 1000, 10000 + row * 4500});
        pages.push_back(makePage(no, 3, texts));
        pages.back()->AddDrawCommand(std::make_unique<OutlineCommand>());
    }
    return pages;
}

int32_t int32At(const QByteArray &data, qsizetype offset)
{
    return qFromLittleEndian<qint32>(data.constData() + offset);
}

// A seekable stream that refuses to store more than `limit` bytes, like a full disk.
class FullBuffer : public QBuffer {
public:
    explicit FullBuffer(qint64 limit) : FLimit(limit) {}

protected:
    qint64 writeData(const char *data, qint64 length) override
    {
        if (pos() + length > FLimit) {
            setErrorString(QStringLiteral("No space left on device"));
            return -1;
        }
        return QBuffer::writeData(data, length);
    }

private:
    qint64 FLimit;
};

using ArchiveDeviceTest = FileDeviceTest;

// The layout a reader depends on: header, index of (offset within the page data, page number),
// the pages in their stream form; read back page by page they equal what was sent. Only the
// last page keeps its outline in the file, while the pages the device was handed keep theirs
// (they are the publisher's and other devices' pages too).
TEST_F(ArchiveDeviceTest, ThreePagesGiveHeaderIndexAndPagesThatReadBack)
{
    std::vector<std::unique_ptr<TppPage>> pages = threePagesWithOutlines();
    TppArchiveDevice device;
    device.SetFileName(path(QStringLiteral("report.raf")));
    device.StartJob();
    for (auto &page : pages)
        device.ReceivePage(*page);
    device.EndJob();

    for (auto &page : pages)
        EXPECT_NE(page->GetOutlineDrawCommand(), nullptr) << "page " << page->GetAbsolutePageNo();
    const QByteArray data = contents(path(QStringLiteral("report.raf")));
    ASSERT_GE(data.size(), 28);
    EXPECT_EQ(int32At(data, 0), 28);
    // What each page should be in the file: the first two without their outline.
    std::vector<std::unique_ptr<TppPage>> expected;
    std::vector<qsizetype> sizes;
    for (int i = 0; i < 3; ++i) {
        expected.push_back(std::make_unique<TppPage>());
        expected.back()->Assign(*pages[static_cast<size_t>(i)]);
        if (i < 2)
            (void)expected.back()->RemoveDrawCommand(expected.back()->GetOutlineDrawCommand());
        sizes.push_back(expected.back()->SaveToBinary().size());
    }
    EXPECT_EQ((std::array{int32At(data, 4), int32At(data, 8)}), (std::array{0, 1}));
    EXPECT_EQ((std::array{int32At(data, 12), int32At(data, 16)}), (std::array{int32_t(sizes[0]), 2}));
    EXPECT_EQ((std::array{int32At(data, 20), int32At(data, 24)}), (std::array{int32_t(sizes[0] + sizes[1]), 3}));
    EXPECT_EQ(data.size(), 28 + sizes[0] + sizes[1] + sizes[2]);

    TppArchiveReader reader(path(QStringLiteral("report.raf")));
    ASSERT_EQ(reader.GetPageCount(), 3);
    for (int32_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        std::unique_ptr<TppPage> read = reader.ReadPage(i);
        EXPECT_EQ(reader.GetPageNo(i), i + 1);
        EXPECT_EQ(read->GetAbsolutePageNo(), i + 1);
        EXPECT_EQ(read->GetOutlineDrawCommand() != nullptr, i == 2);
        QString difference;
        EXPECT_TRUE(read->EqualTo(*expected[static_cast<size_t>(i)], difference)) << difference.toStdString();
        EXPECT_EQ(read->SaveToBinary(), expected[static_cast<size_t>(i)]->SaveToBinary());
    }
}

// Without SaveCompleteOutlineOnly every page keeps its outline.
TEST_F(ArchiveDeviceTest, EveryPageKeepsItsOutlineWhenAsked)
{
    std::vector<std::unique_ptr<TppPage>> pages = threePagesWithOutlines();
    TppArchiveDevice device;
    device.SetSaveCompleteOutlineOnly(false);
    device.SetFileName(path(QStringLiteral("outlines.raf")));
    device.StartJob();
    for (auto &page : pages)
        device.ReceivePage(*page);
    device.EndJob();
    TppArchiveReader reader(path(QStringLiteral("outlines.raf")));
    for (int32_t i = 0; i < reader.GetPageCount(); ++i) {
        QString difference;
        EXPECT_TRUE(reader.ReadPage(i)->EqualTo(*pages[static_cast<size_t>(i)], difference)) << difference.toStdString();
    }
}

// A job that ends early leaves nothing that looks like an archive, and no page file: a cancel,
// and a write that fails half-way. The page file has no name in the temporary folder even while
// the job runs, so a killed job cannot leave it behind either.
TEST_F(ArchiveDeviceTest, AJobThatEndsEarlyLeavesNoFiles)
{
    std::vector<std::unique_ptr<TppPage>> pages = threePagesWithOutlines();
    const fvtest::PrivateTempFolder temp;
    ASSERT_TRUE(temp.isValid());
    {
        TppArchiveDevice device;
        device.SetFileName(path(QStringLiteral("cancelled.raf")));
        device.StartJob();
        ASSERT_TRUE(device.HasPageFile());
        device.ReceivePage(*pages[0]);
        EXPECT_TRUE(temp.isEmpty());
        device.CancelJob();
        EXPECT_FALSE(device.HasPageFile());
        EXPECT_FALSE(device.GetBusy());
        EXPECT_FALSE(QFile::exists(path(QStringLiteral("cancelled.raf"))));
    }
    {
        FullBuffer full(16); // room for the header and the first index entry only
        full.open(QIODevice::ReadWrite);
        TppArchiveDevice device;
        device.SetOutputStream(&full);
        device.StartJob();
        device.ReceivePage(*pages[0]);
        try {
            device.ReceivePage(*pages[1]);
            device.ReceivePage(*pages[2]);
            FAIL() << "the short write passed";
        } catch (const plat::StreamWriteError &e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Stream write error: No space left on device"));
        }
        EXPECT_FALSE(device.GetBusy());
        EXPECT_FALSE(device.HasPageFile());
    }
    EXPECT_TRUE(temp.isEmpty());
}

TEST_F(ArchiveDeviceTest, AnArchiveThatCannotBeCreatedIsAPrintError)
{
    TppArchiveDevice device;
    const QString name = path(QStringLiteral("missing-folder/report.raf"));
    device.SetFileName(name);
    try {
        device.StartJob();
        FAIL() << "started";
    } catch (const EPrintError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Unable to open file: %1. No such file or directory.").arg(name));
    }
    EXPECT_FALSE(device.GetBusy());
}

// A reader names the file and what is wrong, for the smallest broken archives.
TEST_F(ArchiveDeviceTest, DamagedArchivesAreRefusedWithTheReason)
{
    auto le = [](std::initializer_list<int32_t> values) {
        QByteArray bytes;
        for (int32_t v : values) {
            char b[4];
            qToLittleEndian<qint32>(v, b);
            bytes.append(b, 4);
        }
        return bytes;
    };
    const struct {
        const char *name;
        QByteArray data;
        QString reason;
    } cases[] = {
        {"empty", QByteArray(), QStringLiteral("the header is missing")},
        {"header not on an entry boundary", le({7}) + QByteArray(8, 'x'), QStringLiteral("the header gives 7 as the start of the pages")},
        {"header beyond the file", le({12}), QStringLiteral("the header gives 12 as the start of the pages")},
        {"page beyond the file", le({12, 0, 1}), QStringLiteral("index entry 1 gives the page offset 0")},
        {"offsets out of order", le({20, 4, 1, 0, 2}) + QByteArray(8, 'x'), QStringLiteral("index entry 2 gives the page offset 0")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = path(QStringLiteral("broken.raf"));
        QFile file(name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.data);
        file.close();
        try {
            TppArchiveReader reader(name);
            ADD_FAILURE() << "read";
        } catch (const EPrintError &e) {
            EXPECT_EQ(e.Message(), QStringLiteral("%1 is not a report archive: %2.").arg(name, c.reason));
        }
    }
    // An index that is right over page data that is not a page.
    QFile file(path(QStringLiteral("garbage.raf")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(le({12, 0, 1}) + QByteArray("not a page"));
    file.close();
    TppArchiveReader reader(file.fileName());
    EXPECT_THROW(reader.ReadPage(0), EPrintError);
}

} // namespace
