/*
 * Builds a throwaway string database for one test: a file under a temporary folder on SQLite, or a
 * schema of its own on the server that FV_PG_SETTING names on PostgreSQL. The constructor makes
 * the folder, creates the server schema when a server is available, opens the fixture's connection
 * on databasePath() and creates the tables. addLanguage turns one language's strings into rows and
 * passes them, table by table, to addStrings, which inserts them in a transaction. unavailable()
 * reads the environment to decide whether a server test skips or fails.
 */
#include "support/fvdb_fixture.h"

#include <QCoreApplication>
#include <QDir>

#include <atomic>
#include <stdexcept>

using plat::db::Connection;
namespace fvlang = plat::db::fvlang;

namespace {

// Empty outside scripts/test-env.sh, which is how unavailable() tells a run without a server.
QString serverSetting()
{
    return qEnvironmentVariable("FV_PG_SETTING");
}

} // namespace

std::vector<FvDbFixture::Engine> FvDbFixture::engines()
{
    return {Engine::SQLite, Engine::PostgreSQL};
}

std::string FvDbFixture::engineName(const testing::TestParamInfo<Engine> &info)
{
    return info.param == Engine::SQLite ? "SQLite" : "PostgreSQL";
}

QString FvDbFixture::unavailable(Engine engine, bool &mustFail)
{
    mustFail = false;
    if (engine == Engine::SQLite)
        return {};
    // A reported setup error wins over a missing setting: the run wanted a server, so the test
    // must fail rather than skip.
    const QString failure = qEnvironmentVariable("FV_PG_SETUP_ERROR");
    if (!failure.isEmpty()) {
        mustFail = true;
        return QStringLiteral("the PostgreSQL server of the test run is missing: ") + failure;
    }
    if (serverSetting().isEmpty())
        return QStringLiteral("no PostgreSQL server: run the tests through scripts/test-env.sh");
    return {};
}

FvDbFixture::FvDbFixture(Engine engine) : m_engine(engine)
{
    if (!m_dir.isValid())
        throw std::runtime_error("cannot create a temporary folder: " + m_dir.errorString().toStdString());
    if (!QDir(m_dir.path()).mkpath(QStringLiteral("Databases")))
        throw std::runtime_error("cannot create the Databases folder");
    if (engine == Engine::PostgreSQL) {
        // Without a server the test skips or fails in its set-up (FV_REQUIRE_ENGINE).
        bool mustFail = false;
        // Leaves m_connection null, so the test has to stop in FV_REQUIRE_ENGINE before it touches
        // connection() or any add method.
        if (!unavailable(engine, mustFail).isEmpty())
            return;
        m_schema = std::make_unique<FvServerSchema>();
    }
    m_connection = std::make_unique<Connection>();
    // On PostgreSQL this is the schema's setting, so the tables are created inside that schema
    // through its search_path.
    m_connection->open(databasePath(), Connection::OpenMode::CreateNew);
    fvlang::createSchema(*m_connection);
}

FvDbFixture::~FvDbFixture()
{
    m_connection.reset();
}

FvServerSchema::FvServerSchema()
{
    static std::atomic<int> serial{0};
    // For example, pid 4242 making its third schema gives fvt_4242_3: the counter separates
    // fixtures in one process, and the pid separates processes sharing the server.
    m_schema = QStringLiteral("fvt_%1_%2").arg(QCoreApplication::applicationPid()).arg(++serial);
    Connection admin;
    admin.open(serverSetting());
    admin.exec(QStringLiteral("CREATE SCHEMA ") + plat::db::quoteIdentifier(m_schema));
}

FvServerSchema::~FvServerSchema()
{
    try {
        Connection admin;
        admin.open(serverSetting());
        // CASCADE drops the tables inside as well; a DbError is swallowed so the destructor never
        // throws.
        admin.exec(QStringLiteral("DROP SCHEMA %1 CASCADE").arg(plat::db::quoteIdentifier(m_schema)));
    } catch (const plat::db::DbError &) {
        // A schema left behind dies with the test run's server.
    }
}

QString FvServerSchema::setting() const
{
    return serverSetting() + QStringLiteral(" options='-c search_path=%1,public'").arg(m_schema);
}

QString FvDbFixture::programDir() const
{
    return m_dir.path() + QLatin1Char('/');
}

QString FvDbFixture::databasePath() const
{
    if (m_schema)
        return m_schema->setting();
    return programDir() + QStringLiteral("Databases/fvLang.mdb");
}

QString FvDbFixture::named(const QString &message) const
{
    return message + QStringLiteral(" (") + databasePath() + QLatin1Char(')');
}

void FvDbFixture::addLanguage(const QString &language, const QString &extension,
                              const std::vector<std::pair<int32_t, QString>> &strings,
                              const std::vector<QString> &tables)
{
    std::vector<fvlang::StringRow> rows;
    rows.reserve(strings.size());
    for (const auto &[id, text] : strings)
        rows.push_back({language, id, text, QVariant(), QVariant(false), extension});
    // Each table is filled in its own transaction, so a failure in a later table leaves the
    // earlier tables committed.
    if (tables.empty()) {
        for (const char *table : fvlang::stringSetTables)
            addStrings(QString::fromLatin1(table), rows);
    } else {
        for (const QString &table : tables)
            addStrings(table, rows);
    }
}

void FvDbFixture::addStrings(const QString &table, const std::vector<fvlang::StringRow> &rows)
{
    m_connection->beginTransaction();
    try {
        fvlang::insertStringRows(*m_connection, table, rows);
        m_connection->commit();
    } catch (...) {
        m_connection->rollback();
        throw;
    }
}

void FvDbFixture::addScreenShots(const std::vector<fvlang::ScreenShotRow> &rows)
{
    fvlang::insertScreenShotRows(*m_connection, rows);
}

Connection &FvDbFixture::connection()
{
    return *m_connection;
}
