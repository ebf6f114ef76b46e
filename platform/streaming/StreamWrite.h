// Writing raw bytes to a device where a short write must not pass unnoticed: file devices,
// report archives and their temporary page files. A write that stores fewer bytes than asked (a
// full disk, a closed or read-only device) raises StreamWriteError with the device's own reason,
// and the file's name when the device is a named file.
#pragma once

#include <QIODevice>
#include <QString>
#include <stdexcept>

namespace plat {

class StreamWriteError : public std::runtime_error {
public:
    explicit StreamWriteError(const QString &message) : std::runtime_error(message.toStdString()), FMessage(message) {}
    const QString &Message() const { return FMessage; }

private:
    QString FMessage;
};

// Writes all `count` bytes or raises StreamWriteError ("Stream write error: <reason>", or
// "Stream write error: <file>: <reason>"). A count of 0 writes nothing.
void WriteBuffer(QIODevice &device, const char *data, qint64 count);
inline void WriteBuffer(QIODevice &device, const QByteArray &data) { WriteBuffer(device, data.constData(), data.size()); }

} // namespace plat
