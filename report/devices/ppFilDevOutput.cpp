#include "report/devices/ppFilDevOutput.h"

#include "report/base/ppLanguage.h"
#include "report/base/ppTypes.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int32_t UnableToOpenFileText = 67;

QString reasonOf(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

QByteArray nativeName(const QString &name)
{
    return QFile::encodeName(name);
}

// The process's file creation mask, read without changing it (umask() would, for every thread).
mode_t currentUmask()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly))
        for (const QByteArray &line : status.readAll().split('\n'))
            if (line.startsWith("Umask:"))
                return static_cast<mode_t>(line.mid(6).trimmed().toUInt(nullptr, 8));
    return 022;
}

// Writes all of `count` bytes to the handle; false with errno set when it cannot.
bool writeAll(int handle, const char *data, qint64 count)
{
    while (count > 0) {
        const ssize_t written = ::write(handle, data, static_cast<size_t>(count));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        count -= written;
    }
    return true;
}

} // namespace

TppFileOutput::TppFileOutput(const QString &aTarget) : FTarget(aTarget)
{
    examineTarget();
    openTemporary(FPassThrough ? QDir::tempPath() : QFileInfo(FFinal).absolutePath());
    if (FPassThrough) {
        // Opened now, so a target that cannot be written stops the job before any page is made.
        FTargetHandle = ::open(nativeName(FFinal).constData(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
        if (FTargetHandle < 0) {
            const int error = errno;
            Discard();
            fail(ppLoadStrWithParms(UnableToOpenFileText, {FTarget}), error);
        }
    }
}

TppFileOutput::~TppFileOutput()
{
    Discard();
}

void TppFileOutput::examineTarget()
{
    if (FTarget.isEmpty())
        fail(ppLoadStrWithParms(UnableToOpenFileText, {FTarget}), ENOENT);
    FFinal = FTarget;
    struct stat info {};
    if (::stat(nativeName(FTarget).constData(), &info) != 0) {
        const int error = errno;
        if (error != ENOENT)
            fail(ppLoadStrWithParms(UnableToOpenFileText, {FTarget}), error);
        // A link to nowhere would be replaced by the file instead of leading to it.
        if (::lstat(nativeName(FTarget).constData(), &info) == 0)
            fail(ppLoadStrWithParms(UnableToOpenFileText, {FTarget}), ENOENT);
        return; // a new file
    }
    if (S_ISDIR(info.st_mode))
        fail(ppLoadStrWithParms(UnableToOpenFileText, {FTarget}), EISDIR);
    if (!S_ISREG(info.st_mode)) {
        FPassThrough = true;
        return;
    }
    // A link keeps pointing at the report: the file behind it is the one replaced.
    FFinal = QFileInfo(FTarget).canonicalFilePath();
    FReplaces = true;
    FMode = info.st_mode & 07777;
    // Replacing the file by rename would pass over its own write protection.
    if (::access(nativeName(FFinal).constData(), W_OK) != 0) {
        const int error = errno;
        fail(ppLoadStrWithParms(UnableToOpenFileText, {FTarget}), error);
    }
}

void TppFileOutput::openTemporary(const QString &aFolder)
{
    int handle = ::open(nativeName(aFolder).constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
    if (handle < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
        // No nameless files on this file system: a hidden file beside the target instead.
        const QString base = FPassThrough ? QStringLiteral("fvout") : QFileInfo(FFinal).fileName();
        QByteArray pattern = nativeName(aFolder + QStringLiteral("/.") + base + QStringLiteral(".XXXXXX"));
        handle = ::mkostemp(pattern.data(), O_CLOEXEC);
        if (handle >= 0) {
            if (FPassThrough)
                ::unlink(pattern.constData()); // nobody needs its name
            else
                FTempName = QFile::decodeName(pattern);
        }
    }
    if (handle < 0) {
        const int error = errno;
        fail(ppLoadStrWithParms(UnableToOpenFileText, {FTarget}), error);
    }
    FStream.setFileName(FTarget);
    if (!FStream.open(handle, QIODevice::ReadWrite, QFileDevice::AutoCloseHandle)) {
        ::close(handle);
        const QString reason = FStream.errorString();
        Discard();
        throw EPrintError(ppLoadStrWithParms(UnableToOpenFileText, {FTarget}) + QLatin1Char(' ') + reason);
    }
}

void TppFileOutput::SetTarget(const QString &aTarget)
{
    if (FDone || aTarget == FTarget)
        return;
    const QString oldFolder = QFileInfo(FFinal).absolutePath();
    const bool wasPassThrough = FPassThrough;
    FTarget = aTarget;
    FPassThrough = false;
    FReplaces = false;
    FMode = 0;
    examineTarget();
    // The temporary file was made for the old name: a rename cannot move it elsewhere.
    if (FPassThrough != wasPassThrough || (!FPassThrough && QFileInfo(FFinal).absolutePath() != oldFolder))
        fail(QStringLiteral("Cannot write %1 through the file made for another folder").arg(FTarget), EXDEV);
    if (FPassThrough) {
        if (FTargetHandle >= 0)
            ::close(FTargetHandle);
        FTargetHandle = ::open(nativeName(FFinal).constData(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
        if (FTargetHandle < 0) {
            const int error = errno;
            fail(ppLoadStrWithParms(UnableToOpenFileText, {FTarget}), error);
        }
    }
}

void TppFileOutput::Commit()
{
    if (FDone)
        throw EPrintError(QStringLiteral("Cannot write %1: the output is already closed.").arg(FTarget));
    if (!FStream.flush()) {
        const QString reason = FStream.errorString();
        Discard();
        throw EPrintError(QStringLiteral("Cannot write %1: %2.").arg(FTarget, reason));
    }
    if (FPassThrough)
        copyToTarget();
    else
        renameOverTarget();
    FStream.close();
    FDone = true;
}

void TppFileOutput::copyToTarget()
{
    const int source = FStream.handle();
    const QString what = QStringLiteral("Cannot write %1").arg(FTarget);
    if (::lseek(source, 0, SEEK_SET) != 0)
        failWithErrno(what);
    char buffer[1 << 16];
    for (;;) {
        const ssize_t got = ::read(source, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            failWithErrno(what);
        if (got == 0)
            break;
        if (!writeAll(FTargetHandle, buffer, got))
            failWithErrno(what);
    }
    const int handle = FTargetHandle;
    FTargetHandle = -1;
    if (::close(handle) != 0 && errno != EINTR)
        failWithErrno(what);
}

void TppFileOutput::renameOverTarget()
{
    const int handle = FStream.handle();
    const QString what = QStringLiteral("Cannot write %1").arg(FTarget);
    if (::fsync(handle) != 0)
        failWithErrno(what);
    const mode_t mode = FReplaces ? static_cast<mode_t>(FMode) : static_cast<mode_t>(0666 & ~currentUmask());
    if (::fchmod(handle, mode) != 0)
        failWithErrno(what);

    const QByteArray final = nativeName(FFinal);
    // Something that is not a regular file appeared meanwhile: it is never replaced.
    struct stat info {};
    if (::lstat(final.constData(), &info) == 0 && !S_ISREG(info.st_mode))
        fail(what, EEXIST);

    if (FTempName.isEmpty()) {
        const QByteArray self = "/proc/self/fd/" + QByteArray::number(handle);
        // A name still free takes the file at once; one taken needs a name of its own first.
        if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, final.constData(), AT_SYMLINK_FOLLOW) != 0) {
            if (errno != EEXIST)
                failWithErrno(what);
            for (int attempt = 0;; ++attempt) {
                const QString name = QFileInfo(FFinal).absolutePath() + QStringLiteral("/.") + QFileInfo(FFinal).fileName()
                    + QLatin1Char('.') + QString::number(QRandomGenerator::global()->generate(), 36);
                if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, nativeName(name).constData(), AT_SYMLINK_FOLLOW) == 0) {
                    FTempName = name;
                    break;
                }
                if (errno != EEXIST || attempt == 100)
                    failWithErrno(what);
            }
        }
    }
    if (!FTempName.isEmpty()) {
        if (::rename(nativeName(FTempName).constData(), final.constData()) != 0)
            failWithErrno(what);
        FTempName.clear();
    }
    // The rename itself reaches the disk with its folder.
    const int folder = ::open(nativeName(QFileInfo(FFinal).absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
}

void TppFileOutput::Discard()
{
    if (FStream.isOpen())
        FStream.close();
    if (FTargetHandle >= 0) {
        ::close(FTargetHandle);
        FTargetHandle = -1;
    }
    // Only the hidden file this output created itself is ever removed.
    if (!FTempName.isEmpty()) {
        ::unlink(nativeName(FTempName).constData());
        FTempName.clear();
    }
    FDone = true;
}

void TppFileOutput::failWithErrno(const QString &aWhat)
{
    fail(aWhat, errno);
}

void TppFileOutput::fail(const QString &aWhat, int aErrno)
{
    const QString reason = reasonOf(aErrno);
    if (!FDone)
        Discard();
    const QString what = aWhat.endsWith(QLatin1Char('.')) ? aWhat : aWhat + QLatin1Char(':');
    throw EPrintError(QStringLiteral("%1 %2.").arg(what, reason));
}
