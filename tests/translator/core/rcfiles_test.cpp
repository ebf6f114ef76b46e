// Writing a language's resource scripts and loading them back into the string database.
#include "support/fvdb_fixture.h"

#include "translator/stRCFiles.h"

#include "platform/db/fvLangSchema.h"
#include "platform/resources/RcFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using plat::db::Connection;
using plat::RcFlavour;

namespace {

// Texts a script must carry through unchanged: quotes, backslashes, commas, line breaks, blanks
// at the ends, an empty text, and Windows-1252 letters (the Ansi flavour holds nothing else).
const std::vector<std::pair<int32_t, QString>> kAnsiTexts = {
    {1, u"100 %"_qs},
    {2, u"Say \"Hello\", then \"Bye\""_qs},
    {3, u"C:\\Reports\\new\\"_qs},
    {4, u"one, two,three"_qs},
    {5, u"first line\r\nsecond line\nthird\rend\ttab"_qs},
    {6, u""_qs},
    {7, u"  padded  "_qs},
    {8, u"Größe € — “quoted” ñ"_qs},
    {43, u"\\\"\\\\\"\"\\"_qs},
};

// Takes a snapshot of every row of every string-set table, so a test can compare the whole store
// before and after an operation.
std::vector<QVariantList> allRows(Connection &connection)
{
    std::vector<QVariantList> rows;
    for (const char *table : plat::db::fvlang::stringSetTables) {
        // The table name leads each row, so equal rows of different tables stay apart. Ordering by
        // rowid makes two snapshots line up row by row, so equal snapshots also mean no row was
        // added or removed.
        const auto result = connection.select(QStringLiteral("SELECT '%1', rowid, * FROM %1 ORDER BY rowid").arg(table));
        for (const auto &row : result.rows)
            rows.emplace_back(row.begin(), row.end());
    }
    return rows;
}

class RCFilesTest : public ::testing::TestWithParam<FvDbFixture::Engine> {
protected:
    void SetUp() override
    {
        FV_REQUIRE_ENGINE(GetParam());
        // English gets rows 1 and 2; the load test later checks that English row 1 still holds "x"
        // after a French load.
        db.addLanguage(u"lgEnglish"_qs, u"eng"_qs, {{1, u"x"_qs}, {2, u"y"_qs}});
        // This is a second connection to the same database file. Loads run through it, while
        // db.connection() takes snapshots and, in the lock case, holds a write transaction against
        // it.
        connection.open(db.databasePath());
    }

    QString file(const QString &name) const { return QDir(out.path()).filePath(name); }
    QByteArray read(const QString &name) const { return plat::readWholeFile(file(name)); }

