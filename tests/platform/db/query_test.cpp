// Queries: SQL lines, bound parameters, field kinds of selected columns, read-only snapshots,
// a snapshot walked on another thread, and queries reading ahead through a connection of their own.
#include "qstring_printer.h"
#include "support/fvdb_fixture.h"

#include "platform/db/dbConnection.h"
#include "platform/db/dbQuery.h"
#include "platform/db/dbStop.h"

#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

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

// More rows than one hand-over of a reading-ahead query holds (lgMany in fvQuery, IDNo 1 to 1500).
void addManyRows(FvDbFixture &db)
{
    std::vector<fvlang::StringRow> rows;
    for (int i = 1; i <= 1500; ++i)
        rows.push_back({QStringLiteral("lgMany"), i, QStringLiteral("s%1").arg(i, 5, 10, QLatin1Char('0')), QVariant(i % 2 == 0),
                        QVariant(false), QStringLiteral("mny")});
    db.addStrings(QStringLiteral("fvQuery"), rows);
}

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
    // Reading ahead on a connection of its own, the query names the same error.
    for (const bool ahead : {true, false}) {
        query.setReadAhead(ahead);
        query.setSql({QStringLiteral("SELECT missing FROM \"fvPrint\"")});
        try {
            query.open();
            ADD_FAILURE() << ahead;
        } catch (const DbError &error) {
            EXPECT_EQ(error.message(), db.named(QStringLiteral("no such column: missing"))) << ahead;
        }
        EXPECT_FALSE(query.active()) << ahead;
    }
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

