// Table views over a real string database: filter, order, locate, cursor, bookmarks, editing.
#include "qstring_printer.h"
#include "support/fvdb_fixture.h"

#include "platform/db/dbConnection.h"
#include "platform/db/dbDataSource.h"
#include "platform/db/dbTableView.h"

#include <gtest/gtest.h>

using namespace plat::db;

namespace {

// Each test gets a fresh fixture database for its engine parameter and a view on its own
// connection. stored() and dump() read through db.connection(), a second connection, so they show
// what reached the database rather than what the view holds in its buffer.
class TableViewTest : public ::testing::TestWithParam<FvDbFixture::Engine>
{
protected:
    void SetUp() override
    {
        FV_REQUIRE_ENGINE(GetParam());
        // English gets five rows out of IDNo order, with mixed letter case and an accented first
        // letter. Ordering by IDNo, by insertion and by case-blind text therefore gives three
        // different sequences. With O'Brien and French, fvPrint holds eight rows.
        db.addLanguage(QStringLiteral("lgEnglish"), QStringLiteral("eng"),
                       {{3, QStringLiteral("banana")}, {1, QStringLiteral("Cherry")}, {2, QStringLiteral("apple")},
                        {4, QStringLiteral("Éclair")}, {5, QStringLiteral("Apple pie")}},
                       {QStringLiteral("fvPrint")});
        db.addLanguage(QStringLiteral("O'Brien"), QStringLiteral("obr"), {{1, QStringLiteral("Kerry")}},
                       {QStringLiteral("fvPrint")});
        db.addLanguage(QStringLiteral("lgFrench"), QStringLiteral("fra"),
                       {{1, QStringLiteral("Cerise")}, {2, QStringLiteral("pomme")}}, {QStringLiteral("fvPrint")});
        connection.open(db.databasePath());
        // Only the table name is set here. The view stays closed until openEnglish or the test
        // itself calls open.
        view.setTableName(QStringLiteral("fvPrint"));
    }

    // With the default IDNo order, recNo 1 to 5 holds IDNo 1 to 5. Many checks below rely on that
    // when they compare recNo with IDNo.
    void openEnglish(const QString &order = QStringLiteral("IDNo"))
    {
        view.setFilter(Filter::equals(QStringLiteral("Language"), QStringLiteral("lgEnglish")));
        view.setIndexFieldNames(order);
        view.open();
    }

    QStringList column(const QString &name)
    {
        QStringList values;
        // The loop ends with eof set and the last record current, so callers that go on must
        // reposition. asString gives integers as text, such as "1".
        for (view.first(); !view.eof(); view.next())
            values << view.fieldByName(name).asString();
        return values;
    }

    QString stored(const QString &language, int id)
    {
        const auto rows = db.connection()
                              .select(QStringLiteral("SELECT \"String\" FROM \"fvPrint\" WHERE \"Language\" = ? AND \"IDNo\" = ?"),
                                      {language, id})
                              .rows;
        return rows.empty() ? QStringLiteral("<none>") : rows.at(0).at(0).toString();
    }

    FvDbFixture db{GetParam()};
    Connection connection;
    // Members are built in declaration order, so connection exists before view takes its address.
    // They are destroyed in reverse, so the view goes before its connection.
    TableView view{&connection};
};

} // namespace

TEST_P(TableViewTest, FieldsFollowTheDeclaredColumns)
{
    openEnglish();
    // Fields come in the declared column order. size is the declared length for strings and 0 for
    // integers and booleans.
    EXPECT_EQ(view.fieldNames(), (QStringList{"Language", "IDNo", "String", "ScreenShot", "Translated", "Extension"}));
    struct Case { const char *name; FieldKind kind; int size; };
    for (const Case &c : {Case{"Language", FieldKind::String, 40}, Case{"IDNo", FieldKind::Integer, 0},
                          Case{"String", FieldKind::String, 150}, Case{"ScreenShot", FieldKind::Boolean, 0},
                          Case{"Translated", FieldKind::Boolean, 0}, Case{"Extension", FieldKind::String, 255}}) {
        const Field &field = view.fieldByName(QString::fromLatin1(c.name));
        EXPECT_EQ(field.dataType(), c.kind) << c.name;
        EXPECT_EQ(field.size(), c.size) << c.name;
    }
    // findField matches a name without letter case and returns the same object that field(1) does.
    // origin is table.column.
    EXPECT_EQ(view.findField(QStringLiteral("idno")), &view.field(1));
    EXPECT_EQ(view.field(2).origin(), QStringLiteral("fvPrint.String"));
    // Another string set has the same columns: the field objects stay, reading the new table.
    Field *text = &view.field(2);
    view.setTableName(QStringLiteral("fvIDE"));
    EXPECT_EQ(&view.field(2), text);
    EXPECT_EQ(text->origin(), QStringLiteral("fvIDE.String"));
    // A missing name gives nullptr from findField, but fieldByName throws.
    EXPECT_EQ(view.findField(QStringLiteral("Nope")), nullptr);
    EXPECT_THROW(view.fieldByName(QStringLiteral("Nope")), DbError);
}

