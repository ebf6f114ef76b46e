// The fvlang tool as a user runs it: the built program on a temporary database, one run per
// command, its output, its errors and its exit codes.
#include "support/fvdb_fixture.h"

#include "platform/resources/RcCompiler.h"
#include "platform/resources/RcFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

struct ToolRun {
    int exitCode = -1;
    QString out;
    QString err;
};

class FvlangTest : public ::testing::TestWithParam<FvDbFixture::Engine> {
protected:
    void SetUp() override
    {
        FV_REQUIRE_ENGINE(GetParam());
        ASSERT_TRUE(QFileInfo(tool).isExecutable()) << "build the fvlang target: " << tool.toStdString();
        db.addLanguage(u"lgEnglish"_qs, u"eng"_qs, {{1, u"Close"_qs}, {2, u"Print \"all\""_qs}});
        db.addLanguage(u"lgFrench"_qs, u"fra"_qs, {{1, u"Fermer"_qs}, {2, u"Tout imprimer"_qs}});
    }

    // Runs fvlang on the fixture's database (unless `withDatabase` is false) in `workDir`; a
    // `wrapper` command line runs it instead, with fvlang and its arguments appended.
    ToolRun fvlang(QStringList arguments, bool withDatabase = true, const QString &workDir = {},
                   const QStringList &wrapper = {})
    {
        if (withDatabase)
            arguments = QStringList{u"--database"_qs, db.databasePath()} + arguments;
        QProcess process;
        if (!workDir.isEmpty())
            process.setWorkingDirectory(workDir);
        if (wrapper.isEmpty())
            process.start(tool, arguments);
        else
            process.start(wrapper.first(), wrapper.mid(1) + QStringList{tool} + arguments);
        EXPECT_TRUE(process.waitForFinished(60000)) << arguments.join(u' ').toStdString();
        ToolRun run;
        run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        run.out = QString::fromUtf8(process.readAllStandardOutput());
        run.err = QString::fromUtf8(process.readAllStandardError());
        return run;
    }

    int64_t rows(const QString &language)
    {
        return db.connection()
            .select(u"SELECT (SELECT count(*) FROM \"fvPrint\" WHERE \"Language\" = ?1) + (SELECT count(*) FROM \"fvIDE\" WHERE "
                    "\"Language\" = ?1) + (SELECT count(*) FROM \"fvQuery\" WHERE \"Language\" = ?1) + (SELECT count(*) FROM "
                    "\"fvScript\" WHERE \"Language\" = ?1)"_qs,
                    {language})
            .rows.at(0).at(0).toLongLong();
    }

    QString path(const QString &name) const { return QDir(dir.path()).filePath(name); }

    // Every string row, for telling whether a command changed the database.
    QString dump()
    {
        QStringList rows;
        for (const char *table : {"fvPrint", "fvIDE", "fvQuery", "fvScript"}) {
            for (const auto &row : db.connection()
                                       .select(QStringLiteral("SELECT Language, IDNo, String, Extension FROM %1 ORDER BY rowid")
                                                   .arg(QLatin1String(table)))
                                       .rows) {
                QStringList values;
                for (const QVariant &value : row)
                    values << value.toString();
                rows << values.join(u'|');
            }
        }
        return rows.join(u'\n');
    }

    const QString tool = QStringLiteral(FV_BINARY_DIR "/bin/fvlang");
    FvDbFixture db{GetParam()};
    QTemporaryDir dir;
};

} // namespace

TEST_P(FvlangTest, EveryCommandHasHelp)
{
    for (const QString &command : {u"languages"_qs, u"export-rc"_qs, u"import-rc"_qs, u"add-language"_qs,
                                   u"delete-language"_qs, u"check"_qs, u"copy-database"_qs, u"compile-rc"_qs,
                                   u"export-po"_qs, u"export-xliff"_qs, u"import-po"_qs, u"import-xliff"_qs, u"import-memory"_qs,
                                   u"import-tmx"_qs, u"export-tmx"_qs, u"suggest"_qs, u"pretranslate"_qs}) {
        SCOPED_TRACE(command.toStdString());
        const ToolRun run = fvlang({command, u"--help"_qs}, false);
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_TRUE(run.out.startsWith(u"Usage: fvlang "_qs + command)) << run.out.toStdString();
    }
    const ToolRun global = fvlang({u"--help"_qs}, false);
    EXPECT_EQ(global.exitCode, 0);
    EXPECT_TRUE(global.out.contains(u"export-rc"_qs));
}

