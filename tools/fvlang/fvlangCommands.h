#pragma once
// The commands of fvlang, each over the translator's own units (language store, resource
// scripts) so the tool and the window share the file format, the catalogue, the copy and the
// load. A command writes its results to `out` and its problems to `err` and answers the
// process's exit code: 0 done, 1 failed (the database, a file or the input refused the work),
// 2 for a language the database does not hold. Errors raised by the units are caught here and
// written as "fvlang: <message>".

#include "translator/stRCFiles.h"
#include "translator/stStringSet.h"
#include "translator/stTranslationExchange.h"
#include "translator/stXliffFile.h"

#include <QString>
#include <QTextStream>

#include <optional>

class TppReport;

namespace fvlang {

enum ExitCode { Done = 0, Failed = 1, Usage = 2 };

struct ExportOptions {
    QString language;
    bool unicode = false;
    TstStringOrder order = soIDNo;
    QString folder; // empty: the current folder
};

struct CheckOptions {
    QString language;                          // empty (with spelling only): every language's spelling
    std::optional<TppStringSetType> stringSet; // none: all four sets
    bool unicode = false;                      // only Unicode scripts: no code-page check
    bool spelling = false;                     // also list the words the language's dictionary does not know
};

int listLanguages(const QString &database, QTextStream &out, QTextStream &err);
int exportRc(const QString &database, const ExportOptions &options, QTextStream &out, QTextStream &err);
int importRc(const QString &database, const QString &language, const QString &folder, QTextStream &out,
             QTextStream &err);
int addLanguage(const QString &database, const QString &name, const QString &extension, QTextStream &out,
                QTextStream &err);
int deleteLanguage(const QString &database, const QString &name, QTextStream &out, QTextStream &err);
// One line per problem on `out`; exit code 1 when there is any, 2 when the check could not run.
// With spelling, one more line per unknown word: language, set, IDNo, word, corrections. A
// language whose dictionary is missing is named once on `err` and is no failure.
int checkStrings(const QString &database, const CheckOptions &options, QTextStream &out, QTextStream &err);
// Names the spelling dictionary (de_DE) `language` is checked with; an empty name names none.
// A dictionary that is not installed here is stored all the same, with a warning on `err`.
int setDictionary(const QString &database, const QString &language, const QString &dictionary, QTextStream &out,
                  QTextStream &err);
// Copies the whole database `from` into a new one at `to` (either may be a file or a server).
int copyDatabase(const QString &from, const QString &to, QTextStream &out, QTextStream &err);
int compileRc(const QString &script, const QString &module, QTextStream &out, QTextStream &err);

struct TranslationExportOptions {
    QString language;                          // as stored; empty for a template
    std::optional<TppStringSetType> stringSet; // none: all four sets
    QString out;                               // PO: the folder (created when missing); XLIFF: the file
    TstXliffVersion version = TstXliffVersion::V12;
};

// One PO file per set in the folder, <table>.<extension>.po (a template without language:
// <table>.pot); each file's name on `out`.
int exportPo(const QString &database, const TranslationExportOptions &options, QTextStream &out, QTextStream &err);
// One XLIFF file holding a <file> per set.
int exportXliff(const QString &database, const TranslationExportOptions &options, QTextStream &out, QTextStream &err);

struct TranslationImportOptions {
    QString language;
    QStringList files;
    TstImportOptions import;
};

// Imports translation files of `format` into the language in one transaction: what changed on
// `out`, each refusal and conflict on `err`. Done only when every unit was taken; 1 when anything
// was refused (nothing stored unless partial) or left as a conflict.
int importTranslations(const QString &database, const TranslationImportOptions &options, TstTranslationFormat format,
                       QTextStream &out, QTextStream &err);

struct PrintOptions {
    TppStringSetType stringSet = ssPrint;
    TstStringOrder order = soString;
    QString device;                                // ArchiveFile, TextFile, ReportTextFile or PDF
    QString language = QStringLiteral("lgCustom"); // the language the print dialog lists
    QString file;                                  // empty: <set table>.<device's extension>
    bool progress = false;                         // pages done on `err` as they are written
    // The language of the library's own texts (page position, messages): a language name
    // ("German (Germany)"), its first word when that names one language ("German"), a language
    // type ("lgGerman") or an extension ("deu"); empty: the system's (see setLibraryLanguage).
    QString libraryLanguage;
    // The Printer device only:
    QString printer; // the spooler's queue; empty: the report's printer (the spooler's default)
    int copies = 1;
    QString pages;   // a page selection such as "1,3,5-12"; empty: every page
};

// Whether `language` names one language of the report library, in any of the forms
// PrintOptions::libraryLanguage takes.
bool isLibraryLanguage(const QString &language);

// Switches the library's texts for `report` to `language` (as PrintOptions::libraryLanguage
// describes it). English is the built-in table. A language without a module beside the program
// raises EFolvaneError naming it; an empty `language` takes the system locale's language when its
// module ships and English otherwise.
void setLibraryLanguage(TppReport &report, const QString &language);

// The String Sets report of the print dialog, generated into a file device; the file's name on
// `out` when it is written. A set without rows of the language writes nothing and fails, and
// a failed print leaves an earlier file of that name as it was.
int printReport(const QString &database, const PrintOptions &options, QTextStream &out, QTextStream &err);

// The same report sent to a printer of the print spooler; done (and the job's number written on
// `out` as <printer>-<job>) only when the spooler accepted the job.
int printReportToPrinter(const QString &database, const PrintOptions &options, QTextStream &out, QTextStream &err);

// The translation memory (see translator/stMemory.h).
// Imports each file in a transaction of its own (TMX, PO or MO; `language` empty: a PO or MO
// file's header names it); one line per file on `out`; exit code 1 when any file failed.
int importMemory(const QString &database, const QStringList &files, const QString &language, QTextStream &out,
                 QTextStream &err);
int exportTmx(const QString &database, const QString &language, const QString &file, QTextStream &out, QTextStream &err);
// One line per match, best first: score<TAB>translation<TAB>origin.
int suggest(const QString &database, const QString &language, const QString &text, QTextStream &out, QTextStream &err);

struct PretranslateOptions {
    QString language;
    std::optional<TppStringSetType> stringSet; // none: all four sets
    int minScore = 100;
    bool dryRun = false; // list what would be filled, change nothing
};
int pretranslate(const QString &database, const PretranslateOptions &options, QTextStream &out, QTextStream &err);

} // namespace fvlang