TEST_P(TableViewTest, FilterShowsOneLanguageAndTakesANameWithAQuote)
{
    openEnglish();
    EXPECT_EQ(view.recordCount(), 5);
    view.setFilter(Filter::equals(QStringLiteral("Language"), QStringLiteral("O'Brien")));
    EXPECT_EQ(column(QStringLiteral("String")), QStringList{QStringLiteral("Kerry")});
    // Language compares without letter case, as the original engine did.
    view.setFilter(Filter::equals(QStringLiteral("Language"), QStringLiteral("LGFRENCH")));
    EXPECT_EQ(view.recordCount(), 2);
    // Placeholders are bound in order: lgEnglish and IDNo > 3 leave IDNo 4 and 5, so the count is
    // 2.
    view.setFilter(Filter{QStringLiteral("\"Language\" = ? AND \"IDNo\" > ?"), {QStringLiteral("lgEnglish"), 3}});
    EXPECT_EQ(view.recordCount(), 2);
    view.setFilter(Filter::equals(QStringLiteral("Language"), QStringLiteral("lgKlingon")));
    // An empty view is at bof and eof at once, and its fields read null.
    EXPECT_TRUE(view.isEmpty());
    EXPECT_TRUE(view.bof());
    EXPECT_TRUE(view.eof());
    EXPECT_TRUE(view.fieldByName(QStringLiteral("String")).isNull());
}

TEST_P(TableViewTest, OrderByTextIgnoresLetterCaseAcrossUnicode)
{
    openEnglish(QStringLiteral("String"));
    // "apple" comes before "Apple pie" and "banana" before "Cherry", so letter case does not split
    // the order. "Éclair" comes after "Cherry".
    EXPECT_EQ(column(QStringLiteral("String")),
              (QStringList{"apple", "Apple pie", "banana", "Cherry", "Éclair"}));
    view.setIndexFieldNames(QStringLiteral("IDNo"));
    EXPECT_EQ(column(QStringLiteral("IDNo")), (QStringList{"1", "2", "3", "4", "5"}));
    // The collation lives on the connection, the schema stays readable by any SQLite tool.
    EXPECT_TRUE(view.selectText().contains(QStringLiteral("ORDER BY \"IDNo\", rowid")));
    // Only SQLite keeps each object's CREATE text in sqlite_master. Other engines stop after the
    // shared checks.
    if (GetParam() != FvDbFixture::Engine::SQLite)
        return;
    const auto schema = connection.select(QStringLiteral("SELECT sql FROM sqlite_master")).rows;
    for (const auto &row : schema)
        EXPECT_FALSE(row.at(0).toString().contains(QStringLiteral("UNICODE_NOCASE")));
}

TEST_P(TableViewTest, ChangingTheOrderKeepsTheCurrentRecord)
{
    openEnglish();
    // IDNo 3 is "banana". In String order (apple, Apple pie, banana, Cherry, Éclair) it is also
    // third, so the IDNo check is what proves the record was kept.
    ASSERT_TRUE(view.locate(QStringLiteral("IDNo"), 3));
    view.setIndexFieldNames(QStringLiteral("String"));
    EXPECT_EQ(view.fieldByName(QStringLiteral("IDNo")).asInteger(), 3);
    EXPECT_EQ(view.recNo(), 3);
}