// Opened on one thread and walked on another, as a preview's worker walks its report's query;
// reading ahead, the walk goes past the rows that were there when it opened.
TEST_P(QueryTest, AnotherThreadWalksTheOpenSnapshot)
{
    addManyRows(db);
    for (const bool ahead : {false, true}) {
        query.setReadAhead(ahead);
        query.setSql({QStringLiteral("SELECT \"IDNo\" FROM \"fvQuery\" WHERE \"Language\" = 'lgMany' ORDER BY \"IDNo\"")});
        query.open();
        int walked = 0;
        bool inOrder = true;
        std::unique_ptr<QThread> thread(QThread::create([&] {
            for (query.first(); !query.eof(); query.next())
                inOrder = inOrder && query.field(0).asInteger() == ++walked;
        }));
        thread->start();
        thread->wait();
        EXPECT_EQ(walked, 1500) << ahead;
        EXPECT_TRUE(inOrder) << ahead;
    }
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

// Every cursor operation answers the same whether the rows were read at once or are still being
// read, and a reading-ahead query never runs a statement on its own connection.
TEST_P(QueryTest, ReadingAheadAnswersAsReadingAtOnce)
{
    addManyRows(db);
    // What the cursor shows after each step of a scenario.
    const auto where = [](Query &q) {
        return QStringLiteral("%1 bof=%2 eof=%3 %4;").arg(q.recNo()).arg(q.bof()).arg(q.eof()).arg(q.field(1).asString());
    };
    using Scenario = std::function<QString(Query &)>;
    const std::vector<std::pair<const char *, Scenario>> scenarios = {
        {"walk to the end", [&](Query &q) {
             int moves = 0;
             for (q.first(); !q.eof(); q.next())
                 ++moves;
             return QString::number(moves) + where(q);
         }},
        {"move by, past the end and back", [&](Query &q) {
             QString seen = QString::number(q.moveBy(700)) + where(q);
             seen += QString::number(q.moveBy(100000)) + where(q);
             return seen + QString::number(q.moveBy(-5)) + where(q);
         }},
        {"record number, beyond the rows too", [&](Query &q) {
             q.setRecNo(1200);
             QString seen = where(q);
             q.setRecNo(99999);
             return seen + where(q);
         }},
        {"count first, then move", [&](Query &q) {
             const int count = q.recordCount();
             q.next();
             return QString::number(count) + where(q);
         }},
        {"last", [&](Query &q) {
             q.last();
             return where(q);
         }},
        {"locate a late row, then one that is not there", [&](Query &q) {
             QString seen = QString::number(q.locate(QStringLiteral("IDNo"), 1400)) + where(q);
             return seen + QString::number(q.locate(QStringLiteral("IDNo"), 99999)) + where(q);
         }},
        {"bookmark, go far, come back", [&](Query &q) {
             q.moveBy(3);
             const Bookmark early = q.bookmark();
             q.moveBy(1000);
             const Bookmark late = q.bookmark();
             q.gotoBookmark(early);
             return QString::number(q.compareBookmarks(early, late)) + where(q);
         }},
        {"values of rows not reached", [&](Query &q) {
             return q.valueAt(1499, 1).toString() + QLatin1Char('|') + q.valueAt(1500, 1).toString() + where(q);
         }},
    };
    for (const auto &[name, scenario] : scenarios) {
        QString answers[2];
        for (const bool ahead : {false, true}) {
            Query q(&connection);
            q.setReadAhead(ahead);
            q.setSql({QStringLiteral("SELECT \"IDNo\", \"String\" FROM \"fvQuery\" WHERE \"Language\" = ? ORDER BY \"IDNo\"")});
            q.setParameters({QStringLiteral("lgMany")});
            connection.resetStatementCount();
            q.open();
            answers[ahead] = where(q) + scenario(q);
            if (ahead) {
                EXPECT_EQ(connection.statementCount(), 0u) << name;
            }
        }
        EXPECT_EQ(answers[1], answers[0]) << name;
    }

    Query none(&connection);
    none.setReadAhead(true);
    none.setSql({QStringLiteral("SELECT \"IDNo\" FROM \"fvQuery\" WHERE \"Language\" = ?")});
    none.setParameters({QStringLiteral("lgNone")});
    none.open();
    EXPECT_TRUE(none.isEmpty());
    EXPECT_TRUE(none.bof() && none.eof());
    EXPECT_EQ(none.fieldNames(), QStringList{QStringLiteral("IDNo")});
    EXPECT_EQ(none.field(0).dataType(), FieldKind::Integer);
}

// The reader's connection cannot see what the query's own connection has not committed: inside a
// transaction the query reads through its connection and lists the rows the transaction added.
TEST_P(QueryTest, ReadingAheadInsideATransactionSeesItsChanges)
{
    query.setReadAhead(true);
    query.setSql({QStringLiteral("SELECT \"IDNo\" FROM \"fvPrint\" WHERE \"Language\" = 'lgCustom' ORDER BY \"IDNo\"")});
    connection.beginTransaction();
    connection.exec(QStringLiteral("INSERT INTO \"fvPrint\" (\"Language\", \"IDNo\", \"String\") VALUES ('lgCustom', 9, 'new')"));
    query.open();
    EXPECT_EQ(query.recordCount(), 3);
    query.close();
    connection.rollback();
    query.open();
    EXPECT_EQ(query.recordCount(), 2);
}

// A reading-ahead query closed or dropped while its rows are still being read stops the reading.
TEST_P(QueryTest, ReadingAheadStopsWhenClosed)
{
    addManyRows(db);
    query.setReadAhead(true);
    query.setSql({QStringLiteral("SELECT \"IDNo\" FROM \"fvQuery\" WHERE \"Language\" = 'lgMany' ORDER BY \"IDNo\"")});
    for (int round = 0; round < 3; ++round) {
        query.open();
        query.close();
    }
    query.open();
    EXPECT_EQ(query.recordCount(), 1500);
    query.first();
    {
        auto dropped = std::make_unique<Query>(&connection);
        dropped->setReadAhead(true);
        dropped->setSql(query.sql());
        dropped->open();
    }
    Connection closing;
    closing.open(db.databasePath());
    Query left(&closing);
    left.setReadAhead(true);
    left.setSql(query.sql());
    left.open();
    closing.close();
    EXPECT_FALSE(left.active());
}

// A reading-ahead query whose statement takes long before its first row (a sort of millions of
// rows) gives way at once: a thread whose stop flag is set stops waiting for it, and the reader's
// statement is stopped rather than waited for (the open returns only once the reader is gone).
TEST_P(QueryTest, AReadingQueryGivesWayToAStop)
{
    const QString slow = QStringLiteral(
        "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 3000000) SELECT x FROM c ORDER BY -x");
    using Clock = std::chrono::steady_clock;
    const auto millisecondsSince = [](Clock::time_point start) {
        return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    };
    query.setReadAhead(true);
    query.setSql({slow});

    std::atomic<bool> stop{false};
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        stop = true;
    });
    const auto start = Clock::now();
    {
        StopFlagScope scope(stop);
        EXPECT_THROW(query.open(), QueryStopped);
    }
    stopper.join();
    EXPECT_LT(millisecondsSince(start), 500);
    EXPECT_FALSE(query.active());
}

