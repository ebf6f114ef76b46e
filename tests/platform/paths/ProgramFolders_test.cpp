/*
 * Checks how the program decides where its files live and how a user's database is prepared from
 * the shared one. resolveProgramFolders takes the program's folder and a UserEnvironment, and
 * yields a ProgramFolders value naming the layout, the data folder, the user's database, the
 * settings file and, when installed, the template database. prepareUserDatabase takes that value
 * and creates the user's folders. On a first start it copies the template, and on later starts it
 * reports whether it updated, kept or left the copy, so each test resolves first and prepares
 * after. The fixture lays out an installed prefix, a portable folder, a bare folder and a home
 * folder under one temporary root.
 */
#include "platform/paths/ProgramFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

using plat::ProgramFolders;
using plat::UserDatabaseAction;
using Layout = plat::ProgramFolders::Layout;

namespace {

// A prefix with bin/ and share/folvane/ as cmake --install lays them out, a portable folder
// with its own Databases/, a bare folder, and a home folder for the XDG defaults.
class ProgramFoldersTest : public ::testing::Test {
protected:
    // Every test relies on this tree; only the installed prefix gets a template database, and its
    // text is what later tests compare copies against.
    void SetUp() override
    {
        ASSERT_TRUE(FRoot.isValid());
        // Only the portable folder gets Databases/, and only usr/ gets the shared data folder, so
        // each folder stands for one case of the layout test.
        for (const char *folder : {"usr/bin", "usr/share/folvane", "portable/Databases", "bare", "home"})
            ASSERT_TRUE(QDir(root()).mkpath(QString::fromLatin1(folder)));
        writeFile(root() + "usr/share/folvane/fvLang.mdb", "template one");
    }

    // Ends with a slash so that paths can be built by plain appending, as all expected values are.
    QString root() const { return FRoot.path() + u'/'; }
    plat::UserEnvironment environment() const
    {
        // The three values are the home folder, the XDG data folder and the XDG config folder, as
        // the cases below show; here both XDG values are absolute and inside the temporary root.
        return {root() + "home", root() + "data", root() + "config"};
    }
    // The installed prefix with absolute XDG folders, so its user files land under root/data and
    // root/config.
    ProgramFolders installed() const { return plat::resolveProgramFolders(root() + "usr/bin", environment()); }

