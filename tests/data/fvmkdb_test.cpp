// The database builder: what the bundled database holds, and that it never overwrites one.
#include "platform/db/dbConnection.h"
#include "platform/db/fvLangSchema.h"
#include "platform/db/fvLangSource.h"
#include "support/fvdb_fixture.h"
#include "translator/stScreenShotSource.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <set>

using namespace plat::db;

// gtest looks for a PrintTo overload when it prints the values of a failed expectation; this one
// shows a QString as quoted UTF-8 text instead of an opaque object dump.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace {

// The source tree's data folder. The builder reads it, and the tests read the same files to say
// what the built database must hold.
const QString dataDir = QStringLiteral(FV_SOURCE_DIR "/data");

// Runs fvmkdb over the shipped data folder into target and returns its exit code. It returns -1
// when the process crashes or does not finish within 60 seconds. Its standard error is dropped.
int runBuilder(const QString &target)
{
    QProcess builder;
    builder.start(QStringLiteral(FV_BINARY_DIR "/bin/fvmkdb"), {dataDir, target});
    // waitForFinished is false both on a timeout and when the program cannot be started, so both
    // come out as -1.
    if (!builder.waitForFinished(60000))
        return -1;
    return builder.exitStatus() == QProcess::NormalExit ? builder.exitCode() : -1;
}

// First column of the first row of a query, for the single-value queries (counts, one text) these
// tests ask. It assumes the query yields at least one row.
QVariant scalar(Connection &connection, const QString &sql, const QVariantList &params = {})
{
    return connection.select(sql, params).rows.at(0).at(0);
}

} // namespace

