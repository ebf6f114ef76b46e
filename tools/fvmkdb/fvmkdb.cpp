// fvmkdb: builds the bundled string database from its text sources.
//
//   fvmkdb <data folder> <database file | server setting>
//
// Reads languages.tsv and fvPrint.tsv, fvIDE.tsv, fvQuery.tsv, fvScript.tsv from the data
// folder and writes a new database: a language with a folder translations/<extension>/ gets the
// texts of its four translations there (Translated true), every other language the English texts
// (Translated false); ScreenShot is false and fvScreenShot stays empty. A translation folder
// must hold all four sets and belong to a listed language, so a misnamed or lost file cannot
// ship English texts as a translation without a word. The spelling dictionary of each language
// (the third column of languages.tsv) goes into fvDictionary, and the word list
// wordlists/<extension>.tsv of a listed language into fvWordList. An existing database is
// never touched (a user's translations live in it): the tool then stops with exit code 2.
// The data folder is read and checked before anything is created. A file is built under a
// temporary name beside the target and renamed when complete, a database on a PostgreSQL server
// (postgresql://user@host/dbname or host=... dbname=...) is built in one transaction, so an
// interrupted build never leaves a half-filled database; a build that fails takes away what it
// made (the temporary file, folders, a server database it created) and nothing else. A server
// database that does not exist yet is created when the role may create databases; otherwise the
// administrator must make an empty one first, and the message says so.
#include "platform/db/dbConnection.h"
#include "platform/db/fvLangSchema.h"
#include "platform/db/fvLangSource.h"
#include "platform/db/dbServerDatabase.h"
#include "translator/stScreenShotSource.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>
#include <set>

namespace fvlang = plat::db::fvlang;

namespace {

// The manual page is made from this text, so the two never disagree.
const char *const helpText =
    "Usage: fvmkdb DATA-FOLDER DATABASE\n"
    "\n"
    "Build a new string database from its text sources: languages.tsv, the English\n"
    "sets fvPrint.tsv, fvIDE.tsv, fvQuery.tsv and fvScript.tsv, and for each\n"
    "translated language the four sets under translations/<extension>/. The sources\n"
    "are read and checked before anything is created, and a build that fails leaves\n"
    "nothing behind. An existing database is never touched.\n"
    "\n"
    "Arguments:\n"
    "  DATA-FOLDER  The folder holding the text sources.\n"
    "  DATABASE     A file that does not exist yet, or a PostgreSQL server\n"
    "               (postgresql://user@host:port/dbname or \"host=... dbname=...\";\n"
    "               the password comes from ~/.pgpass or PGPASSWORD).\n"
    "\n"
    "Exit status: 0 when the database was built, 1 when the build failed, 2 when the\n"
    "database exists already, 64 for a wrong command line.\n"
    "\n"
    "Options:\n"
    "  -h, --help   Show this help and exit.\n";

const QString translationsFolder = QStringLiteral("translations");
const QString wordListsFolder = QStringLiteral("wordlists");

// The extensions that have a translation folder; each must be a listed language's and hold a
// file for every set.
QStringList translatedExtensions(const QString &dataDir, const std::vector<fvlang::SourceLanguage> &languages)
{
    const QDir translations(dataDir + QLatin1Char('/') + translationsFolder);
    const QStringList folders = translations.exists() ? translations.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)
                                                      : QStringList();
    for (const QString &folder : folders) {
        const bool listed = std::any_of(languages.begin(), languages.end(),
                                        [&](const fvlang::SourceLanguage &l) { return l.extension == folder; });
        if (!listed)
            throw plat::db::DbError(QStringLiteral("%1/%2: no language of languages.tsv has the extension %2")
                                        .arg(translationsFolder, folder));
        for (const char *table : fvlang::stringSetTables) {
            const QString file = QStringLiteral("%1/%2/%3.tsv").arg(translationsFolder, folder, QString::fromLatin1(table));
            if (!QFileInfo::exists(dataDir + QLatin1Char('/') + file))
                throw plat::db::DbError(QStringLiteral("%1: the translation of the set is missing").arg(file));
        }
    }
    return folders;
}

