// fvmkdb: builds the bundled string database from its text sources.
//
//   fvmkdb <data folder> <database file | server setting>
//
// Reads languages.tsv and fvPrint.tsv, fvIDE.tsv, fvQuery.tsv, fvScript.tsv from the data
// folder and writes a new database: a language with a folder translations/<extension>/ gets the
// texts of its four translations there (Translated true), every other language the English texts
// (Translated false); ScreenShot is false and fvScreenShot stays empty. A translation folder
// must hold all four sets and belong to a listed language, so a misnamed or lost file cannot
// ship English texts as a translation without a word. An existing database is
// never touched (a user's translations live in it): the tool then stops with exit code 2.
// A file is built under a temporary name beside the target and renamed when complete, a
// database on a PostgreSQL server (postgresql://user@host/dbname or host=... dbname=...) is
// built in one transaction, so an interrupted build never leaves a half-filled database. A server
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

const QString translationsFolder = QStringLiteral("translations");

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

void fill(plat::db::Connection &connection, const QString &dataDir,
          const std::vector<fvlang::SourceLanguage> &languages)
{
    const QStringList translated = translatedExtensions(dataDir, languages);
    const std::vector<TstScreenShotPlace> places = screenShotPlaces(dataDir);
    std::set<int32_t> shown;
    for (const TstScreenShotPlace &place : places)
        shown.insert(place.StringIDNo);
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
        fvlang::insertStringRows(connection, name, rows);
    }
    std::vector<fvlang::ScreenShotRow> screenShotRows;
    screenShotRows.reserve(places.size());
    for (const TstScreenShotPlace &p : places)
        screenShotRows.push_back({p.BitmapFileName, p.StringIDNo, p.Left, p.Top, p.Height, p.Width});
    if (!screenShotRows.empty())
        fvlang::insertScreenShotRows(connection, screenShotRows);
}

void build(const QString &dataDir, const QString &target)
{
    const std::vector<fvlang::SourceLanguage> languages = fvlang::readLanguageSource(dataDir + QStringLiteral("/languages.tsv"));
    if (languages.empty())
        throw plat::db::DbError(QStringLiteral("languages.tsv names no language"));
    if (plat::db::Connection::isServerSetting(target)) {
        plat::db::Connection connection;
        connection.open(target, plat::db::Connection::OpenMode::CreateNew);
        connection.beginTransaction();
        fvlang::createSchema(connection);
        fill(connection, dataDir, languages);
        connection.commit();
        return;
    }

    const QString building = target + QStringLiteral(".building");
    for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral("-journal")})
        QFile::remove(building + suffix);
    {
        plat::db::Connection connection;
        connection.open(building, plat::db::Connection::OpenMode::CreateNew);
        fvlang::createSchema(connection);
        connection.beginTransaction();
        fill(connection, dataDir, languages);
        connection.commit();
        connection.close();
    }
    // rename() refuses an existing target, so a database that appeared meanwhile survives.
    if (!QFile::rename(building, target)) {
        QFile::remove(building);
        throw plat::db::DbError(QStringLiteral("cannot move the new database to %1").arg(target));
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: fvmkdb <data folder> <database file | server setting>\n");
        return 64;
    }
    const QString dataDir = args.at(1);
    const bool server = plat::db::Connection::isServerSetting(args.at(2));
    const QString target = server ? args.at(2) : QFileInfo(args.at(2)).absoluteFilePath();
    try {
        bool exists = !server && QFileInfo::exists(target);
        if (server) {
            plat::db::createServerDatabase(target);
            plat::db::Connection existing;
            existing.open(target);
            exists = existing.hasTable(QString::fromLatin1(fvlang::stringSetTables.front()));
        }
        if (exists) {
            std::fprintf(stderr, "fvmkdb: %s holds a string database; an existing database is never overwritten\n",
                         qPrintable(target));
            return 2;
        }
        if (!server && !QDir().mkpath(QFileInfo(target).absolutePath()))
            throw plat::db::DbError(QStringLiteral("cannot create the folder of %1").arg(target));
        build(dataDir, target);
    } catch (const plat::db::DbError &error) {
        std::fprintf(stderr, "fvmkdb: %s\n", qPrintable(error.message()));
        return 1;
    }
    return 0;
}