TEST_P(TableViewTest, LocateMatchesColumnsWithTheOptions)
{
    // The update touches every language, so IDNo 1 and 2 become FALSE and English 3 to 5 stay
    // null. Null first appears at IDNo 3 in IDNo order.
    db.connection().exec(QStringLiteral("UPDATE \"fvPrint\" SET \"ScreenShot\" = FALSE WHERE \"IDNo\" < 3"));
    openEnglish(QStringLiteral("IDNo"));
    // Filter{} shows all eight rows. Locate returns the first match in IDNo order, rowid breaking
    // ties.
    view.setFilter(Filter{});
    struct Case { const char *columns; QVariantList values; LocateOptions options; int expectedId; };
    // Partial "Apple" with case kept skips "apple" and finds "Apple pie", IDNo 5. Partial "appl"
    // without case finds "apple", IDNo 2, first. Without loPartialKey, "appl" matches nothing.
    const Case cases[] = {
        {"Language;IDNo", {QStringLiteral("lgEnglish"), 2}, 0, 2},
        {"Language;IDNo", {QStringLiteral("lgFrench"), 2}, 0, 2},
        {"Language;IDNo", {QStringLiteral("LGFRENCH"), 1}, 0, 1},   // Language is declared without case
        {"Language;IDNo", {QStringLiteral("lgFrench"), 9}, 0, -1},
        {"String", {QStringLiteral("APPLE")}, 0, -1},               // String keeps case unless asked
        {"String", {QStringLiteral("APPLE")}, loCaseInsensitive, 2},
        {"String", {QStringLiteral("Apple")}, loPartialKey, 5},
        {"String", {QStringLiteral("appl")}, loPartialKey | loCaseInsensitive, 2},
        {"String", {QStringLiteral("appl")}, loCaseInsensitive, -1},
        {"Language;IDNo", {QStringLiteral("O'Brien"), QStringLiteral("1")}, 0, 1}, // text key for a number
        {"ScreenShot", {QVariant()}, 0, 3},                           // null finds null
    };
    for (const Case &c : cases) {
        view.first();
        // Starting at recNo 2 rather than 1 lets a failed locate be told apart from a jump back to
        // the first record.
        view.next(); // a failed locate must leave the view here
        const int before = view.recNo();
        const bool found = view.locate(QString::fromLatin1(c.columns), c.values, c.options);
        EXPECT_EQ(found, c.expectedId >= 0) << c.columns << " " << qPrintable(c.values.value(0).toString());
        if (c.expectedId >= 0)
            EXPECT_EQ(view.fieldByName(QStringLiteral("IDNo")).asInteger(), c.expectedId) << c.columns;
        else
            EXPECT_EQ(view.recNo(), before);
    }
    // An unknown column and a value count that differs from the column count (two columns, one
    // value) both throw instead of returning false.
    EXPECT_THROW(view.locate(QStringLiteral("Nope"), 1), DbError);
    EXPECT_THROW(view.locate(QStringLiteral("Language;IDNo"), QVariantList{1}), DbError);
}

TEST_P(TableViewTest, CursorRules)
{
    openEnglish();
    // bof is set right after open, on recNo 1.
    EXPECT_TRUE(view.bof());
    EXPECT_FALSE(view.eof());
    EXPECT_EQ(view.recNo(), 1);
    view.last();
    EXPECT_TRUE(view.eof()) << "Last sets the end flag";
    EXPECT_EQ(view.recNo(), 5);
    view.first();
    EXPECT_EQ(view.moveBy(3), 3);
    EXPECT_FALSE(view.eof());
    // From recNo 4 only one step is left, so moveBy returns 1, the steps actually taken, and sets
    // eof.
    EXPECT_EQ(view.moveBy(10), 1);
    EXPECT_TRUE(view.eof());
    view.next(); // a failed Next keeps the last record current
    EXPECT_TRUE(view.eof());
    EXPECT_EQ(view.recNo(), 5);
    EXPECT_EQ(view.fieldByName(QStringLiteral("IDNo")).asInteger(), 5);
    // From recNo 5, -2 reaches 3. From there -10 can only take two steps, back to recNo 1, and
    // sets bof.
    EXPECT_EQ(view.moveBy(-2), -2);
    EXPECT_FALSE(view.eof());
    EXPECT_FALSE(view.bof());
    EXPECT_EQ(view.moveBy(-10), -2);
    EXPECT_TRUE(view.bof());
    // prior at the first record stays there.
    view.prior();
    EXPECT_EQ(view.recNo(), 1);
    view.setRecNo(4);
    EXPECT_EQ(view.fieldByName(QStringLiteral("IDNo")).asInteger(), 4);
    view.close();
    // Moving a closed view throws, and recNo reads 0.
    EXPECT_THROW(view.next(), DbError);
    EXPECT_EQ(view.recNo(), 0);
}

TEST_P(TableViewTest, BookmarksGoBackAndCompareByPosition)
{
    openEnglish();
    view.setRecNo(2);
    Bookmark second = view.bookmark();
    view.setRecNo(4);
    const Bookmark fourth = view.bookmark();
    EXPECT_TRUE(view.bookmarkValid(second));
    // Bookmarks compare by position, -1, 0 or 1, and an empty bookmark sorts before any other.
    EXPECT_EQ(view.compareBookmarks(second, fourth), -1);
    EXPECT_EQ(view.compareBookmarks(fourth, second), 1);
    EXPECT_EQ(view.compareBookmarks(second, second), 0);
    EXPECT_EQ(view.compareBookmarks(Bookmark(), second), -1);
    view.gotoBookmark(second);
    EXPECT_EQ(view.fieldByName(QStringLiteral("IDNo")).asInteger(), 2);
    // A table view's bookmark names the table row, so it survives a refetch in another order.
    view.setIndexFieldNames(QStringLiteral("String"));
    view.first();
    view.gotoBookmark(second);
    EXPECT_EQ(view.fieldByName(QStringLiteral("IDNo")).asInteger(), 2);
    // ... but not a filter that hides the row.
    view.setFilter(Filter::equals(QStringLiteral("Language"), QStringLiteral("lgFrench")));
    EXPECT_FALSE(view.bookmarkValid(second));
    EXPECT_THROW(view.gotoBookmark(second), DbError);
    EXPECT_FALSE(view.bookmarkValid(QByteArray("junk")));
    // freeBookmark empties the bookmark it is given, which is why second is not const.
    view.freeBookmark(second);
    EXPECT_TRUE(second.isEmpty());
}

