// The state cache: where each page's records lie, dropping pages, moving from memory to
// temporary files, and the files leaving with the manager whatever happens.
#include "report/base/ppCacheManager.h"
#include "report/base/ppLanguage.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <cstring>

namespace {

// A cacheable whose state is one number, kept in a record of the size asked for (the number in
// its first four bytes, the rest filled with the object's mark).
class Counter : public TppCacheable {
public:
    // The record size is set at construction, before ResetCache, which groups cacheables by record
    // size as GetCacheSizes shows.
    Counter(int32_t recordSize, char mark) : FMark(mark) { SetCacheRecordSize(recordSize); }
    ~Counter() override { BeforeDestruction(); }

    int32_t state = 0;
    std::vector<int32_t> freed;

    void SaveToCache(int32_t aPageNo) override
    {
        // The state takes the first four bytes and the mark fills the rest, which lets a test tell
        // whose slot it is reading (the 'y' check). Every size used here is at least 12, so the
        // four bytes always fit.
        QByteArray record(GetCacheRecordSize(), FMark);
        std::memcpy(record.data(), &state, sizeof state);
        WriteRecordToCache(aPageNo, record.constData());
    }
    void RestoreFromCache(int32_t aPageNo) override
    {
        // The buffer starts with the current state, so a read that fills nothing leaves the state
        // as it was; the dropped-page test sees exactly that.
        QByteArray record(GetCacheRecordSize(), '\0');
        std::memcpy(record.data(), &state, sizeof state);
        ReadRecordFromCache(aPageNo, record.data());
        std::memcpy(&state, record.constData(), sizeof state);
    }
    // Records each page passed in, so tests can check which drops reached this object.
    void FreeCache(int32_t aPageNo) override { freed.push_back(aPageNo); }

private:
    char FMark;
};

// Gives the manager the test's cacheables, tracks the managers that register and unregister
// themselves, and counts CacheFailed calls.
class FakeReport : public TppCacheReport {
public:
    std::vector<TppCacheable *> cacheables;
    std::vector<TppCacheManager *> managers;
    int failures = 0;

    void GetCacheables(std::vector<TppCacheable *> &aList) override { aList = cacheables; }
    void AddCacheManager(TppCacheManager *m) override { managers.push_back(m); }
    void RemoveCacheManager(TppCacheManager *m) override { std::erase(managers, m); }
    void CacheFailed() override { ++failures; }
};

// The engine, three bands of four distinct record sizes, and two components sharing a fifth.
class CacheTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The sizes are 40, then 24, 28 and 32, then 12 twice: five distinct sizes, listed by
        // GetCacheSizes in order of first appearance. Each object has its own mark.
        for (auto [size, mark] : {std::pair{40, 'E'}, {24, 'B'}, {28, 'C'}, {32, 'D'}, {12, 'x'}, {12, 'y'}})
            objects.push_back(std::make_unique<Counter>(size, mark));
        for (auto &object : objects)
            report.cacheables.push_back(object.get());
        // Stops the test if the temporary folder could not be created, since several tests write
        // cache files into it.
        ASSERT_TRUE(folder.isValid());
    }

    // Writes pages 0..last, each object's state being page * 10 + its index.
    void writePages(TppCacheManager &manager, int32_t last)
    {
        // E.g. on page 3 object 4 holds 34, the value read back from the shared 12-byte stream
        // below.
        for (int32_t page = 0; page <= last; ++page) {
            for (size_t i = 0; i < objects.size(); ++i)
                if (objects[i])
                    objects[i]->state = page * 10 + static_cast<int32_t>(i);
            // Slots emptied by reset() are skipped above, but WriteCache still goes through the
            // manager's own list.
            manager.WriteCache(page);
        }
    }
    // Lists only the files in the folder whose names start with cch.
    QStringList cacheFiles() const { return QDir(folder.path()).entryList({u"cch*"_qs}, QDir::Files); }

    FakeReport report;
    std::vector<std::unique_ptr<Counter>> objects;
    QTemporaryDir folder;
};

