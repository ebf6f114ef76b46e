// The bytes of a PDF file: numbered objects written one after the other into a stream, each
// stream's data Flate-compressed on request, and at the end the cross-reference table and the
// trailer that let a reader find every object. What the objects say is the caller's business.
//
// Object numbers are taken before the object is written, so that objects can refer to each
// other in any order. Writing is safe from several threads at once (each object goes out whole,
// its offset recorded under one lock); taking numbers and finishing belong to one thread. The
// first failed write is kept with the device's reason, and every later write is skipped.
#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>

#include <mutex>
#include <vector>

namespace plat {

class PdfFile {
public:
    // Writes the header at once; the caller keeps the device open until Finish.
    explicit PdfFile(QIODevice &out);

    int Reserve();
    // Writes object `number`: a dictionary (or any other value) and, when data is given, the
    // stream that follows it, compressed when asked. The dictionary gets /Length (and /Filter).
    void Write(int number, const QByteArray &value);
    void WriteStream(int number, const QByteArray &dictionary, const QByteArray &data, bool compress);
    // Writes the cross-reference table and the trailer naming the catalog and the document
    // information. False when any write failed.
    bool Finish(int catalog, int info);

    bool Failed() const;
    QString ErrorString() const;

    // zlib's Flate at a level that trades little size for much less time on page content.
    static QByteArray Compress(const QByteArray &data);

private:
    void put(const QByteArray &bytes); // under FMutex
    QIODevice &FOut;
    mutable std::mutex FMutex;
    qint64 FPosition = 0;
    std::vector<qint64> FOffsets; // by object number; 0 = not written
    QString FError;
};

} // namespace plat