    void write(const QString &name, const QByteArray &bytes) const
    {
        QFile f(file(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    // Reads one row's text through the fixture's own connection, so it sees what the load
    // committed; it takes the first row and expects one to exist.
    QString stringOf(const QString &language, int32_t idNo, const QString &table = u"fvPrint"_qs)
    {
        return db.connection()
            .select(QStringLiteral("SELECT \"String\" FROM %1 WHERE \"Language\" = ? AND \"IDNo\" = ?").arg(table), {language, idNo})
            .rows.at(0).at(0).toString();
    }

    FvDbFixture db{GetParam()};
    Connection connection;
    QTemporaryDir out;
};

} // namespace

TEST_P(RCFilesTest, GenerateThenLoadRestoresEveryRow)
{
    struct Case {
        RcFlavour flavour;
        std::vector<std::pair<int32_t, QString>> texts;
    };
    // The Unicode case adds row 44, whose letters lie outside Windows-1252 and so fit only the
    // Unicode flavour.
    std::vector<std::pair<int32_t, QString>> unicode = kAnsiTexts;
    unicode.push_back({44, u"Ωμέγα 中文 😀"_qs});
    const Case cases[] = {{RcFlavour::Ansi, kAnsiTexts}, {RcFlavour::Unicode, unicode}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.flavour == RcFlavour::Ansi ? "Ansi" : "Unicode");
        FvDbFixture fresh;
        fresh.addLanguage(u"lgEnglish"_qs, u"eng"_qs, c.texts);
        fresh.addLanguage(u"lgFrench"_qs, u"fra"_qs, c.texts);
        // Marks IDNo 2 of fvIDE as translated in both languages, so the snapshot holds a flag that
        // the round trip must leave as it was.
        fresh.connection().exec(u"UPDATE \"fvIDE\" SET \"Translated\" = TRUE WHERE \"IDNo\" = 2"_qs);
        // Generation and load use their own connection; the fixture's connection only takes
        // snapshots and scrambles the texts.
        Connection work;
        work.open(fresh.databasePath());
        const std::vector<QVariantList> before = allRows(fresh.connection());

        // The language is passed in capitals, yet every set reports all its strings, so the lookup
        // of lgFrench ignores letter case.
        const auto written = GenerateRCFiles(work, u"LGFRENCH"_qs, soString, c.flavour, out.path());
        // There is one result per string set. addLanguage filled each set with every text, hence
        // StringCount equals the case's count.
        ASSERT_EQ(written.size(), 4u);
        for (const auto &w : written) {
            EXPECT_EQ(w.StringCount, static_cast<int32_t>(c.texts.size()));
            EXPECT_TRUE(w.LossyIDNos.isEmpty());
        }
        // Scramble the language, so only a working load can bring the texts back.
        fresh.connection().exec(u"UPDATE \"fvPrint\" SET \"String\" = 'lost' WHERE \"Language\" = 'lgFrench'"_qs);
        fresh.connection().exec(u"UPDATE \"fvScript\" SET \"String\" = 'lost' WHERE \"Language\" = 'lgFrench'"_qs);

        const auto loaded = LoadRCFiles(work, u"lgFrench"_qs, out.path());
        ASSERT_EQ(loaded.size(), 4u);
        EXPECT_EQ(loaded[0].Encoding, c.flavour == RcFlavour::Ansi ? plat::Encoding::Ansi : plat::Encoding::Utf16LE);
        // Every French text of fvPrint was set to 'lost', even the empty text 6, so each entry
        // changes a row: in the Ansi case, 9 entries change 9 rows.
        EXPECT_EQ(loaded[0].EntryCount, static_cast<int32_t>(c.texts.size()));
        EXPECT_EQ(loaded[0].RowsChanged, static_cast<int32_t>(c.texts.size()));
        // The rows match the snapshot in every column of every row. This proves the texts came
        // back exactly, and that the Translated flags and the other language were left as they
        // were.
        EXPECT_TRUE(allRows(fresh.connection()) == before);
    }
}

TEST_P(RCFilesTest, ScriptLayoutOrderAndEmptySet)
{
    db.addStrings(u"fvPrint"_qs, {{u"lgFrench"_qs, 1, u"banana"_qs, {}, false, u"fra"_qs},
                                  {u"lgFrench"_qs, 2, u"Apple"_qs, {}, false, u"fra"_qs},
                                  {u"lgFrench"_qs, 10, u"cherry"_qs, {}, false, u"fra"_qs}});
    db.addStrings(u"fvIDE"_qs, {{u"lgFrench"_qs, 1, u"x"_qs, {}, false, u"fra"_qs}});

    // Entries are numbered 43000 plus IDNo, so IDNo 10 becomes 43010. Each has one leading space
    // and its text in quotes, lines end in CRLF, and no line break follows the closing brace;
    // ordered by text, Apple comes first.
    GenerateRCFile(connection, u"fvPrint"_qs, u"lgFrench"_qs, soString, RcFlavour::Ansi, file(u"byString.rc"_qs));
    EXPECT_EQ(read(u"byString.rc"_qs),
              QByteArray("STRINGTABLE\r\n{\r\n 43002, \"Apple\"\r\n 43001, \"banana\"\r\n 43010, \"cherry\"\r\n}"));
    // Ordered by identifier, the same rows follow IDNo 1, 2, 10.
    GenerateRCFile(connection, u"fvPrint"_qs, u"lgFrench"_qs, soIDNo, RcFlavour::Ansi, file(u"byId.rc"_qs));
    EXPECT_EQ(read(u"byId.rc"_qs),
              QByteArray("STRINGTABLE\r\n{\r\n 43001, \"banana\"\r\n 43002, \"Apple\"\r\n 43010, \"cherry\"\r\n}"));

    // A set with no rows of the language still gets its file.
    GenerateRCFiles(connection, u"lgFrench"_qs, soIDNo, RcFlavour::Unicode, out.path());
    // fvQuery holds no French row, yet it still gets a file: a UTF-16LE byte-order mark in front
    // of an empty table.
    EXPECT_EQ(read(u"fvQuery.rc"_qs), plat::encode(u"\uFEFFSTRINGTABLE\r\n{\r\n}"_qs, plat::Encoding::Utf16LE).bytes);
    // fvPrint.rc from the same run starts with that mark and the first letter of STRINGTABLE in
    // UTF-16LE.
    EXPECT_TRUE(read(u"fvPrint.rc"_qs).startsWith(QByteArray("\xFF\xFE\x53\x00", 4)));
}

TEST_P(RCFilesTest, AnsiReportsStringsThatLostCharacters)
{
    // Row 1 is Greek, which Windows-1252 cannot hold. Row 2 is plain ASCII and the é of row 3 is
    // in the code page, so only IDNo 1 is reported.
    db.addLanguage(u"lgGreek"_qs, u"ell"_qs, {{1, u"Κλείσιμο"_qs}, {2, u"Print"_qs}, {3, u"é"_qs}});
    const auto written = GenerateRCFiles(connection, u"lgGreek"_qs, soIDNo, RcFlavour::Ansi, out.path());
    EXPECT_EQ(written[0].LossyIDNos, (QList<int32_t>{1}));
    // Each of the eight Greek letters becomes one question mark in the written text.
    EXPECT_TRUE(read(u"fvPrint.rc"_qs).contains(" 43001, \"????????\"\r\n"));
    // The same rows written as Unicode lose nothing; these files overwrite the Ansi ones in the
    // folder.
    EXPECT_TRUE(GenerateRCFiles(connection, u"lgGreek"_qs, soIDNo, RcFlavour::Unicode, out.path())[0].LossyIDNos.isEmpty());
}

TEST_P(RCFilesTest, GenerationErrorsWriteNothing)
{
    // An unknown language fails before any file exists, so the folder is still empty afterwards.
    EXPECT_THROW(GenerateRCFiles(connection, u"lgKlingon"_qs, soIDNo, RcFlavour::Ansi, out.path()), ERCFileError);
    EXPECT_TRUE(QDir(out.path()).isEmpty());

    // A folder that does not exist: the error names the file.
    try {
        // The target is a path inside the temporary folder that was never created; fvPrint.rc is
        // the first set's file and the one the error must name.
        GenerateRCFiles(connection, u"lgEnglish"_qs, soIDNo, RcFlavour::Ansi, file(u"missing"_qs));
        ADD_FAILURE() << "written";
    } catch (const ERCFileError &e) {
        EXPECT_TRUE(e.Message().contains(u"fvPrint.rc"_qs)) << e.Message().toStdString();
    }
}

// A load is all or nothing: whatever fails, no row of any script changes and the error names
// the file and says so.
TEST_P(RCFilesTest, AFailedLoadStoresNothing)
{
    db.addLanguage(u"lgFrench"_qs, u"fra"_qs, {{1, u"a"_qs}, {2, u"b"_qs}, {3, u"c"_qs}});
    // A valid script that changes rows 1 and 3. As fvPrint.rc, its changes must also be absent
    // when fvIDE.rc fails in the same load.
    const QByteArray good = "STRINGTABLE\r\n{\r\n 43001, \"one\"\r\n 43003, \"three\"\r\n}";
    struct Case {
        const char *what;
        QByteArray script; // fvIDE.rc; fvPrint.rc before it is good
        const char *messagePart;
        bool lockDatabase = false;
    };
    // 151 characters pass the parser, so this case fails only in the database, not while the
    // script is read.
    const QByteArray tooLong = QByteArray(151, 'x');
    const Case cases[] = {
        {"text longer than the column", "{\r\n 43001, \"one\"\r\n 43002, \"" + tooLong + "\"\r\n}",
         "fvIDE.rc: entry 43002: CHECK constraint failed"},
        {"identifier that is no number", "{\r\n 43001, \"one\"\r\n 4x002, \"two\"\r\n}", "fvIDE.rc: line 3"},
        {"quote inside a text", "{\r\n 43001, \"He said \"hi\" there\"\r\n}", "fvIDE.rc: line 2, column 19"},
        {"database locked by another program", good, "database is locked", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        write(u"fvPrint.rc"_qs, good);
        write(u"fvIDE.rc"_qs, c.script);
        const std::vector<QVariantList> before = allRows(db.connection());
        // The UPDATE sets each French fvIDE text to itself, so nothing changes. It does leave the
        // fixture's connection holding a write transaction on those rows.
        if (c.lockDatabase) {
            db.connection().beginTransaction(); // another program writes the rows the load wants
            db.connection().exec(u"UPDATE \"fvIDE\" SET \"String\" = \"String\" WHERE \"Language\" = 'lgFrench'"_qs);
        }
        // A short busy timeout lets the load on the other connection give up and report the lock
        // instead of waiting.
        connection.setBusyTimeout(50);
        try {
            LoadRCFiles(connection, u"lgFrench"_qs, out.path());
            ADD_FAILURE() << "loaded";
        } catch (const ERCFileError &e) {
            EXPECT_TRUE(e.Message().contains(QString::fromLatin1(c.messagePart))) << e.Message().toStdString();
            EXPECT_TRUE(e.Message().contains(u"fvIDE.rc"_qs)) << e.Message().toStdString();
            EXPECT_TRUE(e.Message().endsWith(u"Nothing was stored."_qs)) << e.Message().toStdString();
        }
        // Ends the lock case's transaction, so the snapshot below is read on a free database and
        // the next case starts unlocked.
        db.connection().rollback();
        // A failed load must not leave its own connection inside a transaction.
        EXPECT_FALSE(connection.inTransaction());
        EXPECT_TRUE(allRows(db.connection()) == before);
    }
}

TEST_P(RCFilesTest, LoadTouchesOnlyExistingRowsOfTheLanguage)
{
    // French gets row 5, in fvPrint only.
    db.addLanguage(u"lgFrench"_qs, u"fra"_qs, {{5, u"cinq"_qs}}, {u"fvPrint"_qs});
    db.connection().exec(u"UPDATE \"fvPrint\" SET \"Translated\" = TRUE WHERE \"IDNo\" = 5"_qs);
    // UTF-8 with its mark; a comma inside the text; an identifier the set does not hold.
    write(u"fvPrint.rc"_qs, "\xEF\xBB\xBFSTRINGTABLE\r\n{\r\n 43005, \"Cinq, \xC3\xA9t\xC3\xA9\"\r\n 43099, \"none\"\r\n}");
    const TstRCFileLoaded loaded = LoadFromRC(connection, u"fvPrint"_qs, u"lgFrench"_qs, file(u"fvPrint.rc"_qs));
    EXPECT_EQ(loaded.Encoding, plat::Encoding::Utf8);
    // Both entries are counted. But 43099 names IDNo 99, which has no row, so only one row changes
    // and none is added.
    EXPECT_EQ(loaded.EntryCount, 2);
    EXPECT_EQ(loaded.RowsChanged, 1);
    EXPECT_EQ(stringOf(u"lgFrench"_qs, 5), u"Cinq, été"_qs);
    // Counts either a new row 99 or row 5 having lost its translated flag; neither may exist.
    EXPECT_EQ(db.connection().select(u"SELECT count(*) FROM \"fvPrint\" WHERE \"IDNo\" = 99 OR \"Translated\" = FALSE AND \"IDNo\" = 5"_qs)
                  .rows.at(0).at(0).toInt(), 0);
    EXPECT_EQ(stringOf(u"lgEnglish"_qs, 1), u"x"_qs);
    // Loaded again, the script changes nothing and says so.
    EXPECT_EQ(LoadFromRC(connection, u"fvPrint"_qs, u"lgFrench"_qs, file(u"fvPrint.rc"_qs)).RowsChanged, 0);

    // Absent scripts are skipped and said; a folder without any script is an error.
    write(u"fvPrint.rc"_qs, "STRINGTABLE\r\n{\r\n 43005, \"five\"\r\n}");
    // Only fvPrint.rc is in the folder now, yet one result comes back per set, with fvPrint first
    // and fvIDE second.
    const auto loadedSets = LoadRCFiles(connection, u"lgFrench"_qs, out.path());
    ASSERT_EQ(loadedSets.size(), 4u);
    EXPECT_TRUE(loadedSets[0].Found);
    EXPECT_FALSE(loadedSets[1].Found);
    EXPECT_TRUE(loadedSets[1].FileName.endsWith(u"fvIDE.rc"_qs));
    EXPECT_EQ(stringOf(u"lgFrench"_qs, 5), u"five"_qs);
    QTemporaryDir none;
    // An empty folder holds none of the scripts, which is an error rather than four skipped sets.
    EXPECT_THROW(LoadRCFiles(connection, u"lgFrench"_qs, none.path()), ERCFileError);
}

// Runs each test of the suite once for every engine that FvDbFixture::engines() lists, naming each
// run with engineName.
INSTANTIATE_TEST_SUITE_P(Engines, RCFilesTest, ::testing::ValuesIn(FvDbFixture::engines()), FvDbFixture::engineName);