TEST(Fvmkdb, BuildsEveryLanguageWithItsTranslationOrTheEnglishTexts)
{
    QTemporaryDir dir;
    // The Databases folder does not exist yet, so this also checks that the builder makes the
    // missing folders of its target.
    const QString path = dir.path() + QStringLiteral("/Databases/fvLang.mdb");
    ASSERT_EQ(runBuilder(path), 0);
    Connection db;
    db.open(path);
    // WAL mode is stored in the database file itself, so a fresh connection still reports it, as
    // the lower-case name "wal".
    EXPECT_EQ(scalar(db, QStringLiteral("PRAGMA journal_mode")).toString(), QStringLiteral("wal"));

    const auto languages = fvlang::readLanguageSource(dataDir + QStringLiteral("/languages.tsv"));
    // languages.tsv lists 13 languages; 11 of them have translations and 2 do not, as checked
    // after the loop.
    ASSERT_EQ(languages.size(), 13u);
    int translatedLanguages = 0;
    for (const char *table : fvlang::stringSetTables) {
        const QString name = QString::fromLatin1(table);
        const auto english = fvlang::readStringSource(dataDir + QLatin1Char('/') + name + QStringLiteral(".tsv"));
        EXPECT_GE(english.size(), 50u) << table;
        // Reset for each table, so after the loop it holds the count for the last table only.
        translatedLanguages = 0;
        for (const fvlang::SourceLanguage &language : languages) {
            const QString translation = QStringLiteral("%1/translations/%2/%3.tsv").arg(dataDir, language.extension, name);
            const bool translated = QFile::exists(translation);
            translatedLanguages += translated ? 1 : 0;
            // A language with no translation file for this set must carry the English texts under
            // its own name.
            const auto strings = translated ? fvlang::readStringSource(translation) : english;
            const StatementResult rows = db.select(
                QStringLiteral("SELECT IDNo, String, Translated, ScreenShot, Extension FROM %1 WHERE Language = ? "
                               "ORDER BY IDNo").arg(quoteIdentifier(name)),
                {language.name});
            // Every language has exactly as many rows as English. A translation can neither add
            // nor drop a string number.
            ASSERT_EQ(rows.rows.size(), english.size()) << table << " " << qPrintable(language.name);
            // operator[] inserts an empty text for a number the source lacks, so a row with no
            // source text fails the comparison below rather than crashing.
            std::map<int32_t, QString> texts;
            for (const fvlang::SourceString &s : strings)
                texts[s.idNo] = s.text;
            for (const ResultRow &row : rows.rows) {
                EXPECT_EQ(row[1].toString(), texts[row[0].toInt()]) << table << " " << row[0].toInt();
                EXPECT_EQ(row[2].toInt(), translated ? 1 : 0);
                EXPECT_EQ(row[4].toString(), language.extension);
            }
        }
        // The table name is not quoted here, unlike the select above; no row may be stored under
        // the language name lgDefault.
        EXPECT_EQ(scalar(db, QStringLiteral("SELECT count(*) FROM %1 WHERE Language = 'lgDefault'").arg(name)).toInt(), 0);
    }
    // English and Custom are copies of the English texts; every other bundled language ships translated.
    EXPECT_EQ(translatedLanguages, 11);
    // The screenshot places become the rows of fvScreenShot, and mark their Print strings.
    const auto places = stReadScreenShotSource(dataDir + QStringLiteral("/fvScreenShot.tsv"));
    // A set of numbers, because several places may point at one string. The row count below uses
    // places.size(), which counts such repeats.
    std::set<int32_t> placed;
    for (const TstScreenShotPlace &p : places)
        placed.insert(p.StringIDNo);
    EXPECT_EQ(scalar(db, QStringLiteral("SELECT count(*) FROM fvScreenShot")).toInt(), qsizetype(places.size()));
    const StatementResult marked = db.select(QStringLiteral(
        "SELECT DISTINCT IDNo FROM fvPrint WHERE ScreenShot ORDER BY IDNo"));
    std::set<int32_t> markedIds;
    for (const ResultRow &row : marked.rows)
        markedIds.insert(row[0].toInt());
    // Exactly the placed strings are marked, no more and no fewer.
    EXPECT_EQ(markedIds, placed);
    // Screenshots belong to the Print set only; no other set may carry the mark.
    for (const char *table : {"fvIDE", "fvQuery", "fvScript"})
        EXPECT_EQ(scalar(db, QStringLiteral("SELECT count(*) FROM %1 WHERE ScreenShot").arg(QLatin1String(table))).toInt(), 0)
            << table;

    // A few library texts, copied exactly (blanks, quotes and accelerators included).
    struct Case { int id; const char *text; };
    // Each case has a trap for a careless copy: the double blank after the period, the single
    // quotes, the angle brackets, the '#' and the '&' accelerator.
    for (const Case &c : {Case{1, "100 %"}, Case{11, "Enter page numbers and/or page ranges separated by commas.  For example, 1,3,5-12."},
                          Case{1096, "PrinterName = 'Screen', is a valid option for preview, but not printing"},
                          Case{1069, "<FindText>"}, Case{1099, "Copy #"}, Case{20, "Pa&ges"}}) {
        // Read in English, whose texts come straight from fvPrint.tsv.
        EXPECT_EQ(scalar(db, QStringLiteral("SELECT String FROM fvPrint WHERE Language = 'lgEnglish' AND IDNo = ?"), {c.id})
                      .toString(),
                  QString::fromUtf8(c.text));
    }
    // The library's table holds 190 texts in 1..100 and 1000..1099; the rest are ours.
    EXPECT_EQ(scalar(db, QStringLiteral("SELECT count(*) FROM fvPrint WHERE Language = 'lgEnglish' AND "
                                        "(IDNo BETWEEN 1 AND 100 OR IDNo BETWEEN 1000 AND 1099)")).toInt(),
              190);
    // Numbers outside the library's two ranges; the Custom language must have a non-empty text for
    // each of them.
    for (int id : {187, 188, 189, 190, 191, 192, 193, 194, 195, 284, 300, 301, 415, 459, 691, 1100, 2000, 2001, 2002, 2003, 2004})
        EXPECT_FALSE(scalar(db, QStringLiteral("SELECT String FROM fvPrint WHERE Language = 'lgCustom' AND IDNo = ?"), {id})
                         .toString().isEmpty()) << id;
    // Custom rows carry the extension cst.
    EXPECT_EQ(scalar(db, QStringLiteral("SELECT Extension FROM fvIDE WHERE Language = 'lgCustom' LIMIT 1")).toString(),
              QStringLiteral("cst"));

    // Each language's spelling dictionary as languages.tsv names it, and the shipped word lists.
    for (const fvlang::SourceLanguage &language : languages)
        EXPECT_EQ(scalar(db, QStringLiteral("SELECT Dictionary FROM fvDictionary WHERE Language = ?"), {language.name}).toString(),
                  language.dictionary)
            << qPrintable(language.name);
    // The German word list must arrive whole: the same number of words as the source file, and the
    // first word's comment unchanged.
    const auto german = fvlang::readWordListSource(dataDir + QStringLiteral("/wordlists/deu.tsv"));
    ASSERT_FALSE(german.empty());
    EXPECT_EQ(scalar(db, QStringLiteral("SELECT count(*) FROM fvWordList WHERE Language = 'lgGerman'")).toInt(), qsizetype(german.size()));
    EXPECT_EQ(scalar(db, QStringLiteral("SELECT Comment FROM fvWordList WHERE Language = 'lgGerman' AND Word = ?"), {german.front().word})
                  .toString(),
              german.front().comment);
}

