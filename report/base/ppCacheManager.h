// TppCacheManager: keeps the per-page state records of a report's cacheables (ppCache) so the
// engine can start generating at any page it has passed. Records of equal size share one stream,
// so all records of one page of one size are contiguous and reachable with one seek. Streams live
// in memory until a write fails; from then on, for the life of the manager, in temporary files
// ("cch" in CachePath), which are deleted whenever the streams are freed, at the latest when the
// manager goes (also when it goes because of an exception).
//
// The manager is used only from the thread that generates the report; it takes no locks.
#pragma once

#include "report/base/ppCache.h"
#include "report/base/ppComm.h"

#include <QIODevice>
#include <QStringList>
#include <memory>
#include <vector>

class TppCacheManager;

enum TppCacheType : int32_t { ppctMemory = 0, ppctFile = 1 };

// The report as its cache manager sees it; the report implements it.
class TppCacheReport {
public:
    virtual ~TppCacheReport() = default;
    // Every cacheable of the report in cache order: the engine, the groups in group order, each
    // band followed by its components, then the same for each subreport's report.
    virtual void GetCacheables(std::vector<TppCacheable *> &aList) = 0;
    virtual void AddCacheManager(TppCacheManager *aManager) = 0;
    virtual void RemoveCacheManager(TppCacheManager *aManager) = 0;
    // The cache cannot be kept: stop the engine when it is printing (the manager raises next).
    virtual void CacheFailed() = 0;
};

class TppCacheManager : public TppCommunicator {
public:
    // Registers with the report (none: a manager used through ResetCacheWithObjectList only).
    explicit TppCacheManager(TppCacheReport *aReport = nullptr);
    ~TppCacheManager() override;

    // Frees the streams, then files the report's cacheables (or the given ones) by record size.
    void ResetCache();
    void ResetCacheWithObjectList(const std::vector<TppCacheable *> &aList);
    // Every cacheable saves (restores) its state of the page, in order.
    void WriteCache(int32_t aPageNo);
    void ReadCache(int32_t aPageNo);
    // Forgets the pages from aPageNo on (0: everything); nothing happens while nothing is cached.
    void DumpCache(int32_t aPageNo);

    int32_t GetCachePageCount() const { return FCachePageCount; }
    const QString &GetCachePath() const { return FCachePath; }
    // Stored with a trailing separator.
    void SetCachePath(const QString &aPath);
    TppCacheType GetCacheType() const { return FCacheType; }
    // Only the move from memory to files has an effect: a manager on files stays on files.
    void SetCacheType(TppCacheType aValue);
    bool GetDumpNotification() const { return FDumpNotification; }
    void SetDumpNotification(bool aValue) { FDumpNotification = aValue; }
    // The most bytes one memory stream may hold (0: no limit beyond the machine's); a write
    // beyond it fails as when memory is exhausted, and the cache moves to files.
    qint64 GetMemoryLimit() const { return FMemoryLimit; }
    void SetMemoryLimit(qint64 aBytes) { FMemoryLimit = aBytes; }

    // The streams, one per record size, in the order the sizes were first met.
    int GetStreamCount() const { return static_cast<int>(FCaches.size()); }
    QIODevice *GetStream(int aIndex) const { return FCaches.at(static_cast<size_t>(aIndex)).stream.get(); }
    int32_t GetStreamRecordSize(int aIndex) const { return FCaches.at(static_cast<size_t>(aIndex)).size; }
    // The record sizes as decimal texts, index for index with the streams.
    QStringList GetCacheSizes() const;
    const QStringList &GetCacheFileNames() const { return FCacheFileNames; }
    int GetCacheableCount() const { return static_cast<int>(FCacheables.size()); }
    TppCacheable *GetCacheable(int aIndex) const { return FCacheables.at(static_cast<size_t>(aIndex)).object; }

    void EventNotify(TppCommunicator *sender, int eventID, TppParameterList *params) override;
    void Notify(TppCommunicator *sender, TppOperationType operation) override;

protected:
    void Destroying() override;

private:
    struct Cache {
        int32_t size = 0;
        int32_t count = 0; // cacheables of this size
        std::unique_ptr<QIODevice> stream;
    };
    struct Entry {
        TppCacheable *object = nullptr;
        size_t cache = 0; // index into FCaches
        int32_t position = 0;
    };

    void freeStreams();
    void add(TppCacheable *cacheable);
    void refresh(const Entry &entry) const;
    std::unique_ptr<QIODevice> newMemoryStream() const;
    // A new temporary file holding a copy of the data, positioned at its end; raises the cache
    // error when it cannot be made.
    std::unique_ptr<QIODevice> newFileStream(const QByteArray &content);
    void switchToFiles();
    [[noreturn]] void cacheError();

    TppCacheReport *FReport;
    QStringList FCacheFileNames;
    std::vector<Cache> FCaches;
    std::vector<Entry> FCacheables;
    int32_t FCachePageCount = -1;
    QString FCachePath;
    TppCacheType FCacheType = ppctMemory;
    bool FDumpNotification = true;
    qint64 FMemoryLimit = 0;
};