TEST_F(CacheTest, RecordsOfOneSizeShareAStreamPageByPage)
{
    TppCacheManager manager(&report);
    // Constructing the manager with a report registers it with that report.
    EXPECT_EQ(report.managers, std::vector<TppCacheManager *>{&manager});
    manager.ResetCache();
    EXPECT_EQ(manager.GetCacheSizes(), (QStringList{u"40"_qs, u"24"_qs, u"28"_qs, u"32"_qs, u"12"_qs}));
    // The two 12-byte objects share one stream: the count is 2 and their positions are 0 and 1.
    EXPECT_EQ(objects[4]->GetCacheCount(), 2);
    EXPECT_EQ(objects[5]->GetCachePosition(), 1);
    writePages(manager, 4);
    // Pages 0 to 4 were written and the count is 4, so the count is the last page's index; an
    // empty cache gives -1 further down.
    EXPECT_EQ(manager.GetCachePageCount(), 4);

    // The two components' records of page 3 lie at 12 * (3 * 2 + 0) and 12 * (3 * 2 + 1).
    QIODevice *stream = manager.GetStream(4);
    ASSERT_TRUE(stream->seek(0));
    const QByteArray all = stream->readAll();
    // 5 pages × 2 records × 12 bytes = 120.
    ASSERT_EQ(all.size(), 12 * 5 * 2);
    int32_t stored = 0;
    // A record lies at size × (page × count + position): page 3, position 0 is at 72 and holds 34;
    // position 1 is at 84 and holds 35, with the mark from byte 88 on.
    std::memcpy(&stored, all.constData() + 12 * (3 * 2 + 0), 4);
    EXPECT_EQ(stored, 34);
    EXPECT_EQ(all.at(12 * (3 * 2 + 1) + 4), 'y');
    std::memcpy(&stored, all.constData() + 12 * (3 * 2 + 1), 4);
    EXPECT_EQ(stored, 35);

    // Reading page 2 gives each object back 20 plus its index.
    manager.ReadCache(2);
    for (size_t i = 0; i < objects.size(); ++i)
        EXPECT_EQ(objects[i]->state, 20 + static_cast<int32_t>(i));
}

TEST_F(CacheTest, DroppedPagesReadAsNeverWritten)
{
    TppCacheManager manager(&report);
    manager.ResetCache();
    writePages(manager, 7);
    // Dropping from page 5 removes pages 5 to 7. Each object's FreeCache is called once with 5,
    // and the 12-byte stream is cut to pages 0 to 4, i.e. 12 × 2 × 5 bytes.
    manager.DumpCache(5);
    EXPECT_EQ(manager.GetCachePageCount(), 4);
    EXPECT_EQ(objects[0]->freed, std::vector<int32_t>{5});
    EXPECT_EQ(objects[0]->GetCachePageCount(), 4);
    EXPECT_EQ(manager.GetStream(4)->size(), 12 * 2 * 5);
    for (auto &object : objects)
        object->state = -1;
    manager.ReadCache(5);
    for (auto &object : objects)
        EXPECT_EQ(object->state, -1);
    manager.ReadCache(4);
    EXPECT_EQ(objects[1]->state, 41);

    // Dropping everything empties the cache; dropping again does nothing.
    manager.DumpCache(0);
    EXPECT_EQ(manager.GetCachePageCount(), -1);
    EXPECT_EQ(manager.GetStream(0)->size(), 0);
    manager.DumpCache(0);
    EXPECT_EQ(objects[0]->freed, (std::vector<int32_t>{5, 0}));
}

