// The dataset pipeline over real SQLite queries: the String Sets query over the bundled database,
// field values by name and alias, empty values, errors, bookmarks, Locate and a second thread.
#include "PipelineFixture.h"
#include "support/fvdb_fixture.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <thread>

using plat::db::fvlang::StringRow;

namespace {

// Tests drive a TppDBPipeline, held by a QueryPipe, over SQLite queries and compare what it reads
// with the same query run straight on the connection. Each test opens the pipeline, moves with
// First, Next, Prior, Locate or bookmarks, and reads fields by name or alias. The data comes from
// a temporary copy of the bundled database or a small FvDbFixture table. SetStringTrim and
// RegisterDataSetUpdateHook are static and so shared by every pipeline, and the tests that change
// them set them back. The shared query keeps only lgCustom rows ordered by text, and SQLite sorts
// a null text first.
const QString stringSetsSql = QStringLiteral(
    "select string, idno, screenshot\nfrom fvPrint\nwhere language = 'lgCustom'\norder by string");

// The bundled database, copied so the test leaves the program folder as it was.
class BundledDatabase {
public:
    // Takes the source folder from FV_PROGRAM_DIR when it is set, else from the build's bin
    // folder, and copies the file into a fresh temporary directory. A failed copy only leaves
    // FCopied false, so every test checks Copied before it uses Path.
    BundledDatabase()
    {
        const QString source = qEnvironmentVariable("FV_PROGRAM_DIR", QStringLiteral(FV_BINARY_DIR "/bin"))
            + QStringLiteral("/Databases/fvLang.mdb");
        FPath = FDir.path() + QStringLiteral("/fvLang.mdb");
        // QFile::copy returns false when the source file is missing; the new temporary directory
        // holds no file of that name yet, so nothing blocks the copy there.
        FCopied = QFile::copy(source, FPath);
    }
    bool Copied() const { return FCopied; }
    const QString &Path() const { return FPath; }

private:
    // Owns the copy: QTemporaryDir removes the directory and the copied file when the
    // BundledDatabase is destroyed.
    QTemporaryDir FDir;
    QString FPath;
    bool FCopied = false;
};

// One record as the tests compare it, text and number only; the defaulted == lets whole vectors of
// rows be compared with EXPECT_EQ.
struct Row {
    QString string;
    int idno = 0;
    bool operator==(const Row &) const = default;
};

// GoogleTest finds this overload by argument-dependent lookup and prints a failing Row as
// idno:text, for example 2:Alpha.
void PrintTo(const Row &row, std::ostream *os)
{
    *os << row.idno << ':' << row.string.toStdString();
}

// Reads the record at the pipeline's current position; a null or missing idno becomes 0 through
// QVariant::toInt.
Row current(TppDataPipeline &p)
{
    return {p.GetFieldAsString(QStringLiteral("string")), p.GetFieldValue(QStringLiteral("idno")).toInt()};
}

// A small string set with every kind of value the report reads: true, false and null screenshots,
// a null text.
class SmallSet : public ::testing::Test {
protected:
    // The lgEnglish row must never show up, because the query's where clause keeps only lgCustom;
    // among the lgCustom rows, Zeta, Alpha and Mid carry true, false and null screenshots.
    void SetUp() override
    {
        db.addStrings(QStringLiteral("fvPrint"),
                      {{QStringLiteral("lgCustom"), 1, QStringLiteral("Zeta"), QVariant(true), QVariant(false), {}},
                       {QStringLiteral("lgCustom"), 2, QStringLiteral("Alpha"), QVariant(false), QVariant(false), {}},
                       {QStringLiteral("lgCustom"), 3, QStringLiteral("Mid"), QVariant(), QVariant(false), {}},
                       {QStringLiteral("lgEnglish"), 1, QStringLiteral("Other"), QVariant(true), QVariant(false), {}}});
        // Inserted directly so that number, text and screenshot are all null; with nulls sorting
        // first, this row is the first record the query returns.
        db.connection().exec(QStringLiteral("INSERT INTO fvPrint (Language, IDNo, String, ScreenShot) "
                                            "VALUES ('lgCustom', NULL, NULL, NULL)"));
    }
    FvDbFixture db;
};

} // namespace

