// The memory's commands as a user runs them: the built fvlang on a temporary database, and the
// German messages every Debian machine carries as the realistic memory.
#include "support/fvdb_fixture.h"

#include "platform/db/qstring_printer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Path of the built tool, fixed at compile time from FV_BINARY_DIR. SetUp asserts that it is
// executable, so a missing build is reported as such instead of as every command failing.
const QString tool = QStringLiteral(FV_BINARY_DIR "/bin/fvlang");

struct ToolRun {
    // Stays -1 when the process did not exit normally, so a crashed run never matches success or
    // an expected error code.
    int exitCode = -1;
    QString out;
    QString err;
};

// Each test runs once per engine that FvDbFixture::engines() lists. Each run gets a fresh fixture
// database and its own temporary directory.
class FvlangMemoryTest : public ::testing::TestWithParam<FvDbFixture::Engine> {
protected:
    void SetUp() override
    {
        // Checks the engine of the parameter before anything touches the database.
        FV_REQUIRE_ENGINE(GetParam());
        ASSERT_TRUE(QFileInfo(tool).isExecutable()) << "build the fvlang target: " << tool.toStdString();
        // English and German carry the same three texts, so every German string starts as an
        // untranslated copy of the English. The tests give German real translations only through
        // the tool or by direct SQL.
        db.addLanguage(u"lgEnglish"_qs, u"eng"_qs, {{1, u"Cancel"_qs}, {2, u"Close"_qs}, {3, u"Page Width"_qs}});
        db.addLanguage(u"lgGerman"_qs, u"deu"_qs, {{1, u"Cancel"_qs}, {2, u"Close"_qs}, {3, u"Page Width"_qs}});
    }

    // Runs the tool on the fixture's database with one command and waits at most five minutes. A
    // timeout is recorded as a test failure, but the output read so far is still returned for the
    // checks that follow.
    ToolRun fvlang(const QStringList &arguments)
    {
        QProcess process;
        process.start(tool, QStringList{u"--database"_qs, db.databasePath()} + arguments);
        EXPECT_TRUE(process.waitForFinished(300000)) << arguments.join(u' ').toStdString();
        return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
                QString::fromUtf8(process.readAllStandardOutput()), QString::fromUtf8(process.readAllStandardError())};
    }

    // Path inside the test's temporary directory, for files the tool writes.
    QString file(const QString &name) const { return QDir(dir.path()).filePath(name); }

    // Built with the engine parameter while the test object is constructed, before SetUp runs.
    FvDbFixture db{GetParam()};
    QTemporaryDir dir;
};

} // namespace

TEST_P(FvlangMemoryTest, ImportSuggestPretranslateAndExport)
{
    const QString tmx = QStringLiteral(FV_SOURCE_DIR "/tests/translator/memory/data/other-tool.tmx");
    // Imports only German from the TMX fixture. The expected summary counts 3 new units and none
    // already known.
    ToolRun run = fvlang({u"import-tmx"_qs, u"--from"_qs, tmx, u"--language"_qs, u"lgGerman"_qs});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, u"Imported "_qs + tmx + u" (TMX, lgGerman): 3 units added, 0 known already\n"_qs);

    // Gives the database a real German translation, with an accelerator, for IDE string 3. Later
    // tool runs see it without any import.
    db.connection().exec(u"UPDATE \"fvIDE\" SET \"String\" = 'Seiten&breite' WHERE \"Language\" = 'lgGerman' AND \"IDNo\" = 3"_qs);
    // The query differs from the English "Page Width" in the accelerator and in the case of "w",
    // which is why the expected score is 97 and not 100.
    run = fvlang({u"suggest"_qs, u"--language"_qs, u"lgGerman"_qs, u"--text"_qs, u"&Page width"_qs});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, u"97\tSeiten&breite\tIDE 3\n"_qs);

    // With --dry-run, every set's untranslated "Page Width" string (ID 3) is listed with its 100
    // match from IDE 3, and nothing is written.
    run = fvlang({u"pretranslate"_qs, u"--language"_qs, u"lgGerman"_qs, u"--dry-run"_qs});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, u"Print\t3\t100\tPage Width\tSeiten&breite\tIDE 3\nQuery\t3\t100\tPage Width\tSeiten&breite\tIDE 3\n"
                       "Script\t3\t100\tPage Width\tSeiten&breite\tIDE 3\n"
                       "Would fill 3 strings of lgGerman, left unmarked for review\n"_qs);
    // Limiting the run to the query set fills only Query 3. The export below counts on exactly
    // that one string being translated.
    run = fvlang({u"pretranslate"_qs, u"--language"_qs, u"lgGerman"_qs, u"--set"_qs, u"query"_qs});
    EXPECT_EQ(run.out, u"Filled 1 string of lgGerman, left unmarked for review\n"_qs);

    // 5 units: the 3 imported from the TMX file plus the two German database strings translated by
    // now, IDE 3 and Query 3.
    run = fvlang({u"export-tmx"_qs, u"--language"_qs, u"lgGerman"_qs, u"--out"_qs, file(u"de.tmx"_qs)});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, u"Wrote "_qs + file(u"de.tmx"_qs) + u" (5 units)\n"_qs);
    QFile written(file(u"de.tmx"_qs));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QString xml = QString::fromUtf8(written.readAll());
    EXPECT_TRUE(xml.contains(u"<tuv xml:lang=\"de-DE\">"_qs)) << xml.toStdString();
    // German is written under the de-DE tag, and the pretranslated string carries its origin in an
    // x-origin property.
    EXPECT_TRUE(xml.contains(u"<prop type=\"x-origin\">Query 3</prop>"_qs)) << xml.toStdString();
}

