// The "ArchiveFile" device and its reader. A report archive holds the finished pages themselves,
// so a report can be shown or printed again later without its data. Layout, integers signed
// 32-bit little-endian:
//   offset 0          the offset of the page data from the start of the file (4 + 8 x pages)
//   offset 4          the page index, one entry per page in the order written: the page's offset
//                     within the page data (the first page at 0), then its AbsolutePageNo
//   4 + 8 x pages     the pages one after another, each in the binary stream form of a TppPage
// While a job runs the pages go to a nameless file in the temporary folder, readable by this
// process only, and the index to the archive; EndJob appends the pages and writes the header. A
// job that ends early (an error, a cancel, even a kill) leaves neither the page file nor a
// half-made archive behind. A stream
// set by the caller must be able to seek (EPrintError when the job starts otherwise).
#pragma once

#include "report/devices/ppFilDev.h"

#include <QFile>
#include <memory>
#include <vector>

class TppArchiveDevice : public TppFileDevice {
public:
    explicit TppArchiveDevice(plat::Component *owner = nullptr);
    ~TppArchiveDevice() override;

    QString DeviceName() const override { return QStringLiteral("ArchiveFile"); }
    QString DefaultExt() const override { return QStringLiteral("raf"); }
    bool WritesArchive() const override { return true; }
    QString DefaultExtFilter() const override { return QStringLiteral("Archive files|*.RAF|All files|*.*"); }
    QString DeviceDescription(int32_t aLanguageIndex) const override;

    // Opens the archive and the page file (EPrintError naming the temporary folder when it cannot
    // be made) and leaves room for the header.
    void StartJob() override;
    // Appends the pages to the index and writes the header, then ends the job.
    void EndJob() override;
    void CancelJob() override;

    // True (default): only the last page keeps its outline, the others are written without it.
    bool GetSaveCompleteOutlineOnly() const { return FSaveCompleteOutlineOnly; }
    void SetSaveCompleteOutlineOnly(bool value) { FSaveCompleteOutlineOnly = value; }
    // Whether the page file is open (while a job runs).
    bool HasPageFile() const { return FPageStream != nullptr; }

protected:
    void SavePageToFile(TppPage &aPage) override;

private:
    void discardPageStream();
    // The archive cannot be finished: its file and the page file go.
    void abandon();

    std::unique_ptr<QFile> FPageStream;
    bool FSaveCompleteOutlineOnly = true;
    int32_t FPageCount = 0;
};

// Reads an archive back page by page: the header and index when it opens, each page only when
// asked for, so an archive of any size is read with one page in memory. A file that does not
// follow the layout raises EPrintError naming the file and the first thing that is wrong.
class TppArchiveReader {
public:
    explicit TppArchiveReader(const QString &aFileName);

    int32_t GetPageCount() const { return static_cast<int32_t>(FIndex.size()); }
    // The AbsolutePageNo the index gives for the page at that position (0-based); a position
    // outside the index raises EPrintError.
    int32_t GetPageNo(int32_t aIndex) const;
    // The page at that position (0-based), read from the file; it must fill its place in the
    // file exactly and carry the number the index gives it.
    std::unique_ptr<TppPage> ReadPage(int32_t aIndex);

private:
    struct Entry {
        qint64 Offset;
        int32_t PageNo;
    };
    [[noreturn]] void fail(const QString &aReason) const;
    const Entry &entry(int32_t aIndex) const;

    QFile FFile;
    qint64 FDataOffset = 0;
    std::vector<Entry> FIndex;
};
