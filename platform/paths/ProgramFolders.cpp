#include "platform/paths/ProgramFolders.h"

#include "platform/ini/IniFile.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSaveFile>

#include <optional>

namespace plat {

namespace {

const QString databaseName = QStringLiteral("fvLang.mdb");
const QString iniName = QStringLiteral("fvLang.ini");
const QString folderName = QStringLiteral("folvane");
const QString recordSection = QStringLiteral("Template");

QString withSlash(QString folder)
{
    folder = QDir::fromNativeSeparators(folder);
    if (!folder.endsWith(u'/'))
        folder += u'/';
    return folder;
}

// Symbolic links resolved to the real folder, as the window has always named its folder.
QString realFolder(const QString &folder)
{
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    return withSlash(canonical.isEmpty() ? folder : canonical);
}

// An XDG variable counts only when it holds an absolute path.
QString xdgFolder(const QString &value, const QString &home, const QString &fallback)
{
    if (!value.isEmpty() && QDir::isAbsolutePath(value))
        return withSlash(value);
    return withSlash(withSlash(home) + fallback);
}

// What identifies one template file cheaply: a package upgrade changes its size or time.
struct FileMark {
    qint64 size = -1;
    qint64 modified = -1; // milliseconds since the epoch
    bool operator==(const FileMark &) const = default;
};

FileMark markOf(const QString &file)
{
    const QFileInfo info(file);
    return {info.size(), info.lastModified().toMSecsSinceEpoch()};
}

QByteArray sha256Of(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw ProgramFolderError(QStringLiteral("Cannot read %1: %2").arg(fileName, file.errorString()).toStdString());
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file))
        throw ProgramFolderError(QStringLiteral("Cannot read %1: %2").arg(fileName, file.errorString()).toStdString());
    return hash.result().toHex();
}

// The record of the template a user's database was copied from.
struct TemplateRecord {
    QByteArray sha256;
    FileMark mark;
};

QString recordFileOf(const QString &database)
{
    return database + QStringLiteral(".template");
}

// A missing, unreadable or incomplete record means the database is not a copy of ours.
std::optional<TemplateRecord> readRecord(const QString &database)
{
    const QString fileName = recordFileOf(database);
    if (!QFileInfo(fileName).isFile())
        return std::nullopt;
    try {
        const IniFile ini(fileName);
        TemplateRecord record;
        record.sha256 = ini.readString(recordSection, QStringLiteral("SHA256"), QString()).toLatin1();
        bool sizeRead = false;
        bool timeRead = false;
        record.mark.size = ini.readString(recordSection, QStringLiteral("Size"), QString()).toLongLong(&sizeRead);
        record.mark.modified = ini.readString(recordSection, QStringLiteral("Modified"), QString()).toLongLong(&timeRead);
        if (record.sha256.size() != 64 || !sizeRead || !timeRead)
            return std::nullopt;
        return record;
    } catch (const IniError &) {
        return std::nullopt;
    }
}

void writeRecord(const QString &database, const TemplateRecord &record)
{
    IniFile ini = IniFile::fromText(
        QStringLiteral("; The bundled database that %1 was copied from. While %1 is unchanged, a newer\n"
                       "; bundled database replaces it; once it is changed, it is never replaced.\n")
            .arg(QFileInfo(database).fileName()));
    ini.setFileName(recordFileOf(database));
    ini.writeString(recordSection, QStringLiteral("SHA256"), QString::fromLatin1(record.sha256));
    ini.writeString(recordSection, QStringLiteral("Size"), QString::number(record.mark.size));
    ini.writeString(recordSection, QStringLiteral("Modified"), QString::number(record.mark.modified));
    try {
        ini.updateFile();
    } catch (const IniError &error) {
        throw ProgramFolderError(error.what());
    }
}

// Written under a temporary name beside the target and renamed over it when complete, so a
// program never opens half a database.
void copyDatabase(const QString &from, const QString &to)
{
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly))
        throw ProgramFolderError(QStringLiteral("Cannot read %1: %2").arg(from, source.errorString()).toStdString());
    QSaveFile target(to);
    if (!target.open(QIODevice::WriteOnly))
        throw ProgramFolderError(QStringLiteral("Cannot write %1: %2").arg(to, target.errorString()).toStdString());
    while (!source.atEnd()) {
        const QByteArray block = source.read(1 << 20);
        if (block.isEmpty() && source.error() != QFileDevice::NoError)
            throw ProgramFolderError(QStringLiteral("Cannot read %1: %2").arg(from, source.errorString()).toStdString());
        if (target.write(block) != block.size())
            throw ProgramFolderError(QStringLiteral("Cannot write %1: %2").arg(to, target.errorString()).toStdString());
    }
    if (!target.commit())
        throw ProgramFolderError(QStringLiteral("Cannot write %1: %2").arg(to, target.errorString()).toStdString());
}

