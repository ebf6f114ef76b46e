// The String Sets report's order by text on both engines: letter case ignored, equal texts by
// identifier (a server once read the order as the constant 1 and refused it).
#include "support/fvdb_fixture.h"

#include "translator/stReportDef.h"

#include "platform/db/dbConnection.h"
#include "report/data/ppDBPipe.h"

#include <gtest/gtest.h>

namespace {

class ReportOrderTest : public ::testing::TestWithParam<FvDbFixture::Engine> {};

TEST_P(ReportOrderTest, StringsAreListedByTextWithoutRegardToCase)
{
    FV_REQUIRE_ENGINE(GetParam());
    FvDbFixture db(GetParam());
    db.addStrings(QStringLiteral("fvScript"), {{QStringLiteral("lgCustom"), 30, QStringLiteral("beta"), {}},
                                               {QStringLiteral("lgCustom"), 10, QStringLiteral("Gamma"), {}},
                                               {QStringLiteral("lgCustom"), 40, QStringLiteral("Alpha"), {}},
                                               {QStringLiteral("lgCustom"), 20, QStringLiteral("alpha"), {}}});
    plat::db::Connection connection;
    connection.open(db.databasePath());
    TstStringSetsReport report(connection, TstStringSetsReport::DefinitionFile(QStringLiteral(FV_BINARY_DIR "/bin")));
    report.SetStringSet(ssScript);
    report.SetOrder(soString);
    TppDBPipeline &pipeline = report.Pipeline();
    QStringList rows;
    pipeline.Open();
    for (pipeline.First(); !pipeline.GetEOF(); pipeline.Next())
        rows << pipeline.GetFieldAsString(QStringLiteral("idno")) + u' ' + pipeline.GetFieldAsString(QStringLiteral("string"));
    pipeline.Close();
    EXPECT_EQ(rows, (QStringList{QStringLiteral("20 alpha"), QStringLiteral("40 Alpha"), QStringLiteral("30 beta"), QStringLiteral("10 Gamma")}));
}

INSTANTIATE_TEST_SUITE_P(Engines, ReportOrderTest, ::testing::ValuesIn(FvDbFixture::engines()), FvDbFixture::engineName);

} // namespace