TEST_P(TableViewTest, PostWritesOnlyTheTypedField)
{
    openEnglish();
    db.connection().exec(QStringLiteral("UPDATE \"fvPrint\" SET \"Translated\" = TRUE WHERE \"IDNo\" = 2 AND \"Language\" = 'lgEnglish'"));
    ASSERT_TRUE(view.locate(QStringLiteral("IDNo"), 2));
    // The edit takes the snapshot read at open, before the other connection set Translated.
    view.edit();
    EXPECT_EQ(view.state(), DatasetState::Edit);
    view.fieldByName(QStringLiteral("String")).setAsString(QStringLiteral("Apfel"));
    EXPECT_EQ(view.fieldByName(QStringLiteral("String")).asString(), QStringLiteral("Apfel"));
    view.post();
    EXPECT_EQ(view.state(), DatasetState::Browse);
    EXPECT_EQ(stored(QStringLiteral("lgEnglish"), 2), QStringLiteral("Apfel"));
    // The snapshot did not see the other writer's Translated; posting did not overwrite it.
    EXPECT_EQ(db.connection()
                  .select(QStringLiteral("SELECT \"Translated\" FROM \"fvPrint\" WHERE \"IDNo\" = 2 AND \"Language\" = 'lgEnglish'"))
                  .rows.at(0).at(0).toInt(),
              1);
    // After the post the cursor stays on the edited row, recNo 2 in IDNo order.
    EXPECT_EQ(view.recNo(), 2);
}

TEST_P(TableViewTest, TooLongTextFailsWithTheDatabaseMessageAndKeepsTheEdit)
{
    // The cursor is on recNo 1, so both posts below go to IDNo 1.
    openEnglish();
    view.edit();
    // 151 is one past the declared size of 150 for String. The database's CHECK refuses it.
    view.fieldByName(QStringLiteral("String")).setAsString(QString(151, QLatin1Char('x')));
    try {
        view.post();
        FAIL() << "a 151-character text was stored";
    } catch (const DbError &error) {
        EXPECT_EQ(error.message(), db.named(QStringLiteral("CHECK constraint failed: String is longer than 150 characters")));
    }
    // The failed post leaves Edit and the typed text in place, so the user can shorten the text
    // and post again. 150 characters pass.
    EXPECT_EQ(view.state(), DatasetState::Edit);
    EXPECT_EQ(view.fieldByName(QStringLiteral("String")).asString().size(), 151);
    view.fieldByName(QStringLiteral("String")).setAsString(QString(150, QLatin1Char('y')));
    view.post();
    EXPECT_EQ(stored(QStringLiteral("lgEnglish"), 1), QString(150, QLatin1Char('y')));
}

TEST_P(TableViewTest, BooleanFieldAnswersValueAndText)
{
    db.connection().exec(QStringLiteral("UPDATE \"fvPrint\" SET \"ScreenShot\" = TRUE, \"Translated\" = FALSE WHERE \"IDNo\" = 1"));
    openEnglish();
    // These references stay valid across moves and read whatever record is current.
    const Field &shot = view.fieldByName(QStringLiteral("ScreenShot"));
    const Field &done = view.fieldByName(QStringLiteral("Translated"));
    EXPECT_EQ(shot.value(), QVariant(true));
    EXPECT_TRUE(shot.asBoolean());
    EXPECT_EQ(shot.asString(), QStringLiteral("True"));
    EXPECT_EQ(done.value(), QVariant(false));
    EXPECT_EQ(done.asString(), QStringLiteral("False"));
    view.next();
    EXPECT_TRUE(shot.isNull());
    EXPECT_FALSE(shot.asBoolean()) << "null counts as false";
    // A null boolean reads false and an empty string, while TRUE and FALSE read "True" and
    // "False".
    EXPECT_EQ(shot.asString(), QString());

    view.edit();
    // Text is taken without letter case. "maybe" for a boolean and "x1" for an integer throw on
    // the setter, before any post.
    view.fieldByName(QStringLiteral("Translated")).setAsString(QStringLiteral("true"));
    view.post();
    EXPECT_EQ(done.value(), QVariant(true));
    view.edit();
    EXPECT_THROW(view.fieldByName(QStringLiteral("Translated")).setAsString(QStringLiteral("maybe")), DbError);
    EXPECT_THROW(view.fieldByName(QStringLiteral("IDNo")).setAsString(QStringLiteral("x1")), DbError);
    view.cancel();
}