void makeFolder(const QString &folder)
{
    if (!QDir().mkpath(folder))
        throw ProgramFolderError(QStringLiteral("Cannot create the folder %1").arg(folder).toStdString());
}

// A program has the database open (SQLite keeps these while a connection lives), or a program
// ended without moving its logged changes into the file.
bool inUse(const QString &database)
{
    return QFileInfo::exists(database + QStringLiteral("-wal")) || QFileInfo::exists(database + QStringLiteral("-shm"));
}

} // namespace

UserEnvironment UserEnvironment::current()
{
    return {QDir::homePath(), qEnvironmentVariable("XDG_DATA_HOME"), qEnvironmentVariable("XDG_CONFIG_HOME")};
}

ProgramFolders portableFolders(const QString &folder)
{
    ProgramFolders folders;
    folders.layout = ProgramFolders::Layout::Portable;
    folders.programFolder = realFolder(folder);
    folders.dataFolder = folders.programFolder;
    folders.userFolder = folders.programFolder;
    folders.databaseFile = folders.programFolder + QStringLiteral("Databases/") + databaseName;
    folders.iniFile = folders.programFolder + iniName;
    return folders;
}

ProgramFolders resolveProgramFolders(const QString &programFolder, const UserEnvironment &environment)
{
    const QString program = realFolder(programFolder);
    const QFileInfo databases(program + QStringLiteral("Databases"));
    const QFileInfo shared(QDir::cleanPath(program + QStringLiteral("../share/") + folderName));
    if ((databases.isDir() && databases.isWritable()) || !shared.isDir())
        return portableFolders(program);

    ProgramFolders folders;
    folders.layout = ProgramFolders::Layout::Installed;
    folders.programFolder = program;
    folders.dataFolder = withSlash(shared.absoluteFilePath());
    folders.templateDatabase = folders.dataFolder + databaseName;
    folders.userFolder = xdgFolder(environment.dataHome, environment.home, QStringLiteral(".local/share")) + folderName + u'/';
    folders.databaseFile = folders.userFolder + databaseName;
    folders.iniFile = xdgFolder(environment.configHome, environment.home, QStringLiteral(".config")) + folderName + u'/' + iniName;
    return folders;
}

ProgramFolders thisProgramFolders()
{
    const QString program = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath();
    return resolveProgramFolders(program, UserEnvironment::current());
}

UserDatabaseAction prepareUserDatabase(const ProgramFolders &folders)
{
    if (folders.layout != ProgramFolders::Layout::Installed)
        return UserDatabaseAction::NotNeeded;
    makeFolder(folders.userFolder);
    makeFolder(QFileInfo(folders.iniFile).absolutePath());

    // Two programs starting at once must not both copy, nor one replace what the other copies.
    QLockFile lock(folders.databaseFile + QStringLiteral(".lock"));
    if (!lock.tryLock(10000))
        throw ProgramFolderError(QStringLiteral("Cannot lock %1: another program holds %1.lock")
                                     .arg(folders.databaseFile)
                                     .toStdString());

    const QString &database = folders.databaseFile;
    const QString &bundled = folders.templateDatabase;
    if (!QFileInfo(bundled).isFile()) {
        if (QFileInfo::exists(database))
            return UserDatabaseAction::Kept;
        throw ProgramFolderError(
            QStringLiteral("The bundled database %1 is missing: the installation is incomplete").arg(bundled).toStdString());
    }
    const FileMark mark = markOf(bundled);
    if (!QFileInfo::exists(database)) {
        const TemplateRecord record{sha256Of(bundled), mark};
        copyDatabase(bundled, database);
        writeRecord(database, record);
        return UserDatabaseAction::Copied;
    }

    // The usual start: the template is the one copied, known without reading either file.
    const std::optional<TemplateRecord> record = readRecord(database);
    if (record && record->mark == mark)
        return UserDatabaseAction::Current;
    if (inUse(database))
        return UserDatabaseAction::Kept;
    const QByteArray bundledHash = sha256Of(bundled);
    const TemplateRecord current{bundledHash, mark};
    if (record && record->sha256 == bundledHash) {
        writeRecord(database, current); // the same template with a new time
        return UserDatabaseAction::Current;
    }
    // Only a file of the template's size can be an untouched copy; others are not read.
    const bool worthHashing = record || QFileInfo(database).size() == mark.size;
    const QByteArray databaseHash = worthHashing ? sha256Of(database) : QByteArray();
    if (databaseHash == bundledHash) {
        // A copy whose record was lost or is older (a run stopped between the two writes).
        writeRecord(database, current);
        return UserDatabaseAction::Current;
    }
    if (!record || databaseHash != record->sha256)
        return UserDatabaseAction::Kept;
    copyDatabase(bundled, database);
    writeRecord(database, current);
    return UserDatabaseAction::Updated;
}

} // namespace plat