    // An ASSERT in a void helper only returns from the helper, so a failed write marks the test
    // failed while the caller goes on.
    static void writeFile(const QString &name, const QByteArray &content)
    {
        QFile file(name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << name.toStdString();
        ASSERT_EQ(file.write(content), content.size());
    }
    // A missing file reads as a marker text instead of empty bytes, so it cannot be mistaken for
    // an empty database.
    static QByteArray readFile(const QString &name)
    {
        QFile file(name);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    // Removed with its contents when the fixture ends, so each test starts from a fresh tree.
    QTemporaryDir FRoot;
};

} // namespace

TEST_F(ProgramFoldersTest, DecidesTheLayoutFromTheProgramsFolder)
{
    struct Case {
        const char *name;
        QString program;
        plat::UserEnvironment environment;
        Layout layout;
        QString data, database, ini;
    };
    const QString r = root();
    // Empty XDG values fall back to .local/share and .config under the home folder, per the XDG
    // base directory rules; the relative values in the case below are treated the same way.
    const plat::UserEnvironment unset{r + "home", QString(), QString()};
    // A trailing slash on the program folder gives the same result, and a folder with neither
    // Databases/ nor shared data is read as portable.
    const Case cases[] = {
        {"portable folder", r + "portable", environment(), Layout::Portable, r + "portable/", r + "portable/Databases/fvLang.mdb",
         r + "portable/fvLang.ini"},
        {"installed, XDG set", r + "usr/bin", environment(), Layout::Installed, r + "usr/share/folvane/",
         r + "data/folvane/fvLang.mdb", r + "config/folvane/fvLang.ini"},
        {"installed, XDG unset", r + "usr/bin/", unset, Layout::Installed, r + "usr/share/folvane/",
         r + "home/.local/share/folvane/fvLang.mdb", r + "home/.config/folvane/fvLang.ini"},
        {"installed, XDG relative", r + "usr/bin", {r + "home", "data", "config"}, Layout::Installed, r + "usr/share/folvane/",
         r + "home/.local/share/folvane/fvLang.mdb", r + "home/.config/folvane/fvLang.ini"},
        // A test program or a build before its database: the files stay where they always were.
        {"neither", r + "bare", environment(), Layout::Portable, r + "bare/", r + "bare/Databases/fvLang.mdb", r + "bare/fvLang.ini"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const ProgramFolders folders = plat::resolveProgramFolders(c.program, c.environment);
        EXPECT_EQ(folders.layout, c.layout);
        EXPECT_EQ(folders.dataFolder, c.data);
        EXPECT_EQ(folders.databaseFile, c.database);
        EXPECT_EQ(folders.iniFile, c.ini);
        // Only the installed layout has a template, the database file in the shared data folder;
        // for a portable layout the field stays empty.
        EXPECT_EQ(folders.templateDatabase, c.layout == Layout::Installed ? c.data + "fvLang.mdb" : QString());
    }
}

// A prefix's bin/ holding a writable Databases/ is a portable copy: nothing moves to the XDG
// folders, and nothing is made there.
TEST_F(ProgramFoldersTest, ADatabasesFolderBesideTheProgramWinsOverTheSharedData)
{
    // A Databases/ folder beside usr/bin is enough to make the prefix portable, even though the
    // shared data and its template are present.
    ASSERT_TRUE(QDir(root()).mkpath("usr/bin/Databases"));
    const ProgramFolders folders = installed();
    EXPECT_EQ(folders.layout, Layout::Portable);
    EXPECT_EQ(folders.databaseFile, root() + "usr/bin/Databases/fvLang.mdb");
    // NotNeeded, together with no root/data afterwards, shows that preparing a portable layout
    // copies and creates nothing.
    EXPECT_EQ(plat::prepareUserDatabase(folders), UserDatabaseAction::NotNeeded);
    EXPECT_FALSE(QFileInfo::exists(root() + "data"));
}

// The program's folder as the system reports it may be a link; the folders name the real one.
TEST_F(ProgramFoldersTest, LinkedProgramFolderIsResolved)
{
    // The test resolves through the link and compares against the canonical path, which also
    // resolves any link within the temporary root itself.
    ASSERT_TRUE(QFile::link(root() + "usr", root() + "linked"));
    const ProgramFolders folders = plat::resolveProgramFolders(root() + "linked/bin", environment());
    EXPECT_EQ(folders.layout, Layout::Installed);
    EXPECT_EQ(folders.dataFolder, QFileInfo(root() + "usr/share/folvane").canonicalFilePath() + u'/');
}

TEST_F(ProgramFoldersTest, UserDatabaseFollowsTheTemplateOnlyWhileUnchanged)
{
    const QString templ = root() + "usr/share/folvane/fvLang.mdb";
    struct Case {
        const char *name;
        std::function<void(const QString &database)> afterFirstStart; // the user's doing
        QByteArray newTemplate;                                      // empty: the template stays
        UserDatabaseAction action;
        QByteArray content; // the user's database afterwards
    };
    const auto untouched = [](const QString &) {};
    // Updated comes only when the .template record beside the copy exists and the copy still
    // equals what was copied. A changed copy, a -wal file beside it, or a lost record together
    // with a newer template keeps the user's file. A lost record with the template unchanged gives
    // Current. The in-place change keeps the 12 bytes of "template one", so size alone cannot
    // reveal it.
    const Case cases[] = {
        {"second start", untouched, {}, UserDatabaseAction::Current, "template one"},
        {"newer template, copy unchanged", untouched, "template two, longer", UserDatabaseAction::Updated,
         "template two, longer"},
        {"newer template, copy changed", [](const QString &db) { writeFile(db, "user's work"); }, "template two, longer",
         UserDatabaseAction::Kept, "user's work"},
        // Same size, so only the hash tells the change.
        {"newer template, copy changed in place", [](const QString &db) { writeFile(db, "template 1ne"); },
         "template two, longer", UserDatabaseAction::Kept, "template 1ne"},
        {"newer template, copy open or with logged changes",
         [](const QString &db) { writeFile(db + "-wal", "changes"); }, "template two, longer", UserDatabaseAction::Kept,
         "template one"},
        {"newer template, the user's own database",
         [](const QString &db) {
             // Without the .template record the file counts as the user's own, so rewriting it
             // afterwards makes it no copy.
             QFile::remove(db + ".template");
             writeFile(db, "made by the user");
         },
         "template two, longer", UserDatabaseAction::Kept, "made by the user"},
        {"newer template, record lost but copy unchanged", [](const QString &db) { QFile::remove(db + ".template"); },
         "template two, longer", UserDatabaseAction::Kept, "template one"},
        {"record lost, copy still the template's", [](const QString &db) { QFile::remove(db + ".template"); }, {},
         UserDatabaseAction::Current, "template one"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Removing the user's data folder makes each case begin with a first start, which must
        // report Copied.
        QDir(root() + "data").removeRecursively();
        writeFile(templ, "template one");
        const ProgramFolders folders = installed();

        ASSERT_EQ(plat::prepareUserDatabase(folders), UserDatabaseAction::Copied);
        EXPECT_EQ(readFile(folders.databaseFile), "template one");
        // The first start also creates the folder of the settings file, not only that of the
        // database.
        EXPECT_TRUE(QFileInfo(QFileInfo(folders.iniFile).absolutePath()).isDir());
        c.afterFirstStart(folders.databaseFile);
        // An empty newTemplate leaves the template as it was, so the case tests a plain later
        // start.
        if (!c.newTemplate.isEmpty())
            writeFile(templ, c.newTemplate);

        EXPECT_EQ(plat::prepareUserDatabase(folders), c.action);
        EXPECT_EQ(readFile(folders.databaseFile), c.content);
        // The decision sticks: the next start does nothing more.
        const UserDatabaseAction again = plat::prepareUserDatabase(folders);
        // Either answer is accepted as long as the file stays untouched: a copy just updated is
        // then Current, a kept one stays Kept.
        EXPECT_TRUE(again == UserDatabaseAction::Current || again == UserDatabaseAction::Kept);
        EXPECT_EQ(readFile(folders.databaseFile), c.content);
    }
}

// Each user of the machine gets a database of their own from the same template.
TEST_F(ProgramFoldersTest, EachUserGetsTheirOwnCopy)
{
    // Both users leave XDG unset, so each database falls under that user's own home folder.
    const plat::UserEnvironment first{root() + "home/ann", QString(), QString()};
    const plat::UserEnvironment second{root() + "home/bob", QString(), QString()};
    const ProgramFolders ann = plat::resolveProgramFolders(root() + "usr/bin", first);
    const ProgramFolders bob = plat::resolveProgramFolders(root() + "usr/bin", second);
    ASSERT_EQ(plat::prepareUserDatabase(ann), UserDatabaseAction::Copied);
    writeFile(ann.databaseFile, "ann's work");
    // The second copy comes from the template, not from the first user's changed file.
    ASSERT_EQ(plat::prepareUserDatabase(bob), UserDatabaseAction::Copied);
    EXPECT_EQ(readFile(bob.databaseFile), "template one");
    EXPECT_EQ(readFile(ann.databaseFile), "ann's work");
}

TEST_F(ProgramFoldersTest, ReportsWhatItCannotDo)
{
    struct Case {
        const char *name;
        std::function<void()> arrange;
        const char *message;
    };
    // The template message is matched by its path below the root. In the blocked case a plain file
    // named data stands where the XDG data folder must be created.
    const Case cases[] = {
        {"template missing", [this] { QFile::remove(root() + "usr/share/folvane/fvLang.mdb"); },
         "usr/share/folvane/fvLang.mdb is missing"},
        // A file where the user's folder should be.
        {"user folder blocked", [this] { writeFile(root() + "data", "a file"); }, "Cannot create the folder"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts without user data and with the template restored.
        QDir(root() + "data").removeRecursively();
        writeFile(root() + "usr/share/folvane/fvLang.mdb", "template one");
        c.arrange();
        try {
            plat::prepareUserDatabase(installed());
            ADD_FAILURE() << "no error";
        } catch (const plat::ProgramFolderError &error) {
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
        }
        // removeRecursively only clears a folder, so the plain file left by the blocked case is
        // removed here.
        QFile::remove(root() + "data");
    }
}

// A user's database that exists stays usable when the template went (a package half removed).
TEST_F(ProgramFoldersTest, ExistingDatabaseIsKeptWithoutTemplate)
{
    const ProgramFolders folders = installed();
    ASSERT_EQ(plat::prepareUserDatabase(folders), UserDatabaseAction::Copied);
    // With the template gone after a first copy, the existing database is Kept unchanged rather
    // than raising an error.
    QFile::remove(folders.templateDatabase);
    EXPECT_EQ(plat::prepareUserDatabase(folders), UserDatabaseAction::Kept);
    EXPECT_EQ(readFile(folders.databaseFile), "template one");
}