TEST_P(TableViewTest, APendingEditIsPostedBeforeTheViewMovesOrChanges)
{
    struct Case { const char *what; std::function<void(TableView &)> change; };
    const Case cases[] = {
        {"next", [](TableView &v) { v.next(); }},
        {"close", [](TableView &v) { v.close(); }},
        {"filter", [](TableView &v) { v.setFilter(Filter::equals(QStringLiteral("Language"), QStringLiteral("lgFrench"))); }},
        {"order", [](TableView &v) { v.setIndexFieldNames(QStringLiteral("String")); }},
        {"table", [](TableView &v) { v.setTableName(QStringLiteral("fvIDE")); }},
        {"locate", [](TableView &v) { v.locate(QStringLiteral("IDNo"), 3); }},
        {"refresh", [](TableView &v) { v.refresh(); }},
    };
    // Each case writes a distinct "typed n", from 1 to 7, so a write left over from an earlier
    // case cannot satisfy a later check. The view is reset to fvPrint each time because the
    // "table" case moves it to fvIDE.
    int n = 0;
    for (const Case &c : cases) {
        view.close();
        view.setTableName(QStringLiteral("fvPrint"));
        openEnglish();
        view.edit();
        const QString typed = QStringLiteral("typed %1").arg(++n);
        view.fieldByName(QStringLiteral("String")).setAsString(typed);
        c.change(view);
        EXPECT_EQ(stored(QStringLiteral("lgEnglish"), 1), typed) << c.what;
        EXPECT_NE(view.state(), DatasetState::Edit) << c.what;
    }
}

TEST_P(TableViewTest, AFailingPostStopsTheSwitch)
{
    openEnglish();
    view.edit();
    view.fieldByName(QStringLiteral("String")).setAsString(QString(200, QLatin1Char('x')));
    // The 200-character text cannot be posted, so every switch throws and leaves the old filter,
    // table, active state, record and edit as they were.
    EXPECT_THROW(view.setFilter(Filter::equals(QStringLiteral("Language"), QStringLiteral("lgFrench"))), DbError);
    EXPECT_EQ(view.filter().values.value(0).toString(), QStringLiteral("lgEnglish"));
    EXPECT_THROW(view.setTableName(QStringLiteral("fvIDE")), DbError);
    EXPECT_EQ(view.tableName(), QStringLiteral("fvPrint"));
    EXPECT_THROW(view.close(), DbError);
    EXPECT_TRUE(view.active());
    EXPECT_THROW(view.next(), DbError);
    EXPECT_EQ(view.recNo(), 1);
    EXPECT_EQ(view.state(), DatasetState::Edit);
    EXPECT_EQ(view.fieldByName(QStringLiteral("String")).asString().size(), 200) << "the typed text is kept";
}

TEST_P(TableViewTest, AnUnchangedEditIsDroppedNotWritten)
{
    openEnglish();
    view.edit();
    // No statement after the reset shows that moving away from an edit with no field changed sends
    // no UPDATE.
    connection.resetStatementCount();
    view.next();
    EXPECT_EQ(connection.statementCount(), 0u);
    EXPECT_EQ(view.state(), DatasetState::Browse);
}

TEST_P(TableViewTest, AppendInsertDeleteAndCancel)
{
    openEnglish();
    view.append();
    EXPECT_EQ(view.state(), DatasetState::Insert);
    // The new record is placed after the five rows, so recNo is 6.
    EXPECT_EQ(view.recNo(), 6);
    view.fieldByName(QStringLiteral("Language")).setAsString(QStringLiteral("lgEnglish"));
    view.fieldByName(QStringLiteral("IDNo")).setAsInteger(6);
    view.fieldByName(QStringLiteral("String")).setAsString(QStringLiteral("fig"));
    view.post();
    EXPECT_EQ(view.recordCount(), 6);
    EXPECT_EQ(stored(QStringLiteral("lgEnglish"), 6), QStringLiteral("fig"));
    EXPECT_TRUE(view.bookmarkValid(view.bookmark()));

    // A duplicate (Language, IDNo) is refused by the database; Language ignores case there too.
    view.append();
    view.fieldByName(QStringLiteral("Language")).setAsString(QStringLiteral("LGENGLISH"));
    view.fieldByName(QStringLiteral("IDNo")).setAsInteger(6);
    // (LGENGLISH, 6) collides with the row just posted. After cancel, the view is back on that
    // row, IDNo 6.
    EXPECT_THROW(view.post(), DbError);
    view.cancel();
    EXPECT_EQ(view.recordCount(), 6);
    EXPECT_EQ(view.fieldByName(QStringLiteral("IDNo")).asInteger(), 6);

    view.setRecNo(2);
    // insert puts the new record at the current position, 2, and cancel returns to IDNo 2.
    view.insert();
    EXPECT_EQ(view.recNo(), 2);
    view.cancel();
    EXPECT_EQ(view.fieldByName(QStringLiteral("IDNo")).asInteger(), 2);
    view.append();
    view.checkBrowseMode(); // an untouched new record is dropped, not written
    EXPECT_EQ(view.state(), DatasetState::Browse);
    EXPECT_EQ(view.recordCount(), 6);
    EXPECT_EQ(view.fieldByName(QStringLiteral("IDNo")).asInteger(), 2) << "back where Append was called";

    // After deleting IDNo 2, the next row, IDNo 3, becomes current.
    view.deleteRecord();
    EXPECT_EQ(view.recordCount(), 5);
    EXPECT_EQ(view.fieldByName(QStringLiteral("IDNo")).asInteger(), 3);
    EXPECT_EQ(stored(QStringLiteral("lgEnglish"), 2), QStringLiteral("<none>"));
    view.last();
    // Deleting the last row, IDNo 6, sets eof and leaves IDNo 5 current.
    view.deleteRecord();
    EXPECT_TRUE(view.eof());
    EXPECT_EQ(view.fieldByName(QStringLiteral("IDNo")).asInteger(), 5);
}

