#include "report/devices/ppFilDevArchive.h"

#include "platform/streaming/HandleFile.h"
#include "platform/streaming/ObjectBinary.h"
#include "platform/streaming/StreamValue.h"
#include "platform/streaming/StreamWrite.h"
#include "platform/streaming/TemporaryFile.h"
#include "report/base/ppLanguage.h"

#include <QDir>
#include <QFileInfo>
#include <QtEndian>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

#include <unistd.h>

namespace {

constexpr int32_t ArchiveFileText = 34;
constexpr int32_t UnableToOpenFileText = 67;
constexpr qint64 kHeaderSize = 4;
constexpr qint64 kEntrySize = 8;

QByteArray int32Bytes(int32_t value)
{
    QByteArray bytes(4, '\0');
    qToLittleEndian<qint32>(value, bytes.data());
    return bytes;
}

// The pages while the job runs, in a nameless temporary file: not even a killed job leaves it
// behind. It goes by its folder's name in messages: a full disk is fixed there. Null with errno
// set when it cannot be made.
std::unique_ptr<QFile> namelessPageFile()
{
    const int handle = plat::OpenNamelessTemporaryFile("arc");
    if (handle < 0)
        return nullptr;
    auto file = std::make_unique<plat::HandleFile>(QDir::tempPath());
    if (!file->OpenHandle(handle)) {
        ::close(handle);
        errno = EIO;
        return nullptr;
    }
    return file;
}

} // namespace

TppArchiveDevice::TppArchiveDevice(plat::Component *owner) : TppFileDevice(owner)
{
    // The archive is binary throughout: no byte order mark may ever land in it.
    SetEncoding(std::nullopt);
}

TppArchiveDevice::~TppArchiveDevice()
{
    BeforeDestruction();
    if (GetBusy())
        abandon();
}

QString TppArchiveDevice::DeviceDescription(int32_t aLanguageIndex) const
{
    (void)aLanguageIndex;
    return ppLoadStr(ArchiveFileText);
}

void TppArchiveDevice::StartJob()
{
    if (!GetStartPrintJob() || GetBusy())
        return;
    TppFileDevice::StartJob();
    FPageStream = namelessPageFile();
    if (!FPageStream) {
        const QString reason = QString::fromLocal8Bit(std::strerror(errno));
        abandon();
        throw EPrintError(ppLoadStrWithParms(UnableToOpenFileText, {QDir::tempPath()}) + QLatin1Char(' ') + reason + QLatin1Char('.'));
    }
    FPageCount = 0;
    // The header is written last, at the start: an output that cannot move back cannot hold an
    // archive. (A file the device opened always can, whatever its name leads to.)
    QIODevice *archive = GetOutputStream();
    if (archive->isSequential() || !archive->seek(kHeaderSize)) {
        const QString reason = archive->isSequential() ? QStringLiteral("the stream cannot seek") : archive->errorString();
        abandon();
        throw EPrintError(QStringLiteral("Cannot write the report archive %1: %2.").arg(GetFileName(), reason));
    }
}

void TppArchiveDevice::SavePageToFile(TppPage &aPage)
{
    if (!FPageStream || !GetOutputStream())
        return;
    // The page belongs to the publisher and to every other device it reaches: the outline is only
    // left out of what is written, and the page gets it back afterwards.
    TppDrawCommand *outline = nullptr;
    int outlineIndex = -1;
    std::unique_ptr<TppDrawCommand> takenOutline;
    if (!aPage.GetLastPage() && FSaveCompleteOutlineOnly) {
        outline = aPage.GetOutlineDrawCommand();
        if (outline) {
            outlineIndex = aPage.IndexOfDrawCommand(outline);
            takenOutline = aPage.RemoveDrawCommand(outline);
        }
    }
    QByteArray data;
    try {
        data = aPage.SaveToBinary();
    } catch (...) {
        if (takenOutline)
            aPage.InsertChild(outlineIndex, std::move(takenOutline));
        throw;
    }
    if (takenOutline)
        aPage.InsertChild(outlineIndex, std::move(takenOutline));

    const qint64 position = FPageStream->pos();
    // An offset beyond what the index can hold would make the archive unreadable.
    if (position + data.size() > std::numeric_limits<int32_t>::max()) {
        abandon();
        throw EPrintError(QStringLiteral("The report archive %1 would exceed 2 GB.").arg(GetFileName()));
    }
    try {
        const QByteArray entry = int32Bytes(static_cast<int32_t>(position)) + int32Bytes(aPage.GetAbsolutePageNo());
        WriteToFileStream(entry.constData(), entry.size());
        plat::WriteBuffer(*FPageStream, data);
    } catch (const plat::StreamWriteError &) {
        abandon();
        throw;
    }
    ++FPageCount;
}