TEST_P(FvlangTest, LanguagesAddAndDelete)
{
    ToolRun run = fvlang({u"languages"_qs});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains(u"lgFrench\tfra\tFrench (France)\n"_qs)) << run.out.toStdString();

    run = fvlang({u"add-language"_qs, u"Klingon"_qs, u"kli"_qs});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(rows(u"Klingon"_qs), 8);
    EXPECT_TRUE(fvlang({u"languages"_qs}).out.contains(u"Klingon\tkli\tKlingon\n"_qs));

    run = fvlang({u"delete-language"_qs, u"klingon"_qs});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(rows(u"Klingon"_qs), 0);
}

TEST_P(FvlangTest, ExportImportAndCompile)
{
    // Export, spoil the database, import from the current folder: the texts come back.
    ToolRun run = fvlang({u"export-rc"_qs, u"--language"_qs, u"lgFrench"_qs, u"--unicode"_qs, u"--order"_qs, u"string"_qs,
                      u"--out"_qs, dir.path()});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.err.isEmpty()) << run.err.toStdString();
    const QByteArray script = plat::readWholeFile(path(u"fvIDE.rc"_qs));
    EXPECT_TRUE(script.startsWith("\xFF\xFE"));
    EXPECT_LT(script.indexOf(QStringLiteral("Fermer").toUtf8()), 0); // UTF-16, not 8-bit text
    db.connection().exec(u"UPDATE \"fvIDE\" SET \"String\" = 'x' WHERE \"Language\" = 'lgFrench'"_qs);
    run = fvlang({u"import-rc"_qs, u"--language"_qs, u"lgFrench"_qs}, true, dir.path());
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(db.connection().select(u"SELECT \"String\" FROM \"fvIDE\" WHERE \"Language\" = 'lgFrench' AND \"IDNo\" = 2"_qs).rows.at(0).at(0),
              QVariant(u"Tout imprimer"_qs));

    run = fvlang({u"compile-rc"_qs, path(u"fvPrint.rc"_qs), u"-o"_qs, path(u"fvPrint.fra"_qs)}, false);
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(plat::readWholeFile(path(u"fvPrint.fra"_qs)), plat::compileRcToRes(plat::readWholeFile(path(u"fvPrint.rc"_qs))));
}

TEST_P(FvlangTest, AnsiExportThatLosesCharactersSaysSo)
{
    db.addLanguage(u"lgGreek"_qs, u"ell"_qs, {{1, u"Κλείσιμο"_qs}, {2, u"Print"_qs}});
    const ToolRun run = fvlang({u"export-rc"_qs, u"--language"_qs, u"lgGreek"_qs, u"--out"_qs, dir.path()});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.err.contains(u"fvPrint.rc: the ANSI code page cannot hold every character of the strings 1;"_qs))
        << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(u"--unicode"_qs));
    EXPECT_TRUE(QFileInfo::exists(path(u"fvScript.rc"_qs)));
}

