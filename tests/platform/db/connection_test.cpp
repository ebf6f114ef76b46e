// Opening, sharing and batch work on the database file.
#include "qstring_printer.h"
#include "support/fvdb_fixture.h"

#include "platform/db/dbConnection.h"
#include "platform/db/dbTableView.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

using namespace plat::db;

// A missing file must fail with the database engine's own message.
TEST(Connection, MissingFileFailsWithTheEngineMessageAndCreatesNothing)
{
    QTemporaryDir dir;
    // Blanks, '#' and '?' in a folder name must not change which file is meant.
    const QString folder = dir.path() + QStringLiteral("/my data #1?");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = folder + QStringLiteral("/fvLang.mdb");
    // A default Connection is not open until open() succeeds.
    Connection connection;
    try {
        // The default open mode, unlike CreateNew, must not create the missing file.
        connection.open(path);
        // Reached only if open() does not throw; FAIL() ends the test there.
        FAIL() << "opening a missing file succeeded";
    } catch (const DbError &error) {
        EXPECT_TRUE(error.message().contains(QStringLiteral("unable to open database file"))) << qPrintable(error.message());
    }
    EXPECT_FALSE(connection.isOpen());
    // The folder stays empty: open() leaves behind neither a database file nor any side file.
    EXPECT_TRUE(QDir(folder).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
}

TEST(Connection, OpensAFileInAFolderWithBlanksAndHashes)
{
    QTemporaryDir dir;
    // The '?' and '#' sit in a folder name on the path.
    const QString path = dir.path() + QStringLiteral("/my data #1?/fvLang.mdb");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
    {
        Connection creator;
        creator.open(path, Connection::OpenMode::CreateNew);
        creator.exec(QStringLiteral("CREATE TABLE t (x INTEGER)"));
    }
    Connection connection;
    connection.open(path);
    EXPECT_TRUE(connection.hasTable(QStringLiteral("t")));
    // One .mdb file only: the path was not cut at '#' or '?' into a second file name.
    EXPECT_EQ(QDir(QFileInfo(path).path()).entryList({QStringLiteral("*.mdb")}, QDir::Files).size(), 1);
}

TEST(Connection, AFileThatIsNoDatabaseFailsOnOpen)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/fvLang.mdb");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // 4096 bytes of 'x' and no database header.
    file.write(QByteArray(4096, 'x'));
    file.close();
    Connection connection;
    try {
        connection.open(path);
        FAIL() << "a text file opened as a database";
    } catch (const DbError &error) {
        // The engine's text followed by the path in parentheses.
        EXPECT_EQ(error.message(), QStringLiteral("file is not a database (%1)").arg(path)); // which file
    }
    EXPECT_FALSE(connection.isOpen());
}

TEST(Connection, CreateNewRefusesAnExistingFile)
{
    // The fixture has already made the database file, so CreateNew on its path must throw.
    FvDbFixture db;
    Connection connection;
    EXPECT_THROW(connection.open(db.databasePath(), Connection::OpenMode::CreateNew), DbError);
}

TEST(Connection, OneWritesWhileTheOtherHoldsAReadOpen)
{
    FvDbFixture db;
    db.addLanguage(QStringLiteral("lgEnglish"), QStringLiteral("eng"), {{1, QStringLiteral("Close")}});
    Connection reader;
    reader.open(db.databasePath());
    Connection writer;
    writer.open(db.databasePath());
    writer.setBusyTimeout(200); // a blocked writer would fail fast instead of passing late

    // The reader's transaction keeps its read snapshot open until it ends.
    reader.exec(QStringLiteral("BEGIN"));
    // The first read inside BEGIN fixes the reader's snapshot at one row.
    ASSERT_EQ(reader.select(QStringLiteral("SELECT count(*) FROM fvPrint")).rows.at(0).at(0).toInt(), 1);

    // exec returns the number of rows changed: 1, while the reader still holds its read open.
    EXPECT_EQ(writer.exec(QStringLiteral("UPDATE fvPrint SET String = ? WHERE IDNo = 1"), {QStringLiteral("Shut")}), 1);
    TableView view(&writer);
    view.setTableName(QStringLiteral("fvPrint"));
    view.open();
    // A second row, lgFrench with IDNo 1, posted through a TableView on the writer.
    view.append();
    view.fieldByName(QStringLiteral("Language")).setAsString(QStringLiteral("lgFrench"));
    view.fieldByName(QStringLiteral("IDNo")).setAsInteger(1);
    EXPECT_NO_THROW(view.post());

    // The reader still sees its snapshot, then the new data once its read ends.
    EXPECT_EQ(reader.select(QStringLiteral("SELECT String FROM fvPrint WHERE IDNo = 1 AND Language = 'lgEnglish'"))
                  .rows.at(0).at(0).toString(),
              QStringLiteral("Close"));
    reader.exec(QStringLiteral("COMMIT"));
    // After COMMIT the reader sees 2 rows: the English row and the posted French row.
    EXPECT_EQ(reader.select(QStringLiteral("SELECT count(*) FROM fvPrint")).rows.at(0).at(0).toInt(), 2);
}