void TppArchiveDevice::EndJob()
{
    if (!GetEndPrintJob() || !GetBusy())
        return;
    QIODevice *archive = GetOutputStream();
    if (archive && FPageStream) {
        try {
            const qint64 dataOffset = archive->pos();
            if (!FPageStream->seek(0))
                throw EPrintError(QStringLiteral("Cannot read back the pages of the report archive %1: %2.")
                                      .arg(GetFileName(), FPageStream->errorString()));
            for (;;) {
                const QByteArray chunk = FPageStream->read(1 << 20);
                if (chunk.isEmpty() && !FPageStream->atEnd())
                    throw EPrintError(QStringLiteral("Cannot read back the pages of the report archive %1: %2.")
                                          .arg(GetFileName(), FPageStream->errorString()));
                if (chunk.isEmpty())
                    break;
                WriteToFileStream(chunk.constData(), chunk.size());
            }
            if (!archive->seek(0))
                throw EPrintError(QStringLiteral("Cannot write the header of the report archive %1: %2.")
                                      .arg(GetFileName(), archive->errorString()));
            const QByteArray header = int32Bytes(static_cast<int32_t>(dataOffset));
            WriteToFileStream(header.constData(), header.size());
        } catch (...) {
            abandon();
            throw;
        }
    }
    discardPageStream();
    TppFileDevice::EndJob();
}

void TppArchiveDevice::CancelJob()
{
    abandon();
}

void TppArchiveDevice::discardPageStream()
{
    if (!FPageStream)
        return;
    FPageStream.reset();
}

void TppArchiveDevice::abandon()
{
    // An archive without its header and pages cannot be read by anyone: the output is dropped
    // with the page file, and an earlier archive of that name stays as it was.
    TppFileDevice::CancelJob();
    discardPageStream();
}

// --- reading ---

namespace {

// The index is read this many entries at a time, so a header that claims more index than the
// file holds costs one piece before the entries stop making sense.
constexpr qint64 kIndexPieceEntries = 8192;
// A page is read this far first, and further only while what was read may be the start of a
// longer page.
constexpr qint64 kFirstPagePiece = 64 * 1024;

// What the start of a page's data tells of the page: the length of the whole stored object it
// starts with (Whole), or how long the data must be at least for the object to be whole, as the
// lengths stored in it say (Needed); -1 each where the data does not tell. Reading stops with an
// error where the data goes wrong; when the data up to that point is itself a whole object, the
// object ended there.
struct PageExtent {
    qsizetype Whole = -1;
    qint64 Needed = -1;
};

PageExtent pageExtent(const QByteArray &data)
{
    qint64 needed = -1;
    try {
        (void)plat::ReadStreamBinary(data, needed);
        return {data.size(), -1};
    } catch (const plat::StreamError &e) {
        if (needed > data.size())
            return {-1, needed};
        if (e.Position() <= 0 || e.Position() >= data.size())
            return {};
        try {
            (void)plat::ReadStreamBinary(data.left(e.Position()));
            return {e.Position(), -1};
        } catch (const plat::StreamError &) {
            return {};
        }
    }
}

} // namespace