TEST_P(FvlangTest, ErrorsGoToStandardErrorWithTheirExitCode)
{
    QFile bad(path(u"bad.rc"_qs));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("STRINGTABLE\r\n{\r\n 43001, \"a\"\r\n 43001, \"b\"\r\n}");
    bad.close();

    struct Case {
        QStringList arguments;
        bool withDatabase;
        int exitCode;
        QString message;
    };
    const Case cases[] = {
        {{}, true, 2, u"no command given"_qs},
        {{u"frobnicate"_qs}, true, 2, u"unknown command 'frobnicate'"_qs},
        {{u"add-language"_qs, u"x"_qs}, true, 2, u"add-language takes 2 argument(s): NAME EXT"_qs},
        {{u"export-rc"_qs}, true, 2, u"--language is required"_qs},
        {{u"export-rc"_qs, u"--language"_qs, u"lgFrench"_qs, u"--order"_qs, u"name"_qs}, true, 2,
         u"--order must be id or string, not name"_qs},
        {{u"export-rc"_qs, u"--bogus"_qs}, true, 2, u"Unknown option 'bogus'"_qs},
        {{u"compile-rc"_qs, path(u"bad.rc"_qs)}, false, 2, u"-o is required"_qs},
        {{u"add-language"_qs, u"LGFRENCH"_qs, u"xyz"_qs}, true, 1, u"Language Name: LGFRENCH already exists."_qs},
        {{u"add-language"_qs, u"Klingon"_qs, u"ENG"_qs}, true, 1, u"Language Extension: ENG already exists."_qs},
        {{u"delete-language"_qs, u"lgEnglish"_qs}, true, 1, u"lgEnglish is a built-in language and cannot be deleted."_qs},
        {{u"delete-language"_qs, u"Klingon"_qs}, true, 2, u"Language Klingon is not in the string database."_qs},
        {{u"export-rc"_qs, u"--language"_qs, u"Klingon"_qs, u"--out"_qs, dir.path()}, true, 2, u"Language Klingon is not"_qs},
        {{u"export-rc"_qs, u"--language"_qs, u"lgFrench"_qs, u"--out"_qs, path(u"bad.rc/sub"_qs)}, true, 1,
         u"Cannot create the folder"_qs},
        {{u"import-rc"_qs, u"--language"_qs, u"Klingon"_qs, u"--from"_qs, dir.path()}, true, 2,
         u"Language Klingon is not in the string database."_qs},
        {{u"import-rc"_qs, u"--language"_qs, u"lgFrench"_qs, u"--from"_qs, path(u"empty"_qs)}, true, 1,
         u"fvPrint.rc, fvIDE.rc, fvQuery.rc, fvScript.rc are all missing"_qs},
        {{u"compile-rc"_qs, path(u"bad.rc"_qs), u"-o"_qs, path(u"bad.res"_qs)}, false, 1, u"occurs more than once"_qs},
        {{u"--database"_qs, path(u"none.mdb"_qs), u"languages"_qs}, false, 1, u"cannot open the string database: unable to open database file"_qs},
        {{u"--database"_qs, u"postgresql://fv:secret@localhost/fv"_qs, u"languages"_qs}, false, 1,
         u"must not hold a password"_qs},
        {{u"copy-database"_qs, u"--from"_qs, db.databasePath()}, false, 2, u"--to is required"_qs},
        {{u"copy-database"_qs, u"--from"_qs, db.databasePath(), u"--to"_qs, db.databasePath()}, false, 1,
         u"already"_qs},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.arguments.join(u' ').toStdString());
        const ToolRun run = fvlang(c.arguments, c.withDatabase);
        EXPECT_EQ(run.exitCode, c.exitCode);
        EXPECT_TRUE(run.err.contains(c.message)) << run.err.toStdString();
        EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(path(u"bad.res"_qs)));
    EXPECT_FALSE(QFileInfo::exists(path(u"none.mdb"_qs)));
    EXPECT_EQ(rows(u"lgFrench"_qs), 8);
    EXPECT_EQ(rows(u"Klingon"_qs), 0);
}

// Two translators load their scripts into one database at the same moment: both loads land.
TEST_P(FvlangTest, TwoProcessesImportingAtOnceBothLand)
{
    db.addLanguage(u"lgGerman"_qs, u"deu"_qs, {{1, u"Schließen"_qs}, {2, u"Alles drucken"_qs}});
    const QStringList languages{u"lgFrench"_qs, u"lgGerman"_qs};
    for (const QString &language : languages) {
        ASSERT_TRUE(QDir(dir.path()).mkpath(language));
        const ToolRun run = fvlang({u"export-rc"_qs, u"--language"_qs, language, u"--unicode"_qs, u"--out"_qs, path(language)});
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    }
    db.connection().exec(u"UPDATE \"fvIDE\" SET \"String\" = 'x'"_qs);
    std::vector<std::unique_ptr<QProcess>> processes;
    for (const QString &language : languages) {
        processes.push_back(std::make_unique<QProcess>());
        processes.back()->start(tool, {u"--database"_qs, db.databasePath(), u"import-rc"_qs, u"--language"_qs, language,
                                       u"--from"_qs, path(language)});
    }
    for (const auto &process : processes) {
        ASSERT_TRUE(process->waitForFinished(60000));
        EXPECT_EQ(process->exitCode(), 0) << process->readAllStandardError().toStdString();
    }
    const auto stored = [this](const QString &language) {
        return db.connection()
            .select(u"SELECT \"String\" FROM \"fvIDE\" WHERE \"Language\" = ? AND \"IDNo\" = 2"_qs, {language})
            .rows.at(0).at(0).toString();
    };
    EXPECT_EQ(stored(u"lgFrench"_qs), u"Tout imprimer"_qs);
    EXPECT_EQ(stored(u"lgGerman"_qs), u"Alles drucken"_qs);
    EXPECT_EQ(stored(u"lgEnglish"_qs), u"x"_qs); // nobody loaded English
}