TEST(Connection, RollbackUndoesTheBatch)
{
    FvDbFixture db;
    Connection connection;
    connection.open(db.databasePath());
    connection.beginTransaction();
    EXPECT_TRUE(connection.inTransaction());
    // A second beginTransaction while one is open throws, and the open transaction stays in place.
    EXPECT_THROW(connection.beginTransaction(), DbError);
    // The parameters bind to the ? placeholders in order.
    connection.exec(QStringLiteral("INSERT INTO fvIDE (Language, IDNo) VALUES (?, ?)"), {QStringLiteral("lgDutch"), 1});
    connection.rollback();
    EXPECT_FALSE(connection.inTransaction());
    // fvIDE holds no row in this fixture before the insert, so a count of 0 shows the rollback
    // undid it.
    EXPECT_EQ(connection.select(QStringLiteral("SELECT count(*) FROM fvIDE")).rows.at(0).at(0).toInt(), 0);
}

TEST(Connection, CountsAndReportsEveryStatement)
{
    FvDbFixture db;
    Connection connection;
    connection.open(db.databasePath());
    QStringList seen;
    // OnStatement is given the SQL text of each statement that is run.
    connection.OnStatement = [&](const QString &sql) { seen << sql; };
    // The count starts from here, so statements run by open() or by the fixture are not counted.
    connection.resetStatementCount();
    connection.exec(QStringLiteral("DELETE FROM fvIDE WHERE Language = ?"), {QStringLiteral("x")});
    connection.select(QStringLiteral("SELECT 1"));
    // The exec and the select count one each.
    EXPECT_EQ(connection.statementCount(), 2u);
    EXPECT_EQ(seen, (QStringList{QStringLiteral("DELETE FROM fvIDE WHERE Language = ?"), QStringLiteral("SELECT 1")}));
}

TEST(Connection, ParametersMustMatchThePlaceholders)
{
    FvDbFixture db;
    Connection connection;
    connection.open(db.databasePath());
    // One placeholder but no parameter throws.
    EXPECT_THROW(connection.exec(QStringLiteral("DELETE FROM fvIDE WHERE Language = ?")), DbError);
    // Two statements in one text throw as well.
    EXPECT_THROW(connection.exec(QStringLiteral("DELETE FROM fvIDE; DELETE FROM fvPrint")), DbError);
}

TEST(Connection, ClosePostsPendingEditsOfItsViews)
{
    FvDbFixture db;
    db.addLanguage(QStringLiteral("lgEnglish"), QStringLiteral("eng"), {{1, QStringLiteral("Close")}});
    Connection connection;
    connection.open(db.databasePath());
    TableView view(&connection);
    view.setTableName(QStringLiteral("fvPrint"));
    view.open();
    // The edit is left pending, with no post before close().
    view.edit();
    view.fieldByName(QStringLiteral("String")).setAsString(QStringLiteral("Shut"));
    // close() posts the pending edit and makes its views inactive.
    connection.close();
    EXPECT_FALSE(view.active());
    // Read through the fixture's own connection, so the value shows what reached the database.
    EXPECT_EQ(db.connection().select(QStringLiteral("SELECT String FROM fvPrint")).rows.at(0).at(0).toString(),
              QStringLiteral("Shut"));
}