TEST(Fvmkdb, NeverOverwritesAnExistingDatabase)
{
    QTemporaryDir dir;
    // This target sits directly in the temporary folder, with no folders to make.
    const QString path = dir.path() + QStringLiteral("/fvLang.mdb");
    ASSERT_EQ(runBuilder(path), 0);
    {
        Connection db;
        db.open(path);
        // A hand edit that an overwrite would wipe out.
        db.exec(QStringLiteral("UPDATE fvPrint SET String = 'mine' WHERE Language = 'lgGerman' AND IDNo = 1"));
    }
    // Exit code 2 means the target already exists; the edit below must survive it.
    EXPECT_EQ(runBuilder(path), 2);
    Connection db;
    db.open(path);
    EXPECT_EQ(scalar(db, QStringLiteral("SELECT String FROM fvPrint WHERE Language = 'lgGerman' AND IDNo = 1")).toString(),
              QStringLiteral("mine"));
    // The refused run leaves no working file beside the target.
    EXPECT_FALSE(QFile::exists(path + QStringLiteral(".building")));
}

// A team builds its database on the server: the same rows as the file, and a second build
// leaves the first alone.
TEST(Fvmkdb, BuildsOnAServerAsInAFileAndNeverOverwrites)
{
    // Skipped unless the tests run against PostgreSQL.
    FV_REQUIRE_ENGINE(FvDbFixture::Engine::PostgreSQL);
    FvServerSchema server;
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/fvLang.mdb");
    ASSERT_EQ(runBuilder(path), 0);
    // The builder takes a server setting in place of a file path.
    ASSERT_EQ(runBuilder(server.setting()), 0);
    Connection file;
    file.open(path);
    Connection db;
    db.open(server.setting());
    // A cheap fingerprint of each table: row count, number of languages and total text length. The
    // double-quoted identifiers work in both SQLite and PostgreSQL, so the same SQL runs on both.
    const QString rows = QStringLiteral("SELECT count(*), count(DISTINCT \"Language\"), sum(length(\"String\")) FROM %1");
    for (const char *table : fvlang::stringSetTables) {
        const QString sql = rows.arg(quoteIdentifier(QString::fromLatin1(table)));
        EXPECT_EQ(db.select(sql).rows.at(0), file.select(sql).rows.at(0)) << table;
    }
    // The same proof as for a file: a hand edit that a second build must not touch.
    db.exec(QStringLiteral("UPDATE \"fvPrint\" SET \"String\" = 'mine' WHERE \"Language\" = 'lgGerman' AND \"IDNo\" = 1"));
    EXPECT_EQ(runBuilder(server.setting()), 2);
    EXPECT_EQ(scalar(db, QStringLiteral("SELECT \"String\" FROM \"fvPrint\" WHERE \"Language\" = 'lgGerman' AND \"IDNo\" = 1"))
                  .toString(),
              QStringLiteral("mine"));
}

