// The database builder: what the bundled database holds, and that it never overwrites one.
#include "platform/db/dbConnection.h"
#include "platform/db/fvLangSchema.h"
#include "platform/db/fvLangSource.h"
#include "support/fvdb_fixture.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace plat::db;

namespace {

const QString dataDir = QStringLiteral(FV_SOURCE_DIR "/data");

int runBuilder(const QString &target)
{
    QProcess builder;
    builder.start(QStringLiteral(FV_BINARY_DIR "/bin/fvmkdb"), {dataDir, target});
    if (!builder.waitForFinished(60000))
        return -1;
    return builder.exitStatus() == QProcess::NormalExit ? builder.exitCode() : -1;
}

QVariant scalar(Connection &connection, const QString &sql, const QVariantList &params = {})
{
    return connection.select(sql, params).rows.at(0).at(0);
}

} // namespace

TEST(Fvmkdb, BuildsEveryLanguageWithTheEnglishTexts)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/Databases/fvLang.mdb");
    ASSERT_EQ(runBuilder(path), 0);
    Connection db;
    db.open(path);
    EXPECT_EQ(scalar(db, QStringLiteral("PRAGMA journal_mode")).toString(), QStringLiteral("wal"));

    const auto languages = fvlang::readLanguageSource(dataDir + QStringLiteral("/languages.tsv"));
    ASSERT_EQ(languages.size(), 13u);
    for (const char *table : fvlang::stringSetTables) {
        const QString name = QString::fromLatin1(table);
        const auto strings = fvlang::readStringSource(dataDir + QLatin1Char('/') + name + QStringLiteral(".tsv"));
        EXPECT_GE(strings.size(), 50u) << table;
        for (const fvlang::SourceLanguage &language : languages) {
            const StatementResult rows = db.select(
                QStringLiteral("SELECT IDNo, String, Translated, ScreenShot, Extension FROM %1 WHERE Language = ? "
                               "ORDER BY rowid").arg(quoteIdentifier(name)),
                {language.name});
            ASSERT_EQ(rows.rows.size(), strings.size()) << table << " " << qPrintable(language.name);
            for (size_t i = 0; i < strings.size(); ++i) {
                EXPECT_EQ(rows.rows[i][0].toInt(), strings[i].idNo);
                EXPECT_EQ(rows.rows[i][1].toString(), strings[i].text);
                EXPECT_EQ(rows.rows[i][2].toInt(), 0);
                EXPECT_EQ(rows.rows[i][4].toString(), language.extension);
            }
        }
        EXPECT_EQ(scalar(db, QStringLiteral("SELECT count(*) FROM %1 WHERE Language = 'lgDefault'").arg(name)).toInt(), 0);
    }
    EXPECT_EQ(scalar(db, QStringLiteral("SELECT count(*) FROM fvScreenShot")).toInt(), 0);

    // A few library texts, copied exactly (blanks, quotes and accelerators included).
    struct Case { int id; const char *text; };
    for (const Case &c : {Case{1, "100 %"}, Case{11, "Enter page numbers and/or page ranges separated by commas.  For example, 1,3,5-12."},
                          Case{1096, "PrinterName = 'Screen', is a valid option for preview, but not printing"},
                          Case{1069, "<FindText>"}, Case{1099, "Copy #"}, Case{20, "Pa&ges"}}) {
        EXPECT_EQ(scalar(db, QStringLiteral("SELECT String FROM fvPrint WHERE Language = 'lgEnglish' AND IDNo = ?"), {c.id})
                      .toString(),
                  QString::fromUtf8(c.text));
    }
    // The library's table holds 190 texts in 1..100 and 1000..1099; the rest are ours.
    EXPECT_EQ(scalar(db, QStringLiteral("SELECT count(*) FROM fvPrint WHERE Language = 'lgEnglish' AND "
                                        "(IDNo BETWEEN 1 AND 100 OR IDNo BETWEEN 1000 AND 1099)")).toInt(),
              190);
    for (int id : {187, 188, 189, 190, 191, 192, 193, 194, 195, 284, 300, 301, 415, 459, 691, 1100, 2000, 2001, 2002, 2003, 2004})
        EXPECT_FALSE(scalar(db, QStringLiteral("SELECT String FROM fvPrint WHERE Language = 'lgCustom' AND IDNo = ?"), {id})
                         .toString().isEmpty()) << id;
    EXPECT_EQ(scalar(db, QStringLiteral("SELECT Extension FROM fvIDE WHERE Language = 'lgCustom' LIMIT 1")).toString(),
              QStringLiteral("cst"));
}

TEST(Fvmkdb, NeverOverwritesAnExistingDatabase)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/fvLang.mdb");
    ASSERT_EQ(runBuilder(path), 0);
    {
        Connection db;
        db.open(path);
        db.exec(QStringLiteral("UPDATE fvPrint SET String = 'mine' WHERE Language = 'lgGerman' AND IDNo = 1"));
    }
    EXPECT_EQ(runBuilder(path), 2);
    Connection db;
    db.open(path);
    EXPECT_EQ(scalar(db, QStringLiteral("SELECT String FROM fvPrint WHERE Language = 'lgGerman' AND IDNo = 1")).toString(),
              QStringLiteral("mine"));
    EXPECT_FALSE(QFile::exists(path + QStringLiteral(".building")));
}

// A team builds its database on the server: the same rows as the file, and a second build
// leaves the first alone.
TEST(Fvmkdb, BuildsOnAServerAsInAFileAndNeverOverwrites)
{
    FV_REQUIRE_ENGINE(FvDbFixture::Engine::PostgreSQL);
    FvServerSchema server;
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/fvLang.mdb");
    ASSERT_EQ(runBuilder(path), 0);
    ASSERT_EQ(runBuilder(server.setting()), 0);
    Connection file;
    file.open(path);
    Connection db;
    db.open(server.setting());
    const QString rows = QStringLiteral("SELECT count(*), count(DISTINCT \"Language\"), sum(length(\"String\")) FROM %1");
    for (const char *table : fvlang::stringSetTables) {
        const QString sql = rows.arg(quoteIdentifier(QString::fromLatin1(table)));
        EXPECT_EQ(db.select(sql).rows.at(0), file.select(sql).rows.at(0)) << table;
    }
    db.exec(QStringLiteral("UPDATE \"fvPrint\" SET \"String\" = 'mine' WHERE \"Language\" = 'lgGerman' AND \"IDNo\" = 1"));
    EXPECT_EQ(runBuilder(server.setting()), 2);
    EXPECT_EQ(scalar(db, QStringLiteral("SELECT \"String\" FROM \"fvPrint\" WHERE \"Language\" = 'lgGerman' AND \"IDNo\" = 1"))
                  .toString(),
              QStringLiteral("mine"));
}