TEST(ppDBPipeline, StringSetsQueryWalksToTheEndAndBackAndReturnsToBookmarks)
{
    BundledDatabase bundled;
    ASSERT_TRUE(bundled.Copied()) << "the bundled database is built with the fv_database target";
    QueryPipe q(bundled.Path(), stringSetsSql);
    TppDBPipeline &p = q.pipeline();

    // What the query gives, read without the pipeline.
    const plat::db::StatementResult expected = q.connection.select(stringSetsSql);
    // More than 100 rows are needed because the bookmark checks below index record 100.
    ASSERT_GT(expected.rows.size(), 100u);

    p.Open();
    ASSERT_TRUE(p.GetActive());
    p.StartOfMainReport({&p});
    p.First();
    // Right after First the state is exactly ppdaFirstRecord, without ppdaLastRecord, since the
    // data holds more than one row.
    EXPECT_EQ(p.GetState(), TppDataPipelineState({ppdaFirstRecord}));

    std::vector<Row> forward;
    std::vector<TppBookmark> marks;
    while (!p.GetEOF()) {
        // Checked before expected.rows is indexed, so a pipeline that runs past the query's rows
        // fails the test instead of reading out of range.
        ASSERT_LT(forward.size(), expected.rows.size());
        // A Boolean field reads as the texts "True" and "False".
        EXPECT_EQ(p.GetFieldAsString(QStringLiteral("screenshot")),
                  expected.rows[forward.size()][2].toBool() ? QStringLiteral("True") : QStringLiteral("False"));
        forward.push_back(current(p));
        // A bookmark is taken on every record, so marks[i] and forward[i] refer to the same
        // record.
        marks.push_back(p.GetBookmark());
        p.Next();
        ASSERT_LE(forward.size(), expected.rows.size());
    }
    // Equal count and then equal rows: the pipeline gave exactly the query's rows, in the query's
    // order.
    ASSERT_EQ(forward.size(), expected.rows.size());
    for (size_t i = 0; i < forward.size(); ++i)
        ASSERT_EQ(forward[i], (Row{expected.rows[i][0].toString(), expected.rows[i][1].toInt()})) << i;
    // EOF is reached through a Next that fails on the last record, which stays current and keeps
    // ppdaLastRecord.
    EXPECT_TRUE(p.GetState().Contains(ppdaLastRecord));
    // Record numbers count from 0: the last record is number n - 1.
    EXPECT_EQ(p.GetRecordCount(), static_cast<int32_t>(forward.size()) - 1);

    std::vector<Row> backward;
    // The walk back starts on the last record, still current after the failed Next, so backward
    // begins with the final row.
    while (!p.GetBOF()) {
        backward.push_back(current(p));
        p.Prior();
        ASSERT_LE(backward.size(), forward.size());
    }
    // As at the end, the beginning is seen after a move that fails, so record 0 was read.
    EXPECT_EQ(std::vector<Row>(backward.rbegin(), backward.rend()), forward);

    // Bookmarks bring back their records in any order.
    for (size_t i : {size_t(57), size_t(3), forward.size() - 1, size_t(0), size_t(100)}) {
        // The indices jump forward and back and include the first and last records, so no
        // GotoBookmark can rely on the previous position.
        p.GotoBookmark(marks[i]);
        EXPECT_EQ(current(p), forward[i]) << i;
    }
    // Bookmarks compare by position: the earlier record gives -1, the later gives 1 and the same
    // handle gives 0.
    EXPECT_EQ(p.CompareBookmarks(marks[3], marks[57]), -1);
    EXPECT_EQ(p.CompareBookmarks(marks[57], marks[3]), 1);
    EXPECT_EQ(p.CompareBookmarks(marks[5], marks[5]), 0);
    // Every handle from GetBookmark stays in the pipeline's cache until it is freed, so freeing
    // all of them must empty the cache.
    for (TppBookmark mark : marks)
        p.FreeBookmark(mark);
    EXPECT_EQ(p.GetBookmarkCacheCount(), 0);
}