TEST_P(TableViewTest, EditingARowThatAnotherProgramDeletedFails)
{
    openEnglish();
    // The delete goes through the other connection. The view still holds the row it read, and the
    // post finds nothing to write to.
    db.connection().exec(QStringLiteral("DELETE FROM \"fvPrint\" WHERE \"IDNo\" = 1"));
    view.edit();
    view.fieldByName(QStringLiteral("String")).setAsString(QStringLiteral("gone"));
    EXPECT_THROW(view.post(), DbError);
}

// Two connections on one database: the view reads lgFrench, then another program changes the
// table under it. A post must reach the row the view read or nothing at all.
TEST_P(TableViewTest, APostReachesTheRowItReadOrIsRefused)
{
    struct Case
    {
        const char *what;
        // refused says whether the post must throw. rowGone, readText and currentText are what
        // RowChangedError must report: the value the view read and the value the database holds
        // now, empty for a gone row.
        std::vector<QString> otherProgram; // statements run by the second connection
        const char *column;                // the field the user sets
        QVariant value;
        bool refused;
        bool rowGone;
        const char *readText;
        const char *currentText;
    };
    // In the first case a post aimed at the rowid alone would land on a German row, so it must be
    // refused as gone. In the last case the other program changed Translated while the user
    // changed String: the post is taken and keeps Translated = 1.
    const std::vector<Case> cases = {
        // The French rows are the newest; deleting them frees their rowids for the German ones.
        {"language deleted and another added", {QStringLiteral("DELETE FROM \"fvPrint\" WHERE \"Language\" = 'lgFrench'"),
          QStringLiteral("INSERT INTO \"fvPrint\" (\"Language\", \"IDNo\", \"String\", \"Extension\") VALUES "
                         "('lgGerman', 1, 'Kirsche', 'deu'), ('lgGerman', 2, 'Apfel', 'deu')")},
         "String", QStringLiteral("Griotte"), true, true, "Cerise", ""},
        {"the same text changed", {QStringLiteral("UPDATE \"fvPrint\" SET \"String\" = 'Merise' WHERE \"Language\" = 'lgFrench' AND \"IDNo\" = 1")},
         "String", QStringLiteral("Griotte"), true, false, "Cerise", "Merise"},
        {"marked meanwhile", {QStringLiteral("UPDATE \"fvPrint\" SET \"Translated\" = TRUE WHERE \"Language\" = 'lgFrench' AND \"IDNo\" = 1")},
         "Translated", true, true, false, "False", "True"},
        {"another field changed", {QStringLiteral("UPDATE \"fvPrint\" SET \"Translated\" = TRUE WHERE \"Language\" = 'lgFrench' AND \"IDNo\" = 1")},
         "String", QStringLiteral("Griotte"), false, false, "", ""},
    };
    // The dump lists every row with its rowid, one per line. Comparing two dumps catches a write
    // to any row, including the rows whose rowids were reused.
    const auto dump = [](Connection &connection) {
        QStringList rows;
        for (const ResultRow &row : connection
                 .select(QStringLiteral("SELECT rowid, \"Language\", \"IDNo\", \"String\", \"Translated\" FROM \"fvPrint\" ORDER BY rowid"))
                 .rows) {
            QStringList values;
            for (const QVariant &value : row)
                values << value.toString();
            rows << values.join(QLatin1Char('|'));
        }
        return rows.join(QLatin1Char('\n'));
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh fixture per case adds French after English, so the French rows are the newest,
        // as the first case needs.
        FvDbFixture fixture(GetParam());
        fixture.addLanguage(QStringLiteral("lgEnglish"), QStringLiteral("eng"),
                            {{1, QStringLiteral("Cherry")}, {2, QStringLiteral("apple")}}, {QStringLiteral("fvPrint")});
        fixture.addLanguage(QStringLiteral("lgFrench"), QStringLiteral("fra"),
                            {{1, QStringLiteral("Cerise")}, {2, QStringLiteral("pomme")}}, {QStringLiteral("fvPrint")});
        Connection window;
        window.open(fixture.databasePath());
        TableView french(&window);
        french.setTableName(QStringLiteral("fvPrint"));
        french.setFilter(Filter::equals(QStringLiteral("Language"), QStringLiteral("lgFrench")));
        french.setIndexFieldNames(QStringLiteral("IDNo"));
        french.open();

        for (const QString &sql : c.otherProgram)
            fixture.connection().exec(sql);
        const QString before = dump(fixture.connection());

        french.edit();
        french.fieldByName(QString::fromLatin1(c.column)).setValue(c.value);
        if (!c.refused) {
            french.post();
            // The trailing newline holds because French IDNo 2 follows in rowid order.
            EXPECT_TRUE(dump(fixture.connection()).contains(QStringLiteral("|lgFrench|1|Griotte|1\n")));
            continue;
        }
        try {
            french.post();
            ADD_FAILURE() << "the post was not refused";
        } catch (const RowChangedError &error) {
            EXPECT_EQ(error.rowGone(), c.rowGone);
            EXPECT_EQ(error.column(), QString::fromLatin1(c.column));
            EXPECT_EQ(error.readText(), QString::fromLatin1(c.readText));
            EXPECT_EQ(error.currentText(), QString::fromLatin1(c.currentText));
            EXPECT_TRUE(error.message().contains(QStringLiteral("Language 'lgFrench', IDNo 1"))) << error.message().toStdString();
        }
        // The refused post wrote nothing anywhere: the whole table matches the dump taken before
        // it.
        EXPECT_EQ(dump(fixture.connection()), before); // nothing written anywhere
        EXPECT_EQ(french.state(), DatasetState::Edit);             // the typed value is kept
        // A refused post leaves no transaction open on the view's connection.
        EXPECT_FALSE(window.inTransaction());
    }
}

