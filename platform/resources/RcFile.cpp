/*
 * Reads and writes whole files for the resource code. Every failure to open, write, commit or read
 * becomes an RcFileError whose message names the action, the path and Qt's error text.
 */
#include "platform/resources/RcFile.h"

#include <QFile>
#include <QSaveFile>

namespace plat {

namespace {

[[noreturn]] void fail(const char *what, const QString &path, const QString &reason)
{
    throw RcFileError(QStringLiteral("Cannot %1 \"%2\": %3")
                          .arg(QLatin1String(what), path, reason)
                          .toStdString());
}

} // namespace

void saveFileSafely(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        fail("create", path, file.errorString());
    if (file.write(bytes) != bytes.size())
        fail("write", path, file.errorString());
    // commit() moves the finished temporary file over the target, so a failure up to and including
    // this step leaves the target as it was.
    if (!file.commit())
        fail("write", path, file.errorString());
}

QByteArray readWholeFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        fail("open", path, file.errorString());
    QByteArray bytes = file.readAll();
    // readAll() returns whatever it got even when reading fails, so the device's error state must
    // be checked separately.
    if (file.error() != QFileDevice::NoError)
        fail("read", path, file.errorString());
    return bytes;
}

} // namespace plat