TEST(Connection, TextOrderIgnoresLetterCaseBeyondAscii)
{
    FvDbFixture db;
    Connection connection;
    connection.open(db.databasePath());
    // expected is 0 when a equals b, -1 when a sorts first and 1 when b does.
    struct Case { const char *a; const char *b; int expected; };
    const Case cases[] = {
        {"apple", "APPLE", 0},        {"Apple", "apple pie", -1}, {"b", "A", 1},
        {"Éclair", "éCLAIR", 0},      {"Ärger", "ärgerlich", -1}, {"über", "Zoom", 1},
        {"Zoom", "über", -1},         {"straße", "STRASSE", 1},   {"", "a", -1},
        {"K", "\u212A", 0},           // Kelvin sign folds to k: decided by the Unicode path
        // Long shared beginnings, passed over whole, ending inside a character or before a
        // difference of letter case only.
        {"Customer name 0001", "Customer name 0002", -1}, {"Customer name x", "Customer name X", 0},
        {"abcdefg\u00E9", "abcdefg\u00CA", -1},          {"abcdefg\u00E9", "abcdefg\u00C9", 0},
        {"abcdefghijklmn\u00E9z", "abcdefghijklmn\u00E9Y", 1},
    };
    for (const Case &c : cases) {
        // The CASE turns the collation's = and < into 0, -1 or 1. The numbered parameters ?1 and
        // ?2 are each used twice but bound once.
        const int result = connection
                               .select(QStringLiteral("SELECT CASE WHEN ?1 = ?2 COLLATE UNICODE_NOCASE THEN 0 "
                                                      "WHEN ?1 < ?2 COLLATE UNICODE_NOCASE THEN -1 ELSE 1 END"),
                                       {QString::fromUtf8(c.a), QString::fromUtf8(c.b)})
                               .rows.at(0).at(0).toInt();
        // A failure prints both strings of the case.
        EXPECT_EQ(result, c.expected) << c.a << " vs " << c.b;
    }
}

// Whatever a statement fails on, the message ends by naming the database it ran on, on both
// engines and through every way a statement is sent: a translator with several string
// databases must know which one is locked, damaged or missing a table.
class ConnectionErrorTest : public ::testing::TestWithParam<FvDbFixture::Engine>
{
};

TEST_P(ConnectionErrorTest, StatementErrorsNameTheDatabase)
{
    FV_REQUIRE_ENGINE(GetParam());
    FvDbFixture db(GetParam());
    db.addLanguage(QStringLiteral("lgEnglish"), QStringLiteral("eng"), {{1, QStringLiteral("Close")}});
    Connection connection;
    connection.open(db.databasePath());
    // 151 characters, one more than the 150 that the CHECK constraint allows.
    const QString tooLong(151, QLatin1Char('x'));
    struct Case {
        const char *what;
        std::function<void()> run;
        QString message;
    };
    // One failing statement for each way of sending it. exec inserts again the row addLanguage
    // already holds, breaking the key (Language, IDNo). The batch runs one parameter row.
    const Case cases[] = {
        {"select", [&] { connection.select(QStringLiteral("SELECT * FROM \"fvNothing\"")); },
         QStringLiteral("no such table: fvNothing")},
        {"exec", [&] { connection.exec(QStringLiteral("INSERT INTO \"fvPrint\" (Language, IDNo) VALUES ('lgEnglish', 1)")); },
         QStringLiteral("UNIQUE constraint failed: fvPrint.Language, fvPrint.IDNo")},
        {"batch", [&] { connection.execBatch(QStringLiteral("UPDATE fvPrint SET String = ?"), {{tooLong}}); },
         QStringLiteral("CHECK constraint failed: String is longer than 150 characters")},
        {"insert answering the key",
         [&] { connection.insertReturningKey(
                 QStringLiteral("INSERT INTO \"fvIDE\" (Language, IDNo, String) VALUES ('lgDutch', 1, ?)"), {tooLong}); },
         QStringLiteral("CHECK constraint failed: String is longer than 150 characters")},
        {"columns", [&] { connection.tableColumns(QStringLiteral("fvNothing")); },
         QStringLiteral("no such table: fvNothing")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        try {
            c.run();
            // ADD_FAILURE rather than FAIL, so the loop still tries the remaining cases.
            ADD_FAILURE() << "the statement succeeded";
        } catch (const DbError &error) {
            // The expected message is built by db.named from the engine's text.
            EXPECT_EQ(error.message(), db.named(c.message));
        }
    }
}

// engineName gives each instance the name of its engine.
INSTANTIATE_TEST_SUITE_P(Engines, ConnectionErrorTest, ::testing::ValuesIn(FvDbFixture::engines()),
                         FvDbFixture::engineName);
