// Queries: SQL lines, bound parameters, field kinds of selected columns, read-only snapshots,
// and a snapshot walked on another thread.
#include "qstring_printer.h"
#include "support/fvdb_fixture.h"

#include "platform/db/dbConnection.h"
#include "platform/db/dbQuery.h"

#include <QThread>

#include <gtest/gtest.h>

using namespace plat::db;

namespace {

class QueryTest : public ::testing::TestWithParam<FvDbFixture::Engine>
{
protected:
    void SetUp() override
    {
        FV_REQUIRE_ENGINE(GetParam());
        db.addLanguage(QStringLiteral("lgEnglish"), QStringLiteral("eng"),
                       {{2, QStringLiteral("beta")}, {1, QStringLiteral("Alpha")}, {3, QStringLiteral("gamma")}});
        db.addLanguage(QStringLiteral("lgCustom"), QStringLiteral("cst"), {{1, QStringLiteral("b")}, {2, QStringLiteral("A")}});
        db.connection().exec(QStringLiteral("UPDATE \"fvPrint\" SET \"ScreenShot\" = (\"IDNo\" = 2) WHERE \"Language\" = 'lgCustom'"));
        connection.open(db.databasePath());
    }

    FvDbFixture db{GetParam()};
    Connection connection;
    Query query{&connection};
};

} // namespace

TEST_P(QueryTest, ReportQueryLinesCanBeReplacedOneByOne)
{
    query.setSql({QStringLiteral("select string, idno, screenshot"), QStringLiteral("from fvPrint"),
                  QStringLiteral("where language = 'lgCustom'"), QStringLiteral("order by string")});
    query.open();
    EXPECT_EQ(query.fieldNames(), (QStringList{"String", "IDNo", "ScreenShot"}));
    EXPECT_EQ(query.recordCount(), 2);
    // Without the connection's collation a plain ORDER BY is binary: "A" before "b".
    EXPECT_EQ(query.fieldByName(QStringLiteral("string")).asString(), QStringLiteral("A"));
    EXPECT_EQ(query.fieldByName(QStringLiteral("screenshot")).value(), QVariant(true));
    EXPECT_EQ(query.fieldByName(QStringLiteral("idno")).value(), QVariant(2));
    EXPECT_EQ(query.fieldByName(QStringLiteral("string")).dataType(), FieldKind::String);
    EXPECT_EQ(query.fieldByName(QStringLiteral("string")).size(), 150);
    EXPECT_EQ(query.fieldByName(QStringLiteral("idno")).dataType(), FieldKind::Integer);
    EXPECT_EQ(query.fieldByName(QStringLiteral("screenshot")).dataType(), FieldKind::Boolean);

    query.setSqlLine(1, QStringLiteral("from fvIDE"));
    EXPECT_FALSE(query.active()) << "changing a line closes the query";
    query.setSqlLine(3, QStringLiteral("order by idno"));
    query.open();
    EXPECT_EQ(query.fieldByName(QStringLiteral("idno")).asInteger(), 1);
    EXPECT_EQ(query.fieldByName(QStringLiteral("string")).asString(), QStringLiteral("b"));
    EXPECT_THROW(query.setSqlLine(4, QStringLiteral("x")), DbError);
}

TEST_P(QueryTest, ParametersAreBoundNotPasted)
{
    query.setSql({QStringLiteral("SELECT \"Language\", \"Extension\" FROM \"fvIDE\" WHERE \"Language\" = ?")});
    query.setParameters({QStringLiteral("x' OR '1'='1")});
    query.open();
    EXPECT_TRUE(query.isEmpty());
    EXPECT_TRUE(query.eof());
    EXPECT_EQ(query.fieldByName(QStringLiteral("Extension")).asString(), QString());

    Query remove(&connection);
    remove.setSql({QStringLiteral("DELETE FROM \"fvIDE\""), QStringLiteral("WHERE \"Language\" = ?")});
    remove.setParameters({QStringLiteral("lgcustom")});
    EXPECT_EQ(remove.execSql(), 2) << "Language compares without case";
}