TppArchiveReader::TppArchiveReader(const QString &aFileName) : FFile(aFileName)
{
    if (!FFile.open(QIODevice::ReadOnly))
        throw EPrintError(ppLoadStrWithParms(UnableToOpenFileText, {aFileName}));
    const qint64 size = FFile.size();
    const QByteArray header = FFile.read(kHeaderSize);
    if (header.size() != kHeaderSize)
        fail(QStringLiteral("the header is missing"));
    FDataOffset = qFromLittleEndian<qint32>(header.constData());
    if (FDataOffset < kHeaderSize || (FDataOffset - kHeaderSize) % kEntrySize != 0 || FDataOffset > size)
        fail(QStringLiteral("the header gives %1 as the start of the pages").arg(FDataOffset));
    // The writer keeps every page offset within 32 bits: more page data than that is no archive,
    // and a page's slot stays addressable in memory.
    if (size - FDataOffset > std::numeric_limits<int32_t>::max())
        fail(QStringLiteral("the pages take more than 2 GB"));
    const qint64 count = (FDataOffset - kHeaderSize) / kEntrySize;
    // Entries are taken as they are read and found sound; nothing is set aside for the count the
    // header implies.
    qint64 previous = -1;
    for (qint64 first = 0; first < count; first += kIndexPieceEntries) {
        const qint64 entries = std::min(kIndexPieceEntries, count - first);
        const QByteArray index = FFile.read(entries * kEntrySize);
        if (index.size() != entries * kEntrySize)
            fail(QStringLiteral("the page index is incomplete"));
        for (qint64 k = 0; k < entries; ++k) {
            const qint64 i = first + k;
            const qint64 offset = qFromLittleEndian<qint32>(index.constData() + k * kEntrySize);
            const int32_t pageNo = qFromLittleEndian<qint32>(index.constData() + k * kEntrySize + 4);
            if (offset <= previous || FDataOffset + offset >= size)
                fail(QStringLiteral("index entry %1 gives the page offset %2").arg(i + 1).arg(offset));
            if (pageNo < 1)
                fail(QStringLiteral("index entry %1 gives the page number %2").arg(i + 1).arg(pageNo));
            FIndex.push_back({offset, pageNo});
            previous = offset;
        }
    }
}

void TppArchiveReader::fail(const QString &aReason) const
{
    throw EPrintError(QStringLiteral("%1 is not a report archive: %2.").arg(FFile.fileName(), aReason));
}

const TppArchiveReader::Entry &TppArchiveReader::entry(int32_t aIndex) const
{
    if (aIndex < 0 || static_cast<size_t>(aIndex) >= FIndex.size())
        throw EPrintError(QStringLiteral("%1 has no page at position %2 (it holds %3).")
                              .arg(FFile.fileName())
                              .arg(aIndex + 1)
                              .arg(FIndex.size()));
    return FIndex[static_cast<size_t>(aIndex)];
}

int32_t TppArchiveReader::GetPageNo(int32_t aIndex) const
{
    return entry(aIndex).PageNo;
}

std::unique_ptr<TppPage> TppArchiveReader::ReadPage(int32_t aIndex)
{
    const Entry &at = entry(aIndex);
    const qint64 start = FDataOffset + at.Offset;
    const qint64 end = static_cast<size_t>(aIndex) + 1 < FIndex.size() ? FDataOffset + FIndex[static_cast<size_t>(aIndex) + 1].Offset
                                                                       : FFile.size();
    const qint64 slot = end - start;
    if (!FFile.seek(start))
        fail(QStringLiteral("page %1 cannot be reached").arg(aIndex + 1));
    // A stored page ends where its data says. The slot is read a piece at a time, each piece at
    // least as long as all before it, and reading stops early at a piece that does not start like
    // a page, that already holds a whole page with more of the slot after it, or whose stored
    // lengths claim more than the slot holds (over a hole in a sparse file such a claim would
    // otherwise cost the whole slot, gigabytes, before it is found out). So what is held grows
    // with the page found, not with the size the index or the page's own lengths claim for it.
    QByteArray data;
    for (qint64 want = std::min(slot, kFirstPagePiece);;) {
        const QByteArray piece = FFile.read(want - data.size());
        if (piece.size() != want - data.size())
            fail(QStringLiteral("page %1 is incomplete").arg(aIndex + 1));
        data += piece;
        if (data.size() == slot || !plat::IsStreamBinary(data))
            break;
        const PageExtent extent = pageExtent(data);
        if (extent.Whole >= 0)
            fail(QStringLiteral("page %1 ends after %2 of the %3 bytes the index gives it")
                     .arg(aIndex + 1)
                     .arg(extent.Whole)
                     .arg(slot));
        if (extent.Needed > slot)
            fail(QStringLiteral("page %1 claims at least %2 bytes where the index gives it %3")
                     .arg(aIndex + 1)
                     .arg(extent.Needed)
                     .arg(slot));
        want = std::min(slot, std::max(want * 2, extent.Needed));
    }
    std::unique_ptr<TppPage> page;
    try {
        page = TppPage::LoadFromBinary(data);
    } catch (const plat::StreamError &e) {
        fail(QStringLiteral("page %1: %2").arg(aIndex + 1).arg(QString::fromStdString(e.what())));
    }
    if (page->GetAbsolutePageNo() != at.PageNo)
        fail(QStringLiteral("page %1 holds page number %2, the index gives %3")
                 .arg(aIndex + 1)
                 .arg(page->GetAbsolutePageNo())
                 .arg(at.PageNo));
    return page;
}