TEST_F(SmallSet, ValuesByNameAliasAndTypedDefaults)
{
    // The first record of this query is the all-null row inserted in SetUp.
    QueryPipe q(db.databasePath(), stringSetsSql);
    TppDBPipeline &p = q.pipeline();
    p.Open();
    p.First();

    // Rows in order: null text (null idno), "Alpha" (false), "Mid" (null screenshot), "Zeta" (true).
    ASSERT_TRUE(p.GetFieldIsNull(QStringLiteral("string")));
    // A null reads as an invalid QVariant through GetFieldValue, whereas GetFieldValueForAlias
    // gives an empty value typed by the field: an empty QString, an int 0 and a bool false.
    EXPECT_FALSE(p.GetFieldValue(QStringLiteral("string")).isValid());
    const QVariant text = p.GetFieldValueForAlias(QStringLiteral("string"));
    EXPECT_EQ(text.typeId(), QMetaType::QString);
    EXPECT_EQ(text.toString(), QString());
    const QVariant number = p.GetFieldValueForAlias(QStringLiteral("idno"));
    EXPECT_EQ(number.typeId(), QMetaType::Int);
    EXPECT_EQ(number.toInt(), 0);
    const QVariant flag = p.GetFieldValueForAlias(QStringLiteral("screenshot"));
    EXPECT_EQ(flag.typeId(), QMetaType::Bool);
    EXPECT_FALSE(flag.toBool());

    p.Next();
    // Field names match regardless of case, so STRING reads the string column.
    EXPECT_EQ(p.GetFieldValue(QStringLiteral("STRING")).toString(), QStringLiteral("Alpha"));
    const QVariant id = p.GetFieldValue(QStringLiteral("idno"));
    EXPECT_EQ(id.typeId(), QMetaType::Int);
    EXPECT_EQ(id.toInt(), 2);
    // The integer value is converted, so 2 reads as 2.0.
    EXPECT_EQ(p.GetFieldAsDouble(QStringLiteral("idno")), 2.0);
    const QVariant shot = p.GetFieldValue(QStringLiteral("screenshot"));
    EXPECT_EQ(shot.typeId(), QMetaType::Bool);
    EXPECT_FALSE(shot.toBool());
    // A false Boolean reads as the text False, not as 0.
    EXPECT_EQ(p.GetFieldAsString(QStringLiteral("screenshot")), QStringLiteral("False"));

    // Two moves pass Mid and land on Zeta, the last row in text order.
    p.Next();
    p.Next();
    EXPECT_EQ(p.GetFieldAsString(QStringLiteral("string")), QStringLiteral("Zeta"));
    EXPECT_TRUE(p.GetFieldValue(QStringLiteral("screenshot")).toBool());
    EXPECT_EQ(p.GetFieldAsString(QStringLiteral("Screenshot")), QStringLiteral("True"));

    // A renamed alias reads the same field.
    p.GetFieldForName(QStringLiteral("string"))->SetFieldAlias(QStringLiteral("Text"));
    // Aliases also match regardless of case: the alias Text is found as TEXT, and the name it maps
    // back to is compared in lower case because SQLite reports the declared column name.
    EXPECT_EQ(p.GetFieldValueForAlias(QStringLiteral("TEXT")).toString(), QStringLiteral("Zeta"));
    EXPECT_EQ(p.FieldNameForFieldAlias(QStringLiteral("text")).toLower(), QStringLiteral("string"));

    // A field the data does not have gives empty values, never an error.
    const QString missing = QStringLiteral("nosuch");
    EXPECT_FALSE(p.GetFieldValue(missing).isValid());
    EXPECT_EQ(p.GetFieldAsString(missing), QString());
    EXPECT_EQ(p.GetFieldAsDouble(missing), 0.0);
    // GetFieldIsNull is true for an unknown name as well, so it cannot tell a missing field from a
    // null value by itself.
    EXPECT_TRUE(p.GetFieldIsNull(missing));
    EXPECT_TRUE(p.GetFieldAsGuid(missing).isNull());
    EXPECT_EQ(p.GetFieldAsPicture(missing), nullptr);
    EXPECT_EQ(p.GetFieldDataType(missing), dtNotKnown);
    EXPECT_FALSE(p.GetFieldValueForAlias(missing).isValid());
}

