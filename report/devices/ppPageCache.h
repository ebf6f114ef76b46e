// TppPageCacheFile: the preview's finished pages on disk, so a long report can be paged through
// without holding its pages in memory. Two private files: the directory ("rsd") and the pages
// ("rsp"). Both are nameless files in the temporary folder, so nobody else can open them and a
// crash leaves nothing behind.
//
// Directory file, little-endian: a signed 32-bit highest page number at offset 0, then 8-byte
// entries in the order pages were added (signed 32-bit offset into the pages file, signed 32-bit
// absolute page number). Pages file: each page's binary component stream, one after another.
// The directory is also kept in memory as an index from page number to offset and length, so
// reading page 20,000 costs what reading page 1 does; a later copy of a page replaces the
// earlier one. A page is written and its length checked before its entry is written; a short
// write raises plat::StreamWriteError and leaves no entry pointing at a truncated page. Offsets
// are 64-bit inside; a page that would start beyond the 32-bit field's range is refused.
//
// Not thread-safe: the threaded page cache guards it with its lock. The stored form (bytes in,
// bytes out) is in ppPageCache.cpp and needs only QtCore; pages and requests are in
// ppPageCachePages.cpp.
// It belongs to report/devices: it uses the layers below it only.
#pragma once

#include <QByteArray>

#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

class TppPage;
class TppPageRequest;

// What the directory knows of a stored page, and what the preview lays a page out by without
// reading it back.
struct TppCachedPageInfo {
    int32_t PageNo = 0;
    bool LastPage = false;
    int32_t PaperWidth = 0;  // microns
    int32_t PaperHeight = 0; // microns
    // The report's page count when the page knows it for certain (a final page of a two-pass
    // report, made after the first pass counted the pages, or the last page), else 0.
    int32_t PageCount = 0;
};

// The information of a page as stored.
TppCachedPageInfo ppCachedPageInfo(const TppPage &aPage);

class TppPageCacheFile {
public:
    TppPageCacheFile() = default;
    ~TppPageCacheFile();
    TppPageCacheFile(const TppPageCacheFile &) = delete;
    TppPageCacheFile &operator=(const TppPageCacheFile &) = delete;

    // Stores a final page that is not a calculation page (others are ignored); answers whether it
    // stored it. Opens the files on first use. plat::StreamWriteError when the disk refuses.
    bool AddPage(const TppPage &aPage);
    // Stores a page's stream under its number.
    void AddPageData(const TppCachedPageInfo &aInfo, const QByteArray &aData);
    // The stored stream of a page, or none; plat::StreamError when the file ends early.
    std::optional<QByteArray> GetPageData(int32_t aPageNo) const;
    // A fresh copy of the page (the caller owns it), or none when it is not stored. A number
    // above the highest stored one is answered without touching either file.
    std::unique_ptr<TppPage> GetPageForPageNo(int32_t aPageNo) const;
    // Answers a page request from the stored pages, appending them to aPages in the order the
    // request gives; true when the request is met. psPageList removes the pages found from the
    // request's list; psIncremental moves PageRequested to the first missing page.
    bool GetPagesForRequest(TppPageRequest &aPageRequest, std::vector<std::unique_ptr<TppPage>> &aPages) const;
    // Empties and closes both files (they have no name left to delete).
    void Clear();

    int32_t GetHighestPageNo() const { return FHighestPageNo; }
    // The number of the page that ended the report, 0 until it was stored.
    int32_t GetLastPageNo() const { return FLastPageNo; }
    int GetStoredCount() const { return static_cast<int>(FIndex.size()); }
    bool Contains(int32_t aPageNo) const { return FIndex.count(aPageNo) > 0; }
    // Pages 1 to this number are all stored (the pages of a report need not come in order).
    int32_t GetContiguousCount() const { return FContiguousCount; }
    // The open directory and pages files (-1 while closed), for tests of the stored form.
    int DirectoryHandle() const { return FDirectory; }
    int PagesHandle() const { return FPages; }

private:
    struct Entry {
        int64_t offset;
        int64_t length;
    };
    void open();
    void writeAt(int fd, const char *data, int64_t count, int64_t offset);

    int FDirectory = -1;
    int FPages = -1;
    int64_t FDirectoryEnd = 0;
    int64_t FPagesEnd = 0;
    int32_t FHighestPageNo = 0;
    int32_t FLastPageNo = 0;
    int32_t FContiguousCount = 0;
    std::unordered_map<int32_t, Entry> FIndex;
};
