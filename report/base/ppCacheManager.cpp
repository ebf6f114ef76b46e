/*
 * Files a report's cacheables by record size, with one stream per size, and hands each cacheable
 * its stream, position, count and page count through refresh. WriteCache and ReadCache run every
 * cacheable's save or restore for a page, and DumpCache truncates the streams. A failed write
 * reaches EventNotify: the first moves every stream from memory into temporary files, and a
 * failure on files raises the cache error. freeStreams releases the objects, streams and files in
 * that order.
 */
#include "report/base/ppCacheManager.h"

#include "report/base/ppLanguage.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryFile>
#include <algorithm>
#include <new>

namespace {

// A memory stream that refuses to grow beyond a limit, as memory running out would.
class CacheBuffer : public QBuffer {
public:
    explicit CacheBuffer(qint64 limit) : FLimit(limit) {}

protected:
    qint64 writeData(const char *data, qint64 length) override
    {
        // For example, with a limit of 1000, a 16-byte write at position 990 is refused. Returning
        // -1 makes the cacheable see a failed write.
        if (FLimit > 0 && pos() + length > FLimit)
            return -1;
        try {
            return QBuffer::writeData(data, length);
        } catch (const std::bad_alloc &) {
            return -1;
        }
    }

private:
    qint64 FLimit;
};

QString withSeparator(const QString &path)
{
    // An empty path means the system's temporary directory.
    if (path.isEmpty())
        return QDir::tempPath() + QLatin1Char('/');
    return path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
}

} // namespace

TppCacheManager::TppCacheManager(TppCacheReport *aReport) : FReport(aReport), FCachePath(withSeparator(QString()))
{
    AddEvent(ppev::CacheWriteFailed);
    AddEvent(ppev::CacheRetryFailed);
    if (FReport)
        FReport->AddCacheManager(this);
}

TppCacheManager::~TppCacheManager()
{
    BeforeDestruction();
}

void TppCacheManager::Destroying()
{
    // The streams and files are released while the report link still exists; only then does the
    // manager unregister.
    freeStreams();
    if (FReport)
        FReport->RemoveCacheManager(this);
    FReport = nullptr;
    TppCommunicator::Destroying();
}

void TppCacheManager::SetCachePath(const QString &aPath)
{
    FCachePath = withSeparator(aPath);
}

QStringList TppCacheManager::GetCacheSizes() const
{
    QStringList sizes;
    for (const Cache &cache : FCaches)
        sizes.append(QString::number(cache.size));
    return sizes;
}

// --- filing the cacheables ---

void TppCacheManager::ResetCache()
{
    std::vector<TppCacheable *> list;
    if (FReport)
        FReport->GetCacheables(list);
    ResetCacheWithObjectList(list);
}

void TppCacheManager::ResetCacheWithObjectList(const std::vector<TppCacheable *> &aList)
{
    // Freeing first makes positions restart at 0. Entries are refreshed only after all are added,
    // because a size's count is final only then: sizes 16, 32, 16 give positions 0, 0 and 1, with
    // count 2 for size 16.
    freeStreams();
    for (TppCacheable *cacheable : aList)
        if (cacheable)
            add(cacheable);
    for (const Entry &entry : FCacheables)
        refresh(entry);
}

void TppCacheManager::add(TppCacheable *cacheable)
{
    // A cacheable already filed keeps its first position.
    const bool known = std::any_of(FCacheables.begin(), FCacheables.end(), [cacheable](const Entry &e) { return e.object == cacheable; });
    if (known)
        return;
    const int32_t size = cacheable->GetCacheRecordSize();
    auto cache = std::find_if(FCaches.begin(), FCaches.end(), [size](const Cache &c) { return c.size == size; });
    if (cache == FCaches.end()) {
        Cache created;
        created.size = size;
        // A new size gets a stream of the current type, so after a move to files, new streams are
        // files too.
        created.stream = FCacheType == ppctFile ? newFileStream({}) : newMemoryStream();
        FCaches.push_back(std::move(created));
        cache = FCaches.end() - 1;
    }
    // The position is the count before the increment, which makes positions 0-based within a size.
    FCacheables.push_back(Entry{cacheable, static_cast<size_t>(cache - FCaches.begin()), cache->count});
    ++cache->count;
    // Being linked lets the manager receive the cacheable's write-failure events and its removal
    // through Notify.
    cacheable->AddEventNotify(this);
}

void TppCacheManager::refresh(const Entry &entry) const
{
    const Cache &cache = FCaches[entry.cache];
    entry.object->SetCacheStream(cache.stream.get());
    entry.object->SetCachePageCount(FCachePageCount);
    entry.object->SetCacheCount(cache.count);
    entry.object->SetCachePosition(entry.position);
}