TEST_F(SmallSet, DefaultFieldsDescribeTheQuery)
{
    // The form is passed as the owner, and each default field must then be owned by the form, not
    // by the pipeline.
    plat::Component form;
    QueryPipe q(db.databasePath(), stringSetsSql, &form);
    TppDBPipeline &p = q.pipeline();
    // The pipeline's name becomes the prefix of every default field's component name.
    p.SetName(QStringLiteral("ppBDEPipeline1"));
    p.Open();

    struct Expected {
        const char *name;
        TppDataType type;
        int32_t length;
        int32_t width;
        TppTextAlignment alignment;
    };
    // Per column: the string has a length and width of 150, while the integer and Boolean fields
    // have no length. Numbers are right-justified; text and Booleans are left-justified.
    const Expected expected[] = {{"string", dtString, 150, 150, taLeftJustified},
                                 {"idno", dtInteger, 0, 10, taRightJustified},
                                 {"screenshot", dtBoolean, 0, 5, taLeftJustified}};
    ASSERT_EQ(p.GetFieldCount(), 3);
    for (int i = 0; i < 3; ++i) {
        const TppField *f = p.GetFieldForIndex(i);
        const Expected &e = expected[i];
        SCOPED_TRACE(e.name);
        // SQLite names a selected column as the table declares it ("IDNo" for idno).
        EXPECT_EQ(f->GetFieldName().toLower(), QString::fromLatin1(e.name));
        // A default field's stored alias starts out equal to its field name.
        EXPECT_EQ(f->GetStoredFieldAlias(), f->GetFieldName());
        EXPECT_EQ(f->GetDataType(), e.type);
        EXPECT_EQ(f->GetFieldLength(), e.length);
        EXPECT_EQ(f->GetDisplayWidth(), e.width);
        EXPECT_EQ(f->GetAlignment(), e.alignment);
        EXPECT_EQ(f->GetPosition(), i);
        // Positions count from 0 and names from 1, so the field at position 0 is named
        // ppBDEPipeline1ppField1.
        EXPECT_EQ(f->Name(), QStringLiteral("ppBDEPipeline1ppField%1").arg(i + 1));
        EXPECT_EQ(f->Owner(), &form);
        EXPECT_EQ(f->GetDataPipeline(), &p);
    }
    // The creating flag is clear again once Open has built the fields.
    EXPECT_FALSE(p.GetCreatingDefaultFields());
}

TEST(ppDBPipeline, NoRecordsStateAndEmptyValues)
{
    // No strings are added, so the query returns no rows.
    FvDbFixture db;
    QueryPipe q(db.databasePath(), stringSetsSql);
    TppDBPipeline &p = q.pipeline();
    int firsts = 0;
    int lasts = 0;
    // The counters show whether First and Last fire their handlers when there is no record to move
    // to.
    p.OnFirst = [&](TppDataPipeline *) { ++firsts; };
    p.OnLast = [&](TppDataPipeline *) { ++lasts; };
    p.Open();
    EXPECT_EQ(p.GetState(), TppDataPipelineState({ppdaNoRecords}));
    p.First();
    p.Last();
    // Neither move fires its handler on an empty result, and both BOF and EOF hold.
    EXPECT_EQ(firsts, 0);
    EXPECT_EQ(lasts, 0);
    EXPECT_TRUE(p.GetBOF());
    EXPECT_TRUE(p.GetEOF());
    // On an empty result GetBookmark gives 0, the handle that stands for no record.
    EXPECT_EQ(p.GetBookmark(), 0);
    EXPECT_FALSE(p.GetFieldValue(QStringLiteral("string")).isValid());
    EXPECT_TRUE(p.GetFieldIsNull(QStringLiteral("idno")));
    EXPECT_EQ(p.GetFieldAsString(QStringLiteral("screenshot")), QString());
}

