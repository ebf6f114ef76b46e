#pragma once
// Where the string translator's programs find what they ship and keep what they write. One
// decision for the window, fvlang and the library's language modules:
//
// - Portable: the program's folder holds a writable Databases/ (the build tree, a copy carried
//   on a stick). Everything stays beside the program: Databases/fvLang.mdb, fvLang.ini,
//   Bitmaps/, stReport.fvr and the modules.
// - Installed: otherwise, when ../share/folvane/ lies beside the program's folder (a package
//   under /usr, cmake --install under a prefix). What ships is read from share/folvane/; each
//   user has a database of their own, $XDG_DATA_HOME/folvane/fvLang.mdb (first copied from
//   share/folvane/fvLang.mdb, the template), and settings in $XDG_CONFIG_HOME/folvane/fvLang.ini.
// - Neither: everything beside the program, as in the portable case (a test program, a build
//   whose database is not made yet), so a missing file is reported where it always was.
//
// The XDG variables count only when they hold an absolute path; otherwise ~/.local/share and
// ~/.config serve, as the XDG base directory rules say.

#include <QString>
#include <stdexcept>

namespace plat {

// Raised when the user's folders or database cannot be made; names the path and the reason.
class ProgramFolderError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The parts of the environment the decision reads, apart so that tests can set them.
struct UserEnvironment {
    QString home;       // the user's home folder
    QString dataHome;   // XDG_DATA_HOME as set (may be empty or relative: then ignored)
    QString configHome; // XDG_CONFIG_HOME as set
    static UserEnvironment current();
};

struct ProgramFolders {
    enum class Layout { Portable, Installed };
    Layout layout = Layout::Portable;
    // Every folder ends in '/'.
    QString programFolder; // the executable's folder
    QString dataFolder;    // what ships and is only read: Bitmaps/, stReport.fvr, the modules
    QString userFolder;    // the user's own writable folder (resource scripts go there)
    QString databaseFile;  // the string database used when none is named
    QString iniFile;       // the window's saved state and the [Database] setting
    QString templateDatabase; // installed only: the database a user's copy starts from
};

// The decision for a program in programFolder.
ProgramFolders resolveProgramFolders(const QString &programFolder, const UserEnvironment &environment);
// Everything in one folder the caller names (symbolic links resolved), whatever it holds.
ProgramFolders portableFolders(const QString &folder);
// The decision for the running program (the current folder before an application exists).
ProgramFolders thisProgramFolders();

enum class UserDatabaseAction {
    NotNeeded, // portable: the database beside the program is used as it is
    Copied,    // first start: the template was copied
    Updated,   // the template is newer and the user's copy was unchanged: replaced by it
    Current,   // the copy is the template's, or the template is unchanged since the copy
    Kept,      // the user changed the database, made it, or has it open: left alone
};

// Installed layout: makes the user's folders, and the database from the template on first start.
// Beside the copy, fvLang.mdb.template records the SHA-256, size and time of the template it
// came from. A newer template (another size, time or hash) replaces the copy only while the
// copy's own hash is still the recorded one and no write-ahead log or shared-memory file lies
// beside it (a program has it open, or changes wait in the log); a database without that record
// is the user's own and is never replaced. Concurrent starts are serialised by a lock file.
// Raises ProgramFolderError.
UserDatabaseAction prepareUserDatabase(const ProgramFolders &folders);

} // namespace plat