// Rows read ahead while a dialog waits are the rows an open at the click reads: kept only when
// confirmed right before the open and nothing changed since they began (a commit of another
// connection, a row or a table of this one, the text or the parameters); otherwise, and on a
// server (which cannot tell), the open reads afresh.
TEST_P(QueryTest, RowsReadAheadAreTheRowsAnOpenReadsNow)
{
    addManyRows(db);
    Connection other;
    other.open(db.databasePath());
    const QString sql = QStringLiteral("SELECT \"IDNo\", \"String\" FROM \"fvQuery\" WHERE \"Language\" = ? ORDER BY "
                                       "\"String\" COLLATE %1, \"IDNo\"")
                            .arg(QLatin1String(Connection::caseInsensitiveCollation));
    const auto rowsOf = [](Query &q) {
        QStringList rows;
        for (q.first(); !q.eof(); q.next())
            rows << q.field(0).asString() + QLatin1Char('=') + q.field(1).asString();
        return rows;
    };
    const struct {
        const char *name;
        std::function<void(Query &)> change;
        bool confirm;
        bool kept; // on the file
    } cases[] = {
        {"nothing changed", [](Query &) {}, true, true},
        {"another connection added a row",
         [&](Query &) {
             other.exec(QStringLiteral("INSERT INTO \"fvQuery\" (\"Language\", \"IDNo\", \"String\") VALUES ('lgMany', 9999, 'a first')"));
         },
         true, false},
        {"another connection changed a string",
         [&](Query &) {
             other.exec(QStringLiteral("UPDATE \"fvQuery\" SET \"String\" = 'Zz last' WHERE \"Language\" = 'lgMany' AND \"IDNo\" = 1"));
         },
         true, false},
        {"this connection changed a string",
         [&](Query &) {
             connection.exec(QStringLiteral("UPDATE \"fvQuery\" SET \"String\" = 'A first' WHERE \"Language\" = 'lgMany' AND \"IDNo\" = 1500"));
         },
         true, false},
        {"this connection added a table", [&](Query &) { connection.exec(QStringLiteral("CREATE TABLE \"Other\" (\"x\" INTEGER)")); },
         true, false},
        {"the parameter changed", [](Query &q) { q.setParameters({QStringLiteral("lgCustom")}); }, true, false},
        {"the order changed", [](Query &q) { q.setSqlLine(0, q.sql().at(0) + QStringLiteral(" DESC")); }, true, false},
        {"not confirmed",
         [&](Query &) {
             other.exec(QStringLiteral("DELETE FROM \"fvQuery\" WHERE \"Language\" = 'lgMany' AND \"IDNo\" = 2"));
         },
         false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Query ahead(&connection);
        ahead.setReadAhead(true);
        ahead.setSql({sql});
        ahead.setParameters({QStringLiteral("lgMany")});
        ahead.prepareOpen();
        // The reader reads its first rows well within this: the change comes after they began.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        c.change(ahead);
        if (c.confirm) {
            EXPECT_EQ(ahead.confirmPrepared(), c.kept && db.engine() == Connection::Engine::SQLite);
        }
        ahead.open();
        Query fresh(&connection);
        fresh.setSql(ahead.sql());
        fresh.setParameters(ahead.parameters());
        fresh.open();
        EXPECT_EQ(rowsOf(ahead), rowsOf(fresh));
        EXPECT_GT(ahead.recordCount(), 0);
    }
}

// Rows read ahead for a choice the user has just left go without waiting for their sort: the
// engine finishes a sort before it looks at a stop, and a dialog must not hang on it. Dropped at
// several moments of a long sort, each time within a few milliseconds.
TEST_P(QueryTest, RowsReadAheadGoWithoutWaitingForTheirSort)
{
    if (db.engine() != Connection::Engine::SQLite)
        GTEST_SKIP() << "rows are read ahead of an open from a database file only";
    const QString sorted = QStringLiteral("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 400000) "
                                          "SELECT printf('s%d', (x * 7919) % 400009) AS s FROM c ORDER BY s COLLATE %1")
                               .arg(QLatin1String(Connection::caseInsensitiveCollation));
    query.setReadAhead(true);
    query.setSql({sorted});
    double longest = 0;
    for (const int afterMs : {0, 20, 50, 100, 200, 400}) {
        query.prepareOpen();
        std::this_thread::sleep_for(std::chrono::milliseconds(afterMs));
        const auto start = std::chrono::steady_clock::now();
        query.setSql({sorted}); // another choice
        longest = std::max(longest, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    EXPECT_LT(longest, 20.0);
}

INSTANTIATE_TEST_SUITE_P(Engines, QueryTest, ::testing::ValuesIn(FvDbFixture::engines()), FvDbFixture::engineName);