TEST(ppDBPipeline, OpeningAFailingQueryRaisesEDataErrorWithTheDatabaseMessage)
{
    FvDbFixture db;
    const QString sql = QStringLiteral("select string from fvNope");
    QString databaseMessage;
    // The same bad SQL runs straight on the connection to capture the database's own message, so
    // the pipeline's error can be compared with it word for word.
    try {
        db.connection().select(sql);
    } catch (const plat::db::DbError &e) {
        databaseMessage = e.message();
    }
    ASSERT_TRUE(databaseMessage.contains(QStringLiteral("no such table: fvNope"))) << databaseMessage.toStdString();

    QueryPipe q(db.databasePath(), sql);
    try {
        // Open must throw EDataError, not the connection's DbError, and carry the database message
        // unchanged.
        q.pipeline().Open();
        FAIL() << "opening succeeded";
    } catch (const EDataError &e) {
        EXPECT_EQ(e.Message(), databaseMessage);
    }
    // A failed Open leaves the pipeline inactive.
    EXPECT_FALSE(q.pipeline().GetActive());
}

TEST_F(SmallSet, OpeningFollowsOpenAndCloseDataSource)
{
    QueryPipe q(db.databasePath(), stringSetsSql);
    TppDBPipeline &p = q.pipeline();
    int afterClose = 0;
    p.AfterClose = [&](TppDataPipeline *) { ++afterClose; };

    // With OpenDataSource off, Open neither opens the dataset nor activates the pipeline, and it
    // sets no state.
    p.SetOpenDataSource(false);
    p.Open();
    EXPECT_FALSE(p.GetActive());
    EXPECT_TRUE(p.GetState().IsEmpty());

    p.SetOpenDataSource(true);
    p.Open();
    EXPECT_TRUE(p.GetActive());
    p.Close(); // CloseDataSource false: the dataset stays open
    EXPECT_TRUE(q.query().active());
    // AfterClose fires even when the dataset is left open.
    EXPECT_EQ(afterClose, 1);

    p.SetCloseDataSource(true);
    p.Close();
    EXPECT_FALSE(q.query().active());
    EXPECT_FALSE(p.GetActive());
    EXPECT_EQ(afterClose, 2);

    // The dataset closed from outside closes the pipeline.
    p.Open();
    afterClose = 0;
    // Closing the query directly, not through the pipeline, still runs AfterClose exactly once and
    // clears the pipeline's state.
    q.query().close();
    EXPECT_FALSE(p.GetActive());
    EXPECT_EQ(afterClose, 1);
    EXPECT_TRUE(p.GetState().IsEmpty());
}

TEST_F(SmallSet, BookmarkHandlesThatAreNotCachedAreInvalid)
{
    QueryPipe q(db.databasePath(), stringSetsSql);
    TppDBPipeline &p = q.pipeline();
    p.Open();
    p.First();
    p.Next();
    p.Next();
    // From the null first row, two Next calls land on Mid.
    const TppBookmark mid = p.GetBookmark();
    ASSERT_NE(mid, 0);
    EXPECT_TRUE(p.IsValidBookmark(mid));
    p.FreeBookmark(mid);
    p.FreeBookmark(mid); // twice: ignored
    EXPECT_EQ(p.GetBookmarkCacheCount(), 0);

    // 0, freed and never given out: each takes the fallback, counting FTraversalCount records.
    for (TppBookmark invalid : {TppBookmark(0), mid, TppBookmark(9999)}) {
        SCOPED_TRACE(invalid);
        EXPECT_FALSE(p.IsValidBookmark(invalid));
        // From the first record, a traversal count of 3 steps past the null row, Alpha and Mid to
        // reach Zeta, so landing on Zeta shows that the fallback ran and the bookmark was not
        // used.
        p.First();
        p.SetTraversalCount(3);
        p.GotoBookmark(invalid);
        EXPECT_EQ(p.GetFieldAsString(QStringLiteral("string")), QStringLiteral("Zeta"));
    }

    // A bookmark the dataset no longer accepts (the query was read again) takes the fallback too.
    p.First();
    const TppBookmark first = p.GetBookmark();
    // refresh reads the query again, after which the dataset no longer accepts a bookmark taken
    // before it, even though the pipeline's cache still holds the handle.
    q.query().refresh();
    EXPECT_FALSE(p.IsValidBookmark(first));
    // With a count of 1 the fallback lands on Alpha, one record past the first, not on the null
    // row where the bookmark was taken.
    p.SetTraversalCount(1);
    p.GotoBookmark(first);
    EXPECT_EQ(p.GetFieldAsString(QStringLiteral("string")), QStringLiteral("Alpha"));
    p.FreeBookmark(first);

    // Taking and freeing a bookmark per record keeps the cache from growing.
    p.First();
    // Each GetBookmark adds one cache entry and each FreeBookmark removes it, so the count stays
    // at 1 inside the loop.
    while (!p.GetEOF()) {
        const TppBookmark b = p.GetBookmark();
        EXPECT_EQ(p.GetBookmarkCacheCount(), 1);
        p.FreeBookmark(b);
        p.Next();
    }
    EXPECT_EQ(p.GetBookmarkCacheCount(), 0);
}