TEST_P(FvlangMemoryTest, RefusesWhatItCannotDo)
{
    // Each case is a command, its expected exit code and a text that stderr must contain. The
    // cases expect 2 for bad arguments and 1 for a file that cannot be used.
    const struct {
        QStringList arguments;
        int exitCode;
        QString message;
    } cases[] = {
        {{u"pretranslate"_qs, u"--language"_qs, u"lgGerman"_qs, u"--min"_qs, u"50"_qs}, 2, u"--min must be a score from 70 to 100, not 50"_qs},
        {{u"suggest"_qs, u"--language"_qs, u"Klingon"_qs, u"--text"_qs, u"Cancel"_qs}, 2, u"Language Klingon is not in the string database."_qs},
        {{u"suggest"_qs, u"--language"_qs, u"lgGerman"_qs}, 2, u"--text is required"_qs},
        {{u"import-memory"_qs, u"--from"_qs, QStringLiteral(FV_SOURCE_DIR "/tests/translator/memory/data/other-tool.tmx")}, 1,
         u"is a TMX file, which holds many languages: name the language to import"_qs},
        {{u"import-memory"_qs, u"--from"_qs, u"/no/such.mo"_qs, u"--language"_qs, u"lgGerman"_qs}, 1, u"Cannot read /no/such.mo"_qs},
    };
    for (const auto &c : cases) {
        // Tags each failure with its command line, since all cases share one test.
        SCOPED_TRACE(c.arguments.join(u' ').toStdString());
        const ToolRun run = fvlang(c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode);
        EXPECT_TRUE(run.err.contains(c.message)) << run.err.toStdString();
    }
}

// One instantiation per available engine, each named by FvDbFixture::engineName.
INSTANTIATE_TEST_SUITE_P(Engines, FvlangMemoryTest, ::testing::ValuesIn(FvDbFixture::engines()), FvDbFixture::engineName);

// The realistic memory: every German message of the machine's catalogues, as a translator would
// seed a memory from the PO work of a whole system.
TEST(MachineCatalogues, GermanMessagesSuggestAbbrechenForCancel)
{
    // Lists only the .mo files directly in the German message directory, without recursing.
    const QStringList catalogues = QDir(u"/usr/share/locale/de/LC_MESSAGES"_qs).entryList({u"*.mo"_qs}, QDir::Files);
    // Without catalogues the test is skipped, rather than passing on an empty memory.
    if (catalogues.isEmpty())
        GTEST_SKIP() << "no German catalogues on this machine";
    FvDbFixture db;
    db.addLanguage(u"lgEnglish"_qs, u"eng"_qs, {{1, u"Cancel"_qs}});
    db.addLanguage(u"lgGerman"_qs, u"deu"_qs, {{1, u"Cancel"_qs}});
    // All catalogues go to a single run as repeated --from options. The tool prints one "Imported
    // " line per file, and the count below checks for that.
    QStringList arguments{u"--database"_qs, db.databasePath(), u"import-memory"_qs, u"--language"_qs, u"lgGerman"_qs};
    for (const QString &catalogue : catalogues)
        arguments << u"--from"_qs << u"/usr/share/locale/de/LC_MESSAGES/"_qs + catalogue;
    QProcess process;
    process.start(tool, arguments);
    // Allows ten minutes for the whole import.
    ASSERT_TRUE(process.waitForFinished(600000));
    const QString imported = QString::fromUtf8(process.readAllStandardOutput());
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    EXPECT_EQ(imported.count(u"Imported "_qs), catalogues.size());

    // Reuses the same QProcess for a second run, now that the first has finished.
    process.start(tool, {u"--database"_qs, db.databasePath(), u"suggest"_qs, u"--language"_qs, u"lgGerman"_qs, u"--text"_qs, u"Cancel"_qs});
    ASSERT_TRUE(process.waitForFinished(60000));
    const QStringList lines = QString::fromUtf8(process.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    // Other catalogues may translate "Cancel" differently, so any line with an exact 100 match for
    // "Abbrechen" passes, not only the first line.
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const QString &line) { return line.startsWith(u"100\tAbbrechen\t"_qs); }))
        << lines.join(u'\n').toStdString();
}
