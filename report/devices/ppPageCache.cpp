/*
 * Keeps page bytes out of memory in two nameless temporary files, created on the first
 * AddPageData. One file holds the pages' bytes back to back. The other is a directory: a 4-byte
 * highest page number followed by one 8-byte entry (start offset, page number) for each page
 * added, all little-endian. An in-memory index maps each page number to its offset and length,
 * which GetPageData reads back. A failed write cuts both files back to their last whole page, and
 * Clear empties and closes them so that the next page starts new files.
 */
#include "report/devices/ppPageCache.h"

#include "platform/streaming/StreamValue.h"
#include "platform/streaming/StreamWrite.h"
#include "platform/streaming/TemporaryFile.h"

#include <QDir>
#include <QtEndian>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

[[noreturn]] void writeError(const QString &reason)
{
    throw plat::StreamWriteError(QStringLiteral("Stream write error: %1").arg(reason));
}

// A private nameless file in the temporary folder, gone with its last handle, also when the
// process is killed.
int privateFile(const char *prefix)
{
    const int fd = plat::OpenNamelessTemporaryFile(prefix);
    if (fd < 0)
        writeError(QStringLiteral("cannot create a page cache file in %1: %2").arg(QDir::tempPath(), systemReason(errno)));
    return fd;
}

// Leaves -1 so that the destructor, Clear and a failed open can call this again on the same handle
// without harm.
void closeHandle(int &fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

QByteArray int32Bytes(int32_t value)
{
    QByteArray bytes(4, '\0');
    qToLittleEndian<int32_t>(value, bytes.data());
    return bytes;
}

} // namespace

TppPageCacheFile::~TppPageCacheFile()
{
    closeHandle(FDirectory);
    closeHandle(FPages);
}

void TppPageCacheFile::open()
{
    if (FDirectory >= 0)
        return;
    // The directory is made first. If the pages file or the header write fails, both handles are
    // closed and the next call tries again from the start.
    FDirectory = privateFile("rsd");
    try {
        FPages = privateFile("rsp");
        writeAt(FDirectory, int32Bytes(0).constData(), 4, 0);
    } catch (...) {
        closeHandle(FDirectory);
        closeHandle(FPages);
        throw;
    }
    // The directory's first 4 bytes are its header, and entries follow them.
    FDirectoryEnd = 4;
    FPagesEnd = 0;
}

// pwrite writes at the given offset without moving a file position, so reads and writes share the
// handles without seeking.
void TppPageCacheFile::writeAt(int fd, const char *data, int64_t count, int64_t offset)
{
    // Loops because pwrite may write fewer bytes than asked. An interrupted call is retried, and
    // zero bytes written is taken as an error so the loop cannot spin.
    while (count > 0) {
        const ssize_t written = ::pwrite(fd, data, static_cast<size_t>(count), static_cast<off_t>(offset));
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0)
            writeError(systemReason(errno));
        if (written == 0)
            writeError(QStringLiteral("no bytes written"));
        data += written;
        count -= written;
        offset += written;
    }
}

void TppPageCacheFile::AddPageData(const TppCachedPageInfo &aInfo, const QByteArray &bytes)
{
    open();
    const int32_t pageNo = aInfo.PageNo;
    // The directory's offset field is 32 bits: a page starting beyond it cannot be entered.
    if (FPagesEnd > INT32_MAX)
        writeError(QStringLiteral("the page cache is full (%1 bytes)").arg(FPagesEnd));
    try {
        writeAt(FPages, bytes.constData(), bytes.size(), FPagesEnd);
    } catch (...) {
        // Whatever part of the page reached the disk is cut off again, so the file holds only
        // whole pages; the end stays where it was.
        (void)::ftruncate(FPages, static_cast<off_t>(FPagesEnd));
        throw;
    }
    char entry[8];
    // A page may still start at INT32_MAX exactly, and the cast keeps that offset.
    qToLittleEndian<int32_t>(static_cast<int32_t>(FPagesEnd), entry);
    qToLittleEndian<int32_t>(pageNo, entry + 4);
    try {
        writeAt(FDirectory, entry, 8, FDirectoryEnd);
        // The header holds the highest page number: adding pages 1, 2 and 3 leaves 3, and adding 2
        // again leaves it at 3.
        if (pageNo > FHighestPageNo)
            writeAt(FDirectory, int32Bytes(pageNo).constData(), 4, 0);
    } catch (...) {
        (void)::ftruncate(FDirectory, static_cast<off_t>(FDirectoryEnd));
        (void)::ftruncate(FPages, static_cast<off_t>(FPagesEnd));
        throw;
    }
    // A page added twice gets a second directory entry and new bytes. The index points at the
    // newest bytes, and the older ones stay unused in the file.
    FIndex[pageNo] = Entry{FPagesEnd, bytes.size()};
    FDirectoryEnd += 8;
    FPagesEnd += bytes.size();
    FHighestPageNo = std::max(FHighestPageNo, pageNo);
    if (aInfo.LastPage)
        FLastPageNo = pageNo;
    // Counts the pages 1 to N that are all present: with 1, 2 and 4 stored it is 2, and storing 3
    // then makes it 4.
    while (FIndex.count(FContiguousCount + 1))
        ++FContiguousCount;
}

std::optional<QByteArray> TppPageCacheFile::GetPageData(int32_t aPageNo) const
{
    // No file, or a number above the highest stored, gives no data, as does a lower page that was
    // never added.
    if (aPageNo > FHighestPageNo || FPages < 0)
        return std::nullopt;
    const auto found = FIndex.find(aPageNo);
    if (found == FIndex.end())
        return std::nullopt;
    QByteArray bytes(static_cast<qsizetype>(found->second.length), Qt::Uninitialized);
    int64_t done = 0;
    while (done < found->second.length) {
        const ssize_t got = ::pread(FPages, bytes.data() + done, static_cast<size_t>(found->second.length - done),
                                    static_cast<off_t>(found->second.offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        // Zero bytes read before the length is reached means the file is shorter than the index
        // says. The error's position is clamped to fit an int.
        if (got <= 0)
            throw plat::StreamError(QStringLiteral("Stream read error: page %1 of the page cache: %2")
                                        .arg(aPageNo)
                                        .arg(got < 0 ? systemReason(errno) : QStringLiteral("file ends early")),
                                    static_cast<int>(std::min<int64_t>(found->second.offset + done, INT_MAX)));
        done += got;
    }
    return bytes;
}

void TppPageCacheFile::Clear()
{
    // Both files are emptied and closed, and their handles become -1, so the next AddPageData
    // makes new files through open().
    if (FDirectory >= 0)
        (void)::ftruncate(FDirectory, 0);
    if (FPages >= 0)
        (void)::ftruncate(FPages, 0);
    closeHandle(FDirectory);
    closeHandle(FPages);
    // Every counter returns to its starting value, so GetPageData finds nothing until pages are
    // added again.
    FDirectoryEnd = 0;
    FPagesEnd = 0;
    FHighestPageNo = 0;
    FLastPageNo = 0;
    FContiguousCount = 0;
    FIndex.clear();
}
