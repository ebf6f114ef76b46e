// A temporary program folder with a small string database for tests: <tmp>/Databases/fvLang.mdb
// created with the real schema (the one the database builder uses), filled with the rows a
// test gives. The folder and everything in it are removed when the fixture goes away.
//
//   FvDbFixture db;                                    // five empty tables
//   db.addLanguage("lgEnglish", "eng", {{1, "Close"}, {2, "Print"}});        // every set
//   db.addStrings("fvPrint", {{"lgFrench", 1, "Fermer", {}, false, "fra"}}); // exact rows
//   plat::db::Connection c; c.open(db.databasePath());
//
// The same fixture on the PostgreSQL server of the test run (scripts/test-env.sh starts one and
// names it in FV_PG_SETTING): the database is a schema of its own on that server, dropped when
// the fixture goes away, and databasePath() is the server setting that reaches it. Tests that
// run on both engines are value-parameterised over FvDbFixture::engines() and begin with
// FV_REQUIRE_ENGINE(GetParam()), which skips a server test outside test-env.sh and fails it
// with the reason when the run wanted a server but could not start one.
#pragma once

#include "platform/db/dbConnection.h"
#include "platform/db/fvLangSchema.h"

#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

// An empty schema of its own on the test run's PostgreSQL server, dropped when this goes away.
// Construct it only where FV_REQUIRE_ENGINE let a server test run.
class FvServerSchema
{
public:
    FvServerSchema();
    ~FvServerSchema();
    FvServerSchema(const FvServerSchema &) = delete;
    FvServerSchema &operator=(const FvServerSchema &) = delete;
    // The server setting that reaches the schema (names resolve there first).
    QString setting() const;

private:
    QString m_schema;
};

class FvDbFixture
{
public:
    using Engine = plat::db::Connection::Engine;

    // Throws plat::db::DbError / std::runtime_error when the folder or database cannot be made.
    explicit FvDbFixture(Engine engine = Engine::SQLite);
    ~FvDbFixture();
    FvDbFixture(const FvDbFixture &) = delete;
    FvDbFixture &operator=(const FvDbFixture &) = delete;

    // The temporary program folder, with a trailing '/'.
    QString programDir() const;
    // <programDir>Databases/fvLang.mdb, or the server setting of the fixture's schema.
    QString databasePath() const;
    // An engine's message as a statement on this database reports it: the database named after it.
    QString named(const QString &message) const;
    Engine engine() const { return m_engine; }

    // Both engines, for INSTANTIATE_TEST_SUITE_P; and a test name suffix for each.
    static std::vector<Engine> engines();
    static std::string engineName(const testing::TestParamInfo<Engine> &info);
    // Why a test on `engine` cannot run: empty when it can; `mustFail` tells a server that was
    // wanted but did not start (the test fails) from a run without one (the test skips).
    static QString unavailable(Engine engine, bool &mustFail);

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
    Engine m_engine;
    std::unique_ptr<FvServerSchema> m_schema; // null for the file
    QTemporaryDir m_dir;
    std::unique_ptr<plat::db::Connection> m_connection;
};

#define FV_REQUIRE_ENGINE(engine)                                                                  \
    do {                                                                                           \
        bool fvMustFail_ = false;                                                                  \
        const QString fvReason_ = FvDbFixture::unavailable((engine), fvMustFail_);                 \
        if (fvMustFail_)                                                                           \
            FAIL() << fvReason_.toStdString();                                                     \
        if (!fvReason_.isEmpty())                                                                  \
            GTEST_SKIP() << fvReason_.toStdString();                                               \
    } while (false)