namespace {

// A small data folder: English and German, two strings per set, German translated.
class SmallData {
public:
    // Two languages and two strings per set. Each set's file starts with a comment line, which the
    // reader must skip.
    SmallData()
    {
        write(QStringLiteral("languages.tsv"), "lgEnglish\teng\nlgGerman\tdeu\n");
        for (const char *table : fvlang::stringSetTables) {
            const QString name = QString::fromLatin1(table);
            write(name + QStringLiteral(".tsv"), "# English\n1\tClose\n2\tPrint\n");
            // The literal is split so that the letters after the hex escape are not read as more
            // hex digits.
            write(QStringLiteral("translations/deu/") + name + QStringLiteral(".tsv"), "# German\n1\tSchlie\xc3\x9f" "en\n2\tDrucken\n");
        }
    }
    // Writes or replaces a file under the data folder and makes its parent folders first. A failed
    // open ends only this call, through gtest's fatal assertion, and marks the test failed.
    void write(const QString &name, const QByteArray &content)
    {
        const QString path = dir.filePath(name);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
    }
    QString path() const { return dir.path(); }

private:
    // Removed with its contents when the SmallData goes away.
    QTemporaryDir dir;
};

// exitCode stays -1 and err stays empty when the builder does not finish in time.
struct BuilderRun {
    int exitCode = -1;
    QString err;
};

// Like runBuilder, but over any data folder, and it keeps standard error so that tests can check
// the builder's message.
BuilderRun runBuilderOn(const QString &data, const QString &target)
{
    QProcess builder;
    builder.start(QStringLiteral(FV_BINARY_DIR "/bin/fvmkdb"), {data, target});
    BuilderRun run;
    // A run that times out is returned as it was made: -1 and no text.
    if (!builder.waitForFinished(60000))
        return run;
    run.exitCode = builder.exitStatus() == QProcess::NormalExit ? builder.exitCode() : -1;
    run.err = QString::fromUtf8(builder.readAllStandardError());
    return run;
}

} // namespace

TEST(Fvmkdb, ATranslationTakesTheEnglishNumbersAndIsMarkedTranslated)
{
    SmallData data;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("fvLang.mdb"));
    const BuilderRun run = runBuilderOn(data.path(), path);
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    Connection db;
    db.open(path);
    const StatementResult rows =
        db.select(QStringLiteral("SELECT Language, IDNo, String, Translated FROM fvQuery ORDER BY Language, IDNo"));
    // Two languages times two strings.
    ASSERT_EQ(rows.rows.size(), 4u);
    const QStringList expected{QStringLiteral("lgEnglish|1|Close|0"), QStringLiteral("lgEnglish|2|Print|0"),
                               QStringLiteral("lgGerman|1|Schlie\u00dfen|1"), QStringLiteral("lgGerman|2|Drucken|1")};
    // Each row is joined as text with '|', so a whole row is compared at once. Translated is 0 for
    // English and 1 for German, whose numbers are those of the English file.
    for (size_t i = 0; i < rows.rows.size(); ++i) {
        QStringList values;
        for (const QVariant &value : rows.rows[i])
            values << value.toString();
        EXPECT_EQ(values.join(u'|'), expected[static_cast<qsizetype>(i)]);
    }
}

// Each place of fvScreenShot.tsv is a row of fvScreenShot, and its string is marked as having
// a screenshot in every language of the Print set, and in no other set.
TEST(Fvmkdb, ScreenShotPlacesBecomeRowsAndMarkTheirPrintStrings)
{
    SmallData data;
    // Fields after the bitmap name: string number 2, left 5, top 6, then width 70 and height 20.
    // The select below asks for Height before Width, so it expects 20 and then 70.
    data.write(QStringLiteral("fvScreenShot.tsv"), "# places\nppPrintDialog\t2\t5\t6\t70\t20\tQPushButton btnOK\tPrint\n");
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("fvLang.mdb"));
    const BuilderRun run = runBuilderOn(data.path(), path);
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    Connection db;
    db.open(path);
    const StatementResult rows = db.select(QStringLiteral("SELECT BitmapFileName, StringIDNo, Left, Top, Height, Width FROM fvScreenShot"));
    ASSERT_EQ(rows.rows.size(), 1u);
    EXPECT_EQ(rows.rows[0], (ResultRow{QStringLiteral("ppPrintDialog"), 2, 5, 6, 20, 70}));
    // One string of Language:IDNo:ScreenShot entries. It is ordered by the inner subquery so that
    // the expected text is stable.
    const QString flags = QStringLiteral("SELECT group_concat(Language || ':' || IDNo || ':' || ScreenShot, ' ') FROM "
                                         "(SELECT * FROM %1 ORDER BY Language, IDNo)");
    // Only string 2, the placed one, is marked, and in both languages.
    EXPECT_EQ(scalar(db, flags.arg(QStringLiteral("fvPrint"))).toString(),
              QStringLiteral("lgEnglish:1:0 lgEnglish:2:1 lgGerman:1:0 lgGerman:2:1"));
    // The fvIDE set has the same numbers, yet nothing is marked there.
    EXPECT_EQ(scalar(db, flags.arg(QStringLiteral("fvIDE"))).toString(),
              QStringLiteral("lgEnglish:1:0 lgEnglish:2:0 lgGerman:1:0 lgGerman:2:0"));

    // A place of a string the Print set does not have, or a malformed one, stops the build.
    for (const auto &[content, message] :
         {std::pair{"ppPrintDialog\t9\t5\t6\t70\t20\tQLabel\tx\n", "fvScreenShot.tsv: string number 9 (on ppPrintDialog) is not in fvPrint.tsv"},
          std::pair{"ppPrintDialog\t2\t5\t6\n", "fvScreenShot.tsv:1: expected 8 fields"}}) {
        SCOPED_TRACE(message);
        data.write(QStringLiteral("fvScreenShot.tsv"), content);
        const QString faulty = dir.filePath(QStringLiteral("faulty.mdb"));
        const BuilderRun refused = runBuilderOn(data.path(), faulty);
        EXPECT_EQ(refused.exitCode, 1);
        EXPECT_TRUE(refused.err.contains(QString::fromLatin1(message))) << refused.err.toStdString();
        // A refused build leaves no database at its target.
        EXPECT_FALSE(QFile::exists(faulty));
    }
}

