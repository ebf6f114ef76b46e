// The controllers of an installed program, whose three folders differ: what ships (the
// screenshots) is read from the data folder, the settings from the user's configuration file,
// and the database, also one the settings name by a relative file name, from the user's own
// folder. A controller that took any of them from another folder would find nothing there.

#include "support/fvdb_fixture.h"
#include "support/ui_recording_dialogs.h"
#include "translator/controllers/stScreenShotController.h"
#include "translator/controllers/stSelectionController.h"
#include "translator/controllers/stWindowStateController.h"
#include "translator/stSession.h"

#include "platform/ini/IniFile.h"
#include "platform/paths/ProgramFolders.h"

#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <memory>
#include <optional>

namespace {

// Each of the program's folders gets its own place. The data folder and the ini file sit in two
// temporary folders. The user's folder and the database sit in the database fixture's folder. The
// program folder is a "bin" path under the data folder.
class InstalledFoldersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Stops at once if a temporary folder could not be made, since every path below is built
        // from them.
        ASSERT_TRUE(data.isValid() && config.isValid());
        db = std::make_unique<FvDbFixture>();
        db->addLanguage("lgEnglish", "eng", {{1, "Close"}, {2, "Print"}}, {"fvPrint"});
        db->addStrings("fvPrint", {{"lgFrench", 1, "Fermer", {}, true, "fra"}, {"lgFrench", 2, "Imprimer", {}, false, "fra"}});
        folders.layout = plat::ProgramFolders::Layout::Installed;
        folders.programFolder = QDir(data.path()).filePath("bin") + '/';
        folders.dataFolder = data.path() + '/';
        folders.userFolder = db->programDir();
        folders.databaseFile = db->databasePath();
        folders.iniFile = config.path() + "/fvLang.ini";
        session = std::make_unique<TstSession>(folders);
        session->ResolveProgramFolder();
    }

    void TearDown() override
    {
        // The selection goes first because it works on the session; it is only set in the
        // screenshot test and is null otherwise.
        selection.reset();
        session.reset();
        db.reset();
        // Checked after the resets, so boxes shown while closing count as well.
        EXPECT_TRUE(boxes.texts(fvtest::RecordingDialogs::Kind::Error).isEmpty());
        EXPECT_TRUE(boxes.texts(fvtest::RecordingDialogs::Kind::Warning).isEmpty());
    }

    void writeSettings(const QString &section, const QString &key, const QString &value) const
    {
        // Each call opens the file afresh and writes it out with updateFile, so the controller's
        // next read of folders.iniFile sees the value.
        plat::IniFile ini(folders.iniFile);
        ini.writeString(section, key, value);
        ini.updateFile();
    }

    // Declared first, so it is constructed before, and destroyed after, every member below it.
    fvtest::RecordingDialogs boxes;
    // QTemporaryDir removes its folder and contents when the fixture is destroyed.
    QTemporaryDir data;
    QTemporaryDir config;
    std::unique_ptr<FvDbFixture> db;
    plat::ProgramFolders folders;
    std::unique_ptr<TstSession> session;
    std::unique_ptr<TstSelectionController> selection;
};

TEST_F(InstalledFoldersTest, SettingsAreTheUsersAndNameFilesInTheUsersFolder)
{
    TstWindowStateController state(*session);
    EXPECT_EQ(state.IniFileName(), folders.iniFile);
    EXPECT_EQ(state.DatabasePath(), folders.databaseFile);

    writeSettings("Form State", "Language", "lgFrench");
    EXPECT_EQ(state.Load(600).Language, "lgFrench");

    // A relative name is taken against the session's FPath; the next line requires the result to
    // lie in the user's folder, db->programDir(), and not in the program or data folder.
    writeSettings("Database", "Connection", "team/fvLang.mdb");
    EXPECT_EQ(state.DatabasePath(), QDir(session->FPath).filePath("team/fvLang.mdb"));
    EXPECT_TRUE(state.DatabasePath().startsWith(db->programDir())) << state.DatabasePath().toStdString();
}

TEST_F(InstalledFoldersTest, ScreenShotsComeFromTheDataFolder)
{
    ASSERT_TRUE(QDir(data.path()).mkpath("Bitmaps"));
    // A distinct 200×100 size, so the size checked at the end proves that this very file was read
    // from the data folder.
    QImage picture(200, 100, QImage::Format_RGB32);
    picture.fill(Qt::gray);
    ASSERT_TRUE(picture.save(data.path() + "/Bitmaps/Preview.bmp", "BMP"));
    db->addScreenShots({{"Preview", 2, 20, 20, 20, 50}});

    session->Open(folders.databaseFile);
    selection = std::make_unique<TstSelectionController>(*session);
    selection->Restore("lgFrench", 0, ssPrint, -1, 0);
    selection->SetTranslationLanguage("lgFrench");
    selection->SetStringSet(ssPrint);
    // Opened by hand here, since no window is present to do it.
    session->tblScreenShot->open(); // as the window opens it, following the translation view
    // Makes string 2 current before the controller looks for a shot.
    ASSERT_TRUE(session->tblTranslation->locate("IDNo", 2));

    TstScreenShotController shots(*session);
    std::optional<TstScreenShotController::TstScreenShot> shown;
    shots.OnShown = [&](const TstScreenShotController::TstScreenShot &shot) { shown = shot; };
    // OnShown is set before Refresh, so a shot shown during Refresh is caught in shown.
    shots.Refresh();
    ASSERT_TRUE(shown);
    EXPECT_FALSE(shown->Notice);
    EXPECT_EQ(shown->Picture.size(), QSize(200, 100));
}

} // namespace
