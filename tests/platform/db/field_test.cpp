// Field kinds from declared column types, and values of every kind read and written through a
// table view.
#include "qstring_printer.h"
#include "support/fvdb_fixture.h"

#include "platform/db/dbConnection.h"
#include "platform/db/dbTableView.h"

#include <gtest/gtest.h>

using namespace plat::db;

// Each case pairs a declared column type with the kind and size that fieldTypeFromDeclared must
// return: letter case and spaces inside the parentheses do not matter, a VARCHAR without a length
// counts as Memo rather than String, and an empty declaration gives Unknown.
TEST(FieldType, DeclaredTypesMapToKindsAndSizes)
{
    struct Case { const char *declared; FieldKind kind; int size; };
    const Case cases[] = {
        {"BOOLEAN", FieldKind::Boolean, 0},     {"bit", FieldKind::Boolean, 0},
        {"INTEGER", FieldKind::Integer, 0},     {"smallint", FieldKind::Integer, 0},
        {"BIGINT", FieldKind::LargeInt, 0},     {"VARCHAR(40)", FieldKind::String, 40},
        {"varchar ( 255 )", FieldKind::String, 255}, {"NVARCHAR(10)", FieldKind::String, 10},
        {"TEXT", FieldKind::Memo, 0},           {"VARCHAR", FieldKind::Memo, 0},
        {"DATETIME", FieldKind::DateTime, 0},   {"DATE", FieldKind::DateTime, 0},
        {"CURRENCY", FieldKind::Currency, 0},   {"REAL", FieldKind::Float, 0},
        {"DOUBLE PRECISION", FieldKind::Float, 0}, {"NUMERIC(10,2)", FieldKind::Float, 0},
        {"BLOB", FieldKind::Blob, 0},           {"", FieldKind::Unknown, 0},
    };
    for (const Case &c : cases) {
        const FieldType type = fieldTypeFromDeclared(QString::fromLatin1(c.declared));
        // All cases share one test, so the declared text is streamed to name the case that failed.
        EXPECT_EQ(type.kind, c.kind) << c.declared;
        EXPECT_EQ(type.size, c.size) << c.declared;
    }
}

TEST(FieldValues, EveryKindReadsAndWritesItsType)
{
    FvDbFixture db;
    db.connection().exec(QStringLiteral(
        "CREATE TABLE kinds (b BOOLEAN, i INTEGER, l BIGINT, s VARCHAR(5), m TEXT, d DATETIME, c CURRENCY, "
        "f REAL, x BLOB)"));
    // The one row holds a value for each column: 9000000000 is beyond the 32-bit range, so column
    // l tests reading a LargeInt, and the date is a leap day.
    db.connection().exec(QStringLiteral("INSERT INTO kinds VALUES (1, -7, 9000000000, 'abc', 'memo', "
                                        "'2024-02-29T13:45:00.000', 12.5, 0.25, x'00ff')"));
    // A second connection opened on the fixture's file reads the row that the fixture's own
    // connection wrote.
    Connection connection;
    connection.open(db.databasePath());
    TableView view(&connection);
    view.setTableName(QStringLiteral("kinds"));
    view.open();
    // The helper returns a reference, so setValue and the later reads act on the view's own field
    // objects.
    auto f = [&](const char *name) -> Field & { return view.fieldByName(QString::fromLatin1(name)); };

    EXPECT_EQ(f("b").value(), QVariant(true));
    EXPECT_EQ(f("i").value(), QVariant(-7));
    EXPECT_EQ(f("i").alignment(), FieldAlignment::Right);
    EXPECT_EQ(f("l").asLargeInt(), 9000000000LL);
    EXPECT_EQ(f("s").asString(), QStringLiteral("abc"));
    EXPECT_EQ(f("s").alignment(), FieldAlignment::Left);
    // The display width of 5 comes from the declared VARCHAR(5).
    EXPECT_EQ(f("s").displayWidth(), 5);
    EXPECT_EQ(f("m").dataType(), FieldKind::Memo);
    EXPECT_EQ(f("d").asDateTime(), QDateTime(QDate(2024, 2, 29), QTime(13, 45)));
    EXPECT_DOUBLE_EQ(f("c").asCurrency(), 12.5);
    EXPECT_DOUBLE_EQ(f("f").asFloat(), 0.25);
    EXPECT_EQ(f("x").asBytes(), QByteArray("\x00\xff", 2));

    view.edit();
    f("b").setValue(QVariant(0));
    // The spaces around the digits are accepted, and the integer reads back as 42.
    f("i").setAsString(QStringLiteral(" 42 "));
    f("l").setValue(QVariant(qlonglong(-1)));
    f("d").setValue(QDateTime(QDate(1999, 12, 31), QTime(23, 59, 59)));
    f("c").setAsString(QStringLiteral("3.75"));
    f("x").setValue(QByteArray("\x01\x02", 2));
    f("m").clear();
    EXPECT_THROW(f("d").setAsString(QStringLiteral("not a date")), DbError);
    EXPECT_THROW(f("f").setAsString(QStringLiteral("1.2.3")), DbError);
    f("f").setAsString(QString()); // an empty text clears a number
    // post writes the edited row and refresh reads it again, so the checks below see the stored
    // values rather than the pending edits.
    view.post();
    view.refresh();
    // Without display values, a false Boolean reads as the text "False".
    EXPECT_EQ(f("b").asString(), QStringLiteral("False"));
    EXPECT_EQ(f("i").asInteger(), 42);
    EXPECT_EQ(f("l").asLargeInt(), -1);
    EXPECT_EQ(f("d").asDateTime(), QDateTime(QDate(1999, 12, 31), QTime(23, 59, 59)));
    EXPECT_DOUBLE_EQ(f("c").asCurrency(), 3.75);
    EXPECT_EQ(f("x").asBytes(), QByteArray("\x01\x02", 2));
    EXPECT_TRUE(f("m").isNull());
    EXPECT_TRUE(f("f").isNull());
    EXPECT_EQ(f("f").asFloat(), 0.0);

    // In "Yes;No" the text before the semicolon names true and the text after it names false, so
    // the stored false reads "No"; setting "yes" shows that matching ignores case.
    f("b").setDisplayValues(QStringLiteral("Yes;No"));
    EXPECT_EQ(f("b").asString(), QStringLiteral("No"));
    view.edit();
    f("b").setAsString(QStringLiteral("yes"));
    EXPECT_EQ(f("b").value(), QVariant(true));
    // cancel ends the edit without posting the true value.
    view.cancel();
}
