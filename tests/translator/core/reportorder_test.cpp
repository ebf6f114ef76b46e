// The String Sets report's order by text on both engines: letter case ignored, equal texts by
// identifier (a server once read the order as the constant 1 and refused it), and one order for
// punctuation and accented letters on both engines, the order of the window's grid.
#include "support/fvdb_fixture.h"

#include "translator/stReportDef.h"

#include "platform/db/dbConnection.h"
#include "platform/db/dbTableView.h"
#include "report/data/ppDBPipe.h"

#include <gtest/gtest.h>

#include <ostream>

inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace {

class ReportOrderTest : public ::testing::TestWithParam<FvDbFixture::Engine> {};

// The report's rows of a set and language as "idno string", in the report's order.
QStringList reportRows(plat::db::Connection &connection, TppStringSetType set, const QString &language)
{
    TstStringSetsReport report(connection, TstStringSetsReport::DefinitionFile(QStringLiteral(FV_BINARY_DIR "/bin")));
    report.SetStringSet(set);
    report.SetLanguage(language);
    report.SetOrder(soString);
    TppDBPipeline &pipeline = report.Pipeline();
    QStringList rows;
    pipeline.Open();
    for (pipeline.First(); !pipeline.GetEOF(); pipeline.Next())
        rows << pipeline.GetFieldAsString(QStringLiteral("idno")) + u' ' + pipeline.GetFieldAsString(QStringLiteral("string"));
    pipeline.Close();
    return rows;
}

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
    EXPECT_EQ(reportRows(connection, ssScript, QStringLiteral("lgCustom")),
              (QStringList{QStringLiteral("20 alpha"), QStringLiteral("40 Alpha"), QStringLiteral("30 beta"), QStringLiteral("10 Gamma")}));
}

// Texts that only differ in punctuation or accents: the same order on the file and on the
// server, in the report and in the window's grid, character by character after letter case is
// set aside (punctuation before letters, accented letters after the plain ones).
TEST_P(ReportOrderTest, PunctuationAndAccentsSortAlikeOnBothEnginesAndInTheGrid)
{
    FV_REQUIRE_ENGINE(GetParam());
    FvDbFixture db(GetParam());
    const QStringList texts = {QStringLiteral("Über"),   QStringLiteral("...more..."), QStringLiteral("Zeile"),
                               QStringLiteral("Éditer"), QStringLiteral("&All"),       QStringLiteral("öffnen"),
                               QStringLiteral("Straße"), QStringLiteral("(blank)"),    QStringLiteral("Ändern"),
                               QStringLiteral("apfel"),  QStringLiteral("zurück"),     QStringLiteral("Strasse")};
    std::vector<plat::db::fvlang::StringRow> rows;
    for (qsizetype i = 0; i < texts.size(); ++i)
        rows.push_back({QStringLiteral("lgGerman"), static_cast<int32_t>(i + 1), texts[i], {}});
    db.addStrings(QStringLiteral("fvPrint"), rows);
    const QStringList expected = {QStringLiteral("&All"),   QStringLiteral("(blank)"), QStringLiteral("...more..."),
                                  QStringLiteral("apfel"),  QStringLiteral("Strasse"), QStringLiteral("Straße"),
                                  QStringLiteral("Zeile"),  QStringLiteral("zurück"),  QStringLiteral("Ändern"),
                                  QStringLiteral("Éditer"), QStringLiteral("öffnen"),  QStringLiteral("Über")};

    plat::db::Connection connection;
    connection.open(db.databasePath());
    QStringList reported;
    for (const QString &row : reportRows(connection, ssPrint, QStringLiteral("lgGerman")))
        reported << row.section(u' ', 1);
    EXPECT_EQ(reported, expected);

    plat::db::TableView grid(&connection);
    grid.setTableName(QStringLiteral("fvPrint"));
    grid.setFilter(plat::db::Filter::equals(QStringLiteral("Language"), QStringLiteral("lgGerman")));
    grid.setIndexFieldNames(QStringLiteral("String"));
    grid.open();
    QStringList shown;
    for (grid.first(); !grid.eof(); grid.next())
        shown << grid.fieldByName(QStringLiteral("String")).asString();
    EXPECT_EQ(shown, expected);
}

INSTANTIATE_TEST_SUITE_P(Engines, ReportOrderTest, ::testing::ValuesIn(FvDbFixture::engines()), FvDbFixture::engineName);

} // namespace