TEST_P(TableViewTest, MissingTableReportsTheDatabaseMessage)
{
    // The table name is only checked on open. The engine's message comes back and the view stays
    // inactive.
    view.setTableName(QStringLiteral("fvNothing"));
    try {
        view.open();
        FAIL();
    } catch (const DbError &error) {
        EXPECT_EQ(error.message(), db.named(QStringLiteral("no such table: fvNothing")));
    }
    EXPECT_FALSE(view.active());
}

TEST_P(TableViewTest, AMisspeltColumnIsAnErrorNotAConstant)
{
    openEnglish();
    try {
        // The old order "IDNo" is kept after the refusal. A misspelt filter column throws too, and
        // the view still shows the five English rows.
        view.setIndexFieldNames(QStringLiteral("Strnig"));
        FAIL() << "ordered by a column that does not exist";
    } catch (const DbError &error) {
        EXPECT_EQ(error.message(), db.named(QStringLiteral("no such column: Strnig")));
    }
    EXPECT_EQ(view.indexFieldNames(), QStringLiteral("IDNo"));
    EXPECT_THROW(view.setFilter(Filter::equals(QStringLiteral("Langauge"), QStringLiteral("lgEnglish"))), DbError);
    EXPECT_EQ(view.recordCount(), 5);
}

TEST_P(TableViewTest, DetailFollowsTheMasterRecord)
{
    // fvQuery gets three English strings. Screenshots exist for string 1 ("preview") and two for
    // string 3.
    db.addLanguage(QStringLiteral("lgEnglish"), QStringLiteral("eng"),
                   {{1, QStringLiteral("a")}, {2, QStringLiteral("b")}, {3, QStringLiteral("c")}},
                   {QStringLiteral("fvQuery")});
    db.addScreenShots({{QStringLiteral("preview"), 1, 1, 2, 3, 4}, {QStringLiteral("dialog"), 3, 5, 6, 7, 8},
                       {QStringLiteral("dialog2"), 3, 9, 9, 9, 9}});
    TableView strings(&connection);
    strings.setTableName(QStringLiteral("fvQuery"));
    strings.setIndexFieldNames(QStringLiteral("IDNo"));
    DataSource source(&strings);
    TableView shots(&connection);
    shots.setTableName(QStringLiteral("fvScreenShot"));
    shots.setIndexFieldNames(QStringLiteral("StringIDNo"));
    // Detail rows are those whose StringIDNo equals the master's current IDNo, reached through the
    // DataSource.
    shots.setMasterLink(&source, QStringLiteral("IDNo"), QStringLiteral("StringIDNo"));
    shots.open();
    // The detail is opened before its master, so there is no master record yet and it shows
    // nothing.
    EXPECT_TRUE(shots.isEmpty()) << "no master record, no detail rows";
    strings.open();
    EXPECT_EQ(shots.fieldByName(QStringLiteral("BitmapFileName")).asString(), QStringLiteral("preview"));
    strings.next();
    // IDNo 2 has no screenshot, so the detail is at eof with null fields.
    EXPECT_TRUE(shots.eof());
    EXPECT_TRUE(shots.fieldByName(QStringLiteral("BitmapFileName")).isNull());
    strings.next();
    EXPECT_EQ(shots.recordCount(), 2);

    // A move to a record with the same keys reads nothing again.
    connection.resetStatementCount();
    // The master has three rows, so last() stays on IDNo 3. The key is unchanged and no statement
    // is sent.
    strings.last();
    EXPECT_EQ(connection.statementCount(), 0u);

    // Suspended controls stop the detail from following until they are resumed.
    strings.disableControls();
    // While controls are disabled, first() moves the master to IDNo 1 but the detail keeps the two
    // rows of IDNo 3. enableControls catches up to "preview".
    strings.first();
    EXPECT_EQ(shots.recordCount(), 2);
    strings.enableControls();
    EXPECT_EQ(shots.fieldByName(QStringLiteral("BitmapFileName")).asString(), QStringLiteral("preview"));

    // New detail records take the master's key.
    shots.append();
    // The new detail record takes the master's current IDNo, 1.
    EXPECT_EQ(shots.fieldByName(QStringLiteral("StringIDNo")).asInteger(), 1);
    shots.cancel();
}

