/*
 * Writes a PDF file to a device one object at a time. Reserve hands out object numbers. Write and
 * WriteStream record each object's byte offset and then append the object. Finish builds the
 * cross-reference table and trailer from those offsets. One mutex guards the offsets, position and
 * error, so calls from several threads are serialised, and reserved objects may be written in any
 * order. The first write failure is kept, and all later output is dropped.
 */
#include "platform/graphics/PdfFile.h"

#include <zlib.h>

#include <cstdio>

namespace plat {

// Offsets entry 0 stands for the table's head free entry, so object numbers start at 1.
PdfFile::PdfFile(QIODevice &out) : FOut(out), FOffsets(1, 0)
{
    std::lock_guard lock(FMutex);
    // The binary comment tells transfer programs that the file is not text.
    put(QByteArrayLiteral("%PDF-1.6\n%\xE2\xE3\xCF\xD3\n"));
}

int PdfFile::Reserve()
{
    std::lock_guard lock(FMutex);
    // An offset of 0 marks a number that is reserved but not yet written.
    FOffsets.push_back(0);
    return static_cast<int>(FOffsets.size() - 1);
}

void PdfFile::put(const QByteArray &bytes)
{
    // Once a write has failed, nothing more goes out, so FPosition stays at the end of the last
    // good write.
    if (!FError.isEmpty())
        return;
    if (FOut.write(bytes) != bytes.size()) {
        FError = FOut.errorString();
        if (FError.isEmpty())
            FError = QStringLiteral("the output takes no more bytes");
        return;
    }
    FPosition += bytes.size();
}

void PdfFile::Write(int number, const QByteArray &value)
{
    // The bytes are built before the lock is taken, so only the offset record and the write are
    // serialised.
    QByteArray bytes = QByteArray::number(number) + " 0 obj\n" + value + "\nendobj\n";
    std::lock_guard lock(FMutex);
    FOffsets[static_cast<size_t>(number)] = FPosition;
    put(bytes);
}

void PdfFile::WriteStream(int number, const QByteArray &dictionary, const QByteArray &data, bool compress)
{
    QByteArray body = compress ? Compress(data) : data;
    // Out of memory for the compressed copy: the data goes as it is.
    if (compress && body.isNull()) {
        // Compress returns a null array on failure; the data is then stored as it is, without a
        // filter entry.
        body = data;
        compress = false;
    }
    QByteArray bytes;
    bytes.reserve(body.size() + dictionary.size() + 80);
    bytes += QByteArray::number(number) + " 0 obj\n<<" + dictionary + " /Length " + QByteArray::number(body.size());
    if (compress)
        bytes += " /Filter /FlateDecode";
    bytes += ">>\nstream\n" + body + "\nendstream\nendobj\n";
    std::lock_guard lock(FMutex);
    FOffsets[static_cast<size_t>(number)] = FPosition;
    put(bytes);
}

bool PdfFile::Finish(int catalog, int info)
{
    std::lock_guard lock(FMutex);
    const qint64 table = FPosition;
    // The count includes entry 0: three reserved objects give a count of 4, which /Size repeats.
    QByteArray bytes = "xref\n0 " + QByteArray::number(FOffsets.size()) + "\n0000000000 65535 f \n";
    // Each entry is exactly 20 bytes: a 10-digit offset, a 5-digit generation, the type and a
    // two-byte line end.
    char entry[32];
    for (size_t i = 1; i < FOffsets.size(); ++i) {
        // An object taken and never written is a free entry: readers then see it as null.
        if (FOffsets[i] > 0)
            std::snprintf(entry, sizeof entry, "%010lld 00000 n \n", static_cast<long long>(FOffsets[i]));
        else
            std::snprintf(entry, sizeof entry, "0000000000 00001 f \n");
        bytes += entry;
    }
    bytes += "trailer\n<< /Size " + QByteArray::number(FOffsets.size()) + " /Root " + QByteArray::number(catalog)
        + " 0 R /Info " + QByteArray::number(info) + " 0 R >>\nstartxref\n" + QByteArray::number(table) + "\n%%EOF\n";
    put(bytes);
    return FError.isEmpty();
}

bool PdfFile::Failed() const
{
    std::lock_guard lock(FMutex);
    return !FError.isEmpty();
}

QString PdfFile::ErrorString() const
{
    std::lock_guard lock(FMutex);
    return FError;
}

QByteArray PdfFile::Compress(const QByteArray &data)
{
    // compressBound gives the worst-case output size. compress2 lowers size to the bytes actually
    // written, and truncate then trims the buffer to match.
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    QByteArray out(static_cast<qsizetype>(size), Qt::Uninitialized);
    if (compress2(reinterpret_cast<Bytef *>(out.data()), &size, reinterpret_cast<const Bytef *>(data.constData()),
                  static_cast<uLong>(data.size()), 3)
        != Z_OK)
        return QByteArray();
    out.truncate(static_cast<qsizetype>(size));
    return out;
}

} // namespace plat
