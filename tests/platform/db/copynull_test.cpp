// A copied string database holds what the original holds, NULLs included: a missing text or
// extension is not the empty text, a missing screenshot position is not 0. File to file, and
// file to server and back.
#include "support/fvdb_fixture.h"

#include "platform/db/dbConnection.h"
#include "platform/db/fvLangSchema.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// One run for each engine that FvDbFixture::engines() lists.
class CopyNullTest : public ::testing::TestWithParam<FvDbFixture::Engine> {};

// Each row's values as text, NULL written as <null>.
QStringList dump(plat::db::Connection &connection)
{
    QStringList rows;
    // Both tables ordered by their ID column, so the row order is the same on every engine.
    for (const QString &sql :
         {QStringLiteral("SELECT \"Language\", \"IDNo\", \"String\", \"ScreenShot\", \"Translated\", \"Extension\" FROM \"fvPrint\" ORDER BY \"IDNo\""),
          QStringLiteral("SELECT \"BitmapFileName\", \"StringIDNo\", \"Left\", \"Top\", \"Height\", \"Width\" FROM \"fvScreenShot\" ORDER BY \"StringIDNo\"")}) {
        for (const plat::db::ResultRow &row : connection.select(sql).rows) {
            QStringList values;
            for (const QVariant &value : row)
                values << (value.isNull() ? QStringLiteral("<null>") : value.toString());
            rows << values.join(u'|');
        }
    }
    return rows;
}

TEST_P(CopyNullTest, NullsStayNullBothWays)
{
    FV_REQUIRE_ENGINE(GetParam());
    FvDbFixture source;
    plat::db::Connection &original = source.connection();
    original.exec(QStringLiteral("INSERT INTO \"fvPrint\" (\"Language\", \"IDNo\", \"String\", \"ScreenShot\", \"Translated\", \"Extension\") "
                                 "VALUES ('lgFrench', 1, NULL, NULL, NULL, NULL), ('lgFrench', 2, '', 1, 0, 'fra')"));
    original.exec(QStringLiteral("INSERT INTO \"fvScreenShot\" (\"BitmapFileName\", \"StringIDNo\", \"Left\", \"Top\", \"Height\", \"Width\") "
                                 "VALUES (NULL, 1, NULL, 5, NULL, 7)"));
    // In row 2 the empty String shows as "||", while row 1 shows "<null>" in the same place.
    const QStringList expected{QStringLiteral("lgFrench|1|<null>|<null>|<null>|<null>"), QStringLiteral("lgFrench|2||1|0|fra"),
                               QStringLiteral("<null>|1|<null>|5|<null>|7")};
    ASSERT_EQ(dump(original), expected);

    QTemporaryDir dir;
    std::unique_ptr<FvServerSchema> server;
    QString there = dir.filePath(QStringLiteral("copy.mdb"));
    // On PostgreSQL the copy goes to a server database named by the FvServerSchema setting, not to
    // copy.mdb.
    if (GetParam() == FvDbFixture::Engine::PostgreSQL) {
        server = std::make_unique<FvServerSchema>();
        there = server->setting();
    }
    plat::db::fvlang::copyDatabase(original, there);
    plat::db::Connection copy;
    copy.open(there);
    EXPECT_EQ(dump(copy), expected);

    const QString back = dir.filePath(QStringLiteral("back.mdb"));
    // The copy is copied back to a file, so both directions of the copy are checked.
    plat::db::fvlang::copyDatabase(copy, back);
    plat::db::Connection returned;
    returned.open(back);
    EXPECT_EQ(dump(returned), expected);
}

INSTANTIATE_TEST_SUITE_P(Engines, CopyNullTest, ::testing::ValuesIn(FvDbFixture::engines()), FvDbFixture::engineName);

} // namespace