// A team moves the bundled database to its server and takes a snapshot back: every table of the
// snapshot holds what the original holds, as the sqlite3 tool dumps them.
TEST(FvlangCopy, BundledDatabaseToTheServerAndBackKeepsEveryRow)
{
    FV_REQUIRE_ENGINE(FvDbFixture::Engine::PostgreSQL);
    const QString tool = QStringLiteral(FV_BINARY_DIR "/bin/fvlang");
    const QString bundled = QStringLiteral(FV_BINARY_DIR "/bin/Databases/fvLang.mdb");
    ASSERT_TRUE(QFileInfo::exists(bundled)) << bundled.toStdString();
    QTemporaryDir dir;
    const QString back = dir.filePath(u"back.mdb"_qs);
    FvServerSchema server;
    const auto run = [&tool](const QStringList &arguments) {
        QProcess process;
        process.start(tool, arguments);
        EXPECT_TRUE(process.waitForFinished(300000));
        EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
        return QString::fromUtf8(process.readAllStandardOutput());
    };
    EXPECT_TRUE(run({u"copy-database"_qs, u"--from"_qs, bundled, u"--to"_qs, server.setting()}).startsWith(u"Copied "_qs));
    run({u"copy-database"_qs, u"--from"_qs, server.setting(), u"--to"_qs, back});
    // A second copy onto the filled server is refused: nothing is overwritten.
    QProcess again;
    again.start(tool, {u"copy-database"_qs, u"--from"_qs, back, u"--to"_qs, server.setting()});
    ASSERT_TRUE(again.waitForFinished(60000));
    EXPECT_EQ(again.exitCode(), 1);
    EXPECT_TRUE(again.readAllStandardError().contains("holds tables already"));

    const auto dump = [](const QString &file) {
        QProcess sqlite;
        sqlite.start(u"sqlite3"_qs, {file, u".dump"_qs});
        EXPECT_TRUE(sqlite.waitForFinished(120000));
        QStringList lines = QString::fromUtf8(sqlite.readAllStandardOutput()).split(u'\n');
        lines.sort();
        return lines;
    };
    const QStringList original = dump(bundled);
    ASSERT_GT(original.size(), 1000);
    EXPECT_TRUE(original == dump(back)) << "the copy's tables differ from the original's";
}

