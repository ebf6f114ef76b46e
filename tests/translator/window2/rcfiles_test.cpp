// The resource-script commands of the context menu: generating and loading.

#include "window2_fixture.h"

#include <QApplication>
#include <QFile>
#include <QMenu>
#include <QTabBar>
#include <QTemporaryDir>

namespace {

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    // An unreadable file gives an empty array, so startsWith checks fail rather than the test
    // stopping.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // ASSERT_TRUE ends only this helper; the calling test carries on.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    file.write(bytes);
}

// One script per string set table, which generating writes and loading reads.
const QStringList scriptNames{"fvPrint.rc", "fvIDE.rc", "fvQuery.rc", "fvScript.rc"};

} // namespace

TEST_F(Window2Test, RCFilesGoBesideTheProgramOrBeforeItsAPPFolder)
{
    const struct {
        const char *program;
        const char *folder;
    } cases[] = {
        {"/opt/Tools/APP/Bin/", "/opt/Tools/"},
        {"/opt/Tools/APP/", "/opt/Tools/"},
        {"/opt/Tools/Bin/", "/opt/Tools/Bin/"},
        {"/opt/Tools/app/Bin/", "/opt/Tools/app/Bin/"}, // letter case counts
        {"/opt/APP/Tools/APP/", "/opt/"},               // the first occurrence
        {"/opt/Tools", "/opt/Tools/"},
    };
    // The program path is cut before its first "/APP/" component, matched with letter case;
    // without one the program folder is kept, and a trailing slash is added. For example
    // "/opt/APP/Tools/APP/" gives "/opt/".
    for (const auto &c : cases)
        EXPECT_EQ(TstScriptsController::RCFilesFolder(c.program), c.folder) << c.program;
}

TEST_F(Window2Test, GenerateFromTheMenuAsksWritesAndReportsLostCharacters)
{
    // One French string the Ansi code page cannot hold.
    db->connection().exec("UPDATE fvIDE SET String = ? WHERE Language = 'lgFrench' AND IDNo = 2", {"Печать"});
    openWindow();
    const QString folder = TstScriptsController::RCFilesFolder(w->session().FPath);
    ASSERT_EQ(folder, w->session().FPath); // the fixture's folder holds no "/APP"

    // Unicode scripts begin with the UTF-16 little-endian byte order mark FF FE, then "S" as two
    // bytes; Ansi scripts begin with STRINGTABLE in single bytes.
    const struct {
        const char *entry;
        QByteArray start;
        QString note;
    } cases[] = {
        {"Generate RC Files - Unicode", QByteArray("\xFF\xFE" "S\0", 4), ""},
        {"Generate RC Files - Ansi", QByteArray("STRINGTABLE\r\n"),
         "\r\n\r\n1 string lost characters that the Ansi code page cannot hold (written as \"?\"): IDE 2. "
         "Generate RC Files - Unicode keeps every character."},
    };
    for (const auto &c : cases) {
        // Cleared each round, so the checks below see only this entry's boxes.
        boxes->clear();
        boxes->answerYesNo(true);
        menuEntry(c.entry)->trigger();
        // The report for Unicode adds nothing; the one for Ansi names IDE string 2 as having lost
        // characters.
        EXPECT_EQ(boxes->texts(Kind::YesNo), QStringList({"Generate lgFrench RC files to: " + folder + "?"}));
        EXPECT_EQ(boxes->texts(Kind::Info),
                  QStringList({"lgFrench RC files generated to: \r\n\r\n" + folder + c.note}));
        for (const QString &name : scriptNames)
            EXPECT_TRUE(fileBytes(folder + name).startsWith(c.start)) << c.entry << ' ' << name.toStdString();
    }
    // Resource ids are 43000 plus IDNo, so string 2 is written as 43002.
    EXPECT_TRUE(fileBytes(folder + "fvPrint.rc").contains(" 43002, \"Imprimer\"\r\n"));
    // The encoding of the last generation, Ansi, stays set.
    EXPECT_EQ(w->scripts().FEncoding, plat::Encoding::Ansi);
}

TEST_F(Window2Test, GenerateAnsweredNoOrForALanguageNotInTheDatabaseWritesNothing)
{
    openWindow();
    boxes->answerYesNo(false);
    menuEntry("Generate RC Files - Ansi")->trigger();
    // Answering No writes nothing and shows no report.
    EXPECT_TRUE(boxes->texts(Kind::Info).isEmpty());

    w->selection().SetTranslationLanguage("lgCustom"); // e.g. a saved language deleted meanwhile
    boxes->answerYesNo(true);
    menuEntry("Generate RC Files - Unicode")->trigger();
    const QStringList errors = takeErrors();
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors.front().contains("lgCustom")) << errors.front().toStdString();
    // The error names the missing language, and no script is written beside the program.
    for (const QString &name : scriptNames)
        EXPECT_FALSE(QFile::exists(w->session().FPath + name)) << name.toStdString();
}

class LoadRCTest : public Window2Test {
protected:
    void SetUp() override
    {
        // The base setup runs first, so the database exists before the scripts and the window.
        Window2Test::SetUp();
        ASSERT_TRUE(scripts.isValid());
        folder = scripts.path() + '/';
        for (const QString &name : scriptNames) {
            // mid(2, size - 5) drops the leading "fv" and the ".rc" suffix: "fvQuery.rc" gives
            // "Query", so that script's string 1 reads "Fermez Query".
            const QByteArray set = name.mid(2, name.size() - 5).toLatin1();
            // Entry 43009 names a string that has no row, and loading must not add one: the row
            // count stays 12.
            writeFile(folder + name, "STRINGTABLE\r\n{\r\n 43001, \"Fermez " + set + "\"\r\n 43009, \"sans ligne\"\r\n}");
        }
        openWindow();
        // The window the user left: the IDE set, by string text, on string 2.
        w->tbcStringSet->setCurrentIndex(ssIDE);
        w->selection().SetOrder(1);
        ASSERT_TRUE(w->session().tblTranslation->locate("IDNo", 2));
    }

