// A temporary program folder with a small string database for tests: <tmp>/Databases/fvLang.mdb
// created with the real schema (the one the database builder uses), filled with the rows a
// test gives. The folder and everything in it are removed when the fixture goes away.
//
//   FvDbFixture db;                                    // five empty tables
//   db.addLanguage("lgEnglish", "eng", {{1, "Close"}, {2, "Print"}});        // every set
//   db.addStrings("fvPrint", {{"lgFrench", 1, "Fermer", {}, false, "fra"}}); // exact rows
//   plat::db::Connection c; c.open(db.databasePath());
#pragma once

#include "platform/db/dbConnection.h"
#include "platform/db/fvLangSchema.h"

#include <QString>
#include <QTemporaryDir>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

class FvDbFixture
{
public:
    FvDbFixture(); // throws plat::db::DbError / std::runtime_error when the folder cannot be made
    ~FvDbFixture();
    FvDbFixture(const FvDbFixture &) = delete;
    FvDbFixture &operator=(const FvDbFixture &) = delete;

    // The temporary program folder, with a trailing '/'.
    QString programDir() const;
    // <programDir>Databases/fvLang.mdb
    QString databasePath() const;

    // Rows of one language in every string-set table (or only in `tables` when given):
    // Translated false, ScreenShot null.
    void addLanguage(const QString &language, const QString &extension,
                     const std::vector<std::pair<int32_t, QString>> &strings,
                     const std::vector<QString> &tables = {});
    void addStrings(const QString &table, const std::vector<plat::db::fvlang::StringRow> &rows);
    void addScreenShots(const std::vector<plat::db::fvlang::ScreenShotRow> &rows);

    // The fixture's own connection (open while the fixture lives), for arranging and checking.
    plat::db::Connection &connection();

private:
    QTemporaryDir m_dir;
    std::unique_ptr<plat::db::Connection> m_connection;
};