// Damaged or empty input, refused names and the folder to write to: each command says what it did
// with each file, and a failure leaves the database as it was.
TEST_P(FvlangTest, BadInputIsRefusedAndNothingIsHalfDone)
{
    const QByteArray good = "STRINGTABLE\r\n{\r\n 43001, \"Fermez\"\r\n}";
    struct Case {
        const char *what;
        std::vector<std::pair<QString, QByteArray>> files; // written into the case's folder first
        QStringList arguments;                              // %DIR% stands for that folder
        int exitCode;
        QString outPart;
        QString errPart;
        bool changesDatabase = false;
    };
    const std::vector<Case> cases = {
        {"quote inside a text", {{u"fvPrint.rc"_qs, "{\r\n 43001, \"He said \"hi\" there\"\r\n}"}},
         {u"import-rc"_qs, u"--language"_qs, u"lgFrench"_qs, u"--from"_qs, u"%DIR%"_qs}, 1, {},
         u"fvPrint.rc: line 2, column 19: expected the end of the entry after its closing quote"_qs},
        {"one damaged script among good ones",
         {{u"fvPrint.rc"_qs, good}, {u"fvQuery.rc"_qs, "STRINGTABLE\r\n{\r\n 43001, \"Ferm"}},
         {u"import-rc"_qs, u"--language"_qs, u"lgFrench"_qs, u"--from"_qs, u"%DIR%"_qs}, 1, {},
         u"fvQuery.rc: line 3, column 9: the quoted text is not closed on its line; the entry is cut off. Nothing was stored."_qs},
        {"NUL in a text", {{u"fvPrint.rc"_qs, QByteArray("{\r\n 43001, \"a") + '\0' + "b\"\r\n}"}},
         {u"import-rc"_qs, u"--language"_qs, u"lgFrench"_qs, u"--from"_qs, u"%DIR%"_qs}, 1, {},
         u"fvPrint.rc: line 2, column 9: the text holds a NUL character"_qs},
        {"absent scripts are skipped", {{u"fvPrint.rc"_qs, good}},
         {u"import-rc"_qs, u"--language"_qs, u"lgFrench"_qs, u"--from"_qs, u"%DIR%"_qs}, 0,
         u"fvIDE.rc: there is no such file"_qs, {}, true},
        {"a script without entries", {{u"fvPrint.rc"_qs, "{\r\n 43002, \"Tout\"\r\n}"}, {u"fvIDE.rc"_qs, "STRINGTABLE\r\n{\r\n}"}},
         {u"import-rc"_qs, u"--language"_qs, u"lgFrench"_qs, u"--from"_qs, u"%DIR%"_qs}, 1, u"fvPrint.rc"_qs,
         u"fvIDE.rc holds no entries"_qs, true},
        {"compile a good script", {{u"good.rc"_qs, good}},
         {u"compile-rc"_qs, u"%DIR%/good.rc"_qs, u"-o"_qs, u"%DIR%/good.fra"_qs}, 0, u"Compiled"_qs, {}},
        {"compile a cut script", {{u"cut.rc"_qs, "STRINGTABLE\r\n{\r\n 43001, \"Ferm"}},
         {u"compile-rc"_qs, u"%DIR%/cut.rc"_qs, u"-o"_qs, u"%DIR%/cut.fra"_qs}, 1, {}, u"the entry is cut off"_qs},
        {"compile a script without entries", {{u"none.rc"_qs, QByteArray(1000, ' ')}},
         {u"compile-rc"_qs, u"%DIR%/none.rc"_qs, u"-o"_qs, u"%DIR%/none.fra"_qs}, 1, {},
         u"none.rc holds no entries; no module was written"_qs},
        {"name with a trailing blank", {}, {u"add-language"_qs, u"lgfrench "_qs, u"frb"_qs}, 1, {},
         u"Language Name: cannot begin or end with a blank."_qs},
        {"name with a tab", {}, {u"add-language"_qs, u"Klin\tgon"_qs, u"kli"_qs}, 1, {},
         u"Language Name: cannot hold line breaks, tabs or other control characters."_qs},
        {"extension that is a path", {}, {u"add-language"_qs, u"Klingon"_qs, u"../../x"_qs}, 1, {},
         u"Language Extension: may hold only letters, digits"_qs},
        {"export into a folder still to be made", {},
         {u"export-rc"_qs, u"--language"_qs, u"lgFrench"_qs, u"--out"_qs, u"%DIR%/new/scripts"_qs}, 0,
         u"new/scripts/fvScript.rc (2 strings)"_qs, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir folder;
        for (const auto &[name, bytes] : c.files) {
            QFile file(QDir(folder.path()).filePath(name));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(bytes);
        }
        QStringList arguments;
        for (const QString &argument : c.arguments)
            arguments << QString(argument).replace(u"%DIR%"_qs, folder.path());
        const QString before = dump();
        const ToolRun run = fvlang(arguments);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err.toStdString();
        EXPECT_TRUE(run.out.contains(c.outPart)) << run.out.toStdString();
        if (c.errPart.isEmpty())
            EXPECT_TRUE(run.err.isEmpty()) << run.err.toStdString(); // no stray warning of the parser either
        else
            EXPECT_TRUE(run.err.contains(c.errPart)) << run.err.toStdString();
        EXPECT_EQ(dump() != before, c.changesDatabase);
        EXPECT_FALSE(QFileInfo::exists(folder.filePath(u"cut.fra"_qs)) || QFileInfo::exists(folder.filePath(u"none.fra"_qs)));
    }
}

TEST_P(FvlangTest, ALockedDatabaseIsNamedAndNothingIsStored)
{
    QFile script(path(u"fvPrint.rc"_qs));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("STRINGTABLE\r\n{\r\n 43001, \"Fermez\"\r\n}");
    script.close();
    const QString before = dump();
    db.connection().beginTransaction(); // another program writes the same rows
    db.connection().exec(u"UPDATE \"fvPrint\" SET \"String\" = \"String\" WHERE \"Language\" = 'lgFrench'"_qs);
    const ToolRun run = fvlang({u"import-rc"_qs, u"--language"_qs, u"lgFrench"_qs, u"--from"_qs, dir.path()});
    db.connection().rollback();
    EXPECT_EQ(run.exitCode, 1);
    // The file refuses the load's transaction, a server the first row the other program holds.
    EXPECT_TRUE(run.err.contains(path(u"fvPrint.rc"_qs))) << run.err.toStdString();
    // Both the script and the database it could not be stored in are named.
    EXPECT_TRUE(run.err.contains(db.named(u"database is locked"_qs) + u". Nothing was stored."_qs))
        << run.err.toStdString();
    EXPECT_EQ(dump(), before);
}

TEST_P(FvlangTest, CheckOnTheBundledDatabasePrintsThePlantedFault)
{
    // The bundled database as the build delivers it, with one fault planted in French.
    const QString bundled = QStringLiteral(FV_BINARY_DIR "/bin/Databases/fvLang.mdb");
    ASSERT_TRUE(QFile::copy(bundled, path(u"fvLang.mdb"_qs))) << bundled.toStdString();
    QFile::setPermissions(path(u"fvLang.mdb"_qs), QFile::ReadOwner | QFile::WriteOwner);
    {
        plat::db::Connection bundledDb;
        bundledDb.open(path(u"fvLang.mdb"_qs));
        ASSERT_EQ(bundledDb.exec(u"UPDATE fvPrint SET String = 'Calcul de la page pour le rapport <documentname>' "
                                 "WHERE Language = 'lgFrench' AND IDNo = 4"_qs),
                  1);
    }
    const QStringList database{u"--database"_qs, path(u"fvLang.mdb"_qs)};
    ToolRun run = fvlang(database + QStringList{u"check"_qs, u"--language"_qs, u"lgFrench"_qs}, false);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, u"Print\t4\tplaceholders: <page> is missing\tCalculating page <page> for report "
                       "<documentname>\tCalcul de la page pour le rapport <documentname>\n"_qs);
    EXPECT_TRUE(run.err.contains(u"lgFrench: 1 problem"_qs)) << run.err.toStdString();

    // Another set has no fault; an untouched language has none either.
    run = fvlang(database + QStringList{u"check"_qs, u"--language"_qs, u"lgFrench"_qs, u"--set"_qs, u"ide"_qs}, false);
    EXPECT_EQ(run.exitCode, 0) << run.out.toStdString() << run.err.toStdString();
    EXPECT_TRUE(run.out.isEmpty());
    run = fvlang(database + QStringList{u"check"_qs, u"--language"_qs, u"lgGerman"_qs}, false);
    EXPECT_EQ(run.exitCode, 0) << run.out.toStdString() << run.err.toStdString();

    // Texts with tabs or line breaks stay on their line.
    db.connection().exec(u"UPDATE fvIDE SET String = ? WHERE Language = 'lgFrench' AND IDNo = 1"_qs, {u"Fer\tmer\r\n"_qs});
    run = fvlang({u"check"_qs, u"--language"_qs, u"lgFrench"_qs, u"--set"_qs, u"IDE"_qs});
    EXPECT_EQ(run.exitCode, 1);
    // The other sets still translate Close as before: a warning.
    EXPECT_EQ(run.out, u"IDE\t1\tline breaks: the English has 0 line breaks, the translation 1\tClose\tFer\\tmer\\r\\n\n"
                       "IDE\t1\tinconsistent: also translated \"Fermer\" in Print 1, Query 1, Script 1\tClose\tFer\\tmer\\r\\n\n"_qs);

    run = fvlang({u"check"_qs, u"--language"_qs, u"lgFrench"_qs, u"--set"_qs, u"Preview"_qs});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.err.contains(u"--set must be Print, IDE, Query or Script (or fvPrint, fvIDE, fvQuery, fvScript), not Preview"_qs));
    run = fvlang({u"check"_qs, u"--language"_qs, u"Klingon"_qs});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.err.contains(u"Language Klingon is not in the string database."_qs));
}

