#pragma once
// A language's strings out to translation files and back, with no window: the units of a string
// set for a language (or a template for a new one), and an import of PO and XLIFF files that
// takes exactly what the files change and refuses, by name, whatever it cannot take safely. The
// command-line tool and the window both call these with their own connection.
//
// Export: a row marked translated goes out as a finished translation; a row not marked whose text
// differs from the English as one waiting for review (PO: fuzzy); a row whose text is still the
// English seed as untranslated. Each unit carries the mark of the row's text (the base), so that an
// import can see a row changed since the export.
//
// Import: a finished unit becomes the row's text with Translated true, a unit waiting for review
// the text with Translated false, an untranslated (empty) unit leaves its row as it is. Refused,
// each with its key (or file) and the reason: a file that cannot be read (the reader's message with
// file and line), a file for another language or one that names none, a key that names no string
// of the language, a key given twice (within or across files), a unit whose English differs from
// the database's (the English changed since the export), a unit its file marks as unusable (plural
// forms, inline markup), a translation longer than the String column. A refusal stores nothing at
// all unless the import is partial, which stores everything else. A row whose text is no longer
// the base (another translator or a later edit changed it) is a conflict: reported and left as it
// is unless the import overwrites. Checks and writes run in one transaction over rows locked for
// writing, so on a server no other writer slips between the check and the write.

#include "translator/stTranslationFile.h"

#include <QStringList>

#include <functional>
#include <optional>

namespace plat::db {
class Connection;
}

// The units of the string set `table` for `language` (its stored name), ordered by IDNo, with
// its language code and extension; an empty `language` gives the template: the English texts,
// untranslated, without a language. Notes: where the string shows on a screenshot.
TstTranslationFile stExportUnits(plat::db::Connection &connection, const QString &table, const QString &language);

enum class TstTranslationFormat { Po, Xliff };
// The format a file's extension names (.po, .pot; .xlf, .xliff; letter case ignored); none else.
std::optional<TstTranslationFormat> stTranslationFormatOf(const QString &path);

struct TstImportOptions {
    bool Partial = false;   // store what can be stored when something is refused
    bool Overwrite = false; // write over rows changed since the export (conflicts)
};

struct TstImportIssue {
    QString Where;          // the unit's key, or the file; empty when Reason names the file itself
    QString Reason;
};

struct TstImportChange {
    QString Key;
    QString OldText;
    QString NewText;
    bool OldTranslated = false;
    bool NewTranslated = false;
};

struct TstImportResult {
    std::vector<TstImportChange> Changed;  // rows written (or that would have been, when not Stored)
    std::vector<TstImportIssue> Refused;
    std::vector<TstImportIssue> Conflicts; // rows left as they are
    int64_t Unchanged = 0;                 // units that change nothing (same text and mark, or empty)
    bool Stored = false;                   // false: nothing was written
};

// Reads `paths` in `format` (none: each in the format its extension names, a file whose extension
// names none being refused) and imports them into `language` (the name must be in the catalogue;
// letter case ignored). `progress`, when set, is told units checked so far of all units read.
// Refusals and conflicts are answered, not raised; a database failure rolls everything back and is
// raised as plat::db::DbError.
TstImportResult stImportTranslations(plat::db::Connection &connection, const QString &language, const QStringList &paths,
                                     std::optional<TstTranslationFormat> format, const TstImportOptions &options,
                                     const std::function<void(int64_t done, int64_t total)> &progress = {});
