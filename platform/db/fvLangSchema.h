// The layout of the string database fvLang.mdb, in one place for everything that creates one:
// the database builder, the benchmark database and the test fixtures. Four string-set tables
// (fvPrint, fvIDE, fvQuery, fvScript) with Language, IDNo, String, ScreenShot, Translated and
// Extension, the screenshot table fvScreenShot, and the spelling tables: fvDictionary names the
// spelling dictionary of a language (de_DE), fvWordList holds the words a language's checker
// accepts beyond its dictionary, each with why. Databases made before the spelling tables lack
// them; createSpellingTables adds them when first needed. Language compares without letter case
// (COLLATE NOCASE, also in the unique index on Language and IDNo); declared text lengths are
// enforced by CHECK constraints, so a text that is too long fails with the database's message.
// The collation used for ordering is not written into the schema, so any SQLite tool reads
// the file.
#pragma once

#include <QString>
#include <QVariant>

#include <array>
#include <cstdint>
#include <vector>

namespace plat::db {
class Connection;
}

namespace plat::db::fvlang {

// Table names of the string sets, in string-set order (Print, IDE, Query, Script).
inline constexpr std::array<const char *, 4> stringSetTables = {"fvPrint", "fvIDE", "fvQuery", "fvScript"};
inline constexpr const char *screenShotTable = "fvScreenShot";
inline constexpr const char *dictionaryTable = "fvDictionary";
inline constexpr const char *wordListTable = "fvWordList";

// Declared lengths of the text columns.
inline constexpr int languageLength = 40;
inline constexpr int stringLength = 150;
inline constexpr int extensionLength = 255;
inline constexpr int bitmapFileNameLength = 100;
inline constexpr int dictionaryLength = 100;
inline constexpr int wordLength = 100;
inline constexpr int wordCommentLength = 255;

// Creates every table and its indexes on an empty database (a file is switched to WAL).
// Throws DbError when a table exists already.
void createSchema(Connection &connection);

// Creates fvDictionary (one row per language, Language unique) and fvWordList (Language, Word
// unique; Comment may be empty) where they are missing; leaves existing ones as they are. Safe
// to run from two programs at once.
void createSpellingTables(Connection &connection);

// One row of a string-set table. Null QVariants store NULL (ScreenShot of added languages).
struct StringRow
{
    QString language;
    int32_t idNo = 0;
    QString string;
    QVariant screenShot;
    QVariant translated;
    QString extension;
};

struct DictionaryRow
{
    QString language;
    QString dictionary;
};

struct WordRow
{
    QString language;
    QString word;
    QString comment;
};

struct ScreenShotRow
{
    QString bitmapFileName;
    int32_t stringIdNo = 0;
    int32_t left = 0;
    int32_t top = 0;
    int32_t height = 0;
    int32_t width = 0;
};

// Insert rows with one prepared statement; call inside a transaction for speed. Errors of the
// database (duplicate key, text too long) are raised as DbError.
void insertStringRows(Connection &connection, const QString &table, const std::vector<StringRow> &rows);
void insertScreenShotRows(Connection &connection, const std::vector<ScreenShotRow> &rows);
void insertDictionaryRows(Connection &connection, const std::vector<DictionaryRow> &rows);
void insertWordRows(Connection &connection, const std::vector<WordRow> &rows);

// Copies every row of the tables from `source` into the same tables of `target`, in table
// order, every value as stored (a NULL stays NULL); the target's tables must exist
// (createSchema). A source made before the spelling tables has none of their rows to give. The caller holds the target's transaction. Answers the number of rows copied.
int64_t copyRows(Connection &source, Connection &target);

// Builds a new string database at `target` (a file path or a server setting) holding every
// row of `source`: a file is written under a temporary name and renamed when complete, a server
// database is filled in one transaction. Refuses a target that exists (a file) or holds tables
// (a server database): an existing database is never overwritten. Answers the rows copied.
int64_t copyDatabase(Connection &source, const QString &target);

} // namespace plat::db::fvlang