TEST_F(SmallSet, LocateComparesTheWholeKey)
{
    QueryPipe q(db.databasePath(), stringSetsSql);
    TppDBPipeline &p = q.pipeline();
    p.Open();
    struct Case {
        const char *key;
        TppLocateOptions options;
        bool found;
        const char *at;
    } cases[] = {
        {"Mid", 0, true, "Mid"},
        {"Middle", 0, false, nullptr}, // longer than "Mid": must not match its start
        {"Middle", ploPartialKey, false, nullptr},
        {"Ze", ploPartialKey, true, "Zeta"},
        {"zeta", 0, false, nullptr},
        {"zeta", ploCaseInsensitive, true, "Zeta"},
    };
    // The cases run in turn on one open pipeline; the position is checked only when Locate reports
    // a find.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(p.Locate(QStringLiteral("string"), QString::fromLatin1(c.key), c.options), c.found);
        if (c.found) {
            EXPECT_EQ(p.GetFieldAsString(QStringLiteral("string")), QString::fromLatin1(c.at));
        }
    }
    // An unknown field name makes Locate throw EDataError, unlike the field getters, which give
    // empty values for it.
    EXPECT_THROW(p.Locate(QStringLiteral("nosuch"), QStringLiteral("x"), 0), EDataError);

    // A pipeline without a data source finds nothing and throws nothing.
    TppDBPipeline unbound;
    EXPECT_FALSE(unbound.Locate(QStringLiteral("string"), QStringLiteral("Mid"), 0));
}

TEST(ppDBPipeline, AnOpenPipelineWalkedOnAnotherThreadGivesTheSameRecords)
{
    BundledDatabase bundled;
    ASSERT_TRUE(bundled.Copied());
    QueryPipe q(bundled.Path(), stringSetsSql);
    TppDBPipeline &p = q.pipeline();
    p.Open();

    // The same walk runs first on the test thread and then on a worker. The join comes before the
    // comparison, so the worker's vector is complete and the two threads never move the pipeline
    // at the same time.
    auto walk = [&p] {
        std::vector<Row> rows;
        p.First();
        while (!p.GetEOF()) {
            rows.push_back(current(p));
            p.Next();
        }
        return rows;
    };
    const std::vector<Row> here = walk();
    std::vector<Row> there;
    std::thread worker([&] { there = walk(); });
    worker.join();
    // An empty result would make the two walks equal without proving anything, so rows must have
    // been read.
    ASSERT_FALSE(here.empty());
    EXPECT_EQ(there, here);
}

TEST_F(SmallSet, StringTrimmingAndStreams)
{
    // Mid gets two trailing spaces in the database, so trimming has something to remove.
    db.connection().exec(QStringLiteral("UPDATE fvPrint SET String = 'Mid  ' WHERE String = 'Mid'"));
    QueryPipe q(db.databasePath(), stringSetsSql);
    TppDBPipeline &p = q.pipeline();
    p.Open();
    // Locate takes an int key for the number column; record 3 is Mid.
    ASSERT_TRUE(p.Locate(QStringLiteral("idno"), 3, 0));
    EXPECT_EQ(p.GetFieldValue(QStringLiteral("string")).toString(), QStringLiteral("Mid  "));
    // SetStringTrim is static and affects every pipeline, so it is switched off again at once,
    // before the stream check and before any other test runs.
    TppDBPipeline::SetStringTrim(true);
    EXPECT_EQ(p.GetFieldValue(QStringLiteral("string")).toString(), QStringLiteral("Mid"));
    TppDBPipeline::SetStringTrim(false);

    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    p.GetFieldAsStream(QStringLiteral("string"), buffer);
    // With trimming off, the stream carries the stored text, trailing spaces included.
    EXPECT_EQ(buffer.data(), QByteArray("Mid  "));
}