    // Checks that the window is back where SetUp left it.
    void expectPutBack()
    {
        EXPECT_EQ(w->selection().StringSet(), ssIDE);
        EXPECT_EQ(w->tbcStringSet->currentIndex(), ssIDE);
        EXPECT_EQ(w->selection().Order(), 1);
        EXPECT_EQ(currentIDNo(), 2);
        EXPECT_EQ(w->dbtEnglishString->text(), "Print");
        EXPECT_FALSE(w->session().tblTranslation->controlsDisabled());
        EXPECT_FALSE(w->session().tblEnglish->controlsDisabled());
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }

    // Removed with the fixture, scripts and all.
    QTemporaryDir scripts;
    QString folder;
};

TEST_F(LoadRCTest, LoadFromTheMenuAsksLoadsReportsAndPutsTheWindowBack)
{
    // Script already holds the text its script brings: the report counts what changed.
    db->connection().exec("UPDATE fvScript SET String = 'Fermez Script' WHERE Language = 'lgFrench' AND IDNo = 1");
    // The file picked only chooses the folder: the question names the folder, and all four scripts
    // are loaded.
    boxes->answerPath(folder + "fvQuery.rc");
    boxes->answerYesNo(true);
    menuEntry("Load RC Files")->trigger();

    EXPECT_EQ(boxes->texts(Kind::OpenFile), QStringList({"Load RC Files"}));
    EXPECT_EQ(boxes->texts(Kind::YesNo), QStringList({"Load lgFrench RC files from: " + folder + "?"}));
    EXPECT_EQ(boxes->texts(Kind::Info), QStringList({"lgFrench RC files were loaded from: \r\n\r\n" + folder
                                                     + "\r\n\r\nStrings changed: Print 1, IDE 1, Query 1, Script 0."}));
    EXPECT_EQ(storedRows("fvPrint", "lgFrench"), QStringList({"1 Fermez Print 0", "2 Imprimer 0", "3 Appliquer 0"}));
    EXPECT_EQ(storedRows("fvScript", "lgFrench").front(), "1 Fermez Script 0");
    EXPECT_EQ(storedRowCount("lgFrench"), 12);
    // The views show what was loaded, in the order the user chose.
    EXPECT_EQ(gridRows(), QStringList({"3 Appliquer", "1 Fermez IDE", "2 Imprimer"}));
    expectPutBack();
}

TEST_F(LoadRCTest, CancellingTheFileDialogOrAnsweringNoLoadsNothing)
{
    boxes->answerPath("");
    menuEntry("Load RC Files")->trigger(); // no question follows (an unexpected one fails)
    boxes->answerPath(folder + "fvPrint.rc");
    boxes->answerYesNo(false);
    menuEntry("Load RC Files")->trigger();

    // Only the second attempt asked the question.
    EXPECT_EQ(boxes->texts(Kind::YesNo).size(), 1);
    EXPECT_TRUE(boxes->texts(Kind::Info).isEmpty());
    EXPECT_EQ(storedRows("fvPrint", "lgFrench").front(), "1 Fermer 0");
    expectPutBack();
}

TEST_F(LoadRCTest, FailedLoadStoresNothingAndPutsTheWindowBack)
{
    writeFile(folder + "fvQuery.rc", "STRINGTABLE\r\n{\r\n 43001, \"Fermez Qu"); // cut inside an entry
    boxes->answerPath(folder + "fvPrint.rc");
    boxes->answerYesNo(true);
    menuEntry("Load RC Files")->trigger();

    const QStringList errors = takeErrors();
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors.front().contains("fvQuery.rc: line 3, column 9")) << errors.front().toStdString();
    // Even the scripts read before fvQuery store nothing: fvPrint and fvIDE keep Fermer.
    EXPECT_TRUE(errors.front().endsWith("Nothing was stored.")) << errors.front().toStdString();
    EXPECT_TRUE(boxes->texts(Kind::Info).isEmpty());
    EXPECT_EQ(storedRows("fvPrint", "lgFrench").front(), "1 Fermer 0");
    EXPECT_EQ(storedRows("fvIDE", "lgFrench").front(), "1 Fermer 0");
    expectPutBack();
}

TEST_F(LoadRCTest, AbsentScriptsAreSkippedAndAnEmptyOneIsAWarning)
{
    ASSERT_TRUE(QFile::remove(folder + "fvQuery.rc"));
    // A missing script is listed as skipped in the report, while one without entries gets a
    // warning of its own, and neither is an error.
    writeFile(folder + "fvScript.rc", "STRINGTABLE\r\n{\r\n}");
    boxes->answerPath(folder + "fvPrint.rc");
    boxes->answerYesNo(true);
    menuEntry("Load RC Files")->trigger();

    EXPECT_TRUE(boxes->texts(Kind::Error).isEmpty());
    EXPECT_EQ(boxes->texts(Kind::Info),
              QStringList({"lgFrench RC files were loaded from: \r\n\r\n" + folder
                           + "\r\n\r\nStrings changed: Print 1, IDE 1.\r\n\r\nNot found, skipped: fvQuery.rc"}));
    EXPECT_EQ(boxes->texts(Kind::Warning), QStringList({"fvScript.rc holds no entries: nothing of it was loaded."}));
    EXPECT_EQ(storedRows("fvPrint", "lgFrench").front(), "1 Fermez Print 0");
    EXPECT_EQ(storedRows("fvQuery", "lgFrench").front(), "1 Fermer 0");
    expectPutBack();
}
