// Reading archives that were not written by the archive device: whatever sizes and numbers a
// file claims, the reader holds no more than the file really has, and refuses what does not add
// up with a print error.
#include "FilDevFixture.h"

#include "report/devices/ppFilDevArchive.h"

#include <QElapsedTimer>
#include <QtEndian>
#include <functional>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

QByteArray le(std::initializer_list<int32_t> values)
{
    QByteArray bytes;
    for (const int32_t v : values) {
        char b[4];
        qToLittleEndian<qint32>(v, b);
        bytes.append(b, 4);
    }
    return bytes;
}

QByteArray pageBytes(int32_t number)
{
    return makePage(number, 2, {{QStringLiteral("page %1").arg(number), 1000, 10000}})->SaveToBinary();
}

// Resident memory of this process now, in megabytes.
long residentMegabytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong() / 1024;
    return 0;
}

// Runs the check in a child process and answers whether it held, with the most memory the child
// held beyond what it started with, in megabytes.
std::pair<bool, long> inChild(const std::function<bool()> &check)
{
    const long start = residentMegabytes();
    const pid_t child = fork();
    if (child == 0)
        _exit(check() ? 0 : 1);
    int status = 0;
    rusage usage{};
    if (child < 0 || wait4(child, &status, 0, &usage) != child)
        return {false, 0};
    return {WIFEXITED(status) && WEXITSTATUS(status) == 0, usage.ru_maxrss / 1024 - start};
}

using ArchiveReaderTest = FileDeviceTest;

// A few kilobytes of data in a file of two gigabytes (the rest a hole that costs no disk): sizes
// the header or index imply are taken from what is there, so the reader refuses the file without
// reading or reserving gigabytes. Each case runs in a child process, which measures its own peak.
TEST_F(ArchiveReaderTest, HugeClaimsInASparseFileAreRefusedWithoutTheMemory)
{
    const QByteArray first = pageBytes(1);
    // Two gigabytes: as much page data as the writer ever makes.
    const qint64 huge = qint64(0x80000000);
    const struct {
        const char *name;
        QByteArray data;
        bool opens; // the index is fine; reading the page fails
    } cases[] = {
        // The header puts the pages at the very end of 2 GB: the index would be 268 million
        // entries, all of them in the hole.
        {"index of 2 GB", le({0x7FFFFFFC, 0, 1}), false},
        // One page whose slot runs to the end of the file, over the hole.
        {"page over a 2 GB hole", le({12, 0, 1}) + first, true},
        // The second entry puts page 2 two gigabytes on: page 1's slot spans the hole.
        {"second page beyond a 2 GB hole", le({20, 0, 1, 0x7FFF0000, 2}) + first, true},
        // A page that starts like one and claims a class name of 2 GB, all of it in the hole.
        {"page claiming 2 GB over a 2 GB hole", le({12, 0, 1}) + QByteArray("FVOB\x01", 5) + le({INT32_MIN}), true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = path(QStringLiteral("sparse.raf"));
        QFile file(name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.data);
        ASSERT_TRUE(file.resize(huge));
        file.close();
        const auto [refused, megabytes] = inChild([&] {
            try {
                TppArchiveReader reader(name);
                if (!c.opens || reader.GetPageCount() < 1)
                    return false;
                (void)reader.ReadPage(0);
                return false;
            } catch (const EPrintError &) {
                return true;
            }
        });
        EXPECT_TRUE(refused);
        EXPECT_LT(megabytes, 100);
        QFile::remove(name);
    }
}

// Many pages, each in a slot of 2 MB of hole, each claiming 3 MB: every page is refused for its
// claim at once, from its first bytes, not after its slot has been read through.
TEST_F(ArchiveReaderTest, APageClaimingMoreThanItsSlotIsRefusedAtOnce)
{
    constexpr int32_t pages = 1000;
    constexpr int32_t slot = 2 << 20;
    const QString name = path(QStringLiteral("claims.raf"));
    QFile file(name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    const int32_t dataOffset = 4 + 8 * pages;
    QByteArray index = le({dataOffset});
    for (int32_t k = 0; k < pages; ++k)
        index += le({k * slot, k + 1});
    file.write(index);
    const QByteArray claim = QByteArray("FVOB\x01", 5) + le({3 << 20});
    for (int32_t k = 0; k < pages; ++k) {
        ASSERT_TRUE(file.seek(dataOffset + qint64(k) * slot));
        file.write(claim);
    }
    ASSERT_TRUE(file.resize(dataOffset + qint64(pages) * slot));
    file.close();

    TppArchiveReader reader(name);
    ASSERT_EQ(reader.GetPageCount(), pages);
    QElapsedTimer clock;
    clock.start();
    int32_t refusedForTheClaim = 0;
    QString otherwise;
    for (int32_t k = 0; k < pages; ++k) {
        try {
            (void)reader.ReadPage(k);
            otherwise = QStringLiteral("page %1 read").arg(k + 1);
        } catch (const EPrintError &e) {
            const QString expected = QStringLiteral("%1 is not a report archive: page %2 claims at least %3 bytes where the index gives it %4.")
                                         .arg(name)
                                         .arg(k + 1)
                                         .arg(9 + (3 << 20))
                                         .arg(slot);
            if (e.Message() == expected)
                ++refusedForTheClaim;
            else
                otherwise = e.Message();
        }
    }
    EXPECT_EQ(refusedForTheClaim, pages) << otherwise.toStdString();
    // Reading the slots through takes seconds; the claims alone are a matter of milliseconds.
    EXPECT_LT(clock.elapsed(), 3000);
    QFile::remove(name);
}

// Page numbers in the index are those of pages (1 and up) and those of the pages they index;
// a position outside the index is a print error, not a crash.
TEST_F(ArchiveReaderTest, PageNumbersAndPositionsAreChecked)
{
    const QByteArray one = pageBytes(1);
    const QByteArray two = pageBytes(2);
    const QString name = path(QStringLiteral("numbers.raf"));
    auto write = [&](const QByteArray &data) {
        QFile file(name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(data);
    };

    for (const int32_t bad : {0, -5}) {
        SCOPED_TRACE(bad);
        write(le({20, 0, 1, int32_t(one.size()), bad}) + one + two);
        try {
            TppArchiveReader reader(name);
            ADD_FAILURE() << "read";
        } catch (const EPrintError &e) {
            EXPECT_EQ(e.Message(), QStringLiteral("%1 is not a report archive: index entry 2 gives the page number %2.")
                                       .arg(name)
                                       .arg(bad));
        }
    }

    // The index says page 7 where the file holds page 2.
    write(le({20, 0, 1, int32_t(one.size()), 7}) + one + two);
    TppArchiveReader reader(name);
    ASSERT_EQ(reader.GetPageCount(), 2);
    EXPECT_EQ(reader.ReadPage(0)->GetAbsolutePageNo(), 1);
    try {
        (void)reader.ReadPage(1);
        ADD_FAILURE() << "read";
    } catch (const EPrintError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("%1 is not a report archive: page 2 holds page number 2, the index gives 7.")
                                   .arg(name));
    }
    for (const int32_t position : {-1, 2}) {
        SCOPED_TRACE(position);
        EXPECT_THROW((void)reader.ReadPage(position), EPrintError);
        EXPECT_THROW((void)reader.GetPageNo(position), EPrintError);
    }
}

} // namespace