TEST(ppDBPipeline, EveryFieldKindGivesItsTypeAndValue)
{
    FvDbFixture db;
    // The declared column types select the data types in the cases below: BOOLEAN, INTEGER,
    // BIGINT, REAL, CURRENCY, DATETIME, VARCHAR(10), TEXT and BLOB.
    db.connection().exec(QStringLiteral(
        "CREATE TABLE kinds (b BOOLEAN, i INTEGER, l BIGINT, f REAL, c CURRENCY, d DATETIME, s VARCHAR(10), "
        "m TEXT, x BLOB)"));
    // The BLOB value is bound through the ? as a byte array, so it is stored as given.
    db.connection().exec(QStringLiteral("INSERT INTO kinds VALUES (1, -7, 5000000000, 2.5, 12.34, "
                                        "'2026-03-04 05:06:07', 'short', 'a memo', ?)"),
                         {QByteArray("\x01\x02\x03", 3)});
    QueryPipe q(db.databasePath(), QStringLiteral("select * from kinds"));
    TppDBPipeline &p = q.pipeline();
    p.Open();

    struct Case {
        const char *field;
        TppDataType type;
        QVariant value;
    } cases[] = {
        {"b", dtBoolean, QVariant(true)},
        {"i", dtInteger, QVariant(int32_t(-7))},
        {"l", dtLargeInt, QVariant(qlonglong(5000000000))},
        {"f", dtDouble, QVariant(2.5)},
        {"c", dtCurrency, QVariant(12.34)},
        {"d", dtDateTime, QVariant(QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7)))},
        {"s", dtString, QVariant(QStringLiteral("short"))},
        {"m", dtMemo, QVariant(QStringLiteral("a memo"))},
        {"x", dtBLOB, QVariant()}, // a BLOB has no value of its own; it is read as a picture or stream
    };
    for (const Case &c : cases) {
        const QString name = QString::fromLatin1(c.field);
        SCOPED_TRACE(c.field);
        EXPECT_EQ(p.GetFieldDataType(name), c.type);
        const QVariant value = p.GetFieldValue(name);
        // The type is checked apart from the value, so a number read with the wrong QVariant type
        // fails even if the values compare equal.
        EXPECT_EQ(value.typeId(), c.value.typeId());
        EXPECT_EQ(value, c.value);
        // The BLOB's value is invalid, yet the field is not null, so GetFieldIsNull does not judge
        // by the value GetFieldValue gives.
        EXPECT_FALSE(p.GetFieldIsNull(name));
    }
    // Default fields: BLOB and memo fields cannot be searched or sorted on.
    for (const char *name : {"x", "m"}) {
        EXPECT_FALSE(p.GetFieldForName(QString::fromLatin1(name))->GetSearchable()) << name;
        EXPECT_FALSE(p.GetFieldForName(QString::fromLatin1(name))->GetSortable()) << name;
    }
    EXPECT_TRUE(p.GetFieldForName(QStringLiteral("s"))->GetSearchable());
    EXPECT_EQ(p.GetFieldAsDouble(QStringLiteral("c")), 12.34);
    // The size comes from the VARCHAR(10) declaration.
    EXPECT_EQ(p.GetFieldSize(QStringLiteral("s")), 10);
    EXPECT_EQ(p.GetFieldAlignment(QStringLiteral("c")), taRightJustified);
    // A picture is the dataset's field itself, given only for the BLOB; the string field gives
    // nullptr.
    const plat::db::Field *picture = p.GetFieldAsPicture(QStringLiteral("x"));
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->asBytes(), QByteArray("\x01\x02\x03", 3));
    EXPECT_EQ(p.GetFieldAsPicture(QStringLiteral("s")), nullptr);
    QBuffer blob;
    blob.open(QIODevice::WriteOnly);
    p.GetFieldAsStream(QStringLiteral("x"), blob);
    EXPECT_EQ(blob.data(), QByteArray("\x01\x02\x03", 3));
}