TEST_P(TableViewTest, RowsReadByPositionWithoutMovingTheCursor)
{
    openEnglish();
    const int text = view.fieldByName(QStringLiteral("String")).index();
    const int shot = view.fieldByName(QStringLiteral("Translated")).index();
    // Row indexes start at 0: row 2 is the third record, IDNo 3 "banana". Row 5 and column 99 are
    // out of range and give null.
    EXPECT_EQ(view.valueAt(2, text), QVariant(QStringLiteral("banana")));
    EXPECT_EQ(view.valueAt(2, shot), QVariant(false)) << "typed as the field's kind";
    EXPECT_TRUE(view.valueAt(5, text).isNull());
    EXPECT_TRUE(view.valueAt(0, 99).isNull());
    // Reading by position leaves the cursor on recNo 1.
    EXPECT_EQ(view.recNo(), 1);
    view.edit();
    view.fieldByName(QStringLiteral("String")).setAsString(QStringLiteral("being typed"));
    // Row 0 is the record being edited, so it reads the edit buffer. After cancel it reads the
    // stored "Cherry" again.
    EXPECT_EQ(view.valueAt(0, text), QVariant(QStringLiteral("being typed")));
    view.cancel();
    EXPECT_EQ(view.valueAt(0, text), QVariant(QStringLiteral("Cherry")));
    view.append();
    EXPECT_TRUE(view.valueAt(5, text).isNull()) << "the new record reads its empty buffer";
    view.cancel();
    view.close();
    EXPECT_TRUE(view.valueAt(0, text).isNull());
}

TEST_P(TableViewTest, LocateFollowsEditsAppendsAndDeletes)
{
    openEnglish();
    const QString en = QStringLiteral("lgEnglish");
    ASSERT_TRUE(view.locate(QStringLiteral("Language;IDNo"), {en, 4}));
    view.edit();
    view.fieldByName(QStringLiteral("IDNo")).setAsInteger(40);
    view.post();
    // Locate sees the new key 40 and no longer finds 4.
    EXPECT_FALSE(view.locate(QStringLiteral("Language;IDNo"), {en, 4}));
    EXPECT_TRUE(view.locate(QStringLiteral("Language;IDNo"), {en, 40}));

    view.edit(); // a change of another column keeps what Locate knows
    view.fieldByName(QStringLiteral("String")).setAsString(QStringLiteral("changed"));
    view.post();
    EXPECT_TRUE(view.locate(QStringLiteral("String"), QStringLiteral("changed")));
    EXPECT_TRUE(view.locate(QStringLiteral("Language;IDNo"), {QStringLiteral("LGENGLISH"), QStringLiteral("40")}));

    view.append();
    view.fieldByName(QStringLiteral("Language")).setAsString(en);
    view.fieldByName(QStringLiteral("IDNo")).setAsInteger(7);
    view.post();
    view.first();
    ASSERT_TRUE(view.locate(QStringLiteral("Language;IDNo"), {en, 7}));
    // Posted rows keep their place and are not sorted again: the order is now 1, 2, 3, 40, 5, 7,
    // so IDNo 7 is recNo 6. After it is deleted, IDNo 5 is still recNo 5.
    EXPECT_EQ(view.recNo(), 6);
    view.deleteRecord();
    EXPECT_FALSE(view.locate(QStringLiteral("Language;IDNo"), {en, 7}));
    EXPECT_TRUE(view.locate(QStringLiteral("Language;IDNo"), {en, 5}));
    EXPECT_EQ(view.recNo(), 5);
    // A text that cannot be read as a number makes locate return false rather than throw.
    EXPECT_FALSE(view.locate(QStringLiteral("IDNo"), QStringLiteral("five")));
}

// One instance runs per engine that FvDbFixture::engines() lists, named by engineName.
INSTANTIATE_TEST_SUITE_P(Engines, TableViewTest, ::testing::ValuesIn(FvDbFixture::engines()), FvDbFixture::engineName);