// A faulty translation stops the build with the file and the line, and leaves no database: a
// shipped language never shows English for a string the translator lost or misnumbered.
TEST(Fvmkdb, AFaultyTranslationIsNamedWithItsFileAndLine)
{
    struct Case {
        const char *name;
        const char *file;    // under the data folder
        QByteArray content;  // empty: the file is removed
        const char *message; // what the builder says
    };
    const Case cases[] = {
        {"missing number", "translations/deu/fvIDE.tsv", "# German\n1\tSchlie\xc3\x9f" "en\n",
         "translations/deu/fvIDE.tsv: string number 2 (fvIDE.tsv:3) has no translation"},
        {"extra number", "translations/deu/fvIDE.tsv", "1\tA\n2\tB\n3\tC\n",
         "translations/deu/fvIDE.tsv:3: string number 3 is not in fvIDE.tsv"},
        {"number given twice", "translations/deu/fvScript.tsv", "1\tA\n2\tB\n1\tC\n",
         "translations/deu/fvScript.tsv:3: string number 1 is given twice (first on line 1)"},
        {"empty text", "translations/deu/fvPrint.tsv", "1\tA\n2\t\n",
         "translations/deu/fvPrint.tsv:2: string number 2 has no text"},
        {"bad escape", "translations/deu/fvPrint.tsv", "1\tA\\x\n2\tB\n", "translations/deu/fvPrint.tsv:1: expected \\\\"},
        {"set missing", "translations/deu/fvQuery.tsv", {}, "translations/deu/fvQuery.tsv: the translation of the set is missing"},
        {"unknown extension", "translations/xyz/fvPrint.tsv", "1\tA\n2\tB\n",
         "translations/xyz: no language of languages.tsv has the extension xyz"},
        {"word list of no language", "wordlists/xyz.tsv", "Wort\ta name\n",
         "wordlists/xyz.tsv: no language of languages.tsv has the extension xyz"},
        {"word list entry without reason", "wordlists/deu.tsv", "# why\nWort\t\n",
         "wordlists/deu.tsv:2: Wort needs a reason after the tab"},
    };
    // Each case starts from a fresh SmallData, so only its own fault is present.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SmallData data;
        // The "set missing" case has empty content, so the German file of that set is deleted
        // instead of written.
        if (c.content.isEmpty())
            ASSERT_TRUE(QFile::remove(data.path() + QLatin1Char('/') + QString::fromLatin1(c.file)));
        else
            data.write(QString::fromLatin1(c.file), c.content);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("fvLang.mdb"));
        const BuilderRun run = runBuilderOn(data.path(), path);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_TRUE(run.err.contains(QString::fromLatin1(c.message))) << run.err.toStdString();
        EXPECT_FALSE(QFile::exists(path));
    }
}

