#include "support/fvdb_fixture.h"

#include <QDir>

#include <stdexcept>

using plat::db::Connection;
namespace fvlang = plat::db::fvlang;

FvDbFixture::FvDbFixture()
{
    if (!m_dir.isValid())
        throw std::runtime_error("cannot create a temporary folder: " + m_dir.errorString().toStdString());
    if (!QDir(m_dir.path()).mkpath(QStringLiteral("Databases")))
        throw std::runtime_error("cannot create the Databases folder");
    m_connection = std::make_unique<Connection>();
    m_connection->open(databasePath(), Connection::OpenMode::CreateNew);
    fvlang::createSchema(*m_connection);
}

FvDbFixture::~FvDbFixture()
{
    m_connection.reset();
}

QString FvDbFixture::programDir() const
{
    return m_dir.path() + QLatin1Char('/');
}

QString FvDbFixture::databasePath() const
{
    return programDir() + QStringLiteral("Databases/fvLang.mdb");
}

void FvDbFixture::addLanguage(const QString &language, const QString &extension,
                              const std::vector<std::pair<int32_t, QString>> &strings,
                              const std::vector<QString> &tables)
{
    std::vector<fvlang::StringRow> rows;
    rows.reserve(strings.size());
    for (const auto &[id, text] : strings)
        rows.push_back({language, id, text, QVariant(), QVariant(false), extension});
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