TEST_F(CacheTest, PathAndTypeSettings)
{
    // Without a report the path defaults to the system temp folder. SetCachePath adds a trailing
    // slash only when one is missing.
    TppCacheManager manager;
    EXPECT_EQ(manager.GetCachePath(), QDir::tempPath() + u"/"_qs);
    manager.SetCachePath(folder.path());
    EXPECT_EQ(manager.GetCachePath(), folder.path() + u"/"_qs);
    manager.SetCachePath(folder.path() + u"/"_qs);
    EXPECT_EQ(manager.GetCachePath(), folder.path() + u"/"_qs);
    manager.SetCacheType(ppctFile);
    // Once the type is ppctFile, asking for ppctMemory leaves it ppctFile.
    manager.SetCacheType(ppctMemory);
    EXPECT_EQ(manager.GetCacheType(), ppctFile);
}

TEST_F(CacheTest, FullMemoryMovesTheCacheToFilesWithEverythingKept)
{
    {
        TppCacheManager manager(&report);
        manager.SetCachePath(folder.path());
        manager.SetMemoryLimit(100); // the engine's stream is full after two pages
        manager.ResetCache();
        writePages(manager, 5);
        EXPECT_EQ(manager.GetCacheType(), ppctFile);
        // Each of the five record sizes has its own stream, and each became a file.
        EXPECT_EQ(cacheFiles().size(), 5);
        EXPECT_EQ(manager.GetCacheFileNames().size(), 5);
        // Pages written before the move (0, 1) and after it (5) all read back.
        for (int32_t page : {0, 1, 5}) {
            manager.ReadCache(page);
            EXPECT_EQ(objects[0]->state, page * 10) << "page " << page;
            EXPECT_EQ(objects[5]->state, page * 10 + 5) << "page " << page;
        }
        // Resetting frees the files, and new streams are files again.
        manager.ResetCache();
        EXPECT_EQ(manager.GetCacheFileNames().size(), 5);
        EXPECT_EQ(cacheFiles().size(), 5);
    }
    // Destroying the manager deletes its files and unregisters it from the report.
    EXPECT_TRUE(cacheFiles().isEmpty());
    EXPECT_TRUE(report.managers.empty());
}

TEST_F(CacheTest, FilesGoWhenAnErrorEndsTheRun)
{
    // The throw destroys the manager during unwinding, and its destructor deletes the files.
    try {
        TppCacheManager manager(&report);
        manager.SetCachePath(folder.path());
        manager.SetCacheType(ppctFile);
        manager.ResetCache();
        writePages(manager, 2);
        EXPECT_EQ(cacheFiles().size(), 5);
        throw EPrintError(u"Cannot generate report."_qs);
    } catch (const EPrintError &) {
    }
    EXPECT_TRUE(cacheFiles().isEmpty());
}

TEST_F(CacheTest, NoRoomAnywhereStopsTheReportWithTheCacheMessage)
{
    TppCacheManager manager(&report);
    // The folder does not exist and the memory limit is small, so once memory fills the move to
    // files cannot succeed.
    manager.SetCachePath(folder.path() + u"/missing/folder"_qs);
    manager.SetMemoryLimit(50);
    manager.ResetCache();
    try {
        writePages(manager, 3);
        FAIL() << "the cache was written without room";
    } catch (const EPrintError &e) {
        // The message is the cache text from ppLoadStr; the non-empty check keeps the test from
        // passing on two empty strings.
        EXPECT_EQ(e.Message(), ppLoadStr(284));
        EXPECT_FALSE(e.Message().isEmpty());
    }
    // CacheFailed is reported once, not once per page or stream.
    EXPECT_EQ(report.failures, 1);
}

TEST_F(CacheTest, ADestroyedCacheableLeavesTheManager)
{
    TppCacheManager manager(&report);
    manager.ResetCache();
    // The destroyed object leaves the manager's list, so five remain. The rest still write and
    // read correctly, e.g. object 3 gets 13 back from page 1.
    objects[2].reset();
    EXPECT_EQ(manager.GetCacheableCount(), 5);
    writePages(manager, 1);
    manager.ReadCache(1);
    EXPECT_EQ(objects[3]->state, 13);
}

} // namespace