TEST_F(SmallSet, ASourceOrDatasetThatGoesClosesThePipeline)
{
    // The connection, query and source are built by hand, with the query and source held in
    // unique_ptrs, so the test can destroy the query and then the source while the pipeline lives
    // on.
    plat::db::Connection connection;
    connection.open(db.databasePath());
    auto query = std::make_unique<plat::db::Query>(&connection);
    query->setSql({stringSetsSql});
    auto source = std::make_unique<plat::db::DataSource>(query.get());
    TppDBPipeline p;
    int activeChanges = 0;
    // The listener counts PipelineActiveChange events: one for Open and one when the query goes
    // away.
    TppCommunicator listener;
    listener.AddEvent(ppev::PipelineActiveChange);
    listener.SetOnEventNotify([&](TppCommunicator *, TppCommunicator *, int, TppParameterList *) { ++activeChanges; });
    p.AddEventNotify(&listener);
    p.SetDataSource(source.get());
    p.Open();
    EXPECT_EQ(activeChanges, 1);
    ASSERT_GT(p.GetFieldCount(), 0);

    // Destroying the query makes the pipeline drop its dataset and go inactive, while it keeps the
    // source pointer.
    query.reset();
    EXPECT_FALSE(p.GetActive());
    EXPECT_EQ(p.GetDataSet(), nullptr);
    EXPECT_EQ(p.GetDataSource(), source.get());
    EXPECT_EQ(activeChanges, 2);
    EXPECT_TRUE(p.GetFieldIsNull(QStringLiteral("string")));

    // Destroying the source clears the pipeline's pointer to it.
    source.reset();
    EXPECT_EQ(p.GetDataSource(), nullptr);
    p.Open(); // nothing to open: stays inactive, no error
    EXPECT_FALSE(p.GetActive());
    EXPECT_EQ(p.GetBookmark(), 0);
}

TEST_F(SmallSet, EditingPostsThroughTheDatasetAndRunsTheUpdateHook)
{
    plat::db::Connection connection;
    connection.open(db.databasePath());
    // PipeOn joins a TableView dataset to a pipeline on the given connection; the filter leaves
    // only the one lgEnglish row.
    PipeOn<plat::db::TableView> view(connection);
    view.dataset.setTableName(QStringLiteral("fvPrint"));
    view.dataset.setFilter(plat::db::Filter::equals(QStringLiteral("Language"), QStringLiteral("lgEnglish")));
    view.pipeline.Open();

    std::vector<std::pair<TppDBPipeline *, plat::db::Dataset *>> calls;
    // The hook is static and receives the 42 given here on every call; it is cleared at the end so
    // later tests do not reach it.
    TppDBPipeline::RegisterDataSetUpdateHook(
        [&calls](TppDBPipeline *p, plat::db::Dataset *d, int64_t userData) {
            EXPECT_EQ(userData, 42);
            calls.push_back({p, d});
        },
        42);
    view.pipeline.Edit();
    view.pipeline.SetFieldValue(QStringLiteral("string"), QStringLiteral("Changed"));
    view.pipeline.Post();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].first, &view.pipeline);
    EXPECT_EQ(calls[0].second, &view.dataset);
    // The value is read back through the fixture's own connection, which shows that Post wrote to
    // the database and not only to the dataset.
    EXPECT_EQ(db.connection().select(QStringLiteral("select String from fvPrint where Language = 'lgEnglish'")).rows[0][0],
              QVariant(QStringLiteral("Changed")));

    // A value the database refuses arrives as EDataError with its message.
    view.pipeline.Edit();
    view.pipeline.SetFieldValue(QStringLiteral("string"), QString(151, QLatin1Char('x')));
    EXPECT_THROW(view.pipeline.Post(), EDataError);
    // cancel on the dataset drops the refused edit before Delete runs.
    view.dataset.cancel();

    view.pipeline.Delete();
    // Across the refused Post and the Delete, the hook runs once more, bringing the count to 2.
    EXPECT_EQ(calls.size(), 2u);
    TppDBPipeline::RegisterDataSetUpdateHook(nullptr, 0);
    // Deleting the only row in view leaves the pipeline with no records.
    EXPECT_TRUE(view.pipeline.GetState().Contains(ppdaNoRecords));
}
