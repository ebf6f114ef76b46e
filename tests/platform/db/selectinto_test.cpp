// Rows handed to a receiver as the engine reads them, on both engines: the first rows arrive
// before a later row's error, which is raised where it happened; a receiver that stops taking
// rows ends the statement at once; either way the connection, and a transaction open on it,
// serve on. A query reading ahead shows the same to its cursor.
#include "countingReceiver.h"
#include "qstring_printer.h"
#include "support/fvdb_fixture.h"

#include "platform/db/dbConnection.h"
#include "platform/db/dbQuery.h"

#include <gtest/gtest.h>

#include <chrono>

using namespace plat::db;

namespace {

struct ReceiverStopped
{
};

// The numbers 1 to `count`, each through `expression` of x.
QString series(int count, const QString &expression = QStringLiteral("x"))
{
    return QStringLiteral("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < %1) SELECT %2 FROM c")
        .arg(count)
        .arg(expression);
}

// An expression of x that the engine refuses at x = 3000, and the engine's message.
struct LateError
{
    QString expression;
    QString message;
};

LateError lateError(FvDbFixture::Engine engine)
{
    // The file's engine answers NULL for a division by zero; a too-wide integer it refuses.
    if (engine == FvDbFixture::Engine::SQLite)
        return {QStringLiteral("abs(CASE WHEN x = 3000 THEN -9223372036854775807 - 1 ELSE x END)"),
                QStringLiteral("integer overflow")};
    return {QStringLiteral("1 / (x - 3000)"), QStringLiteral("division by zero")};
}

class SelectIntoTest : public ::testing::TestWithParam<FvDbFixture::Engine>
{
protected:
    void SetUp() override
    {
        FV_REQUIRE_ENGINE(GetParam());
        db.addLanguage(QStringLiteral("lgEnglish"), QStringLiteral("eng"), {{1, QStringLiteral("Close")}});
        connection.open(db.databasePath());
    }

    // A write of the open transaction, made before the statement under test.
    void writeInTransaction()
    {
        connection.beginTransaction();
        connection.exec(QStringLiteral("INSERT INTO \"fvPrint\" (\"Language\", \"IDNo\", \"String\") VALUES ('lgEnglish', 2, 'Print')"));
    }
    // The connection reads on; in a transaction, the write is still there and the transaction commits first.
    void expectServesOn(bool inTransaction)
    {
        if (inTransaction) {
            EXPECT_EQ(connection.select(QStringLiteral("SELECT count(*) FROM \"fvPrint\"")).rows.at(0).at(0).toLongLong(), 2);
            connection.commit();
        }
        EXPECT_EQ(connection.select(series(3)).rows.size(), 3u);
    }

    FvDbFixture db{GetParam()};
    Connection connection;
};

} // namespace

// Inside a transaction and outside it: a statement failing at its 3000th row gives the rows before
// it, then the engine's message; the statements before it in the transaction are kept.
TEST_P(SelectIntoTest, AnErrorInTheRowsComesAfterTheRowsBeforeIt)
{
    const LateError late = lateError(GetParam());
    for (const bool inTransaction : {false, true}) {
        SCOPED_TRACE(inTransaction ? "in a transaction" : "alone");
        if (inTransaction)
            writeInTransaction();
        CountingReceiver receiver;
        try {
            connection.selectInto(series(5000, late.expression), {}, receiver);
            ADD_FAILURE() << "the statement succeeded";
        } catch (const DbError &error) {
            EXPECT_EQ(error.message(), db.named(late.message));
        }
        EXPECT_EQ(receiver.rows, 2999);
        expectServesOn(inTransaction);
    }
}

// A receiver that stops after a few rows of five million ends the statement at once, inside a
// transaction and outside it, and the connection serves the next statement.
TEST_P(SelectIntoTest, AReceiverThatStopsEndsTheStatementAtOnce)
{
    for (const bool inTransaction : {false, true}) {
        SCOPED_TRACE(inTransaction ? "in a transaction" : "alone");
        if (inTransaction)
            writeInTransaction();
        CountingReceiver receiver;
        receiver.onRow = [](int row) {
            if (row == 300)
                throw ReceiverStopped{};
        };
        const auto start = std::chrono::steady_clock::now();
        EXPECT_THROW(connection.selectInto(series(5000000), {}, receiver), ReceiverStopped);
        const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
        EXPECT_LT(took.count(), 1000);
        EXPECT_EQ(receiver.rows, 300);
        expectServesOn(inTransaction);
    }
}

// The cursor of a query reading ahead gets its first rows while the statement has not reached
// the row it fails on; the error comes when the cursor goes there.
TEST_P(SelectIntoTest, AReadingQueryShowsItsFirstRowsBeforeALaterError)
{
    const LateError late = lateError(GetParam());
    Query query(&connection);
    query.setReadAhead(true);
    query.setSql({series(5000, late.expression)});
    ASSERT_NO_THROW(query.open());
    EXPECT_EQ(query.moveBy(2998), 2998);
    EXPECT_EQ(query.field(0).value().toLongLong(), GetParam() == FvDbFixture::Engine::SQLite ? 2999 : -1);
    try {
        query.next();
        ADD_FAILURE() << "the cursor went past the failing row";
    } catch (const DbError &error) {
        EXPECT_EQ(error.message(), db.named(late.message));
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, SelectIntoTest, ::testing::ValuesIn(FvDbFixture::engines()), FvDbFixture::engineName);