// A build that fails leaves nothing it made: a data folder at fault is found before anything
// is created, and a build the database refuses midway (a text longer than its column) takes
// away its half-built file, the folders made for it, or the server database it created. What
// it did not make stays: a file of another build beside the target.
TEST(Fvmkdb, AFailedBuildLeavesNothingItMade)
{
    // The German fvScript file has a valid first string and a second string of 151 characters. It
    // passes every data-folder check, and only the database's CHECK constraint rejects it, midway
    // through the build.
    const QByteArray tooLong = QByteArray("1\tSchlie\xc3\x9f" "en\n2\t") + QByteArray(151, 'x') + '\n';
    struct Case {
        const char *what;
        const char *file; // under the data folder
        QByteArray content;
        const char *message;
    };
    const Case cases[] = {
        {"a faulty data folder", "translations/deu/fvIDE.tsv", "1\tA\n", "has no translation"},
        {"a text the database refuses", "translations/deu/fvScript.tsv", tooLong, "CHECK constraint failed"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        SmallData data;
        data.write(QString::fromLatin1(c.file), c.content);
        QTemporaryDir dir;
        // A file that belongs to another build, at the very name of this build's working file. The
        // builder must neither use it nor remove it.
        QFile other(dir.filePath(QStringLiteral("fvLang.mdb.building")));
        ASSERT_TRUE(other.open(QIODevice::WriteOnly));
        other.write("another build's");
        other.close();
        // The second target needs the folders new/Databases, which the build makes and must take
        // away again on failure.
        for (const QString &target : {dir.filePath(QStringLiteral("fvLang.mdb")), dir.filePath(QStringLiteral("new/Databases/fvLang.mdb"))}) {
            const BuilderRun run = runBuilderOn(data.path(), target);
            EXPECT_EQ(run.exitCode, 1);
            EXPECT_TRUE(run.err.contains(QString::fromLatin1(c.message))) << run.err.toStdString();
            // Hidden entries are listed too, so any leftover of the build would show up here. Only
            // the other build's file may remain.
            EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).join(u' '),
                      QStringLiteral("fvLang.mdb.building"));
            // The other build's file must still hold its original bytes, not just still exist.
            ASSERT_TRUE(other.open(QIODevice::ReadOnly));
            EXPECT_EQ(other.readAll(), QByteArray("another build's"));
            other.close();
        }
    }
}

TEST(Fvmkdb, AFailedBuildOnAServerRemovesTheDatabaseItCreatedOnly)
{
    FV_REQUIRE_ENGINE(FvDbFixture::Engine::PostgreSQL);
    // The test run's server setting. The dbname appended below replaces the database it names.
    const QString server = qEnvironmentVariable("FV_PG_SETTING");
    Connection admin;
    admin.open(server);
    // Counts the databases on the server with that name, 0 or 1.
    const auto databases = [&](const QString &name) {
        return scalar(admin, QStringLiteral("SELECT count(*) FROM pg_database WHERE datname = ?"), {name}).toLongLong();
    };
    const QByteArray tooLong = QByteArray("1\tSchlie\xc3\x9f" "en\n2\t") + QByteArray(151, 'x') + '\n';
    struct Case {
        const char *what;
        const char *file;
        QByteArray content;
        bool givenEmpty; // the administrator made the empty database beforehand
    };
    const Case cases[] = {
        {"a faulty data folder", "translations/deu/fvIDE.tsv", "1\tA\n", false},
        {"a text the database refuses", "translations/deu/fvScript.tsv", tooLong, false},
        {"a text the database refuses, in a database given", "translations/deu/fvScript.tsv", tooLong, true},
    };
    // With the process id, it makes each case's database name unique, so runs and cases never
    // share a database.
    int serial = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        SmallData data;
        data.write(QString::fromLatin1(c.file), c.content);
        const QString name = QStringLiteral("fvmk_failed_%1_%2").arg(QCoreApplication::applicationPid()).arg(++serial);
        // The empty database is created beforehand, so the build finds it instead of creating it.
        if (c.givenEmpty)
            admin.exec(QStringLiteral("CREATE DATABASE %1").arg(name));
        const BuilderRun run = runBuilderOn(data.path(), server + QStringLiteral(" dbname=") + name);
        EXPECT_EQ(run.exitCode, 1) << run.err.toStdString();
        // A database the build created is dropped on failure. A database given to the build stays.
        EXPECT_EQ(databases(name), c.givenEmpty ? 1 : 0);
        if (c.givenEmpty) {
            {
                Connection given;
                given.open(server + QStringLiteral(" dbname=") + name);
                EXPECT_FALSE(given.hasTable(QStringLiteral("fvPrint")));
            }
            admin.exec(QStringLiteral("DROP DATABASE %1").arg(name));
        }
    }
}

