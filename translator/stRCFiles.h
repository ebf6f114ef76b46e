#pragma once
// Resource scripts of a language, with no window: writing one STRINGTABLE script per string set
// from the rows of a language, and reading such scripts back into the language's rows. The main
// window calls these with its connection and its current string set, language and order (and
// keeps its own orchestration: questions, results, suspended controls); the command-line tool
// calls them directly.
//
// Script names are the string-set table names plus ".rc" (fvPrint.rc ... fvScript.rc). A script
// is written to a temporary file beside the target that replaces it only once complete, so a
// failure never leaves a half-written script. The script format and its escapes are those of
// platform/resources (RcWriter.h, RcReader.h).
//
// Loading changes only the String column of existing rows of the language; an identifier with
// no row changes nothing. Loading is all or nothing: every script of a load is read and checked
// before the first row changes, and all are stored in one transaction, so a damaged script, an
// entry that cannot be stored (a text longer than the column) or a locked database stores
// nothing at all, and the error names the file (and line, column or entry) and says so.

#include "report/base/ppTypes.h"

#include "platform/resources/RcWriter.h"
#include "platform/text/TextEncoding.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <vector>

namespace plat::db {
class Connection;
}

// The order of the entries in a written script, as the window's views order their rows: by
// identifier, or by string text without regard to letter case (FCurrentOrder 0 and 1).
enum TstStringOrder : int32_t { soIDNo = 0, soString = 1 };

// A script that could not be written or read, or an entry that could not be stored. The message
// names the file (and the entry) and carries the cause (the file system's, the script reader's or
// the database's own message).
class ERCFileError : public EFolvaneError {
public:
    using EFolvaneError::EFolvaneError;
};

// What writing one script did.
struct TstRCFileWritten {
    QString FileName;            // full path of the script
    int32_t StringCount = 0;     // entry lines written
    QList<int32_t> LossyIDNos;   // IDNo of the strings that lost characters to the ANSI code page
};

// What loading one script did.
struct TstRCFileLoaded {
    QString FileName;
    bool Found = true;           // false: the script was absent and skipped
    plat::Encoding Encoding = plat::Encoding::Ansi; // found from the byte-order mark
    int32_t EntryCount = 0;      // entries read
    int32_t RowsChanged = 0;     // rows whose String changed (entries with a row that held another text)
};

// The script file name of a string-set table: "fvPrint" -> "fvPrint.rc".
QString stRCFileName(const QString &table);

// Writes the script of one string set (`table`, e.g. "fvPrint") for `language` to `path`, its
// rows in `order`. Raises ERCFileError when the file cannot be written (a previous file stays),
// plat::db::DbError for database failures.
TstRCFileWritten GenerateRCFile(plat::db::Connection &connection, const QString &table, const QString &language,
                                TstStringOrder order, plat::RcFlavour flavour, const QString &path);

// Writes the four scripts of `language` into `folder` (with or without a trailing '/'), in
// string-set order. The language must be in the catalogue (letter case ignored): otherwise
// ERCFileError is raised before any file is written. A file that fails stops the command; the
// scripts written before it stay.
std::vector<TstRCFileWritten> GenerateRCFiles(plat::db::Connection &connection, const QString &language,
                                              TstStringOrder order, plat::RcFlavour flavour,
                                              const QString &folder);

// Loads the script at `path` into the rows of `language` in one string set (`table`). A
// script with no entries stores nothing and answers EntryCount 0: the caller warns.
TstRCFileLoaded LoadFromRC(plat::db::Connection &connection, const QString &table, const QString &language,
                           const QString &path);

// Loads the four scripts of `folder` (empty: the current directory) into `language`, answering
// one result per string set in order. A script that is absent is skipped (Found false): a
// translator may send back only the sets he worked on. When all four are absent, ERCFileError.
std::vector<TstRCFileLoaded> LoadRCFiles(plat::db::Connection &connection, const QString &language,
                                         const QString &folder);
