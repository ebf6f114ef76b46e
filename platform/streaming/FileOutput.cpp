#include "platform/streaming/FileOutput.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plat {

namespace {

std::atomic<bool> namedTemporariesOnly{false};

// What marks a hidden file as one of ours, between the target's name and six random characters.
const QString TemporaryMark = QStringLiteral(".fvout.");
constexpr int RandomLength = 6;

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
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            if (written == 0)
                errno = ENOSPC;
            return false;
        }
        data += written;
        count -= written;
    }
    return true;
}

bool sameFile(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The descriptor of this process a name stands for (/dev/stdout, /dev/fd/N, /proc/self/fd/N,
// or a link to one of them); -1 for any other name. Opening such a name anew would start a new
// file at its beginning (or, for a regular file, replace it), where the caller's redirect wants
// the bytes at its own position.
int inheritedDescriptor(const QString &name)
{
    static const QRegularExpression descriptorPath(
        QStringLiteral("^/proc/(?:self|thread-self|%1)(?:/task/\\d+)?/fd/(\\d+)$").arg(::getpid()));
    QString path = QFileInfo(name).absoluteFilePath();
    // As many links as the system follows itself.
    for (int hop = 0; hop < 40; ++hop) {
        const QFileInfo entry(path);
        // The folder's links resolved (/dev/fd is /proc/<pid>/fd), the last part as it is.
        const QString folder = QFileInfo(entry.path()).canonicalFilePath();
        if (folder.isEmpty())
            return -1;
        path = folder == QStringLiteral("/") ? QLatin1Char('/') + entry.fileName() : folder + QLatin1Char('/') + entry.fileName();
        const QRegularExpressionMatch match = descriptorPath.match(path);
        if (match.hasMatch()) {
            bool number = false;
            const int descriptor = match.captured(1).toInt(&number);
            return number ? descriptor : -1;
        }
        char link[PATH_MAX];
        const ssize_t length = ::readlink(nativeName(path).constData(), link, sizeof link - 1);
        if (length <= 0)
            return -1;
        const QString next = QFile::decodeName(QByteArray(link, static_cast<qsizetype>(length)));
        path = next.startsWith(QLatin1Char('/')) ? next : folder + QLatin1Char('/') + next;
    }
    return -1;
}

// The longest name the folder's file system takes.
long nameLimit(const QString &folder)
{
    const long limit = ::pathconf(nativeName(folder).constData(), _PC_NAME_MAX);
    return limit > 0 ? limit : 255;
}

// The start of the hidden files made for `target`: "." + its name + the mark, the name cut (by
// whole characters) so that the random part still fits the folder's longest name. Every job to
// the same target cuts it the same way, so a later job finds a killed one's file.
QString temporaryPrefix(const QString &target)
{
    const QFileInfo info(target);
    QString base = info.fileName();
    const long limit = nameLimit(info.absolutePath());
    while (!base.isEmpty()
           && nativeName(QLatin1Char('.') + base + TemporaryMark).size() + RandomLength > limit) {
        base.chop(1);
        if (!base.isEmpty() && base.back().isHighSurrogate())
            base.chop(1);
    }
    return info.absolutePath() + QStringLiteral("/.") + base + TemporaryMark;
}

// Locks the hidden file a job writes for as long as the handle stays open, and checks that the
// name is still the file's: a job cleaning up after a killed one may have taken it first (it then
// removes it). False when the file is not the job's to use. A file system without locks lets the
// job go on unlocked; its files are then never taken for a killed job's.
bool holdTemporary(int handle, const QByteArray &name)
{
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    if (::fcntl(handle, F_OFD_SETLK, &lock) != 0 && (errno == EAGAIN || errno == EACCES))
        return false;
    struct stat held {}, named {};
    return ::fstat(handle, &held) == 0 && ::lstat(name.constData(), &named) == 0 && sameFile(held, named);
}

// Removes the hidden files a killed job to `target` left: regular files of this user named as
// the job names them that no running job holds. Housekeeping only: a file that cannot be taken or
// removed is left for a later job and does not stop this one.
void removeLeftovers(const QString &target)
{
    const QString prefix = temporaryPrefix(target);
    const QFileInfo prefixInfo(prefix);
    const QString folder = prefixInfo.path();
    const QString start = prefixInfo.fileName();
    static const QRegularExpression randomPart(QStringLiteral("^[A-Za-z0-9]{%1}$").arg(RandomLength));
    // One pass over the folder as it is stored: a shared folder may hold many files.
    QDirIterator entries(folder, QDir::Files | QDir::Hidden | QDir::System);
    while (entries.hasNext()) {
        entries.next();
        const QString name = entries.fileName();
        if (!name.startsWith(start) || !randomPart.match(QStringView(name).mid(start.size())).hasMatch())
            continue;
        const QByteArray path = nativeName(folder + QLatin1Char('/') + name);
        const int handle = ::open(path.constData(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (handle < 0)
            continue;
        struct stat held {}, named {};
        struct flock lock {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        if (::fstat(handle, &held) == 0 && S_ISREG(held.st_mode) && held.st_uid == ::geteuid()
            && ::fcntl(handle, F_OFD_SETLK, &lock) == 0 && ::lstat(path.constData(), &named) == 0 && sameFile(held, named))
            ::unlink(path.constData());
        ::close(handle);
    }
}

// Makes and holds a new hidden file for `target`; the handle and its name, or -1 with errno set.
int createHeldTemporary(const QString &target, QString &name)
{
    const QByteArray prefix = nativeName(temporaryPrefix(target));
    for (int attempt = 0; attempt < 100; ++attempt) {
        QByteArray pattern = prefix + QByteArray(RandomLength, 'X');
        const int handle = ::mkostemp(pattern.data(), O_CLOEXEC);
        if (handle < 0)
            return -1;
        if (holdTemporary(handle, pattern)) {
            name = QFile::decodeName(pattern);
            return handle;
        }
        ::close(handle);
    }
    errno = EEXIST;
    return -1;
}

// Gives a held nameless file a hidden name for `target`; the name, or empty with errno set.
QString linkHeldTemporary(int handle, const QString &target)
{
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    // Taken before the name exists, so no cleaning job can take it for a killed one's.
    (void)::fcntl(handle, F_OFD_SETLK, &lock);
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(handle);
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    const QString prefix = temporaryPrefix(target);
    for (int attempt = 0; attempt < 100; ++attempt) {
        QString name = prefix;
        for (int i = 0; i < RandomLength; ++i)
            name += QLatin1Char(alphabet[QRandomGenerator::global()->bounded(int(sizeof alphabet - 1))]);
        if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, nativeName(name).constData(), AT_SYMLINK_FOLLOW) == 0)
            return name;
        if (errno != EEXIST)
            return {};
    }
    errno = EEXIST;
    return {};
}

// An editor's rule: the new file belongs to whom the old one did and keeps its group, as far as
// the process may give them away (the group alone where only that is allowed). What the system
// refuses here is the process's limit, not a failure of the job.
void keepOwnership(int handle, uid_t owner, gid_t group)
{
    struct stat made {};
    if (::fstat(handle, &made) != 0 || (made.st_uid == owner && made.st_gid == group))
        return;
    if (::fchown(handle, owner, group) != 0 && made.st_gid != group)
        (void)::fchown(handle, static_cast<uid_t>(-1), group);
}

} // namespace

FileOutputError::FileOutputError(Stage aStage, const QString &aTarget, const QString &aWhat, const QString &aReason)
    : std::runtime_error(QStringLiteral("%1: %2.").arg(aWhat, aReason).toStdString()), FStage(aStage), FTarget(aTarget),
      FReason(aReason), FMessage(QStringLiteral("%1: %2.").arg(aWhat, aReason))
{
}

void FileOutput::SetNamedTemporariesOnly(bool aOnly)
{
    namedTemporariesOnly = aOnly;
}

FileOutput::FileOutput(const QString &aTarget) : FTarget(aTarget), FStream(aTarget)
{
    examineTarget();
    if (FPassThrough) {
        // Opened now, so a target that cannot be written stops the job before any page is made;
        // and first, so a closed descriptor's number is not yet the temporary file's.
        openPassThroughTarget();
        openTemporary(QDir::tempPath());
    } else {
        removeLeftovers(FFinal);
        openTemporary(QFileInfo(FFinal).absolutePath());
    }
}

FileOutput::~FileOutput()
{
    Discard();
}

void FileOutput::examineTarget()
{
    if (FTarget.isEmpty())
        failOpening(ENOENT);
    FFinal = FTarget;
    FInherited = inheritedDescriptor(FTarget);
    if (FInherited >= 0) {
        FPassThrough = true;
        return;
    }
    struct stat info {};
    if (::stat(nativeName(FTarget).constData(), &info) != 0) {
        const int error = errno;
        if (error != ENOENT)
            failOpening(error);
        // A link to nowhere would be replaced by the file instead of leading to it.
        if (::lstat(nativeName(FTarget).constData(), &info) == 0)
            failOpening(ENOENT);
        return; // a new file
    }
    if (S_ISDIR(info.st_mode))
        failOpening(EISDIR);
    if (!S_ISREG(info.st_mode)) {
        FPassThrough = true;
        return;
    }
    // A link keeps pointing at the report: the file behind it is the one replaced.
    FFinal = QFileInfo(FTarget).canonicalFilePath();
    FReplaces = true;
    FMode = info.st_mode & 07777;
    FOwner = info.st_uid;
    FGroup = info.st_gid;
    // Replacing the file by rename would pass over its own write protection.
    if (::access(nativeName(FFinal).constData(), W_OK) != 0)
        failOpening(errno);
}

void FileOutput::openTemporary(const QString &aFolder)
{
    const bool named = namedTemporariesOnly && !FPassThrough;
    int handle = named ? -1 : ::open(nativeName(aFolder).constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
    if (named || (handle < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL))) {
        if (FPassThrough) {
            // No nameless files in the temporary folder: a private one whose name goes at once.
            QByteArray pattern = nativeName(aFolder + QStringLiteral("/fvout.XXXXXX"));
            handle = ::mkostemp(pattern.data(), O_CLOEXEC);
            if (handle >= 0)
                ::unlink(pattern.constData());
        } else {
            // No nameless files in the target's folder: a hidden file beside it.
            handle = createHeldTemporary(FFinal, FTempName);
        }
    }
    if (handle < 0)
        failOpening(errno);
    if (!FStream.OpenHandle(handle)) {
        ::close(handle);
        const QString reason = FStream.errorString();
        Discard();
        throw FileOutputError(FileOutputError::Opening, FTarget, QStringLiteral("Cannot open %1").arg(FTarget), reason);
    }
}

void FileOutput::openPassThroughTarget()
{
    if (FTargetHandle >= 0)
        ::close(FTargetHandle);
    if (FInherited >= 0) {
        // The caller's own descriptor: what it holds, where it stands, appending if it does.
        FTargetHandle = ::fcntl(FInherited, F_DUPFD_CLOEXEC, 0);
        if (FTargetHandle < 0)
            failOpening(errno);
        const int flags = ::fcntl(FTargetHandle, F_GETFL);
        if (flags < 0 || (flags & O_ACCMODE) == O_RDONLY)
            failOpening(flags < 0 ? errno : EBADF);
        return;
    }
    FTargetHandle = ::open(nativeName(FFinal).constData(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (FTargetHandle < 0)
        failOpening(errno);
}

void FileOutput::SetTarget(const QString &aTarget)
{
    if (FDone || aTarget == FTarget)
        return;
    const QString oldFolder = QFileInfo(FFinal).absolutePath();
    const bool wasPassThrough = FPassThrough;
    FTarget = aTarget;
    FStream.SetName(aTarget);
    FPassThrough = false;
    FReplaces = false;
    FMode = 0;
    examineTarget();
    // The temporary file was made for the old name: a rename cannot move it elsewhere.
    if (FPassThrough != wasPassThrough || (!FPassThrough && QFileInfo(FFinal).absolutePath() != oldFolder))
        fail(FileOutputError::Writing, QStringLiteral("Cannot write %1 through the file made for another folder").arg(FTarget), EXDEV);
    if (FPassThrough)
        openPassThroughTarget();
}

void FileOutput::Commit()
{
    const QString what = QStringLiteral("Cannot write %1").arg(FTarget);
    if (FDone)
        throw FileOutputError(FileOutputError::Writing, FTarget, what, QStringLiteral("the output is already closed"));
    if (!FStream.WriteFailure().isEmpty() || !FStream.flush()) {
        const QString reason = FStream.WriteFailure().isEmpty() ? FStream.errorString() : FStream.WriteFailure();
        Discard();
        throw FileOutputError(FileOutputError::Writing, FTarget, what, reason);
    }
    if (FPassThrough)
        copyToTarget();
    else
        renameOverTarget();
    FStream.close();
    FDone = true;
}

void FileOutput::copyToTarget()
{
    const int source = FStream.handle();
    const QString what = QStringLiteral("Cannot write %1").arg(FTarget);
    if (::lseek(source, 0, SEEK_SET) != 0)
        failWriting(what);
    char buffer[1 << 16];
    for (;;) {
        const ssize_t got = ::read(source, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            failWriting(what);
        if (got == 0)
            break;
        if (!writeAll(FTargetHandle, buffer, got))
            failWriting(what);
    }
    const int handle = FTargetHandle;
    FTargetHandle = -1;
    if (::close(handle) != 0 && errno != EINTR)
        failWriting(what);
}

void FileOutput::renameOverTarget()
{
    const int handle = FStream.handle();
    const QString what = QStringLiteral("Cannot write %1").arg(FTarget);
    if (::fsync(handle) != 0)
        failWriting(what);
    if (FReplaces)
        keepOwnership(handle, FOwner, FGroup);
    // After the owner: giving a file away clears its set-user and set-group bits.
    const mode_t mode = FReplaces ? static_cast<mode_t>(FMode) : static_cast<mode_t>(0666 & ~currentUmask());
    if (::fchmod(handle, mode) != 0)
        failWriting(what);

    const QByteArray final = nativeName(FFinal);
    // Something that is not a regular file appeared meanwhile: it is never replaced.
    struct stat info {};
    if (::lstat(final.constData(), &info) == 0 && !S_ISREG(info.st_mode))
        fail(FileOutputError::Writing, what, EEXIST);

    if (FTempName.isEmpty()) {
        const QByteArray self = "/proc/self/fd/" + QByteArray::number(handle);
        // A name still free takes the file at once; one taken needs a name of its own first.
        if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, final.constData(), AT_SYMLINK_FOLLOW) != 0) {
            if (errno != EEXIST)
                failWriting(what);
            FTempName = linkHeldTemporary(handle, FFinal);
            if (FTempName.isEmpty())
                failWriting(what);
        }
    }
    if (!FTempName.isEmpty()) {
        if (::rename(nativeName(FTempName).constData(), final.constData()) != 0)
            failWriting(what);
        FTempName.clear();
    }
    // The rename itself reaches the disk with its folder.
    const int folder = ::open(nativeName(QFileInfo(FFinal).absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
}

void FileOutput::Discard()
{
    // Only the hidden file this output created itself is ever removed, and while the output
    // still holds it, so no other job can have taken its name meanwhile.
    if (!FTempName.isEmpty()) {
        ::unlink(nativeName(FTempName).constData());
        FTempName.clear();
    }
    if (FStream.isOpen())
        FStream.close();
    if (FTargetHandle >= 0) {
        ::close(FTargetHandle);
        FTargetHandle = -1;
    }
    FDone = true;
}

void FileOutput::failOpening(int aErrno)
{
    fail(FileOutputError::Opening, QStringLiteral("Cannot open %1").arg(FTarget), aErrno);
}

void FileOutput::failWriting(const QString &aWhat)
{
    fail(FileOutputError::Writing, aWhat, errno);
}

void FileOutput::fail(FileOutputError::Stage aStage, const QString &aWhat, int aErrno)
{
    const QString reason = reasonOf(aErrno);
    if (!FDone)
        Discard();
    throw FileOutputError(aStage, FTarget, aWhat, reason);
}

} // namespace plat