// The places of fvScreenShot.tsv (none without the file), each naming a Print string.
std::vector<TstScreenShotPlace> screenShotPlaces(const QString &dataDir)
{
    const QString file = dataDir + QStringLiteral("/fvScreenShot.tsv");
    if (!QFileInfo::exists(file))
        return {};
    const std::vector<TstScreenShotPlace> places = stReadScreenShotSource(file);
    std::set<int32_t> printIds;
    for (const fvlang::SourceString &s : fvlang::readStringSource(dataDir + QStringLiteral("/fvPrint.tsv")))
        printIds.insert(s.idNo);
    for (const TstScreenShotPlace &place : places)
        if (!printIds.count(place.StringIDNo))
            throw plat::db::DbError(QStringLiteral("fvScreenShot.tsv: string number %1 (on %2) is not in fvPrint.tsv")
                                        .arg(place.StringIDNo)
                                        .arg(place.BitmapFileName));
    return places;
}

// The shipped word lists, one per language by its extension; a list no listed language owns is
// refused, as it would never be read.
std::vector<fvlang::WordRow> wordRows(const QString &dataDir, const std::vector<fvlang::SourceLanguage> &languages)
{
    const QDir folder(dataDir + QLatin1Char('/') + wordListsFolder);
    std::vector<fvlang::WordRow> rows;
    if (!folder.exists())
        return rows;
    for (const QString &file : folder.entryList({QStringLiteral("*.tsv")}, QDir::Files, QDir::Name)) {
        const QString extension = QFileInfo(file).completeBaseName();
        const auto language = std::find_if(languages.begin(), languages.end(),
                                           [&](const fvlang::SourceLanguage &l) { return l.extension == extension; });
        const QString origin = wordListsFolder + QLatin1Char('/') + file;
        if (language == languages.end())
            throw plat::db::DbError(QStringLiteral("%1: no language of languages.tsv has the extension %2").arg(origin, extension));
        for (const fvlang::SourceWord &w : fvlang::readWordListSource(folder.filePath(file), origin))
            rows.push_back({language->name, w.word, w.comment});
    }
    return rows;
}

// Everything the new database holds, read and checked before anything is created.
struct Source
{
    std::vector<std::pair<QString, std::vector<fvlang::StringRow>>> sets; // table, rows
    std::vector<fvlang::ScreenShotRow> screenShots;
    std::vector<fvlang::DictionaryRow> dictionaries;
    std::vector<fvlang::WordRow> words;
};

Source readSource(const QString &dataDir)
{
    const std::vector<fvlang::SourceLanguage> languages = fvlang::readLanguageSource(dataDir + QStringLiteral("/languages.tsv"));
    if (languages.empty())
        throw plat::db::DbError(QStringLiteral("languages.tsv names no language"));
    const QStringList translated = translatedExtensions(dataDir, languages);
    const std::vector<TstScreenShotPlace> places = screenShotPlaces(dataDir);
    std::set<int32_t> shown;
    for (const TstScreenShotPlace &place : places)
        shown.insert(place.StringIDNo);
    Source source;
    for (const char *table : fvlang::stringSetTables) {
        const QString name = QString::fromLatin1(table);
        const bool printSet = name == QLatin1String(fvlang::stringSetTables.front());
        const auto screenShot = [&](int32_t idNo) { return QVariant(printSet && shown.count(idNo) > 0); };
        const QString englishFile = name + QStringLiteral(".tsv");
        const std::vector<fvlang::SourceString> strings = fvlang::readStringSource(dataDir + QLatin1Char('/') + englishFile);
        std::vector<fvlang::StringRow> rows;
        rows.reserve(strings.size() * languages.size());
        for (const fvlang::SourceLanguage &language : languages) {
            if (!translated.contains(language.extension)) {
                for (const fvlang::SourceString &s : strings)
                    rows.push_back({language.name, s.idNo, s.text, screenShot(s.idNo), QVariant(false), language.extension});
                continue;
            }
            const QString file = QStringLiteral("%1/%2/%3").arg(translationsFolder, language.extension, englishFile);
            const std::vector<fvlang::SourceString> texts = fvlang::matchTranslation(
                strings, englishFile, fvlang::readStringSource(dataDir + QLatin1Char('/') + file, file), file);
            for (const fvlang::SourceString &s : texts)
                rows.push_back({language.name, s.idNo, s.text, screenShot(s.idNo), QVariant(true), language.extension});
        }
        source.sets.emplace_back(name, std::move(rows));
    }
    for (const fvlang::SourceLanguage &language : languages)
        if (!language.dictionary.isEmpty())
            source.dictionaries.push_back({language.name, language.dictionary});
    source.words = wordRows(dataDir, languages);
    source.screenShots.reserve(places.size());
    for (const TstScreenShotPlace &p : places)
        source.screenShots.push_back({p.BitmapFileName, p.StringIDNo, p.Left, p.Top, p.Height, p.Width});
    return source;
}

