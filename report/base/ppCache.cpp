/*
 * Turns a page number into a byte offset in the manager's stream and reads or writes one
 * fixed-size record there. A failed write is reported to the manager through events, and the write
 * is retried once.
 */
#include "report/base/ppCache.h"

#include "platform/streaming/ClassRegistry.h"

#include <mutex>
#include <new>

TppCacheable::~TppCacheable()
{
    BeforeDestruction();
}

int64_t TppCacheable::CacheOffset(int32_t aPageNo) const
{
    // Computed in 64 bits. For example, size 16, count 3, position 1 and page 2 give 16 * (2 * 3 +
    // 1) = 112.
    return int64_t(FCacheRecordSize) * (int64_t(aPageNo) * FCacheCount + FCachePosition);
}

bool TppCacheable::writeRecord(int64_t offset, const void *record)
{
    try {
        // Always at the record's own offset: a page written out of order must not land where
        // another page's record belongs (seeking past the end fills the gap with zeros).
        if (!FCacheStream->seek(offset))
            return false;
        return FCacheStream->write(static_cast<const char *>(record), FCacheRecordSize) == FCacheRecordSize;
    } catch (const std::bad_alloc &) {
        return false;
    }
}

void TppCacheable::WriteRecordToCache(int32_t aPageNo, const void *aRecord)
{
    if (!FCacheStream || FCacheRecordSize <= 0 || aPageNo < 0)
        return;
    if (writeRecord(CacheOffset(aPageNo), aRecord))
        return;
    SendEventNotify(this, ppev::CacheWriteFailed);
    // Handling the event can replace FCacheStream when the manager moves to files, so the stream
    // is checked again and the offset recomputed before the one retry.
    if (!FCacheStream || !writeRecord(CacheOffset(aPageNo), aRecord))
        SendEventNotify(this, ppev::CacheRetryFailed);
}

void TppCacheable::ReadRecordFromCache(int32_t aPageNo, void *aRecord)
{
    if (!FCacheStream || FCacheRecordSize <= 0 || aPageNo < 0)
        return;
    const int64_t offset = CacheOffset(aPageNo);
    // An offset at or past the stream's end means the page was never written, and the record is
    // left untouched.
    if (FCacheStream->size() <= offset || !FCacheStream->seek(offset))
        return;
    FCacheStream->read(static_cast<char *>(aRecord), FCacheRecordSize);
}

void ppRegisterCacheableClass()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // The relative classes are registered first, since TppCacheable is registered under
        // TppRelative.
        ppRegisterRelativeClasses();
        plat::ClassBuilder<TppCacheable>(QStringLiteral("TppCacheable"), QStringLiteral("TppRelative")).Register();
    });
}