TEST_P(QueryTest, ExpressionColumnsTakeTheKindOfTheirValues)
{
    query.setSql({QStringLiteral("SELECT DISTINCT \"Language\", \"Extension\", count(*) AS n, max(\"IDNo\") * 1.5 AS f "
                                 "FROM \"fvIDE\" GROUP BY \"Language\", \"Extension\" ORDER BY \"Language\"")});
    query.open();
    EXPECT_EQ(query.fieldByName(QStringLiteral("n")).dataType(), FieldKind::LargeInt);
    EXPECT_EQ(query.fieldByName(QStringLiteral("f")).dataType(), FieldKind::Float);
    EXPECT_EQ(query.fieldByName(QStringLiteral("Language")).asString(), QStringLiteral("lgCustom"));
    EXPECT_EQ(query.fieldByName(QStringLiteral("n")).asInteger(), 2);
    EXPECT_DOUBLE_EQ(query.fieldByName(QStringLiteral("f")).asFloat(), 3.0);
}

TEST_P(QueryTest, SnapshotsAreReadOnly)
{
    query.setSql({QStringLiteral("SELECT * FROM \"fvPrint\"")});
    query.open();
    EXPECT_THROW(query.edit(), DbError);
    EXPECT_THROW(query.append(), DbError);
    EXPECT_THROW(query.deleteRecord(), DbError);
    EXPECT_EQ(query.state(), DatasetState::Browse);
}

TEST_P(QueryTest, ErrorsCarryTheDatabaseMessage)
{
    query.setSql({QStringLiteral("SELECT missing FROM \"fvPrint\"")});
    try {
        query.open();
        FAIL();
    } catch (const DbError &error) {
        EXPECT_EQ(error.message(), db.named(QStringLiteral("no such column: missing")));
    }
    EXPECT_FALSE(query.active());
    query.setSql({QStringLiteral("DELETE FROM \"fvPrint\"")});
    EXPECT_THROW(query.open(), DbError) << "a statement without rows is not opened";
    EXPECT_EQ(db.connection().select(QStringLiteral("SELECT count(*) FROM \"fvPrint\"")).rows.at(0).at(0).toInt(), 5)
        << "and not run";
}

TEST_P(QueryTest, OpeningSelectsOnceAndMovesInMemory)
{
    int selects = 0;
    connection.OnStatement = [&](const QString &sql) { selects += sql.startsWith(QStringLiteral("SELECT")); };
    query.setSql({QStringLiteral("SELECT * FROM \"fvPrint\" ORDER BY rowid")});
    query.open();
    for (query.first(); !query.eof(); query.next())
        query.fieldByName(QStringLiteral("String")).asString();
    query.last();
    query.moveBy(-3);
    EXPECT_EQ(selects, 1);
}

TEST_P(QueryTest, AnotherThreadWalksTheOpenSnapshot)
{
    query.setSql({QStringLiteral("SELECT \"IDNo\" FROM \"fvPrint\" WHERE \"Language\" = 'lgEnglish' ORDER BY \"IDNo\"")});
    query.open();
    QStringList seen;
    std::unique_ptr<QThread> thread(QThread::create([&] {
        for (query.first(); !query.eof(); query.next())
            seen << query.field(0).asString();
    }));
    thread->start();
    thread->wait();
    EXPECT_EQ(seen, (QStringList{"1", "2", "3"}));
}

TEST_P(QueryTest, QueryBookmarksLastUntilTheNextOpen)
{
    query.setSql({QStringLiteral("SELECT \"IDNo\" FROM \"fvPrint\" ORDER BY rowid")});
    query.open();
    query.next();
    const Bookmark mark = query.bookmark();
    query.last();
    query.gotoBookmark(mark);
    EXPECT_EQ(query.recNo(), 2);
    query.close();
    query.open();
    EXPECT_FALSE(query.bookmarkValid(mark)) << "a new snapshot may hold other rows";
}

INSTANTIATE_TEST_SUITE_P(Engines, QueryTest, ::testing::ValuesIn(FvDbFixture::engines()), FvDbFixture::engineName);