void fill(plat::db::Connection &connection, const Source &source)
{
    for (const auto &[table, rows] : source.sets)
        fvlang::insertStringRows(connection, table, rows);
    if (!source.screenShots.empty())
        fvlang::insertScreenShotRows(connection, source.screenShots);
    if (!source.dictionaries.empty())
        fvlang::insertDictionaryRows(connection, source.dictionaries);
    if (!source.words.empty())
        fvlang::insertWordRows(connection, source.words);
}

int refuseExisting(const QString &target)
{
    std::fprintf(stderr, "fvmkdb: %s holds a string database; an existing database is never overwritten\n",
                 qPrintable(target));
    return 2;
}

// On a server the database is created when missing, and dropped again when the build fails; a
// database that was there (the administrator's empty one) keeps no table, the build's
// transaction being undone.
int buildOnServer(const Source &source, const QString &target)
{
    const bool created = plat::db::createServerDatabase(target);
    try {
        {
            plat::db::Connection existing;
            existing.open(target);
            if (existing.hasTable(QString::fromLatin1(fvlang::stringSetTables.front())))
                return refuseExisting(target);
        }
        plat::db::Connection connection;
        connection.open(target, plat::db::Connection::OpenMode::CreateNew);
        connection.beginTransaction();
        fvlang::createSchema(connection);
        fill(connection, source);
        connection.commit();
        return 0;
    } catch (const plat::db::DbError &error) {
        if (!created)
            throw;
        try {
            plat::db::dropServerDatabase(target);
        } catch (const plat::db::DbError &dropError) {
            throw plat::db::DbError(error.message() + QStringLiteral("; the new database could not be removed again: ")
                                    + dropError.message());
        }
        throw;
    }
}

// The outermost folder of `folder`'s path that does not exist yet (empty when it exists).
QString firstMissingFolder(const QString &folder)
{
    QString missing;
    for (QString path = folder; !QFileInfo::exists(path); path = QFileInfo(path).absolutePath()) {
        missing = path;
        if (QDir(path).isRoot())
            break;
    }
    return missing;
}

// A file is built under a name of this run's own beside the target and renamed when complete;
// on failure that file and the folders made for the target go again.
int buildFile(const Source &source, const QString &target)
{
    if (QFileInfo::exists(target))
        return refuseExisting(target);
    const QString folder = QFileInfo(target).absolutePath();
    const QString madeFrom = firstMissingFolder(folder);
    if (!QDir().mkpath(folder))
        throw plat::db::DbError(QStringLiteral("cannot create the folder of %1").arg(target));
    // The process number keeps builds running side by side apart; a file of this name can only
    // be left by an earlier run that had the same number and did not finish.
    const QString building = QStringLiteral("%1.%2.building").arg(target).arg(QCoreApplication::applicationPid());
    const auto removeBuilding = [&] {
        for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral("-journal")})
            QFile::remove(building + suffix);
    };
    removeBuilding();
    try {
        {
            plat::db::Connection connection;
            connection.open(building, plat::db::Connection::OpenMode::CreateNew);
            fvlang::createSchema(connection);
            connection.beginTransaction();
            fill(connection, source);
            connection.commit();
            connection.close();
        }
        // rename() refuses an existing target, so a database that appeared meanwhile survives.
        if (!QFile::rename(building, target))
            throw plat::db::DbError(QStringLiteral("cannot move the new database to %1").arg(target));
    } catch (const plat::db::DbError &) {
        removeBuilding();
        // Only the folders this run made, from the innermost out, each only while it is empty.
        if (!madeFrom.isEmpty()) {
            for (QString dir = folder; dir.size() >= madeFrom.size() && QDir().rmdir(dir);)
                dir = QFileInfo(dir).absolutePath();
        }
        throw;
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 2 && (args.at(1) == QLatin1String("--help") || args.at(1) == QLatin1String("-h"))) {
        std::fputs(helpText, stdout);
        return 0;
    }
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: fvmkdb <data folder> <database file | server setting>\n");
        return 64;
    }
    const QString dataDir = args.at(1);
    const bool server = plat::db::Connection::isServerSetting(args.at(2));
    const QString target = server ? args.at(2) : QFileInfo(args.at(2)).absoluteFilePath();
    try {
        // The data folder is read and checked first: a fault there creates nothing.
        const Source source = readSource(dataDir);
        return server ? buildOnServer(source, target) : buildFile(source, target);
    } catch (const plat::db::DbError &error) {
        std::fprintf(stderr, "fvmkdb: %s\n", qPrintable(error.message()));
        return 1;
    }
}