void TppCacheManager::freeStreams()
{
    for (const Entry &entry : FCacheables) {
        entry.object->FreeCache(0);
        // The cacheables let go of their raw stream pointers here, before FCaches destroys the
        // streams further down.
        entry.object->SetCachePageCount(-1);
        entry.object->SetCacheStream(nullptr);
    }
    FCachePageCount = -1;
    // Taken out first, so that removing the links (which notifies back) finds nothing to erase.
    const std::vector<Entry> cacheables = std::move(FCacheables);
    FCacheables.clear();
    for (const Entry &entry : cacheables)
        entry.object->RemoveEventNotify(this);
    FCaches.clear();
    // The files are removed only after FCaches.clear() has destroyed their stream objects.
    for (const QString &name : std::as_const(FCacheFileNames))
        QFile::remove(name);
    FCacheFileNames.clear();
}

// --- pages ---

void TppCacheManager::WriteCache(int32_t aPageNo)
{
    for (size_t i = 0; i < FCacheables.size(); ++i) {
        // Each cacheable is refreshed just before it saves. During the loop each sees the page
        // count from before this page, since FCachePageCount is raised only after it.
        refresh(FCacheables[i]);
        FCacheables[i].object->SaveToCache(aPageNo);
    }
    // Taking the maximum means rewriting an earlier page never lowers the count.
    FCachePageCount = std::max(FCachePageCount, aPageNo);
}

void TppCacheManager::ReadCache(int32_t aPageNo)
{
    for (size_t i = 0; i < FCacheables.size(); ++i) {
        refresh(FCacheables[i]);
        FCacheables[i].object->RestoreFromCache(aPageNo);
    }
}

void TppCacheManager::DumpCache(int32_t aPageNo)
{
    // -1 means no page has been written since the last reset.
    if (FCachePageCount == -1)
        return;
    aPageNo = std::max(aPageNo, 0);
    if (FDumpNotification)
        for (size_t i = 0; i < FCacheables.size(); ++i) {
            refresh(FCacheables[i]);
            FCacheables[i].object->FreeCache(aPageNo);
            FCacheables[i].object->SetCachePageCount(aPageNo - 1);
        }
    for (Cache &cache : FCaches) {
        // Pages below aPageNo fill the first count * aPageNo records. For example, count 3, page 2
        // and size 16 keep 96 bytes, which are pages 0 and 1.
        const qint64 kept = qint64(cache.count) * aPageNo * cache.size;
        if (cache.stream->size() <= kept)
            continue;
        // The position is moved to the start so the stream is not left past its new end.
        cache.stream->seek(0);
        if (auto *buffer = dynamic_cast<QBuffer *>(cache.stream.get()))
            buffer->buffer().truncate(kept);
        else if (auto *file = dynamic_cast<QFile *>(cache.stream.get()))
            file->resize(kept);
    }
    FCachePageCount = aPageNo - 1;
}

// --- memory and files ---

std::unique_ptr<QIODevice> TppCacheManager::newMemoryStream() const
{
    auto buffer = std::make_unique<CacheBuffer>(FMemoryLimit);
    buffer->open(QIODevice::ReadWrite);
    return buffer;
}

std::unique_ptr<QIODevice> TppCacheManager::newFileStream(const QByteArray &content)
{
    auto file = std::make_unique<QTemporaryFile>(FCachePath + QStringLiteral("cchXXXXXX"));
    // The manager deletes its files itself, by the names it keeps.
    file->setAutoRemove(false);
    // cacheError throws, so a stream that failed to open is never used.
    if (!file->open())
        cacheError();
    FCacheFileNames.append(file->fileName());
    // After the copy, the file position is at its end.
    if (file->write(content) != content.size())
        cacheError();
    return file;
}

void TppCacheManager::SetCacheType(TppCacheType aValue)
{
    if (aValue == ppctFile && FCacheType == ppctMemory)
        switchToFiles();
}

void TppCacheManager::switchToFiles()
{
    FCacheType = ppctFile;
    for (Cache &cache : FCaches) {
        QByteArray content;
        // Only a memory buffer has content to carry over; the old stream is destroyed when it is
        // replaced.
        if (auto *buffer = dynamic_cast<QBuffer *>(cache.stream.get()))
            content = buffer->data();
        cache.stream = newFileStream(content);
    }
    // The cacheables are handed the new file streams straight away, so the retry in
    // WriteRecordToCache writes to a file.
    for (const Entry &entry : FCacheables)
        refresh(entry);
}

void TppCacheManager::cacheError()
{
    // The report is told first, so it can stop printing before the exception leaves.
    if (FReport)
        FReport->CacheFailed();
    throw EPrintError(ppLoadStr(284));
}

// --- events ---

void TppCacheManager::EventNotify(TppCommunicator *sender, int eventID, TppParameterList *params)
{
    TppCommunicator::EventNotify(sender, eventID, params);
    if (eventID == ppev::CacheWriteFailed) {
        // A cache already on files has nowhere left to fall back to.
        if (FCacheType == ppctFile)
            cacheError();
        switchToFiles();
    } else if (eventID == ppev::CacheRetryFailed) {
        cacheError();
    }
}

void TppCacheManager::Notify(TppCommunicator *sender, TppOperationType operation)
{
    if (operation == ppopRemove)
        std::erase_if(FCacheables, [sender](const Entry &e) { return e.object == sender; });
    TppCommunicator::Notify(sender, operation);
}