// The database's folder is mounted read-only for fvlang alone (a mount namespace of its own), so
// it cannot be written to even by root, who may write to any folder whatever its permissions.
TEST_P(FvlangTest, ADatabaseInAReadOnlyFolderIsReadButNeverChanged)
{
    if (GetParam() != plat::db::Connection::Engine::SQLite)
        GTEST_SKIP() << "a server's database has no folder of its own";
    if (QProcess::execute(u"unshare"_qs, {u"-m"_qs, u"--propagation"_qs, u"private"_qs, u"true"_qs}) != 0)
        GTEST_SKIP() << "this user cannot make a mount namespace";
    db.addLanguage(u"Klingon"_qs, u"kli"_qs, {{1, u"Qapla"_qs}});
    QFile script(path(u"fvPrint.rc"_qs));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("STRINGTABLE\r\n{\r\n 43001, \"Fermez\"\r\n}");
    script.close();
    const QString folder = QFileInfo(db.databasePath()).absolutePath();
    const QStringList readOnlyFolder = {u"unshare"_qs, u"-m"_qs, u"--propagation"_qs, u"private"_qs, u"sh"_qs, u"-c"_qs,
                                        u"mount --bind -o ro \"$0\" \"$0\" && exec \"$@\""_qs, folder};
    const QString refused = u"fvlang: cannot change the string database "_qs + db.databasePath()
        + u": it is open read-only, the file system holding "_qs + folder + u" is read-only"_qs;
    struct Case {
        const char *what;
        QStringList arguments;
        int exitCode;
        QString outPart;
        QString errPart;
    };
    const std::vector<Case> cases = {
        {"languages", {u"languages"_qs}, 0, u"Klingon\tkli"_qs, {}},
        {"export", {u"export-rc"_qs, u"--language"_qs, u"lgFrench"_qs, u"--out"_qs, path(u"out"_qs)}, 0,
         u"fvPrint.rc (2 strings)"_qs, {}},
        {"import", {u"import-rc"_qs, u"--language"_qs, u"lgFrench"_qs, u"--from"_qs, dir.path()}, 1, {}, refused},
        {"add", {u"add-language"_qs, u"Vulcan"_qs, u"vul"_qs}, 1, {}, refused},
        {"delete", {u"delete-language"_qs, u"Klingon"_qs}, 1, {}, refused},
    };
    const QString before = dump();
    // Closed cleanly, the database leaves no log beside it: only the file itself can be read.
    db.connection().close();
    ASSERT_FALSE(QFileInfo::exists(db.databasePath() + u"-wal"_qs));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const ToolRun run = fvlang(c.arguments, true, {}, readOnlyFolder);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err.toStdString();
        EXPECT_TRUE(run.out.contains(c.outPart)) << run.out.toStdString();
        EXPECT_EQ(run.err.trimmed(), c.errPart);
    }
    EXPECT_FALSE(QFileInfo::exists(db.databasePath() + u"-wal"_qs));
    db.connection().open(db.databasePath());
    EXPECT_EQ(dump(), before);

    // A change another program made is still only in the log: it is listed all the same.
    db.connection().exec(u"PRAGMA wal_autocheckpoint = 0"_qs);
    db.addLanguage(u"Vulcan"_qs, u"vul"_qs, {{1, u"Live long"_qs}});
    ASSERT_GT(QFileInfo(db.databasePath() + u"-wal"_qs).size(), 0);
    const ToolRun listed = fvlang({u"languages"_qs}, true, {}, readOnlyFolder);
    EXPECT_EQ(listed.exitCode, 0) << listed.err.toStdString();
    EXPECT_TRUE(listed.out.contains(u"Vulcan\tvul"_qs)) << listed.out.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Engines, FvlangTest, ::testing::ValuesIn(FvDbFixture::engines()), FvDbFixture::engineName);
