// TppCacheable: the objects whose generation state the engine keeps per page, so that any page
// can be generated again without running the report from its start (the engine, groups, bands,
// printables). Each class has a fixed record size and its own record layout: SaveToCache fills
// a record and writes it, RestoreFromCache reads it back and applies it. The cache manager
// (ppCacheManager) decides where records live and keeps the cache properties below current. It
// sits in report/base, below the data and the model, so every cacheable class can derive from it.
//
// Record addressing: in the stream of one record size, the record of page p of the cacheable at
// position k lies at size * (p * count + k), count being the number of cacheables of that size.
// Page 0 is the state after the engine's initialisation; page p the state at the end of page p.
#pragma once

#include "report/base/ppRelatv.h"

#include <QIODevice>

class TppCacheable : public TppRelative {
public:
    explicit TppCacheable(plat::Component *owner = nullptr) : TppRelative(owner) {}
    ~TppCacheable() override;

    // Forget what is kept for pages from aPageNo on; restore and save the state of a page. The
    // base keeps nothing.
    virtual void FreeCache(int32_t aPageNo) { (void)aPageNo; }
    virtual void RestoreFromCache(int32_t aPageNo) { (void)aPageNo; }
    virtual void SaveToCache(int32_t aPageNo) { (void)aPageNo; }

    int32_t GetCacheCount() const { return FCacheCount; }
    void SetCacheCount(int32_t value) { FCacheCount = value; }
    int32_t GetCachePageCount() const { return FCachePageCount; }
    void SetCachePageCount(int32_t value) { FCachePageCount = value; }
    int32_t GetCachePosition() const { return FCachePosition; }
    void SetCachePosition(int32_t value) { FCachePosition = value; }
    int32_t GetCacheRecordSize() const { return FCacheRecordSize; }
    // The manager's stream for this record size (not owned); none while not cached.
    QIODevice *GetCacheStream() const { return FCacheStream; }
    void SetCacheStream(QIODevice *stream) { FCacheStream = stream; }

    // The byte offset of this object's record of a page in its stream.
    int64_t CacheOffset(int32_t aPageNo) const;

protected:
    // Fixed by each class in its constructor.
    void SetCacheRecordSize(int32_t size) { FCacheRecordSize = size; }
    // Writes CacheRecordSize bytes at the page's offset. A failed write is announced to the
    // manager (CacheWriteFailed), which moves the cache to temporary files, and is tried once
    // more there; a second failure is announced as CacheRetryFailed, on which the manager raises
    // its error. Without a stream nothing is written.
    void WriteRecordToCache(int32_t aPageNo, const void *aRecord);
    // Reads the page's record into aRecord; a page beyond the stream leaves aRecord as it was,
    // and a record the stream holds in part is read as far as it goes.
    void ReadRecordFromCache(int32_t aPageNo, void *aRecord);

private:
    bool writeRecord(int64_t offset, const void *record);

    int32_t FCacheCount = 0;
    int32_t FCachePageCount = -1;
    int32_t FCachePosition = 0;
    int32_t FCacheRecordSize = 0;
    QIODevice *FCacheStream = nullptr;
};

// Registers TppCacheable (and the classes below it) with the class registry, once.
void ppRegisterCacheableClass();