namespace {

// Runs the build's database step over `data` for `database`; its output.
QString runDatabaseStep(const QString &data, const QString &database)
{
    // Runs make_database.cmake in CMake's script mode (-P) with the builder, data folder and
    // target passed as -D variables. The LSan suppressions file is passed too.
    QProcess cmake;
    cmake.start(QStringLiteral("cmake"), {QStringLiteral("-DBUILDER=" FV_BINARY_DIR "/bin/fvmkdb"), QStringLiteral("-DDATA_DIR=") + data,
                                          QStringLiteral("-DDATABASE=") + database,
                                          QStringLiteral("-DLSAN_SUPPRESSIONS=" FV_SOURCE_DIR "/scripts/lsan.supp"),
                                          QStringLiteral("-P"), QStringLiteral(FV_SOURCE_DIR "/data/make_database.cmake")});
    // EXPECT rather than ASSERT, so a failed step still returns its output for the checks in the
    // test.
    EXPECT_TRUE(cmake.waitForFinished(60000));
    EXPECT_EQ(cmake.exitCode(), 0) << cmake.readAllStandardError().toStdString();
    return QString::fromUtf8(cmake.readAllStandardOutput());
}

// The German text of string 1 of fvIDE, the value the step test changes and watches.
QString germanClose(const QString &database)
{
    Connection db;
    db.open(database);
    return db.select(QStringLiteral("SELECT String FROM fvIDE WHERE Language = 'lgGerman' AND IDNo = 1")).rows.at(0).at(0).toString();
}

} // namespace

// The build makes the database again when its sources change, as long as nobody changed the
// database it made; a database someone changed, or one the build did not make, stays as it is.
TEST(FvmkdbBuildStep, RebuildsOnlyTheDatabaseItMadeAndNobodyChanged)
{
    SmallData data;
    QTemporaryDir dir;
    const QString database = dir.filePath(QStringLiteral("Databases/fvLang.mdb"));
    // The Databases folder is made here, so the step never has to make it.
    QDir().mkpath(dir.filePath(QStringLiteral("Databases")));

    EXPECT_TRUE(runDatabaseStep(data.path(), database).contains(QStringLiteral("Created")));
    EXPECT_EQ(germanClose(database), QStringLiteral("Schlie\u00dfen"));
    // The second run changes nothing, so the step prints nothing.
    EXPECT_TRUE(runDatabaseStep(data.path(), database).isEmpty()); // nothing changed: nothing done

    // A changed source makes the step rebuild the database it made.
    data.write(QStringLiteral("translations/deu/fvIDE.tsv"), "1\tZumachen\n2\tDrucken\n");
    EXPECT_TRUE(runDatabaseStep(data.path(), database).contains(QStringLiteral("Rebuilt")));
    EXPECT_EQ(germanClose(database), QStringLiteral("Zumachen"));

    {
        Connection db;
        db.open(database);
        // A hand edit makes the database no longer the one the build made.
        db.exec(QStringLiteral("UPDATE fvIDE SET String = 'mine' WHERE Language = 'lgGerman' AND IDNo = 1"));
    }
    // The source changes back; the step must still keep the edited database.
    data.write(QStringLiteral("translations/deu/fvIDE.tsv"), "1\tSchlie\xc3\x9f" "en\n2\tDrucken\n");
    EXPECT_TRUE(runDatabaseStep(data.path(), database).contains(QStringLiteral("kept as it is")));
    EXPECT_EQ(germanClose(database), QStringLiteral("mine"));

    // Without the build's record the database is not the build's.
    const QString other = dir.filePath(QStringLiteral("Databases/other.mdb"));
    // The copy holds the same rows but was never made by the step under this name. The step
    // refuses it even though it is unchanged since the copy.
    ASSERT_TRUE(QFile::copy(database, other));
    EXPECT_TRUE(runDatabaseStep(data.path(), other).contains(QStringLiteral("was not made by the build: kept as it is")));
    EXPECT_EQ(germanClose(other), QStringLiteral("mine"));
}
